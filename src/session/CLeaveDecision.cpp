#include "session/CLeaveDecision.h"

#include "logic/CConstraintChecks.h"
#include "model/CRegisterValueCache.h"
#include "model/Device.h"
#include "model/Register.h"

namespace CLeaveDecision {
namespace {
bool HoldsEdit(const QString& id, const TKeptValues& kept, const TKeptValues& opened)
{
    const int64_t value = CRegistersLogicController::GetValue(id);
    int64_t read = CRegistersLogicController::GetReadValue(id);
    if (read == CRegistersLogicController::NoValue) {
        // Never read nor opened from a file (an offline configuration): what it held when the screen
        // opened is a default, not something the user typed; a register set only later has no edit.
        const auto start = opened.find(id);
        if (start == opened.end()) {
            return false;
        }
        read = start->second;
    }
    if (value == read) {
        return false;
    }
    const auto stored = kept.find(id);
    return stored == kept.end() || stored->second != value;
}
} // namespace

QStringList UnsavedEdits(const Device& device, const QStringList& moduleBlockRegisters,
                         const TKeptValues& kept, const TKeptValues& opened)
{
    QStringList edits;
    const SharedList<CRegister> registers = device.GetDeviceRegisters().GetRegisters();
    const auto fieldList = device.GetRegisterFields().GetFields();
    const bool fields = fieldList && !fieldList->isEmpty();
    // The passwords are the session's and the device's own, set by the password prompts, not edits.
    const auto protection = device.GetDeviceRegisters().GetProtectionRegisters();
    const QString authentication = protection.GetAutentication();
    const QString personalization = protection.GetPersonalization();
    for (qsizetype i = 0; registers && i < registers->size(); ++i) {
        const auto& reg = registers->at(i);
        const QString id = reg->GetInformation()->GetUniqueIdentifier();
        if (reg->GetInformation()->GetDirectAccess() || std::dynamic_pointer_cast<VirtualRegister>(reg) ||
            (!personalization.isEmpty() && id == personalization)) {
            continue;
        }
        if (!fields && ((!authentication.isEmpty() && id == authentication) ||
                        !CRegistersLogicController::IsWritable(id))) {
            continue;
        }
        if (HoldsEdit(id, kept, opened)) {
            edits.append(id);
        }
    }
    for (const QString& id : moduleBlockRegisters) {
        if (!edits.contains(id) && HoldsEdit(id, kept, opened)) {
            edits.append(id);
        }
    }
    return edits;
}

bool Runs(const TLeaveState& state) { return state.idle && state.armed && !state.rampSoakOpen; }

bool Asks(const TLeaveState& state) { return Runs(state) && state.valuesChanged; }

TAction ActionFor(TAnswer answer)
{
    switch (answer) {
    case TAnswer::SaveFile:
        return TAction::SaveFile;
    case TAnswer::Send:
        return TAction::Send;
    case TAnswer::Stay:
    case TAnswer::Discard:
        break;
    }
    return TAction::None;
}

bool Leaves(TAnswer answer, bool changesStillUnsaved)
{
    switch (answer) {
    case TAnswer::Stay:
        return false;
    case TAnswer::Discard:
        return true;
    case TAnswer::SaveFile:
    case TAnswer::Send:
        // A cancelled or failed save, a failed send, or a send that only started a scan for the device:
        // the changes are still only here, so the screen stays.
        return !changesStillUnsaved;
    }
    return false;
}

TLeaveSteps StepsOnLeaving(bool writtenToDevice, bool automaticSavePreference, bool usageAllowed)
{
    TLeaveSteps steps;
    steps.automaticSave = writtenToDevice && automaticSavePreference;
    steps.queueUsage = writtenToDevice && usageAllowed;
    return steps;
}
} // namespace CLeaveDecision
