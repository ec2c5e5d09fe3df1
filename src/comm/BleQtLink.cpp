/*
 * Runs the Qt Bluetooth objects on one private thread; the public operations enter it through Call
 * and block until it answers, so the connection state needs no lock. Discovery fills m_seen, and
 * DiscoverServices accepts only a device found there. It connects, reads the details of the
 * services and reports them once; after that FindService gives notification switching and writes
 * their target. There is one connection at a time, and a new one replaces the old.
 */
#include "comm/BleQtLink.h"

#include <type_traits>

#include <QtBluetooth/QBluetoothAddress>
#include <QtBluetooth/QBluetoothDeviceDiscoveryAgent>
#include <QtBluetooth/QBluetoothLocalDevice>
#include <QtBluetooth/QLowEnergyCharacteristic>
#include <QtBluetooth/QLowEnergyController>
#include <QtBluetooth/QLowEnergyDescriptor>
#include <QtBluetooth/QLowEnergyService>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>

namespace {
// With the QtInfoMsg threshold the qCDebug lines below stay silent until a logging rule enables
// debug output for this category.
Q_LOGGING_CATEGORY(lcBleQtLink, "orvalis.comm.BleQtLink", QtInfoMsg)

QString DeviceId(const QBluetoothDeviceInfo& info)
{
    // Some platforms hide the address and give a per-host identifier instead.
    return info.address().isNull() ? info.deviceUuid().toString() : info.address().toString();
}
} // namespace

// Runs the function on m_thread and hands back its result. A call that is already on that thread,
// such as one made from a handler, runs directly, because a blocking queued call to one's own
// thread would deadlock. Any other caller sleeps until the event loop has run the function, so it
// must not hold a lock that a handler needs.
template <typename TFunction> auto BleQtLink::Call(TFunction function)
{
    using TResult = std::invoke_result_t<TFunction>;
    if (QThread::currentThread() == &m_thread) {
        return function();
    }
    if constexpr (std::is_void_v<TResult>) {
        QMetaObject::invokeMethod(m_context, function, Qt::BlockingQueuedConnection);
    } else {
        // Value-initialised, so an invocation that could not be delivered yields false or an empty
        // list.
        TResult result{};
        QMetaObject::invokeMethod(m_context, function, Qt::BlockingQueuedConnection, &result);
        return result;
    }
}

BleQtLink::BleQtLink()
{
    m_thread.setObjectName(QStringLiteral("BleQtLink"));
    m_context = new QObject; // no parent: it moves to the link's thread and dies there
    // Functions invoked on m_context run on the thread it belongs to, so this move is what brings
    // the work of Call to m_thread.
    m_context->moveToThread(&m_thread);
    // Qt still carries out deferred deletions when a thread finishes, so the context and its child
    // objects are destroyed on the thread they live on.
    QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

BleQtLink::~BleQtLink()
{
    // Must come before quit: without a running event loop Call would wait for ever.
    Call([this] {
        DropController();
        if (m_agent != nullptr) {
            m_agent->stop();
        }
    });
    m_thread.quit();
    m_thread.wait();
}

bool BleQtLink::EnsureLocalDevice()
{
    if (m_localDevice == nullptr) {
        m_localDevice = new QBluetoothLocalDevice(m_context);
    }
    return m_localDevice->isValid();
}

bool BleQtLink::SupportsGattClient()
{
    // Qt's central role needs a local adapter; the stack behind it (BlueZ) provides the client.
    return Call([this] { return EnsureLocalDevice(); });
}

bool BleQtLink::EnableBluetooth()
{
    return Call([this] {
        if (!EnsureLocalDevice()) {
            qCDebug(lcBleQtLink) << "no Bluetooth adapter";
            return false;
        }
        // powerOn returns no result, so true means that an adapter exists and was asked to switch
        // on if it was off, not that it is on already.
        if (m_localDevice->hostMode() == QBluetoothLocalDevice::HostPoweredOff) {
            m_localDevice->powerOn();
        }
        return true;
    });
}

bool BleQtLink::DiscoverDevices(int timeoutMs)
{
    return Call([this, timeoutMs] {
        // The agent is kept between scans and its signals are connected only here; connecting them
        // on each scan would report a device several times.
        if (m_agent == nullptr) {
            m_agent = new QBluetoothDeviceDiscoveryAgent(m_context);
            QObject::connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, m_context,
                             [this](const QBluetoothDeviceInfo& info) { Report(info); });
            // An update repeats a known device whose data changed, so a name that arrives late
            // still reaches the handler.
            QObject::connect(
                m_agent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, m_context,
                [this](const QBluetoothDeviceInfo& info, QBluetoothDeviceInfo::Fields) { Report(info); });
            QObject::connect(m_agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, m_context,
                             [this](QBluetoothDeviceDiscoveryAgent::Error error) {
                                 qCDebug(lcBleQtLink) << "discovery:" << error << m_agent->errorString();
                             });
        }
        // Qt ignores start on an active agent, so a running scan is stopped first and the new
        // timeout applies.
        if (m_agent->isActive()) {
            m_agent->stop();
        }
        m_agent->setLowEnergyDiscoveryTimeout(timeoutMs);
        m_agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
        // Only errors known at once show here; later ones go to the log through errorOccurred.
        return m_agent->error() == QBluetoothDeviceDiscoveryAgent::NoError;
    });
}

