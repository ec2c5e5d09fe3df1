// The write of the configuration session, the password change and the register-field block writer,
// against the simulated device on every medium.

#include <gtest/gtest.h>

#include "OperationsFixture.h"
#include "services/CTranslationController.h"

namespace CC = CCommunicationController;
using namespace CommTest;

namespace {
// Has to differ from kSamplePassword: the password tests tell a changed device from an unchanged
// one by this value alone.
constexpr int kNewPassword = 4242;
constexpr int kEnglish = 1;

class WriteTest : public MediumTest
{
protected:
    uint16_t Held(int address) const
    {
        // An address the map does not hold comes back as 0xDEAD, so the comparison in the test
        // fails visibly instead of reading an empty optional.
        return simulator.Registers().Holding(static_cast<uint16_t>(address)).value_or(0xDEAD);
    }

    /// Reads the configuration field as the main window does, so the cache knows the device's values.
    void ReadConfiguration()
    {
        TRegisterList list = MakeSharedList<RegisterIdentification>();
        for (int address = 0; address < 60; ++address) {
            list->append(std::make_shared<RegisterIdentification>(QStringLiteral("HR_C%1").arg(address)));
        }
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on with
        // an incomplete cache.
        ASSERT_EQ(CC::ReadRegisterList(list, 0, 59, false), CC::kResultOk);
    }

    // The result is kResultOk even for a password the device turns down, as the test with 1111
    // shows. A caller that needs the session must ask the simulator whether it is open.
    void OpenSession(int64_t password)
    {
        EXPECT_EQ(CC::WriteRegistersWithSession(Ids({"HR_OPEN"}), {password}, false), CC::kResultOk);
    }

