// Serial-port enumeration for the scan and connection screens: the present serial ports, and the
// maker's USB virtual serial ports as a table of entries. Ports are named by their device path
// (/dev/ttyUSB0); the /dev/serial/by-id name is shown where there is one. The system is reached
// through an injectable enumerator, so tests give their own ports. Stateless; any thread.
#pragma once

#include <cstdint>
#include <vector>

#include <QtCore/QString>
#include <QtCore/QStringList>

/// One serial port as the system describes it.
struct TSerialPortInfo
{
    QString systemLocation; // the device path, e.g. /dev/ttyUSB0
    QString description;    // the friendly name the system gives
    bool hasVendorIdentifier = false;
    uint16_t vendorIdentifier = 0;
};

/// One entry of the table of the maker's USB ports.
struct SerialPortEntry
{
    uint8_t PortNumber = 0; // the first run of digits of the port name, modulo 256; 0 without digits
    QString PortName;       // the device path
    QString FriendlyName;   // the system's description of the device
    QString DisplayName;    // the /dev/serial/by-id path when there is one, else the device path
};

class ISerialPortEnumerator
{
public:
    virtual ~ISerialPortEnumerator() = default;
    /// The present serial ports, in the system's order.
    virtual std::vector<TSerialPortInfo> AvailablePorts() const = 0;
    /// Whether the port can be opened for reading and writing now (nobody else holds it).
    virtual bool CanOpen(const QString& systemLocation) const = 0;
    /// The /dev/serial/by-id path that leads to the port; empty when there is none.
    virtual QString ByIdName(const QString& systemLocation) const = 0;
};

/// The system's ports through QSerialPortInfo; by-id names from `byIdFolder`.
class QtSerialPortEnumerator : public ISerialPortEnumerator
{
public:
    explicit QtSerialPortEnumerator(const QString& byIdFolder = QStringLiteral("/dev/serial/by-id"));
    std::vector<TSerialPortInfo> AvailablePorts() const override;
    bool CanOpen(const QString& systemLocation) const override;
    QString ByIdName(const QString& systemLocation) const override;

private:
    QString m_byIdFolder;
};

namespace CSerialPortEnumerator {
/// The maker's USB vendor id (the one the firmware libraries check as well).
inline constexpr uint16_t kMakerUsbVendorId = 0x3E2A;
/// The table holds at most this many entries.
inline constexpr int kMaxEntries = 255;

/// The device paths of the present serial ports, in the enumerator's order.
QStringList PresentPortNames(const ISerialPortEnumerator& enumerator);

/// The maker's USB serial ports (vendor id `vendorId`), at most 255, in the enumerator's order. A port
/// whose friendly name contains "Bluetooth" is left out; with `openTest`, so is a port that cannot be
/// opened now.
std::vector<SerialPortEntry> EnumerateUsbPorts(const ISerialPortEnumerator& enumerator, bool openTest,
                                               uint16_t vendorId = kMakerUsbVendorId);

/// The environment variable that names the machine's serial-port registry, a ':'-separated list of
/// device paths; the firmware libraries number their ports from it. A simulated device on a
/// pseudo-terminal named there is listed as one of the maker's USB ports, as the libraries see it.
inline constexpr const char* kSerialPortRegistryVariable = "ORVALIS_SERIAL_PORTS";

/// The device paths the registry variable names, in its order; empty when it is not set.
QStringList RegisteredPortPaths();

/// The text that names a registered port to the user, in the program's language.
inline constexpr int kTextRegisteredPort = 2207;
/// What a port's friendly name shows: a registered port's in the program's language, any other as the
/// system gives it. The friendly name itself stays as it is: the firmware libraries know a port by it.
QString ShownDescription(const QString& friendlyName);

/// The first run of decimal digits of the name, modulo 256; 0 when it has none.
uint8_t ParsePortNumber(const QString& portName);
} // namespace CSerialPortEnumerator