void BleQtLink::Report(const QBluetoothDeviceInfo& info)
{
    if (!(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration)) {
        return;
    }
    const QString id = DeviceId(info);
    // Callers hold just the id, while createCentral needs the whole info, so it is stored here. A
    // repeated report overwrites the earlier entry.
    m_seen.insert(id, info);
    if (m_bluez == nullptr) {
        m_bluez = std::make_unique<BlueZDeviceReader>(QDBusConnection::systemBus());
    }
    EmitAdvertisement(MakeAdvertisement(id, info.name(), m_bluez->Read(id), IsPairedHere(id)));
}

// The two names fall back separately. With Qt's name "A" and a BlueZ name "B" but no complete
// local name, deviceName is "B" and completeLocalName holds the bytes of "A". If Qt's name were
// empty as well, completeLocalName would stay unset.
BleAdvertisement BleQtLink::MakeAdvertisement(const QString& deviceId, const QString& qtName,
                                              const std::optional<TBlueZDeviceNames>& bluez, bool paired)
{
    BleAdvertisement advertisement;
    advertisement.deviceId = deviceId;
    advertisement.deviceName = bluez && !bluez->name.isEmpty() ? bluez->name : qtName;
    if (bluez && bluez->completeLocalName) {
        advertisement.completeLocalName = bluez->completeLocalName;
    } else if (!qtName.isEmpty()) {
        advertisement.completeLocalName = qtName.toUtf8();
    }
    advertisement.paired = paired;
    return advertisement;
}

bool BleQtLink::IsPairedHere(const QString& deviceId) const
{
    const QBluetoothAddress address(deviceId);
    // An id made from a device UUID does not parse as an address and counts as unpaired. So does
    // any device until EnsureLocalDevice has created the adapter object, which this const method
    // does not do.
    if (m_localDevice == nullptr || address.isNull()) {
        return false;
    }
    return m_localDevice->pairingStatus(address) != QBluetoothLocalDevice::Unpaired;
}

bool BleQtLink::IsPaired(const QString& deviceId)
{
    return Call([this, deviceId] { return EnsureLocalDevice() && IsPairedHere(deviceId); });
}

// May be called without a connection. The controller is deleted later, not at once, because a
// handler may call Disconnect from inside a signal of the controller's own services. The service
// pointers die with it, so the list is emptied here.
void BleQtLink::DropController()
{
    if (m_controller != nullptr) {
        m_controller->disconnectFromDevice();
        m_controller->deleteLater(); // its service objects are its children
        m_controller = nullptr;
    }
    m_services.clear();
    m_connected.clear();
    m_servicesReported = false;
}

bool BleQtLink::DiscoverServices(const QString& deviceId)
{
    return Call([this, deviceId] {
        const auto seen = m_seen.constFind(deviceId);
        if (seen == m_seen.cend()) {
            return false;
        }
        DropController();
        m_controller = QLowEnergyController::createCentral(*seen, m_context);
        // Set before the connection is up, so a matching id alone does not prove that the device
        // is ready; FindService checks the controller's state too.
        m_connected = deviceId;
        // The steps follow each other by signal: connected starts the service discovery, and its
        // end calls OnServicesFound. They are wired before connectToDevice so that no signal is
        // missed.
        QObject::connect(m_controller, &QLowEnergyController::connected, m_context,
                         [this] { m_controller->discoverServices(); });
        QObject::connect(m_controller, &QLowEnergyController::discoveryFinished, m_context,
                         [this] { OnServicesFound(); });
        QObject::connect(m_controller, &QLowEnergyController::errorOccurred, m_context,
                         [this](QLowEnergyController::Error error) {
                             qCDebug(lcBleQtLink) << "controller:" << error << m_controller->errorString();
                         });
        m_controller->connectToDevice();
        return m_controller->error() == QLowEnergyController::NoError;
    });
}