    void ExpectNoSecretInLog()
    {
        // Both passwords are searched for, because a change sends the old one as well as the new
        // one. Only lines gathered since the last ClearLines are seen.
        for (const QString& line : Lines()) {
            EXPECT_FALSE(ShowsNumber(line, kSamplePassword)) << line.toStdString();
            EXPECT_FALSE(ShowsNumber(line, kNewPassword)) << line.toStdString();
        }
    }
};

TEST_P(WriteTest, WritesChangedRegistersInAnOpenSessionAndKeepsTheRestOfTheBlock)
{
    StartSample();
    simulator.RequireSession(kSampleOpenSessionAddress);
    ReadConfiguration();
    int16_t password = 0;
    ASSERT_EQ(CC::ReadPasswordRegister(&password), 1);
    OpenSession(password);
    ASSERT_TRUE(simulator.IsSessionOpen());
    // Counted after the read and the session opening, so that the difference holds the requests of
    // the write alone.
    const int before = simulator.RequestCount();
    CRegistersLogicController::SetValue("HR_C1", 11);
    CRegistersLogicController::SetValue("HR_C2", -2);
    ASSERT_EQ(CC::WriteRegistersWithSession(Ids({"HR_C1", "HR_C2"}), {11, -2}, false), CC::kResultOk);
    EXPECT_EQ(simulator.RequestCount() - before, 1); // the whole field in one block
    EXPECT_EQ(Held(1), 11);
    // The register is 16 bits wide, so -2 is held as 0x10000 - 2 = 0xFFFE.
    EXPECT_EQ(Held(2), 0xFFFE);
    // The sample covers both neighbours of the changed pair and the two ends of the field. They
    // were sent too, filled in from the values read before, and so must come out as they were.
    for (int address : {0, 3, 5, 6, 59}) {
        EXPECT_EQ(Held(address), SampleRegisters().Holding(static_cast<uint16_t>(address))) << address;
    }
    // The block writer leaves the cache to the read-back.
    EXPECT_EQ(Cached("HR_C1"), SampleCacheValue(1));
    ExpectNoSecretInLog();
}

TEST_P(WriteTest, ABlockWithoutKnownNeighboursIsSplitAroundThem)
{
    StartSample();
    // The configuration is deliberately not read first. With address 2 unknown, one block over 1
    // to 3 would have to invent a value for it, so the addresses 1 and 3 go out as two requests.
    ASSERT_EQ(CC::WriteRegistersWithSession(Ids({"HR_C1", "HR_C3"}), {100, 300}, true), CC::kResultOk);
    EXPECT_EQ(simulator.RequestCount(), 2); // address 2 has no known value: it is not sent
    EXPECT_EQ(Held(1), 100);
    EXPECT_EQ(Held(2), SampleRegisters().Holding(2));
    EXPECT_EQ(Held(3), 300);
}

TEST_P(WriteTest, AWrongSessionPasswordIsRefusedAndNothingIsStored)
{
    // The second argument turns multiple writes off, so the registers go out one by one.
    StartSample(true, false);
    simulator.RequireSession(kSampleOpenSessionAddress);
    // This write itself still succeeds; the refusal shows only in the closed session and in the
    // failing write that follows.
    OpenSession(1111);
    EXPECT_FALSE(simulator.IsSessionOpen());
    EXPECT_EQ(CC::WriteRegistersWithSession(Ids({"HR_C1", "HR_C2"}), {11, 22}, false), CC::kWriteError);
    EXPECT_EQ(Held(1), SampleRegisters().Holding(1));
    // Nothing was read in this test, so any value here could only have come from the failed write.
    EXPECT_EQ(Cached("HR_C1"), CRegistersLogicController::NoValue);
}

TEST_P(WriteTest, OneByOneWritesEveryRegisterAndStoresTheValuesAsRead)
{
    StartSample(true, false);
    ASSERT_EQ(CC::WriteRegistersWithSession(Ids({"HR_C4", "VR_TEMP", "HR_S100"}), {70000, 9, -1}, false),
              CC::kResultOk);
    // 70000 is 0x11170, so the device holds 0x1170 = 4464, while the cache below keeps the full
    // 70000 it was given.
    EXPECT_EQ(Held(4), 70000 & 0xFFFF); // the low 16 bits
    EXPECT_EQ(Held(100), 0xFFFF);
    EXPECT_EQ(Cached("HR_C4"), 70000);
    EXPECT_EQ(Cached("VR_TEMP"), 9);
    EXPECT_EQ(Cached("HR_S100"), -1);
    // The virtual register is sent only over Bluetooth LE, where every register found is written.
    EXPECT_EQ(simulator.RequestCount(), IsBle() ? 3 : 2);
}

TEST_P(WriteTest, OneByOneStopsAtTheFirstFailureAndStoresNothing)
{
    StartSample(true, false);
    // With -1 the fault outlasts every attempt, so the retries cannot rescue the first register. A
    // second register tried after it would raise the count from 3 to 6.
    simulator.SetFault({SimFault::Exception, -1, 0, 4});
    EXPECT_EQ(CC::WriteRegistersWithSession(Ids({"HR_C1", "HR_C2"}), {1, 2}, false), CC::kWriteError);
    EXPECT_EQ(simulator.RequestCount(), 3); // the transport's attempts for the first register only
    EXPECT_EQ(Cached("HR_C1"), CRegistersLogicController::NoValue);
}

TEST_P(WriteTest, ARegisterWithoutValueIsNeverSent)
{
    StartSample(true, false);
    // HR_C1 is sent before the missing value of HR_C2 is met, which gives one request and an
    // error. The cache is filled only once the whole list has succeeded, so HR_C1 stays without a
    // value there although its write went out.
    EXPECT_EQ(CC::WriteRegistersWithSession(Ids({"HR_C1", "HR_C2"}), {5, CRegistersLogicController::NoValue},
                                            false),
              CC::kWriteError);
    EXPECT_EQ(simulator.RequestCount(), 1);
    EXPECT_EQ(Held(2), SampleRegisters().Holding(2));
    EXPECT_EQ(Cached("HR_C1"), CRegistersLogicController::NoValue);
}

TEST_P(WriteTest, WritingThePasswordRegisterChangesTheDevicePassword)
{
    StartSample(true, false);
    simulator.RequireSession(kSampleOpenSessionAddress);
    OpenSession(kSamplePassword);
    // Drops the lines of the session opening, so that the search below can only find the password
    // write itself.
    ClearLines();
    const int before = simulator.RequestCount();
    ASSERT_EQ(CC::WriteRegistersWithSession(Ids({"HR_PASSWORD"}), {kNewPassword}, false), CC::kResultOk);
    // Skips the function codes of the session opening. What remains is two session writes, which
    // change the password on the device, followed by the ordinary write of the register.
    const QList<int> functions = Functions().mid(before);
    const int sessionFunction = IsBle() ? 72 : 71;
    EXPECT_EQ(functions, (QList<int>{sessionFunction, sessionFunction, IsBle() ? 72 : 6}));
    EXPECT_EQ(simulator.Password(), kNewPassword);
    // The stored password has to follow the device, or the next session would be opened with the
    // old one.
    EXPECT_EQ(CConfigurationController::GetPassword(), QString::number(kNewPassword));
    EXPECT_EQ(Cached("HR_PASSWORD"), kNewPassword);
    bool loggedTheWrite = false;
    for (const QString& line : Lines()) {
        loggedTheWrite = loggedTheWrite || line.contains(QStringLiteral("PASSWORD"));
    }
    EXPECT_TRUE(loggedTheWrite); // that a password was sent is logged, its value never
    ExpectNoSecretInLog();
}

TEST_P(WriteTest, AWriteInBlocksOfANewPasswordChangesTheDevicePasswordFirst)
{
    StartSample(); // multiple writes allowed
    simulator.RequireSession(kSampleOpenSessionAddress);
    OpenSession(kSamplePassword);
    const int before = simulator.RequestCount();
    ASSERT_EQ(CC::WriteRegistersWithSession(Ids({"HR_PASSWORD"}), {kNewPassword}, false), CC::kResultOk);
    // One register over TCP goes register by register; elsewhere it is the block writer's single write.
    const int ownWrite = IsBle() ? 72 : (IsTcp() ? 6 : 16);
    const int sessionFunction = IsBle() ? 72 : 71;
    EXPECT_EQ(Functions().mid(before), (QList<int>{sessionFunction, sessionFunction, ownWrite}));
    EXPECT_EQ(simulator.Password(), kNewPassword);
    EXPECT_EQ(CConfigurationController::GetPassword(), QString::number(kNewPassword));
    ExpectNoSecretInLog();
}

TEST_P(WriteTest, ABlockSendListingTheUnchangedPasswordSendsNoPasswordChange)
{
    StartSample();
    simulator.RequireSession(kSampleOpenSessionAddress);
    OpenSession(kSamplePassword);
    const int before = simulator.RequestCount();
    // The listed value equals the stored password, so no change is started. The two registers do
    // not adjoin and make a block each; a password change would add two session writes and give 4
    // requests.
    ASSERT_EQ(CC::WriteRegistersWithSession(Ids({"HR_C1", "HR_PASSWORD"}), {5, kSamplePassword}, true),
              CC::kResultOk);
    EXPECT_EQ(simulator.RequestCount() - before, 2); // the two blocks only
    EXPECT_EQ(simulator.Password(), kSamplePassword);
}

TEST_P(WriteTest, AStoredPasswordTheDeviceRefusesChangesNothing)
{
    StartSample(true, false);
    // Only the stored password is made wrong; the device keeps its own. The change begins with the
    // stored one, so it stops there and the new password is never sent.
    CConfigurationController::SetPassword(QStringLiteral("1111"));
    EXPECT_EQ(CC::WriteRegistersWithSession(Ids({"HR_PASSWORD"}), {kNewPassword}, false), CC::kWriteError);
    EXPECT_EQ(simulator.RequestCount(), 3); // the first session write, attempted three times
    EXPECT_EQ(simulator.Password(), kSamplePassword);
    EXPECT_EQ(CConfigurationController::GetPassword(), QStringLiteral("1111"));
}

TEST_P(WriteTest, TheBlockWriterLeavesInfoAndVirtualRegistersOutOfTheCallersList)
{
    StartSample();
    // The list is shared with the writer, which removes entries from it in place. The values move
    // along with their registers: HR_S101 is fourth here and receives 4, though it ends at index
    // 1. After the call the list no longer lines up with the values that were passed.
    TRegisterList list = Ids({"HR_S100", "HR_S109", "VR_TEMP", "HR_S101"});
    ASSERT_EQ(CC::WriteRegistersWithSession(list, {1, 2, 3, 4}, true), CC::kResultOk);
    ASSERT_EQ(list->size(), 2);
    EXPECT_EQ(list->at(0)->GetUniqueIdentifier(), QStringLiteral("HR_S100"));
    EXPECT_EQ(list->at(1)->GetUniqueIdentifier(), QStringLiteral("HR_S101"));
    EXPECT_EQ(Held(100), 1);
    EXPECT_EQ(Held(101), 4);
    EXPECT_EQ(Held(109), SampleRegisters().Holding(109));
}

TEST_P(WriteTest, UnchangedBlocksAreNotSent)
{
    StartSample();
    ReadConfiguration();
    const int before = simulator.RequestCount();
    // Both values equal what was just read, so there is nothing to send and the call still
    // succeeds.
    EXPECT_EQ(CC::WriteRegistersWithSession(Ids({"HR_C1", "HR_C2"}),
                                            {SampleCacheValue(1), SampleCacheValue(2)}, false),
              CC::kResultOk);
    EXPECT_EQ(simulator.RequestCount(), before);
}

// The suite names become part of the test names, so each medium needs a distinct name of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Media, WriteTest, ::testing::ValuesIn(kAllMedia),
                         [](const auto& row) { return MediumName(row.param); });

