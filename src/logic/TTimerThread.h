// The worker thread of the program: calls its callback in a loop, waiting its interval after each call
// and 10 ms every cycle, until Stop; can be paused. Owned by its creator on the main thread; the Sync
// calls run a target of the owner screen on the main thread and wait for it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include <QtCore/QMutex>
#include <QtCore/QThread>
#include <QtCore/QWaitCondition>

class QDeadlineTimer;
class QObject;
class TTimerThreadOwner;

class TTimerThread final : public QThread
{
public:
    using TCallback = std::function<void(TTimerThread& thread)>;

    /// A worker created suspended runs from Start; the others at once (and call nothing until
    /// SetCallback). owner may be null for workers that make no Sync calls.
    TTimerThread(bool createSuspended, TTimerThreadOwner* owner, int intervalMs);
    /// Requests the end, releases a Sync call still waiting for the main thread, and waits for the loop.
    ~TTimerThread() override;

    TTimerThread(const TTimerThread&) = delete;
    TTimerThread& operator=(const TTimerThread&) = delete;

    void SetCallback(TCallback callback);
    /// The end handler: runs once on the main thread after the loop has ended, however it ended.
    /// It is queued to `context` (which must outlive the worker) when the loop ends; an owner that
    /// waited for the end runs it at once through RunFinishedHandler. Set before Start.
    void SetFinishedHandler(QObject* context, std::function<void()> handler);
    /// Runs the end handler now unless it has run. Main thread, once the worker is no longer running.
    void RunFinishedHandler();
    /// Starts a worker created suspended; a worker runs at most once.
    void Start();
    /// A paused worker keeps cycling without calling back.
    void SetPaused(bool paused);
    /// True from the start until the loop has ended.
    bool IsRunning() const;
    /// Requests the end without waiting for it; true when the worker was running. A running callback is
    /// not interrupted; the waits end at once.
    bool Stop();

    /// Runs call on the main thread while the worker runs, and waits for it; on the main thread itself
    /// it runs at once. False when it did not run (not running, no application, or released by the
    /// destructor).
    bool Synchronize(const std::function<void()>& call);

    void SyncScanStatus();
    void SyncRestartScan();
    void SyncUsbTiles();
    void SyncBleTiles();
    void SyncBasicPage();
    /// found: mark the remembered devices found; else show the tiles.
    void SyncFoundRs485(bool found);
    void SyncFoundTcp(bool found);

protected:
    void run() override;

private:
    struct TSyncState;
    struct TFinishState;

    void SyncOwner(void (TTimerThreadOwner::*target)());
    void WaitInterval();
    /// Waits until the deadline or the end request; true when the end was requested.
    bool WaitForEndRequest(QDeadlineTimer deadline);
    void WakeWaits();

    TTimerThreadOwner* m_owner;
    const int m_intervalMs;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_paused{false};
    bool m_started = false;

    QMutex m_callbackMutex;
    TCallback m_callback;

    QMutex m_waitMutex;
    QWaitCondition m_wake;

    QObject* m_finishContext = nullptr;
    std::shared_ptr<TFinishState> m_finish;

    QMutex m_syncMutex;
    std::shared_ptr<TSyncState> m_pendingSync;
    bool m_closing = false;
};
