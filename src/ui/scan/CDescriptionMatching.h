// What the scan rounds share to turn an answering device into a matched description: the ordered map
// of the loaded descriptions, the identification at the current connection with its special cases,
// the matching rule and the Bluetooth LE match. Runs on the scan worker; reads and writes the current
// device and the register value cache (module state, see the communication operations).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

#include <QtCore/QString>

#include "comm/CCommunicationOperations.h"
#include "model/Device.h"
#include "model/SharedList.h"

namespace CDescriptionMatching {
/// Device identifiers the identification resolves or compares specially.
inline constexpr uint16_t kVariantDeviceIdentifierLow = 3;     // variant register negative or above 30000
inline constexpr uint16_t kVariantDeviceIdentifierHigh = 1003; // variant register 0 to 30000
inline constexpr int kVariantLimit = 30000;
inline constexpr int16_t kWalkProductCode = 1200;
inline constexpr int16_t kFixedProductCode = 1500;
inline constexpr uint16_t kFixedProductDeviceIdentifier = 80;
inline constexpr uint16_t kWalkDeviceIdentifiers[] = {48, 18};
inline constexpr uint16_t kBleDeviceIdentifier = 96;
inline constexpr char kVariantModelText[] = "Q7410";
inline constexpr char kBleProductName[] = "Q40M12 ";

/// The loaded descriptions keyed by the identifier of their device-identifier register: keys in
/// ordinal order of their UTF-16 code units, equal keys in the order of the description list. Points
/// into the catalogue; owns nothing.
using DescriptionMap = std::multimap<QString, std::shared_ptr<Device>>;

/// The key of a description: the unique identifier of its device-identifier register.
QString DescriptionKey(const Device& description);
DescriptionMap BuildDescriptionMap(const SharedList<Device>& descriptionList);

enum class TIdentifyOutcome
{
    Answered,           // identification code 0: matching follows
    NoAnswer,           // any other code: no device at these parameters
    VariantReadFailed,  // a "Q7410" device whose variant register could not be read
    RegisterReadFailed, // a register read of the 1200 walk failed and the caller asked to stop there
};

/// Which descriptions the walk for product code 1200 reads: every one with identifier 48 or 18 (the
/// RS485 and TCP/IP rounds), or only the first of them (the USB round).
enum class TWalk
{
    All,
    FirstOnly,
};

/// Asks the device at the current connection who it is and resolves the special identifications
/// (the "Q7410" variant, product codes 1200 and 1500) into `info`. `scanIdle` is lowered before each
/// request and raised when the candidate is given up here. `code`, when given, receives the
/// identification's result code. With no description loaded nothing is asked: NoAnswer.
[[nodiscard]] TIdentifyOutcome IdentifyAtCurrentParameters(const DescriptionMap& map,
                                                           TInfoIndentification& info, bool stopAtFailedRead,
                                                           TWalk walk, std::atomic<bool>& scanIdle,
                                                           int* code = nullptr);

/// The device identifier that a variant register value gives a "Q7410" device.
uint16_t VariantDeviceIdentifier(int16_t variant);

/// The matching rule without reads: the same device identifier (unsigned 16-bit) and the same
/// firmware version tens (123 matches 120 to 129).
bool MatchesIdentification(const TInfoIndentification& info, const Device& description);

/// The matching rule of the RS485 and TCP/IP rounds: for identifiers 3 and 1003 the firmware is
/// first read from the description's firmware-version register (the description becomes the current
/// device); a failed read keeps the identification's firmware. `info` is the caller's copy.
bool MatchDescription(TInfoIndentification info, const Device& description);

/// The first description of the map, in map order, that MatchDescription takes: among several the
/// smallest key wins, among equal keys the first of the description list. Null when none matches.
std::shared_ptr<Device> FirstMatchingDescription(const DescriptionMap& map, const TInfoIndentification& info);

/// The Bluetooth LE match: any description with identifier 96, whatever its firmware.
bool MatchesBleDescription(const Device& description);
} // namespace CDescriptionMatching
