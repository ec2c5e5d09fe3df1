// The progress thread of a device: calls its report function every 150 ms while resumed. Created
// suspended; destroying it ends the thread and waits for it, so no report comes afterwards.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class TUpdateThread
{
public:
    static constexpr int kIntervalMs = 150;

    explicit TUpdateThread(std::function<void()> report);
    ~TUpdateThread();
    TUpdateThread(const TUpdateThread&) = delete;
    TUpdateThread& operator=(const TUpdateThread&) = delete;

    void Resume();
    void Suspend();
    bool IsRunning() const { return m_running.load(); }

private:
    void Run();

    std::function<void()> m_report;
    std::atomic<bool> m_running{false};
    bool m_stop = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
};
