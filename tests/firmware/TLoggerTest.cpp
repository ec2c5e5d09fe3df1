/*
 * Runs firmware updates against a simulated serial bootloader and checks both ends: what the
 * device object returns and what the peer recorded. Logger() makes a device on port 1 with a
 * generated image already opened, and RunUpdate() takes it through eight steps up to the first
 * failure, so its count tells where an update broke off. Tests start the peer first, because port
 * 1 is published only then, and set faults or the way the peer returns before the step these
 * should affect. The table test at the end only opens files and needs no peer.
 */
#include "firmware/TLogger.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

#include "LoggerPeerFixture.h"
#include "firmware/TBremit.h"
#include "firmware/TLoggerModels.h"

namespace {
using FirmwareFileGenerator::CbinForm;
using FirmwareFileGenerator::CbinImage;

// The peer, its family and the temporary directory come from the base fixture, whose time scale
// Logger() passes to the device as well, so both sides shorten their waits by the same factor.
class TLoggerTest : public LoggerPeerFixture
{
protected:
    /// A logger of the model on port 1 with an image of `payload` bytes and version `version`.
    std::unique_ptr<TDevice> Logger(uint16_t deviceId, const CbinImage& image)
    {
        TDeviceContext context;
        context.timing = Timing();
        std::unique_ptr<TDevice> device = TBremit::CreateDevice(deviceId, context);
        EXPECT_NE(device, nullptr);
        device->SetCommPort(1);
        EXPECT_EQ(device->OpenFirmwareFile(WriteCbin(image)), BREMIT_ERROR_NONE);
        return device;
    }

    /// The steps in the main program's order, each only after the one before succeeded; the number of
    /// steps that succeeded.
    static int RunUpdate(TDevice& device)
    {
        int done = 0;
        const auto step = [&](bool ok) {
            done += ok ? 1 : 0;
            return ok;
        };
        // The && chain stops at the first step that returns false, so the result is the number of
        // steps before it. A failing erase, which is the fourth step, gives 3; a failing version
        // check, the last one, gives 7.
        step(device.EnterBootloaderMode(0, 0)) &&
            step(device.SelectDevice(BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID,
                                     device.GetBootloaderId())) &&
            step(device.InitBootloaderMode(0)) && step(device.EraseMemory()) && step(device.WriteMemory()) &&
            step(device.WriteProgramSize(0)) && step(device.EnterAppMode(0, 0)) &&
            step(device.VerifyFirmwareUpdate());
        return done;
    }

