/*
 * Checks the connection frame's settings and turns them into serial connection parameters.
 * ApplySettings reads the controls into locals that start at -1, takes the first refusal it finds,
 * and only then copies the current parameters and overwrites them. PortNameList produces the names
 * a port choice shows, and SelectPortParameters turns an index into such a list into a connection
 * with default line settings.
 */
#include "ui/scan/CSerialPortSettings.h"

#include "comm/CCommunicationController.h"

namespace CSerialPortSettings {
namespace {
std::optional<int> WholeNumber(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}
} // namespace

// The position is what gets stored, so inserting or reordering items would change the meaning of
// saved indexes and of kDefaultBaudRateIndex.
QStringList BaudRateItems()
{
    return {QStringLiteral("1200"),  QStringLiteral("2400"),  QStringLiteral("4800"),
            QStringLiteral("9600"),  QStringLiteral("19200"), QStringLiteral("38400"),
            QStringLiteral("57600"), QStringLiteral("115200")};
}

QStringList DataBitsItems() { return {QStringLiteral("8")}; }

QStringList StopBitsItems() { return {QStringLiteral("1")}; }

TSettingsResult ApplySettings(const TSettingsInput& input, const ParametersCommunication& current)
{
    int address = -1;
    int timeout = -1;
    int tcpPort = -1;
    QString ipUrl;
    int tcpVariant = -1;
    int baudRateIndex = -1;
    int dataBitsIndex = -1;
    int parityIndex = -1;
    int stopBitsIndex = -1;
    bool allRead = false;
    // Without a selected port nothing is read and the address stays -1, so the refusal is
    // kTextBadAddress. kTextNoPort is given for a selected port whose name is empty.
    if (input.port) {
        baudRateIndex = input.baudRateIndex;
        dataBitsIndex = input.dataBitsIndex;
        parityIndex = input.parityIndex;
        stopBitsIndex = input.stopBitsIndex;
        if (const std::optional<int> a = WholeNumber(input.address)) {
            address = *a;
            // Nested so that reading stops at the first bad text. With address "5" and time-out
            // "abc", the address passes its check, the time-out stays -1 and kTextBadTimeout
            // results.
            if (const std::optional<int> t = WholeNumber(input.timeout)) {
                timeout = *t;
                if (const std::optional<int> p = WholeNumber(input.tcpPort)) {
                    tcpPort = *p;
                    ipUrl = input.ipUrl;
                    tcpVariant = input.tcpVariant;
                    allRead = true;
                }
            }
        }
    }
    TSettingsResult result;
    if (allRead) {
        // `allRead` can only be true when a port was given, so the optional may be dereferenced
        // here. The chain reports the first missing item only.
        if (input.port->isEmpty()) {
            result.refusal = kTextNoPort;
        } else if (baudRateIndex < 0) {
            result.refusal = kTextNoBaudRate;
        } else if (dataBitsIndex < 0) {
            result.refusal = kTextNoDataBits;
        } else if (parityIndex < 0) {
            result.refusal = kTextNoParity;
        } else if (stopBitsIndex < 0) {
            result.refusal = kTextNoStopBits;
        }
    }
    // An earlier refusal is kept, so the user is told about the port or line settings before the
    // address, and about the address before the time-out.
    if (result.refusal == 0 && (address < kFirstAddress || address > kLastAddress)) {
        result.refusal = kTextBadAddress;
    }
    if (result.refusal == 0 && timeout < 0) {
        result.refusal = kTextBadTimeout;
    }
    // On refusal `parameters` is left default-constructed and does not hold the current
    // connection; check `refusal` before using it.
    if (result.refusal != 0) {
        return result;
    }
    ParametersCommunication parameters = current;
    parameters.Port = input.port ? input.port->toUtf8() : QByteArray();
    parameters.BaudRateIndex = baudRateIndex;
    parameters.DataBits = dataBitsIndex == 0 ? kStoredDataBitsOfFirstItem : dataBitsIndex;
    parameters.Parity = parityIndex;
    parameters.StopBits = stopBitsIndex;
    parameters.Timeout = timeout;
    parameters.Address = address;
    parameters.IpUrl = ipUrl;
    parameters.IpUrlAnsi = ipUrl.toUtf8();
    parameters.ProtocolType = CCommunicationController::kProtocolSerial;
    parameters.TcpProtocolType = tcpVariant;
    parameters.TcpPort = tcpPort;
    result.parameters = parameters;
    return result;
}

QStringList PortNameList(const QStringList& presentPorts, const std::vector<SerialPortEntry>* table)
{
    // No table means no filter, whereas an empty table gives an empty list.
    if (table == nullptr) {
        return presentPorts;
    }
    QStringList names;
    for (const QString& port : presentPorts) {
        for (const SerialPortEntry& entry : *table) {
            // Compares device paths, not the by-id display name. There is no break, so two table
            // entries for one port give its name twice.
            if (entry.PortName == port) {
                names.append(port);
            }
        }
    }
    return names;
}

std::optional<ParametersCommunication> SelectPortParameters(const ParametersCommunication& current,
                                                            const QStringList& names, int index)
{
    // Also catches the -1 of a list without a selection. The index must belong to the same `names`
    // that were shown, or another port is taken.
    if (index < 0 || index >= names.size()) {
        return std::nullopt;
    }
    ParametersCommunication parameters = current;
    parameters.Port = names.at(index).toUtf8();
    parameters.ProtocolType = CCommunicationController::kProtocolSerial;
    parameters.BaudRateIndex = kDefaultBaudRateIndex;
    parameters.DataBits = kDataBits;
    parameters.Parity = kParityNone;
    parameters.StopBits = kOneStopBit;
    return parameters;
}
} // namespace CSerialPortSettings
