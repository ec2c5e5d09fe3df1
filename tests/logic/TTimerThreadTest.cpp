/*
 * Runs a timer worker against the main thread and checks its life cycle: start, pause, stop,
 * destruction, and the end handler. Callbacks run on the worker while the tests run on the main
 * thread, so counters that both touch are atomics. A sync call made in a callback blocks the
 * worker until the main thread has run the owner's target, which needs events to be processed
 * there; tests therefore wait through WaitUntil, and block outright where nothing may be delivered
 * yet. StartWorker fixes the set-up order: construct, set the callback, start.
 */
#include "logic/TTimerThread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QSemaphore>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include "logic/TTimerThreadOwner.h"

namespace {
using namespace std::chrono_literals;

/// Keeps the main thread's events flowing until the condition holds; false at the time limit.
template <class Predicate> bool WaitUntil(Predicate done, std::chrono::milliseconds limit = 20s)
{
    const QDeadlineTimer deadline(limit);
    // The condition is tested before the deadline, so one that already holds gives true even with
    // a limit of zero.
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        // The 5 ms is a ceiling, not a sleep: with an empty queue the call returns at once, and
        // the yield below then gives the workers a turn.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::yieldCurrentThread();
    }
    return true;
}

/// Records which targets ran, and whether each ran on the main thread.
class TRecordingOwner : public TTimerThreadOwner
{
public:
    void ShowStatusText() override { Record("ShowStatusText"); }
    void btnRestartClick() override
    {
        // Recorded before the hook runs, because the hook may destroy the worker that made this
        // call.
        Record("btnRestartClick");
        if (onRestart) {
            onRestart();
        }
    }
    void ShowUsbTiles() override { Record("ShowUsbTiles"); }
    void ShowBleTiles() override { Record("ShowBleTiles"); }
    void ShowRs485Tiles() override { Record("ShowRs485Tiles"); }
    void ShowTcpTiles() override { Record("ShowTcpTiles"); }
    void MarkFoundRs485Devices() override { Record("MarkFoundRs485Devices"); }
    void MarkFoundTcpDevices() override { Record("MarkFoundTcpDevices"); }
    void BuildBasicPage() override { Record("BuildBasicPage"); }

    QStringList calls; // main thread only
    // Kept apart from the list so that a worker's callback can read it while the list stays with
    // the main thread.
    std::atomic<int> callCount{0};
    std::atomic<bool> offMainThread{false};
    std::function<void()> onRestart;

private:
    void Record(const char* target)
    {
        // Once true it stays true, so one call on a wrong thread is still seen at the end of a
        // test.
        offMainThread = offMainThread || QThread::currentThread() != QCoreApplication::instance()->thread();
        calls.append(QString::fromLatin1(target));
        ++callCount;
    }
};

// The caller owns the worker. Whatever the callback captures by reference has to outlive it, since
// the callback can run until the worker is stopped or destroyed.
std::unique_ptr<TTimerThread> StartWorker(TTimerThread::TCallback callback,
                                          TTimerThreadOwner* owner = nullptr, int intervalMs = 0)
{
    auto worker = std::make_unique<TTimerThread>(true, owner, intervalMs);
    worker->SetCallback(std::move(callback));
    worker->Start();
    return worker;
}

TEST(TTimerThreadTest, CallsBackWithItselfUntilStopped)
{
    std::atomic<int> calls{0};
    std::atomic<bool> sawItself{true};
    TTimerThread* expected = nullptr;
    auto worker = std::make_unique<TTimerThread>(true, nullptr, 0);
    // Set before Start and not changed afterwards, so the callback can read this plain pointer
    // without an atomic.
    expected = worker.get();
    EXPECT_FALSE(worker->IsRunning());
    worker->SetCallback([&](TTimerThread& thread) {
        sawItself = sawItself && &thread == expected;
        ++calls;
    });
    worker->Start();
    EXPECT_TRUE(worker->IsRunning());
    ASSERT_TRUE(WaitUntil([&] { return calls >= 3; }));
    // True means this call found a running worker to stop. The thread may still be finishing its
    // cycle, hence the wait that follows.
    EXPECT_TRUE(worker->Stop());
    ASSERT_TRUE(WaitUntil([&] { return !worker->IsRunning(); }));
    // Sampled once the worker has ended; the later comparison shows that neither the second Stop
    // nor the destructor leads to another call.
    const int callsAtEnd = calls;
    EXPECT_FALSE(worker->Stop());
    worker.reset();
    EXPECT_EQ(calls, callsAtEnd);
    EXPECT_TRUE(sawItself);
}

