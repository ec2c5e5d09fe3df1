// A Bluetooth LE link without radio: simulated devices that advertise, connect, and answer each
// written frame through a responder. Serves the tests and the simulated device tool.
// Advertisements, services and notifications are delivered on the link's own thread, in order.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <QtCore/QSet>

#include "comm/BleLink.h"

class BleSimulatedLink;

/// Receives the value written to the characteristic and gives the value notified back; an empty
/// value means the device stays silent.
using TBleFrameResponder = std::function<QByteArray(const QByteArray& written)>;

struct BleSimulatedDevice
{
    QString id;
    QString name;
    std::optional<QByteArray> completeLocalName;
    bool paired = true;
    QList<BleService> services;
    TBleFrameResponder responder;
};

class BleSimulatedLink : public BleLink
{
public:
    /// A Modbus RTU slave: request frame (with CRC) in, reply frame (with CRC) out; empty for none.
    using TRtuResponder = std::function<QByteArray(const QByteArray& request)>;

    BleSimulatedLink();
    ~BleSimulatedLink() override;
    BleSimulatedLink(const BleSimulatedLink&) = delete;
    BleSimulatedLink& operator=(const BleSimulatedLink&) = delete;

    /// A paired device of the maker's channel: advertised name, Modbus service and characteristic.
    [[nodiscard]] static BleSimulatedDevice ModbusDevice(const QString& id, const QString& name,
                                                         TBleFrameResponder responder);
    /// Puts an RTU slave behind the channel's envelope: the body of each frame goes to the slave with
    /// its CRC, the slave's reply comes back without it, under the request's sequence number. A reply
    /// with a bad CRC is not sent on.
    [[nodiscard]] static TBleFrameResponder RtuSlave(TRtuResponder slave);

    void AddDevice(const BleSimulatedDevice& device);
    /// The device's paired state as the system reports it from now on (advertisements included).
    void SetPaired(const QString& deviceId, bool paired);
    /// Without an adapter, enabling and discovery fail at once.
    void SetAdapterPresent(bool present);
    /// Whether switching Bluetooth on succeeds (with an adapter present).
    void SetCanSwitchOn(bool canSwitchOn);
    /// Splits each reply into notifications of at most `bytes` (a device that keeps the radio's default
    /// packet of 20 bytes); 0 notifies each reply whole.
    void SetNotificationSize(int bytes);
    /// Delivers one more advertisement, after whatever is queued.
    void Advertise(const BleAdvertisement& advertisement);
    /// Delivers one more notification from the device, after whatever is queued.
    void Notify(const QString& deviceId, const QByteArray& value);
    /// Returns once everything queued has been delivered.
    void WaitUntilIdle();

    [[nodiscard]] QList<QByteArray> WrittenFrames() const;
    [[nodiscard]] int DiscoveryCount() const;
    [[nodiscard]] int ServiceDiscoveryCount() const;

    [[nodiscard]] bool SupportsGattClient() override;
    [[nodiscard]] bool EnableBluetooth() override;
    [[nodiscard]] bool DiscoverDevices(int timeoutMs) override;
    [[nodiscard]] bool IsPaired(const QString& deviceId) override;
    [[nodiscard]] bool DiscoverServices(const QString& deviceId) override;
    [[nodiscard]] QList<BleService> GetServices(const QString& deviceId) override;
    [[nodiscard]] bool SetCharacteristicNotification(const QString& deviceId, const QBluetoothUuid& service,
                                                     const QBluetoothUuid& characteristic,
                                                     bool enable) override;
    [[nodiscard]] bool WriteCharacteristic(const QString& deviceId, const QBluetoothUuid& service,
                                           const QBluetoothUuid& characteristic,
                                           const QByteArray& value) override;
    void Disconnect() override;

private:
    void Post(std::function<void()> job);
    void Run();
    std::optional<BleSimulatedDevice> FindDevice(const QString& deviceId) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    bool m_busy = false;
    bool m_stop = false;

    QList<BleSimulatedDevice> m_devices;
    bool m_adapterPresent = true;
    bool m_canSwitchOn = true;
    int m_notificationSize = 0;
    QString m_connected;
    QSet<QBluetoothUuid> m_notifying;
    QList<QByteArray> m_written;
    int m_discoveryCount = 0;
    int m_serviceDiscoveryCount = 0;

    std::thread m_thread; // last: starts once everything above exists
};
