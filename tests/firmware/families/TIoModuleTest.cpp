// The I/O module family updated through the library's exports against a module's serial bootloader:
// its models with their restart registers and clock, the finishing command's retries, the slow block
// answers its time-out allows, and a module that does not come back.

#include "firmware/TIoModule.h"

#include <QtCore/QDateTime>

#include "FamilyFixture.h"
#include "LoggerBootFamily.h"
#include "firmware/TBremit.h"

namespace {
namespace FG = FirmwareFileGenerator;

// Runs whole firmware updates against a simulated module and checks both the library's answers and
// what the module received. A row of kModules becomes the peer's settings, StartModule brings the
// peer up, and Firmware writes a matching image while keeping its payload for comparison.
// RunUpdate then goes through the update's calls and names the one that failed, or Call::None. The
// module has to be started before the first of these calls; a test that only opens a file needs
// none. The last two tests create the device through TBremit instead of the library's exports.
constexpr uint16_t kNewVersion = 214;
constexpr int kPayloadBytes = 1000;

struct TModuleCase
{
    const char* name;
    int16_t deviceId;
    uint16_t bootloaderId;
    uint16_t restartRegister;
    bool clock;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TModuleCase& row, std::ostream* os) { *os << row.name; }

// The single tests take row 0 by index and repeat its 768 and 0x0190 as literals, so another first
// row would break them.
const TModuleCase kModules[] = {
    {"MarloxConnect", 768, 0x0190, 4059, false},
    {"MarloxIoTEth", 787, 0x0214, 2100, true},
    {"MarloxOeeWrl", 784, 0x0211, 2100, true},
};

LoggerPeerSettings ModuleSettings(const TModuleCase& row)
{
    LoggerPeerSettings settings;
    settings.deviceId = static_cast<uint16_t>(row.deviceId);
    settings.bootloaderId = row.bootloaderId;
    // The restart command goes to a register that depends on the model while the application runs;
    // once in the bootloader, the rows share one command register.
    settings.appCommandRegister = row.restartRegister;
    settings.bootCommandRegister = TIoModule::kCommandRegister;
    settings.protectedWrites = true;
    // Set for models without a clock too, so that the peer would show a clock write that should
    // not have happened.
    settings.clockRegister = TIoModule::kClockRegister;
    return settings;
}

class TIoModuleTest : public FamilyFixture
{
protected:
    void StartModule(const LoggerPeerSettings& settings)
    {
        // StartPeer works on *family, so the family has to exist first.
        family = std::make_unique<LoggerBootFamily>(settings);
        StartPeer(*family);
    }

    QString Firmware(uint16_t bootloaderId)
    {
        // Kept in the fixture because the tests compare it byte for byte with what the module
        // received.
        payload = FG::Payload(kPayloadBytes, 5);
        return Write(QStringLiteral("module.cbin"), FG::MakeCbin({payload, bootloaderId, kNewVersion}));
    }

