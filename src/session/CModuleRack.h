// Expansion modules of a rack device: the map of the module descriptions it may hold, placing modules
// in the rack, the registers a module has in the rack device for its slot, and reading what is plugged
// from the device. Free functions over the rack and map they are given; main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QtCore/QList>
#include <QtCore/QString>

#include "model/Device.h"
#include "session/CModuleMap.h"
#include "session/CSlots.h"

namespace CModuleRack {
/// Where the operations write their progress lines (the log window).
using TLog = std::function<void(const QString& line)>;

inline constexpr int kSlotBaseAddress = 2600;
inline constexpr int kSlotStride = 50;
inline const QString kModuleSuffix = QStringLiteral("_EXT_MOD_");

/// InsertModule: the module's key is not in the map; nothing was placed.
inline constexpr int kModuleNotInMap = -7;
// ReadExternalModules results.
inline constexpr int kModulesRead = 0;
inline constexpr int kSlotReadFailed = 1;
inline constexpr int kModuleIncompatible = 2;
inline constexpr int kDefaultNotNumber = 3;

/// A register's default value text as an integer: "0" when empty; decimal, or hexadecimal after "0x".
std::optional<int64_t> DefaultValue(const QString& text);

/// The register a template register of a module description has in the rack device for the 1-based
/// slot: the slot suffix on its identifier, its address moved to the slot unless reached directly,
/// its constraints for the slot. Null for a bare template.
std::shared_ptr<CRegister> DeriveModuleRegister(const std::shared_ptr<CRegister>& templ, int slotNumber);

/// Sizes the rack from the device's dimensions (8 or 16 slots; other counts leave it) and rebuilds
/// the map from the catalogue with every firmware version of each compatible module. 0.
int LoadCompatibleModules(const Device& device, const SharedList<Device>& catalogue, CSlots& rack,
                          TModuleMap& map, const TLog& log);

/// Places the module of that identifier and version at the 1-based slot; the rack's result, or
/// kModuleNotInMap when the map has no description for it.
int InsertModule(uint32_t identifier, uint32_t version, int slotNumber, const TModuleMap& map, CSlots& rack,
                 const TLog& log);

/// Adds to the device's (shared) register list the registers of every module starting in a slot of
/// the rack, those without a mnemonic left out. A module whose description is missing is logged and
/// skipped. 0.
int CreateModuleRegisters(const Device& device, const CSlots& rack, const TModuleMap& map, const TLog& log);

/// Reads from the device which module sits in each slot, places it in the rack, adds its registers to
/// the device and stores their default values in the value cache. kModulesRead, kSlotReadFailed,
/// kModuleIncompatible (key not in the map) or kDefaultNotNumber.
int ReadExternalModules(const Device& device, const TModuleMap& map, CSlots& rack, const TLog& log);
} // namespace CModuleRack
