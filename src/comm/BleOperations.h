// The communication controller's Bluetooth LE operations: discovery and connection for the scan
// screen, over the one Bluetooth LE transport, and the two list positions the transport reads.
// The scan runs them on its worker, the tile opening on the main thread; never both at once.
#pragma once

#include <functional>
#include <memory>

#include <QtCore/QString>

class BleLink;
class CModBusBLE;

namespace CCommunicationController {
/// The Bluetooth LE transport of the run, created on first use.
CModBusBLE& GetModBusBLE();

/// Hands the main window's link to the transport and switches Bluetooth on; false when it failed.
[[nodiscard]] bool EnableBluetooth(const std::shared_ptr<BleLink>& component, bool enable);
/// Empties the found lists and starts a discovery that runs on for 6000 ms; false when not started.
[[nodiscard]] bool StartBluetoothScan();
[[nodiscard]] int GetBluetoothDeviceCount();
/// Sets only the record's Name: the found device at the list index up to its first ";", or "0"
/// when the index is past the last device.
template <typename TInfo> void GetBluetoothDeviceName(TInfo* info);
/// The running numbers of the found-device entries start again at 1.
void ResetBluetoothState();
/// Selects the device at the selected index and starts its service discovery; false when there is
/// no such device, it is not paired, or the discovery did not start.
[[nodiscard]] bool ConnectBluetoothDevice();
void NextBluetoothDeviceIndex();
[[nodiscard]] int GetBluetoothDeviceIndex();
void ResetBluetoothDeviceIndex();
void SetSelectedBluetoothDevice(int index);
[[nodiscard]] int GetSelectedBluetoothDevice();

/// Where the transport's "Dispositivo: " lines go: the log window, without date and time. Called on
/// the link's thread; it must not wait for another thread.
void SetBluetoothLogWindow(std::function<void(const QString& line)> addLine);

/// The name GetBluetoothDeviceName hands out.
[[nodiscard]] QString GetBluetoothFoundDeviceName();

template <typename TInfo> void GetBluetoothDeviceName(TInfo* info)
{
    if (info != nullptr) {
        info->Name = GetBluetoothFoundDeviceName();
    }
}
} // namespace CCommunicationController
