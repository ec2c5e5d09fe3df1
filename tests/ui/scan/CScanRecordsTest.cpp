// The connection parameters of the next candidate of a round, and what a match records.

#include "ui/scan/CScanRecords.h"

#include <gtest/gtest.h>

#include "comm/CCommunicationController.h"

namespace CC = CCommunicationController;
namespace SR = CScanRecords;

namespace {
// These tests work on values in memory, with no device or connection. The parameter functions take
// the current parameters and a round state, and return a changed copy for the next candidate, or
// no parameters when an entry is missing or a number cannot be read. The last argument chooses the
// source: false takes the remembered devices, true the network being scanned. RecordMatch then
// writes a match into the scanned entry and appends a copy to the view list. The helpers build
// entries whose numbers are texts, so the conversion is tested too.
DeviceRS485 Rs485(const QString& port, const QString& address, const QString& baud = QStringLiteral("4"),
                  const QString& parity = QStringLiteral("0"), const QString& stopBits = QStringLiteral("1"))
{
    DeviceRS485 entry;
    entry.COM = port;
    entry.ModbusAddress = address;
    entry.Baudrate = baud;
    entry.Parity = parity;
    entry.StopBits = stopBits;
    entry.ConnectionName = QStringLiteral("line ") + port;
    return entry;
}

// The timeout is part of a TCP entry, unlike an RS485 entry, so a TCP candidate brings its own.
DeviceTCP Tcp(const QString& ip, const QString& address, const QString& port = QStringLiteral("502"),
              const QString& protocol = QStringLiteral("1"), const QString& timeout = QStringLiteral("800"))
{
    DeviceTCP entry;
    entry.IpUrl = ip;
    entry.ModbusAddress = address;
    entry.Port = port;
    entry.Protocol = protocol;
    entry.Timeout = timeout;
    entry.ConnectionName = QStringLiteral("net ") + ip;
    return entry;
}

// The values are markers unlike those of the entries, so a test can tell a field that was replaced
// from one that was carried over, such as the timeout of 1234.
ParametersCommunication Current()
{
    ParametersCommunication parameters;
    parameters.Port = "/dev/ttyOLD";
    parameters.Timeout = 1234;
    parameters.IpUrl = QStringLiteral("10.0.0.9");
    parameters.IpUrlAnsi = "10.0.0.9";
    parameters.BaudRateIndex = 1;
    return parameters;
}

// The identification is filled through a temporary Device and then handed to the full constructor
// together with the product name.
Device Described(uint16_t identifier, const QString& product)
{
    Device device;
    device.SetIdentification(identifier, 100, 1, 7, 0);
    return Device(
        device.GetIdentification(),
        About(product, product, QString(), QString(), QString(), QString(), QString(), false, QString()),
        QString(), QString(), DeviceRegisters(), Communication(), AfterReadRule(), RackDimensions(),
        LocalModulesList(), RegisterBlockArrays(), CompatibleModules(), ModuleChannels(), RegisterFields(),
        MakeSharedStringList());
}

TEST(ScanParametersTest, RememberedRs485DeviceGivesItsPortAndSettings)
{
    const std::vector<DeviceRS485> remembered = {
        Rs485(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("3")),
        Rs485(QStringLiteral("/dev/serial/by-id/usb-Karvo_KC480-if00"), QStringLiteral("12"),
              QStringLiteral("7"), QStringLiteral("2"), QStringLiteral("0"))};
    SR::TRoundState<DeviceRS485> state;
    state.remembered = &remembered;
    // The second entry differs from the first in port, address, baud rate, parity and stop bits,
    // so taking the wrong index would fail on each of them.
    state.deviceIndex = 1;
    const SR::TScanParameters result = SR::Rs485ScanParameters(Current(), state, false);
    ASSERT_TRUE(result.parameters);
    const ParametersCommunication& p = *result.parameters;
    EXPECT_EQ(p.Port, "/dev/serial/by-id/usb-Karvo_KC480-if00"); // a long by-id path is kept whole
    EXPECT_EQ(p.ProtocolType, CC::kProtocolSerial);
    EXPECT_EQ(p.DataBits, 8);
    EXPECT_EQ(p.BaudRateIndex, 7);
    EXPECT_EQ(p.Parity, 2);
    EXPECT_EQ(p.StopBits, 0);
    EXPECT_EQ(p.Address, 12);
    EXPECT_EQ(p.Timeout, 1234); // not changed for RS485
    EXPECT_FALSE(result.parameterError);
}

TEST(ScanParametersTest, RangeModeTakesTheNetworksSettingsAndTheAddressAsked)
{
    // The network's address text is a range and not a number, so the address must come from
    // currentAddress.
    const DeviceRS485 network =
        Rs485(QStringLiteral("/dev/ttyUSB1"), QStringLiteral("1-20"), QStringLiteral("3"));
    // Three sources are mixed: the port comes from this record, the address 9 from the state, and
    // baud index 3 from the network. The record's own address 5 and baud index 4 must not appear.
    const std::vector<DeviceRS485> addresses = {Rs485(QStringLiteral("/dev/ttyUSB2"), QStringLiteral("5"))};
    SR::TRoundState<DeviceRS485> state;
    state.rangeMode = true;
    state.currentAddress = 9;
    state.currentNetwork = &network;
    state.networkAddresses = &addresses;
    state.addressIndex = 0;
    SR::TScanParameters result = SR::Rs485ScanParameters(Current(), state, true);
    ASSERT_TRUE(result.parameters);
    EXPECT_EQ(result.parameters->Port, "/dev/ttyUSB2");
    EXPECT_EQ(result.parameters->Address, 9);
    EXPECT_EQ(result.parameters->BaudRateIndex, 3);
    EXPECT_FALSE(result.parameterError);

    // The list holds one record, so index 4 is past its end. Parameters are still returned, which
    // lets the round go on while the error is reported separately.
    state.addressIndex = 4; // no such record: the network's own port, and the error is raised
    result = SR::Rs485ScanParameters(Current(), state, true);
    ASSERT_TRUE(result.parameters);
    EXPECT_EQ(result.parameters->Port, "/dev/ttyUSB1");
    EXPECT_TRUE(result.parameterError);

    state.newConnectionFlag = true; // the editor's rescan takes the network's port without an error
    result = SR::Rs485ScanParameters(Current(), state, true);
    EXPECT_EQ(result.parameters->Port, "/dev/ttyUSB1");
    EXPECT_FALSE(result.parameterError);
}

TEST(ScanParametersTest, NumberThatIsNoNumberOrMissingEntryStoresNothing)
{
    const std::vector<DeviceRS485> remembered = {
        Rs485(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("x3")),
        Rs485(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("3"), QStringLiteral("fast"))};
    SR::TRoundState<DeviceRS485> state;
    state.remembered = &remembered;
    // Index 0 has a bad address, index 1 a bad baud rate, 2 is just past the end and -1 before the
    // start. In each case the whole result is withheld, so no half-filled parameters can be
    // stored. The index is printed to show which case failed.
    for (const int index : {0, 1, 2, -1}) {
        state.deviceIndex = index;
        EXPECT_FALSE(SR::Rs485ScanParameters(Current(), state, false).parameters) << index;
    }
    const std::vector<DeviceTCP> tcp = {
        Tcp(QStringLiteral("10.0.0.1"), QStringLiteral("1"), QStringLiteral(""))};
    SR::TRoundState<DeviceTCP> tcpState;
    tcpState.remembered = &tcp;
    EXPECT_FALSE(SR::TcpScanParameters(Current(), tcpState, false).parameters);
}

TEST(ScanParametersTest, TcpCandidateSetsTheEightBitAddressAndClearsThePort)
{
    const std::vector<DeviceTCP> addresses = {Tcp(QStringLiteral("192.168.1.20"), QStringLiteral("7"))};
    SR::TRoundState<DeviceTCP> state;
    state.networkAddresses = &addresses;
    const SR::TScanParameters result = SR::TcpScanParameters(Current(), state, true);
    ASSERT_TRUE(result.parameters);
    const ParametersCommunication& p = *result.parameters;
    // Current() supplies a serial port, so an empty one here shows that it was cleared and not
    // merely never set.
    EXPECT_TRUE(p.Port.isEmpty());
    EXPECT_EQ(p.ProtocolType, CC::kProtocolTcp);
    EXPECT_EQ(p.IpUrlAnsi, "192.168.1.20");
    EXPECT_EQ(p.IpUrl, QStringLiteral("10.0.0.9")); // the text form keeps its value
    EXPECT_EQ(p.Address, 7);
    EXPECT_EQ(p.TcpPort, 502);
    EXPECT_EQ(p.TcpProtocolType, 1);
    // The entry's 800 replaces the current 1234, whereas the serial candidate keeps the current
    // timeout.
    EXPECT_EQ(p.Timeout, 800);

    const DeviceTCP network = Tcp(QStringLiteral("host.example"), QStringLiteral("1-9"),
                                  QStringLiteral("5020"), QStringLiteral("0"), QStringLiteral("300"));
    SR::TRoundState<DeviceTCP> range;
    // Single mode gets no address list: host, port and the other settings come from the network,
    // and the address 4 from the state, because the text 1-9 is not a number.
    range.singleMode = true;
    range.currentNetwork = &network;
    range.currentAddress = 4;
    const SR::TScanParameters single = SR::TcpScanParameters(Current(), range, true);
    ASSERT_TRUE(single.parameters);
    EXPECT_EQ(single.parameters->Address, 4);
    EXPECT_EQ(single.parameters->TcpPort, 5020);
    EXPECT_EQ(single.parameters->IpUrlAnsi, "host.example");
}

TEST(ScanParametersTest, BluetoothTakesAddressOneAndNoPort)
{
    const ParametersCommunication p = SR::BleScanParameters(Current());
    EXPECT_EQ(p.ProtocolType, CC::kProtocolBle);
    EXPECT_EQ(p.Address, 1);
    EXPECT_TRUE(p.Port.isEmpty());
    // The Bluetooth candidate has no entry to draw on, so the current timeout is carried over.
    EXPECT_EQ(p.Timeout, 1234);
}

TEST(RecordMatchTest, RecordsIntoTheScannedEntryAndAppendsItsCopy)
{
    std::vector<DeviceRS485> addresses = {Rs485(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("1")),
                                          Rs485(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("2"))};
    std::vector<DeviceRS485> viewList = {Rs485(QStringLiteral("/dev/ttyUSB9"), QStringLiteral("9"))};
    const ParametersCommunication parameters = Current();
    // The network argument is blank because the entry at index 1 exists and is used instead; the
    // address 2 in the results shows this.
    const DeviceRS485 recorded = SR::RecordMatch(
        addresses, 1, DeviceRS485(), Described(480, QStringLiteral("KC480")), parameters, viewList);
    EXPECT_TRUE(addresses.at(1).Found);
    EXPECT_EQ(addresses.at(1).DeviceID, QStringLiteral("480"));
    EXPECT_EQ(addresses.at(1).DeviceName, QStringLiteral("KC480"));
    EXPECT_EQ(addresses.at(1).Parameters, parameters);
    EXPECT_EQ(addresses.at(1).ModbusAddress, QStringLiteral("2"));
    EXPECT_FALSE(addresses.at(0).Found);
    // The view list grows from one to two entries. The match is appended at its end, since the
    // index refers to the list of scanned addresses and not to this one.
    ASSERT_EQ(viewList.size(), 2U);
    EXPECT_FALSE(viewList.at(0).Found); // the view list's own entry at that index is left alone
    EXPECT_EQ(viewList.at(1).ModbusAddress, QStringLiteral("2"));
    // The returned value carries the recorded data too, so a caller can use it without looking the
    // entry up again.
    EXPECT_EQ(recorded.DeviceID, QStringLiteral("480"));
}

TEST(RecordMatchTest, MissingEntryRecordsTheNetworkAtTheAddressAskedWithoutWritingOutOfRange)
{
    std::vector<DeviceTCP> addresses;
    std::vector<DeviceTCP> viewList;
    DeviceTCP network = Tcp(QStringLiteral("10.0.0.5"), QStringLiteral("7"));
    // Index 3 into an empty list has no entry to update, so the network passed in becomes the
    // basis of the record. The address list stays empty, and the match still reaches the view list
    // and the return value.
    const DeviceTCP recorded =
        SR::RecordMatch(addresses, 3, network, Described(210, QStringLiteral("KT210")), Current(), viewList);
    EXPECT_TRUE(addresses.empty());
    ASSERT_EQ(viewList.size(), 1U);
    EXPECT_TRUE(viewList.at(0).Found);
    EXPECT_EQ(viewList.at(0).IpUrl, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(viewList.at(0).DeviceName, QStringLiteral("KT210"));
    EXPECT_EQ(recorded.DeviceID, QStringLiteral("210"));
}

TEST(ScanRecordsTest, BluetoothRecordCarriesTheFixedProductName)
{
    const DeviceBLE record =
        SR::BleRecord(QStringLiteral("Gateway"), Described(96, QStringLiteral("Q")), Current());
    // The description's product is named Q, yet the record holds the fixed text, including its
    // trailing space, so a comparison against it must keep that space.
    EXPECT_EQ(record.ProductName, QStringLiteral("Q40M12 "));
    // The device name comes from the first argument and not from the description.
    EXPECT_EQ(record.DeviceName, QStringLiteral("Gateway"));
}

// Port and product together identify a device. Repeating both is refused and leaves the list
// unchanged, while a new port with the same product, or a new product on a known port, is added:
// four calls give three entries.
TEST(ScanRecordsTest, UsbDeviceIsListedOncePerPortAndProduct)
{
    std::vector<DevicesUSB> found;
    EXPECT_TRUE(SR::AddUsbDevice(found, {QStringLiteral("/dev/ttyACM0"), QStringLiteral("KC480"), {}, {}}));
    EXPECT_FALSE(SR::AddUsbDevice(found, {QStringLiteral("/dev/ttyACM0"), QStringLiteral("KC480"), {}, {}}));
    EXPECT_TRUE(SR::AddUsbDevice(found, {QStringLiteral("/dev/ttyACM1"), QStringLiteral("KC480"), {}, {}}));
    EXPECT_TRUE(SR::AddUsbDevice(found, {QStringLiteral("/dev/ttyACM0"), QStringLiteral("KR800"), {}, {}}));
    EXPECT_EQ(found.size(), 3U);
}
} // namespace
