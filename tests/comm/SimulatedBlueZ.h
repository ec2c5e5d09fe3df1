// A simulated BlueZ (python-dbusmock's bluez5 template) on a private D-Bus daemon that the test
// starts, holding adapter hci0. Ends both processes on leaving.
#pragma once

#include <memory>
#include <utility>

#include <QtCore/QByteArray>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusServiceWatcher>
#include <QtDBus/QDBusVariant>
#include <QtTest/QSignalSpy>

#include <signal.h>
#include <sys/prctl.h>

#include "comm/BlueZDeviceReader.h"

namespace CommTest {
class SimulatedBlueZ
{
public:
    static constexpr int kStartMs = 20000;
    static inline const QString kBusName = QStringLiteral("orvalis-test-bluez");
    static inline const QString kBlueZ = QStringLiteral("org.bluez");
    static inline const QString kAdapter = QStringLiteral("hci0");

    SimulatedBlueZ() = default;
    SimulatedBlueZ(const SimulatedBlueZ&) = delete;
    SimulatedBlueZ& operator=(const SimulatedBlueZ&) = delete;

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
        // Both end with the test program, also when it dies without unwinding.
        for (QProcess* process : {&m_daemon, &m_mock}) {
            process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        }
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
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        if (m_address.isEmpty()) {
            return QStringLiteral("dbus-daemon gave no address");
        }
        m_bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, kBusName));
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
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
        m_mock.setProcessEnvironment(environment);
        m_mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // It logs every call on its output: unread, that pipe would fill and stall it.
        m_mock.setStandardOutputFile(QProcess::nullDevice());
        m_mock.start(python, {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                              QStringLiteral("bluez5")});
        if (!m_mock.waitForStarted(kStartMs)) {
            return QStringLiteral("python3 did not start: ") + m_mock.errorString();
        }
        if (!m_bus->interface()->isServiceRegistered(kBlueZ) && !registered.wait(kStartMs)) {
            return m_mock.state() == QProcess::NotRunning
                       ? QStringLiteral("python3-dbusmock did not start")
                       : QStringLiteral("the simulated BlueZ did not appear on the bus");
        }
        return Call(QStringLiteral("/"), QStringLiteral("org.bluez.Mock"), QStringLiteral("AddAdapter"),
                    {kAdapter, QStringLiteral("host")});
    }

    /// A device as BlueZ shows it after seeing its advertisements; no advertising data when
    /// `completeLocalName` is empty.
    QString AddDevice(const QString& address, const QString& name, const QString& alias,
                      const QByteArray& completeLocalName, bool paired = false)
    {
        const QString added = AddBareDevice(address, alias);
        if (!added.isEmpty()) {
            return added;
        }
        const QList<std::pair<QString, QVariant>> properties = {
            {QStringLiteral("Name"), name},
            {QStringLiteral("Alias"), alias},
            {QStringLiteral("AdvertisingData"), QVariant::fromValue(AdvertisingData(completeLocalName))},
            {QStringLiteral("Paired"), paired}};
        for (const auto& [property, value] : properties) {
            const QString failure = SetDeviceProperty(address, property, value);
            if (!failure.isEmpty()) {
                return failure;
            }
        }
        return {};
    }

    /// BlueZ's AdvertisingData property: the flags and the Complete Local Name entry; empty when
    /// `completeLocalName` is.
    static QDBusArgument AdvertisingData(const QByteArray& completeLocalName)
    {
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
        return advertising;
    }

    /// A device as BlueZ shows it on its first advertisement: the alias for its name, no advertising
    /// data, not paired.
    QString AddBareDevice(const QString& address, const QString& alias)
    {
        RemoveDevice(address); // of an earlier run in this process
        return Call(QStringLiteral("/"), QStringLiteral("org.bluez.Mock"), QStringLiteral("AddDevice"),
                    {kAdapter, address, alias});
    }

    /// Forgets the device, if BlueZ knows it.
    void RemoveDevice(const QString& address)
    {
        Call(AdapterPath(), QStringLiteral("org.bluez.Adapter1"), QStringLiteral("RemoveDevice"),
             {QVariant::fromValue(QDBusObjectPath(DevicePath(address)))});
    }

    QString SetDeviceProperty(const QString& address, const QString& property, const QVariant& value)
    {
        return SetProperty(DevicePath(address), QStringLiteral("org.bluez.Device1"), property, value);
    }

    QString SetAdapterProperty(const QString& property, const QVariant& value)
    {
        return SetProperty(AdapterPath(), QStringLiteral("org.bluez.Adapter1"), property, value);
    }

    /// The adapter's property as the simulation holds it; invalid when it cannot be read.
    QVariant AdapterProperty(const QString& property) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kBlueZ, AdapterPath(), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call.setArguments({QStringLiteral("org.bluez.Adapter1"), property});
        const QDBusMessage reply = m_bus->call(call, QDBus::Block, kStartMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return {};
        }
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    }

    /// Whether the failure Start gave means that the daemon or the simulation is not at hand on
    /// this machine, rather than that they misbehaved.
    static bool IsUnavailable(const QString& failure)
    {
        return failure.startsWith(QLatin1String("dbus-daemon")) ||
               failure.startsWith(QLatin1String("python3"));
    }

    const QDBusConnection& Bus() const { return *m_bus; }
    /// The private bus's address, for a process that takes it as its system bus.
    const QString& Address() const { return m_address; }

private:
    static QString AdapterPath() { return QStringLiteral("/org/bluez/") + kAdapter; }
    static QString DevicePath(const QString& address)
    {
        return AdapterPath() + QStringLiteral("/dev_") + QString(address).toUpper().replace(':', '_');
    }

    QString SetProperty(const QString& path, const QString& interface, const QString& property,
                        const QVariant& value)
    {
        return Call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                    {interface, property, QVariant::fromValue(QDBusVariant(value))});
    }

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
    QString m_address;
    std::unique_ptr<QDBusConnection> m_bus;
};
} // namespace CommTest
