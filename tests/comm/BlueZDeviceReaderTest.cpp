// The BlueZ reader against a simulated BlueZ (python-dbusmock's bluez5 template) on a private
// D-Bus daemon that the test starts; and how the Qt link makes an advertisement of what it reads.

#include "comm/BlueZDeviceReader.h"

#include <memory>
#include <optional>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusServiceWatcher>
#include <QtDBus/QDBusVariant>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include "comm/BleQtLink.h"
#include "comm/CModBusBLE.h"

namespace {
constexpr int kStartMs = 20000;
const QString kBusName = QStringLiteral("orvalis-test-bluez");
const QString kBlueZ = QStringLiteral("org.bluez");
const QString kMaker = QStringLiteral("AA:BB:CC:DD:EE:01");
const QString kOther = QStringLiteral("AA:BB:CC:DD:EE:02");

/// A private bus with a simulated BlueZ on it, holding adapter hci0. Ends both processes on leaving.
class SimulatedBlueZ
{
public:
    ~SimulatedBlueZ()
    {
        QDBusConnection::disconnectFromBus(kBusName);
        for (QProcess* process : {&m_mock, &m_daemon}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(5000)) {
                    process->kill();
                    process->waitForFinished(5000);
                }
            }
        }
    }

    /// Empty when everything runs, else why the bus or the simulation could not start.
    QString Start()
    {
        m_daemon.start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted(kStartMs)) {
            return QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
        }
        const QDeadlineTimer deadline(kStartMs);
        while (!m_daemon.canReadLine() &&
               m_daemon.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
        }
        const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        if (address.isEmpty()) {
            return QStringLiteral("dbus-daemon gave no address");
        }
        m_bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, kBusName));
        if (!m_bus->isConnected()) {
            return QStringLiteral("cannot connect to the private bus: ") + m_bus->lastError().message();
        }
        QDBusServiceWatcher watcher(kBlueZ, *m_bus, QDBusServiceWatcher::WatchForRegistration);
        QSignalSpy registered(&watcher, &QDBusServiceWatcher::serviceRegistered);
        // The distribution's interpreter: the mock library is a Debian package.
        QString python =
            QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
        if (python.isEmpty()) {
            python = QStringLiteral("python3");
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
        m_mock.setProcessEnvironment(environment);
        m_mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_mock.start(python, {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                              QStringLiteral("bluez5")});
        if (!m_mock.waitForStarted(kStartMs)) {
            return QStringLiteral("python3 did not start: ") + m_mock.errorString();
        }
        if (!m_bus->interface()->isServiceRegistered(kBlueZ) && !registered.wait(kStartMs)) {
            return QStringLiteral("the simulated BlueZ did not appear on the bus");
        }
        return Call(QStringLiteral("/"), QStringLiteral("org.bluez.Mock"), QStringLiteral("AddAdapter"),
                    {QStringLiteral("hci0"), QStringLiteral("host")});
    }

    /// A device as BlueZ shows it after seeing its advertisements; no advertising data when
    /// `completeLocalName` is empty.
    QString AddDevice(const QString& address, const QString& name, const QString& alias,
                      const QByteArray& completeLocalName)
    {
        const QString added = Call(QStringLiteral("/"), QStringLiteral("org.bluez.Mock"),
                                   QStringLiteral("AddDevice"), {QStringLiteral("hci0"), address, alias});
        if (!added.isEmpty()) {
            return added;
        }
        QDBusArgument advertising;
        advertising.beginMap(QMetaType::fromType<uchar>(), QMetaType::fromType<QDBusVariant>());
        if (!completeLocalName.isEmpty()) {
            advertising.beginMapEntry();
            advertising << static_cast<uchar>(0x01) << QDBusVariant(QByteArray(1, '\x06')); // flags
            advertising.endMapEntry();
            advertising.beginMapEntry();
            advertising << static_cast<uchar>(BlueZDeviceReader::kCompleteLocalNameType)
                        << QDBusVariant(completeLocalName);
            advertising.endMapEntry();
        }
        advertising.endMap();
        const QString path = QStringLiteral("/org/bluez/hci0/dev_") + QString(address).replace(':', '_');
        const QList<std::pair<QString, QVariant>> properties = {
            {QStringLiteral("Name"), name},
            {QStringLiteral("Alias"), alias},
            {QStringLiteral("AdvertisingData"), QVariant::fromValue(advertising)}};
        for (const auto& [property, value] : properties) {
            const QString failure = Call(
                path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                {QStringLiteral("org.bluez.Device1"), property, QVariant::fromValue(QDBusVariant(value))});
            if (!failure.isEmpty()) {
                return failure;
            }
        }
        return {};
    }

    const QDBusConnection& Bus() const { return *m_bus; }

