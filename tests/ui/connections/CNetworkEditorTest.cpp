// The network editor's checks, the records it builds and the loading of a saved network.

#include "ui/connections/CNetworkEditor.h"

#include <functional>

#include <gtest/gtest.h>

namespace NE = CNetworkEditor;

namespace {
// A valid new scan network. Each check row changes what it needs from here, so a base that failed
// a check itself would hide the field under test.
NE::TNetworkFields Rs485Fields()
{
    NE::TNetworkFields f;
    f.medium = NE::kMediumRs485;
    // Entry 0 is the item for a new network; the saved networks start at 1. The selected
    // connection is a position in this list.
    f.connectionEntries = {QStringLiteral("New network"), QStringLiteral("Line A"), QStringLiteral("Line B")};
    f.selectedConnection = 0;
    f.connectionName = QStringLiteral("Line C");
    f.port = QStringLiteral("/dev/ttyUSB0");
    return f;
}

// Keeps the serial port and the connection name of the base, so TCP tests can show which leftover
// serial values are ignored.
NE::TNetworkFields TcpFields()
{
    NE::TNetworkFields f = Rs485Fields();
    f.medium = NE::kMediumTcp;
    f.ipUrl = QStringLiteral("10.0.0.20");
    return f;
}

struct TCheckCase
{
    const char* name;
    // A function, not a finished value: the fields are built when the test runs, anew on each
    // call.
    std::function<NE::TNetworkFields()> fields;
    NE::TField expected;
    // The rows set these three flags by position. Two values, false and true, mark a bad device
    // path; three, false, false and true, mark a taken name. A flag inserted between them would
    // silently change the meaning of existing rows.
    bool notANumber = false;
    bool notADevicePath = false;
    bool nameTaken = false;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TCheckCase& row, std::ostream* os) { *os << row.name; }

// Takes the fields by value, so the change lands in a copy and the result can be used inside a
// single expression.
NE::TNetworkFields With(NE::TNetworkFields f, const std::function<void(NE::TNetworkFields&)>& change)
{
    change(f);
    return f;
}

// Turns the scan off and clears the name on purpose: a single address needs no name, so the rows
// using this reach the address check. A medium other than RS485 gives the TCP base.
NE::TNetworkFields Single(const char* address, int medium = NE::kMediumRs485)
{
    return With(medium == NE::kMediumRs485 ? Rs485Fields() : TcpFields(), [address](NE::TNetworkFields& f) {
        f.scanType = false;
        f.connectionName.clear();
        f.address = QString::fromLatin1(address);
    });
}

// The limits are passed as text so that rows can also give something that is no number. The scan
// type is left as in the base.
NE::TNetworkFields RangeFields(const char* minimum, const char* maximum)
{
    return With(Rs485Fields(), [minimum, maximum](NE::TNetworkFields& f) {
        f.scanMin = QString::fromLatin1(minimum);
        f.scanMax = QString::fromLatin1(maximum);
    });
}

// Many rows sit on both sides of a limit. Single addresses pass at 247 and at 255 but fail at 0,
// 248 and 254; timeouts pass from 100 to 10000; TCP ports pass from 1 to 65535. Text that is no
// number fails on the same field, with notANumber set as well.
const TCheckCase kCheckCases[] = {
    {"NewScanNetworkPasses", Rs485Fields, NE::TField::None},
    {"NameOfOneBlankPasses",
     [] { return With(Rs485Fields(), [](auto& f) { f.connectionName = QStringLiteral(" "); }); },
     NE::TField::None},
    {"EmptyNameRefused", [] { return With(Rs485Fields(), [](auto& f) { f.connectionName.clear(); }); },
     NE::TField::ConnectionName},
    {"NameOfOtherNetworkRefused",
     [] {
         // Line A is entry 1 while entry 2 is selected, so the name belongs to another network. An
         // exact match like this leaves nameTaken unset; that flag marks a name that differs in
         // case alone.
         return With(Rs485Fields(), [](auto& f) {
             f.selectedConnection = 2;
             f.connectionName = QStringLiteral("Line A");
         });
     },
     NE::TField::ConnectionName},
    {"UnchangedNameOfSelectedNetworkPasses",
     [] {
         // The same selection with its own name: a network may be saved again under the name it
         // already has.
         return With(Rs485Fields(), [](auto& f) {
             f.selectedConnection = 2;
             f.connectionName = QStringLiteral("Line B");
         });
     },
     NE::TField::None},
    {"NameOfNewNetworkEntryRefused",
     [] {
         // The text of entry 0 cannot be used as a name, whichever network is selected here.
         return With(Rs485Fields(), [](auto& f) {
             f.selectedConnection = 1;
             f.connectionName = QStringLiteral("New network");
         });
     },
     NE::TField::ConnectionName},
    // The networks file does not tell section names apart by case: saving would replace Line A.
    {"NameOfOtherNetworkInOtherCaseRefused",
     [] { return With(Rs485Fields(), [](auto& f) { f.connectionName = QStringLiteral("line a"); }); },
     NE::TField::ConnectionName, false, false, true},
    {"NameOfNewNetworkEntryInOtherCasePasses",
     [] {
         // Against entry 0 the comparison respects case, unlike the one against the saved
         // networks: new network passes where line a is refused.
         return With(Rs485Fields(), [](auto& f) {
             f.selectedConnection = 1;
             f.connectionName = QStringLiteral("new network");
         });
     },
     NE::TField::None},
    {"SingleAddress247", [] { return Single("247"); }, NE::TField::None},
    {"SingleAddress255", [] { return Single("255"); }, NE::TField::None},
    {"SingleAddress0", [] { return Single("0"); }, NE::TField::Address},
    {"SingleAddress248", [] { return Single("248"); }, NE::TField::Address},
    {"SingleAddress254", [] { return Single("254"); }, NE::TField::Address},
    {"SingleAddressEmpty", [] { return Single(""); }, NE::TField::Address, true},
    {"SingleIgnoresEmptyName", [] { return Single("7"); }, NE::TField::None},
    {"Range255To255", [] { return RangeFields("255", "255"); }, NE::TField::None},
    {"RangeMinimumAboveMaximum", [] { return RangeFields("10", "5"); }, NE::TField::ScanMin},
    {"RangeMinimumZero", [] { return RangeFields("0", "5"); }, NE::TField::ScanMin},
    {"RangeMaximum250", [] { return RangeFields("1", "250"); }, NE::TField::ScanMax},
    {"RangeMinimumText", [] { return RangeFields("a", "5"); }, NE::TField::ScanMin, true},
    {"RangeMaximumText", [] { return RangeFields("1", "x"); }, NE::TField::ScanMax, true},
    {"Timeout100", [] { return With(Rs485Fields(), [](auto& f) { f.timeout = QStringLiteral("100"); }); },
     NE::TField::None},
    {"Timeout10000", [] { return With(Rs485Fields(), [](auto& f) { f.timeout = QStringLiteral("10000"); }); },
     NE::TField::None},
    {"Timeout99", [] { return With(Rs485Fields(), [](auto& f) { f.timeout = QStringLiteral("99"); }); },
     NE::TField::Timeout},
    {"Timeout10001", [] { return With(Rs485Fields(), [](auto& f) { f.timeout = QStringLiteral("10001"); }); },
     NE::TField::Timeout},
    {"TimeoutEmpty", [] { return With(Rs485Fields(), [](auto& f) { f.timeout.clear(); }); },
     NE::TField::Timeout, true},
    {"TcpPasses", TcpFields, NE::TField::None},
    {"TcpIpOfSevenCharacters",
     [] { return With(TcpFields(), [](auto& f) { f.ipUrl = QStringLiteral("1.2.3.4"); }); },
     NE::TField::None},
    {"TcpIpOfSixCharacters",
     [] { return With(TcpFields(), [](auto& f) { f.ipUrl = QStringLiteral("1.2.34"); }); },
     NE::TField::IpUrl},
    {"TcpTimeout99", [] { return With(TcpFields(), [](auto& f) { f.tcpTimeout = QStringLiteral("99"); }); },
     NE::TField::TcpTimeout},
    {"TcpPort1", [] { return With(TcpFields(), [](auto& f) { f.tcpPort = QStringLiteral("1"); }); },
     NE::TField::None},
    {"TcpPort65535", [] { return With(TcpFields(), [](auto& f) { f.tcpPort = QStringLiteral("65535"); }); },
     NE::TField::None},
    {"TcpPort0", [] { return With(TcpFields(), [](auto& f) { f.tcpPort = QStringLiteral("0"); }); },
     NE::TField::TcpPort},
    {"TcpPort65536", [] { return With(TcpFields(), [](auto& f) { f.tcpPort = QStringLiteral("65536"); }); },
     NE::TField::TcpPort},
    {"TcpIgnoresSerialTimeout",
     [] { return With(TcpFields(), [](auto& f) { f.timeout = QStringLiteral("5"); }); }, NE::TField::None},
    // Ports are typed device paths.
    {"PseudoTerminalPort", [] { return With(Rs485Fields(), [](auto& f) { f.port = "/dev/pts/7"; }); },
     NE::TField::None},
    {"ByIdPort",
     [] { return With(Rs485Fields(), [](auto& f) { f.port = "/dev/serial/by-id/usb-Maker_RS485-if00"; }); },
     NE::TField::None},
    {"WindowsPortName", [] { return With(Rs485Fields(), [](auto& f) { f.port = "COM3"; }); },
     NE::TField::Port, false, true},
    {"EmptyPort", [] { return With(Rs485Fields(), [](auto& f) { f.port.clear(); }); }, NE::TField::Port,
     false, true},
    {"DeviceFolderOnly", [] { return With(Rs485Fields(), [](auto& f) { f.port = "/dev/"; }); },
     NE::TField::Port, false, true},
    {"PortWithBlank", [] { return With(Rs485Fields(), [](auto& f) { f.port = "/dev/tty USB0"; }); },
     NE::TField::Port, false, true},
    {"RelativePath", [] { return With(Rs485Fields(), [](auto& f) { f.port = "ttyUSB0"; }); },
     NE::TField::Port, false, true},
    {"PortCheckedBeforeTimeout",
     [] {
         // Both values are bad, since 5 is below the lowest timeout of 100. The port has to be the
         // field reported.
         return With(Rs485Fields(), [](auto& f) {
             f.port = "x";
             f.timeout = "5";
         });
     },
     NE::TField::Port, false, true},
    {"TcpIgnoresSerialPort", [] { return With(TcpFields(), [](auto& f) { f.port.clear(); }); },
     NE::TField::None},
    {"NameCheckedBeforeRange",
     [] { return With(RangeFields("10", "5"), [](auto& f) { f.connectionName.clear(); }); },
     NE::TField::ConnectionName},
};

class CNetworkEditorCheckTest : public ::testing::TestWithParam<TCheckCase>
{
};
} // namespace

