/*
 * Advances a Bluetooth LE scan by one state per worker call, with m_state carrying the position
 * from one Step to the next. The usual path enables the component, switches Bluetooth on, starts
 * discovery and waits for a device, then loops through ConnectionParameters, MatchDevice and
 * NextOrEnd until too many passes have failed. Ending states ask the worker to stop, and Finished
 * must run before another scan, since it puts the machine back at its first state.
 */
#include "ui/connections/CBleDiscovery.h"

#include "services/CTranslationController.h"

namespace {
template <class TFunction, class... TArgs> void Call(const TFunction& function, TArgs&&... args)
{
    if (function) {
        function(std::forward<TArgs>(args)...);
    }
}

// An operation left unset yields the fallback. Run passes false, 0 or "0", so a missing operation
// acts as a failure or as no device.
template <class TResult, class TFunction> TResult Ask(const TFunction& function, TResult otherwise)
{
    return function ? function() : otherwise;
}
} // namespace

// m_error stays set until EnableComponent clears it, which lets Finished see that the run failed.
void CBleDiscovery::Fail(const TOps& ops, int textNumber, State next)
{
    m_error = true;
    Call(ops.showLabel, textNumber, true);
    m_state = next;
}

void CBleDiscovery::SetIdle(const TOps& ops, bool idle)
{
    m_idle = idle;
    Call(ops.setIdle, idle);
}

void CBleDiscovery::Step(const TOps& ops)
{
    Call(ops.showStatus, CTranslationController::GetText(kTextSearching));
    // Busy is the starting point of each call; every state except SwitchOn raises the idle flag
    // again as it begins.
    SetIdle(ops, false);
    Run(ops);
}

void CBleDiscovery::Run(const TOps& ops)
{
    switch (m_state) {
    case EnableComponent:
        SetIdle(ops, true);
        m_error = false;
        Call(ops.setBusyCursor, true);
        if (Ask(ops.enableComponent, false)) {
            m_state = SwitchOn;
        } else {
            Fail(ops, kTextNoBluetooth, End);
        }
        break;
    case SwitchOn:
        // The switch may take long: the scan stays busy until the next call.
        Call(ops.showStatus, CTranslationController::GetText(kTextSearching));
        if (Ask(ops.enableBluetooth, false)) {
            m_state = StartDiscovery;
        } else {
            Fail(ops, kTextCannotSwitchOn, End);
        }
        break;
    case StartDiscovery:
        SetIdle(ops, true);
        Call(ops.setPagerEnabled, false);
        if (Ask(ops.startDiscovery, false)) {
            Call(ops.setPagerEnabled, true);
            // A match kept from an earlier run ends this one at once, because Finished does not
            // clear m_matched.
            if (m_matched) {
                Call(ops.showLabel, kTextNoBluetooth, false);
                Call(ops.showMatchedTile, true);
                m_state = End;
            } else {
                m_state = WaitFirstDevice;
            }
        } else {
            if (m_matched) {
                Call(ops.showMatchedTile, false);
            }
            // The pager stays disabled on this path until Finished enables it again.
            Fail(ops, kTextCannotSwitchOn, EndAfterFailedStart);
        }
        break;
    case WaitFirstDevice:
        SetIdle(ops, true);
        // Waits at most 100 x 20 ms = 2 s. A stop request returns with the state unchanged, so a
        // further call would begin the wait again.
        for (int i = 0; i < kWaitChecks; ++i) {
            if (Ask(ops.stopRequested, false)) {
                return;
            }
            Call(ops.wait, kWaitStepMs);
            if (Ask(ops.deviceCount, 0) != 0) {
                break;
            }
        }
        if (Ask(ops.deviceCount, 0) > 0) {
            m_state = ConnectionParameters;
            // Sets the parameters within this same call instead of waiting for the next one.
            Run(ops);
        } else {
            ++m_failedPasses;
            m_state = NextOrEnd;
        }
        break;
    case ConnectionParameters:
        SetIdle(ops, true);
        Call(ops.setParameters);
        m_state = MatchDevice;
        break;
    case MatchDevice: {
        SetIdle(ops, true);
        const QString name = Ask(ops.deviceName, QStringLiteral("0"));
        Call(ops.log,
             QStringLiteral("Dispositivos encontrados: ") + QString::number(Ask(ops.deviceCount, 0)));
        if (name == QLatin1String("0")) {
            ++m_failedPasses;
            m_state = NextOrEnd;
            break;
        }
        // A missing match operation counts as no match. Until the third attempt the state stays
        // MatchDevice, so the next call asks about the same device again.
        const bool matched = ops.match && ops.match(name);
        if (matched) {
            Call(ops.nextDevice);
            m_failedPasses = 0;
            m_matchAttempts = 0;
            m_matched = true;
            m_state = NextOrEnd;
        } else if (++m_matchAttempts >= kMaxMatchAttempts) {
            // A device that no loaded description matches is passed over instead of being asked for
            // ever: the walk goes on with the next one.
            Call(ops.nextDevice);
            m_matchAttempts = 0;
            ++m_failedPasses;
            m_state = NextOrEnd;
        }
        break;
    }
    case NextOrEnd:
        SetIdle(ops, true);
        // Passes without a name and devices passed over share this counter, and a match resets it.
        // After the first-device wait has timed out once, 14 more empty passes bring it to 15 and
        // the run ends.
        if (m_failedPasses < kMaxFailedPasses) {
            m_state = ConnectionParameters;
        } else {
            m_state = End;
            Run(ops);
        }
        break;
    case End:
        SetIdle(ops, true);
        Call(ops.showStatus, CTranslationController::GetText(kTextFinished));
        Call(ops.endWorker);
        Call(ops.setBusyCursor, false);
        // m_nothingFoundShown is not reset in this class, so the message appears at most once per
        // object.
        if (!m_matched && !m_nothingFoundShown) {
            Call(ops.showNothingFound);
            m_nothingFoundShown = true;
        }
        break;
    case EndAfterFailedStart:
        SetIdle(ops, true);
        m_failedPasses = 0;
        Call(ops.showStatus, QString());
        Call(ops.endWorker);
        Call(ops.setBusyCursor, false);
        break;
    }
}

// Only the counters and the state are reset; m_matched and m_nothingFoundShown carry over into the
// next run. The transport is reset only after a run without an error.
void CBleDiscovery::Finished(const TOps& ops)
{
    m_failedPasses = 0;
    m_matchAttempts = 0;
    m_state = EnableComponent;
    if (!m_error) {
        Call(ops.resetTransport);
    }
    Call(ops.setPagerEnabled, true);
}
