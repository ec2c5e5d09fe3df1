/*
 * Fits the interface and registers of a device to the modules plugged in its rack. A module's
 * description is looked up by id and version, and its screens and registers are taken over under
 * identifiers extended with the slot number by ModuleCopy, so equal modules in different slots
 * stay apart. AddModuleScreens extends the tabs this way. For a rack change, CompareSlots tells
 * which slots differ, RemoveSlotRegisters works from the old rack and AddSlotRegisters from the
 * new slot, both rebuilding the same names from the description. CompatibleModules lists what the
 * device accepts, from the same map of descriptions.
 */
#include "ui/editor/CModuleScreens.h"

#include "logic/CRegisterLookup.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"

namespace CModuleScreens {
namespace {
// The entries are new objects, so the description's own list is left alone. Null entries are
// dropped and a null list gives an empty one; the result is never null, which AddModuleScreens
// relies on when it appends the copies.
SharedList<RegisterIdentification> Copies(const SharedList<RegisterIdentification>& list, int n)
{
    auto copies = MakeSharedList<RegisterIdentification>();
    if (list) {
        for (const std::shared_ptr<RegisterIdentification>& entry : std::as_const(*list)) {
            if (entry) {
                copies->append(
                    std::make_shared<RegisterIdentification>(ModuleCopy(entry->GetUniqueIdentifier(), n)));
            }
        }
    }
    return copies;
}

// Works on a copy of the source's screen information and gives it a new custom info list, so the
// register names there point to the same slot as the registers passed in. Custom properties are
// taken over as they are.
std::shared_ptr<InterfaceScreen> MakeModuleScreen(const InterfaceScreen& source, int n,
                                                  SharedList<RegisterIdentification> registers)
{
    ScreenInformation information = source.GetScreenInformation();
    information.SetModuleScreen(true);
    information.SetModuleNumber(n);
    // An empty condition must stay empty; with the suffix added it would become the name of a
    // register.
    if (!information.GetRegDisplayable().isEmpty()) {
        information.SetRegDisplayable(ModuleCopy(information.GetRegDisplayable(), n));
    }
    information.SetCustomInfo(Copies(information.GetCustomInfo(), n));
    return std::make_shared<InterfaceScreen>(information, source.GetCustomProperties(), std::move(registers));
}

QList<std::shared_ptr<InterfaceScreen>> CategoryScreens(const Device& description, int category)
{
    const SharedList<Category> categories =
        CDescriptionsController::GetInterfaceStructure(description).GetCategories();
    // A description without this category, or without screens in it, simply contributes nothing.
    if (!categories || category >= categories->size() || !categories->at(category) ||
        !categories->at(category)->GetScreens()) {
        return {};
    }
    return *categories->at(category)->GetScreens();
}

/// The placed modules with their slot numbers and descriptions, in slot order.
QList<QPair<int, std::shared_ptr<Device>>> Plugged(const CSlots& rack, const TModuleMap& map)
{
    QList<QPair<int, std::shared_ptr<Device>>> plugged;
    for (int index = 0; index < static_cast<int>(rack.GetSlotCount()); ++index) {
        const CSlot slot = rack.GetSlot(index);
        // A module that spans several slots is listed once, under the slot where it starts.
        if (!slot.IsModuleStart()) {
            continue;
        }
        // A module whose id and version are not in the map is passed over, so it gets no screens.
        if (std::shared_ptr<Device> description = DescriptionOf(slot.GetModule(), map)) {
            plugged.append({index + 1, description});
        }
    }
    return plugged;
}
} // namespace

QString ModuleCopy(const QString& identifier, int slotNumber)
{
    return identifier + CModuleRack::kModuleSuffix + QString::number(slotNumber);
}

std::shared_ptr<Device> DescriptionOf(const CModule& module, const TModuleMap& map)
{
    // The version is part of the key: a known module id with another version gives null.
    const auto found = map.find(CModuleMap::ModuleKey(module.GetId(), module.GetVersion()));
    return found == map.end() ? nullptr : found->second;
}

void AddModuleScreens(std::vector<Tab_Config>& tabs,
                      const QList<std::shared_ptr<InterfaceScreen>>& afterModules,
                      const QStringList& resourceScreenIds, const CSlots& rack, const TModuleMap& map)
{
    // Without a cycles tab nothing is added at all, not even afterModules.
    if (tabs.size() <= static_cast<size_t>(CTabStructure::kCyclesCategory)) {
        return;
    }
    Tab_Config& resources = tabs[CTabStructure::kResourcesCategory];
    Tab_Config& cycles = tabs[CTabStructure::kCyclesCategory];
    const auto plugged = Plugged(rack, map);
    // Two passes over the modules: their cycle screens go in first, in slot order, so that
    // afterModules can follow them all; the resource screens come in the second pass.
    for (const auto& [n, description] : plugged) {
        for (const std::shared_ptr<InterfaceScreen>& screen :
             CategoryScreens(*description, CTabStructure::kCyclesCategory)) {
            if (screen) {
                cycles.screens.append(MakeModuleScreen(*screen, n, Copies(screen->GetRegisters(), n)));
            }
        }
    }
    cycles.screens.append(afterModules);
    for (const auto& [n, description] : plugged) {
        for (const std::shared_ptr<InterfaceScreen>& screen :
             CategoryScreens(*description, CTabStructure::kResourcesCategory)) {
            if (!screen) {
                continue;
            }
            const SharedList<RegisterIdentification> copies = Copies(screen->GetRegisters(), n);
            // The position in resourceScreenIds is used directly as an index into the resources
            // tab, so the ids must be in the order of its screens.
            const qsizetype k =
                resourceScreenIds.indexOf(screen->GetScreenInformation().GetUniqueIdentifier());
            // A screen the device does not have itself becomes a tab screen of its own, one for
            // each module that brings it.
            if (k < 0 || k >= resources.screens.size() || !resources.screens.at(k)) {
                resources.screens.append(MakeModuleScreen(*screen, n, copies));
                continue;
            }
            // The device's screen shows the module's registers after its own, on a copy with a list of
            // its own, so the description in the catalogue is not changed.
            const InterfaceScreen& own = *resources.screens.at(k);
            auto merged = MakeSharedList<RegisterIdentification>();
            if (own.GetRegisters()) {
                *merged = *own.GetRegisters();
            }
            merged->append(*copies);
            // Replacing the screen in the tab lets the next module with the same screen start from
            // the merged list: with modules in slots 1 and 3 the registers run device, slot 1,
            // slot 3.
            resources.screens[k] = std::make_shared<InterfaceScreen>(own.GetScreenInformation(),
                                                                     own.GetCustomProperties(), merged);
        }
    }
}

// Fills changed with one flag per slot of the new rack and returns how many are set. Flags count
// from 0 while the log's captions count from 1, so changed[2] belongs to slot 3. An empty log
// function is allowed.
int CompareSlots(std::vector<bool>& changed, const CSlots& oldRack, const CSlots& newRack,
                 const CModuleRack::TLog& log)
{
    const int count = static_cast<int>(newRack.GetSlotCount());
    changed.assign(static_cast<size_t>(count), false);
    int changes = 0;
    for (int index = 0; index < count; ++index) {
        // Only module ids are compared, so the same module with another version counts as
        // unchanged.
        const uint32_t before = oldRack.GetSlot(index).GetModule().GetId();
        const uint32_t after = newRack.GetSlot(index).GetModule().GetId();
        const QString slot = CSlots::Caption(index + 1);
        if (before == after) {
            if (log) {
                log(slot + QStringLiteral(" unchanged"));
            }
            continue;
        }
        changed[static_cast<size_t>(index)] = true;
        ++changes;
        if (log) {
            log(slot + QStringLiteral(" - Module ") + QString::number(before) +
                QStringLiteral(" changed to ") + QString::number(after));
        }
    }
    return changes;
}

// Adds the registers of the module starting in this slot to the device and returns their names
// with default values; the values are only returned here, not set. A slot where no module starts,
// or a module without a description, gives an empty list and leaves the device as it is.
std::vector<TSlotValue> AddSlotRegisters(const Device& device, int slotNumber, const CSlot& slot,
                                         const TModuleMap& map)
{
    std::vector<TSlotValue> values;
    const std::shared_ptr<Device> description =
        slot.IsModuleStart() ? DescriptionOf(slot.GetModule(), map) : nullptr;
    const SharedList<CRegister> templates =
        description ? description->GetDeviceRegisters().GetRegisters() : nullptr;
    if (!templates) {
        return values;
    }
    QList<std::shared_ptr<CRegister>> added;
    for (const std::shared_ptr<CRegister>& templ : std::as_const(*templates)) {
        if (!templ) {
            continue;
        }
        const std::shared_ptr<RegisterInformation> information = templ->GetInformation();
        const std::shared_ptr<CRegister> made = CModuleRack::DeriveModuleRegister(templ, slotNumber);
        // A register without a mnemonic is not added to the device, yet its value is still
        // returned below.
        if (made && !made->GetInformation()->GetMnemonic().isEmpty()) {
            added.append(made);
        }
        // A default that gives no value counts as 0.
        values.push_back({ModuleCopy(information->GetUniqueIdentifier(), slotNumber),
                          CModuleRack::DefaultValue(information->GetDefaultValue()).value_or(0)});
    }
    device.GetDeviceRegisters().AddModuleRegisters(added);
    return values;
}

// Needs the rack as it was before the change, since the names to remove come from the module that
// was plugged then. Returns the number reported as removed, 0 when the slot had no known module.
int RemoveSlotRegisters(const Device& device, int slotNumber, const CSlots& oldRack, const TModuleMap& map)
{
    // Slots are numbered from 1 in names but from 0 in the rack.
    const CSlot slot = oldRack.GetSlot(slotNumber - 1);
    const std::shared_ptr<Device> description =
        slot.IsModuleStart() ? DescriptionOf(slot.GetModule(), map) : nullptr;
    int removed = 0;
    if (const SharedList<CRegister> templates =
            description ? description->GetDeviceRegisters().GetRegisters() : nullptr) {
        QStringList names;
        for (const std::shared_ptr<CRegister>& templ : std::as_const(*templates)) {
            if (templ) {
                // Must be built exactly as in AddSlotRegisters, or the registers would not be
                // found by name.
                names.append(ModuleCopy(templ->GetInformation()->GetUniqueIdentifier(), slotNumber));
            }
        }
        DeviceRegisters registers = device.GetDeviceRegisters();
        removed = registers.RemoveModuleRegistersNamed(names);
    }
    // Done even when no registers were removed, so the slot's own register is cleared for an
    // unknown module too.
    CRegistersLogicController::SetValue(QStringLiteral("HR_ID_EXT_MOD_") + QString::number(slotNumber), 0);
    return removed;
}

// Keeps the order of the device's list and gives one module per entry. An entry that is no number,
// or has no description in the map, is left out.
std::vector<STModuleInfo> CompatibleModules(const Device& device, const TModuleMap& map)
{
    std::vector<STModuleInfo> modules;
    const SharedStringList compatible = device.GetCompatibleModules();
    if (!compatible) {
        return modules;
    }
    for (const QString& entry : std::as_const(*compatible)) {
        bool ok = false;
        const uint32_t identifier = entry.trimmed().toUInt(&ok, 10);
        std::shared_ptr<Device> newest;
        // The map's key joins id and version, so finding the newest version of an id means going
        // through all descriptions. On equal firmware versions the later one in the map is taken.
        for (const auto& [key, description] : map) {
            if (ok && description &&
                static_cast<uint32_t>(description->GetIdentification().GetDeviceIdentifier()) == identifier &&
                (!newest || description->GetIdentification().GetFirmwareVersion() >=
                                newest->GetIdentification().GetFirmwareVersion())) {
                newest = description;
            }
        }
        if (!newest) {
            continue;
        }
        const DeviceIdentification identity = newest->GetIdentification();
        STModuleInfo info;
        info.Name = newest->GetAbout().GetProductName();
        info.ComercialName = newest->GetAbout().GetComercialName();
        info.ModuleSize = static_cast<uint16_t>(identity.GetModuleSize());
        info.ModuleId = identifier;
        // Drops the last digit of the firmware version: 123 becomes 12.
        info.Version = static_cast<uint32_t>(identity.GetFirmwareVersion() / 10);
        modules.push_back(info);
    }
    return modules;
}
} // namespace CModuleScreens
