// A call run on the worker thread: where it runs, that the main thread's events go on meanwhile, and
// that user input sent meanwhile is dropped.
#include "logic/CWorkerCall.h"

#include <atomic>

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>

#include <gtest/gtest.h>

namespace {
/// Counts the key presses that reach it.
class TKeyCounter : public QObject
{
public:
    int presses = 0;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            ++presses;
            return true;
        }
        return QObject::event(event);
    }
};

void PostKey(QObject* target)
{
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
}
} // namespace

TEST(CWorkerCallTest, TheCallRunsOnTheWorkerWhileTheMainThreadTakesItsEvents)
{
    CWorkerCall worker;
    QThread* ranOn = nullptr;
    std::atomic<bool> timerFired{false};
    QTimer::singleShot(0, [&timerFired] { timerFired = true; });
    worker.Run([&] {
        ranOn = QThread::currentThread();
        // The main thread's timer fires while this call still runs.
        while (!timerFired) {
            QThread::msleep(1);
        }
    });
    EXPECT_NE(ranOn, QThread::currentThread());
    EXPECT_NE(ranOn, nullptr);
    EXPECT_TRUE(timerFired);
    EXPECT_FALSE(CWorkerCall::IsRunning());
}

TEST(CWorkerCallTest, UserInputDuringACallIsDroppedAndPassesAfterIt)
{
    CWorkerCall worker;
    TKeyCounter target;
    std::atomic<bool> posted{false};
    QTimer::singleShot(0, [&] {
        PostKey(&target);
        posted = true;
    });
    worker.Run([&] {
        while (!posted) {
            QThread::msleep(1);
        }
        // Leaves the main thread time to deliver the posted key.
        QThread::msleep(50);
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(target.presses, 0);
    PostKey(&target);
    QCoreApplication::processEvents();
    EXPECT_EQ(target.presses, 1);
}

TEST(CWorkerCallTest, OffTheMainThreadTheCallRunsWhereItIs)
{
    CWorkerCall worker;
    QThread* ranOn = nullptr;
    QThread* caller = nullptr;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        caller = QThread::currentThread();
        worker.Run([&] { ranOn = QThread::currentThread(); });
    }));
    thread->start();
    thread->wait();
    EXPECT_EQ(ranOn, caller);
    EXPECT_EQ(worker.Result([] { return 42; }), 42);
}