    std::unique_ptr<LoggerBootFamily> family;
    QByteArray payload;
};

class TIoModuleModelTest : public TIoModuleTest, public ::testing::WithParamInterface<TModuleCase>
{
};

TEST_P(TIoModuleModelTest, UpdatesTheModuleAndSetsItsClockWhereItHasOne)
{
    const TModuleCase& row = GetParam();
    StartModule(ModuleSettings(row));
    ASSERT_TRUE(Open(Firmware(row.bootloaderId), row.deviceId));
    EXPECT_TRUE(lib().IsValidFirmwareFile(row.deviceId));
    // The clock registers hold whole seconds, so a second is allowed on either side. With a start
    // at 12:00:05.6 and the clock set at 12:00:05.7, the registers read 12:00:05, which is earlier
    // than the start but not than 12:00:04.6.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    std::vector<int> steps;
    EXPECT_STREQ(Name(RunUpdate(&steps)), Name(Call::None)) << "error " << int(lib().GetError());
    // Preparing the bootloader leaves the step at the entry, hence the same value twice; erasing
    // has a step of its own here.
    EXPECT_EQ(steps, (std::vector<int>{BREMIT_STEP_ENTER_BOOTLOADER, BREMIT_STEP_ENTER_BOOTLOADER,
                                       BREMIT_STEP_ERASE, BREMIT_STEP_WRITE, BREMIT_STEP_TEST_FIRMWARE,
                                       BREMIT_STEP_ENTER_APPLICATION}));
    EXPECT_EQ(lib().GetWriteProgress(), 100);
    EXPECT_EQ(family->ReceivedPayload(), payload);
    EXPECT_EQ(family->AnnouncedBootloaderId(), row.bootloaderId);
    EXPECT_EQ(family->AnnouncedVersion(), kNewVersion);
    EXPECT_EQ(family->AppVersion(), kNewVersion);
    // One restart into the bootloader and one back into the application.
    EXPECT_EQ(peer->Restarts(), 2);

    const QList<uint16_t> clock = family->Clock();
    if (!row.clock) {
        // Six registers still at zero mean that no time was written to them.
        EXPECT_EQ(clock, QList<uint16_t>(6, 0));
        return;
    }
    // Fatal on a mismatch, since the next line indexes all six: year, month, day, hour, minute and
    // second, in UTC.
    ASSERT_EQ(clock.size(), 6);
    const QDateTime set(QDate(clock[0], clock[1], clock[2]), QTime(clock[3], clock[4], clock[5]), Qt::UTC);
    EXPECT_GE(set, before);
    EXPECT_LE(set, QDateTime::currentDateTimeUtc().addSecs(1));
}

INSTANTIATE_TEST_SUITE_P(Models, TIoModuleModelTest, ::testing::ValuesIn(kModules),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(TIoModuleTest, FinishingCommandAnsweredAtTheThirdSendletsTheStepSucceed)
{
    StartModule(ModuleSettings(kModules[0]));
    // The last value is the number of sends left unanswered: 2 lets the third one through, while
    // -1 in the next test never ends.
    peer->SetFault({BootFault::NoAnswer, -1, LoggerBootFamily::kSubFinish, -1, 2});
    ASSERT_TRUE(Open(Firmware(0x0190), 768));
    EXPECT_STREQ(Name(RunUpdate()), Name(Call::None)) << "error " << int(lib().GetError());
    EXPECT_EQ(family->AppVersion(), kNewVersion);
}

TEST_F(TIoModuleTest, FinishingCommandNeverAnsweredFailsTheStep)
{
    StartModule(ModuleSettings(kModules[0]));
    peer->SetFault({BootFault::NoAnswer, -1, LoggerBootFamily::kSubFinish, -1, -1});
    ASSERT_TRUE(Open(Firmware(0x0190), 768));
    // The finishing command belongs to the program size call, so the failure shows there, after
    // the blocks have been written.
    EXPECT_STREQ(Name(RunUpdate()), Name(Call::ProgramSize));
    EXPECT_NE(family->AppVersion(), kNewVersion);
}

TEST_F(TIoModuleTest, ModuleThatNeverComesBackIsNotReportedInItsApplication)
{
    // Its port gone and no port showing it: the search finds nothing, which is no return.
    StartModule(ModuleSettings(kModules[0]));
    ASSERT_TRUE(Open(Firmware(0x0190), 768));
    ASSERT_TRUE(lib().EnterBootloaderMode(0, 0));
    ASSERT_TRUE(lib().InitBootloaderMode(0));
    ASSERT_TRUE(lib().EraseMemory());
    ASSERT_TRUE(lib().WriteMemory());
    ASSERT_TRUE(lib().WriteProgramSize(0));
    // Set only at this point, which is why the calls are made one by one: the earlier restart into
    // the bootloader needs the module to come back.
    peer->SetReturn(BootReturn::Never);
    EXPECT_FALSE(lib().EnterAppMode(0, 0));
    EXPECT_NE(lib().GetError(), BREMIT_ERROR_NONE);
    EXPECT_FALSE(lib().VerifyFirmwareUpdate());
}

TEST_F(TIoModuleTest, ModuleComingBackUnderAnotherPortIsFoundThere)
{
    StartModule(ModuleSettings(kModules[0]));
    peer->SetReturn(BootReturn::OtherLink);
    ASSERT_TRUE(Open(Firmware(0x0190), 768));
    EXPECT_STREQ(Name(RunUpdate()), Name(Call::None)) << "error " << int(lib().GetError());
    EXPECT_EQ(peer->PortPath(), PortLink(2));
    EXPECT_EQ(family->AppVersion(), kNewVersion);
}

TEST_F(TIoModuleTest, OlderBootloaderCannotBeWritten)
{
    LoggerPeerSettings settings = ModuleSettings(kModules[0]);
    // Entering, preparing and erasing still succeed with version 109. Writing is the call that
    // refuses it, before a first block is requested.
    settings.bootloaderVersion = 109;
    StartModule(settings);
    ASSERT_TRUE(Open(Firmware(0x0190), 768));
    EXPECT_STREQ(Name(RunUpdate()), Name(Call::Write));
    EXPECT_EQ(family->BlockRequests(), 0);
}

TEST_F(TIoModuleTest, MarkedImageIsRefused)
{
    // No module is started: the file alone decides, and its bootloader id is the right one, so the
    // mark is what differs from a good image.
    ASSERT_FALSE(Open(Write(QStringLiteral("marked.cbin"),
                            FG::MakeCbin({FG::Payload(100), 0x0190, kNewVersion, FG::CbinForm::Marked})),
                      768));
    EXPECT_EQ(lib().GetError(), BREMIT_ERROR_FILE);
}

// The module's own time-out: a bootloader that takes a second over each block is still written, where
// the half-second of the other families would give up. Real waits (time scale 0.3) through the device.
TEST_F(TIoModuleTest, SlowBlockAnswersFitTheModulesTimeOut)
{
    LoggerPeerSettings settings = ModuleSettings(kModules[0]);
    settings.startInBootloader = true;
    settings.blockAnswerDelayMs = 1000;
    StartModule(settings);
    TDeviceContext context;
    // The context carries its own timing, which is why this device is created directly and not
    // through lib().
    context.timing.scale = 0.3;
    auto module = TBremit::CreateDevice(768, context);
    ASSERT_NE(module, nullptr);
    module->SetCommPort(1);
    payload = FG::Payload(300, 5);
    ASSERT_EQ(
        module->OpenFirmwareFile(Write(QStringLiteral("slow.cbin"), FG::MakeCbin({payload, 0x0190, 214}))),
        BREMIT_ERROR_NONE);
    ASSERT_TRUE(module->EnterBootloaderMode(0, 0));
    ASSERT_TRUE(module->InitBootloaderMode(0));
    ASSERT_TRUE(module->EraseMemory());
    EXPECT_TRUE(module->WriteMemory());
    EXPECT_EQ(family->ReceivedPayload(), payload);
    // The 300 bytes take two blocks, so a count of two also shows that no block was sent again
    // while its answer was pending.
    EXPECT_EQ(family->BlockRequests(), 2);
}

TEST(TIoModuleModelsTest, PlexorDrivesTheRs485LineAndOthersDoNot)
{
    const auto plexor = TBremit::CreateDevice(769, {});
    const auto connect = TBremit::CreateDevice(768, {});
    ASSERT_NE(plexor, nullptr);
    ASSERT_NE(connect, nullptr);
    // A cast to a reference throws std::bad_cast if the factory returned another class, so the
    // test also pins the type made for these ids.
    EXPECT_TRUE(dynamic_cast<TIoModule&>(*plexor).IsRs485());
    EXPECT_FALSE(dynamic_cast<TIoModule&>(*connect).IsRs485());
    EXPECT_EQ(plexor->GetBootloaderId(), 0x0191);
    EXPECT_TRUE(plexor->SelectDevice(1, 2, 3)); // no HID transport: nothing to select
}
} // namespace
