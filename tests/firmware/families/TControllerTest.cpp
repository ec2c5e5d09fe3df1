// The controller family updated through the library's exports against a controller's bootloader and its
// message protocol: the whole update with the model's own message, blocks lost as broadcasts and sent
// again from the bootloader's list, and the write check that is not answered or never finishes.

#include "firmware/TController.h"

#include "ControllerBootFamily.h"
#include "FamilyFixture.h"
#include "firmware/FirmwareFile.h"

namespace {
namespace FG = FirmwareFileGenerator;

constexpr int16_t kDeviceId = 96;
constexpr uint16_t kBootloaderId = 0x0200;
// Goes into both the firmware file and the peer's settings, so the two agree.
constexpr uint16_t kNewVersion = 305;

class TControllerTest : public FamilyFixture
{
protected:
    // The peer gets the family by reference, so this member keeps it alive, and the base
    // TearDown() drops the peer first. A newVersion set by the caller is overwritten with the one
    // in the files.
    void StartController(ControllerPeerSettings settings = {})
    {
        settings.newVersion = kNewVersion;
        family = std::make_unique<ControllerBootFamily>(settings);
        StartPeer(*family);
    }

    QString Firmware(int payloadBytes = 300, FG::CbinForm form = FG::CbinForm::Good)
    {
        // Kept so that tests can compare the received image and its CRC; a second call would
        // replace it.
        payload = FG::Payload(payloadBytes, 9);
        return Write(QStringLiteral("controller.cbin"),
                     FG::MakeControllerCbin({payload, kBootloaderId, kNewVersion, form}));
    }

