// A firmware-update library loaded as the main program loads it (QLibrary, by absolute path) and
// driven through its exports alone against a simulated data logger on a pseudo-terminal: the whole
// update, the older bootloader, and the injected faults. The same table runs against each generation
// (a program per generation: ORVALIS_BREMIT_GENERATION), with its own rows where the two differ.

#include "session/BremitLibrary.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "BootPeer.h"
#include "FirmwareFileGenerator.h"
#include "LoggerBootFamily.h"

namespace FG = FirmwareFileGenerator;

#ifndef ORVALIS_BREMIT_GENERATION
#define ORVALIS_BREMIT_GENERATION 2
#endif

namespace {
constexpr int kGeneration = ORVALIS_BREMIT_GENERATION;
// The peer comes back under the last of this many ports; the ones between exist but are no terminals,
// so the port search has more ports to go through than a short list would hold.
constexpr int kPortCount = 12;
// The library's waits shrink a hundredfold; the peer stays away for a matching time on a restart.
constexpr char kTimeScale[] = "0.01";
constexpr double kPeerTimeScale = 0.01;
constexpr int16_t kDeviceId = 544; // a data logger of bootloader id 0x0080, 240-byte blocks
constexpr uint16_t kBootloaderId = 0x0080;
constexpr uint16_t kNewVersion = 123;
constexpr int kPayloadBytes = 1000;
constexpr uint32_t kUser = 77;

struct TProgress
{
    uint32_t user;
    int percent;
    int step;
};

std::mutex s_progressMutex;
std::vector<TProgress> s_progress;

void OnProgress(uint32_t user, int32_t percent, uint8_t step, double)
{
    const std::lock_guard<std::mutex> lock(s_progressMutex);
    s_progress.push_back({user, percent, step});
}

std::vector<TProgress> Progress()
{
    const std::lock_guard<std::mutex> lock(s_progressMutex);
    return s_progress;
}

/// The calls of one update in the main program's order, each only after the one before succeeded.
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

class BremitLibraryTest : public ::testing::Test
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
        // The ports are exactly these paths; the peer publishes its terminal under the first and the last.
        QStringList ports;
        for (int number = 1; number <= kPortCount; ++number) {
            ports.append(PortLink(number));
            if (number != 1 && number != kPortCount) {
                QFile placeholder(PortLink(number));
                static_cast<void>(placeholder.open(QIODevice::WriteOnly));
            }
        }
        qputenv(BREMIT_ENV_SERIAL_PORTS, ports.join(QLatin1Char(':')).toLocal8Bit());
        qputenv(BREMIT_ENV_TIME_SCALE, kTimeScale);
        s_library = new BremitLibrary();
        QString error;
        s_loaded = s_library->Load(BremitLibraryPath(QStringLiteral(ORVALIS_BIN_DIR), kGeneration), &error,
                                   kGeneration);
        s_loadError = error.toStdString();
    }

    static QString PortLink(int number) { return s_folder->filePath(QStringLiteral("port%1").arg(number)); }

    void SetUp() override
    {
        ASSERT_TRUE(s_loaded) << s_loadError;
        ASSERT_TRUE(s_folder->isValid());
        ASSERT_TRUE(lib().Init());
        const std::lock_guard<std::mutex> lock(s_progressMutex);
        s_progress.clear();
    }

    void TearDown() override
    {
        if (s_loaded) {
            lib().Terminate();
        }
        peer.reset();
    }

    static BremitLibrary& lib() { return *s_library; }

    void StartPeer(const LoggerPeerSettings& settings = {})
    {
        family = std::make_unique<LoggerBootFamily>(settings);
        BootPeerOptions options;
        options.link = PortLink(1);
        options.otherLink = PortLink(kPortCount);
        options.timeScale = kPeerTimeScale;
        QString error;
        peer = BootPeer::Start(*family, options, &error);
        ASSERT_TRUE(peer) << error.toStdString();
    }

    /// Writes a firmware file of the given form and opens the session with it.
    QString WriteFirmware(FG::CbinForm form = FG::CbinForm::Good,
                          const QString& name = QStringLiteral("fw.cbin"))
    {
        payload = FG::Payload(kPayloadBytes, 11);
        fileBytes = FG::MakeCbin({payload, fileBootloaderId, kNewVersion, form});
        QString path = QDir(s_folder->path()).filePath(name);
        EXPECT_TRUE(FG::WriteFile(path, fileBytes));
        return path;
    }

    bool Open(const QString& path) { return Open(path, sessionDeviceId); }
    bool Open(const QString& path, int16_t deviceId)
    {
        lib().SetCommPort(1);
        return lib().Open(path.toLocal8Bit().constData(), 100, deviceId, nullptr) == 1;
    }

    /// Runs the update calls in order and returns the first that failed; `steps` receives the step
    /// index after each call.
    Call RunUpdate(std::vector<int>* steps = nullptr)
    {
        const auto step = [&] {
            if (steps != nullptr) {
                steps->push_back(lib().GetUpdateStepIndex());
            }
        };
        if (!lib().EnterBootloaderMode(0, 0)) {
            return Call::EnterBootloader;
        }
        step();
        if (!lib().SelectDevice(BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID,
                                static_cast<uint16_t>(lib().GetBootloaderID(sessionDeviceId)))) {
            return Call::SelectDevice;
        }
        if (!lib().InitBootloaderMode(0)) {
            return Call::InitBootloader;
        }
        step();
        if (!lib().EraseMemory()) {
            return Call::Erase;
        }
        step();
        if (!lib().WriteMemory()) {
            return Call::Write;
        }
        step();
        if (!lib().WriteProgramSize(0)) {
            return Call::ProgramSize;
        }
        step();
        if (!lib().EnterAppMode(0, 0)) {
            return Call::EnterApplication;
        }
        step();
        return lib().VerifyFirmwareUpdate() ? Call::None : Call::Verify;
    }

    static QTemporaryDir* s_folder;
    static BremitLibrary* s_library;
    static bool s_loaded;
    static std::string s_loadError;
    std::unique_ptr<LoggerBootFamily> family;
    std::unique_ptr<BootPeer> peer;
    QByteArray payload;
    QByteArray fileBytes;
    int16_t sessionDeviceId = kDeviceId;
    uint16_t fileBootloaderId = kBootloaderId;
};

