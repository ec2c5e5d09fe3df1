// Reading a register list into the value cache against the simulated device on every medium.

#include <chrono>

#include <gtest/gtest.h>

#include "OperationsFixture.h"
#include "comm/OperationSupport.h"
#include "model/RegisterFields.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"

namespace CC = CCommunicationController;
using namespace CommTest;

namespace {
using TRange = std::pair<int, int>; // start, count

/// The physical registers of a field, in description order: what the main window reads per block.
TRegisterList FieldList(const Device& device, const CRegisterField& field)
{
    TRegisterList list = MakeSharedList<RegisterIdentification>();
    for (const auto& reg : std::as_const(*device.GetDeviceRegisters().GetRegisters())) {
        const auto information = reg->GetInformation();
        // Both ends of the field are included. Virtual registers are left out because they have no
        // place on the device to read from.
        if (information->IsPhysical() && information->GetAddress() >= field.GetStartAddress() &&
            information->GetAddress() <= field.GetEndAddress()) {
            list->append(std::make_shared<RegisterIdentification>(information->GetUniqueIdentifier()));
        }
    }
    return list;
}

class ReadTest : public MediumTest
{
};

TEST_P(ReadTest, ReadsTheSampleDeviceBlockByBlockWithTheSimulatorsValues)
{
    StartSample();
    const Device device = SampleDevice();
    // The field's own bounds are passed with each list, so one call covers one field. The
    // std::as_const keeps the loop from detaching a shared Qt list.
    for (const auto& field : std::as_const(*device.GetRegisterFields().GetFields())) {
        ASSERT_EQ(CC::ReadRegisterList(FieldList(device, *field), field->GetStartAddress(),
                                       field->GetEndAddress(), false),
                  CC::kResultOk)
            << field->GetUniqueIdentifier().toStdString();
    }
    EXPECT_EQ(simulator.RequestCount(), 4); // one request per field
    for (int address = 0; address < 60; ++address) {
        EXPECT_EQ(Cached(QStringLiteral("HR_C%1").arg(address)), SampleCacheValue(address)) << address;
    }
    // The same word 0xFFFF becomes 65535 in an unsigned register and -1 in a signed one, so these
    // two show that the cache holds the converted number and not the raw word.
    EXPECT_EQ(Cached("HR_C5"), 65535);
    EXPECT_EQ(Cached("HR_C6"), -1);
    EXPECT_EQ(Cached("HR_S100"), SampleCacheValue(100));
    EXPECT_EQ(Cached("HR_D1039"), SampleCacheValue(1039));
    EXPECT_EQ(Cached("HR_OPEN"), 0);
    EXPECT_EQ(Cached("HR_PASSWORD"), kSamplePassword);
    // A virtual register is in none of the lists, so reading all the fields leaves it without a
    // value.
    EXPECT_EQ(Cached("VR_TEMP"), CRegistersLogicController::NoValue);
}

TEST_P(ReadTest, OneByOneSendsARequestPerRegisterInListOrder)
{
    StartSample();
    ASSERT_EQ(CC::ReadRegisterList(Ids({"HR_D1002", "HR_C5", "HR_C6"}), 0, 65535, true), CC::kResultOk);
    // The requests follow the list, not the addresses: 1002 goes out before 5, and the neighbours
    // 5 and 6 are not joined into one request.
    EXPECT_EQ(Ranges(), (QList<TRange>{{1002, 1}, {5, 1}, {6, 1}}));
    // Every line applies the register's signedness to a single read, as to a block.
    EXPECT_EQ(Cached("HR_C5"), 65535);
    EXPECT_EQ(Cached("HR_C6"), -1);
    EXPECT_EQ(Cached("HR_D1002"), SampleCacheValue(1002));
}

TEST_P(ReadTest, ASingleRegisterIsReadOnItsOwnEvenWhenBlocksAreAllowed)
{
    StartSample();
    ASSERT_EQ(CC::ReadRegisterList(Ids({"HR_S104"}), 0, 65535, false), CC::kResultOk);
    // The bounds 0 to 65535 do not widen the request; it covers just the listed register.
    EXPECT_EQ(Ranges(), (QList<TRange>{{104, 1}}));
    EXPECT_EQ(Cached("HR_S104"), SampleCacheValue(104));
}

TEST_P(ReadTest, ThePasswordRegisterTakesTheStoredPasswordOverSerialAndTcp)
{
    RegisterMap registers = SampleRegisters();
    // The device is given 1 here so that the cached value tells its source: 1 was read from the
    // device, the sample password was taken from the stored one.
    registers.SetHolding(kSampleAuthenticationAddress, 1);
    Start(GetParam(), registers, SampleDevice());
    ASSERT_EQ(CC::ReadRegisterList(Ids({"HR_PASSWORD"}), 0, 65535, false), CC::kResultOk);
    EXPECT_EQ(Cached("HR_PASSWORD"), IsBle() ? 1 : kSamplePassword);
    // Over serial and TCP the value is filled in without asking the device; over Bluetooth LE the
    // register is read like another.
    EXPECT_EQ(simulator.RequestCount(), IsBle() ? 1 : 0);
    for (const QString& line : Lines()) {
        // The password must not show up in the log on either path, whether it was stored or read.
        EXPECT_FALSE(ShowsNumber(line, kSamplePassword)) << line.toStdString();
    }
}

TEST_P(ReadTest, AFailedBlockLeavesTheCacheAsItWas)
{
    StartSample();
    // A value from before the call shows whether a failed block clears the cache. It must not: 77
    // stays, and registers that had no value still have none.
    CRegistersLogicController::SetReadValue("HR_D1000", 77);
    simulator.SetFault({SimFault::Exception, -1, 0, 2});
    const Device device = SampleDevice();
    const int result = CC::ReadRegisterList(Ids({"HR_D1000", "HR_D1001", "HR_D1039"}), 1000, 1039, false);
    // TCP returns the single read error even for a block, so callers cannot tell from the code
    // alone which kind of read failed there.
    EXPECT_EQ(result, IsTcp() ? CC::kSingleReadError : CC::kMultipleReadError);
    EXPECT_EQ(Cached("HR_D1000"), 77);
    EXPECT_EQ(Cached("HR_D1001"), CRegistersLogicController::NoValue);
    EXPECT_EQ(Cached("HR_D1039"), CRegistersLogicController::NoValue);
    if (IsSerial()) {
        EXPECT_TRUE(Lines().contains(QStringLiteral("MULTIPLE_READ_ERROR")));
    } else if (IsBle()) {
        // The list is searched for a whole line, so the colon counts: Bluetooth LE writes it after
        // the name and the serial line does not.
        EXPECT_TRUE(Lines().contains(QStringLiteral("MULTIPLE_READ_ERROR:")));
    }
}

TEST_P(ReadTest, AFailedSingleReadStoresNothingOfTheCall)
{
    StartSample();
    simulator.SetFault({SimFault::Exception, -1, 0, 2});
    EXPECT_EQ(CC::ReadRegisterList(Ids({"HR_C1", "HR_C2"}), 0, 65535, true), CC::kSingleReadError);
    EXPECT_EQ(Cached("HR_C1"), CRegistersLogicController::NoValue);
    // The first failure ends the call. Had HR_C2 been asked as well, the count would be 6.
    EXPECT_EQ(simulator.RequestCount(), 3); // one register, the transport's three attempts
}

TEST_P(ReadTest, EmptyListAndUnknownProtocolSendNothing)
{
    StartSample();
    // An empty list is a success with nothing to do, not an error.
    EXPECT_EQ(CC::ReadRegisterList(MakeSharedList<RegisterIdentification>(), 0, 65535, false), CC::kResultOk);
    ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    parameters.ProtocolType = 3;
    CConfigurationController::SetCommunicationParameters(parameters);
    // Cleared so that the check for an empty log covers only the call with the unknown protocol.
    ClearLines();
    EXPECT_EQ(CC::ReadRegisterList(Ids({"HR_C1", "HR_C2"}), 0, 65535, false), CC::kInvalidSerialParameters);
    EXPECT_TRUE(Lines().isEmpty());
    EXPECT_EQ(simulator.RequestCount(), 0);
}

TEST_P(ReadTest, IdentifiersTheDescriptionDoesNotHoldAreSkipped)
{
    StartSample();
    ASSERT_EQ(CC::ReadRegisterList(Ids({"HR_NONE", "HR_C2", "HR_C3"}), 0, 65535, false), CC::kResultOk);
    // The unknown identifier neither fails the call nor widens the block: addresses 2 and 3 still
    // go out as one request of two words.
    EXPECT_EQ(Ranges(), (QList<TRange>{{2, 2}}));
    EXPECT_EQ(Cached("HR_NONE"), CRegistersLogicController::NoValue);
    EXPECT_EQ(Cached("HR_C3"), SampleCacheValue(3));
}

INSTANTIATE_TEST_SUITE_P(Media, ReadTest, ::testing::ValuesIn(kAllMedia),
                         [](const auto& row) { return MediumName(row.param); });

// Block cuts per medium: a run of registers from 0 to 199 and one at 250.
struct TBlockCase
{
    const char* name;
    TMedium medium;
    int slave;
    // In sending order, as start and count rather than start and end: {200, 51} covers addresses
    // 200 to 250.
    QList<TRange> ranges;
};

void PrintTo(const TBlockCase& row, std::ostream* os) { *os << row.name; }

// Blocks run from the lowest listed address to the highest, over the unlisted 201 to 249 as well.
// That makes 251 words: 75 + 75 + 75 + 26 over TCP, or 100 + 100 + 51 elsewhere. Slave 255 over
// TCP takes the larger size too.
const TBlockCase kBlockCases[] = {
    {"Serial", TMedium::Pty, 1, {{0, 100}, {100, 100}, {200, 51}}},
    {"Tcp", TMedium::ModbusTcp, 1, {{0, 75}, {75, 75}, {150, 75}, {225, 26}}},
    {"TcpSlave255", TMedium::ModbusTcp, 255, {{0, 100}, {100, 100}, {200, 51}}},
    {"Ble", TMedium::Ble, 1, {{0, 100}, {100, 100}, {200, 51}}},
};

class ReadBlockTest : public ::testing::TestWithParam<TBlockCase>, public OperationsFixture
{
protected:
    // The block lines are told in the program's language: Portuguese, from the shipped tables.
    void SetUp() override
    {
        // The language belongs to the whole program, not to this fixture, so it is kept here for
        // TearDown to put back for later tests.
        m_language = CConfigurationController::GetLanguage();
        CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
        CConfigurationController::SetLanguage(0);
    }
    void TearDown() override
    {
        Stop();
        CConfigurationController::SetLanguage(m_language);
        CTranslationController::ClearTranslations();
    }

