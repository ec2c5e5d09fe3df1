/*
 * Runs the report callback on a worker that sleeps while suspended; the mutex guards both flags so
 * that no wake-up is lost.
 */
#include "firmware/TUpdateThread.h"

#include <pthread.h>
#include <sched.h>

TUpdateThread::TUpdateThread(std::function<void()> report)
    : m_report(std::move(report))
    , m_thread([this] { Run(); })
{
    // Progress reports must never slow the transfer down.
    sched_param parameters{};
    // SCHED_IDLE gives the thread processor time only when little else wants it.
    pthread_setschedparam(m_thread.native_handle(), SCHED_IDLE, &parameters);
}

TUpdateThread::~TUpdateThread()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void TUpdateThread::Resume()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_running.store(true);
    }
    m_wake.notify_all();
}

void TUpdateThread::Suspend()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_running.store(false);
}

void TUpdateThread::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        if (!m_running.load()) {
            m_wake.wait(lock, [this] { return m_stop || m_running.load(); });
            continue;
        }
        // Reporting without the lock keeps Resume and Suspend from blocking; Suspend may therefore
        // return while a report is still running.
        lock.unlock();
        if (m_report) {
            m_report();
        }
        lock.lock();
        // Only stopping cuts the interval short; a suspension is noticed afterwards.
        m_wake.wait_for(lock, std::chrono::milliseconds(kIntervalMs), [this] { return m_stop; });
    }
}