QTemporaryDir* BremitLibraryTest::s_folder = nullptr;
BremitLibrary* BremitLibraryTest::s_library = nullptr;
bool BremitLibraryTest::s_loaded = false;
std::string BremitLibraryTest::s_loadError;

TEST_F(BremitLibraryTest, UpdatesALoggerThroughItsCurrentBootloader)
{
    StartPeer();
    ASSERT_TRUE(Open(WriteFirmware()));
    EXPECT_EQ(lib().GetError(), BREMIT_ERROR_NONE);
    EXPECT_EQ(lib().GetFirmwareVersion(), kNewVersion);
    EXPECT_TRUE(lib().IsValidFirmwareFile(kDeviceId));

    lib().Show(&OnProgress, kUser);
    std::vector<int> steps;
    EXPECT_STREQ(Name(RunUpdate(&steps)), Name(Call::None));
    lib().Hide();
    EXPECT_EQ(steps, (std::vector<int>{BREMIT_STEP_ENTER_BOOTLOADER, BREMIT_STEP_ENTER_BOOTLOADER,
                                       BREMIT_STEP_ERASE, BREMIT_STEP_WRITE, BREMIT_STEP_TEST_FIRMWARE,
                                       BREMIT_STEP_ENTER_APPLICATION}));

    // The device runs the new firmware, received whole, and the verify step read that version.
    EXPECT_FALSE(family->InBootloader());
    EXPECT_EQ(family->AppVersion(), kNewVersion);
    EXPECT_EQ(family->ReceivedPayload(), payload);
    EXPECT_EQ(family->AnnouncedBootloaderId(), kBootloaderId);
    EXPECT_EQ(family->AnnouncedVersion(), kNewVersion);
    EXPECT_EQ(family->AnnouncedImageSize(), FG::kCbinHeaderSize + kPayloadBytes);
    EXPECT_EQ(peer->Restarts(), 2);

    // The callback saw the steps in order, the blocks' percent never going back, and 100 % at the end.
    const std::vector<TProgress> progress = Progress();
    ASSERT_FALSE(progress.empty());
    int lastStep = 0;
    int lastWritePercent = 0;
    for (const TProgress& entry : progress) {
        EXPECT_EQ(entry.user, kUser);
        EXPECT_GE(entry.step, lastStep);
        lastStep = entry.step;
        if (entry.step == BREMIT_STEP_WRITE) {
            EXPECT_GE(entry.percent, lastWritePercent);
            lastWritePercent = entry.percent;
        }
    }
    // The first generation's verification is a step of its own.
    EXPECT_EQ(progress.back().step, kGeneration == 1 ? BREMIT_STEP_VERIFY : BREMIT_STEP_ENTER_APPLICATION);
    EXPECT_EQ(progress.back().percent, 100);
}

