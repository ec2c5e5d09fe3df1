// The first generation's session without the shared library: the bootloader id an identification
// stands for, file checks of HEX files, the verification of a USB device that cannot be found, the
// serial number frames on a pseudo-terminal, the RS485 line of the one model that needs it, and a
// second open that starts from nothing the first device reported.

#include "firmware/gen1/TBremitGen1.h"

#include <memory>
#include <mutex>
#include <string>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "../PtyResponder.h"
#include "FirmwareFileGenerator.h"
#include "firmware/SerialPortRegistry.h"
#include "firmware/THidSimulatedBackend.h"

namespace FG = FirmwareFileGenerator;

namespace {
struct TIdentificationCase
{
    const char* name;
    const char* productCode;
    const char* revision;
    const char* ownObject;
    uint16_t bootloaderId;
    bool oldModel;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TIdentificationCase& row, std::ostream* os) { *os << row.name; }

const TIdentificationCase kIdentificationCases[] = {
    {"Q7150", "Q7150 PLUS", "V1.00", "", 16, true},
    {"Humvar", "0100", "V1.00", "", 352, false},
    {"UsbSerial", "0099", "V1.00", "", 336, false},
    {"Logger", "0080 LOGGER", "V1.10", "0544", 0x0080, false},
    {"FourthNotADigit", "012A", "V1.00", "", 0x0120, false},
    {"Q7120Old", "0013", "V4.00", "", 19, true},
    {"Q7120New", "0013", "V4.01", "", 19, false},
    {"Q385D", "0006", "V1.00", "", 6, true},
    {"DovrakStick", "0021", "V1.00", "144", 64, false},
    {"PirrowStick", "0021", "V1.00", "129", 33, false},
    {"NotHexadecimal", "XYZ1", "V1.00", "", 0, false},
};

class TBremitGen1IdentificationTest : public ::testing::TestWithParam<TIdentificationCase>
{
};

TEST_P(TBremitGen1IdentificationTest, TellsTheBootloaderIdOfTheProductCode)
{
    const TIdentificationCase& row = GetParam();
    TIdentification identification;
    identification.valid = true;
    identification.texts = {"KARVO", row.productCode, row.revision, row.ownObject};
    bool oldModel = !row.oldModel;
    EXPECT_EQ(BremitGen1::BootloaderIdFromIdentification(identification, &oldModel), row.bootloaderId);
    EXPECT_EQ(oldModel, row.oldModel);
}

INSTANTIATE_TEST_SUITE_P(Codes, TBremitGen1IdentificationTest, ::testing::ValuesIn(kIdentificationCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TBremitGen1StepTest, StepTextsCarryTheTryCounter)
{
    EXPECT_EQ(BremitGen1::StepText(BREMIT_STEP_ERASE, 3), QByteArray("Erasing memory... 3/3"));
    EXPECT_EQ(BremitGen1::StepText(BREMIT_STEP_VERIFY, 0), QByteArray("Verifying firmware update..."));
    EXPECT_TRUE(BremitGen1::StepText(8, 0).isEmpty());
}

class TBremitGen1Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_timing.scale = 0.01;
        m_backend = std::make_shared<THidSimulatedBackend>();
        m_hid = std::make_unique<HardDrvHID>(m_backend, m_timing);
        m_session = std::make_unique<BremitGen1::TBremit>(TDeviceContext{m_timing, m_backend}, &m_serial,
                                                          m_hid.get());
    }

    void TearDown() override
    {
        m_session.reset();
        qunsetenv(BREMIT_ENV_SERIAL_PORTS);
        SerialPortRegistry::Reset();
    }

    /// A HEX file for a climate model (device id 176, bootloader id 272 by the table).
    QString WriteHex(char marker, uint16_t bootloaderId, uint32_t startAddress = 0x3800)
    {
        FG::HexImage image;
        image.image = FG::Payload(64, 3);
        image.startAddress = startAddress; // 0x3800: the model's first application word, 0x1C00, in bytes
        image.signature = {marker,       kDeviceId, BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID,
                           bootloaderId, 105};
        const QString path = m_folder.filePath(QStringLiteral("fw.hex"));
        EXPECT_TRUE(FG::WriteFile(path, FG::MakeHex(image)));
        return path;
    }

