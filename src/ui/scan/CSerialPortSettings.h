// The serial-port settings of the connection frame without its window: the items of its lists (an
// item's index is what the connection stores), the checks of Apply, and the connection a chosen port
// gives. Stateless; any thread.
#pragma once

#include <optional>
#include <vector>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "services/ParametersCommunication.h"
#include "ui/scan/CSerialPortEnumerator.h"

namespace CSerialPortSettings {
inline constexpr int kDefaultBaudRateIndex = 7; // 115200
inline constexpr int kParityEven = 0;
inline constexpr int kParityOdd = 1;
inline constexpr int kParityNone = 2;
inline constexpr int kOneStopBit = 0;
inline constexpr int kDataBits = 8;
/// Apply stores the data-bits item 0 ("8") as this value.
inline constexpr int kStoredDataBitsOfFirstItem = 3;
// Texts of the parity items, in item order (even, odd, none).
inline constexpr int kParityTexts[] = {20, 21, 22};
// Texts of the refused settings.
inline constexpr int kTextNoPort = 202;
inline constexpr int kTextNoBaudRate = 203;
inline constexpr int kTextNoDataBits = 204;
inline constexpr int kTextNoParity = 205;
inline constexpr int kTextNoStopBits = 206;
inline constexpr int kTextBadAddress = 207;
inline constexpr int kTextBadTimeout = 208;
inline constexpr int kFirstAddress = 1;
inline constexpr int kLastAddress = 255;

/// "1200" to "115200": the baud rates the frame offers, item i being baud-rate index i.
QStringList BaudRateItems();
QStringList DataBitsItems();
QStringList StopBitsItems();

/// What the frame's controls hold when Apply is pressed: selected item indexes (-1 for none) and texts.
struct TSettingsInput
{
    std::optional<QString> port; // the selected port; none when no item is selected
    int baudRateIndex = -1;
    int dataBitsIndex = -1;
    int parityIndex = -1;
    int stopBitsIndex = -1;
    QString address;
    QString timeout;
    QString tcpPort;
    QString ipUrl;
    int tcpVariant = -1;
};

struct TSettingsResult
{
    /// 0 when the settings are to be stored, else the number of the text that says why not.
    int refusal = 0;
    ParametersCommunication parameters; // what to store (on a copy of the current parameters)
};

/// The checks of Apply: values are read in the frame's order and a value that is not read (no port
/// selected, a text that is not a whole number) leaves it and every later value -1; the port checks
/// run only when every value was read; then the address (1 to 255) and the time-out (not negative).
TSettingsResult ApplySettings(const TSettingsInput& input, const ParametersCommunication& current);

/// The port-name list of a port choice: the present ports in their order; with a table, each present
/// port once for every table entry of exactly that name.
QStringList PortNameList(const QStringList& presentPorts, const std::vector<SerialPortEntry>* table);

/// The connection of the port at `index` of `names`: serial, 115200, 8 data bits, no parity, one stop
/// bit; time-out, address and the TCP settings kept from `current`. Nothing for an index outside.
std::optional<ParametersCommunication> SelectPortParameters(const ParametersCommunication& current,
                                                            const QStringList& names, int index);
} // namespace CSerialPortSettings