    std::unique_ptr<ControllerBootFamily> family;
    QByteArray payload;
};

TEST_F(TControllerTest, UpdatesTheControllerThroughItsMessageProtocol)
{
    StartController();
    ASSERT_TRUE(Open(Firmware(), kDeviceId));
    EXPECT_TRUE(lib().IsValidFirmwareFile(kDeviceId));
    // RunUpdate() notes the step after six of its calls, but not after SelectDevice() or the
    // verification. Entering and initialising the bootloader both report the same step, so it
    // stands twice in the list.
    std::vector<int> steps;
    EXPECT_STREQ(Name(RunUpdate(&steps)), Name(Call::None)) << "error " << int(lib().GetError());
    // Writing ends with the check (step 5); the memory update is step 4.
    EXPECT_EQ(steps, (std::vector<int>{BREMIT_STEP_ENTER_BOOTLOADER, BREMIT_STEP_ENTER_BOOTLOADER,
                                       BREMIT_STEP_ERASE, BREMIT_STEP_TEST_FIRMWARE,
                                       BREMIT_STEP_UPDATE_MEMORY, BREMIT_STEP_ENTER_APPLICATION}));
    EXPECT_EQ(family->ReceivedImage(), payload);
    // 300 bytes: blocks of 128, 128 and 44 bytes at 0x80000, 0x80080 and 0x80100.
    EXPECT_EQ(family->BlocksReceived(), QList<int>({0, 1, 2}));
    EXPECT_EQ(family->AnnouncedLength(), 300);
    EXPECT_EQ(family->AnnouncedCrc(), FG::Crc16Arc(payload));
    EXPECT_EQ(family->AnnouncedBootloaderId(), kBootloaderId);
    EXPECT_TRUE(family->ModelMessageReceived());
    EXPECT_TRUE(family->ResendLists().isEmpty());
    EXPECT_EQ(family->AppVersion(), kNewVersion);
    EXPECT_FALSE(family->InBootloader());
    // One restart into the bootloader and one back into the application.
    EXPECT_EQ(peer->Restarts(), 2);
}

TEST_F(TControllerTest, LostBlocksAreSentAgainFromTheBootloadersList)
{
    StartController();
    // The second and fourth broadcasts never reach the device.
    peer->SetFault({BootFault::NoAnswer, -1, ControllerBootFamily::kTypeBlock, 1, 1});
    peer->AddFault({BootFault::NoAnswer, -1, ControllerBootFamily::kTypeBlock, 3, 1});
    // 600 bytes make four blocks of 128 and one of 88, numbered from 0 to 4, so the second and
    // fourth are blocks 1 and 3.
    ASSERT_TRUE(Open(Firmware(600), kDeviceId));
    EXPECT_STREQ(Name(RunUpdate()), Name(Call::None)) << "error " << int(lib().GetError());
    // A single list: once the two blocks were sent again, nothing more was asked for.
    EXPECT_EQ(family->ResendLists(), QList<QList<int>>({{1, 3}}));
    // Exactly the listed blocks, in the listed order, after the five of the image.
    EXPECT_EQ(family->BlocksReceived(), QList<int>({0, 1, 2, 3, 4, 1, 3}));
    EXPECT_EQ(family->ReceivedImage(), payload);
    EXPECT_EQ(family->AppVersion(), kNewVersion);
}

struct TWriteFaultCase
{
    const char* name;
    BootFaultPlan plan;
    // Passed to the peer's settings. The row with 255 has an empty fault plan, since that status
    // is itself the fault.
    int checkStatus;
};

void PrintTo(const TWriteFaultCase& row, std::ostream* os) { *os << row.name; }

// A check nobody answered, a status that stays busy (255) and a status query nobody answers confirm
// nothing: the write step fails, and so does the update.
const TWriteFaultCase kWriteFaults[] = {
    {"CheckNotAnswered",
     {BootFault::NoAnswer, -1, ControllerBootFamily::kCommandBase + ControllerBootFamily::kCommandCheck, -1,
      -1},
     -1},
    {"CheckStatusStays255", {}, 255},
    {"StatusNotAnswered", {BootFault::NoAnswer, -1, ControllerBootFamily::kTypeStatus, -1, -1}, -1},
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test beside the one of the fixture.
class TControllerWriteFaultTest : public TControllerTest,
                                  public ::testing::WithParamInterface<TWriteFaultCase>
{
};

TEST_P(TControllerWriteFaultTest, UnconfirmedWriteIsNoSuccess)
{
    ControllerPeerSettings settings;
    settings.checkStatus = GetParam().checkStatus;
    StartController(settings);
    ASSERT_TRUE(Open(Firmware(), kDeviceId));
    // The calls are made one by one instead of through RunUpdate(), because the fault may begin
    // only after the erase. Set earlier, it could fail a step before the write, and the test would
    // prove nothing about writing.
    ASSERT_TRUE(lib().EnterBootloaderMode(0, 0));
    ASSERT_TRUE(lib().InitBootloaderMode(0));
    ASSERT_TRUE(lib().EraseMemory());
    peer->SetFault(GetParam().plan);
    EXPECT_FALSE(lib().WriteMemory());
    EXPECT_FALSE(lib().VerifyFirmwareUpdate());
}

INSTANTIATE_TEST_SUITE_P(Faults, TControllerWriteFaultTest, ::testing::ValuesIn(kWriteFaults),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(TControllerTest, EraseThatNeverFinishesFails)
{
    ControllerPeerSettings settings;
    // Keeps the erase busy for more polls than the library will wait, so RunUpdate() stops at that
    // call.
    settings.busyPolls = 100;
    StartController(settings);
    ASSERT_TRUE(Open(Firmware(), kDeviceId));
    EXPECT_STREQ(Name(RunUpdate()), Name(Call::Erase));
}

struct TControllerFileCase
{
    const char* name;
    QByteArray bytes;
    int error;
};

// GoogleTest finds this function through the namespace of the row type, so both must stay in the
// same one.
void PrintTo(const TControllerFileCase& row, std::ostream* os) { *os << row.name; }

QByteArray ControllerFile(FG::CbinForm form, int payloadBytes = 200, uint16_t id = kBootloaderId)
{
    return FG::MakeControllerCbin({FG::Payload(payloadBytes, 3), id, kNewVersion, form});
}

// ModbusCrcInsteadOfArc is a near miss: the two CRC-16 variants share a polynomial and differ in
// the start value. A wrong bootloader id has an error of its own, while the other bad files share
// BREMIT_ERROR_FILE.
const TControllerFileCase kControllerFiles[] = {
    {"Good", ControllerFile(FG::CbinForm::Good), BREMIT_ERROR_NONE},
    {"OneBytePayload", ControllerFile(FG::CbinForm::Good, 1), BREMIT_ERROR_NONE},
    {"ModbusCrcInsteadOfArc", ControllerFile(FG::CbinForm::BadCrc), BREMIT_ERROR_FILE},
    {"ZeroLength", ControllerFile(FG::CbinForm::ZeroLength), BREMIT_ERROR_FILE},
    {"LengthBeyondFile", ControllerFile(FG::CbinForm::LengthBeyondFile), BREMIT_ERROR_FILE},
    {"WrongBootloaderId", ControllerFile(FG::CbinForm::WrongBootloaderId), BREMIT_ERROR_BOOTLOADER_ID},
    {"ShorterThanItsHeader", ControllerFile(FG::CbinForm::Good).left(15), BREMIT_ERROR_FILE},
    {"LoggerHeader", FG::MakeCbin({FG::Payload(200, 3), kBootloaderId, kNewVersion}), BREMIT_ERROR_FILE},
};

class TControllerFileTest : public TControllerTest, public ::testing::WithParamInterface<TControllerFileCase>
{
};

TEST_P(TControllerFileTest, OpenChecksTheControllersFile)
{
    // No peer is started, so the verdict comes from the file alone.
    EXPECT_EQ(Open(Write(QStringLiteral("c.cbin"), GetParam().bytes), kDeviceId),
              GetParam().error == BREMIT_ERROR_NONE);
    EXPECT_EQ(lib().GetError(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Files, TControllerFileTest, ::testing::ValuesIn(kControllerFiles),
                         [](const auto& row) { return std::string(row.param.name); });

// The count is given apart from the list, so a row can announce more or fewer numbers than it
// holds. ResendAnswer(2, {4, 1}) gives 01 2B 04, 00 02, 00 04, 00 01 and two zero bytes.
QByteArray ResendAnswer(int count, const QList<int>& blocks)
{
    QByteArray answer = QByteArray::fromHex("012B04");
    answer.append(static_cast<char>(count >> 8)).append(static_cast<char>(count & 0xFF));
    for (const int block : blocks) {
        answer.append(static_cast<char>(block >> 8)).append(static_cast<char>(block & 0xFF));
    }
    return answer + QByteArray(2, '\0'); // the CRC is checked before, not here
}

struct TResendCase
{
    const char* name;
    QByteArray answer;
    QList<uint16_t> blocks;
};

void PrintTo(const TResendCase& row, std::ostream* os) { *os << row.name; }

// The image has 10 blocks, so number 10 is skipped and the 9 after it is still taken. Only the low
// byte of the count matters: 0x0102 takes 2 of the three fives and 0x0100 none. QList<int>(3, 5)
// needs its parentheses, as braces would make a list of 3 and 5.
const TResendCase kResendCases[] = {
    {"InOrder", ResendAnswer(2, {4, 1}), {4, 1}},
    {"Empty", ResendAnswer(0, {}), {}},
    {"CountBeyondTheNumbersHeld", ResendAnswer(200, {2, 3}), {2, 3}},
    {"NumberBeyondTheImage", ResendAnswer(3, {1, 10, 9}), {1, 9}},
    {"HighByteOfTheCountIgnored", ResendAnswer(0x0102, QList<int>(3, 5)), {5, 5}},
    {"CountOfAWholeHighByte", ResendAnswer(0x0100, {5}), {}},
    {"TooShort", QByteArray::fromHex("012B04"), {}},
};

class TControllerResendListTest : public ::testing::TestWithParam<TResendCase>
{
};

TEST_P(TControllerResendListTest, TakesOnlyTheNumbersTheAnswerHoldsInsideTheImage)
{
    EXPECT_EQ(TController::ParseResendList(GetParam().answer, 10), GetParam().blocks);
}

INSTANTIATE_TEST_SUITE_P(Answers, TControllerResendListTest, ::testing::ValuesIn(kResendCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