    static CbinImage Image(int payloadBytes, uint16_t bootloaderId, uint16_t version,
                           CbinForm form = CbinForm::Good)
    {
        CbinImage image;
        image.payload = FirmwareFileGenerator::Payload(payloadBytes, 7);
        image.bootloaderId = bootloaderId;
        image.version = version;
        image.form = form;
        return image;
    }
};

// The full path through all eight steps. At the end the peer must be back in its application with
// the new version, and the bytes it gathered must equal the payload without the 12-byte header,
// although the announced size includes that header.
TEST_F(TLoggerTest, UpdatesThroughTheCurrentBootloader)
{
    StartPeer({});
    const CbinImage image = Image(1000, 0x0080, 205);
    auto device = Logger(544, image);
    ASSERT_EQ(RunUpdate(*device), 8);
    EXPECT_EQ(m_family->ReceivedPayload(), image.payload);
    EXPECT_EQ(m_family->AnnouncedBootloaderId(), 0x0080);
    EXPECT_EQ(m_family->AnnouncedVersion(), 205);
    EXPECT_EQ(m_family->AnnouncedImageSize(), 1000 + 12); // the whole file, header included
    EXPECT_EQ(m_family->BlockRequests(), 5);              // 240 × 4 + 40
    EXPECT_EQ(m_family->AppVersion(), 205);
    EXPECT_FALSE(m_family->InBootloader());
    EXPECT_EQ(device->GetError(), BREMIT_ERROR_NONE);
    EXPECT_EQ(device->GetProgressPercent(), 100);
    EXPECT_TRUE(device->GetStepDescription().isEmpty()); // the image is freed after the check
}

TEST_F(TLoggerTest, UpdatesThroughTheOldBootloader)
{
    LoggerPeerSettings settings;
    settings.bootloaderVersion = 109;
    // The same number as the image's version below, which the final check needs in order to pass.
    settings.versionWithoutAnnouncement = 205;
    StartPeer(settings);
    // One byte more than a full block of 240, the smallest payload that needs a second block.
    const CbinImage image = Image(241, 0x0080, 205);
    auto device = Logger(544, image);
    // The steps are called one by one so that the state between them can be checked, which
    // RunUpdate() would hide.
    ASSERT_TRUE(device->EnterBootloaderMode(0, 0));
    EXPECT_EQ(device->GetBootloaderVersion(), 109);
    ASSERT_TRUE(device->InitBootloaderMode(0)); // nothing to prepare
    ASSERT_TRUE(device->EraseMemory());
    ASSERT_TRUE(device->WriteMemory()); // includes the memory update
    EXPECT_EQ(device->GetStepIndex(), BREMIT_STEP_UPDATE_MEMORY);
    ASSERT_TRUE(device->WriteProgramSize(0)); // nothing to do
    ASSERT_TRUE(device->EnterAppMode(0, 0));
    ASSERT_TRUE(device->VerifyFirmwareUpdate());
    EXPECT_EQ(m_family->ReceivedPayload(), image.payload);
    EXPECT_EQ(m_family->BlockRequests(), 2); // 240 and 1 bytes
}

TEST_F(TLoggerTest, DeviceAlreadyInItsBootloaderIsTakenAsItIs)
{
    LoggerPeerSettings settings;
    settings.startInBootloader = true;
    StartPeer(settings);
    auto device = Logger(544, Image(100, 0x0080, 205));
    ASSERT_TRUE(device->EnterBootloaderMode(0, 0));
    // Zero restarts show that entry recognised the running bootloader instead of sending the
    // device through another restart.
    EXPECT_EQ(m_peer->Restarts(), 0);
    EXPECT_TRUE(device->IsInBootloader());
}

TEST_F(TLoggerTest, DeviceComingBackOnAnotherPortIsFoundThere)
{
    StartPeer({});
    // Must be set before the entry below, since that call triggers the restart after which the
    // peer appears on port 2.
    m_peer->SetReturn(BootReturn::OtherLink);
    const CbinImage image = Image(500, 0x0080, 205);
    auto device = Logger(544, image);
    ASSERT_TRUE(device->EnterBootloaderMode(0, 0));
    auto* logger = dynamic_cast<TLogger*>(device.get());
    ASSERT_NE(logger, nullptr);
    // The device object was given port 1 and has to change its own port number to follow the peer;
    // the later steps talk to whatever port it holds then.
    EXPECT_EQ(logger->GetCommPort(), 2);
    EXPECT_EQ(device->GetError(), BREMIT_ERROR_NONE);
    m_peer->SetReturn(BootReturn::SameLink); // port 2 from now on
    // The device is in its bootloader already, so the entry step inside RunUpdate() finds it there
    // and still counts, which is why the result is 8 again.
    ASSERT_EQ(RunUpdate(*device), 8);
    EXPECT_EQ(m_family->ReceivedPayload(), image.payload);
}

TEST_F(TLoggerTest, DeviceThatNeverComesBackIsErrorSeventeen)
{
    StartPeer({});
    // The request to restart still works; what fails is the search for the device afterwards, on
    // either port.
    m_peer->SetReturn(BootReturn::Never);
    auto device = Logger(544, Image(100, 0x0080, 205));
    EXPECT_FALSE(device->EnterBootloaderMode(0, 0));
    EXPECT_EQ(device->GetError(), BREMIT_ERROR_NO_RETURN);
}

TEST_F(TLoggerTest, ApplicationPortGoneAndNothingFoundIsErrorSeventeen)
{
    LoggerPeerSettings settings;
    // Starting in the bootloader keeps entry free of restarts, so the first restart is the one
    // into the application, and that is the one that gets lost.
    settings.startInBootloader = true;
    StartPeer(settings);
    auto device = Logger(544, Image(100, 0x0080, 205));
    ASSERT_TRUE(device->EnterBootloaderMode(0, 0));
    ASSERT_TRUE(device->InitBootloaderMode(0));
    ASSERT_TRUE(device->EraseMemory());
    ASSERT_TRUE(device->WriteMemory());
    ASSERT_TRUE(device->WriteProgramSize(0));
    // Set only after the writing steps have succeeded, so the failure belongs to the return into
    // the application alone.
    m_peer->SetReturn(BootReturn::Never);
    EXPECT_FALSE(device->EnterAppMode(0, 0));
    EXPECT_EQ(device->GetError(), BREMIT_ERROR_NO_RETURN);
    // With no device found again there is nothing to read a version from, so the check has to fail
    // too.
    EXPECT_FALSE(device->VerifyFirmwareUpdate());
}

TEST_F(TLoggerTest, UnansweredBlockFailsTheWriteAfterFiveAttempts)
{
    StartPeer({});
    BootFaultPlan plan;
    plan.kind = BootFault::NoAnswer;
    plan.subCommand = LoggerBootFamily::kSubBlock;
    plan.fromBlock = 1;
    // -1 keeps the fault in force for every repeat; a limited count would let one of the later
    // attempts succeed.
    plan.times = -1;
    m_peer->SetFault(plan);
    auto device = Logger(544, Image(1000, 0x0080, 205));
    // Entering, selecting, preparing and erasing succeed, and writing is the fifth step, so four
    // are counted.
    EXPECT_EQ(RunUpdate(*device), 4);
    // The first block is answered at once; the second is sent five times before the write gives
    // up.
    EXPECT_EQ(m_family->BlockRequests(), 1 + 5);
    EXPECT_TRUE(m_family->InBootloader()); // it stays there, ready for another try
}

TEST_F(TLoggerTest, AnswerForAnotherSubCommandAfterALostOneDoesNotCountTheBlock)
{
    StartPeer({});
    // The block's first answer is lost and the resent one names another sub-command: the block is sent
    // again until its own answer comes.
    BootFaultPlan lost;
    lost.kind = BootFault::NoAnswer;
    lost.subCommand = LoggerBootFamily::kSubBlock;
    lost.fromBlock = 2;
    m_peer->AddFault(lost);
    BootFaultPlan other;
    other.kind = BootFault::OtherSubCommand;
    other.subCommand = LoggerBootFamily::kSubBlock;
    other.fromBlock = 3;
    m_peer->AddFault(other);
    const CbinImage image = Image(1000, 0x0080, 205);
    auto device = Logger(544, image);
    ASSERT_EQ(RunUpdate(*device), 8);
    // 1000 bytes need five blocks, and each of the two spoiled answers costs one more request, so
    // the peer sees seven.
    EXPECT_EQ(m_family->BlockRequests(), 5 + 2);
    // The peer received some data more than once, so an equal payload also shows that the repeats
    // did not end up in the image twice.
    EXPECT_EQ(m_family->ReceivedPayload(), image.payload);
}

TEST_F(TLoggerTest, BadCrcOnBootCommandFailsTheStep)
{
    StartPeer({});
    BootFaultPlan plan;
    plan.kind = BootFault::BadCrc;
    // Only the answer to the erase command is spoiled, so the three steps before it still succeed.
    plan.subCommand = LoggerBootFamily::kSubErase;
    m_peer->SetFault(plan);
    auto device = Logger(544, Image(100, 0x0080, 205));
    EXPECT_EQ(RunUpdate(*device), 3); // the erase answer does not check out
}

TEST_F(TLoggerTest, UnansweredBootloaderRequestIsNoSuccess)
{
    StartPeer({});
    BootFaultPlan plan;
    plan.kind = BootFault::NoAnswer;
    // This request goes to the running application and is picked out by its function code, unlike
    // the boot commands above, which are picked out by sub-command.
    plan.function = LoggerBootFamily::kRequestBootloader;
    plan.times = -1;
    m_peer->SetFault(plan);
    auto device = Logger(544, Image(100, 0x0080, 205));
    EXPECT_FALSE(device->EnterBootloaderMode(0, 0));
    EXPECT_NE(device->GetError(), BREMIT_ERROR_NONE);
    // Silence alone could also come from a device that is just restarting; the count of zero shows
    // that it never left its application, so reporting success would be wrong.
    EXPECT_EQ(m_peer->Restarts(), 0);
}

TEST_F(TLoggerTest, OldBootloaderBlockWithBadCrcAnswerFails)
{
    LoggerPeerSettings settings;
    settings.bootloaderVersion = 109;
    settings.startInBootloader = true;
    StartPeer(settings);
    BootFaultPlan plan;
    plan.kind = BootFault::BadCrc;
    // The old bootloader takes blocks under a function code of their own, so the fault is tied to
    // the function and not to a sub-command.
    plan.function = LoggerBootFamily::kOldBlock;
    m_peer->SetFault(plan);
    auto device = Logger(544, Image(500, 0x0080, 205));
    ASSERT_TRUE(device->EnterBootloaderMode(0, 0));
    ASSERT_TRUE(device->EraseMemory());
    // The data may well have arrived, but an answer whose checksum does not match must not count
    // as a confirmation.
    EXPECT_FALSE(device->WriteMemory());
}

TEST_F(TLoggerTest, MarkedImageAnnouncesTheDevicesOwnIdAndNoVersion)
{
    StartPeer({});
    // The file carries 0 as its bootloader id, so the 0x0080 announced below can only come from
    // the device object.
    const CbinImage image = Image(300, 0, 205, CbinForm::Marked);
    auto device = Logger(544, image);
    ASSERT_EQ(RunUpdate(*device), 7); // the device reports no new version: the check fails
    EXPECT_EQ(m_family->AnnouncedBootloaderId(), 0x0080);
    // -1 means that no version was announced. The payload still arrives complete; only the eighth
    // step, the version check, has nothing to confirm it.
    EXPECT_EQ(m_family->AnnouncedVersion(), -1);
    EXPECT_EQ(m_family->ReceivedPayload(), image.payload);
}

TEST_F(TLoggerTest, LteModelSendsRestartCommandsToItsApplicationRegister)
{
    LoggerPeerSettings settings;
    settings.deviceId = 608;
    settings.bootloaderId = 0x0090;
    // The peer listens here for application commands. A peer that the prepare command misses never
    // arms its restart, as RepeatedEntryIsBounded shows, so a successful entry proves that the
    // command reached 1028.
    settings.appCommandRegister = 1028;
    StartPeer(settings);
    const CbinImage image = Image(700, 0x0090, 310);
    auto device = Logger(608, image);
    ASSERT_TRUE(device->EnterBootloaderMode(0, 0));
    EXPECT_EQ(dynamic_cast<TLogger*>(device.get())->GetCommandRegister(), 1026);
    // The entry step is repeated here on a device already in its bootloader, and it still counts
    // as one of the eight.
    ASSERT_EQ(RunUpdate(*device), 8);
    EXPECT_EQ(m_family->AppVersion(), 310);
}

TEST_F(TLoggerTest, RepeatedEntryIsBounded)
{
    // The application never arms its restart (the prepare command goes to another register), so every
    // entry finds it running again.
    LoggerPeerSettings settings;
    settings.deviceId = 512;
    settings.bootloaderId = 0x0050;
    settings.appCommandRegister = 1030;
    StartPeer(settings);
    auto device = Logger(512, Image(100, 0x0050, 205));
    EXPECT_FALSE(device->EnterBootloaderMode(0, 0));
    EXPECT_EQ(device->GetError(), BREMIT_ERROR_NO_RETURN);
    int requests = 0;
    // The second byte of a request is its function code, so this counts how often the device was
    // asked to enter the bootloader.
    for (const QByteArray& request : m_peer->Requests()) {
        requests += static_cast<uint8_t>(request[1]) == LoggerBootFamily::kRequestBootloader ? 1 : 0;
    }
    // Equality checks both directions: the entry does not give up before the limit and does not go
    // on beyond it.
    EXPECT_EQ(requests, TLogger::kMaxBootloaderEntries);
}

TEST_F(TLoggerTest, SerialNumberIsReadFromItsTwoRegisters)
{
    StartPeer({});
    auto device = Logger(544, Image(100, 0x0080, 205));
    // The high half is 0x0001 and the low half 0xE240, together 123456; swapped halves would give
    // 0xE2400001 and fail.
    EXPECT_EQ(device->GetSerialNumber(), 0x0001E240u);
}

TEST_F(TLoggerTest, IdentifyReadsTheDeviceIdAndBootloaderId)
{
    StartPeer({});
    auto device = Logger(544, Image(100, 0x0080, 205));
    // Has to come before the two getters, which return what was read from the device and not what
    // the image says.
    ASSERT_EQ(device->Identify(), 1);
    EXPECT_EQ(device->GetDeviceIdFromDevice(), 544);
    EXPECT_EQ(device->GetBootloaderIdFromDevice(), 0x0080);
}

// One file to open: the form tells the generator what kind of file to build, the id goes into it,
// and the file name tests the extension check separately from the content.
struct TOpenCase
{
    const char* name;
    CbinForm form;
    uint16_t bootloaderId;
    const char* fileName;
    int error;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TOpenCase& row, std::ostream* os) { *os << row.name; }

// A sound file for another model gives the bootloader id error, while damaged content and a wrong
// extension give the file error. The extension is compared with case, so "fw.CBIN" is refused
// although its content is good.
const TOpenCase kOpenCases[] = {
    {"Good", CbinForm::Good, 0x0080, "fw.cbin", BREMIT_ERROR_NONE},
    {"Marked", CbinForm::Marked, 0, "fw.cbin", BREMIT_ERROR_NONE},
    {"BadCrc", CbinForm::BadCrc, 0x0080, "fw.cbin", BREMIT_ERROR_FILE},
    {"ZeroLength", CbinForm::ZeroLength, 0x0080, "fw.cbin", BREMIT_ERROR_FILE},
    {"LengthBeyondFile", CbinForm::LengthBeyondFile, 0x0080, "fw.cbin", BREMIT_ERROR_FILE},
    {"WrongBootloaderId", CbinForm::WrongBootloaderId, 0x0080, "fw.cbin", BREMIT_ERROR_BOOTLOADER_ID},
    {"OtherModelsId", CbinForm::Good, 0x0050, "fw.cbin", BREMIT_ERROR_BOOTLOADER_ID},
    {"CapitalExtension", CbinForm::Good, 0x0080, "fw.CBIN", BREMIT_ERROR_FILE},
    {"HexExtension", CbinForm::Good, 0x0080, "fw.hex", BREMIT_ERROR_FILE},
};

class TLoggerOpenTest : public ::testing::TestWithParam<TOpenCase>
{
};

TEST_P(TLoggerOpenTest, ChecksTheFirmwareFile)
{
    QTemporaryDir dir;
    CbinImage image;
    // One byte more than two full blocks, so the block count has to round up to 3.
    image.payload = FirmwareFileGenerator::Payload(481, 3);
    image.bootloaderId = GetParam().bootloaderId;
    image.version = 205;
    image.form = GetParam().form;
    const QString path = dir.filePath(QString::fromLatin1(GetParam().fileName));
    ASSERT_TRUE(FirmwareFileGenerator::WriteFile(path, FirmwareFileGenerator::MakeCbin(image)));
    TQuendal3G device({});
    EXPECT_EQ(device.OpenFirmwareFile(path), GetParam().error);
    if (GetParam().error == BREMIT_ERROR_NONE) {
        EXPECT_EQ(device.GetFileVersion(), 205);
        EXPECT_EQ(device.GetBlockCount(), 3u); // 481 payload bytes in blocks of 240
        // Holds for the marked file too, which carries 0: the device's own id is used in its
        // place.
        EXPECT_EQ(device.GetBootloaderIdFromFile(), 0x0080);
        EXPECT_EQ(device.GetStepDescription(), TDevice::StepText(0, 0));
    } else {
        // A refused file must leave nothing behind: no image that a later step could write, no id
        // and no step text.
        EXPECT_TRUE(device.GetImage().isEmpty());
        EXPECT_EQ(device.GetBootloaderIdFromFile(), 0);
        EXPECT_TRUE(device.GetStepDescription().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Files, TLoggerOpenTest, ::testing::ValuesIn(kOpenCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
