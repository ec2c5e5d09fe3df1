#include "session/CLeaveDecision.h"

namespace CLeaveDecision {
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
