// What BlueZ knows of a Bluetooth LE device, read over D-Bus: the device's own name and the payload
// of its advertised Complete Local Name, which Qt Bluetooth folds into one name. Blocking calls on
// the connection it is given; one instance per thread.
#pragma once

#include <cstdint>
#include <optional>

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtDBus/QDBusConnection>

struct TBlueZDeviceNames
{
    QString name;                                // "Name": the name the device gives itself
    QString alias;                               // "Alias": the name the user gave it, else the name
    std::optional<QByteArray> completeLocalName; // advertising data entry 0x09, when BlueZ passes it on
};

class BlueZDeviceReader
{
public:
    static constexpr uint8_t kCompleteLocalNameType = 0x09;
    static constexpr int kCallTimeoutMs = 1000;

    /// The program reads the system bus; tests hand in a private bus with a simulated BlueZ.
    explicit BlueZDeviceReader(const QDBusConnection& bus);

    /// The names of the device with this address ("AA:BB:CC:DD:EE:FF", any letter case) on any
    /// adapter; nullopt when BlueZ does not answer or knows no such device.
    [[nodiscard]] std::optional<TBlueZDeviceNames> Read(const QString& address) const;

private:
    QDBusConnection m_bus;
};