TEST(TTimerThreadTest, WorkerCreatedRunningCallsOnceItHasACallback)
{
    // With false as the first argument the worker runs from construction, before it has a
    // callback, and has to pick one up later without a Start.
    TTimerThread worker(false, nullptr, 0);
    EXPECT_TRUE(worker.IsRunning());
    std::atomic<int> calls{0};
    worker.SetCallback([&](TTimerThread&) { ++calls; });
    EXPECT_TRUE(WaitUntil([&] { return calls >= 2; }));
}

TEST(TTimerThreadTest, PausedWorkerMakesNoCallsUntilResumed)
{
    std::atomic<int> calls{0};
    auto paused = StartWorker([&](TTimerThread& thread) {
        // Pausing inside the third call fixes the count at 3; a pause from the main thread could
        // let further calls slip in first. After the resume the count goes to 4, so this branch is
        // not taken again.
        if (++calls == 3) {
            thread.SetPaused(true);
        }
    });
    ASSERT_TRUE(WaitUntil([&] { return calls >= 3; }));
    // A second worker is the clock: each of its cycles rests at least 10 ms.
    std::atomic<int> ticks{0};
    auto clock = StartWorker([&](TTimerThread&) { ++ticks; });
    // Twenty ticks give the paused worker, whose own interval is 0, about 200 ms in which a wrong
    // fourth call would show.
    ASSERT_TRUE(WaitUntil([&] { return ticks >= 20; }));
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(paused->IsRunning());
    paused->SetPaused(false);
    EXPECT_TRUE(WaitUntil([&] { return calls >= 4; }));
}

TEST(TTimerThreadTest, StopDuringALongCallbackReturnsAtOnce)
{
    // One semaphore tells the main thread that the callback has begun; the other holds the
    // callback there until the test lets it go.
    QSemaphore entered;
    QSemaphore release;
    std::atomic<int> calls{0};
    auto worker = StartWorker([&](TTimerThread&) {
        ++calls;
        entered.release();
        release.acquire(); // a request that takes its time
    });
    ASSERT_TRUE(entered.tryAcquire(1, 20000));
    EXPECT_TRUE(worker->Stop());
    // The callback is still blocked on its semaphore here, so a worker that is still running
    // proves that Stop did not wait for it.
    EXPECT_TRUE(worker->IsRunning());
    release.release();
    ASSERT_TRUE(WaitUntil([&] { return !worker->IsRunning(); }));
    // Exactly one call: the stop request is noticed after the long callback, before a second cycle
    // begins.
    EXPECT_EQ(calls, 1);
}

TEST(TTimerThreadTest, StopOnAWorkerNotRunningChangesNothing)
{
    std::atomic<int> calls{0};
    TTimerThread worker(true, nullptr, 0);
    worker.SetCallback([&](TTimerThread&) { ++calls; });
    // A refused Stop must leave no request behind, or the Start below would end without a call.
    EXPECT_FALSE(worker.Stop());
    EXPECT_FALSE(worker.IsRunning());
    worker.Start();
    EXPECT_TRUE(WaitUntil([&] { return calls >= 1; }));
}

TEST(TTimerThreadTest, LongIntervalEndsAtTheStopRequest)
{
    std::atomic<int> calls{0};
    // The interval is 86,400,000 ms, far beyond the 20 s limit of WaitUntil, so the test passes
    // only if Stop cuts the rest short. The first call comes before the rest, not after it.
    auto worker = StartWorker([&](TTimerThread&) { ++calls; }, nullptr, 24 * 60 * 60 * 1000);
    ASSERT_TRUE(WaitUntil([&] { return calls == 1; }));
    worker->Stop();
    EXPECT_TRUE(WaitUntil([&] { return !worker->IsRunning(); }));
    EXPECT_EQ(calls, 1);
}

struct TSyncCase
{
    // Serves as the test's name suffix too, so it must be unique and made of letters and digits.
    const char* name;
    void (*call)(TTimerThread&);
    const char* target;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TSyncCase& row, std::ostream* os) { *os << row.name; }

class TTimerThreadSyncTest : public ::testing::TestWithParam<TSyncCase>
{
};

TEST_P(TTimerThreadSyncTest, RunsTheOwnersTargetOnTheMainThreadAndWaits)
{
    TRecordingOwner owner;
    // Minus one means the sync call has not returned yet. A 0 would mean that it returned before
    // the target ran, which the check for 1 below catches.
    std::atomic<int> seenAfterSync{-1};
    std::atomic<bool> once{false};
    auto worker = StartWorker(
        [&](TTimerThread& thread) {
            // The interval is 0, so the callback repeats; without this guard later cycles would
            // add more entries to the owner's list.
            if (!once.exchange(true)) {
                GetParam().call(thread);
                seenAfterSync = owner.callCount.load();
            }
        },
        &owner);
    ASSERT_TRUE(WaitUntil([&] { return seenAfterSync >= 0; }));
    EXPECT_EQ(seenAfterSync, 1); // the worker went on only after the target had run
    EXPECT_EQ(owner.calls, QStringList{QString::fromLatin1(GetParam().target)});
    EXPECT_FALSE(owner.offMainThread);
}

