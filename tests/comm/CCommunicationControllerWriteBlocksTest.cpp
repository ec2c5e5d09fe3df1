// How the block writer of the session write cuts the description's register fields into requests.

#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "OperationsFixture.h"
#include "comm/OperationSupport.h"

namespace CC = CCommunicationController;
using namespace CommTest;

namespace {
using TRange = std::pair<int, int>; // start, count

struct TCutCase
{
    const char* name;
    TMedium medium;
    int slave;
    int fieldStart;
    int fieldEnd;
    QList<TRange> requests;
};

void PrintTo(const TCutCase& row, std::ostream* os) { *os << row.name; }

const TCutCase kCutCases[] = {
    {"SerialFieldOf101IsOneBlock", TMedium::Pty, 1, 0, 100, {{0, 101}}},
    {"SerialFieldOf102IsTwoBlocks", TMedium::Pty, 1, 0, 101, {{0, 100}, {100, 2}}},
    {"SerialLastAddressInTwoBlocks", TMedium::Pty, 1, 0, 200, {{0, 100}, {100, 101}, {200, 1}}},
    {"TcpBlocksOf75", TMedium::ModbusTcp, 1, 0, 160, {{0, 75}, {75, 75}, {150, 11}}},
    {"TcpSlave255BlocksOf100", TMedium::ModbusTcp, 255, 0, 160, {{0, 100}, {100, 61}}},
    {"BleBlocksOf100", TMedium::Ble, 1, 0, 250, {{0, 100}, {100, 100}, {200, 51}}},
};

/// A device whose registers HR_W<address> of one field from `fieldStart` to `fieldEnd` all hold 1,
/// served on the medium; the whole field listed, each register to be written with its address + 10.
class WriteFieldFixture : public OperationsFixture
{
protected:
    void StartField(TMedium medium, int fieldStart, int fieldEnd)
    {
        SampleDeviceBuilder builder;
        builder.Protocol(3, 6, 16, true, true);
        RegisterMap registers;
        for (int address = fieldStart; address <= fieldEnd; ++address) {
            const QString identifier = QStringLiteral("HR_W%1").arg(address);
            builder.Physical(identifier, address);
            registers.SetHolding(static_cast<uint16_t>(address), 1);
            m_list->append(std::make_shared<RegisterIdentification>(identifier));
            m_values.append(address + 10);
        }
        builder.Field(QStringLiteral("F_W"), fieldStart, fieldEnd);
        Start(medium, registers, builder.Build());
    }

