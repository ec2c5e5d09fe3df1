/*
 * Lists serial ports and narrows them to the maker's USB ports. QtSerialPortEnumerator asks the
 * system and adds the ports named in the registry variable; the free functions work on the
 * ISerialPortEnumerator interface alone. EnumerateUsbPorts filters that list, optionally tries
 * each port, then looks up its by-id name and number.
 */
#include "ui/scan/CSerialPortEnumerator.h"

#include <algorithm>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtSerialPort/QSerialPort>
#include <QtSerialPort/QSerialPortInfo>

#include "services/CTranslationController.h"

namespace {
const QString kBluetooth = QStringLiteral("Bluetooth");
// How the firmware libraries name a port of the registry as well.
const QString kRegisteredPortDescription = QStringLiteral("Simulated serial port");
} // namespace

QtSerialPortEnumerator::QtSerialPortEnumerator(const QString& byIdFolder)
    : m_byIdFolder(byIdFolder)
{
}

std::vector<TSerialPortInfo> QtSerialPortEnumerator::AvailablePorts() const
{
    std::vector<TSerialPortInfo> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        ports.push_back(
            {info.systemLocation(), info.description(), info.hasVendorIdentifier(), info.vendorIdentifier()});
    }
    // Registered ports follow the system's own and carry the maker's vendor id, without which
    // EnumerateUsbPorts would drop them. The search covers the growing list, so a path named twice
    // in the variable is added once. A path that does not exist now is skipped.
    for (const QString& path : CSerialPortEnumerator::RegisteredPortPaths()) {
        const bool listed = std::any_of(ports.begin(), ports.end(), [&path](const TSerialPortInfo& port) {
            return port.systemLocation == path;
        });
        if (!listed && QFileInfo::exists(path)) {
            ports.push_back({path, kRegisteredPortDescription, true, CSerialPortEnumerator::kMakerUsbVendorId});
        }
    }
    return ports;
}

// Really opens the port and closes it again, so the answer holds only for that moment.
bool QtSerialPortEnumerator::CanOpen(const QString& systemLocation) const
{
    QSerialPort port;
    port.setPortName(systemLocation);
    if (!port.open(QIODevice::ReadWrite)) {
        return false;
    }
    port.close();
    return true;
}

QString QtSerialPortEnumerator::ByIdName(const QString& systemLocation) const
{
    const QString target = QFileInfo(systemLocation).canonicalFilePath();
    // A path that does not exist has an empty canonical path. Without this return it would equal
    // that of a dangling link, and the wrong name would be found.
    if (target.isEmpty()) {
        return {};
    }
    const QDir folder(m_byIdFolder);
    // QDir::System is needed because the links lead to device files, which QDir::Files alone
    // leaves out. Sorting by name makes the choice repeatable when several links lead to one port.
    for (const QFileInfo& link : folder.entryInfoList(QDir::System | QDir::Files, QDir::Name)) {
        if (link.isSymLink() && link.canonicalFilePath() == target) {
            return link.absoluteFilePath();
        }
    }
    return {};
}

namespace CSerialPortEnumerator {
QStringList PresentPortNames(const ISerialPortEnumerator& enumerator)
{
    QStringList names;
    for (const TSerialPortInfo& port : enumerator.AvailablePorts()) {
        if (!port.systemLocation.isEmpty()) {
            names.append(port.systemLocation);
        }
    }
    return names;
}

std::vector<SerialPortEntry> EnumerateUsbPorts(const ISerialPortEnumerator& enumerator, bool openTest,
                                               uint16_t vendorId)
{
    std::vector<SerialPortEntry> entries;
    for (const TSerialPortInfo& port : enumerator.AvailablePorts()) {
        // Tested before the filters, so once the table is full no further port is opened.
        if (static_cast<int>(entries.size()) >= kMaxEntries) {
            break;
        }
        if (!port.hasVendorIdentifier || port.vendorIdentifier != vendorId || port.systemLocation.isEmpty() ||
            port.description.contains(kBluetooth)) {
            continue;
        }
        // Comes after the cheap filters, so ports of other vendors are never opened by this test.
        if (openTest && !enumerator.CanOpen(port.systemLocation)) {
            continue;
        }
        const QString byId = enumerator.ByIdName(port.systemLocation);
        entries.push_back({ParsePortNumber(port.systemLocation), port.systemLocation, port.description,
                           byId.isEmpty() ? port.systemLocation : byId});
    }
    return entries;
}

uint8_t ParsePortNumber(const QString& portName)
{
    qsizetype start = 0;
    while (start < portName.size() && !portName.at(start).isDigit()) {
        ++start;
    }
    uint32_t number = 0;
    for (qsizetype i = start; i < portName.size() && portName.at(i).isDigit(); ++i) {
        // Reducing at each step gives the same result as reducing the whole number and cannot
        // overflow. "/dev/ttyUSB300" runs through 3, 30 and 300, which becomes 44.
        number = (number * 10 + static_cast<uint32_t>(portName.at(i).digitValue())) % 256;
    }
    return static_cast<uint8_t>(number);
}
} // namespace CSerialPortEnumerator

QString CSerialPortEnumerator::ShownDescription(const QString& friendlyName)
{
    // Recognises a registered port by its exact description, so the stored name must not be
    // translated before it gets here.
    return friendlyName == kRegisteredPortDescription ? CTranslationController::GetText(kTextRegisteredPort)
                                                      : friendlyName;
}

QStringList CSerialPortEnumerator::RegisteredPortPaths()
{
    QStringList paths;
    // An unset variable splits into one empty part, which is dropped below. "/dev/pts/3:
    // :/dev/pts/4" gives two paths; repeated paths are kept here.
    for (const QString& path : qEnvironmentVariable(kSerialPortRegistryVariable).split(QLatin1Char(':'))) {
        if (!path.trimmed().isEmpty()) {
            paths << path.trimmed();
        }
    }
    return paths;
}
