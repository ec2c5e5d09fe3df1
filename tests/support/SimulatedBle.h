// A simulated device reached over the simulated Bluetooth LE link: the link with the device behind it,
// and the device found and connected through the communication controller as the scan screen does.
// Header only, for the test programs that link devsim.
#pragma once

#include <memory>

#include <QtCore/QString>

#include "DeviceSimulator.h"
#include "comm/BleOperations.h"
#include "comm/BleSimulatedLink.h"

namespace TestSupport {
inline const QString kSimulatedBleDeviceId = QStringLiteral("C0:FF:EE:00:00:01");

/// A link holding one paired device of the maker's channel, answered by the simulator (which must
/// outlive the link).
inline std::shared_ptr<BleSimulatedLink> SimulatedBleDevice(DeviceSimulator& simulator, const QString& name)
{
    auto link = std::make_shared<BleSimulatedLink>();
    link->AddDevice(BleSimulatedLink::ModbusDevice(
        kSimulatedBleDeviceId, name, BleSimulatedLink::RtuSlave([&simulator](const QByteArray& frame) {
            return simulator.HandleRtuFrame(frame).bytes;
        })));
    return link;
}

/// Hands the link to the communication controller, discovers its first device and connects to it;
/// false when any step fails.
inline bool ConnectSimulatedBle(const std::shared_ptr<BleSimulatedLink>& link)
{
    CCommunicationController::ResetBluetoothDeviceIndex();
    CCommunicationController::SetSelectedBluetoothDevice(0);
    if (!CCommunicationController::EnableBluetooth(link, true) || !CCommunicationController::StartBluetoothScan()) {
        return false;
    }
    link->WaitUntilIdle();
    const bool connected = CCommunicationController::ConnectBluetoothDevice();
    link->WaitUntilIdle();
    return connected;
}
} // namespace TestSupport
