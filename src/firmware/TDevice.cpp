/*
 * Keeps the timing and step state of an update and reports it through a progress thread.
 * StartTimedWait sets the start and estimate of a step, Wait refreshes the elapsed time as it
 * sleeps, and the getters derive percent and time left from those two atomics. ReportProgress
 * passes the results to the callback given to Show.
 */
#include "firmware/TDevice.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "firmware/TUpdateThread.h"

namespace {
constexpr uint32_t kWaitSliceMs = 20;
constexpr double kMsPerDay = 86400.0 * 1000.0;

const std::array<const char*, 7> kStepTexts = {
    "Identificando o dipositivo ...", "Entrando no modo bootloader ...", "Apagando a memória ...",
    "Enviando o firmware ...",        "Atualizando a memória ... ",      "Testando o firmware ...",
    "Entrando no modo aplicação ...",
};
} // namespace

TDevice::TDevice(TDeviceContext context)
    : m_context(std::move(context))
{
}

// The thread reads this object: it is ended and joined before any member goes.
TDevice::~TDevice() { m_progressThread.reset(); }

void TDevice::SetCommPort(uint8_t /*portNumber*/) {}

bool TDevice::SelectDevice(uint16_t /*vendorId*/, uint16_t /*productId*/, uint16_t /*bootloaderId*/)
{
    return true;
}

bool TDevice::WriteSecondMemory() { return true; }

void TDevice::SetBaudRate(uint32_t /*baudRate*/) {}

uint64_t TDevice::MillisecondsNow() const { return m_context.timing.clock->NowMs(); }

uint32_t TDevice::Wait(uint32_t ms)
{
    TClock& clock = *m_context.timing.clock;
    const uint64_t start = clock.NowMs();
    const uint64_t end = start + m_context.timing.Wait(ms);
    // Sleeps in slices so that the elapsed time moves during long waits: 50 ms becomes 20, 20 and
    // 10. It counts from m_stepStart, which is not reset here, so successive waits in a step add
    // up.
    for (uint64_t now = start; now < end; now = clock.NowMs()) {
        clock.Sleep(static_cast<uint32_t>(std::min<uint64_t>(end - now, kWaitSliceMs)));
        m_elapsedMs.store(static_cast<uint32_t>(clock.NowMs() - m_stepStart));
    }
    return static_cast<uint32_t>(clock.NowMs() - start);
}

void TDevice::StartTimedWait(uint32_t ms, uint32_t estimateMs)
{
    m_stepStart = MillisecondsNow();
    m_elapsedMs.store(0);
    // At least 1, since GetProgress divides by it.
    m_estimateMs.store(std::max<uint32_t>(1, m_context.timing.Wait(estimateMs)));
    Wait(ms);
}

void TDevice::SetTiming(uint32_t elapsedMs, uint32_t estimateMs)
{
    m_estimateMs.store(std::max<uint32_t>(1, estimateMs));
    m_elapsedMs.store(elapsedMs);
}

double TDevice::GetProgress() const
{
    return static_cast<double>(m_elapsedMs.load()) /
           static_cast<double>(std::max<uint32_t>(1, m_estimateMs.load()));
}

double TDevice::GetTimeLeft() const
{
    // Each value is loaded once, so the comparison and the unsigned subtraction see the same
    // numbers even if the other thread stores new ones in between.
    const uint32_t elapsed = m_elapsedMs.load();
    const uint32_t estimate = m_estimateMs.load();
    return elapsed > estimate ? 0.0 : static_cast<double>(estimate - elapsed) / kMsPerDay;
}

// 500 of 2000 ms gives 25; a step that overruns its estimate gives more than 100.
int TDevice::GetProgressPercent() const { return static_cast<int>(std::trunc(GetProgress() * 100.0 + 0.5)); }

uint16_t TDevice::DigitsToNumber(const QByteArray& text)
{
    uint32_t number = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            // Cut to 16 bits at every digit, so large numbers wrap: 70000 gives 4464.
            number = (number * 10 + static_cast<uint32_t>(c - '0')) & 0xFFFF;
        }
    }
    return static_cast<uint16_t>(number);
}

QByteArray TDevice::StepText(uint8_t step, uint8_t tryCount)
{
    if (step >= kStepTexts.size()) {
        return {};
    }
    QByteArray text(kStepTexts.at(step));
    if (tryCount != 0) {
        text += ' ' + QByteArray::number(tryCount) + '/' + QByteArray::number(kStepTries);
    }
    return text;
}

void TDevice::BeginStep(uint8_t step)
{
    m_step.store(step);
    m_tryCount.store(0);
}

void TDevice::Show(BremitProgressCallback callback, uint32_t user)
{
    // Callback and user value are taken only when the thread is created; later calls just resume
    // it and ignore their arguments.
    if (m_progressThread == nullptr) {
        m_progressCallback = callback;
        m_callbackUser = user;
        m_progressThread = std::make_unique<TUpdateThread>([this] { ReportProgress(); });
    }
    if (!m_progressThread->IsRunning()) {
        m_progressThread->Resume();
    }
}

void TDevice::Hide()
{
    if (m_progressThread != nullptr && m_progressThread->IsRunning()) {
        m_progressThread->Suspend();
    }
}

void TDevice::ReportProgress()
{
    if (m_progressCallback != nullptr) {
        m_progressCallback(m_callbackUser, GetProgressPercent(), m_step.load(), GetTimeLeft());
    }
}