    int m_language = 1;
};

TEST_P(ReadBlockTest, CutsTheRangeIntoBlocksOfTheMediumsSize)
{
    const TBlockCase& row = GetParam();
    Start(row.medium, LargeSampleRegisters(1, 251), LargeSampleDevice(1, 251));
    ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    // Changed after Start, on a copy of the current parameters, so that everything else stays as
    // Start left it. Over TCP the slave address decides the block size.
    parameters.Address = row.slave;
    CConfigurationController::SetCommunicationParameters(parameters);
    // The highest address is listed first on purpose: the cut has to start from the lowest
    // address, not from the first entry.
    TRegisterList list = Ids({"HR_L250"});
    for (int address = 0; address < 200; ++address) {
        list->append(std::make_shared<RegisterIdentification>(QStringLiteral("HR_L%1").arg(address)));
    }
    ASSERT_EQ(CC::ReadRegisterList(list, 0, 65535, false), CC::kResultOk);
    EXPECT_EQ(Ranges(), row.ranges);
    // The device holds address ^ 0x5A5A, so each register has a value of its own: 250 gives 0x5AA0
    // and 0 gives 0x5A5A. A word stored under the wrong address would show.
    EXPECT_EQ(Cached("HR_L250"), 250 ^ 0x5A5A);
    EXPECT_EQ(Cached("HR_L0"), 0x5A5A);
    if (row.medium == TMedium::ModbusTcp) {
        QStringList blocks;
        for (const QString& line : Lines()) {
            if (line.startsWith(QStringLiteral("Lendo bloco: "))) {
                blocks.append(line);
            }
        }
        ASSERT_EQ(blocks.size(), row.ranges.size());
        // The second number is the count of the first range, so {0, 75} is told as "0 - 75" and
        // {0, 100} as "0 - 100".
        EXPECT_EQ(blocks.constFirst(),
                  QStringLiteral("Lendo bloco: 0 - %1").arg(row.ranges.constFirst().second));
        EXPECT_EQ(Lines().constFirst(), QStringLiteral("-----"));
    }
}

INSTANTIATE_TEST_SUITE_P(Media, ReadBlockTest, ::testing::ValuesIn(kBlockCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A TCP gateway needs the line quiet for a while between requests: every reader, in blocks, one by
// one or bit by bit, leaves it so after each reply, however little it has to do in between.
class TcpRequestGapTest : public MediumTest
{
};

TEST_P(TcpRequestGapTest, EveryRequestComesTheGatewaysGapAfterTheReplyBeforeIt)
{
    RegisterMap registers = LargeSampleRegisters(1, 200);
    registers.SetCoil(0, true);
    Start(GetParam(), registers, LargeSampleDevice(1, 200));
    TRegisterList blocks = MakeSharedList<RegisterIdentification>();
    for (int address = 0; address < 200; ++address) {
        blocks->append(std::make_shared<RegisterIdentification>(QStringLiteral("HR_L%1").arg(address)));
    }
    // The second round also checks the step from the coil read back to the first block, which a
    // single round would not reach.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(CC::ReadRegisterList(blocks, 0, 65535, false), CC::kResultOk); // 75, 75 and 50 words
        ASSERT_EQ(CC::ReadRegisterList(Ids({"HR_L3", "HR_L7"}), 0, 65535, true), CC::kResultOk);
        ASSERT_EQ(CC::ReadCoils(0, 1), CC::kResultOk);
    }
    // Every request but the connection's first follows a reply.
    const std::vector<std::chrono::microseconds> quiet = link->QuietBeforeRequests();
    // Each round sends 3 blocks, 2 single reads and 1 coil read; two rounds make 12 requests with
    // 11 gaps between them.
    ASSERT_EQ(quiet.size(), 2U * (3 + 2 + 1) - 1);
    for (size_t i = 0; i < quiet.size(); ++i) {
        // Only a lower bound is checked, so a slow machine cannot fail the test. Entry 0 is the
        // gap before the second request, hence i + 2 in the message.
        EXPECT_GE(quiet[i], std::chrono::milliseconds(OperationSupport::kTcpRequestPauseMs))
            << "request " << i + 2 << " came " << quiet[i].count() << " us after the reply before it";
    }
}

INSTANTIATE_TEST_SUITE_P(TcpMedia, TcpRequestGapTest,
                         ::testing::Values(TMedium::ModbusTcp, TMedium::RtuOverTcp),
                         [](const auto& row) { return MediumName(row.param); });

class ReadSerialTest : public ::testing::Test, public OperationsFixture
{
protected:
    void TearDown() override { Stop(); }
};

TEST_F(ReadSerialTest, AFailingBlockIsAskedAgainThenWithTheMakersFunction)
{
    Start(TMedium::Pty, SampleRegisters(), SampleDevice());
    // The fault lasts for six replies: two requests of three attempts each. The seventh request is
    // answered normally.
    simulator.SetFault({SimFault::Exception, 6, 0, 2}); // both requests with function 3 fail
    ASSERT_EQ(CC::ReadRegisterList(Ids({"HR_C1", "HR_C2"}), 0, 65535, false), CC::kResultOk);
    // Function 70 is tried only after both rounds with function 3 have failed, and its success
    // makes the whole call a success.
    EXPECT_EQ(Functions(), (QList<int>{3, 3, 3, 3, 3, 3, 70}));
    EXPECT_EQ(Cached("HR_C2"), SampleCacheValue(2));
}

TEST_F(ReadSerialTest, APortThatDoesNotOpenIsReported)
{
    Start(TMedium::Pty, SampleRegisters(), SampleDevice());
    ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    // Replaced after Start, so the simulated device is up and only the port name is at fault.
    parameters.Port = "/dev/nonexistent-orvalis-port";
    CConfigurationController::SetCommunicationParameters(parameters);
    EXPECT_EQ(CC::ReadRegisterList(Ids({"HR_C1", "HR_C2"}), 0, 65535, false), CC::kOpenCommError);
    // The whole log is compared: the failed opening leaves this one line, without the separator or
    // a read error after it.
    EXPECT_EQ(Lines(), QStringList{QStringLiteral("OPEN_COMM_ERROR")});
}
} // namespace
