// What leaving the configuration screen does: whether to ask about unsaved changes, what the answer
// runs, whether the screen then stays, and what happens on the way out. Plain functions; the screen
// shows the question and runs the steps.
#pragma once

#include <cstdint>
#include <map>

#include <QtCore/QString>
#include <QtCore/QStringList>

class Device;

namespace CLeaveDecision {
/// The answers of the unsaved-changes question (the dialog's choices).
enum class TAnswer
{
    Stay = 0,     ///< closed without a button
    Discard = 1,  ///< leave without the changes
    SaveFile = 2, ///< save to a chosen file, then leave
    Send = 3,     ///< send to the device, then leave
};

enum class TAction
{
    None,
    SaveFile,
    Send,
};

/// The screen's state when the leave check starts.
struct TLeaveState
{
    bool idle = true;          ///< no list page is in the middle of a refresh or an application
    bool armed = true;         ///< no list page is sending
    bool rampSoakOpen = false; ///< the ramp/soak editor opened from the screen is on show
    bool valuesChanged = false;
};

/// The values of the configuration as last saved to a file or taken by the device, by register identifier
/// (empty: neither yet).
using TKeptValues = std::map<QString, int64_t>;

/// The registers whose edits the configuration holds and would lose on leaving: registers the device
/// keeps (never a composed one, its components carry its edits; never one of direct access nor the
/// device's password register), without register fields never the authentication register nor one not
/// writable now, and the given module
/// block registers; of those, each that now differs from the value last kept and from its value read
/// (from the device or the file opened), or, never read, from the value `opened` holds for it (what an
/// offline configuration held when its screen opened; a register `opened` lacks then counts no edit).
/// Every kind of edit reaches the value cache, so every kind counts.
QStringList UnsavedEdits(const Device& device, const QStringList& moduleBlockRegisters,
                         const TKeptValues& kept, const TKeptValues& opened);

/// The leave check runs at all (otherwise it changes nothing and asks nothing).
bool Runs(const TLeaveState& state);
/// The unsaved-changes question is asked.
bool Asks(const TLeaveState& state);
/// What an answer runs before leaving.
TAction ActionFor(TAnswer answer);
/// Leaving goes on after the answer's action: never for Stay; after a save or a send only when it
/// took the changes away (the file was written, the device took the values).
bool Leaves(TAnswer answer, bool changesStillUnsaved);

/// What leaving does once it is decided.
struct TLeaveSteps
{
    bool automaticSave = false; ///< save without a dialog to the work folder
    bool queueUsage = false;    ///< queue the device's (and plugged modules') usage records
};
/// writtenToDevice: values were written to the device from this screen; automaticSavePreference and
/// usageAllowed: the preferences.
TLeaveSteps StepsOnLeaving(bool writtenToDevice, bool automaticSavePreference, bool usageAllowed);
} // namespace CLeaveDecision
