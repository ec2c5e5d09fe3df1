// How the block writer of the session write cuts the description's register fields into requests.

#include <gtest/gtest.h>

#include "OperationsFixture.h"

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

class WriteBlocksCutTest : public ::testing::TestWithParam<TCutCase>, public OperationsFixture
{
protected:
    void TearDown() override { Stop(); }
};

TEST_P(WriteBlocksCutTest, SendsOneRequestPerBlockOfTheField)
{
    const TCutCase& row = GetParam();
    SampleDeviceBuilder builder;
    builder.Protocol(3, 6, 16, true, true);
    RegisterMap registers;
    TRegisterList list = MakeSharedList<RegisterIdentification>();
    TValueList values;
    for (int address = row.fieldStart; address <= row.fieldEnd; ++address) {
        const QString identifier = QStringLiteral("HR_W%1").arg(address);
        builder.Physical(identifier, address);
        registers.SetHolding(static_cast<uint16_t>(address), 1);
        list->append(std::make_shared<RegisterIdentification>(identifier));
        values.append(address + 10);
    }
    builder.Field(QStringLiteral("F_W"), row.fieldStart, row.fieldEnd);
    Start(row.medium, registers, builder.Build());
    ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    parameters.Address = row.slave;
    CConfigurationController::SetCommunicationParameters(parameters);
    ASSERT_EQ(CC::WriteRegistersWithSession(list, values, true), CC::kResultOk);
    EXPECT_EQ(Ranges(), row.requests);
    EXPECT_EQ(simulator.Registers().Holding(static_cast<uint16_t>(row.fieldEnd)), row.fieldEnd + 10);
}

INSTANTIATE_TEST_SUITE_P(Fields, WriteBlocksCutTest, ::testing::ValuesIn(kCutCases),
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