    static constexpr uint16_t kDeviceId = 176;
    QTemporaryDir m_folder;
    TTiming m_timing;
    std::shared_ptr<THidSimulatedBackend> m_backend;
    std::unique_ptr<HardDrvHID> m_hid;
    HardDrvSerial m_serial;
    std::unique_ptr<BremitGen1::TBremit> m_session;
};

struct TFitCase
{
    const char* name;
    char marker;
    uint16_t bootloaderId;
    bool valid;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TFitCase& row, std::ostream* os) { *os << row.name; }

const TFitCase kFitCases[] = {
    {"TableBootloader", 'Z', 272, true},
    {"OtherBootloader", 'Z', 273, false},
    {"NoBootloaderId", 'Z', 0, false},
    {"UncheckedSignature", 'N', 272, false},
};

class TBremitGen1FitTest : public TBremitGen1Test, public ::testing::WithParamInterface<TFitCase>
{
};

TEST_P(TBremitGen1FitTest, AFileFitsOnlyTheBootloaderItNames)
{
    const TFitCase& row = GetParam();
    const int error = m_session->Open(WriteHex(row.marker, row.bootloaderId), kDeviceId);
    // A signature of another bootloader is refused at once; one naming none passes the file check.
    if (row.bootloaderId == 273) {
        EXPECT_EQ(error, BREMIT_ERROR_BOOTLOADER_ID);
        return;
    }
    ASSERT_EQ(error, BREMIT_ERROR_NONE);
    EXPECT_EQ(m_session->IsValidFirmwareFile(), row.valid);
}

