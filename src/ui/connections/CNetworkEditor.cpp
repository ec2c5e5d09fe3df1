/*
 * Checks what was typed for a network, turns it into an RS485 or TCP/IP record, and fills the
 * fields back from a saved record. CheckApply must pass before a Build function is called, because
 * the builders replace unreadable numbers with 0 instead of reporting them. The Load functions go
 * the other way and stop at the first number they cannot read, leaving earlier fields changed.
 * Both directions share the text forms of the record: list indexes as decimal numbers, "0" or "1"
 * for the type, and "min-max" for a scan range.
 */
#include "ui/connections/CNetworkEditor.h"

#include "services/IniFile.h"

namespace CNetworkEditor {
namespace {
// An empty, non-decimal or int-overflowing text gives nullopt, which callers can tell apart from a
// typed 0.
std::optional<int> Number(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Refuses 0 and the gap from 248 to 254.
bool IsAddress(int value)
{
    return (value >= kFirstAddress && value <= kLastAddress) || value == kGatewayAddress;
}

bool IsTimeout(int value) { return value >= kMinimumTimeoutMs && value <= kMaximumTimeoutMs; }

// The braces here and in NotANumber follow the member order of TApplyCheck: field, notANumber,
// notADevicePath, nameTaken, text. Reordering those bools would swap the messages without a
// compile error.
TApplyCheck Fail(TField field) { return {field, false, false, false, {}}; }

TApplyCheck NotANumber(TField field, const QString& text) { return {field, true, false, false, text}; }

// Index 0 returns unlistedGroup, so a network whose group is missing from the list keeps that
// group when it is applied again. An index outside the list gives an empty group.
QString GroupOf(const TNetworkFields& fields)
{
    if (fields.groupIndex >= 1 && fields.groupIndex < fields.groupList.size()) {
        return fields.groupList.at(fields.groupIndex);
    }
    return fields.groupIndex == 0 ? fields.unlistedGroup : QString();
}

// Joins the limits as typed, for example "1-247"; LoadRange takes the same form apart at the first
// dash.
QString AddressText(const TNetworkFields& fields)
{
    return fields.scanType ? fields.scanMin + QLatin1Char('-') + fields.scanMax : fields.address;
}

// Picks the entry whose index the text names; a text that is no number stops the load, an index
// outside the list keeps the selection.
bool SelectIndex(int& selection, const QString& text, int count, TLoadResult& result)
{
    const std::optional<int> index = Number(text);
    if (!index) {
        result.complete = false;
        result.badText = text;
        return false;
    }
    // With a count of 8, "9" leaves the selection alone but still returns true, so the load goes
    // on.
    if (*index >= 0 && *index < count) {
        selection = *index;
    }
    return true;
}

void LoadGroup(TNetworkFields& fields, const QString& group)
{
    fields.groupIndex = 0;
    fields.unlistedGroup = group;
    // Starts at 1 because entry 0 is not a group. An empty group name skips the search, so it
    // cannot match an empty entry.
    for (qsizetype j = 1; j < fields.groupList.size() && !group.isEmpty(); ++j) {
        if (fields.groupList.at(j) == group) {
            fields.groupIndex = static_cast<int>(j);
            fields.unlistedGroup.clear();
            break;
        }
    }
}

bool LoadType(TNetworkFields& fields, const QString& connectionType, TLoadResult& result)
{
    const std::optional<int> type = Number(connectionType);
    if (!type) {
        result.complete = false;
        result.badText = connectionType;
        return false;
    }
    // Numbers other than 0 and 1 keep the present type and do not stop the load.
    if (*type == 0) {
        fields.scanType = false;
    } else if (*type == 1) {
        fields.scanType = true;
    }
    return true;
}

void LoadRange(TNetworkFields& fields, const QString& modbusAddress)
{
    const qsizetype dash = modbusAddress.indexOf(QLatin1Char('-'));
    // "10-20" gives 10 and 20; a text without a dash leaves both limits as they were.
    if (dash >= 0) {
        fields.scanMin = modbusAddress.left(dash);
        fields.scanMax = modbusAddress.mid(dash + 1);
    }
}
} // namespace

bool IsDevicePath(const QString& text)
{
    static const QString kDeviceFolder = QStringLiteral("/dev/");
    // Refuses "/dev/" alone and a trailing slash, as in "/dev/serial/", since both name a folder.
    // The check looks at the text only, not at whether the port exists.
    if (!text.startsWith(kDeviceFolder) || text.size() == kDeviceFolder.size() || text.endsWith(QLatin1Char('/'))) {
        return false;
    }
    for (const QChar c : text) {
        if (c.isSpace() || !c.isPrint()) {
            return false;
        }
    }
    return true;
}

TApplyCheck CheckApply(const TNetworkFields& f)
{
    // Only a scan network has its name checked: for a single address the builders leave
    // ConnectionName empty.
    if (f.scanType) {
        if (f.connectionName.isEmpty()) {
            return Fail(TField::ConnectionName);
        }
        for (qsizetype i = 0; i < f.connectionEntries.size(); ++i) {
            // Skipping the selected entry lets a picked network keep its own name. Entry 0 is
            // compared as well, so the new-network text itself cannot be used as a name while
            // another entry is selected.
            if (i != f.selectedConnection && f.connectionEntries.at(i) == f.connectionName) {
                return Fail(TField::ConnectionName);
            }
        }
        // A network is kept in the section of its name, and the file does not tell names apart by case:
        // saving would overwrite the other network.
        for (qsizetype i = 1; i < f.connectionEntries.size(); ++i) {
            if (i != f.selectedConnection &&
                IniFile::SameSectionName(f.connectionEntries.at(i), f.connectionName)) {
                return {TField::ConnectionName, false, false, true, f.connectionEntries.at(i)};
            }
        }
    } else {
        const std::optional<int> address = Number(f.address);
        if (!address) {
            return NotANumber(TField::Address, f.address);
        }
        if (!IsAddress(*address)) {
            return Fail(TField::Address);
        }
    }
    if (f.scanType) {
        const std::optional<int> minimum = Number(f.scanMin);
        if (!minimum) {
            return NotANumber(TField::ScanMin, f.scanMin);
        }
        const std::optional<int> maximum = Number(f.scanMax);
        if (!maximum) {
            return NotANumber(TField::ScanMax, f.scanMax);
        }
        // The order is tested before the limits, so "20-10" stops at ScanMin although both are
        // valid addresses.
        if (*minimum > *maximum) {
            return Fail(TField::ScanMin);
        }
        if (!IsAddress(*minimum)) {
            return Fail(TField::ScanMin);
        }
        if (!IsAddress(*maximum)) {
            return Fail(TField::ScanMax);
        }
    }
    // Any other medium value is checked as TCP/IP. This branch returns by itself, so the TCP/IP
    // fields may hold anything while RS485 is chosen.
    if (f.medium == kMediumRs485) {
        if (!IsDevicePath(f.port)) {
            return {TField::Port, false, true, false, f.port};
        }
        const std::optional<int> timeout = Number(f.timeout);
        if (!timeout) {
            return NotANumber(TField::Timeout, f.timeout);
        }
        if (!IsTimeout(*timeout)) {
            return Fail(TField::Timeout);
        }
        return {};
    }
    if (f.ipUrl.size() < kMinimumIpUrlLength) {
        return Fail(TField::IpUrl);
    }
    const std::optional<int> timeout = Number(f.tcpTimeout);
    if (!timeout) {
        return NotANumber(TField::TcpTimeout, f.tcpTimeout);
    }
    if (!IsTimeout(*timeout)) {
        return Fail(TField::TcpTimeout);
    }
    const std::optional<int> port = Number(f.tcpPort);
    if (!port) {
        return NotANumber(TField::TcpPort, f.tcpPort);
    }
    if (*port < 1 || *port > 65535) {
        return Fail(TField::TcpPort);
    }
    return {};
}

// Writes the settings twice: as texts in the record and as numbers in its Parameters. A setting
// added to one side usually needs its counterpart on the other.
DeviceRS485 BuildRs485Record(const TNetworkFields& f)
{
    DeviceRS485 record;
    record.ConnectionName = f.scanType ? f.connectionName : QString();
    // The port is named by its device path wherever a port number would be kept.
    record.COM = f.port;
    record.ModbusAddress = AddressText(f);
    // The position in the baud rate list is stored, not the speed; LoadRs485Network reads it back
    // as an index.
    record.Baudrate = QString::number(f.baudRateIndex);
    record.DataBits = QStringLiteral("0");
    record.Parity = QString::number(f.parityIndex);
    record.StopBits = QString::number(f.stopBitsIndex);
    record.Group = GroupOf(f);
    record.DeviceName = QStringLiteral("Device");
    record.ConnectionType = f.scanType ? QStringLiteral("1") : QStringLiteral("0");
    record.Timeout = f.timeout;
    record.Found = false;
    ParametersCommunication& p = record.Parameters;
    p.Port = f.port.toUtf8();
    p.BaudRateIndex = f.baudRateIndex;
    p.DataBits = 0;
    p.Parity = f.parityIndex;
    p.StopBits = f.stopBitsIndex;
    p.Timeout = Number(f.timeout).value_or(0);
    // A scan takes its lower limit as the address, so "1-247" gives 1.
    p.Address = Number(f.scanType ? f.scanMin : f.address).value_or(0);
    p.ProtocolType = 0;
    return record;
}

DeviceTCP BuildTcpRecord(const TNetworkFields& f)
{
    DeviceTCP record;
    record.ConnectionName = f.scanType ? f.connectionName : QString();
    record.Protocol = QString::number(f.protocolIndex);
    record.IpUrl = f.ipUrl;
    record.Port = f.tcpPort;
    record.Group = GroupOf(f);
    record.DeviceName = QStringLiteral("Device");
    record.ConnectionType = f.scanType ? QStringLiteral("1") : QStringLiteral("0");
    record.Timeout = f.tcpTimeout;
    record.Found = false;
    ParametersCommunication& p = record.Parameters;
    p.BaudRateIndex = 7;
    p.DataBits = 8;
    p.Parity = 2;
    p.StopBits = 0;
    p.Timeout = Number(f.tcpTimeout).value_or(0);
    p.ProtocolType = 1;
    p.TcpProtocolType = f.protocolIndex;
    p.TcpPort = Number(f.tcpPort).value_or(0);
    p.IpUrlAnsi = f.ipUrl.toLocal8Bit();
    // Compares the texts exactly as typed: the gateway address with port "502" is an ordinary
    // device and keeps its own Modbus address.
    const bool gateway =
        (f.ipUrl == QLatin1String(kGatewayIp) || f.ipUrl == QLatin1String(kGatewayIpPadded)) &&
        f.tcpPort == QLatin1String(kGatewayPort);
    if (gateway) {
        // The typed address or range is replaced by 255. A scan still gets the two-part form, so
        // that LoadRange can split it on loading.
        record.ModbusAddress = f.scanType ? QStringLiteral("255-255") : QStringLiteral("255");
        p.TcpPort = kGatewayPortNumber;
        // The padded spelling is replaced by the plain one in Parameters, while record.IpUrl keeps
        // what was typed.
        p.IpUrlAnsi = kGatewayIp;
    } else {
        record.ModbusAddress = AddressText(f);
    }
    return record;
}

// k is a position in the connection list, where entry 0 is the new-network text, so network k is
// networks[k - 1].
TLoadResult LoadRs485Network(TNetworkFields& fields, const std::vector<DeviceRS485>& networks, int k,
                             const QStringList& portEntries)
{
    TLoadResult result;
    if (k == 0) {
        return result;
    }
    if (k < 0 || k > static_cast<int>(networks.size())) {
        return result;
    }
    const DeviceRS485& record = networks.at(k - 1);
    // The list text is preferred; the record's own name serves when the list is shorter than the
    // networks, as ConnectionEntries can cut it.
    fields.connectionName =
        k < fields.connectionEntries.size() ? fields.connectionEntries.at(k) : record.ConnectionName;
    LoadGroup(fields, record.Group);
    // A saved port that is neither listed nor a device path leaves the port field unchanged.
    if (portEntries.contains(record.COM) || IsDevicePath(record.COM)) {
        fields.port = record.COM;
    }
    // The chain stops at the first unreadable number. With Baudrate "abc" the name, group, port
    // and type are already loaded, while parity, stop bits, timeout and range keep their old
    // values and the type stays unlocked.
    if (!LoadType(fields, record.ConnectionType, result) ||
        !SelectIndex(fields.baudRateIndex, record.Baudrate, 8, result) ||
        !SelectIndex(fields.parityIndex, record.Parity, 3, result) ||
        !SelectIndex(fields.stopBitsIndex, record.StopBits, 2, result)) {
        return result;
    }
    fields.timeout = record.Timeout;
    LoadRange(fields, record.ModbusAddress);
    result.typeLocked = true;
    return result;
}

// Works as LoadRs485Network does, with the protocol as the only index; address, port and timeout
// are copied as texts and first checked by CheckApply.
TLoadResult LoadTcpNetwork(TNetworkFields& fields, const std::vector<DeviceTCP>& networks, int k)
{
    TLoadResult result;
    if (k <= 0 || k > static_cast<int>(networks.size())) {
        return result;
    }
    const DeviceTCP& record = networks.at(k - 1);
    fields.connectionName =
        k < fields.connectionEntries.size() ? fields.connectionEntries.at(k) : record.ConnectionName;
    LoadGroup(fields, record.Group);
    if (!LoadType(fields, record.ConnectionType, result) ||
        !SelectIndex(fields.protocolIndex, record.Protocol, 2, result)) {
        return result;
    }
    fields.ipUrl = record.IpUrl;
    fields.tcpPort = record.Port;
    fields.tcpTimeout = record.Timeout;
    LoadRange(fields, record.ModbusAddress);
    result.typeLocked = true;
    return result;
}

QStringList PortEntries(const QStringList& presentPorts)
{
    // The fallback names appear only when no port at all is present; they are never mixed with
    // real ones.
    QStringList entries = presentPorts.mid(0, kMaxListEntries);
    if (entries.isEmpty()) {
        for (int n = 0; n < kFallbackPortCount; ++n) {
            entries << QStringLiteral("/dev/ttyUSB") + QString::number(n);
        }
    }
    return entries;
}

// The limit applies to the names alone, so the result can hold 256 entries. Name i of the input
// lands at position i + 1, the numbering the Load functions expect for k.
QStringList ConnectionEntries(const QString& newNetworkText, const QStringList& names)
{
    return QStringList{newNetworkText} + names.mid(0, kMaxListEntries);
}
} // namespace CNetworkEditor