TEST_F(BremitLibraryTest, UpdatesALoggerThroughItsOlderBootloader)
{
    LoggerPeerSettings settings;
    settings.bootloaderVersion = 109;
    settings.versionWithoutAnnouncement = kNewVersion;
    StartPeer(settings);
    ASSERT_TRUE(Open(WriteFirmware()));
    std::vector<int> steps;
    EXPECT_STREQ(Name(RunUpdate(&steps)), Name(Call::None));
    // Writing ran the memory update (step 4) itself; the end of the transfer had nothing to do.
    EXPECT_EQ(steps, (std::vector<int>{BREMIT_STEP_ENTER_BOOTLOADER, BREMIT_STEP_ENTER_BOOTLOADER,
                                       BREMIT_STEP_ERASE, BREMIT_STEP_UPDATE_MEMORY,
                                       BREMIT_STEP_UPDATE_MEMORY, BREMIT_STEP_ENTER_APPLICATION}));
    // The first generation sends the older bootloader the whole file, header included, from offset 0.
    EXPECT_EQ(family->ReceivedPayload(), kGeneration == 1 ? fileBytes : payload);
    EXPECT_EQ(family->AnnouncedVersion(), -1);
    EXPECT_EQ(family->AppVersion(), kNewVersion);
}

TEST_F(BremitLibraryTest, VerificationFailsWhenTheDeviceRunsAnotherVersion)
{
    LoggerPeerSettings settings;
    settings.bootloaderVersion = 109; // announces no version; the device keeps reporting its old one
    StartPeer(settings);
    ASSERT_TRUE(Open(WriteFirmware()));
    EXPECT_STREQ(Name(RunUpdate()), Name(Call::Verify));
    EXPECT_EQ(family->ReceivedPayload(), kGeneration == 1 ? fileBytes : payload);
    EXPECT_EQ(family->AppVersion(), settings.appVersion);
}

TEST_F(BremitLibraryTest, FollowsALoggerThatComesBackUnderAnotherPort)
{
    StartPeer();
    peer->SetReturn(BootReturn::OtherLink);
    ASSERT_TRUE(Open(WriteFirmware()));
    EXPECT_STREQ(Name(RunUpdate()), Name(Call::None));
    EXPECT_EQ(peer->PortPath(), PortLink(kPortCount));
    EXPECT_EQ(family->ReceivedPayload(), payload);
    EXPECT_EQ(family->AppVersion(), kNewVersion);
}

struct TModelCase
{
    const char* name;
    int16_t deviceId;
    uint16_t bootloaderId;
    uint16_t applicationCommandRegister;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TModelCase& row, std::ostream* os) { *os << row.name; }

// One model without particulars, one whose entry into the bootloader repeats until the device answers
// from it, and (second generation) one that takes its restart commands in another register while its
// application runs.
const TModelCase kModels[] = {
    {"Quendal3G", 544, 0x0080, 1026},
    {"QuendalBLE", 512, 0x0050, 1026},
#if ORVALIS_BREMIT_GENERATION == 2
    {"QuendalLTE", 608, 0x0090, 1028},
#else
    {"QuendalUSB", 528, 0x0070, 1026},
    {"Ostave", 560, 0x0080, 1026},
#endif
};

class BremitLibraryModelTest : public BremitLibraryTest, public ::testing::WithParamInterface<TModelCase>
{
};

TEST_P(BremitLibraryModelTest, UpdatesTheModel)
{
    const TModelCase& row = GetParam();
    LoggerPeerSettings settings;
    settings.deviceId = static_cast<uint16_t>(row.deviceId);
    settings.bootloaderId = row.bootloaderId;
    settings.appCommandRegister = row.applicationCommandRegister;
    StartPeer(settings);
    sessionDeviceId = row.deviceId;
    fileBootloaderId = row.bootloaderId;
    ASSERT_TRUE(Open(WriteFirmware()));
    EXPECT_STREQ(Name(RunUpdate()), Name(Call::None));
    EXPECT_EQ(family->ReceivedPayload(), payload);
    EXPECT_EQ(family->AppVersion(), kNewVersion);
    EXPECT_EQ(peer->Restarts(), 2);
}