// One field is reported per check, so the order of the checks decides what the user sees first.
// Two rows with two bad fields each fix parts of it: port before timeout, and name before scan
// range.
TEST_P(CNetworkEditorCheckTest, StopsAtTheFirstFailingField)
{
    const NE::TApplyCheck check = NE::CheckApply(GetParam().fields());
    EXPECT_EQ(check.field, GetParam().expected);
    EXPECT_EQ(check.notANumber, GetParam().notANumber);
    EXPECT_EQ(check.notADevicePath, GetParam().notADevicePath);
    EXPECT_EQ(check.nameTaken, GetParam().nameTaken);
    if (check.nameTaken) {
        // The text carries the saved spelling Line A, not the typed line a, so a message can name
        // the network that would be replaced.
        EXPECT_EQ(check.text, QStringLiteral("Line A"));
    }
    if (check.notADevicePath) {
        // The refused port comes back exactly as typed, also when it is empty.
        EXPECT_EQ(check.text, GetParam().fields().port);
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, CNetworkEditorCheckTest, ::testing::ValuesIn(kCheckCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CNetworkEditorTest, BuildsTheRs485RecordOfAScanNetwork)
{
    NE::TNetworkFields f = RangeFields("3", "40");
    f.port = QStringLiteral("/dev/ttyUSB12");
    // The record takes list positions, not baud rates or parities: as text in its own fields, and
    // for the baud rate also as a number in Parameters.
    f.baudRateIndex = 7;
    f.parityIndex = 2;
    f.stopBitsIndex = 1;
    f.timeout = QStringLiteral("800");
    f.groupList = {QStringLiteral("All"), QStringLiteral("Plant")};
    f.groupIndex = 1;
    const DeviceRS485 r = NE::BuildRs485Record(f);
    EXPECT_EQ(r.ConnectionName, QStringLiteral("Line C"));
    EXPECT_EQ(r.COM, QStringLiteral("/dev/ttyUSB12"));
    // Minimum and maximum are joined with a dash into one text. Loading a saved network splits the
    // same form again.
    EXPECT_EQ(r.ModbusAddress, QStringLiteral("3-40"));
    EXPECT_EQ(r.Baudrate, QStringLiteral("7"));
    EXPECT_EQ(r.DataBits, QStringLiteral("0"));
    EXPECT_EQ(r.Parity, QStringLiteral("2"));
    EXPECT_EQ(r.StopBits, QStringLiteral("1"));
    EXPECT_EQ(r.Group, QStringLiteral("Plant"));
    EXPECT_EQ(r.DeviceName, QStringLiteral("Device"));
    // The type is 1 for a scan and 0 for a single address, as the next test shows.
    EXPECT_EQ(r.ConnectionType, QStringLiteral("1"));
    EXPECT_EQ(r.Timeout, QStringLiteral("800"));
    EXPECT_EQ(r.Parameters.Port, QByteArray("/dev/ttyUSB12"));
    EXPECT_EQ(r.Parameters.BaudRateIndex, 7);
    EXPECT_EQ(r.Parameters.Timeout, 800);
    // For a range, Parameters holds its first address: 3 out of 3-40.
    EXPECT_EQ(r.Parameters.Address, 3);
    EXPECT_EQ(r.Parameters.ProtocolType, 0);
    EXPECT_TRUE(r.Parameters.IpUrl.isEmpty());
}

TEST(CNetworkEditorTest, SingleAddressHasNoNameAndNoGroupEntryZero)
{
    NE::TNetworkFields f = Single("17");
    // A name left over in the field must not reach the record while the scan is off.
    f.connectionName = QStringLiteral("ignored");
    const DeviceRS485 r = NE::BuildRs485Record(f);
    EXPECT_TRUE(r.ConnectionName.isEmpty());
    EXPECT_EQ(r.ModbusAddress, QStringLiteral("17"));
    EXPECT_EQ(r.ConnectionType, QStringLiteral("0"));
    EXPECT_EQ(r.Parameters.Address, 17);
    EXPECT_TRUE(r.Group.isEmpty());
}

// The first fields are input, the last three the expected record values.
struct TGatewayCase
{
    const char* name;
    const char* ip;
    const char* port;
    bool scan;
    const char* address;
    int tcpPort;
    // The address text expected in Parameters. It differs from the typed one where leading zeros
    // are removed.
    const char* ansiIp;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TGatewayCase& row, std::ostream* os) { *os << row.name; }

// IP and port must both match before the address is replaced. The padded row matches after its
// leading zeros are dropped, so a single address becomes 255 and a scan becomes 255-255. With port
// 502 the same padded IP does not match: the address stays 7 and even the zeros stay.
const TGatewayCase kGatewayCases[] = {
    {"PaddedSingle", "192.168.004.001", "49152", false, "255", 49152, "192.168.4.1"},
    {"PlainScan", "192.168.4.1", "49152", true, "255-255", 49152, "192.168.4.1"},
    {"OtherPortKeepsAddress", "192.168.004.001", "502", false, "7", 502, "192.168.004.001"},
    {"OtherIpKeepsAddress", "192.168.4.10", "49152", false, "7", 49152, "192.168.4.10"},
};

class CNetworkEditorGatewayTest : public ::testing::TestWithParam<TGatewayCase>
{
};

TEST_P(CNetworkEditorGatewayTest, FixedAddressGatewayIsReachedAt255)
{
    const TGatewayCase& c = GetParam();
    NE::TNetworkFields f = TcpFields();
    f.ipUrl = QString::fromLatin1(c.ip);
    f.tcpPort = QString::fromLatin1(c.port);
    f.scanType = c.scan;
    // Each row gets address 7 and the range 7-9, so an expected 255 can come from the replacement
    // alone.
    f.address = QStringLiteral("7");
    f.scanMin = QStringLiteral("7");
    f.scanMax = QStringLiteral("9");
    f.protocolIndex = 1;
    const DeviceTCP r = NE::BuildTcpRecord(f);
    EXPECT_EQ(r.ModbusAddress, QString::fromLatin1(c.address));
    EXPECT_EQ(r.Parameters.TcpPort, c.tcpPort);
    EXPECT_EQ(r.Parameters.IpUrlAnsi, QByteArray(c.ansiIp));
    // The record keeps IP and port as typed, zeros included; the shortened form goes into
    // Parameters only.
    EXPECT_EQ(r.IpUrl, QString::fromLatin1(c.ip));
    EXPECT_EQ(r.Port, QString::fromLatin1(c.port));
    EXPECT_EQ(r.Parameters.ProtocolType, 1);
    EXPECT_EQ(r.Parameters.TcpProtocolType, 1);
    // Stays 0 in every row, also for the single address 7. The RS485 record differs here, as it
    // puts the address into Parameters.
    EXPECT_EQ(r.Parameters.Address, 0);
    EXPECT_EQ(r.Parameters.BaudRateIndex, 7);
    EXPECT_EQ(r.Parameters.DataBits, 8);
    EXPECT_EQ(r.Parameters.Parity, 2);
    // The fields still carry the serial port of the RS485 base, so an empty value shows that it is
    // not copied.
    EXPECT_TRUE(r.Parameters.Port.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Addresses, CNetworkEditorGatewayTest, ::testing::ValuesIn(kGatewayCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CNetworkEditorTest, LoadingASavedNetworkFillsTheFieldsAndLocksTheType)
{
    DeviceRS485 saved;
    saved.ConnectionName = QStringLiteral("Line B");
    saved.COM = QStringLiteral("/dev/ttyUSB105");
    saved.ModbusAddress = QStringLiteral("20-30");
    saved.Baudrate = QStringLiteral("3");
    saved.Parity = QStringLiteral("1");
    saved.StopBits = QStringLiteral("1");
    saved.Group = QStringLiteral("First");
    saved.ConnectionType = QStringLiteral("1");
    saved.Timeout = QStringLiteral("700");
    NE::TNetworkFields f = Rs485Fields();
    f.groupList = {QStringLiteral("All"), QStringLiteral("First"), QStringLiteral("Second")};
    // The selection counts the new-network entry, so selection 2 is the second record of the
    // vector. The blank record before it would be loaded instead if that shift were forgotten.
    const NE::TLoadResult result = NE::LoadRs485Network(
        f, {DeviceRS485(), saved}, 2, {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyUSB105")});
    EXPECT_TRUE(result.complete);
    // After a complete load the type is locked; the failed load further down leaves it open.
    EXPECT_TRUE(result.typeLocked);
    EXPECT_EQ(f.connectionName, QStringLiteral("Line B"));
    EXPECT_EQ(f.port, QStringLiteral("/dev/ttyUSB105"));
    EXPECT_EQ(f.groupIndex, 1) << "the first group is entry 1, not the no-group entry";
    EXPECT_EQ(f.baudRateIndex, 3);
    EXPECT_EQ(f.parityIndex, 1);
    EXPECT_EQ(f.stopBitsIndex, 1);
    EXPECT_EQ(f.timeout, QStringLiteral("700"));
    // The saved 20-30 is split at the dash into the two scan fields.
    EXPECT_EQ(f.scanMin, QStringLiteral("20"));
    EXPECT_EQ(f.scanMax, QStringLiteral("30"));
    // The record it builds again is the saved one.
    const DeviceRS485 again = NE::BuildRs485Record(f);
    EXPECT_EQ(again.COM, saved.COM);
    EXPECT_EQ(again.ModbusAddress, saved.ModbusAddress);
}

// A group the list does not hold is not shown as the group selected before; the network keeps it.
TEST(CNetworkEditorTest, UnknownPortKeepsTheSelectionAndAnUnknownGroupIsKeptAsNoneShown)
{
    DeviceRS485 saved;
    saved.COM = QStringLiteral("7"); // a port number of another system's file, no device path
    saved.Group = QStringLiteral("Nobody");
    saved.ConnectionType = QStringLiteral("1");
    // These have to be numbers, since text that is no number stops a load before the later fields
    // are filled.
    saved.Baudrate = saved.Parity = saved.StopBits = QStringLiteral("0");
    NE::TNetworkFields f = Rs485Fields();
    f.groupList = {QStringLiteral("All"), QStringLiteral("First")};
    // A group is selected beforehand so that the test can tell a reset to 0 from a selection that
    // was left alone.
    f.groupIndex = 1;
    (void)NE::LoadRs485Network(f, {saved}, 1, {QStringLiteral("/dev/ttyUSB0")});
    // The saved 7 is no device path, so the port chosen before stays.
    EXPECT_EQ(f.port, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(f.groupIndex, 0);
    // The unknown name survives beside the index: building at entry 0 gives Nobody back, so saving
    // an unchanged network does not drop its group.
    EXPECT_EQ(NE::BuildRs485Record(f).Group, QStringLiteral("Nobody"));
    f.groupIndex = 1; // the user picks a group
    // A picked group takes precedence over the name kept from the load.
    EXPECT_EQ(NE::BuildRs485Record(f).Group, QStringLiteral("First"));
}

TEST(CNetworkEditorTest, ASavedDevicePathIsLoadedEvenWhenNotListed)
{
    // A network saved with a typed path (a pseudo-terminal) keeps its port when picked again.
    DeviceRS485 saved;
    saved.COM = QStringLiteral("/dev/pts/4");
    saved.ConnectionType = QStringLiteral("1");
    saved.Baudrate = saved.Parity = saved.StopBits = QStringLiteral("0");
    NE::TNetworkFields f = Rs485Fields();
    (void)NE::LoadRs485Network(f, {saved}, 1, {QStringLiteral("/dev/ttyS0")});
    // A saved value that is a device path is taken over even though the list of present ports
    // lacks it. In the test above, 7 was not.
    EXPECT_EQ(f.port, QStringLiteral("/dev/pts/4"));
    EXPECT_EQ(NE::BuildRs485Record(f).COM, QStringLiteral("/dev/pts/4"));
}

TEST(CNetworkEditorTest, ANumberFieldThatIsNoNumberStopsTheLoad)
{
    DeviceTCP saved;
    saved.ConnectionType = QStringLiteral("1");
    // The protocol is read before the IP, so the load stops here and the IP below is not taken
    // over.
    saved.Protocol = QStringLiteral("x");
    saved.IpUrl = QStringLiteral("10.1.1.1");
    NE::TNetworkFields f = TcpFields();
    const NE::TLoadResult result = NE::LoadTcpNetwork(f, {saved}, 1);
    EXPECT_FALSE(result.complete);
    EXPECT_FALSE(result.typeLocked);
    // The offending text is returned so that the caller can show it.
    EXPECT_EQ(result.badText, QStringLiteral("x"));
    EXPECT_EQ(f.ipUrl, QStringLiteral("10.0.0.20")) << "fields after the bad one keep their values";
}

TEST(CNetworkEditorTest, PortListFallsBackWhenNoPortIsPresent)
{
    const QStringList fallback = NE::PortEntries({});
    // Without any port the list offers numbers 0 to 63, which makes 64 entries. As soon as one
    // port is present, the list holds the present ports alone, with none of these added.
    ASSERT_EQ(fallback.size(), 64);
    EXPECT_EQ(fallback.first(), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(fallback.last(), QStringLiteral("/dev/ttyUSB63"));
    EXPECT_EQ(NE::PortEntries({QStringLiteral("/dev/ttyACM0")}), QStringList{QStringLiteral("/dev/ttyACM0")});
}
