// The register blocks of the plugged expansion modules that a send writes after the device's own
// registers: each module's write blocks, reached through the device with the slot group of its slot.
// Free functions over the rack, the module descriptions and the value cache; main thread.
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include "model/RegisterIdentification.h"
#include "model/SharedList.h"
#include "session/CModuleMap.h"
#include "session/CModuleRack.h"
#include "session/CSlots.h"

namespace CModuleBlocks {
/// The tunnel byte that addresses a module's slot: slots 1 to 4 form one group, slots 5 and above
/// another.
inline constexpr int kFirstSlotGroup = 3;
inline constexpr int kSecondSlotGroup = 7;
inline constexpr int kLastSlotOfFirstGroup = 4;
constexpr int SlotGroup(int slotNumber)
{
    return slotNumber <= kLastSlotOfFirstGroup ? kFirstSlotGroup : kSecondSlotGroup;
}

/// One write block of one module, with the slot copies of the registers it holds.
struct TModuleBlock
{
    int slotNumber = 0; ///< from 1
    int block = 0;      ///< position among the module's write blocks, from 0
    int startAddress = 0;
    int endAddress = 0;
    int encapsulated = 0;
    int tunnel = 0;
    int slotGroup = 0;
    int writeCommand = 0;
    bool checkZeros = false;
    SharedList<RegisterIdentification> registers;
};

/// The blocks a send writes, in slot order and, within a module, in description order: every block of
/// each module that starts in a slot, a "file" block only while its "VR_<block>_EXT_MOD_<slot>"
/// register holds 1; a block's registers are the module's that lie in it, never "VR_" nor INFO ones (a
/// block may hold none: nothing is written for it). A module
/// whose description is missing from the map is logged and contributes nothing.
QList<TModuleBlock> CollectModuleBlocks(const CSlots& rack, const TModuleMap& descriptions,
                                        const CModuleRack::TLog& log);

/// Whether writing the blocks would send anything: offline, any register of a block; else a register
/// whose cached value differs from the value last read.
bool HasChanges(const QList<TModuleBlock>& blocks, bool offline);

/// Writes the blocks with their cached values, each preceded by its two log lines ("---" and "Trying to
/// write block k: start -> end"). Stops at the first failure and returns its result code; 0 when all
/// were written. `offline` writes every register of a block, not only the changed ones.
[[nodiscard]] int WriteModuleBlocks(const QList<TModuleBlock>& blocks, bool offline,
                                    const CModuleRack::TLog& log);
} // namespace CModuleBlocks