INSTANTIATE_TEST_SUITE_P(Files, TBremitGen1FitTest, ::testing::ValuesIn(kFitCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(TBremitGen1Test, UsbDeviceThatCannotBeFoundFailsTheVerification)
{
    // The only port exists but is no terminal: it is listed, and it never opens.
    const QString port = m_folder.filePath(QStringLiteral("port1"));
    QFile placeholder(port);
    ASSERT_TRUE(placeholder.open(QIODevice::WriteOnly));
    qputenv(BREMIT_ENV_SERIAL_PORTS, port.toLocal8Bit());
    SerialPortRegistry::Reset();
    m_serial.SetCommPort(1);
    ASSERT_EQ(m_session->Open(WriteHex('Z', 272), kDeviceId), BREMIT_ERROR_NONE);
    EXPECT_FALSE(m_session->VerifyFirmwareUpdate());
    EXPECT_EQ(m_session->GetStepIndex(), BREMIT_STEP_VERIFY);
    EXPECT_NE(m_session->GetError(), BREMIT_ERROR_NONE);
}

QByteArray Framed(const char* hex)
{
    QByteArray frame = QByteArray::fromHex(hex);
    FrameCheck::AppendCrc(frame);
    return frame;
}

TEST_F(TBremitGen1Test, SerialNumberIsWrittenInTwoAnsweredHalves)
{
    PtyResponder device([](const QByteArray& burst) { return burst; }); // echoes each write
    ASSERT_TRUE(device.IsValid());
    m_serial.SetCommPort(1);
    EXPECT_TRUE(m_session->SetSerialNumber(0x00123456));
    EXPECT_EQ(device.Received(), Framed("014700000012") + Framed("014700013456"));
}

TEST_F(TBremitGen1Test, SerialNumberWriteWithoutAnswerFails)
{
    PtyResponder device([](const QByteArray&) { return QByteArray(); });
    ASSERT_TRUE(device.IsValid());
    m_serial.SetCommPort(1);
    EXPECT_FALSE(m_session->SetSerialNumber(0x00123456));
    // Without a port nothing is written, so nothing succeeded either.
    m_serial.SetCommPort(0);
    EXPECT_FALSE(m_session->SetSerialNumber(0x00123456));
}

TEST_F(TBremitGen1Test, SerialNumberIsReadFromBothRegistersInOneRequest)
{
    PtyResponder device([](const QByteArray& burst) {
        return burst == Framed("010300000002") ? Framed("01030400ABCDEF") : QByteArray();
    });
    ASSERT_TRUE(device.IsValid());
    m_serial.SetCommPort(1);
    EXPECT_EQ(m_session->GetSerialNumber(), 0x00ABCDEFu);
}

TEST_F(TBremitGen1Test, OnlyThePlexorDrivesTheRs485Lines)
{
    const QString path = m_folder.filePath(QStringLiteral("fw.cbin"));
    ASSERT_TRUE(FG::WriteFile(path, FG::MakeCbin({FG::Payload(100, 1), 401, 100, FG::CbinForm::Good})));
    EXPECT_EQ(m_session->Open(path, 769), BREMIT_ERROR_NONE);
    EXPECT_TRUE(m_serial.GetRs485());
    EXPECT_EQ(m_session->Open(path, 768), BREMIT_ERROR_BOOTLOADER_ID);
    EXPECT_FALSE(m_serial.GetRs485());
}

QByteArray IdentificationReply(const QList<QByteArray>& objects)
{
    QByteArray frame = QByteArray::fromHex("012b0e010100") + '\0' + static_cast<char>(objects.size());
    for (int i = 0; i < objects.size(); ++i) {
        frame.append(static_cast<char>(i)).append(static_cast<char>(objects[i].size())).append(objects[i]);
    }
    FrameCheck::AppendCrc(frame);
    return frame;
}

TEST_F(TBremitGen1Test, ASecondOpenForgetsWhatTheFirstDeviceReported)
{
    // An older Q7120 (bootloader id 19, restarted with the older frame), then a device that is silent.
    std::mutex mutex;
    bool answers = true;
    QList<uint8_t> restartFunctions;
    PtyResponder device([&](const QByteArray& burst) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (burst == Framed("012b0e0100")) {
            return answers ? IdentificationReply({"Maker", "0013", "V4.00"}) : QByteArray();
        }
        if (burst.size() == 7 && burst.mid(2, 3) == QByteArray(3, '\0')) {
            restartFunctions.append(static_cast<uint8_t>(burst[1]));
        }
        return QByteArray();
    });
    ASSERT_TRUE(device.IsValid());
    m_serial.SetCommPort(1);
    FG::HexImage q7120;
    q7120.image = FG::Payload(64, 3);
    q7120.startAddress = 0x3800;
    q7120.signature.deviceType = 1;
    q7120.signature.bootloaderId = 19;
    q7120.signature.version = 105;
    const QString q7120Path = m_folder.filePath(QStringLiteral("q7120.hex"));
    ASSERT_TRUE(FG::WriteFile(q7120Path, FG::MakeHex(q7120)));
    ASSERT_EQ(m_session->Open(q7120Path, 1), BREMIT_ERROR_NONE);
    ASSERT_TRUE(m_session->EnterBootloaderMode(0, 0));
    EXPECT_EQ(m_session->GetBootloaderIdFromDevice(), 19);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ASSERT_FALSE(restartFunctions.isEmpty());
        EXPECT_EQ(restartFunctions.last(), TProtocolKarvo::kFunctionRestartHidOld);
        answers = false;
        restartFunctions.clear();
    }

    // The climate model's file names its own bootloader, not the Q7120's; nothing told it is an old model.
    EXPECT_EQ(m_session->Open(WriteHex('Z', 272), kDeviceId), BREMIT_ERROR_NONE);
    EXPECT_EQ(m_session->GetBootloaderIdFromDevice(), 0);
    EXPECT_TRUE(m_session->EnterBootloaderMode(0, 0));
    const std::lock_guard<std::mutex> lock(mutex);
    ASSERT_FALSE(restartFunctions.isEmpty());
    EXPECT_EQ(restartFunctions.last(), TProtocolKarvo::kFunctionRestartHid);
}

