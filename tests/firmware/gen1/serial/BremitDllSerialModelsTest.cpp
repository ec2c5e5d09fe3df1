// libBremitDll.so loaded as the main program loads it and driven through its exports against the
// serial bootloader peer: the serial-to-USB models (address 246, command register written with the
// protected write in the multiple-register layout) and the Marlox I/O modules (bootloader request
// first, protected single writes, the Plexor's RS485 line), each through the current and the older
// bootloader; and the models whose device id changes with the application version the device reports.

#include <memory>
#include <string>
#include <vector>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include "BootPeer.h"
#include "FirmwareFileGenerator.h"
#include "LoggerBootFamily.h"
#include "LoggerPeerPresets.h"
#include "comm/ModbusFrame.h"
#include "session/BremitLibrary.h"

namespace {
namespace FG = FirmwareFileGenerator;

// The library's waits shrink tenfold: the I/O modules' 5 s wait for the application stays long enough
// for the peer to hang up and come back (its hang-up is not scaled).
constexpr double kTimeScale = 0.1;
constexpr int kPeerDownTimeMs = 2000;
constexpr int kSettleMs = 5000;
constexpr uint16_t kNewVersion = 123;
constexpr int kPayloadBytes = 1000;
constexpr int kRequestBootloader = 0x65;
constexpr int kProtectedWrite = 71;

enum class Call
{
    EnterBootloader,
    SelectDevice,
    InitBootloader,
    Erase,
    Write,
    ProgramSize,
    EnterApplication,
    Verify,
    None, // all succeeded
};

const char* Name(Call call)
{
    static const char* const kNames[] = {
        "EnterBootloader", "SelectDevice",     "InitBootloader", "Erase", "Write",
        "ProgramSize",     "EnterApplication", "Verify",         "None"};
    return kNames[static_cast<int>(call)];
}

int Byte(const QByteArray& bytes, qsizetype index) { return static_cast<uint8_t>(bytes.at(index)); }

int Word(const QByteArray& bytes, qsizetype index)
{
    return (Byte(bytes, index) << 8) | Byte(bytes, index + 1);
}

class BremitDllSerialTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The library reads its environment once per process: one folder and one load serve every suite.
        if (s_library != nullptr) {
            return;
        }
        static QTemporaryDir folder; // removed at the end of the process
        s_folder = &folder;
        qputenv(BREMIT_ENV_SERIAL_PORTS, (PortLink(1) + QLatin1Char(':') + PortLink(2)).toLocal8Bit());
        qputenv(BREMIT_ENV_TIME_SCALE, QByteArray::number(kTimeScale));
        s_library = new BremitLibrary();
        QString error;
        s_loaded = s_library->Load(BremitLibraryPath(QStringLiteral(ORVALIS_BIN_DIR), 1), &error, 1);
        s_loadError = error.toStdString();
    }

    static QString PortLink(int number) { return s_folder->filePath(QStringLiteral("port%1").arg(number)); }
    static BremitLibrary& lib() { return *s_library; }

    void SetUp() override
    {
        ASSERT_TRUE(s_loaded) << s_loadError;
        ASSERT_TRUE(lib().Init());
    }

    void TearDown() override
    {
        if (s_loaded) {
            lib().Terminate();
        }
        peer.reset();
    }

    void StartPeer(const LoggerPeerSettings& settings)
    {
        family = std::make_unique<LoggerBootFamily>(settings);
        BootPeerOptions options;
        options.link = PortLink(1);
        options.otherLink = PortLink(2);
        options.timeScale = kTimeScale;
        options.downTimeMs = kPeerDownTimeMs;
        // Some restart commands go out without their answer being read: the peer does not wait for it.
        options.restartDelayMs = 20;
        QString error;
        peer = BootPeer::Start(*family, options, &error);
        ASSERT_TRUE(peer) << error.toStdString();
    }

    static QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = s_folder->filePath(name);
        EXPECT_TRUE(FG::WriteFile(path, bytes));
        return path;
    }

    bool Open(const QString& path, int16_t deviceId)
    {
        sessionDeviceId = deviceId;
        lib().SetCommPort(1);
        return lib().Open(path.toLocal8Bit().constData(), 100, deviceId, nullptr) == 1;
    }

    /// Runs the update calls in the main program's order and returns the first that failed.
    Call RunUpdate()
    {
        if (!lib().EnterBootloaderMode(0, 0)) {
            return Call::EnterBootloader;
        }
        if (!lib().SelectDevice(BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID,
                                static_cast<uint16_t>(lib().GetBootloaderID(sessionDeviceId)))) {
            return Call::SelectDevice;
        }
        if (!lib().InitBootloaderMode(0)) {
            return Call::InitBootloader;
        }
        if (!lib().EraseMemory()) {
            return Call::Erase;
        }
        if (!lib().WriteMemory()) {
            return Call::Write;
        }
        if (!lib().WriteProgramSize(0)) {
            return Call::ProgramSize;
        }
        if (!lib().EnterAppMode(0, 0)) {
            return Call::EnterApplication;
        }
        return lib().VerifyFirmwareUpdate() ? Call::None : Call::Verify;
    }

    inline static QTemporaryDir* s_folder = nullptr;
    inline static BremitLibrary* s_library = nullptr;
    inline static bool s_loaded = false;
    inline static std::string s_loadError;
    std::unique_ptr<LoggerBootFamily> family;
    std::unique_ptr<BootPeer> peer;
    int16_t sessionDeviceId = 0;
};

