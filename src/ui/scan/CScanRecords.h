// The records of found devices the scan screen keeps, the connection parameters for the next
// candidate of a round, and what is recorded when a candidate matches a description. Plain values and
// functions without state; the caller (the scan worker) owns the lists.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QtCore/QString>

#include "model/Device.h"
#include "services/DeviceRS485.h"
#include "services/DeviceTCP.h"
#include "services/ParametersCommunication.h"

/// A device found on a USB virtual serial port. Two records with the same port and product name are
/// the same device.
struct DevicesUSB
{
    QString PortName;
    QString ProductName;
    ::Device Description;
    ParametersCommunication Parameters;
};

/// A device found over Bluetooth LE.
struct DeviceBLE
{
    QString DeviceName;
    QString ProductName;
    ::Device Description;
    ParametersCommunication Parameters;
};

namespace CScanRecords {
/// Medium numbers of the scan's candidates (the scan pages' indexes).
enum class TScanMedium
{
    Ble = 1,
    Tcp = 2,
    Rs485 = 3,
};

/// Where an RS485 or TCP/IP round stands: the saved network being scanned (range or single-address
/// mode) and the lists it walks.
template <class TEntry> struct TRoundState
{
    bool rangeMode = false;
    bool singleMode = false;
    bool newConnectionFlag = false; // RS485 only: the network editor asked for a rescan
    int currentAddress = 0;
    const TEntry* currentNetwork = nullptr;
    const std::vector<TEntry>* networkAddresses = nullptr;
    int addressIndex = 0;
    const std::vector<TEntry>* remembered = nullptr;
    int deviceIndex = 0;
};

struct TScanParameters
{
    /// The parameters to store, or nothing when a number text of an entry is not a number or the
    /// entry does not exist (the current parameters then stay as they are).
    std::optional<ParametersCommunication> parameters;
    /// RS485 range or single mode: the network-address record did not exist, the network's own port
    /// was taken.
    bool parameterError = false;
};

/// The connection parameters for the next RS485 candidate, built on a copy of `current`. A port is
/// named by its device path, kept whole.
TScanParameters Rs485ScanParameters(const ParametersCommunication& current,
                                    const TRoundState<DeviceRS485>& state, bool fromNetwork);
/// The same for a TCP/IP candidate: only the 8-bit IP/URL is set, the port name is cleared.
TScanParameters TcpScanParameters(const ParametersCommunication& current, const TRoundState<DeviceTCP>& state,
                                  bool fromNetwork);
/// Bluetooth LE: protocol type 2, address 1, no port name.
ParametersCommunication BleScanParameters(const ParametersCommunication& current);

/// Records a match into the entry being scanned, `scanned[index]` (the remembered device or the
/// network's address record the parameters came from): found, device identifier, description,
/// product name and parameters, then appends a copy of it to `viewList`. When `scanned` has no entry
/// at `index` (the network-address record was missing), the record is made from `fallback` (the saved
/// network at the address asked) and only appended. Returns the recorded entry.
DeviceRS485 RecordMatch(std::vector<DeviceRS485>& scanned, int index, const DeviceRS485& fallback,
                        const Device& description, const ParametersCommunication& parameters,
                        std::vector<DeviceRS485>& viewList);
DeviceTCP RecordMatch(std::vector<DeviceTCP>& scanned, int index, const DeviceTCP& fallback,
                      const Device& description, const ParametersCommunication& parameters,
                      std::vector<DeviceTCP>& viewList);

/// The record of a Bluetooth LE match: the discovered name, the fixed product name "Q40M12 ".
DeviceBLE BleRecord(const QString& deviceName, const Device& description,
                    const ParametersCommunication& parameters);
/// Adds the USB device unless the same port and product name are already listed; true when added.
bool AddUsbDevice(std::vector<DevicesUSB>& found, const DevicesUSB& device);
} // namespace CScanRecords