struct TLayoutCase
{
    const char* name;
    const char* revision;    // what the application reports
    const char* productCode; // the bootloader id it stands for
    uint16_t fileType;
    uint16_t fileBootloaderId;
    uint32_t dataStart;    // byte address of the image's first data
    uint32_t firstAddress; // the first program report's address, in the bootloader's address units
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TLayoutCase& row, std::ostream* os) { *os << row.name; }

// The Q6110-HLX before 2.00 is a word-addressed model (unit 2, application at 0x1C00); from 2.00 on it
// is taken for the model 77, byte-addressed with its application at 0x5000.
const TLayoutCase kLayoutCases[] = {
    {"HlxBefore200", "V1.99", "0036", 74, 54, 0x3800, 0x1C00},
    {"HlxFrom200", "V2.00", "0401", 77, 1025, 0x5000, 0x5000},
};

class TBremitGen1LayoutTest : public TBremitGen1Test, public ::testing::WithParamInterface<TLayoutCase>
{
};

TEST_P(TBremitGen1LayoutTest, TheModelTheVersionNamesIsWrittenWithItsOwnLayout)
{
    const TLayoutCase& row = GetParam();
    THidDeviceInfo info;
    info.path = "hlx";
    info.vendorId = BREMIT_USB_VENDOR_ID;
    info.productId = BREMIT_USB_BOOTLOADER_PRODUCT_ID;
    info.releaseNumber = row.fileBootloaderId;
    // The application answers identification; its restart frame brings up the USB bootloader.
    PtyResponder device([&](const QByteArray& burst) {
        if (burst == Framed("012b0e0100")) {
            return IdentificationReply({"KARVO", row.productCode, row.revision});
        }
        if (burst.size() == 7 && static_cast<uint8_t>(burst[1]) == TProtocolKarvo::kFunctionRestartHid) {
            m_backend->AddDevice(info, [](const QByteArray&) { return QList<QByteArray>(); });
        }
        return QByteArray();
    });
    ASSERT_TRUE(device.IsValid());
    m_serial.SetCommPort(1);
    FG::HexImage image;
    image.image = FG::Payload(96, 5);
    image.startAddress = row.dataStart;
    image.signature.deviceType = row.fileType;
    image.signature.bootloaderId = row.fileBootloaderId;
    image.signature.version = 230;
    const QString path = m_folder.filePath(QStringLiteral("hlx.hex"));
    ASSERT_TRUE(FG::WriteFile(path, FG::MakeHex(image)));

    ASSERT_EQ(m_session->Open(path, 74), BREMIT_ERROR_NONE);
    ASSERT_TRUE(m_session->EnterBootloaderMode(0, 0));
    EXPECT_EQ(m_session->GetBootloaderIdFromDevice(), row.fileBootloaderId);
    ASSERT_TRUE(m_session->SelectDevice(BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID,
                                        row.fileBootloaderId));
    ASSERT_TRUE(m_session->InitBootloaderMode(0));
    ASSERT_TRUE(m_session->EraseMemory());
    ASSERT_TRUE(m_session->WriteMemory());

    // Report id, PROGRAM_DEVICE, address (little-endian), block size, data.
    QList<QByteArray> programs;
    for (const QByteArray& written : m_backend->Written(info.path)) {
        if (written.size() > 6 && written[1] == TProtocolKarvo::kProgramDevice) {
            programs.append(written);
        }
    }
    ASSERT_FALSE(programs.isEmpty());
    const QByteArray& first = programs.first();
    const uint32_t address = static_cast<uint8_t>(first[2]) | (static_cast<uint8_t>(first[3]) << 8) |
                             (static_cast<uint8_t>(first[4]) << 16) |
                             (static_cast<uint32_t>(static_cast<uint8_t>(first[5])) << 24);
    EXPECT_EQ(address, row.firstAddress);
    EXPECT_EQ(static_cast<uint8_t>(first[6]), 48);
}

