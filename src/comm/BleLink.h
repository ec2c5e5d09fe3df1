// The Bluetooth LE operations the Modbus-over-BLE transport needs, behind one small interface: the
// program uses the Qt-backed link (BleQtLink), tests the simulated one (BleSimulatedLink).
// Every operation may be called from any thread; the handlers are called on the link's own thread.
#pragma once

#include <functional>
#include <mutex>
#include <optional>

#include <QtBluetooth/QBluetoothUuid>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

/// One advertisement as the discovery sees it.
struct BleAdvertisement
{
    QString deviceId;                            // the link's handle of the device (its address)
    QString deviceName;                          // the name the system knows the device by
    std::optional<QByteArray> completeLocalName; // payload of the Complete Local Name entry, if any
    bool paired = false;
};

/// One GATT service of a connected device and its characteristics, in the device's order.
struct BleService
{
    QBluetoothUuid uuid;
    QList<QBluetoothUuid> characteristics;
};

class BleLink
{
public:
    using TAdvertisementHandler = std::function<void(const BleAdvertisement&)>;
    using TServicesHandler = std::function<void(const QString& deviceId, const QList<BleService>&)>;
    using TNotificationHandler = std::function<void(const QString& deviceId, const QByteArray& value)>;

    virtual ~BleLink() = default;

    /// Whether an adapter is present whose stack can act as a GATT client (connect to devices).
    [[nodiscard]] virtual bool SupportsGattClient() = 0;
    /// Switches the adapter on where it is off; false when there is no usable adapter.
    [[nodiscard]] virtual bool EnableBluetooth() = 0;
    /// Starts a discovery that runs on for timeoutMs; each advertisement seen reaches the
    /// advertisement handler. False when it could not start.
    [[nodiscard]] virtual bool DiscoverDevices(int timeoutMs) = 0;
    [[nodiscard]] virtual bool IsPaired(const QString& deviceId) = 0;
    /// Connects to the device and discovers its services; the services handler gets them.
    /// False when this could not be started.
    [[nodiscard]] virtual bool DiscoverServices(const QString& deviceId) = 0;
    /// The services discovered on the device so far (empty when not connected).
    [[nodiscard]] virtual QList<BleService> GetServices(const QString& deviceId) = 0;
    [[nodiscard]] virtual bool SetCharacteristicNotification(const QString& deviceId,
                                                             const QBluetoothUuid& service,
                                                             const QBluetoothUuid& characteristic,
                                                             bool enable) = 0;
    /// Sends the value to the characteristic; false when the device cannot take it (not connected,
    /// no such characteristic).
    [[nodiscard]] virtual bool WriteCharacteristic(const QString& deviceId, const QBluetoothUuid& service,
                                                   const QBluetoothUuid& characteristic,
                                                   const QByteArray& value) = 0;
    /// Drops the connection to the current device, if any.
    virtual void Disconnect() = 0;

    // A handler that was replaced or cleared is no longer running once the setter returns, so its
    // owner may go away.
    void SetAdvertisementHandler(TAdvertisementHandler handler);
    void SetServicesHandler(TServicesHandler handler);
    void SetNotificationHandler(TNotificationHandler handler);

protected:
    void EmitAdvertisement(const BleAdvertisement& advertisement);
    void EmitServices(const QString& deviceId, const QList<BleService>& services);
    void EmitNotification(const QString& deviceId, const QByteArray& value);

private:
    // Held while a handler runs; recursive so that a handler may call the link again.
    std::recursive_mutex m_handlerMutex;
    TAdvertisementHandler m_advertisementHandler;
    TServicesHandler m_servicesHandler;
    TNotificationHandler m_notificationHandler;
};
