/*
 * Checks which Modbus function codes a device is read and written with, given its medium, whether
 * it is a rack, and the protocol entries it carries. Each table row builds a device, makes it
 * current, sets the communication parameters and then asks CCommunicationController for the codes.
 * Device and parameters are global state, so both must be in place before the queries.
 */
#include "logic/CCommandSelection.h"

#include <gtest/gtest.h>

#include "LogicTestDevice.h"

using namespace LogicTest; // NOLINT(google-build-using-namespace): test helpers only

namespace {
struct TCommandCase
{
    const char* name;
    // 0 is serial, 1 TCP and 2 BLE, as the row names show; 3 is a medium that is none of these.
    int protocolType;
    bool rack;
    int entries; // 0 none; 1 one Modbus entry (read 4, write 5, multiple 15, both flags); 2 other kind first
    int read;
    int write;
    int multipleWrite;
    bool multiple;
};

void PrintTo(const TCommandCase& row, std::ostream* os) { *os << row.name; }

// Over BLE, and for a rack on a serial line, 70 and 72 win over the entry's codes 4 and 5; over
// TCP the rack flag changes nothing. The code for multiple writes follows the entry alone: 15 with
// one, 16 without. An unknown medium falls back to 3 and 6 but still takes 15 from the entry.
const TCommandCase kCommandCases[] = {
    {"NoEntrySerial", 0, false, 0, 3, 6, 16, false},
    {"NoEntrySerialRack", 0, true, 0, 70, 72, 16, false},
    {"NoEntryTcp", 1, false, 0, 3, 6, 16, false},
    {"NoEntryBle", 2, false, 0, 70, 72, 16, false},
    {"EntrySerial", 0, false, 1, 4, 5, 15, true},
    {"EntrySerialRack", 0, true, 1, 70, 72, 15, true},
    {"EntryTcpRack", 1, true, 1, 4, 5, 15, true},
    {"EntryBle", 2, false, 1, 70, 72, 15, true},
    {"SecondEntryIsModbus", 1, false, 2, 4, 5, 15, true},
    {"UnknownMedium", 3, false, 1, 3, 6, 15, true},
};

class CCommandSelectionTest : public ::testing::TestWithParam<TCommandCase>
{
};

TEST_P(CCommandSelectionTest, ChoosesFunctionCodes)
{
    const TCommandCase& row = GetParam();
    auto protocols = MakeSharedList<ProtocolParameters>();
    if (row.entries == 2) {
        // An entry of the base type comes first and has to be passed over in the search for a
        // Modbus one.
        protocols->append(std::make_shared<ProtocolParameters>());
    }
    if (row.entries >= 1) {
        protocols->append(std::make_shared<ModbusRTUParameters>(4, 5, 15, true, true));
        protocols->append(
            std::make_shared<ModbusRTUParameters>(40, 50, 150, false, false)); // never consulted
    }
    TDeviceSpec spec;
    spec.rack = row.rack;
    spec.protocols = protocols;
    const Device device = MakeDevice(spec);
    UseDevice(device);
    ParametersCommunication parameters;
    parameters.ProtocolType = row.protocolType;
    CConfigurationController::SetCommunicationParameters(parameters);
    EXPECT_EQ(CCommunicationController::GetReadCommand(device), row.read);
    EXPECT_EQ(CCommunicationController::GetWriteCommand(device), row.write);
    EXPECT_EQ(CCommunicationController::GetMultipleWriteCommand(device), row.multipleWrite);
    EXPECT_EQ(CCommunicationController::AllowsMultipleRead(device), row.multiple);
    EXPECT_EQ(CCommunicationController::AllowsMultipleWrite(device), row.multiple);
}

INSTANTIATE_TEST_SUITE_P(Media, CCommandSelectionTest, ::testing::ValuesIn(kCommandCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CCommandSelectionZeroTest, ZeroInTheEntryIsTakenAsIs)
{
    auto protocols = MakeSharedList<ProtocolParameters>();
    protocols->append(std::make_shared<ModbusRTUParameters>(0, 0, 0, false, false));
    TDeviceSpec spec;
    spec.protocols = protocols;
    const Device device = MakeDevice(spec);
    UseDevice(device);
    ParametersCommunication parameters;
    // Over TCP the entry's codes count, so 0 must come back instead of the defaults 3 and 16.
    parameters.ProtocolType = 1;
    CConfigurationController::SetCommunicationParameters(parameters);
    EXPECT_EQ(CCommunicationController::GetReadCommand(device), 0);
    EXPECT_EQ(CCommunicationController::GetMultipleWriteCommand(device), 0);
}
} // namespace
