/*
 * Fills a device's rack with expansion modules and gives the device a copy of their registers for
 * each slot. LoadCompatibleModules sizes the rack and fills the map, and has to run first because
 * the other operations look descriptions up there. Modules then arrive either by InsertModule
 * followed by CreateModuleRegisters, or by ReadExternalModules, which asks the device slot by slot
 * and does both steps itself. Both ways copy registers through DeriveModuleRegister. Slot numbers
 * count from 1, rack indices from 0.
 */
#include "session/CModuleRack.h"

#include "comm/CCommunicationOperations.h"
#include "logic/CConstraintChecks.h"
#include "model/CRegisterValueCache.h"

namespace CModuleRack {
namespace {
namespace RL = CRegistersLogicController;

void Write(const TLog& log, const QString& line)
{
    if (log) {
        log(line);
    }
}

QString SlotName(const QString& identifier, int slotNumber)
{
    return identifier + kModuleSuffix + QString::number(slotNumber);
}

// A direct-access register keeps its address in whichever slot it sits. Otherwise the base address
// is added plus one stride for each slot before this one: address 10 in slot 3 becomes 10 + base +
// 2 strides. The sum is cut to 16 bits, so it has to stay below 65536.
std::shared_ptr<CRegister> DerivePhysical(const std::shared_ptr<CRegister>& templ,
                                          const RegisterInformation& source, const Constraints& constraints,
                                          int slotNumber)
{
    const uint16_t address =
        source.GetDirectAccess()
            ? source.GetAddress()
            : static_cast<uint16_t>(source.GetAddress() + kSlotBaseAddress + kSlotStride * (slotNumber - 1));
    auto information = std::make_shared<PhysicalInformation>(
        SlotName(source.GetUniqueIdentifier(), slotNumber), address, source.GetDirectAccess(),
        source.GetMnemonic(), source.GetExpandedName(), source.GetDescription(), source.GetDefaultValue(),
        source.GetReadCommand(), source.GetWriteCommand(), QString(), source.GetSigned(),
        source.GetRegisterAttribute(), 4, false);
    information->SetPhysical(source.IsPhysical());
    return std::make_shared<PhysicalRegister>(information, templ->GetSpecialDependency(), constraints,
                                              templ->GetVisualFormatting());
}

// Parts of the composition are renamed to the same slot, so the copy in slot 2 is put together
// from slot 2's registers and not from another module's. Null parts are left out, and a template
// without a composition list gets an empty one.
std::shared_ptr<CRegister> DeriveVirtual(const VirtualRegister& templ, const VirtualInformation& source,
                                         const Constraints& constraints, int slotNumber)
{
    auto information = std::make_shared<VirtualInformation>(
        SlotName(source.GetUniqueIdentifier(), slotNumber), source.GetMnemonic(), source.GetExpandedName(),
        source.GetDescription(), source.GetDefaultValue(), source.GetRegisterAttribute(),
        source.GetStringConcatenation(), source.GetHideText(), source.GetFormat(), source.GetFile(),
        source.GetCertEnableRegister(), source.GetCertNameRegister(), source.GetCertSizeRegister(),
        source.GetCertData(), source.GetCertMaxSize());
    information->SetPhysical(source.IsPhysical());
    auto concatenations = MakeSharedList<Concatenation>();
    if (const SharedList<Concatenation> parts = templ.GetComposition().GetConcatenations()) {
        for (const std::shared_ptr<Concatenation>& part : std::as_const(*parts)) {
            if (part) {
                concatenations->append(std::make_shared<Concatenation>(
                    SlotName(part->GetRegister(), slotNumber), Expression(QStringLiteral("VALUE"))));
            }
        }
    }
    return std::make_shared<VirtualRegister>(information, templ.GetSpecialDependency(), constraints,
                                             Composition(concatenations), templ.GetVisualFormatting());
}

// Identifier and version come from the caller rather than the description, so for numbers the
// setters accept, a later Lookup by GetId and GetVersion reaches the same map entry.
CModule MakeModule(const Device& description, uint32_t identifier, uint32_t version)
{
    // The module's own setters refuse what the rack cannot show (sizes, long names): those fields stay
    // empty, as the rack expects.
    CModule module;
    (void)module.SetSize(description.GetIdentification().GetModuleSize());
    (void)module.SetName(description.GetAbout().GetProductName());
    (void)module.SetDescription(description.GetAbout().GetComercialName());
    (void)module.SetId(identifier);
    (void)module.SetVersion(version);
    return module;
}

std::shared_ptr<Device> Lookup(const TModuleMap& map, uint32_t identifier, uint32_t version)
{
    const auto it = map.find(CModuleMap::ModuleKey(identifier, version));
    return it == map.end() ? nullptr : it->second;
}

// The two registers that tell what is plugged in a slot; for slot 3, HR_ID_EXT_MOD_3 and
// HR_FW_VERSION_EXT_MOD_3.
TRegisterList SlotRegisters(int slotNumber)
{
    TRegisterList list = MakeSharedList<RegisterIdentification>();
    list->append(
        std::make_shared<RegisterIdentification>(QStringLiteral("HR_ID_EXT_MOD_%1").arg(slotNumber)));
    list->append(
        std::make_shared<RegisterIdentification>(QStringLiteral("HR_FW_VERSION_EXT_MOD_%1").arg(slotNumber)));
    return list;
}
} // namespace

// An empty text is 0, and a number is decimal unless it starts with 0x: "0x1F" gives 31, "-5"
// gives -5, "12a" gives no value. Numbers that do not fit a signed 64-bit integer fail too. The
// empty optional keeps a bad text apart from a real 0.
std::optional<int64_t> DefaultValue(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return 0;
    }
    bool ok = false;
    const qlonglong value = trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                                ? trimmed.mid(2).toLongLong(&ok, 16)
                                : trimmed.toLongLong(&ok, 10);
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

// Null means there is nothing to add, and callers skip it: a null template, a virtual register
// whose information is not virtual, or a class that is neither virtual nor physical. Constraints
// are bound to the slot here and handed to whichever branch builds the copy. The slot number
// passes through 8 bits, so it must not exceed 255.
std::shared_ptr<CRegister> DeriveModuleRegister(const std::shared_ptr<CRegister>& templ, int slotNumber)
{
    if (!templ) {
        return nullptr;
    }
    const Constraints constraints =
        RL::InstantiateConstraints(templ->GetConstraints(), static_cast<uint8_t>(slotNumber));
    const std::shared_ptr<RegisterInformation> information = templ->GetInformation();
    if (const auto virtualRegister = std::dynamic_pointer_cast<VirtualRegister>(templ)) {
        const auto virtualInformation = std::dynamic_pointer_cast<VirtualInformation>(information);
        if (!virtualInformation) {
            return nullptr;
        }
        return DeriveVirtual(*virtualRegister, *virtualInformation, constraints, slotNumber);
    }
    if (!std::dynamic_pointer_cast<PhysicalRegister>(templ)) {
        return nullptr;
    }
    return DerivePhysical(templ, *information, constraints, slotNumber);
}

int LoadCompatibleModules(const Device& device, const SharedList<Device>& catalogue, CSlots& rack,
                          TModuleMap& map, const TLog& log)
{
    (void)rack.SetSlotCount(static_cast<int>(device.GetRackDimensions().GetSlotCount()));
    Write(log, QStringLiteral("\nLoading Compatible Modules \n"));
    // Emptied before the list is checked, so a device that names no modules ends with an empty map
    // and not with the previous device's descriptions.
    map.clear();
    const SharedStringList compatible = device.GetCompatibleModules();
    if (!compatible) {
        return 0;
    }
    for (const QString& entry : std::as_const(*compatible)) {
        bool ok = false;
        const int identifier = entry.trimmed().toInt(&ok, 10);
        bool found = false;
        if (ok && catalogue) {
            for (const std::shared_ptr<Device>& description : std::as_const(*catalogue)) {
                const DeviceIdentification identity = description->GetIdentification();
                if (identity.GetDeviceIdentifier() != identifier) {
                    continue;
                }
                found = true;
                // The walk does not stop at a match, since one identifier may occur with several
                // firmware versions. The key drops the version's last digit: 120 and 125 both give
                // 12, and the later one in the catalogue replaces the earlier.
                map[CModuleMap::ModuleKey(identity.GetDeviceIdentifier(),
                                          identity.GetFirmwareVersion() / 10)] = description;
                Write(log, QStringLiteral("Compatible Module ID: ") + entry + QStringLiteral(" - Name: ") +
                               description->GetAbout().GetProductName() + QStringLiteral(" - ") +
                               description->GetAbout().GetComercialName() + QStringLiteral(" - Size: ") +
                               QString::number(identity.GetModuleSize()));
            }
        }
        // Also reached by an entry that is not a decimal number, since found stays false.
        if (!found) {
            Write(log, QStringLiteral("Compatible Module ID: ") + entry + QStringLiteral(" - Not found"));
        }
    }
    return 0;
}

// Only places the module in the rack; its registers come from CreateModuleRegisters afterwards.
// The rack decides whether the module goes in: a result of 0 or more is success, a negative one is
// passed back unchanged.
int InsertModule(uint32_t identifier, uint32_t version, int slotNumber, const TModuleMap& map, CSlots& rack,
                 const TLog& log)
{
    const std::shared_ptr<Device> description = Lookup(map, identifier, version);
    if (!description) {
        Write(log, QStringLiteral("ERROR inserting module %1 version %2 at slot %3: no description of it")
                       .arg(identifier)
                       .arg(version)
                       .arg(slotNumber));
        return kModuleNotInMap;
    }
    const CModule module = MakeModule(*description, identifier, version);
    const int result = rack.InsertModule(module, slotNumber - 1);
    if (result >= 0) {
        Write(log, QStringLiteral("Module ") + module.GetName() + QStringLiteral(" inserted at slot ") +
                       QString::number(slotNumber));
    } else {
        Write(log, QStringLiteral("ERROR inserting module ") + module.GetName() +
                       QStringLiteral(" at slot ") + QString::number(slotNumber));
    }
    return result;
}

// Sets no values in the cache, unlike ReadExternalModules. A module whose description is missing
// is logged and passed over while the rest still get their registers, so a result of 0 does not
// mean that all had a description.
int CreateModuleRegisters(const Device& device, const CSlots& rack, const TModuleMap& map, const TLog& log)
{
    DeviceRegisters registers = device.GetDeviceRegisters();
    for (int index = 0; index < static_cast<int>(rack.GetSlotCount()); ++index) {
        const CSlot slot = rack.GetSlot(index);
        if (!slot.IsModuleStart()) {
            continue;
        }
        const int slotNumber = index + 1;
        const CModule module = slot.GetModule();
        Write(log, QStringLiteral("Found module in slot ") + QString::number(slotNumber) +
                       QStringLiteral(" - ") + module.GetName());
        const std::shared_ptr<Device> description = Lookup(map, module.GetId(), module.GetVersion());
        if (!description) {
            Write(log,
                  QStringLiteral("ERROR module %1 version %2 in slot %3 has no description: no registers")
                      .arg(module.GetId())
                      .arg(module.GetVersion())
                      .arg(slotNumber));
            continue;
        }
        QList<std::shared_ptr<CRegister>> derived;
        if (const SharedList<CRegister> templates = description->GetDeviceRegisters().GetRegisters()) {
            for (const std::shared_ptr<CRegister>& templ : std::as_const(*templates)) {
                std::shared_ptr<CRegister> reg = DeriveModuleRegister(templ, slotNumber);
                // Registers with an empty mnemonic are left out here, whereas ReadExternalModules
                // adds them as well.
                if (reg && !reg->GetInformation()->GetMnemonic().isEmpty()) {
                    derived.append(reg);
                }
            }
        }
        registers.AddModuleRegisters(derived);
    }
    return 0;
}

// Stops at the first failure, and what was done for earlier slots stays done: their default values
// and registers are not taken back. Nothing here clears the rack first.
int ReadExternalModules(const Device& device, const TModuleMap& map, CSlots& rack, const TLog& log)
{
    DeviceRegisters registers = device.GetDeviceRegisters();
    int index = 0;
    while (index < static_cast<int>(rack.GetSlotCount())) {
        const int slotNumber = index + 1;
        if (CCommunicationController::ReadRegisterList(SlotRegisters(slotNumber), 0, 65535, false) !=
            CCommunicationController::kResultOk) {
            return kSlotReadFailed;
        }
        const auto identifier =
            static_cast<uint32_t>(RL::GetValue(QStringLiteral("HR_ID_EXT_MOD_%1").arg(slotNumber)));
        const auto firmware =
            static_cast<uint32_t>(RL::GetValue(QStringLiteral("HR_FW_VERSION_EXT_MOD_%1").arg(slotNumber)));
        if (identifier == 0) {
            ++index;
            continue;
        }
        const uint32_t version = firmware / 10;
        // ModuleKey keeps just the low 16 bits, so without the range check an identifier of 65537
        // would find the description of module 1.
        const std::shared_ptr<Device> description =
            identifier <= 0xFFFFu && version <= 0xFFFFu ? Lookup(map, identifier, version) : nullptr;
        if (!description) {
            Write(log, QStringLiteral("Incompatible module: ") + QString::number(identifier));
            return kModuleIncompatible;
        }
        const CModule module = MakeModule(*description, identifier, version);
        QList<std::shared_ptr<CRegister>> derived;
        // Collected first and written after the loop: one bad default then ends the call before
        // anything of this module has reached the cache, the register list or the rack.
        QList<std::pair<QString, int64_t>> defaults;
        if (const SharedList<CRegister> templates = description->GetDeviceRegisters().GetRegisters()) {
            for (const std::shared_ptr<CRegister>& templ : std::as_const(*templates)) {
                std::shared_ptr<CRegister> reg = DeriveModuleRegister(templ, slotNumber);
                if (!reg) {
                    continue;
                }
                const std::shared_ptr<RegisterInformation> information = reg->GetInformation();
                const std::optional<int64_t> value = DefaultValue(information->GetDefaultValue());
                if (!value) {
                    Write(log, QStringLiteral(
                                   "ERROR module %1 in slot %2: the default value \"%3\" of %4 is not a "
                                   "number")
                                   .arg(module.GetName())
                                   .arg(slotNumber)
                                   .arg(information->GetDefaultValue(), information->GetUniqueIdentifier()));
                    return kDefaultNotNumber;
                }
                derived.append(reg);
                defaults.append({information->GetUniqueIdentifier(), *value});
            }
        }
        for (const auto& [identifierText, value] : std::as_const(defaults)) {
            RL::SetValue(identifierText, value);
        }
        registers.AddModuleRegisters(derived);
        // A module of size 4 in slot 1 moves the index from 0 to 4, so slot 5 is read next and the
        // slots it covers are not asked. A size the setter refused is 0 and counts as 1; otherwise
        // the loop would read the same slot for ever.
        index += module.GetSize() > 0 ? module.GetSize() : 1;
        (void)rack.InsertModule(module, slotNumber - 1);
    }
    return kModulesRead;
}
} // namespace CModuleRack
