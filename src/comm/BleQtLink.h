// The Bluetooth LE link of the program, on Qt Bluetooth. The Qt objects live on a thread of the
// link's own, so that requests waiting on a worker or on the main thread still get their
// notifications; every operation is handed to that thread and waits for its answer.
// Without an adapter, enabling and discovery fail at once.
//
// Qt reports one name per device: it stands for both the device name and the advertised complete
// local name.
#pragma once

#include <QtBluetooth/QBluetoothDeviceInfo>
#include <QtCore/QHash>
#include <QtCore/QThread>

#include "comm/BleLink.h"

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
    QLowEnergyController* m_controller = nullptr;
    QString m_connected;
    QList<QLowEnergyService*> m_services;
    bool m_servicesReported = false;
};
