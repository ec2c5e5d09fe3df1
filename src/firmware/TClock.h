// Time of the firmware-update library: a millisecond clock and a wait that keeps the caller's events
// flowing, behind an interface so that tests can inject their own; and the time scale of the waits.
#pragma once

#include <cstdint>

class TClock
{
public:
    virtual ~TClock() = default;
    /// Milliseconds from an arbitrary start, never going back.
    virtual uint64_t NowMs() = 0;
    /// Returns after `ms` milliseconds; on the thread of the application object it runs that thread's
    /// events meanwhile, so the caller's windows and timers stay alive during a step.
    virtual void Sleep(uint32_t ms) = 0;
};

/// The steady clock of the machine.
class TSystemClock : public TClock
{
public:
    uint64_t NowMs() override;
    void Sleep(uint32_t ms) override;
    /// Runs the pending events of the caller's thread when it is the application object's thread.
    static void PumpEvents();
};

/// The clock shared by the objects of the library unless a test gives another.
TClock& SystemClock();

/// The factor of the time-scale environment variable (BREMIT_ENV_TIME_SCALE), read at each call; 1 when
/// it is unset or not a positive number.
double TimeScaleFromEnvironment();

/// Scaled durations: fixed waits shrink with the scale, reply time-outs not below kMinTimeoutMs.
struct TTiming
{
    static constexpr uint32_t kMinTimeoutMs = 500;
    TClock* clock = &SystemClock();
    double scale = 1.0;

    uint32_t Wait(uint32_t ms) const;
    uint32_t Timeout(uint32_t ms) const;
};
