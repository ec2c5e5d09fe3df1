/*
 * Forwards free functions to one shared transport and keeps two list positions as atomics. The
 * positions are not passed along with a call: the transport reads them through the callbacks
 * installed at its construction, so the selected index must be set before ConnectBluetoothDevice.
 */
#include "comm/BleOperations.h"

#include <atomic>

#include "comm/BleLink.h"
#include "comm/CModBusBLE.h"

namespace CCommunicationController {
namespace {
// Both live for the run; the scan's worker and the main thread take turns with them.
std::atomic<int> s_bluetoothDeviceIndex{0};
std::atomic<int> s_selectedBluetoothDevice{0};

struct BleTransport
{
    BleTransport()
    {
        transport.SetIndexSources([] { return GetBluetoothDeviceIndex(); },
                                  [] { return GetSelectedBluetoothDevice(); });
    }
    CModBusBLE transport;
};
} // namespace

CModBusBLE& GetModBusBLE()
{
    // Constructed by one thread even when several make the first call together; the index sources
    // are installed before a caller gets the transport.
    static BleTransport s_ble;
    return s_ble.transport;
}

bool EnableBluetooth(const std::shared_ptr<BleLink>& component, bool enable)
{
    return GetModBusBLE().Enable(component, enable);
}

bool StartBluetoothScan() { return GetModBusBLE().StartDiscovery(); }

int GetBluetoothDeviceCount() { return GetModBusBLE().GetFoundDeviceCount(); }

QString GetBluetoothFoundDeviceName() { return GetModBusBLE().GetFoundDeviceName(); }

void ResetBluetoothState() { GetModBusBLE().ResetFoundCount(); }

bool ConnectBluetoothDevice()
{
    CModBusBLE& transport = GetModBusBLE();
    // A failed selection ends here, so service discovery is not started for a device that was not
    // chosen.
    if (!transport.SelectDevice()) {
        return false;
    }
    return transport.DiscoverServices();
}

void NextBluetoothDeviceIndex() { ++s_bluetoothDeviceIndex; }

int GetBluetoothDeviceIndex() { return s_bluetoothDeviceIndex; }

void ResetBluetoothDeviceIndex() { s_bluetoothDeviceIndex = 0; }

void SetSelectedBluetoothDevice(int index) { s_selectedBluetoothDevice = index; }

int GetSelectedBluetoothDevice() { return s_selectedBluetoothDevice; }

void SetBluetoothLogWindow(std::function<void(const QString& line)> addLine)
{
    GetModBusBLE().SetAddLogLine(std::move(addLine));
}
} // namespace CCommunicationController
