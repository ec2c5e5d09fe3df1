// Device communication off the main thread: a call runs on the owner's worker thread while the main
// thread's event loop keeps running (windows repaint, timers fire, the system's request to end is
// taken), with user input held off until the call has returned. One worker thread for the owner's
// life, so that a TCP connection one call makes serves the next. Made and used on the main thread.
#pragma once

#include <functional>
#include <type_traits>

#include <QtCore/QString>
#include <QtCore/QThread>

class QObject;

class CWorkerCall
{
public:
    CWorkerCall();
    /// Waits for the worker thread to end (a call still running finishes first).
    ~CWorkerCall();
    CWorkerCall(const CWorkerCall&) = delete;
    CWorkerCall& operator=(const CWorkerCall&) = delete;

    /// Runs the call on the worker thread and returns once it has returned; meanwhile the main thread
    /// processes every event but user input, which is dropped (a close request is refused). Called off
    /// the main thread, or without an application, the call runs at once where it is.
    void Run(const std::function<void()>& call);

    /// Run for a call with a result.
    template <typename TCall> auto Result(TCall&& call) -> std::invoke_result_t<TCall>
    {
        std::invoke_result_t<TCall> result{};
        Run([&] { result = call(); });
        return result;
    }

    /// Whether a call of any worker is running now (user input is held off meanwhile).
    static bool IsRunning();

    using TLineSink = std::function<void(const QString&)>;
    /// The sink as a call runs it: on the main thread at once, on another thread handed to the main
    /// thread (a log window is a widget), dropped once `receiver` is gone.
    static TLineSink OnMainThread(QObject* receiver, TLineSink sink);

private:
    QThread m_thread;
    QObject* m_context = nullptr;
};
