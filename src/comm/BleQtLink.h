// The Bluetooth LE link of the program, on Qt Bluetooth. The Qt objects live on a thread of the
// link's own, so that requests waiting on a worker or on the main thread still get their
// notifications; every operation is handed to that thread and waits for its answer.
// Without an adapter, enabling and discovery fail at once.
//
// Qt reports one name per device. Where BlueZ answers on the system bus, the device's own name and
// the advertised complete local name are read from it apart; elsewhere Qt's name stands for both.
#pragma once

#include <memory>
#include <optional>

#include <QtBluetooth/QBluetoothDeviceInfo>
#include <QtCore/QHash>
#include <QtCore/QThread>

#include "comm/BleLink.h"
#include "comm/BlueZDeviceReader.h"

class QBluetoothDeviceDiscoveryAgent;
class QBluetoothLocalDevice;
class QLowEnergyController;
class QLowEnergyService;
class QObject;

class BleQtLink : public BleLink
{
public:
    BleQtLink();
    ~BleQtLink() override;
    BleQtLink(const BleQtLink&) = delete;
    BleQtLink& operator=(const BleQtLink&) = delete;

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

    /// One device's advertisement from what Qt and BlueZ tell of it: BlueZ's name and complete local
    /// name where it has them, else Qt's one name for both.
    static BleAdvertisement MakeAdvertisement(const QString& deviceId, const QString& qtName,
                                              const std::optional<TBlueZDeviceNames>& bluez, bool paired);

private:
    template <typename TFunction> auto Call(TFunction function);

    // Everything below runs on m_thread only.
    bool EnsureLocalDevice();
    void Report(const QBluetoothDeviceInfo& info);
    bool IsPairedHere(const QString& deviceId) const;
    void OnServicesFound();
    void OnServiceStateChanged();
    QList<BleService> CollectServices() const;
    QLowEnergyService* FindService(const QString& deviceId, const QBluetoothUuid& service) const;
    void DropController();

    QThread m_thread;
    QObject* m_context = nullptr; // lives on m_thread, parent of the Qt Bluetooth objects
    QBluetoothLocalDevice* m_localDevice = nullptr;
    QBluetoothDeviceDiscoveryAgent* m_agent = nullptr;
    QHash<QString, QBluetoothDeviceInfo> m_seen;
    std::unique_ptr<BlueZDeviceReader> m_bluez;
    QLowEnergyController* m_controller = nullptr;
    QString m_connected;
    QList<QLowEnergyService*> m_services;
    bool m_servicesReported = false;
};
