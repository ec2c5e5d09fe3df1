#include "logic/TTimerThread.h"

#include <exception>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMutexLocker>

#include "logic/TTimerThreadOwner.h"

Q_LOGGING_CATEGORY(lcTimerThread, "orvalis.logic.TTimerThread")

namespace {
// Every cycle rests this long, so that a worker with interval 0 does not spin.
constexpr int kCycleRestMs = 10;
} // namespace

/// One call handed to the main thread; shared by the worker, the queued call and the destructor.
struct TTimerThread::TSyncState
{
    enum class Stage
    {
        Queued,
        Running,
        Finished,
        Released
    };
    QMutex mutex;
    QWaitCondition changed;
    Stage stage = Stage::Queued;
};

/// The end handler, shared with the call queued when the loop ends: whichever runs first runs it.
struct TTimerThread::TFinishState
{
    std::atomic<bool> done{false};
    std::function<void()> handler;

    void Run()
    {
        if (!done.exchange(true) && handler) {
            handler();
        }
    }
};

TTimerThread::TTimerThread(bool createSuspended, TTimerThreadOwner* owner, int intervalMs)
    : m_owner(owner)
    , m_intervalMs(intervalMs)
{
    if (!createSuspended) {
        Start();
    }
}

TTimerThread::~TTimerThread()
{
    requestInterruption();
    WakeWaits();
    std::shared_ptr<TSyncState> pending;
    {
        QMutexLocker locker(&m_syncMutex);
        m_closing = true;
        pending = m_pendingSync;
    }
    if (pending) {
        const QCoreApplication* application = QCoreApplication::instance();
        const bool onMainThread = application && QThread::currentThread() == application->thread();
        QMutexLocker locker(&pending->mutex);
        // Off the main thread, a call the main thread is running finishes before the owner can go.
        // On the main thread it can only be running when this destructor runs inside it.
        while (!onMainThread && pending->stage == TSyncState::Stage::Running) {
            pending->changed.wait(&pending->mutex);
        }
        if (pending->stage != TSyncState::Stage::Finished) {
            pending->stage = TSyncState::Stage::Released;
            pending->changed.wakeAll();
        }
    }
    wait();
}

void TTimerThread::SetCallback(TCallback callback)
{
    QMutexLocker locker(&m_callbackMutex);
    m_callback = std::move(callback);
}

void TTimerThread::SetFinishedHandler(QObject* context, std::function<void()> handler)
{
    m_finishContext = context;
    m_finish = std::make_shared<TFinishState>();
    m_finish->handler = std::move(handler);
}

void TTimerThread::RunFinishedHandler()
{
    if (m_finish && !m_running) {
        m_finish->Run();
    }
}

void TTimerThread::Start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    m_running = true;
    start(QThread::NormalPriority);
}

void TTimerThread::SetPaused(bool paused) { m_paused = paused; }

bool TTimerThread::IsRunning() const { return m_running; }

bool TTimerThread::Stop()
{
    // Read once: a worker between cycles may end before a second read.
    const bool running = m_running;
    if (running) {
        requestInterruption();
        WakeWaits();
    }
    return running;
}

bool TTimerThread::Synchronize(const std::function<void()>& call)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!m_running || !application) {
        return false;
    }
    if (QThread::currentThread() == application->thread()) {
        call();
        return true;
    }
    auto state = std::make_shared<TSyncState>();
    {
        QMutexLocker locker(&m_syncMutex);
        if (m_closing) {
            return false;
        }
        m_pendingSync = state;
    }
    QMetaObject::invokeMethod(
        application,
        [this, state, call]() {
            {
                QMutexLocker locker(&state->mutex);
                if (state->stage == TSyncState::Stage::Released) {
                    return; // the worker is gone; so may be its owner
                }
                state->stage = TSyncState::Stage::Running;
            }
            if (m_running) {
                call();
            }
            // The call may have destroyed this worker: touch only the shared state from here on.
            QMutexLocker locker(&state->mutex);
            state->stage = TSyncState::Stage::Finished;
            state->changed.wakeAll();
        },
        Qt::QueuedConnection);
    bool finished = false;
    {
        QMutexLocker locker(&state->mutex);
        while (state->stage != TSyncState::Stage::Finished && state->stage != TSyncState::Stage::Released) {
            state->changed.wait(&state->mutex);
        }
        finished = state->stage == TSyncState::Stage::Finished;
    }
    QMutexLocker locker(&m_syncMutex);
    m_pendingSync.reset();
    return finished;
}

void TTimerThread::SyncScanStatus() { SyncOwner(&TTimerThreadOwner::ShowStatusText); }

void TTimerThread::SyncRestartScan() { SyncOwner(&TTimerThreadOwner::btnRestartClick); }

void TTimerThread::SyncUsbTiles() { SyncOwner(&TTimerThreadOwner::ShowUsbTiles); }

void TTimerThread::SyncBleTiles() { SyncOwner(&TTimerThreadOwner::ShowBleTiles); }

void TTimerThread::SyncBasicPage() { SyncOwner(&TTimerThreadOwner::BuildBasicPage); }

void TTimerThread::SyncFoundRs485(bool found)
{
    SyncOwner(found ? &TTimerThreadOwner::MarkFoundRs485Devices : &TTimerThreadOwner::ShowRs485Tiles);
}

void TTimerThread::SyncFoundTcp(bool found)
{
    SyncOwner(found ? &TTimerThreadOwner::MarkFoundTcpDevices : &TTimerThreadOwner::ShowTcpTiles);
}

void TTimerThread::run()
{
    while (!isInterruptionRequested()) {
        if (!m_paused) {
            TCallback callback;
            {
                QMutexLocker locker(&m_callbackMutex);
                callback = m_callback;
            }
            if (callback) {
                try {
                    callback(*this);
                } catch (const std::exception& error) {
                    qCWarning(lcTimerThread) << "worker callback failed:" << error.what();
                } catch (...) {
                    qCWarning(lcTimerThread) << "worker callback failed";
                }
            }
            WaitInterval();
        }
        WaitForEndRequest(QDeadlineTimer(kCycleRestMs));
    }
    m_running = false;
    if (m_finish && m_finishContext) {
        QMetaObject::invokeMethod(
            m_finishContext, [finish = m_finish]() { finish->Run(); }, Qt::QueuedConnection);
    }
}

void TTimerThread::SyncOwner(void (TTimerThreadOwner::*target)())
{
    TTimerThreadOwner* owner = m_owner;
    if (owner) {
        Synchronize([owner, target]() { (owner->*target)(); });
    }
}

void TTimerThread::WaitInterval()
{
    // "More than the interval": an interval of 0 still yields to the clock once.
    WaitForEndRequest(QDeadlineTimer(static_cast<qint64>(m_intervalMs) + 1));
}

bool TTimerThread::WaitForEndRequest(QDeadlineTimer deadline)
{
    QMutexLocker locker(&m_waitMutex);
    while (!isInterruptionRequested()) {
        if (!m_wake.wait(&m_waitMutex, deadline)) {
            return isInterruptionRequested();
        }
    }
    return true;
}

void TTimerThread::WakeWaits()
{
    QMutexLocker locker(&m_waitMutex);
    m_wake.wakeAll();
}
