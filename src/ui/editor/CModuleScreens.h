// The expansion modules of a rack device in its configuration screen, decided without a window: the
// module pages added to the tab records, which slots a module edit changed, and the registers a module
// brings into the current device for its slot. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "model/Device.h"
#include "model/InterfaceScreen.h"
#include "session/CModuleMap.h"
#include "session/CModuleRack.h"
#include "session/CSlots.h"
#include "ui/editor/CTabStructure.h"
#include "ui/tools/STModuleInfo.h"

namespace CModuleScreens {
/// The name a module's register (or screen register) has in the rack device for the 1-based slot.
QString ModuleCopy(const QString& identifier, int slotNumber);

/// The description of a placed module, or null when the map has none.
std::shared_ptr<Device> DescriptionOf(const CModule& module, const TModuleMap& map);

/// Appends to the tab records, for every module starting in a slot: its Cycles screens as module
/// screens, then the after-modules screens; its Resources screens join the device's Resources screen of
/// the same identifier (through a copy of that screen: the catalogue's screens stay as they are) or
/// follow the device's screens. Needs the three first tab records; others are left alone.
void AddModuleScreens(std::vector<Tab_Config>& tabs,
                      const QList<std::shared_ptr<InterfaceScreen>>& afterModules,
                      const QStringList& resourceScreenIds, const CSlots& rack, const TModuleMap& map);

/// One flag per slot of the new rack, set where the module identifier differs; logs one line per slot.
/// The number of changed slots.
int CompareSlots(std::vector<bool>& changed, const CSlots& oldRack, const CSlots& newRack,
                 const CModuleRack::TLog& log);

struct TSlotValue
{
    QString uniqueIdentifier;
    int64_t value = 0;
};

/// Adds to the device the registers of the module starting in the slot (those with a mnemonic) and
/// gives every register of the module its default value (0 when it is no whole number), returned for
/// the value cache in description order.
std::vector<TSlotValue> AddSlotRegisters(const Device& device, int slotNumber, const CSlot& slot,
                                         const TModuleMap& map);

/// Takes out of the device exactly the module registers the module of that slot of the old rack
/// added, and marks the slot empty in the value cache ("HR_ID_EXT_MOD_" n becomes 0). The number of
/// registers taken out.
int RemoveSlotRegisters(const Device& device, int slotNumber, const CSlots& oldRack, const TModuleMap& map);

/// The modules the device takes, for the modules window: one entry per compatible identifier that
/// the map holds (its newest version), in the device's order.
std::vector<STModuleInfo> CompatibleModules(const Device& device, const TModuleMap& map);
} // namespace CModuleScreens