INSTANTIATE_TEST_SUITE_P(Versions, TBremitGen1LayoutTest, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(TBremitGen1Test, UpdatesAUsbBootloaderThroughItsReports)
{
    // A climate model already in its USB HID bootloader (no serial port to restart it through).
    THidDeviceInfo info;
    info.path = "climate";
    info.vendorId = BREMIT_USB_VENDOR_ID;
    info.productId = BREMIT_USB_BOOTLOADER_PRODUCT_ID;
    info.releaseNumber = 272;
    m_backend->AddDevice(info, [](const QByteArray& report) {
        QList<QByteArray> answers;
        if (!report.isEmpty() && report[0] == TProtocolKarvo::kQueryDevice) {
            answers.append(QByteArray::fromHex("023002000000001c") + QByteArray(56, '\0'));
        }
        return answers;
    });
    ASSERT_EQ(m_session->Open(WriteHex('Z', 272), kDeviceId), BREMIT_ERROR_NONE);
    EXPECT_TRUE(m_session->UsesHid());
    ASSERT_TRUE(m_session->EnterBootloaderMode(0, 0));
    ASSERT_TRUE(m_session->SelectDevice(BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID, 272));
    ASSERT_TRUE(m_session->InitBootloaderMode(0));
    ASSERT_TRUE(m_session->EraseMemory());
    ASSERT_TRUE(m_session->WriteMemory());
    EXPECT_EQ(m_session->GetStepIndex(), BREMIT_STEP_UPDATE_MEMORY);
    ASSERT_TRUE(m_session->WriteProgramSize(0));
    ASSERT_TRUE(m_session->EnterAppMode(0, 0));

    // Query, erase, the program reports, their end, then the reset; each with report id 0.
    QByteArray commands;
    for (const QByteArray& written : m_backend->Written(info.path)) {
        ASSERT_GE(written.size(), 2);
        commands.append(written[1]);
    }
    ASSERT_GE(commands.size(), 5);
    EXPECT_EQ(commands.left(2), QByteArray::fromHex("0204"));
    EXPECT_EQ(commands.right(2), QByteArray::fromHex("0608"));
    EXPECT_EQ(commands.mid(2, commands.size() - 4), QByteArray(commands.size() - 4, '\x05'));
}

TEST_F(TBremitGen1Test, ImageWithNoDataFromTheApplicationStartOnFailsWithErrorOne)
{
    THidDeviceInfo info;
    info.path = "climate";
    info.vendorId = BREMIT_USB_VENDOR_ID;
    info.productId = BREMIT_USB_BOOTLOADER_PRODUCT_ID;
    info.releaseNumber = 272;
    m_backend->AddDevice(info, [](const QByteArray& report) {
        QList<QByteArray> answers;
        if (!report.isEmpty() && report[0] == TProtocolKarvo::kQueryDevice) {
            answers.append(QByteArray::fromHex("023002000000001c") + QByteArray(56, '\0'));
        }
        return answers;
    });
    // All 64 bytes lie below 0x3800, where the application starts.
    ASSERT_EQ(m_session->Open(WriteHex('Z', 272, 0x1000), kDeviceId), BREMIT_ERROR_NONE);
    ASSERT_TRUE(m_session->EnterBootloaderMode(0, 0));
    ASSERT_TRUE(m_session->SelectDevice(BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID, 272));
    ASSERT_TRUE(m_session->InitBootloaderMode(0));
    ASSERT_TRUE(m_session->EraseMemory());
    EXPECT_FALSE(m_session->WriteMemory());
    EXPECT_EQ(m_session->GetError(), BREMIT_ERROR_FILE);
    for (const QByteArray& written : m_backend->Written(info.path)) {
        ASSERT_GE(written.size(), 2);
        EXPECT_NE(written[1], TProtocolKarvo::kProgramDevice) << "a program report was sent";
    }
}
} // namespace
