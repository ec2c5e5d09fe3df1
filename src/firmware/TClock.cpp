/*
 * Supplies steady time, waits that keep the application responsive, and the scaling of durations.
 * Both event-running methods first ask whether they are on the application object's thread; on
 * another thread, or without such an object, Sleep is a plain sleep and PumpEvents does nothing.
 */
#include "firmware/TClock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include "firmware/BremitDll.h"

namespace {
constexpr uint32_t kPumpSliceMs = 5;

bool OnApplicationThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && app->thread() == QThread::currentThread();
}
} // namespace

uint64_t TSystemClock::NowMs()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void TSystemClock::PumpEvents()
{
    if (OnApplicationThread()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void TSystemClock::Sleep(uint32_t ms)
{
    if (!OnApplicationThread()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    // Alternates event processing with sleeps of at most 5 ms until the end time. An event handler
    // that runs long can make the wait overshoot.
    const uint64_t end = NowMs() + ms;
    for (uint64_t now = NowMs(); now < end; now = NowMs()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(kPumpSliceMs));
        const uint64_t after = NowMs();
        if (after < end) {
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::min<uint64_t>(end - after, kPumpSliceMs)));
        }
    }
}

TClock& SystemClock()
{
    static TSystemClock clock;
    return clock;
}

double TimeScaleFromEnvironment()
{
    bool ok = false;
    const double scale = qEnvironmentVariable(BREMIT_ENV_TIME_SCALE).toDouble(&ok);
    // A value that parses as NaN fails the comparison and also gives 1.
    return ok && scale > 0.0 ? scale : 1.0;
}

uint32_t TTiming::Wait(uint32_t ms) const
{
    return static_cast<uint32_t>(std::lround(static_cast<double>(ms) * scale));
}

// With scale 0.1, 8000 gives 800, 2000 gives 500 instead of 200, and 300 stays 300, since the
// floor never exceeds the request.
uint32_t TTiming::Timeout(uint32_t ms) const { return std::max(std::min(ms, kMinTimeoutMs), Wait(ms)); }