INSTANTIATE_TEST_SUITE_P(Models, BremitLibraryModelTest, ::testing::ValuesIn(kModels),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(BremitLibraryTest, LostAndMisnamedBlockAnswersStillEndInTheWholeImage)
{
    StartPeer();
    peer->SetFault({BootFault::NoAnswer, -1, LoggerBootFamily::kSubBlock, 2, 1});
    peer->AddFault({BootFault::OtherSubCommand, -1, LoggerBootFamily::kSubBlock, 3, 1});
    ASSERT_TRUE(Open(WriteFirmware()));
    EXPECT_STREQ(Name(RunUpdate()), Name(Call::None));
    EXPECT_EQ(family->ReceivedPayload(), payload);
    // Five blocks, and the third sent again at least once.
    EXPECT_GE(family->BlockRequests(), 6);
}

// A bootloader that answers a block late, or after a burst of noise on the line, still ends with the
// whole image: the block is sent again and nothing late or noisy is taken for another answer. A step
// sent once (the erase, the end of the transfer) whose answer comes past its time-out or after noise
// fails there, and nothing afterwards claims an update.
struct TNoisyCase
{
    const char* name;
    BootFaultPlan plan;
    Call failsAt; // Call::None: the update goes through
};

void PrintTo(const TNoisyCase& row, std::ostream* os) { *os << row.name; }

const TNoisyCase kNoisyCases[] = {
    {"ABlockAnsweredLate", {BootFault::Late, -1, LoggerBootFamily::kSubBlock, 1, 1}, Call::None},
    {"TwoBlocksAnsweredLate", {BootFault::Late, -1, LoggerBootFamily::kSubBlock, 2, 2}, Call::None},
    {"ChatterBeforeABlockAnswer", {BootFault::Chatter, -1, LoggerBootFamily::kSubBlock, 1, 1}, Call::None},
    {"ChatterBeforeEveryThirdBlockAnswer",
     {BootFault::Chatter, -1, LoggerBootFamily::kSubBlock, 2, 3},
     Call::None},
    {"TheEraseAnsweredPastItsTimeOut", {BootFault::Late, -1, LoggerBootFamily::kSubErase, -1, 1}, Call::Erase},
    {"ChatterBeforeTheEndOfTransfer",
     {BootFault::Chatter, -1, LoggerBootFamily::kSubFinish, -1, 1},
     Call::ProgramSize},
};

class BremitLibraryNoisyTest : public BremitLibraryTest, public ::testing::WithParamInterface<TNoisyCase>
{
};

TEST_P(BremitLibraryNoisyTest, EndsInTheWholeImageOrFailsWithoutClaimingAnUpdate)
{
    const TNoisyCase& row = GetParam();
    StartPeer();
    peer->SetFault(row.plan);
    ASSERT_TRUE(Open(WriteFirmware()));
    EXPECT_STREQ(Name(RunUpdate()), Name(row.failsAt)) << "error " << static_cast<int>(lib().GetError());
    if (row.failsAt == Call::None) {
        EXPECT_EQ(family->ReceivedPayload(), payload);
        EXPECT_EQ(family->AppVersion(), kNewVersion);
        EXPECT_GE(family->BlockRequests(), 6) << "five blocks, and the one answered badly sent again";
    } else {
        EXPECT_FALSE(lib().VerifyFirmwareUpdate());
        EXPECT_NE(family->AppVersion(), kNewVersion);
    }
}

INSTANTIATE_TEST_SUITE_P(Noisy, BremitLibraryNoisyTest, ::testing::ValuesIn(kNoisyCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(BremitLibraryTest, DeviceOfAnotherBootloaderRefusesTheFile)
{
    LoggerPeerSettings settings;
    settings.bootloaderId = kBootloaderId + 1;
    StartPeer(settings);
    ASSERT_TRUE(Open(WriteFirmware()));
    // The check compares with the bootloader id the connected device reports; should the caller go on
    // anyway, the device itself refuses the file's bootloader id once it is in its bootloader.
    EXPECT_FALSE(lib().IsValidFirmwareFile(kDeviceId));
    ASSERT_TRUE(lib().EnterBootloaderMode(0, 0));
    EXPECT_FALSE(lib().InitBootloaderMode(0));
    EXPECT_FALSE(lib().VerifyFirmwareUpdate());
    EXPECT_EQ(family->AnnouncedBootloaderId(), kBootloaderId);
    EXPECT_TRUE(family->ReceivedPayload().isEmpty());
}

TEST_F(BremitLibraryTest, OpeningForAnUnknownDeviceOnASilentPortFails)
{
    StartPeer();
    peer->SetFault({BootFault::NoAnswer, -1, -1, -1, -1});
    EXPECT_FALSE(Open(WriteFirmware(), 0));
    // The second generation has no class for it; the first takes it for a USB device, whose files are
    // HEX files.
    EXPECT_EQ(lib().GetError(), kGeneration == 2 ? BREMIT_ERROR_NO_DEVICE_CLASS : BREMIT_ERROR_FILE);
}

TEST_F(BremitLibraryTest, OpeningWithIdZeroIdentifiesTheLogger)
{
    StartPeer();
    EXPECT_TRUE(Open(WriteFirmware(), 0));
    EXPECT_EQ(lib().GetError(), BREMIT_ERROR_NONE);
    EXPECT_EQ(lib().GetFirmwareVersion(), kNewVersion);
}

struct TFileCase
{
    const char* name;
    FG::CbinForm form;
    const char* fileName;
    int error;
};

void PrintTo(const TFileCase& row, std::ostream* os) { *os << row.name; }

const TFileCase kFileCases[] = {
    {"Good", FG::CbinForm::Good, "fw.cbin", BREMIT_ERROR_NONE},
    {"Marked", FG::CbinForm::Marked, "fw.cbin", BREMIT_ERROR_NONE},
    {"BadCrc", FG::CbinForm::BadCrc, "fw.cbin", BREMIT_ERROR_FILE},
    {"ZeroLength", FG::CbinForm::ZeroLength, "fw.cbin", BREMIT_ERROR_FILE},
    {"LengthBeyondFile", FG::CbinForm::LengthBeyondFile, "fw.cbin", BREMIT_ERROR_FILE},
    {"WrongBootloaderId", FG::CbinForm::WrongBootloaderId, "fw.cbin", BREMIT_ERROR_BOOTLOADER_ID},
    {"CapitalExtension", FG::CbinForm::Good, "FW.CBIN", BREMIT_ERROR_FILE},
};

class BremitLibraryFileTest : public BremitLibraryTest, public ::testing::WithParamInterface<TFileCase>
{
};

TEST_P(BremitLibraryFileTest, OpenChecksTheFile)
{
    const TFileCase& row = GetParam();
    EXPECT_EQ(Open(WriteFirmware(row.form, QLatin1String(row.fileName))), row.error == BREMIT_ERROR_NONE);
    EXPECT_EQ(lib().GetError(), row.error);
}

INSTANTIATE_TEST_SUITE_P(Files, BremitLibraryFileTest, ::testing::ValuesIn(kFileCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct TFaultCase
{
    const char* name;
    BootFaultPlan plan;
    BootReturn comesBack;
    Call failsAt;
    std::vector<int> errors; // the codes the failure may leave; empty: the step names none
};

void PrintTo(const TFaultCase& row, std::ostream* os) { *os << row.name; }

const TFaultCase kFaultCases[] = {
    {"NoAnswerToIdentification",
     {BootFault::NoAnswer, 0x2B, -1, -1, -1},
     BootReturn::SameLink,
     Call::EnterBootloader,
     {}},
    {"NeverComesBackFromTheRestart", {}, BootReturn::Never, Call::EnterBootloader, {BREMIT_ERROR_NO_RETURN}},
    {"BadCrcOnErase",
     {BootFault::BadCrc, -1, LoggerBootFamily::kSubErase, -1, -1},
     BootReturn::SameLink,
     Call::Erase,
     {}},
    {"EveryBlockFromTheThirdDropped",
     {BootFault::NoAnswer, -1, LoggerBootFamily::kSubBlock, 2, -1},
     BootReturn::SameLink,
     Call::Write,
     {}},
    {"BadCrcOnEveryBlockAnswer",
     {BootFault::BadCrc, -1, LoggerBootFamily::kSubBlock, 0, -1},
     BootReturn::SameLink,
     Call::Write,
     {}},
    {"NoAnswerToTheEndOfTransfer",
     {BootFault::NoAnswer, -1, LoggerBootFamily::kSubFinish, -1, -1},
     BootReturn::SameLink,
     Call::ProgramSize,
     {}},
};

class BremitLibraryFaultTest : public BremitLibraryTest, public ::testing::WithParamInterface<TFaultCase>
{
};

TEST_P(BremitLibraryFaultTest, FailsAtTheFaultyStepAndNeverSucceeds)
{
    const TFaultCase& row = GetParam();
    StartPeer();
    peer->SetFault(row.plan);
    peer->SetReturn(row.comesBack);
    ASSERT_TRUE(Open(WriteFirmware()));
    const Call failed = RunUpdate();
    EXPECT_STREQ(Name(failed), Name(row.failsAt)) << "error " << static_cast<int>(lib().GetError());
    if (!row.errors.empty()) {
        EXPECT_NE(std::find(row.errors.begin(), row.errors.end(), lib().GetError()), row.errors.end())
            << "error " << static_cast<int>(lib().GetError());
    }
    EXPECT_FALSE(lib().VerifyFirmwareUpdate());
    EXPECT_NE(family->AppVersion(), kNewVersion);
}

INSTANTIATE_TEST_SUITE_P(Faults, BremitLibraryFaultTest, ::testing::ValuesIn(kFaultCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(BremitLibraryTest, AFailedStepLetsGoOfThePortSoThatTheDevicePluggedInAgainIsListedAndUpdated)
{
    StartPeer();
    // The device stops answering in the middle of the image, and is unplugged.
    peer->SetFault({BootFault::NoAnswer, -1, LoggerBootFamily::kSubBlock, 2, -1});
    ASSERT_TRUE(Open(WriteFirmware()));
    ASSERT_STREQ(Name(RunUpdate()), Name(Call::Write));
    peer.reset();

    // Plugged in again, still in its bootloader: its port opens for the port list, and the update runs.
    LoggerPeerSettings settings;
    settings.startInBootloader = true;
    StartPeer(settings);
    std::vector<SerialPortEntry> ports(BREMIT_MAX_LIST_ENTRIES);
    const int count = lib().GetSerialPortList(ports.data(), 1);
    QStringList listed;
    for (int i = 0; i < count; ++i) {
        listed.append(QString::fromUtf8(ports[static_cast<size_t>(i)].portName));
    }
    EXPECT_TRUE(listed.contains(PortLink(1))) << listed.join(QStringLiteral(", ")).toStdString();
    ASSERT_TRUE(Open(WriteFirmware()));
    EXPECT_STREQ(Name(RunUpdate()), Name(Call::None));
    EXPECT_EQ(family->ReceivedPayload(), payload);
    EXPECT_EQ(family->AppVersion(), kNewVersion);
}

TEST_F(BremitLibraryTest, OpensAFileByTheBytesOfANameThatIsNotUtf8)
{
    WriteFirmware();
    // "é" in an 8-bit code page: a byte that starts no UTF-8 sequence.
    const QByteArray path = QFile::encodeName(s_folder->path()) + "/fw-caf\xe9.cbin";
    const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::write(descriptor, fileBytes.constData(), static_cast<size_t>(fileBytes.size())),
              static_cast<ssize_t>(fileBytes.size()));
    ::close(descriptor);
    lib().SetCommPort(1);
    EXPECT_EQ(lib().Open(path.constData(), 100, kDeviceId, nullptr), 1)
        << "error " << static_cast<int>(lib().GetError());
    EXPECT_EQ(lib().GetFirmwareVersion(), kNewVersion);
    ::unlink(path.constData());
}

TEST_F(BremitLibraryTest, DeviceThatNeverReturnsToItsApplicationFailsTheVerification)
{
    StartPeer();
    ASSERT_TRUE(Open(WriteFirmware()));
    ASSERT_TRUE(lib().EnterBootloaderMode(0, 0));
    ASSERT_TRUE(lib().InitBootloaderMode(0));
    ASSERT_TRUE(lib().EraseMemory());
    ASSERT_TRUE(lib().WriteMemory());
    ASSERT_TRUE(lib().WriteProgramSize(0));
    peer->SetReturn(BootReturn::Never);
    // A port that is gone with no device in its bootloader elsewhere counts as started...
    lib().EnterAppMode(0, 0);
    // ...but no identification ever showed the new version.
    EXPECT_FALSE(lib().VerifyFirmwareUpdate());
}

TEST_F(BremitLibraryTest, ReadsTheSerialNumberAndFailsAWriteThatIsNotAnswered)
{
    LoggerPeerSettings settings;
    settings.serialNumber = 0x00ABCDEF;
    StartPeer(settings);
    ASSERT_TRUE(Open(WriteFirmware()));
    const auto getSerialNumber =
        reinterpret_cast<decltype(&BremitGetSerialNumber)>(lib().library.resolve("BremitGetSerialNumber"));
    const auto setSerialNumber =
        reinterpret_cast<decltype(&BremitSetSerialNumber)>(lib().library.resolve("BremitSetSerialNumber"));
    ASSERT_NE(getSerialNumber, nullptr);
    ASSERT_NE(setSerialNumber, nullptr);
    EXPECT_EQ(getSerialNumber(), 0x00ABCDEFu);
    peer->SetFault({BootFault::NoAnswer, 71, -1, -1, -1});
    EXPECT_FALSE(setSerialNumber(0x00123456));
}

constexpr int16_t kHidDeviceId = 176; // a climate model: HEX files, bootloader id 272
constexpr uint16_t kHidBootloaderId = 272;

/// A HEX file as the maker signs it for the climate model, written by the firmware file generator.
QString WriteHexFirmware(const QString& path, FG::HexForm form = FG::HexForm::Good,
                         uint16_t productId = 0x0810)
{
    FG::HexImage hex;
    hex.image = FG::Payload(200, 5);
    hex.startAddress = 0x3800;
    hex.signature.deviceType = kHidDeviceId;
    hex.signature.productId = productId;
    hex.signature.bootloaderId = kHidBootloaderId;
    hex.signature.version = kNewVersion;
    hex.form = form;
    EXPECT_TRUE(FG::WriteFile(path, FG::MakeHex(hex)));
    return path;
}

struct THexOpenCase
{
    const char* name;
    FG::HexForm form;
    uint16_t productId;
    int error; // this generation's
};

void PrintTo(const THexOpenCase& row, std::ostream* os) { *os << row.name; }

// The bootloaders' product id is the one the firmware screen passes to BremitSelectDevice and looks for.
constexpr uint16_t kBootloaderProductId = 0x0810;

const THexOpenCase kHexOpenCases[] = {
    {"MakersFile", FG::HexForm::Good, kBootloaderProductId, BREMIT_ERROR_NONE},
    {"OtherProductId", FG::HexForm::Good, 0x0B01, BREMIT_ERROR_PRODUCT_ID},
    // Records of other lengths than 16 and 32 bytes are the second generation's refusal alone.
    {"EightByteRecord", FG::HexForm::EightByteRecord, kBootloaderProductId,
     kGeneration == 1 ? BREMIT_ERROR_NONE : BREMIT_ERROR_HEX_RECORD},
};

class BremitLibraryHexOpenTest : public BremitLibraryTest, public ::testing::WithParamInterface<THexOpenCase>
{
};

TEST_P(BremitLibraryHexOpenTest, OpenChecksTheHexFile)
{
    const THexOpenCase& row = GetParam();
    const QString path =
        WriteHexFirmware(QDir(s_folder->path()).filePath(QStringLiteral("fw.hex")), row.form, row.productId);
    EXPECT_EQ(Open(path, kHidDeviceId), row.error == BREMIT_ERROR_NONE);
    EXPECT_EQ(lib().GetError(), row.error);
    if (row.error == BREMIT_ERROR_NONE) {
        EXPECT_EQ(lib().GetFirmwareVersion(), kNewVersion);
    }
}

INSTANTIATE_TEST_SUITE_P(HexFiles, BremitLibraryHexOpenTest, ::testing::ValuesIn(kHexOpenCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct TNotAFileCase
{
    const char* name;
    int16_t deviceId;
    const char* fileName;
    bool fifo; // else a folder
};

void PrintTo(const TNotAFileCase& row, std::ostream* os) { *os << row.name; }

const TNotAFileCase kNotAFileCases[] = {
    {"CbinFifo", kDeviceId, "pipe.cbin", true},
    {"HexFifo", kHidDeviceId, "pipe.hex", true},
    {"CbinFolder", kDeviceId, "folder.cbin", false},
};

class BremitLibraryNotAFileTest : public BremitLibraryTest,
                                  public ::testing::WithParamInterface<TNotAFileCase>
{
};

TEST_P(BremitLibraryNotAFileTest, OpenRefusesAnythingButARegularFileAtOnce)
{
    const TNotAFileCase& row = GetParam();
    const QString path = QDir(s_folder->path()).filePath(QLatin1String(row.fileName));
    QFile::remove(path);
    QDir().rmdir(path);
    if (row.fifo) {
        // No writer ever comes: an open that waits for one never returns.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        ASSERT_TRUE(QDir().mkpath(path));
    }
    lib().SetCommPort(1);
    EXPECT_EQ(lib().Open(path.toLocal8Bit().constData(), 100, row.deviceId, nullptr), 0);
    EXPECT_EQ(lib().GetError(), BREMIT_ERROR_FILE);
}

INSTANTIATE_TEST_SUITE_P(Paths, BremitLibraryNotAFileTest, ::testing::ValuesIn(kNotAFileCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct TNameCase
{
    const char* name;
    const char* text;
    int16_t deviceId;
};

void PrintTo(const TNameCase& row, std::ostream* os) { *os << row.name; }

// One rule in both generations: the exact name, else the longest name the text holds, else the first row.
const TNameCase kNameCases[] = {
    {"NameFollowedByWords", "Q6220X2 with extras", 86},
    {"NoRowName", "Thermometer", 0},
    {"LongerNameOverEarlierShorterRow", "Q7120HC", 18},
    {"ShorterNameAlone", "Q7120", 1},
    {"ExactNameHoldingAShorterOne", "Q7310-NTS", 85},
    {"EqualLengthsTakeTheEarlierRow", "Q7310 Q6220", 69},
    // The second generation's own row; the first has none and finds the shorter name inside.
    {"LongerNameOfARowOnlyOneHas", "OstaveBox-LTE", kGeneration == 1 ? 560 : 609},
};

class BremitLibraryNameTest : public BremitLibraryTest, public ::testing::WithParamInterface<TNameCase>
{
};

TEST_P(BremitLibraryNameTest, FindsTheDeviceIdOfAName)
{
    EXPECT_EQ(lib().GetKarvoIDFromName(GetParam().text), GetParam().deviceId);
}

INSTANTIATE_TEST_SUITE_P(Names, BremitLibraryNameTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& row) { return std::string(row.param.name); });

#if ORVALIS_BREMIT_GENERATION == 1
TEST_F(BremitLibraryTest, ASecondOpenChecksItsFileAgainstNothingTheFirstDeviceReported)
{
    StartPeer();
    ASSERT_TRUE(Open(WriteFirmware()));
    // The logger answers with its bootloader id, 0x0080.
    ASSERT_TRUE(lib().IsValidFirmwareFile(kDeviceId));
    const QString hex = WriteHexFirmware(QDir(s_folder->path()).filePath(QStringLiteral("climate.hex")));
    EXPECT_TRUE(Open(hex, kHidDeviceId));
    EXPECT_EQ(lib().GetError(), BREMIT_ERROR_NONE);
}

TEST_F(BremitLibraryTest, ALoggerFoundInItsBootloaderIsEnteredOnce)
{
    LoggerPeerSettings settings;
    settings.deviceId = 512; // a model whose entry repeats after a restart out of its application
    settings.bootloaderId = 0x0050;
    settings.startInBootloader = true;
    StartPeer(settings);
    sessionDeviceId = 512;
    fileBootloaderId = 0x0050;
    ASSERT_TRUE(Open(WriteFirmware()));
    ASSERT_TRUE(lib().EnterBootloaderMode(0, 0));
    int identifications = 0;
    for (const QByteArray& request : peer->Requests()) {
        identifications += request.size() > 2 && static_cast<uint8_t>(request[1]) == 0x2B &&
                           static_cast<uint8_t>(request[2]) == 0x0E;
    }
    EXPECT_EQ(identifications, 1);
    EXPECT_EQ(peer->Restarts(), 0);
    EXPECT_STREQ(Name(RunUpdate()), Name(Call::None));
    EXPECT_EQ(family->ReceivedPayload(), payload);
}

TEST_F(BremitLibraryTest, StepTextsAreTheFirstGenerationsOwn)
{
    StartPeer();
    ASSERT_TRUE(Open(WriteFirmware()));
    EXPECT_STREQ(lib().GetUpdateStepDescription(), "Identifying the device...");
    EXPECT_STREQ(Name(RunUpdate()), Name(Call::None));
    EXPECT_EQ(lib().GetUpdateStepIndex(), BREMIT_STEP_VERIFY);
    EXPECT_STREQ(lib().GetUpdateStepDescription(), "Verifying firmware update...");
}
#endif
} // namespace
