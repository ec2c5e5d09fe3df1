/*
 * Gathers the write blocks of the modules plugged in a rack and sends them through the device.
 * CollectModuleBlocks turns slots and descriptions into a plain list; HasChanges and
 * WriteModuleBlocks work from that list and fetch values from the cache by slot name when they
 * run. A value edited after collecting is therefore still sent, while a change of the rack or of a
 * file block's switch needs a new collection.
 */
#include "session/CModuleBlocks.h"

#include "comm/CCommunicationOperations.h"
#include "logic/CConstraintChecks.h"
#include "model/CRegisterValueCache.h"
#include "model/RegisterFields.h"

namespace CModuleBlocks {
namespace {
const QString kFileFormat = QStringLiteral("file");
const QString kVirtualPrefix = QStringLiteral("VR_");
const QString kInfoAttribute = QStringLiteral("INFO");

void Write(const CModuleRack::TLog& log, const QString& line)
{
    if (log) {
        log(line);
    }
}

// Values are looked up by this name, so it must match the one SlotName in CModuleRack.cpp gives
// the derived registers.
QString SlotName(const QString& identifier, int slotNumber)
{
    return identifier + CModuleRack::kModuleSuffix + QString::number(slotNumber);
}

// Compares the template's own address with the block's bounds, both as the description states
// them, before any shift for the slot. The bounds are inclusive: a block 100 to 120 takes
// registers at 100 and at 120. A module without registers gives an empty list, not null.
SharedList<RegisterIdentification> BlockRegisters(const Device& module, const CRegisterField& field,
                                                  int slotNumber)
{
    auto registers = MakeSharedList<RegisterIdentification>();
    const SharedList<CRegister> templates = module.GetDeviceRegisters().GetRegisters();
    if (!templates) {
        return registers;
    }
    for (const std::shared_ptr<CRegister>& templ : std::as_const(*templates)) {
        const std::shared_ptr<RegisterInformation> information = templ ? templ->GetInformation() : nullptr;
        if (!information) {
            continue;
        }
        const QString identifier = information->GetUniqueIdentifier();
        const int address = information->GetAddress();
        // The prefix is searched anywhere in the identifier, not just at its start.
        if (identifier.contains(kVirtualPrefix) || information->GetRegisterAttribute() == kInfoAttribute ||
            address < field.GetStartAddress() || address > field.GetEndAddress()) {
            continue;
        }
        registers->append(std::make_shared<RegisterIdentification>(SlotName(identifier, slotNumber)));
    }
    return registers;
}
} // namespace

QList<TModuleBlock> CollectModuleBlocks(const CSlots& rack, const TModuleMap& descriptions,
                                        const CModuleRack::TLog& log)
{
    QList<TModuleBlock> blocks;
    for (int index = 0; index < static_cast<int>(rack.GetSlotCount()); ++index) {
        const CSlot slot = rack.GetSlot(index);
        // A module wider than one slot is taken once, at the slot where it starts.
        if (!slot.IsModuleStart()) {
            continue;
        }
        const int slotNumber = index + 1;
        const CModule module = slot.GetModule();
        const auto found = descriptions.find(CModuleMap::ModuleKey(module.GetId(), module.GetVersion()));
        if (found == descriptions.end() || !found->second) {
            Write(log, QStringLiteral("Module %1 version %2 in slot %3 has no description: not written")
                           .arg(module.GetId())
                           .arg(module.GetVersion())
                           .arg(slotNumber));
            continue;
        }
        const SharedList<CRegisterField> fields = found->second->GetRegisterFields().GetFields();
        if (!fields) {
            continue;
        }
        int position = -1;
        for (const std::shared_ptr<CRegisterField>& field : std::as_const(*fields)) {
            // Counted before the checks below, so a skipped block keeps its number: with the
            // middle one of three switched off, the list holds 0 and 2.
            ++position;
            if (!field) {
                continue;
            }
            // The format is compared in lower case, so "FILE" counts as well. Any register value
            // other than 1 skips the block.
            if (field->GetFormat().toLower() == kFileFormat &&
                CRegistersLogicController::GetValue(
                    SlotName(kVirtualPrefix + field->GetUniqueIdentifier(), slotNumber)) != 1) {
                continue;
            }
            TModuleBlock block;
            block.slotNumber = slotNumber;
            block.block = position;
            block.startAddress = field->GetStartAddress();
            block.endAddress = field->GetEndAddress();
            block.encapsulated = field->GetEncapsulated();
            block.tunnel = field->GetTunel();
            // Start and end above are not shifted for the slot; the group is derived from it: slot
            // 4 gives 3, slot 5 gives 7.
            block.slotGroup = SlotGroup(slotNumber);
            block.writeCommand = field->GetWriteCommand();
            block.checkZeros = field->GetCheckZeros();
            block.registers = BlockRegisters(*found->second, *field, slotNumber);
            blocks.append(block);
        }
    }
    return blocks;
}

// Blocks without registers count for nothing, even offline. One register is enough to answer, so
// the scan ends at the first hit.
bool HasChanges(const QList<TModuleBlock>& blocks, bool offline)
{
    for (const TModuleBlock& block : blocks) {
        if (!block.registers) {
            continue;
        }
        for (const auto& entry : std::as_const(*block.registers)) {
            const QString identifier = entry->GetUniqueIdentifier();
            if (offline || CRegistersLogicController::GetValue(identifier) !=
                               CRegistersLogicController::GetReadValue(identifier)) {
                return true;
            }
        }
    }
    return false;
}

// Blocks sent before a failure stay sent; those after it are not tried.
int WriteModuleBlocks(const QList<TModuleBlock>& blocks, bool offline, const CModuleRack::TLog& log)
{
    for (const TModuleBlock& block : blocks) {
        Write(log, QStringLiteral("---"));
        Write(log, QStringLiteral("Trying to write block %1: %2 -> %3")
                       .arg(block.block)
                       .arg(block.startAddress)
                       .arg(block.endAddress));
        if (!block.registers || block.registers->isEmpty()) {
            continue;
        }
        TValueList values;
        // Values are appended in register order, so the two lists passed below match position by
        // position.
        for (const auto& entry : std::as_const(*block.registers)) {
            const QString id = entry->GetUniqueIdentifier();
            const int64_t value = CRegistersLogicController::GetValue(id);
            // As the device's own registers are sent: a hidden value the register cannot take goes as
            // its default.
            values.append(CRegistersLogicController::HiddenValueReplacement(id, value).value_or(value));
        }
        const int result = CCommunicationController::WriteRegisters(
            block.registers, values, block.startAddress, block.endAddress, block.encapsulated, block.tunnel,
            block.slotGroup, block.writeCommand, block.checkZeros, offline);
        if (result != CCommunicationController::kResultOk) {
            return result;
        }
    }
    return 0;
}
} // namespace CModuleBlocks