private:
    QString Call(const QString& path, const QString& interface, const QString& method,
                 const QVariantList& arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kBlueZ, path, interface, method);
        call.setArguments(arguments);
        const QDBusMessage reply = m_bus->call(call, QDBus::Block, kStartMs);
        return reply.type() == QDBusMessage::ErrorMessage
                   ? method + QStringLiteral(": ") + reply.errorMessage()
                   : QString();
    }

    QProcess m_daemon;
    QProcess m_mock;
    std::unique_ptr<QDBusConnection> m_bus;
};

class BlueZDeviceReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString failure = m_bluez.Start();
        if (failure.startsWith(QLatin1String("dbus-daemon"))) {
            GTEST_SKIP() << failure.toStdString();
        }
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    SimulatedBlueZ m_bluez;
};

TEST_F(BlueZDeviceReaderTest, ReadsTheDevicesOwnNameApartFromItsCompleteLocalName)
{
    ASSERT_EQ(m_bluez
                  .AddDevice(kMaker, QStringLiteral("P-2706;A"), QStringLiteral("P-2706;A"),
                             QByteArray(kBleAdvertisedName))
                  .toStdString(),
              "");
    ASSERT_EQ(
        m_bluez.AddDevice(kOther, QStringLiteral("Headset"), QStringLiteral("My headset"), QByteArray()),
        QString());
    const BlueZDeviceReader reader(m_bluez.Bus());

    const std::optional<TBlueZDeviceNames> maker = reader.Read(kMaker.toLower());
    ASSERT_TRUE(maker.has_value());
    EXPECT_EQ(maker->name, QStringLiteral("P-2706;A"));
    ASSERT_TRUE(maker->completeLocalName.has_value());
    EXPECT_EQ(*maker->completeLocalName, QByteArray(kBleAdvertisedName));

    const std::optional<TBlueZDeviceNames> other = reader.Read(kOther);
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->name, QStringLiteral("Headset"));
    EXPECT_EQ(other->alias, QStringLiteral("My headset"));
    EXPECT_FALSE(other->completeLocalName.has_value());

    EXPECT_FALSE(reader.Read(QStringLiteral("AA:BB:CC:DD:EE:99")).has_value());
}

// Qt gives the alias for every name; the discovery must find the maker's device by its advertised
// name and list it by its own name.
TEST_F(BlueZDeviceReaderTest, AdvertisementOfTheQtLinkCarriesBothNames)
{
    ASSERT_EQ(m_bluez
                  .AddDevice(kMaker, QStringLiteral("P-2706;A"), QStringLiteral("Boiler room"),
                             QByteArray(kBleAdvertisedName))
                  .toStdString(),
              "");
    const BlueZDeviceReader reader(m_bluez.Bus());
    const BleAdvertisement advertisement =
        BleQtLink::MakeAdvertisement(kMaker, QStringLiteral("Boiler room"), reader.Read(kMaker), true);
    EXPECT_EQ(advertisement.deviceName, QStringLiteral("P-2706;A"));
    ASSERT_TRUE(advertisement.completeLocalName.has_value());
    EXPECT_EQ(*advertisement.completeLocalName, QByteArray(kBleAdvertisedName));
    EXPECT_TRUE(advertisement.paired);
}

TEST(BlueZDeviceReaderNoBusTest, WithoutBlueZTheQtNameStandsForBoth)
{
    const BlueZDeviceReader reader(QDBusConnection(QStringLiteral("orvalis-test-no-bus")));
    EXPECT_FALSE(reader.Read(kMaker).has_value());
    const BleAdvertisement advertisement =
        BleQtLink::MakeAdvertisement(kMaker, QStringLiteral("Device"), reader.Read(kMaker), false);
    EXPECT_EQ(advertisement.deviceName, QStringLiteral("Device"));
    EXPECT_EQ(advertisement.completeLocalName, QByteArray("Device"));
    const BleAdvertisement nameless = BleQtLink::MakeAdvertisement(kMaker, QString(), std::nullopt, false);
    EXPECT_FALSE(nameless.completeLocalName.has_value());
}
} // namespace
