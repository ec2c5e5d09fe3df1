// The one thread on which the firmware-update library is called. The library's steps block for
// seconds to minutes; run here, the window stays responsive. Jobs run one after another in the order
// given; results go back to the screen by queued calls. Created and destroyed on the main thread.
#pragma once

#include <functional>
#include <type_traits>

#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QThread>

class CFirmwareWorker
{
public:
    CFirmwareWorker();
    /// Waits for the job that runs; jobs not started yet are dropped.
    ~CFirmwareWorker();
    CFirmwareWorker(const CFirmwareWorker&) = delete;
    CFirmwareWorker& operator=(const CFirmwareWorker&) = delete;

    /// Runs the job on the worker thread after the jobs given before.
    void Post(std::function<void()> job);

    /// Runs a short job on the worker thread and waits for its result. Never while a posted job that
    /// waits for the caller's thread could be running.
    template <typename Function> auto Call(Function function) -> std::invoke_result_t<Function>
    {
        using Result = std::invoke_result_t<Function>;
        if constexpr (std::is_void_v<Result>) {
            QMetaObject::invokeMethod(m_context, function, Qt::BlockingQueuedConnection);
        } else {
            Result result{};
            QMetaObject::invokeMethod(
                m_context, [&] { result = function(); }, Qt::BlockingQueuedConnection);
            return result;
        }
    }

    QThread* Thread() { return &m_thread; }

private:
    QThread m_thread;
    QObject* m_context = nullptr;
};