// For rules that hold on one medium only: each test starts its own medium and TearDown stops it,
// also after a failed ASSERT.
class WriteWireTest : public ::testing::Test, public OperationsFixture
{
protected:
    void TearDown() override { Stop(); }
};

TEST_F(WriteWireTest, OneRegisterOverSerialGoesThroughTheMultipleWrite)
{
    Start(TMedium::Pty, SampleRegisters(), SampleDevice());
    ASSERT_EQ(CC::WriteRegistersWithSession(Ids({"HR_C7"}), {77}, false), CC::kResultOk);
    // The same call over TCP uses function 6 and does store the value, as the next test shows.
    EXPECT_EQ(Functions(), QList<int>{16});
    EXPECT_EQ(Cached("HR_C7"), CRegistersLogicController::NoValue); // not stored by the block writer
}

TEST_F(WriteWireTest, OneRegisterOverTcpGoesRegisterByRegisterAndKeepsTheConnection)
{
    Start(TMedium::ModbusTcp, SampleRegisters(), SampleDevice());
    // The connection line is compared as English text, so the strings and the language must be set
    // before the first write opens the connection.
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    CConfigurationController::SetLanguage(kEnglish);
    ASSERT_EQ(CC::WriteRegistersWithSession(Ids({"HR_C7"}), {77}, false), CC::kResultOk);
    ASSERT_EQ(CC::WriteRegistersWithSession(Ids({"HR_C8"}), {88}, false), CC::kResultOk);
    EXPECT_EQ(Functions(), (QList<int>{6, 6}));
    EXPECT_EQ(Cached("HR_C7"), 77);
    // One connection, logged with what was opened.
    EXPECT_EQ(Lines().count(QStringLiteral("TCP/IP connection opened: 127.0.0.1, port %1").arg(link->Port())),
              1)
        << Lines().join(u'\n').toStdString();
}

TEST_F(WriteWireTest, UnknownProtocolTypeAnswersFourAndEmptyListsSucceed)
{
    Start(TMedium::Pty, SampleRegisters(), SampleDevice());
    // An empty list succeeds without a request, here while the protocol type is still a known one.
    EXPECT_EQ(CC::WriteRegistersWithSession(MakeSharedList<RegisterIdentification>(), {}, false),
              CC::kResultOk);
    ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    parameters.ProtocolType = 3;
    CConfigurationController::SetCommunicationParameters(parameters);
    EXPECT_EQ(CC::WriteRegistersWithSession(Ids({"HR_C1"}), {1}, false), CC::kUnknownProtocolWrite);
    // Under an unknown protocol type the password change also answers kResultOk, but sends nothing
    // and leaves the stored password alone. The result by itself does not prove that a password
    // was changed.
    EXPECT_EQ(CC::ChangeDevicePassword(1), CC::kResultOk);
    EXPECT_EQ(simulator.RequestCount(), 0);
    EXPECT_EQ(CConfigurationController::GetPassword(), QString::number(kSamplePassword));
}
} // namespace