// In the last four rows the flag picks the target: true marks the found devices, false shows the
// tiles.
const TSyncCase kSyncCases[] = {
    {"ScanStatus", [](TTimerThread& t) { t.SyncScanStatus(); }, "ShowStatusText"},
    {"RestartScan", [](TTimerThread& t) { t.SyncRestartScan(); }, "btnRestartClick"},
    {"UsbTiles", [](TTimerThread& t) { t.SyncUsbTiles(); }, "ShowUsbTiles"},
    {"BleTiles", [](TTimerThread& t) { t.SyncBleTiles(); }, "ShowBleTiles"},
    {"BasicPage", [](TTimerThread& t) { t.SyncBasicPage(); }, "BuildBasicPage"},
    {"FoundRs485", [](TTimerThread& t) { t.SyncFoundRs485(true); }, "MarkFoundRs485Devices"},
    {"Rs485Tiles", [](TTimerThread& t) { t.SyncFoundRs485(false); }, "ShowRs485Tiles"},
    {"FoundTcp", [](TTimerThread& t) { t.SyncFoundTcp(true); }, "MarkFoundTcpDevices"},
    {"TcpTiles", [](TTimerThread& t) { t.SyncFoundTcp(false); }, "ShowTcpTiles"},
};

INSTANTIATE_TEST_SUITE_P(Calls, TTimerThreadSyncTest, ::testing::ValuesIn(kSyncCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TTimerThreadTest, SyncOnTheMainThreadRunsAtOnceOnlyWhileRunning)
{
    TRecordingOwner owner;
    auto worker = StartWorker([](TTimerThread&) {}, &owner);
    // Made on the main thread, the call has to run the target directly: no events are processed
    // before the check, and waiting for itself would hang the thread.
    worker->SyncUsbTiles();
    EXPECT_EQ(owner.calls, QStringList{QStringLiteral("ShowUsbTiles")});
    worker->Stop();
    ASSERT_TRUE(WaitUntil([&] { return !worker->IsRunning(); }));
    // After the end the same call is dropped, so the count stays at 1 from the first one.
    worker->SyncUsbTiles();
    EXPECT_FALSE(worker->Synchronize([] {}));
    EXPECT_EQ(owner.callCount, 1);
}

TEST(TTimerThreadTest, WorkerWithoutOwnerSyncsNothing)
{
    std::atomic<bool> done{false};
    auto worker = StartWorker([&](TTimerThread& thread) {
        thread.SyncScanStatus();
        // Reached only when the sync call has returned, which shows that a null owner neither
        // blocks nor crashes the worker.
        done = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return done.load(); }));
}

TEST(TTimerThreadTest, DestroyingReleasesAWorkerWaitingForTheMainThread)
{
    // The main thread deletes the worker without processing events: the pending call must neither
    // keep the destructor waiting nor reach the owner afterwards.
    auto owner = std::make_unique<TRecordingOwner>();
    std::atomic<bool> entered{false};
    auto worker = StartWorker(
        [&](TTimerThread& thread) {
            entered = true;
            thread.SyncScanStatus();
        },
        owner.get());
    // Unlike WaitUntil, this loop processes no events; doing so could run the target and remove
    // the very wait under test.
    while (!entered) {
        QThread::yieldCurrentThread();
    }
    worker.reset();
    const int calls = owner->callCount;
    // The owner goes before events are processed, so a call still pending would reach a destroyed
    // object.
    owner.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}

TEST(TTimerThreadTest, TargetMayDestroyTheWorkerThatCalledIt)
{
    // The scan screen's restart stops and frees its workers, the calling one included.
    TRecordingOwner owner;
    std::unique_ptr<TTimerThread> worker;
    // Runs on the main thread inside the target, while the worker still waits for that target to
    // return; the destructor has to release it.
    owner.onRestart = [&] { worker.reset(); };
    // The target cannot run until WaitUntil processes events, so the pointer is assigned before
    // the hook resets it.
    worker = StartWorker([](TTimerThread& thread) { thread.SyncRestartScan(); }, &owner);
    ASSERT_TRUE(WaitUntil([&] { return worker == nullptr; }));
    EXPECT_EQ(owner.callCount, 1);
}