struct TSerialModelCase
{
    const char* name;
    const char* preset;
    int16_t deviceId;
    uint16_t bootloaderVersion; // 110 and above: the current bootloader
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TSerialModelCase& row, std::ostream* os) { *os << row.name; }

const TSerialModelCase kSerialModels[] = {
    {"UsbSerial", "usb-serial", 99, 110},
    {"UsbSerialOlderBootloader", "usb-serial", 99, 109},
    {"HumvarAir", "humvar-air", 100, 110},
    {"HumvarAirOlderBootloader", "humvar-air", 100, 109},
    {"MarloxConnect", "marlox-connect", 768, 110},
    {"MarloxConnectOlderBootloader", "marlox-connect", 768, 109},
    {"MarloxPlexor", "marlox-plexor", 769, 110},
};

class BremitDllSerialModelTest : public BremitDllSerialTest,
                                 public ::testing::WithParamInterface<TSerialModelCase>
{
};

TEST_P(BremitDllSerialModelTest, UpdatesTheModelThroughItsSerialBootloader)
{
    const TSerialModelCase& row = GetParam();
    LoggerPeerSettings settings;
    ASSERT_TRUE(LoggerPeerPresets::ForFamily(QString::fromLatin1(row.preset), &settings));
    ASSERT_EQ(settings.deviceId, row.deviceId);
    settings.bootloaderVersion = row.bootloaderVersion;
    settings.versionWithoutAnnouncement = kNewVersion; // the older bootloader is told no version
    StartPeer(settings);

    const QByteArray payload = FG::Payload(kPayloadBytes, 7);
    const QByteArray file = FG::MakeCbin({payload, settings.bootloaderId, kNewVersion});
    ASSERT_TRUE(Open(Write(QStringLiteral("serial.cbin"), file), row.deviceId))
        << "error " << int(lib().GetError());
    EXPECT_TRUE(lib().IsValidFirmwareFile(row.deviceId));
    EXPECT_STREQ(Name(RunUpdate()), Name(Call::None)) << "error " << int(lib().GetError());

    // The device runs the new firmware, received whole (the older bootloader takes the header too). The
    // serial-to-USB port's verification does not wait for it to come back.
    for (QElapsedTimer waited; waited.isValid() ? waited.elapsed() < kSettleMs : (waited.start(), true);) {
        if (!family->InBootloader() && peer->Restarts() == 2 && !peer->PortPath().isEmpty()) {
            break;
        }
        QThread::msleep(10);
    }
    EXPECT_FALSE(family->InBootloader());
    EXPECT_EQ(family->AppVersion(), kNewVersion);
    EXPECT_EQ(family->ReceivedPayload(), row.bootloaderVersion >= 110 ? payload : file);
    EXPECT_EQ(peer->Restarts(), 2);

    // Every request went to the model's address; the application was sent into its bootloader through
    // the model's command register with the protected write in the model's layout.
    const QList<QByteArray> requests = peer->Requests();
    qsizetype armedAt = -1;
    qsizetype requestedAt = -1;
    for (qsizetype i = 0; i < requests.size(); ++i) {
        const QByteArray& request = requests.at(i);
        ASSERT_EQ(Byte(request, 0), settings.address) << request.toHex().toStdString();
        if (Byte(request, 1) == kRequestBootloader && requestedAt < 0) {
            requestedAt = i;
        }
        if (Byte(request, 1) == kProtectedWrite && armedAt < 0) {
            armedAt = i;
            EXPECT_EQ(Word(request, 2), settings.appCommandRegister);
            if (settings.protectedMultipleWrites) {
                // register, one register, two bytes, the value 16
                EXPECT_EQ(request.mid(4, 5), QByteArray::fromHex("0001020010"));
            } else {
                EXPECT_EQ(Word(request, 4), LoggerBootFamily::kArm);
            }
        }
    }
    ASSERT_GE(armedAt, 0) << "no protected write";
    // Only the I/O modules are asked for their bootloader first.
    if (row.deviceId == 768 || row.deviceId == 769) {
        EXPECT_GE(requestedAt, 0);
        EXPECT_LT(requestedAt, armedAt);
    } else {
        EXPECT_LT(requestedAt, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, BremitDllSerialModelTest, ::testing::ValuesIn(kSerialModels),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(BremitDllSerialTest, FileOfAnotherModelIsRefusedAndNothingIsSent)
{
    LoggerPeerSettings settings;
    ASSERT_TRUE(LoggerPeerPresets::ForFamily(QStringLiteral("humvar-air"), &settings));
    StartPeer(settings);
    // The serial-to-USB port's image (bootloader 336) for the Humvar-Air (352).
    const QString path =
        Write(QStringLiteral("other.cbin"), FG::MakeCbin({FG::Payload(100, 2), 0x0150, kNewVersion}));
    EXPECT_FALSE(Open(path, 100));
    EXPECT_EQ(lib().GetError(), BREMIT_ERROR_BOOTLOADER_ID);
    EXPECT_FALSE(lib().EnterBootloaderMode(0, 0));
    EXPECT_TRUE(peer->Requests().isEmpty());
}

struct TSwitchCase
{
    const char* name;
    int16_t deviceId;    // what the program opens with
    uint16_t appVersion; // what the device reports
    uint16_t reportedId; // the bootloader id its product code stands for
    uint16_t fileType;   // the device type the file's signature names
    uint16_t fileBootId; // the bootloader id it names
    int expectedError;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TSwitchCase& row, std::ostream* os) { *os << row.name; }

// From application version 2.00 on, the Q6110-HLX (74) and the Q6110 (65) have bootloaders of their
// own and are taken for the models 77 and 78.
const TSwitchCase kSwitchCases[] = {
    {"HlxFrom200", 74, 200, 1025, 77, 1025, BREMIT_ERROR_NONE},
    {"HlxFrom200RefusesTheOlderFile", 74, 200, 1025, 74, 54, BREMIT_ERROR_DEVICE_TYPE},
    {"HlxBefore200", 74, 199, 54, 74, 54, BREMIT_ERROR_NONE},
    {"HlxBefore200RefusesTheNewerFile", 74, 199, 54, 77, 1025, BREMIT_ERROR_DEVICE_TYPE},
    {"Q6110From200", 65, 250, 1024, 78, 1024, BREMIT_ERROR_NONE},
    {"Q6110From200RefusesTheOlderFile", 65, 250, 1024, 65, 8, BREMIT_ERROR_DEVICE_TYPE},
    {"Q6110Before200", 65, 112, 8, 65, 8, BREMIT_ERROR_NONE},
    {"Q6110Before200RefusesTheNewerFile", 65, 112, 8, 78, 1024, BREMIT_ERROR_DEVICE_TYPE},
};

class BremitDllSwitchTest : public BremitDllSerialTest, public ::testing::WithParamInterface<TSwitchCase>
{
};

TEST_P(BremitDllSwitchTest, OpenTakesTheModelTheApplicationVersionNames)
{
    const TSwitchCase& row = GetParam();
    LoggerPeerSettings settings;
    settings.deviceId = static_cast<uint16_t>(row.deviceId);
    settings.bootloaderId = row.reportedId;
    settings.appVersion = row.appVersion;
    StartPeer(settings);

    FG::HexImage image;
    image.image = FG::Payload(64, 3);
    image.startAddress = 0xA000;
    image.signature.deviceType = row.fileType;
    image.signature.bootloaderId = row.fileBootId;
    image.signature.version = 230;
    const QString path = Write(QStringLiteral("q6110.hex"), FG::MakeHex(image));
    EXPECT_EQ(Open(path, row.deviceId), row.expectedError == BREMIT_ERROR_NONE);
    EXPECT_EQ(lib().GetError(), row.expectedError);
    // The device was asked who it is, over the serial port, while the file was opened.
    ASSERT_FALSE(peer->Requests().isEmpty());
    QByteArray identify = QByteArray::fromHex("012b0e0100");
    ModbusFrame::AppendCrc(identify);
    EXPECT_EQ(peer->Requests().first(), identify);
    if (row.expectedError == BREMIT_ERROR_NONE) {
        EXPECT_TRUE(lib().IsValidFirmwareFile(row.deviceId));
        EXPECT_EQ(lib().GetBootloaderIDFromFirmwareFile(), row.fileBootId);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, BremitDllSwitchTest, ::testing::ValuesIn(kSwitchCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct TFitCase
{
    const char* name;
    uint16_t reportedId; // what the device on the port reports
    uint16_t fileBootloaderId;
    uint16_t fileVersion;
    bool valid;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TFitCase& row, std::ostream* os) { *os << row.name; }

// The Marlox-VA (112) has bootloader 3 before firmware 1.01 and 21 from it on; either takes the other's
// files. Another bootloader does not.
const TFitCase kFitCases[] = {
    {"Reports21FileFor3", 21, 3, 100, true},
    {"Reports3FileFor21", 3, 21, 101, true},
    {"Reports21FileFor21", 21, 21, 101, true},
    {"Reports7FileFor3", 7, 3, 100, false},
};

class BremitDllFitTest : public BremitDllSerialTest, public ::testing::WithParamInterface<TFitCase>
{
};

TEST_P(BremitDllFitTest, TheReportedBootloaderDecidesWhetherTheFileFits)
{
    const TFitCase& row = GetParam();
    LoggerPeerSettings settings;
    settings.address = 7;
    settings.deviceId = 112;
    settings.bootloaderId = row.reportedId;
    StartPeer(settings);
    FG::HexImage image;
    image.image = FG::Payload(64, 3);
    image.startAddress = 0x3800;
    image.signature.deviceType = 112;
    image.signature.bootloaderId = row.fileBootloaderId;
    image.signature.version = row.fileVersion;
    ASSERT_TRUE(Open(Write(QStringLiteral("marlox-va.hex"), FG::MakeHex(image)), 112))
        << "error " << int(lib().GetError());
    EXPECT_EQ(lib().IsValidFirmwareFile(112), row.valid);
    EXPECT_FALSE(peer->Requests().isEmpty()) << "the device was not asked";
}

INSTANTIATE_TEST_SUITE_P(Bootloaders, BremitDllFitTest, ::testing::ValuesIn(kFitCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(BremitDllSerialTest, ModelsThatDoNotChangeKeepTheirIdWhateverTheVersion)
{
    // A Q7310 (69) running application 2.50 is still checked as itself.
    LoggerPeerSettings settings;
    settings.deviceId = 69;
    settings.bootloaderId = 9;
    settings.appVersion = 250;
    StartPeer(settings);
    FG::HexImage image;
    image.image = FG::Payload(64, 3);
    image.startAddress = 0x3800;
    image.signature.deviceType = 69;
    image.signature.bootloaderId = 9;
    image.signature.version = 250;
    EXPECT_TRUE(Open(Write(QStringLiteral("q7310.hex"), FG::MakeHex(image)), 69))
        << "error " << int(lib().GetError());
    // No identification is needed to open its file.
    EXPECT_TRUE(peer->Requests().isEmpty());
}
} // namespace