    TRegisterList m_list = MakeSharedList<RegisterIdentification>();
    TValueList m_values;
};

class WriteBlocksCutTest : public ::testing::TestWithParam<TCutCase>, public WriteFieldFixture
{
protected:
    void TearDown() override { Stop(); }
};

TEST_P(WriteBlocksCutTest, SendsOneRequestPerBlockOfTheField)
{
    const TCutCase& row = GetParam();
    StartField(row.medium, row.fieldStart, row.fieldEnd);
    ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    parameters.Address = row.slave;
    CConfigurationController::SetCommunicationParameters(parameters);
    ASSERT_EQ(CC::WriteRegistersWithSession(m_list, m_values, true), CC::kResultOk);
    EXPECT_EQ(Ranges(), row.requests);
    EXPECT_EQ(simulator.Registers().Holding(static_cast<uint16_t>(row.fieldEnd)), row.fieldEnd + 10);
}

INSTANTIATE_TEST_SUITE_P(Fields, WriteBlocksCutTest, ::testing::ValuesIn(kCutCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct TRefusedBlockCase
{
    const char* name;
    TMedium medium;
    int fieldEnd;
    uint16_t refusedAddress;
    const char* first; // the listed registers of the refused block
    const char* last;
    int writtenThrough; // the blocks before it reach this address
};

void PrintTo(const TRefusedBlockCase& row, std::ostream* os) { *os << row.name; }

const TRefusedBlockCase kRefusedBlockCases[] = {
    {"TcpSecondOfThreeBlocks", TMedium::ModbusTcp, 160, 100, "HR_W75", "HR_W149", 74},
    {"SerialLastBlock", TMedium::Pty, 150, 150, "HR_W100", "HR_W150", 99},
    {"RtuOverTcpFirstBlock", TMedium::RtuOverTcp, 160, 3, "HR_W0", "HR_W74", -1},
    {"BleSecondOfThreeBlocks", TMedium::Ble, 250, 150, "HR_W100", "HR_W199", 99},
};

class WriteBlocksRefusedTest : public ::testing::TestWithParam<TRefusedBlockCase>, public WriteFieldFixture
{
protected:
    void TearDown() override { Stop(); }
};

// The device refuses one block with an exception: the writer stops there and names the block's
// registers; the blocks before it are on the device, that one and the later ones are not.
TEST_P(WriteBlocksRefusedTest, StopsAtTheRefusedBlockAndNamesItsRegisters)
{
    const TRefusedBlockCase& row = GetParam();
    StartField(row.medium, 0, row.fieldEnd);
    simulator.RefuseWrites({row.refusedAddress, row.refusedAddress, 3});
    EXPECT_EQ(CC::WriteRegistersWithSession(m_list, m_values, true), CC::kWriteError);
    const CC::TRefusedWrite refused = CC::TakeRefusedWrite();
    EXPECT_EQ(refused.first.toStdString(), row.first);
    EXPECT_EQ(refused.last.toStdString(), row.last);
    EXPECT_TRUE(CC::TakeRefusedWrite().first.isEmpty()) << "taken once";
    for (int address = 0; address <= row.fieldEnd; ++address) {
        const int expected = address <= row.writtenThrough ? address + 10 : 1;
        ASSERT_EQ(simulator.Registers().Holding(static_cast<uint16_t>(address)), expected) << address;
    }
    // A failure that is no refusal names nothing. Over Bluetooth LE a silent device costs three reply
    // waits of seconds each; there the transport's own test covers it.
    if (row.medium == TMedium::Ble) {
        return;
    }
    simulator.ClearRefusals();
    simulator.SetFault({SimFault::NoReply});
    EXPECT_EQ(CC::WriteRegistersWithSession(m_list, m_values, true), CC::kWriteError);
    EXPECT_TRUE(CC::TakeRefusedWrite().first.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Blocks, WriteBlocksRefusedTest, ::testing::ValuesIn(kRefusedBlockCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A TCP gateway needs the line quiet for longer before each block of a multiple write than before
// another request: every block goes out at least that long after the reply before it (devsim stamps
// before a reply's last byte and after a request's first, so a gap can read long, never short).
class WriteBlocksGapTest : public ::testing::TestWithParam<TMedium>, public WriteFieldFixture
{
protected:
    void TearDown() override { Stop(); }
};

TEST_P(WriteBlocksGapTest, EveryBlockComesTheBlockGapAfterTheReplyBeforeIt)
{
    StartField(GetParam(), 0, 160); // blocks of 75, 75 and 11 words
    // A read first, so that the first block too follows a reply on the same connection.
    ASSERT_EQ(CC::ReadRegisterList(Ids({"HR_W0"}), 0, 65535, false), CC::kResultOk);
    for (int write = 0; write < 2; ++write) {
        ASSERT_EQ(CC::WriteRegistersWithSession(m_list, m_values, true), CC::kResultOk);
    }
    const QList<int> functions = Functions();
    const std::vector<std::chrono::microseconds> quiet = link->QuietBeforeRequests();
    // Every request but the connection's first follows a reply.
    ASSERT_EQ(quiet.size() + 1, static_cast<size_t>(functions.size()));
    int blocks = 0;
    for (qsizetype i = 1; i < functions.size(); ++i) {
        if (functions.at(i) != 16) {
            continue;
        }
        ++blocks;
        EXPECT_GE(quiet.at(static_cast<size_t>(i - 1)),
                  std::chrono::milliseconds(OperationSupport::kTcpBlockPauseMs))
            << "block write " << blocks << " came " << quiet.at(static_cast<size_t>(i - 1)).count()
            << " us after the reply before it";
    }
    EXPECT_EQ(blocks, 6);
    EXPECT_EQ(simulator.Registers().Holding(160), 170);
}

INSTANTIATE_TEST_SUITE_P(TcpMedia, WriteBlocksGapTest,
                         ::testing::Values(TMedium::ModbusTcp, TMedium::RtuOverTcp),
                         [](const auto& row) { return MediumName(row.param); });

// Registers the description places in no field are still the user's changes: they go out in runs of
// consecutive listed addresses, never lost behind a result that says all was written.
struct TOutsideCase
{
    const char* name;
    TMedium medium;
    bool withField; // a field 0-1 holds HR_O0 and HR_O1; else the description has no field
    QList<TRange> requests;
};

void PrintTo(const TOutsideCase& row, std::ostream* os) { *os << row.name; }

const TOutsideCase kOutsideCases[] = {
    {"SerialNoFieldAtAll", TMedium::Pty, false, {{0, 2}, {5, 2}}},
    {"TcpNoFieldAtAll", TMedium::ModbusTcp, false, {{0, 2}, {5, 2}}},
    {"BleNoFieldAtAll", TMedium::Ble, false, {{0, 2}, {5, 2}}},
    {"SerialOutsideTheField", TMedium::Pty, true, {{0, 2}, {5, 2}}},
    {"TcpOutsideTheField", TMedium::ModbusTcp, true, {{0, 2}, {5, 2}}},
};

class WriteBlocksOutsideFieldsTest : public ::testing::TestWithParam<TOutsideCase>, public OperationsFixture
{
protected:
    void TearDown() override { Stop(); }

    /// HR_O0, HR_O1, HR_O5 and HR_O6 at their addresses, all holding 1, and the unlisted HR_O2.
    void StartDevice(TMedium medium, bool withField)
    {
        SampleDeviceBuilder builder;
        builder.Protocol(3, 6, 16, true, true);
        RegisterMap registers;
        for (const int address : {0, 1, 2, 5, 6}) {
            builder.Physical(QStringLiteral("HR_O%1").arg(address), address);
            registers.SetHolding(static_cast<uint16_t>(address), 1);
        }
        if (withField) {
            builder.Field(QStringLiteral("F_O"), 0, 1);
        }
        Start(medium, registers, builder.Build());
        for (const int address : {0, 1, 2, 5, 6}) {
            CRegistersLogicController::SetReadValue(QStringLiteral("HR_O%1").arg(address), 1);
        }
    }
};

TEST_P(WriteBlocksOutsideFieldsTest, ListedRegistersInNoFieldAreWrittenToo)
{
    const TOutsideCase& row = GetParam();
    StartDevice(row.medium, row.withField);
    ASSERT_EQ(
        CC::WriteRegistersWithSession(Ids({"HR_O6", "HR_O0", "HR_O5", "HR_O1"}), {16, 10, 15, 11}, true),
        CC::kResultOk);
    EXPECT_EQ(Ranges(), row.requests);
    EXPECT_EQ(Functions(), QList<int>(row.requests.size(), row.medium == TMedium::Ble ? 72 : 16));
    for (const int address : {0, 1, 5, 6}) {
        EXPECT_EQ(simulator.Registers().Holding(static_cast<uint16_t>(address)), address + 10) << address;
    }
    EXPECT_EQ(simulator.Registers().Holding(2), 1); // not listed: never touched
}

TEST_P(WriteBlocksOutsideFieldsTest, OnlyAChangedRunIsWrittenUnlessAllAre)
{
    const TOutsideCase& row = GetParam();
    StartDevice(row.medium, row.withField);
    for (const int address : {0, 1, 5, 6}) {
        CRegistersLogicController::SetValue(QStringLiteral("HR_O%1").arg(address), 1);
    }
    ASSERT_EQ(CC::WriteRegistersWithSession(Ids({"HR_O0", "HR_O1", "HR_O5", "HR_O6"}), {1, 1, 1, 1}, false),
              CC::kResultOk);
    EXPECT_EQ(simulator.RequestCount(), 0);
    CRegistersLogicController::SetValue(QStringLiteral("HR_O6"), 26);
    ASSERT_EQ(CC::WriteRegistersWithSession(Ids({"HR_O0", "HR_O1", "HR_O5", "HR_O6"}), {1, 1, 1, 26}, false),
              CC::kResultOk);
    EXPECT_EQ(Ranges(), (QList<TRange>{{5, 2}}));
    EXPECT_EQ(simulator.Registers().Holding(6), 26);
}

INSTANTIATE_TEST_SUITE_P(Descriptions, WriteBlocksOutsideFieldsTest, ::testing::ValuesIn(kOutsideCases),
                         [](const auto& row) { return std::string(row.param.name); });

class WriteBlocksTcpTest : public ::testing::Test, public OperationsFixture
{
protected:
    void TearDown() override { Stop(); }

    void StartWithFileField()
    {
        SampleDeviceBuilder builder;
        builder.Protocol(3, 6, 16, true, true);
        RegisterMap registers;
        for (int address = 0; address < 4; ++address) {
            builder.Physical(QStringLiteral("HR_F%1").arg(address), address);
            registers.SetHolding(static_cast<uint16_t>(address), 1);
        }
        builder.Field(QStringLiteral("CERT"), 0, 3, false, QStringLiteral("FiLe"));
        Start(TMedium::ModbusTcp, registers, builder.Build());
    }
};

TEST_F(WriteBlocksTcpTest, AFileFieldIsWrittenOnlyWhenItsSwitchHoldsOne)
{
    StartWithFileField();
    CRegistersLogicController::SetValue(QStringLiteral("VR_CERT"), 0);
    ASSERT_EQ(CC::WriteRegistersWithSession(Ids({"HR_F0", "HR_F1"}), {5, 6}, true), CC::kResultOk);
    EXPECT_EQ(simulator.RequestCount(), 0);
    CRegistersLogicController::SetValue(QStringLiteral("VR_CERT"), 1);
    ASSERT_EQ(CC::WriteRegistersWithSession(Ids({"HR_F0", "HR_F1"}), {5, 6}, true), CC::kResultOk);
    EXPECT_EQ(simulator.RequestCount(), 1);
    EXPECT_EQ(simulator.Registers().Holding(1), 6);
}

TEST_F(WriteBlocksTcpTest, AFailedBlockStopsTheWriter)
{
    StartWithFileField();
    CRegistersLogicController::SetValue(QStringLiteral("VR_CERT"), 1);
    simulator.SetFault({SimFault::Exception, -1, 0, 4});
    EXPECT_EQ(CC::WriteRegistersWithSession(Ids({"HR_F0", "HR_F1"}), {5, 6}, true), CC::kWriteError);
    EXPECT_EQ(simulator.Registers().Holding(0), 1);
}
} // namespace