void BleQtLink::OnServicesFound()
{
    const QList<QBluetoothUuid> uuids = m_controller->services();
    for (const QBluetoothUuid& uuid : uuids) {
        QLowEnergyService* service = m_controller->createServiceObject(uuid, m_controller);
        if (service == nullptr) {
            continue;
        }
        m_services.append(service);
        QObject::connect(service, &QLowEnergyService::stateChanged, m_context,
                         [this] { OnServiceStateChanged(); });
        // Copied into the lambda, so a notification carries the id of the device it came from,
        // whatever m_connected holds by then.
        const QString deviceId = m_connected;
        QObject::connect(service, &QLowEnergyService::characteristicChanged, m_context,
                         [this, deviceId](const QLowEnergyCharacteristic&, const QByteArray& value) {
                             EmitNotification(deviceId, value);
                         });
        service->discoverDetails();
    }
    // Without any service object no stateChanged would follow, so this call reports the empty
    // list.
    OnServiceStateChanged();
}

void BleQtLink::OnServiceStateChanged()
{
    // The services are reported once, when every one of them knows its characteristics.
    if (m_servicesReported) {
        return;
    }
    // An invalid service counts as finished, or it would hold back the others. With two of three
    // services discovered and the third still busy, this returns; once the third turns invalid,
    // the report goes out with two entries.
    for (const QLowEnergyService* service : std::as_const(m_services)) {
        if (service->state() != QLowEnergyService::RemoteServiceDiscovered &&
            service->state() != QLowEnergyService::InvalidService) {
            return;
        }
    }
    // Set before the handler runs: a handler that disconnects or connects anew resets the flag,
    // and setting it afterwards would suppress the next device's report.
    m_servicesReported = true;
    EmitServices(m_connected, CollectServices());
}

QList<BleService> BleQtLink::CollectServices() const
{
    QList<BleService> services;
    for (const QLowEnergyService* service : m_services) {
        // GetServices may ask while details are still being read; such services are left out, so a
        // later call can return more.
        if (service->state() != QLowEnergyService::RemoteServiceDiscovered) {
            continue;
        }
        BleService entry{service->serviceUuid(), {}};
        const QList<QLowEnergyCharacteristic> characteristics = service->characteristics();
        for (const QLowEnergyCharacteristic& characteristic : characteristics) {
            entry.characteristics.append(characteristic.uuid());
        }
        services.append(entry);
    }
    return services;
}

QList<BleService> BleQtLink::GetServices(const QString& deviceId)
{
    return Call([this, deviceId] {
        return deviceId == m_connected && !deviceId.isEmpty() ? CollectServices() : QList<BleService>();
    });
}

QLowEnergyService* BleQtLink::FindService(const QString& deviceId, const QBluetoothUuid& service) const
{
    // A dropped connection leaves m_connected empty, which an empty id would match, so that id is
    // refused explicitly.
    if (m_controller == nullptr || deviceId.isEmpty() || deviceId != m_connected ||
        m_controller->state() != QLowEnergyController::DiscoveredState) {
        return nullptr;
    }
    for (QLowEnergyService* candidate : m_services) {
        if (candidate->serviceUuid() == service &&
            candidate->state() == QLowEnergyService::RemoteServiceDiscovered) {
            return candidate;
        }
    }
    return nullptr;
}

bool BleQtLink::SetCharacteristicNotification(const QString& deviceId, const QBluetoothUuid& service,
                                              const QBluetoothUuid& characteristic, bool enable)
{
    return Call([=, this] {
        QLowEnergyService* found = FindService(deviceId, service);
        if (found == nullptr) {
            return false;
        }
        const QLowEnergyDescriptor configuration =
            found->characteristic(characteristic).clientCharacteristicConfiguration();
        // A characteristic the service lacks yields an invalid descriptor too, so this one check
        // covers both cases.
        if (!configuration.isValid()) {
            return false;
        }
        found->writeDescriptor(configuration, enable ? QLowEnergyCharacteristic::CCCDEnableNotification
                                                     : QLowEnergyCharacteristic::CCCDDisable);
        // The descriptor write was requested; the device has not confirmed it yet.
        return true;
    });
}

bool BleQtLink::WriteCharacteristic(const QString& deviceId, const QBluetoothUuid& service,
                                    const QBluetoothUuid& characteristic, const QByteArray& value)
{
    return Call([=, this] {
        QLowEnergyService* found = FindService(deviceId, service);
        if (found == nullptr) {
            return false;
        }
        const QLowEnergyCharacteristic target = found->characteristic(characteristic);
        if (!target.isValid()) {
            return false;
        }
        // A characteristic with only WriteNoResponse is written without response. One that offers
        // Write as well gets WriteWithResponse, so the device acknowledges the value.
        const bool withoutResponse = (target.properties() & QLowEnergyCharacteristic::WriteNoResponse) &&
                                     !(target.properties() & QLowEnergyCharacteristic::Write);
        found->writeCharacteristic(target, value,
                                   withoutResponse ? QLowEnergyService::WriteWithoutResponse
                                                   : QLowEnergyService::WriteWithResponse);
        return true;
    });
}

void BleQtLink::Disconnect()
{
    // m_seen is kept, so the same device can be connected again without a new scan.
    Call([this] { DropController(); });
}
