/*
 * Prepares a device configuration without a connected device. Proceed runs the whole sequence: it
 * takes the current device, lets the user fill the rack if there is one, calls Build, makes the
 * result the current device, writes the initial values to the cache and hands the device over.
 * Build collects one value per register, the model's own first and then those of the modules slot
 * by slot. LoadCompatibleModules supplies the descriptions in which Build later looks up each
 * module, so both must form the key in the same way.
 */
#include "ui/connections/COfflineBuild.h"

#include <QtCore/QHash>

#include "logic/CConstraintChecks.h"
#include "logic/CNumberText.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "session/CModuleRack.h"

namespace COfflineBuild {
namespace {
// The log is optional; testing it here spares every caller the check.
void Write(const Log& log, const QString& line)
{
    if (log) {
        log(line);
    }
}

// An empty text counts as 0; anything but a decimal 32-bit integer is refused.
bool ReadValue(const QString& text, int32_t& value)
{
    if (text.isEmpty()) {
        value = 0;
        return true;
    }
    return CNumberText::TryReadInt32(text, value);
}

STModuleInfo ModuleInfo(const Device& description, uint32_t id)
{
    STModuleInfo info;
    info.Name = description.GetAbout().GetProductName();
    info.ComercialName = description.GetAbout().GetComercialName();
    info.ModuleSize = static_cast<uint16_t>(description.GetIdentification().GetModuleSize());
    info.ModuleId = id;
    // Integer division, as in DescriptionKey: firmware 123 becomes version 12. Build forms its
    // lookup key from the module's version, so the two divisions must stay alike.
    info.Version = description.GetIdentification().GetFirmwareVersion() / 10;
    return info;
}
} // namespace

// Firmware 120 and 127 both give 12, so such descriptions of one identifier share a key and the
// one stored later replaces the other.
uint32_t DescriptionKey(const Device& description)
{
    const DeviceIdentification identification = description.GetIdentification();
    return CModuleMap::ModuleKey(identification.GetDeviceIdentifier(),
                                 identification.GetFirmwareVersion() / 10u);
}

// Looks up each compatible identifier in the catalogue, then gives the window the descriptions and
// the module list before showing it. Without any match the window is not shown and
// kNoModuleDescription is returned.
int LoadCompatibleModules(const Device& model, const SharedList<Device>& catalogue, IModulesWindow& window,
                          ModuleDescriptions& descriptions, const Log& log)
{
    (void)window.SetSlotCount(static_cast<int>(model.GetRackDimensions().GetSlotCount()));
    Write(log, QStringLiteral("\nLoading Compatible Modules \n"));
    descriptions.clear();
    std::vector<STModuleInfo> modules;
    const SharedStringList compatible = model.GetCompatibleModules();
    for (const QString& text : compatible ? *compatible : QStringList()) {
        // A text that is no number becomes 0 and is then searched for like any other identifier.
        const uint32_t id = text.toUInt();
        bool found = false;
        if (catalogue != nullptr) {
            // The last description of the catalogue with that identifier is taken.
            for (qsizetype i = catalogue->size() - 1; i >= 0; --i) {
                const std::shared_ptr<Device>& description = catalogue->at(i);
                if (description == nullptr) {
                    continue;
                }
                // Descriptions passed on the way to the match are stored too, so the map can hold
                // more than the compatible modules. An identifier that is not found walks the
                // whole catalogue.
                descriptions[DescriptionKey(*description)] = description;
                if (description->GetIdentification().GetDeviceIdentifier() == id) {
                    modules.push_back(ModuleInfo(*description, id));
                    Write(log, QStringLiteral("Compatible Module ID: ") + text + QStringLiteral(" - Name: ") +
                                   description->GetAbout().GetProductName() + QStringLiteral(" - ") +
                                   description->GetAbout().GetComercialName() + QStringLiteral(" - Size: ") +
                                   QString::number(description->GetIdentification().GetModuleSize()));
                    found = true;
                    // Stopping here gives at most one module for each compatible identifier.
                    break;
                }
            }
        }
        if (!found) {
            Write(log, QStringLiteral("Compatible Module ID: ") + text + QStringLiteral(" - Not found"));
        }
    }
    window.SetModuleDescriptions(descriptions);
    if (modules.empty()) {
        Write(log, QStringLiteral("No modules found!"));
        return kNoModuleDescription;
    }
    window.LoadCompatibleModules(modules);
    // Every answer other than kModulesCancelled counts as confirmed.
    return window.ShowModal() == kModulesCancelled ? kModulesCancelled : kModulesConfirmed;
}

// Stops at the first value that is not a 32-bit integer. The caller must test code before using
// the result, because a failed result still carries a device.
TBuildResult Build(const TBuildInput& input)
{
    TBuildResult result;
    result.device = input.model.WithOwnRegisterList();
    DeviceRegisters registers = result.device.GetDeviceRegisters();
    const QString authentication = registers.GetProtectionRegisters().GetAutentication();
    const SharedList<PAInformation> variants = input.interface.GetPAS();
    // Only the first variant is asked for the register address; the value written there comes from
    // the input, whichever variant was chosen.
    const bool hasVariant = variants != nullptr && !variants->isEmpty() && variants->first() != nullptr;
    const QString hardwareTypeRegister = hasVariant ? variants->first()->GetHardwareTypeAddress() : QString();

    // Clears the values gathered so far, so a failure never returns a partial list.
    auto fail = [&result](const QString& text) {
        result.code = kBuildNotANumber;
        result.badText = text;
        result.values.clear();
        return result;
    };

    // The model's own registers, before any module register joins the list.
    const QList<std::shared_ptr<CRegister>> own = *registers.GetRegisters();
    QHash<QString, std::shared_ptr<CRegister>> firstById;
    for (auto it = own.crbegin(); it != own.crend(); ++it) {
        // Insert keeps the last write: walk backwards so the first register of an identifier wins.
        if (*it != nullptr) {
            firstById.insert((*it)->GetInformation()->GetUniqueIdentifier(), *it);
        }
    }
    for (const std::shared_ptr<CRegister>& oneRegister : own) {
        if (oneRegister == nullptr) {
            continue;
        }
        const QString identifier = oneRegister->GetInformation()->GetUniqueIdentifier();
        // The authentication register gets no initial value. The empty test matters: without it, a
        // model that names no such register would lose registers with an empty identifier.
        if (!authentication.isEmpty() && identifier == authentication) {
            continue;
        }
        int32_t value = 0;
        if (hasVariant &&
            (identifier == hardwareTypeRegister || identifier == QLatin1String(kHardwareSetLow))) {
            int32_t hardwareType = 0;
            if (!ReadValue(input.variantHardwareTypeValue, hardwareType)) {
                return fail(input.variantHardwareTypeValue);
            }
            // Splits the 32-bit hardware type into 16-bit halves: 1179700 is 0x00120034, which
            // gives 18 for the high register and 52 for the low one.
            value = identifier == QLatin1String(kHardwareSetHigh) ? (hardwareType >> 16)
                                                                  : (hardwareType & 0xFFFF);
        } else {
            // Registers sharing an identifier all take the default of the first one, yet each
            // still adds its own entry to the values.
            const QString text = firstById.value(identifier)->GetInformation()->GetDefaultValue();
            if (!ReadValue(text, value)) {
                return fail(text);
            }
        }
        result.values.push_back({identifier, value});
    }

    if (!input.withModules) {
        return result;
    }
    // The rack counts slots from 0, while the log and the derived module registers use n, counted
    // from 1.
    for (int s = 0; s < static_cast<int>(input.rack.GetSlotCount()); ++s) {
        const int n = s + 1;
        const CSlot slot = input.rack.GetSlot(s);
        // Only a slot where a module starts adds registers, so a module is not added again for
        // further slots; those are logged as empty too.
        if (!slot.IsModuleStart()) {
            Write(input.log, QStringLiteral("Slot ") + QString::number(n) + QStringLiteral(": Empty"));
            continue;
        }
        const CModule module = slot.GetModule();
        Write(input.log, QStringLiteral("Found module in slot ") + QString::number(n) +
                             QStringLiteral(" - ") + module.GetName());
        const auto found =
            input.moduleDescriptions.find(CModuleMap::ModuleKey(module.GetId(), module.GetVersion()));
        // A module without a description is logged and left out; the build goes on with the next
        // slot.
        if (found == input.moduleDescriptions.end() || found->second == nullptr) {
            Write(input.log, QStringLiteral("Module without description in slot ") + QString::number(n));
            continue;
        }
        QList<std::shared_ptr<CRegister>> slotRegisters;
        const SharedList<CRegister> moduleRegisters = found->second->GetDeviceRegisters().GetRegisters();
        for (const std::shared_ptr<CRegister>& source : *moduleRegisters) {
            // The same derivation as for the modules read from a device.
            const std::shared_ptr<CRegister> made = CModuleRack::DeriveModuleRegister(source, n);
            if (made == nullptr) {
                continue;
            }
            const std::shared_ptr<RegisterInformation> information = made->GetInformation();
            int32_t value = 0;
            // A bad default in a module fails the whole build, the model's own values included.
            if (!ReadValue(information->GetDefaultValue(), value)) {
                return fail(information->GetDefaultValue());
            }
            result.values.push_back({information->GetUniqueIdentifier(), value});
            // A register without a mnemonic still gets its initial value but is not added to the
            // device's registers.
            if (!information->GetMnemonic().isEmpty()) {
                slotRegisters.append(made);
            }
        }
        // Runs once the whole slot has been read, so a slot with a bad default adds none of its
        // registers.
        registers.AddModuleRegisters(slotRegisters);
    }
    return result;
}

// Nothing is stored before Build has succeeded, so a cancel or a failed build leaves the current
// device in place.
TProceedResult Proceed(const QString& variantHardwareTypeValue, const SharedList<Device>& catalogue,
                       const TProceedHooks& hooks)
{
    TBuildInput input;
    input.model = CConfigurationController::GetCurrentDevice();
    input.interface = CDescriptionsController::GetInterfaceStructure(input.model);
    input.variantHardwareTypeValue = variantHardwareTypeValue;
    input.log = hooks.log;
    if (input.model.HasRack()) {
        // Without an askRack hook the question counts as closed, and a model with a rack ends as
        // Cancelled.
        const int answer = hooks.askRack ? hooks.askRack() : kRackClosed;
        if (answer == kRackClosed) {
            return TProceedResult::Cancelled;
        }
        // Any answer other than kRackYes and kRackClosed skips the module window but still builds
        // with the slots that window holds.
        if (answer == kRackYes && hooks.modulesWindow != nullptr) {
            const int modules = LoadCompatibleModules(input.model, catalogue, *hooks.modulesWindow,
                                                      input.moduleDescriptions, hooks.log);
            if (modules == kModulesCancelled) {
                return TProceedResult::Cancelled;
            }
            // Finding no descriptions is not a cancel: the user is told and the build continues.
            if (modules == kNoModuleDescription && hooks.tellNoModules) {
                hooks.tellNoModules();
            }
        }
        input.withModules = true;
        if (hooks.modulesWindow != nullptr) {
            input.rack = hooks.modulesWindow->GetSlots();
        }
    }
    const TBuildResult result = Build(input);
    if (result.code != kBuildOk) {
        if (hooks.reportError) {
            hooks.reportError(result.code, result.badText);
        }
        return TProceedResult::Failed;
    }
    // Every refusal is reported as kBuildInvalidPassword, whatever code came back, and the cache
    // is not touched.
    if (CConfigurationController::SetCurrentDevice(result.device) != CConfigurationController::kConfigOk) {
        if (hooks.reportError) {
            hooks.reportError(kBuildInvalidPassword, QString());
        }
        return TProceedResult::Failed;
    }
    // The values go in after the device has been accepted and before handOver, so the receiver
    // finds the cache filled.
    SetValuesOnCache(result.values, hooks.log);
    if (hooks.handOver) {
        hooks.handOver(result.device);
    }
    return TProceedResult::HandedOver;
}

void SetValuesOnCache(const std::vector<TInitialValue>& values, const Log& log)
{
    for (size_t i = 0; i < values.size(); ++i) {
        if (values.at(i).uniqueIdentifier.isEmpty()) {
            Write(log, QStringLiteral("Register unknown (SetValuesOnCache) Index: ") + QString::number(i));
            continue;
        }
        // Value and read value get the same number, so the two start out equal for each register.
        CRegistersLogicController::SetValue(values.at(i).uniqueIdentifier, values.at(i).value);
        CRegistersLogicController::SetReadValue(values.at(i).uniqueIdentifier, values.at(i).value);
    }
}
} // namespace COfflineBuild