TEST(TTimerThreadTest, ManyWorkersStartSyncAndStopCleanly)
{
    constexpr int kWorkers = 48;
    TRecordingOwner owner;
    std::vector<std::unique_ptr<TTimerThread>> workers;
    // Each counter has its own heap block, so the raw pointers held by the callbacks stay valid
    // when this vector grows.
    std::vector<std::unique_ptr<std::atomic<int>>> calls;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < kWorkers; ++i) {
            calls.push_back(std::make_unique<std::atomic<int>>(0));
            std::atomic<int>* count = calls.back().get();
            workers.push_back(StartWorker(
                [count, i](TTimerThread& thread) {
                    // The count rises in all 48 workers, but only those with i = 0, 3, ... 45,
                    // sixteen of them, sync on every second call.
                    if (++*count % 2 == 0 && i % 3 == 0) {
                        thread.SyncScanStatus();
                    }
                },
                &owner));
        }
        // A count of 3 means that the second call has returned, so each syncing worker has been
        // through the main thread at least once.
        ASSERT_TRUE(WaitUntil([&] {
            return std::all_of(calls.begin(), calls.end(), [](const auto& count) { return *count >= 3; });
        }));
        // Half stop the way the scan screen does it; the other half go by their destructor.
        for (size_t i = 0; i < workers.size(); i += 2) {
            workers[i]->Stop();
        }
        ASSERT_TRUE(WaitUntil([&] {
            for (size_t i = 0; i < workers.size(); i += 2) {
                if (workers[i]->IsRunning()) {
                    return false;
                }
            }
            return true;
        }));
        // Workers go first, because their callbacks still write through pointers into the
        // counters.
        workers.clear();
        calls.clear();
    }
    QCoreApplication::processEvents();
    EXPECT_GT(owner.callCount, 0);
    EXPECT_FALSE(owner.offMainThread);
}
// The end handler: once, on the main thread, however the worker ended.
struct TFinishCount
{
    int runs = 0;
    bool offMainThread = false;
};

// The handler is in place before Start, so a worker that stops in its first call cannot end
// without one. The count is held by reference and must outlive the worker.
std::unique_ptr<TTimerThread> WorkerWithEndHandler(QObject* context, TFinishCount& count,
                                                   TTimerThread::TCallback callback)
{
    auto worker = std::make_unique<TTimerThread>(true, nullptr, 0);
    worker->SetCallback(std::move(callback));
    worker->SetFinishedHandler(context, [&count]() {
        ++count.runs;
        count.offMainThread = count.offMainThread || QThread::currentThread() != qApp->thread();
    });
    worker->Start();
    return worker;
}

TEST(TTimerThreadTest, WorkerThatEndsItselfRunsItsEndHandlerOnceOnTheMainThread)
{
    QObject context;
    TFinishCount count;
    // The worker asks for its own stop from inside the callback, so Stop must not wait for the
    // thread to end.
    auto worker = WorkerWithEndHandler(&context, count, [](TTimerThread& thread) { (void)thread.Stop(); });
    ASSERT_TRUE(WaitUntil([&] { return count.runs > 0; }));
    EXPECT_FALSE(worker->IsRunning());
    worker->RunFinishedHandler(); // the owner's own call after the queued one changes nothing
    QCoreApplication::processEvents();
    EXPECT_EQ(count.runs, 1);
    EXPECT_FALSE(count.offMainThread);
}

TEST(TTimerThreadTest, OwnerThatWaitedRunsTheEndHandlerAtOnceAndTheQueuedCallIsVoid)
{
    QObject context;
    TFinishCount count;
    auto worker = WorkerWithEndHandler(&context, count, [](TTimerThread&) {});
    (void)worker->Stop();
    // Blocks without processing events, so the queued handler cannot have run yet and the single
    // run counted below comes from the direct call.
    ASSERT_TRUE(worker->wait(20000));
    worker->RunFinishedHandler();
    EXPECT_EQ(count.runs, 1) << "run before anything else the owner does";
    worker.reset();
    // Delivers what the ended worker had queued; it must neither count again nor need the deleted
    // worker.
    QCoreApplication::processEvents();
    EXPECT_EQ(count.runs, 1);
}

TEST(TTimerThreadTest, EndHandlerIsDroppedWhenItsContextIsGone)
{
    TFinishCount count;
    std::unique_ptr<TTimerThread> worker;
    {
        QObject context;
        worker = WorkerWithEndHandler(&context, count, [](TTimerThread&) {});
        (void)worker->Stop();
        // Waiting without events keeps the handler pending while the context is destroyed at the
        // end of this block.
        ASSERT_TRUE(worker->wait(20000));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(count.runs, 0);
}
} // namespace
