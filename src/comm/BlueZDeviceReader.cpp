/*
 * Looks up one device among the objects BlueZ exports and returns its names. Read makes a single
 * blocking call, walks the nested maps of the reply from object path to interface to properties,
 * and hands the properties of the matching device to NamesOf, which uses AdvertisingEntry to pull
 * one entry out of the raw advertising data. The reply is a stream that is read in order, so each
 * map and entry that is begun must also be ended.
 */
#include "comm/BlueZDeviceReader.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>

namespace {
Q_LOGGING_CATEGORY(lcBlueZDeviceReader, "orvalis.comm.BlueZDeviceReader", QtInfoMsg)

const QString kService = QStringLiteral("org.bluez");
const QString kDeviceInterface = QStringLiteral("org.bluez.Device1");

// Advertising data comes as a{yv}: entry type -> variant holding the entry's bytes.
std::optional<QByteArray> AdvertisingEntry(const QVariant& advertisingData, uint8_t type)
{
    // A property missing from the device's map arrives as an invalid QVariant and ends here.
    if (!advertisingData.canConvert<QDBusArgument>()) {
        return std::nullopt;
    }
    const QDBusArgument entries = advertisingData.value<QDBusArgument>();
    if (entries.currentType() != QDBusArgument::MapType) {
        return std::nullopt;
    }
    std::optional<QByteArray> found;
    entries.beginMap();
    while (!entries.atEnd()) {
        uchar key = 0;
        QDBusVariant value;
        entries.beginMapEntry();
        entries >> key >> value;
        entries.endMapEntry();
        // An entry whose value is not a byte array counts as absent rather than being converted.
        if (key == type && value.variant().metaType() == QMetaType::fromType<QByteArray>()) {
            found = value.variant().toByteArray();
        }
    }
    entries.endMap();
    return found;
}

// Missing name properties become empty strings; only completeLocalName tells absent from empty.
TBlueZDeviceNames NamesOf(const QVariantMap& properties)
{
    TBlueZDeviceNames names;
    names.name = properties.value(QStringLiteral("Name")).toString();
    names.alias = properties.value(QStringLiteral("Alias")).toString();
    names.completeLocalName = AdvertisingEntry(properties.value(QStringLiteral("AdvertisingData")),
                                               BlueZDeviceReader::kCompleteLocalNameType);
    return names;
}
} // namespace

BlueZDeviceReader::BlueZDeviceReader(const QDBusConnection& bus)
    : m_bus(bus)
{
}

std::optional<TBlueZDeviceNames> BlueZDeviceReader::Read(const QString& address) const
{
    if (!m_bus.isConnected() || address.isEmpty()) {
        return std::nullopt;
    }
    // The object manager lists every adapter's devices at once; a device's path would also need its
    // adapter's name.
    const QDBusMessage call = QDBusMessage::createMethodCall(
        kService, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.ObjectManager"),
        QStringLiteral("GetManagedObjects"));
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    // An error reply and a time-out both arrive as a message of another type, so they end here;
    // the reason is logged at debug level, which the category leaves off by default.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
        !reply.arguments().constFirst().canConvert<QDBusArgument>()) {
        qCDebug(lcBlueZDeviceReader) << "no answer:" << reply.errorName() << reply.errorMessage();
        return std::nullopt;
    }
    const QDBusArgument objects = reply.arguments().constFirst().value<QDBusArgument>();
    if (objects.currentType() != QDBusArgument::MapType) {
        return std::nullopt;
    }
    std::optional<TBlueZDeviceNames> found;
    objects.beginMap();
    while (!objects.atEnd()) {
        QDBusObjectPath path;
        objects.beginMapEntry();
        objects >> path;
        objects.beginMap();
        while (!objects.atEnd()) {
            QString interface;
            QVariantMap properties;
            objects.beginMapEntry();
            objects >> interface >> properties;
            objects.endMapEntry();
            // The first match wins, and the walk still goes on to the end.
            if (!found && interface == kDeviceInterface &&
                properties.value(QStringLiteral("Address"))
                        .toString()
                        .compare(address, Qt::CaseInsensitive) == 0) {
                found = NamesOf(properties);
            }
        }
        objects.endMap();
        objects.endMapEntry();
    }
    objects.endMap();
    return found;
}
