/*
 * Identifies the device at the current connection and finds the loaded description that fits it. A
 * round builds the ordered map once from the description list, lets IdentifyAtCurrentParameters
 * fill the identification, and passes that to FirstMatchingDescription. Some devices need extra
 * register reads on the way, and these go through a description made the current device. The
 * current device therefore changes during both identification and matching, and callers can't rely
 * on it staying the same.
 */
#include "ui/scan/CDescriptionMatching.h"

#include <algorithm>

#include <QtCore/QThread>

#include "comm/CCommunicationController.h"
#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"

namespace CDescriptionMatching {
namespace {
namespace CC = CCommunicationController;

constexpr int kPortNotOpenedPauseMs = 100;

/// Reads one register of `description` (made the current device) into the value cache; its low 16
/// bits, or nothing when the read failed.
std::optional<uint16_t> ReadOneRegister(const Device& description, const QString& identifier)
{
    (void)CConfigurationController::SetCurrentDevice(description);
    auto list = MakeSharedList<RegisterIdentification>();
    list->append(std::make_shared<RegisterIdentification>(identifier));
    // The cache is consulted only after a successful read; otherwise a value left from an earlier
    // read could pass for this device's answer.
    if (CC::ReadRegisterList(list, 0, 65535, false) != CC::kResultOk) {
        return std::nullopt;
    }
    // Keeps the low 16 bits: a cached 0x12345 gives 0x2345.
    return static_cast<uint16_t>(CRegistersLogicController::GetReadValue(identifier) & 0xFFFF);
}

bool IsWalkedIdentifier(uint16_t identifier)
{
    return std::find(std::begin(kWalkDeviceIdentifiers), std::end(kWalkDeviceIdentifiers), identifier) !=
           std::end(kWalkDeviceIdentifiers);
}
} // namespace

QString DescriptionKey(const Device& description)
{
    return description.GetDeviceRegisters().GetIdentificationRegisters().GetDeviceIdentifierRegister();
}

DescriptionMap BuildDescriptionMap(const SharedList<Device>& descriptionList)
{
    DescriptionMap map;
    // A missing list gives an empty map, which the identification answers with NoAnswer. Null
    // entries are dropped below, so the loops over the map can dereference each description
    // unchecked.
    if (!descriptionList) {
        return map;
    }
    for (const std::shared_ptr<Device>& description : std::as_const(*descriptionList)) {
        if (description) {
            // A multimap inserts after the entries with an equal key: the list order holds among them.
            map.emplace(DescriptionKey(*description), description);
        }
    }
    return map;
}

uint16_t VariantDeviceIdentifier(int16_t variant)
{
    // Both ends of the range count as inside: 0 and 30000 give 1003, while -1 and 30001 give 3.
    return variant < 0 || variant > kVariantLimit ? kVariantDeviceIdentifierLow
                                                  : kVariantDeviceIdentifierHigh;
}

TIdentifyOutcome IdentifyAtCurrentParameters(const DescriptionMap& map, TInfoIndentification& info,
                                             bool stopAtFailedRead, TWalk walk, std::atomic<bool>& scanIdle,
                                             int* code)
{
    // This check also protects the dereference of map.begin() below.
    if (map.empty()) {
        // Nothing could match, and the request needs a current device: nothing is asked.
        if (code != nullptr) {
            *code = CC::kInvalidSerialParameters;
        }
        return TIdentifyOutcome::NoAnswer;
    }
    (void)CConfigurationController::SetCurrentDevice(*map.begin()->second);
    // Stays lowered on the Answered and NoAnswer returns after the request; only the two read
    // failures raise it again here.
    scanIdle = false;
    const int result = CC::IdentifyDevice(&info);
    if (code != nullptr) {
        *code = result;
    }
    // Waits 100 ms after a port that did not open, which keeps a caller trying candidate after
    // candidate from retrying at full speed.
    if (result == CC::kOpenCommError) {
        QThread::msleep(kPortNotOpenedPauseMs);
    }
    // The vendor text is tested before the product codes, so a device that carries it never enters
    // the walk, whatever its product code.
    if (info.Vendor.contains(kVariantModelText)) {
        int16_t variant = 0;
        if (CC::ReadVariantRegister(&variant) != 1) {
            scanIdle = true;
            return TIdentifyOutcome::VariantReadFailed;
        }
        info.DeviceType = static_cast<int16_t>(VariantDeviceIdentifier(variant));
    } else if (info.ProductCode == kWalkProductCode) {
        // The walk follows the map's key order, not the order 48, 18 of the identifier table. With
        // TWalk::All each successful read overwrites the previous one, so the last one decides the
        // device type.
        for (const auto& [key, description] : map) {
            if (!IsWalkedIdentifier(description->GetIdentification().GetDeviceIdentifier())) {
                continue;
            }
            scanIdle = false;
            const std::optional<uint16_t> value = ReadOneRegister(
                *description,
                description->GetDeviceRegisters().GetIdentificationRegisters().GetDeviceIdentifierRegister());
            if (value) {
                // Identifiers above 32767 turn negative here, for example 40000 becomes -25536;
                // the matching casts back to unsigned and gets 40000 again.
                info.DeviceType = static_cast<int16_t>(*value);
            } else if (stopAtFailedRead) {
                scanIdle = true;
                return TIdentifyOutcome::RegisterReadFailed;
            }
            // Ends after the first walked description even when its read failed.
            if (walk == TWalk::FirstOnly) {
                break;
            }
        }
    } else if (info.ProductCode == kFixedProductCode) {
        info.DeviceType = static_cast<int16_t>(kFixedProductDeviceIdentifier);
    }
    // The outcome rests on the identification's own code; the walk's reads change only the device
    // type.
    return result == CC::kResultOk ? TIdentifyOutcome::Answered : TIdentifyOutcome::NoAnswer;
}

bool MatchesIdentification(const TInfoIndentification& info, const Device& description)
{
    const DeviceIdentification identity = description.GetIdentification();
    // The integer division compares whole tens: 120 and 129 both give 12, but 119 gives 11 and
    // does not match 120.
    return identity.GetDeviceIdentifier() == static_cast<uint16_t>(info.DeviceType) &&
           identity.GetFirmwareVersion() / 10 == info.FirmwareNumber / 10;
}

bool MatchDescription(TInfoIndentification info, const Device& description)
{
    const auto identifier = static_cast<uint16_t>(info.DeviceType);
    // Comparing the identifier first spares a register read for descriptions that can't match.
    if (description.GetIdentification().GetDeviceIdentifier() != identifier) {
        return false;
    }
    if (identifier == kVariantDeviceIdentifierLow || identifier == kVariantDeviceIdentifierHigh) {
        const std::optional<uint16_t> firmware = ReadOneRegister(
            description,
            description.GetDeviceRegisters().GetIdentificationRegisters().GetFirmwareVersionRegister());
        if (firmware) {
            // Changes only this call's copy, so firmware read through one description's register
            // does not carry over to the next candidate.
            info.FirmwareNumber = *firmware;
        }
    }
    return MatchesIdentification(info, description);
}

std::shared_ptr<Device> FirstMatchingDescription(const DescriptionMap& map, const TInfoIndentification& info)
{
    // Stops at the first match, so later descriptions cause no further reads. After a match with
    // identifier 3 or 1003, the matched description is the current device.
    for (const auto& [key, description] : map) {
        if (MatchDescription(info, *description)) {
            return description;
        }
    }
    return nullptr;
}

bool MatchesBleDescription(const Device& description)
{
    // Needs no register read, so the current device is left alone.
    return description.GetIdentification().GetDeviceIdentifier() == kBleDeviceIdentifier;
}
} // namespace CDescriptionMatching
