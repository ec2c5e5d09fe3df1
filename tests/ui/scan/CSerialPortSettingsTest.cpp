// Serial-port settings: the checks of Apply, the lists and the port choice.

#include "ui/scan/CSerialPortSettings.h"

#include <gtest/gtest.h>

#include "comm/CCommunicationController.h"

namespace PS = CSerialPortSettings;

namespace {
// One edit of the settings form and the answer expected from `ApplySettings`.
struct TApplyCase
{
    const char* name;
    PS::TSettingsInput input;
    // The number of the text that tells the refusal, or 0 when the settings are accepted.
    int refusal;
};

void PrintTo(const TApplyCase& row, std::ostream* out) { *out << row.name; }

// Input that passes every check. Address, time-out and TCP port are text, as typed, while the
// serial choices are list indexes, where -1 means nothing chosen.
PS::TSettingsInput Good()
{
    PS::TSettingsInput input;
    input.port = QStringLiteral("/dev/ttyUSB0");
    input.baudRateIndex = 4;
    input.dataBitsIndex = 0;
    input.parityIndex = 1;
    input.stopBitsIndex = 0;
    input.address = QStringLiteral("17");
    input.timeout = QStringLiteral("3000");
    input.tcpPort = QStringLiteral("502");
    input.ipUrl = QStringLiteral("127.0.0.1");
    input.tcpVariant = 1;
    return input;
}

// Starts each row from a fresh `Good()` and changes only what the row names, so a refusal can come
// from nothing else. It is a template because every lambda has a type of its own.
template <class Change> PS::TSettingsInput With(Change change)
{
    PS::TSettingsInput input = Good();
    change(input);
    return input;
}

const TApplyCase kApplyCases[] = {
    {"Good", Good(), 0},
    {"EmptyPort", With([](auto& i) { i.port = QString(); }), PS::kTextNoPort},
    {"NoBaudRate", With([](auto& i) { i.baudRateIndex = -1; }), PS::kTextNoBaudRate},
    {"NoDataBits", With([](auto& i) { i.dataBitsIndex = -1; }), PS::kTextNoDataBits},
    {"NoParity", With([](auto& i) { i.parityIndex = -1; }), PS::kTextNoParity},
    {"NoStopBits", With([](auto& i) { i.stopBitsIndex = -1; }), PS::kTextNoStopBits},
    {"AddressZero", With([](auto& i) { i.address = QStringLiteral("0"); }), PS::kTextBadAddress},
    {"Address256", With([](auto& i) { i.address = QStringLiteral("256"); }), PS::kTextBadAddress},
    {"Address255", With([](auto& i) { i.address = QStringLiteral("255"); }), 0},
    // An unread address stops the reading: the port checks do not run, the address check refuses.
    {"EmptyAddressBeforePortChecks", With([](auto& i) {
         i.address.clear();
         // Alone, an empty port would be refused with `kTextNoPort`; with the address cleared as
         // well, the address text must win.
         i.port = QString();
     }),
     PS::kTextBadAddress},
    {"EmptyTimeout", With([](auto& i) { i.timeout.clear(); }), PS::kTextBadTimeout},
    {"NegativeTimeout", With([](auto& i) { i.timeout = QStringLiteral("-1"); }), PS::kTextBadTimeout},
    {"NoPortSelected", With([](auto& i) { i.port.reset(); }), PS::kTextBadAddress},
};

class ApplySettingsTest : public ::testing::TestWithParam<TApplyCase>
{
};

TEST_P(ApplySettingsTest, RefusesWithTheFirstFailedCheck)
{
    const PS::TSettingsResult result = PS::ApplySettings(GetParam().input, ParametersCommunication());
    EXPECT_EQ(result.refusal, GetParam().refusal);
}

INSTANTIATE_TEST_SUITE_P(Settings, ApplySettingsTest, ::testing::ValuesIn(kApplyCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A plain `TEST` may share the name of the parameterized fixture, since those tests are registered
// under the prefix "Settings/".
TEST(ApplySettingsTest, StoresTheSerialConnection)
{
    ParametersCommunication current;
    // Differs from the 3000 in the input, so the check below fails if the old time-out is kept.
    current.Timeout = 99;
    const PS::TSettingsResult result = PS::ApplySettings(Good(), current);
    ASSERT_EQ(result.refusal, 0);
    const ParametersCommunication& p = result.parameters;
    EXPECT_EQ(p.Port, "/dev/ttyUSB0");
    EXPECT_EQ(p.BaudRateIndex, 4);
    // Parity and stop bits are stored as the chosen indexes; data bits are not checked against
    // index 0 but against the constant for the first list item.
    EXPECT_EQ(p.DataBits, PS::kStoredDataBitsOfFirstItem);
    EXPECT_EQ(p.Parity, 1);
    EXPECT_EQ(p.StopBits, 0);
    EXPECT_EQ(p.Address, 17);
    EXPECT_EQ(p.Timeout, 3000);
    // The connection is stored as serial although the TCP variant, port and host are filled in
    // too; those are kept beside it.
    EXPECT_EQ(p.ProtocolType, CCommunicationController::kProtocolSerial);
    EXPECT_EQ(p.TcpProtocolType, 1);
    EXPECT_EQ(p.TcpPort, 502);
    EXPECT_EQ(p.IpUrlAnsi, "127.0.0.1");
}

// The stored settings hold positions in these lists, so adding, removing or reordering an item
// changes what a saved index means.
TEST(SerialPortSettingsTest, ListsMatchTheTransportsIndexes)
{
    const QStringList baudRates = PS::BaudRateItems();
    ASSERT_EQ(baudRates.size(), 8);
    EXPECT_EQ(baudRates.at(PS::kDefaultBaudRateIndex), QStringLiteral("115200"));
    EXPECT_EQ(baudRates.at(0), QStringLiteral("1200"));
    EXPECT_EQ(PS::DataBitsItems(), QStringList({QStringLiteral("8")}));
}

TEST(SerialPortSettingsTest, ChosenPortGivesTheDefaultSerialSettingsAndKeepsTheRest)
{
    ParametersCommunication current;
    current.Timeout = 700;
    current.Address = 9;
    current.TcpPort = 5020;
    // Not the default, so the 7 expected below shows that the rate is reset; 7 is the last valid
    // index of the eight rates. The time-out, address and TCP port set above must survive.
    current.BaudRateIndex = 2;
    const QStringList names = {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyACM3")};
    const auto chosen = PS::SelectPortParameters(current, names, 1);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->Port, "/dev/ttyACM3");
    EXPECT_EQ(chosen->BaudRateIndex, 7);
    // Here data bits are the count itself, not a list index.
    EXPECT_EQ(chosen->DataBits, 8);
    EXPECT_EQ(chosen->Parity, PS::kParityNone);
    EXPECT_EQ(chosen->StopBits, 0);
    EXPECT_EQ(chosen->Timeout, 700);
    EXPECT_EQ(chosen->Address, 9);
    EXPECT_EQ(chosen->TcpPort, 5020);
    // Valid indexes run from 0 to size - 1. With two names, 2 is just past the end; -1 and an
    // empty list are refused the same way, with no parameters returned.
    EXPECT_FALSE(PS::SelectPortParameters(current, names, 2));
    EXPECT_FALSE(PS::SelectPortParameters(current, names, -1));
    EXPECT_FALSE(PS::SelectPortParameters(current, {}, 0));
}

// Present ports set the order and the table sets how often each appears. ttyS0 is not in the table
// and drops out, ttyACM1 matches one row, ttyACM0 matches two and appears twice, and ttyUSB9 is in
// the table but not present, so it is not listed.
TEST(SerialPortSettingsTest, PortListWithATableKeepsPresentOrderOncePerTableEntry)
{
    const QStringList present = {QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyACM1"),
                                 QStringLiteral("/dev/ttyACM0")};
    const std::vector<SerialPortEntry> table = {
        {0, QStringLiteral("/dev/ttyACM0"), {}, {}},
        {1, QStringLiteral("/dev/ttyACM1"), {}, {}},
        {0, QStringLiteral("/dev/ttyACM0"), {}, {}},
        {9, QStringLiteral("/dev/ttyUSB9"), {}, {}},
    };
    EXPECT_EQ(PS::PortNameList(present, &table),
              QStringList({QStringLiteral("/dev/ttyACM1"), QStringLiteral("/dev/ttyACM0"),
                           QStringLiteral("/dev/ttyACM0")}));
    // A null table means no filtering, unlike a table without matching rows, where no port would
    // match.
    EXPECT_EQ(PS::PortNameList(present, nullptr), present);
}

} // namespace
