/*
 * Turns the state of a scan round into connection parameters for its next candidate, and turns a
 * match into records for the lists. The RS485 and TCP/IP builders work on a copy of the current
 * parameters and hand it over in their last step, so an early return leaves `parameters` empty and
 * the caller has nothing to store. Both have two sources: the network being scanned in range or
 * single mode, otherwise one entry of a list. After a match, RecordMatch updates the scanned list
 * and the view list together, while BLE and USB records are built or added separately.
 */
#include "ui/scan/CScanRecords.h"

#include <algorithm>

#include "comm/CCommunicationController.h"
#include "ui/scan/CDescriptionMatching.h"

namespace CScanRecords {
namespace {
constexpr int kDataBits = 8;
constexpr int kBleAddress = 1;

// Keeps a failed conversion apart from a real zero: "0" gives 0, while "", "9k6" or a number too
// large for int gives nothing.
std::optional<int> Number(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Gives null for a missing list, a negative index or an index at or past the end. The pointer
// leads into the caller's vector, so it must not be kept once that list can grow.
template <class TEntry> const TEntry* EntryAt(const std::vector<TEntry>* list, int index)
{
    return list != nullptr && index >= 0 && index < static_cast<int>(list->size())
               ? &list->at(static_cast<size_t>(index))
               : nullptr;
}

// Serves both RecordMatch overloads, so DeviceRS485 and DeviceTCP must keep the same names for the
// fields set here. All changes are made on a local copy, which is then written back and appended,
// so both lists hold equal records. With two scanned entries, index 1 updates the second, while
// index 2 starts from `fallback` and leaves `scanned` alone.
template <class TEntry>
TEntry Record(std::vector<TEntry>& scanned, int index, const TEntry& fallback, const Device& description,
              const ParametersCommunication& parameters, std::vector<TEntry>& viewList)
{
    const bool inList = index >= 0 && index < static_cast<int>(scanned.size());
    TEntry entry = inList ? scanned.at(static_cast<size_t>(index)) : fallback;
    entry.Found = true;
    entry.DeviceID = QString::number(description.GetIdentification().GetDeviceIdentifier());
    entry.Device = description;
    entry.DeviceName = description.GetAbout().GetProductName();
    entry.Parameters = parameters;
    if (inList) {
        scanned[static_cast<size_t>(index)] = entry;
    }
    viewList.push_back(entry);
    return entry;
}
} // namespace

TScanParameters Rs485ScanParameters(const ParametersCommunication& current,
                                    const TRoundState<DeviceRS485>& state, bool fromNetwork)
{
    TScanParameters result;
    ParametersCommunication parameters = current;
    parameters.Port.clear();
    parameters.ProtocolType = CCommunicationController::kProtocolSerial;
    parameters.DataBits = kDataBits;
    // In these modes `fromNetwork` has no effect: the line settings come from the network and the
    // address from the round's counter.
    if (state.rangeMode || state.singleMode) {
        if (state.currentNetwork == nullptr) {
            return result;
        }
        const DeviceRS485* portSource = state.currentNetwork;
        // After a rescan request from the network editor the address records are not consulted, so
        // the network's own port is used without reporting an error.
        if (!state.newConnectionFlag) {
            if (const DeviceRS485* entry = EntryAt(state.networkAddresses, state.addressIndex)) {
                portSource = entry;
            } else {
                // The flag does not stop the work: with index 3 in a list of three, the result
                // carries both the flag and parameters with the network's port.
                result.parameterError = true;
            }
        }
        // The text already holds an index and is stored unconverted: "7" becomes baud-rate index
        // 7, which the settings frame lists as 115200.
        const std::optional<int> baud = Number(state.currentNetwork->Baudrate);
        const std::optional<int> parity = Number(state.currentNetwork->Parity);
        const std::optional<int> stopBits = Number(state.currentNetwork->StopBits);
        if (!baud || !parity || !stopBits) {
            return result;
        }
        parameters.Port = portSource->COM.toUtf8();
        parameters.Address = state.currentAddress;
        parameters.BaudRateIndex = *baud;
        parameters.Parity = *parity;
        parameters.StopBits = *stopBits;
        result.parameters = parameters;
        return result;
    }
    // Each list goes with its own index: address records with `addressIndex`, remembered devices
    // with `deviceIndex`.
    const DeviceRS485* entry = fromNetwork ? EntryAt(state.networkAddresses, state.addressIndex)
                                           : EntryAt(state.remembered, state.deviceIndex);
    if (entry == nullptr) {
        return result;
    }
    const std::optional<int> baud = Number(entry->Baudrate);
    const std::optional<int> parity = Number(entry->Parity);
    const std::optional<int> stopBits = Number(entry->StopBits);
    const std::optional<int> address = Number(entry->ModbusAddress);
    // One unreadable number drops the whole candidate, so parameters mixed from this entry and the
    // previous connection are never returned.
    if (!baud || !parity || !stopBits || !address) {
        return result;
    }
    parameters.Port = entry->COM.toUtf8();
    parameters.BaudRateIndex = *baud;
    parameters.Parity = *parity;
    parameters.StopBits = *stopBits;
    parameters.Address = *address;
    result.parameters = parameters;
    return result;
}

TScanParameters TcpScanParameters(const ParametersCommunication& current, const TRoundState<DeviceTCP>& state,
                                  bool fromNetwork)
{
    TScanParameters result;
    ParametersCommunication parameters = current;
    parameters.Port.clear();
    parameters.ProtocolType = CCommunicationController::kProtocolTcp;
    const DeviceTCP* source = nullptr;
    // Stays empty when the entry's address text is not a number, so the joint check below catches
    // it. In range and single mode it is always filled from the counter.
    std::optional<int> address;
    if (state.rangeMode || state.singleMode) {
        source = state.currentNetwork;
        address = state.currentAddress;
    } else {
        source = fromNetwork ? EntryAt(state.networkAddresses, state.addressIndex)
                             : EntryAt(state.remembered, state.deviceIndex);
        if (source != nullptr) {
            address = Number(source->ModbusAddress);
        }
    }
    // Covers both a missing current network and an index outside the chosen list. Unlike RS485, no
    // fallback is tried and `parameterError` stays false.
    if (source == nullptr) {
        return result;
    }
    const std::optional<int> variant = Number(source->Protocol);
    const std::optional<int> port = Number(source->Port);
    const std::optional<int> timeout = Number(source->Timeout);
    if (!address || !variant || !port || !timeout) {
        return result;
    }
    parameters.Address = *address;
    parameters.TcpProtocolType = *variant;
    parameters.TcpPort = *port;
    parameters.Timeout = *timeout;
    parameters.IpUrlAnsi = source->IpUrl.toUtf8();
    result.parameters = parameters;
    return result;
}

// Reads no texts and so cannot fail, which is why it returns plain parameters instead of an
// optional. Whatever is not set here is carried over from `current`.
ParametersCommunication BleScanParameters(const ParametersCommunication& current)
{
    ParametersCommunication parameters = current;
    parameters.Port.clear();
    parameters.ProtocolType = CCommunicationController::kProtocolBle;
    parameters.Address = kBleAddress;
    return parameters;
}

DeviceRS485 RecordMatch(std::vector<DeviceRS485>& scanned, int index, const DeviceRS485& fallback,
                        const Device& description, const ParametersCommunication& parameters,
                        std::vector<DeviceRS485>& viewList)
{
    return Record(scanned, index, fallback, description, parameters, viewList);
}

DeviceTCP RecordMatch(std::vector<DeviceTCP>& scanned, int index, const DeviceTCP& fallback,
                      const Device& description, const ParametersCommunication& parameters,
                      std::vector<DeviceTCP>& viewList)
{
    return Record(scanned, index, fallback, description, parameters, viewList);
}

DeviceBLE BleRecord(const QString& deviceName, const Device& description,
                    const ParametersCommunication& parameters)
{
    // The values are matched to the fields by position. The first two are both strings, so
    // exchanging them would still compile.
    return DeviceBLE{deviceName, QString::fromLatin1(CDescriptionMatching::kBleProductName), description,
                     parameters};
}

// Both names must be equal, including case: the same port with another product name becomes a
// second record. A device already listed is left as it was, and its new description and parameters
// are not taken over.
bool AddUsbDevice(std::vector<DevicesUSB>& found, const DevicesUSB& device)
{
    const bool known = std::any_of(found.begin(), found.end(), [&](const DevicesUSB& listed) {
        return listed.PortName == device.PortName && listed.ProductName == device.ProductName;
    });
    if (!known) {
        found.push_back(device);
    }
    return !known;
}
} // namespace CScanRecords
