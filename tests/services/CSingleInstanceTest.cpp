/*
 * Checks how the first running instance is determined and how a later one passes text to it over a
 * local socket. The receiver must call TryBecomeFirst and then Listen; another object with the
 * same name and folder calls HandOver, which blocks while it waits for the answer. Both sides live
 * in one process here, so the sender usually runs on its own thread while the test thread runs the
 * receiver's event loop. A second fixture prepares marker files in different states and checks
 * whether TryBecomeFirst takes them over.
 */
#include "services/CSingleInstance.h"

#include <future>

#include <QtCore/QDateTime>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <QtNetwork/QLocalSocket>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

namespace {
// Each test gets its own folder and name, so parallel runs never meet.
class CSingleInstanceTest : public ::testing::Test
{
protected:
    QString Name() const { return QStringLiteral("Orvalis.test.") + m_id; }

    // Runs the blocking hand-over on another thread while this one serves the receiver's events.
    int HandOverWhileServing(const CSingleInstance& sender, const QByteArray& text, int timeoutMs = 10000)
    {
        // The sender is captured by reference and must outlive the call; get() below ensures this
        // by waiting for the thread. Text and timeout are copied.
        auto result = std::async(std::launch::async,
                                 [&sender, text, timeoutMs] { return sender.HandOver(text, timeoutMs); });
        // Twice the default hand-over timeout, so normally the sender's own result ends the loop.
        // Waiting zero milliseconds only asks for the state and never holds up the receiver's
        // events.
        const QDeadlineTimer deadline(20000);
        while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
               !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return result.get();
    }

    QTemporaryDir m_folder;
    // The Id128 form is plain hex digits without braces or hyphens, which suits a name that also
    // ends up in a file path.
    QString m_id = QUuid::createUuid().toString(QUuid::Id128);
};

TEST_F(CSingleInstanceTest, SecondStartIsNotFirstUntilTheFirstEnds)
{
    // Held by pointer so that the instance can be ended in the middle of the test.
    auto first = std::make_unique<CSingleInstance>(Name(), m_folder.path());
    ASSERT_TRUE(first->TryBecomeFirst());
    CSingleInstance second(Name(), m_folder.path());
    EXPECT_FALSE(second.TryBecomeFirst());
    // Destruction gives up the claim. The third start succeeds although the second object still
    // exists, so a failed attempt leaves no claim behind.
    first.reset();
    CSingleInstance third(Name(), m_folder.path());
    EXPECT_TRUE(third.TryBecomeFirst());
}

TEST_F(CSingleInstanceTest, HandsOverTextAndIsAcknowledgedAfterHandling)
{
    CSingleInstance first(Name(), m_folder.path());
    ASSERT_TRUE(first.TryBecomeFirst());
    ASSERT_TRUE(first.Listen());
    QByteArray received;
    // Sender and context object share one thread, so the slot runs directly inside the emission
    // and the text is stored before the receiver goes on to acknowledge it.
    QObject::connect(&first, &CSingleInstance::MessageReceived, &first,
                     [&received](const QByteArray& text) { received = text; });
    QSignalSpy activated(&first, &CSingleInstance::ActivateRequested);

    const CSingleInstance second(Name(), m_folder.path());
    const QByteArray path = QByteArrayLiteral("/data/plant.orvc");
    EXPECT_EQ(HandOverWhileServing(second, path), CSingleInstance::kHandOverOk);
    // Acknowledged means handled: the receiver has the text when the sender returns.
    EXPECT_EQ(received, path);
    // A message with text also asks for activation, exactly once.
    EXPECT_EQ(activated.count(), 1);
}

TEST_F(CSingleInstanceTest, SenderGivingUpDuringAModalHandlerLeavesTheReceiverWorking)
{
    CSingleInstance first(Name(), m_folder.path());
    ASSERT_TRUE(first.TryBecomeFirst());
    ASSERT_TRUE(first.Listen());
    const CSingleInstance second(Name(), m_folder.path());
    std::future<int> gaveUp;
    QList<QByteArray> received;
    bool connectionGone = false;
    QObject::connect(&first, &CSingleInstance::MessageReceived, &first, [&](const QByteArray& text) {
        received << text;
        // Only the first message opens the nested loop; the later one must return at once so that
        // its sender gets a normal acknowledgement.
        if (received.size() > 1) {
            return;
        }
        // As an open dialog does: its own event loop runs on until the sender has stopped waiting and
        // its connection is gone.
        QEventLoop dialogLoop;
        QTimer poll;
        // Ends the nested loop after 20 seconds, so a connection that never goes away becomes a
        // failed expectation instead of a hang.
        const QDeadlineTimer guard(20000);
        QObject::connect(&poll, &QTimer::timeout, &dialogLoop, [&] {
            // Calling wait_for on a future without shared state is undefined, hence valid() comes
            // first.
            const bool senderDone =
                gaveUp.valid() && gaveUp.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
            // The receiver's connections are looked for as its direct children. None left, with
            // the sender finished, means the socket was dropped while the handler was still
            // running.
            connectionGone =
                senderDone && first.findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly).isEmpty();
            if (connectionGone || guard.hasExpired()) {
                dialogLoop.quit();
            }
        });
        poll.start(5);
        dialogLoop.exec();
    });

    // With limits of 300 ms the sender gives up while the handler is still in its nested loop. It
    // therefore reports that the text was received, not that it was handled.
    gaveUp =
        std::async(std::launch::async, [&second] { return second.HandOver("/data/a.orvf", 300, 300); });
    const QDeadlineTimer deadline(20000);
    // The handler fills the list before its nested loop starts, but processEvents returns only
    // after the handler has ended. Leaving this loop therefore means the simulated dialog is
    // closed.
    while (received.isEmpty() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // The handler has returned to a receiver whose sender left meanwhile; the sender knew it was taken.
    ASSERT_EQ(gaveUp.get(), CSingleInstance::kHandOverReceived);
    EXPECT_TRUE(connectionGone);
    EXPECT_EQ(HandOverWhileServing(second, QByteArrayLiteral("/data/b.orvf")), CSingleInstance::kHandOverOk);
    EXPECT_EQ(received, (QList<QByteArray>{"/data/a.orvf", "/data/b.orvf"}));
}

TEST_F(CSingleInstanceTest, EmptyTextOnlyActivates)
{
    CSingleInstance first(Name(), m_folder.path());
    ASSERT_TRUE(first.TryBecomeFirst());
    ASSERT_TRUE(first.Listen());
    QSignalSpy messages(&first, &CSingleInstance::MessageReceived);
    QSignalSpy activated(&first, &CSingleInstance::ActivateRequested);

    const CSingleInstance second(Name(), m_folder.path());
    // An empty text is a valid hand-over: it is acknowledged and activates the receiver, but no
    // message is emitted.
    EXPECT_EQ(HandOverWhileServing(second, QByteArray()), CSingleInstance::kHandOverOk);
    EXPECT_EQ(activated.count(), 1);
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(CSingleInstanceTest, NoReceiverEndsWithoutWaiting)
{
    CSingleInstance first(Name(), m_folder.path());
    ASSERT_TRUE(first.TryBecomeFirst()); // running, but its window does not listen yet
    const CSingleInstance second(Name(), m_folder.path());
    EXPECT_EQ(second.HandOver(QByteArrayLiteral("/x.orvc"), 2000), CSingleInstance::kHandOverNoReceiver);
}

TEST_F(CSingleInstanceTest, StaleSocketOfADeadInstanceIsReplaced)
{
    // A socket file left by an instance that died must not keep the next first start deaf.
    CSingleInstance first(Name(), m_folder.path());
    // An ordinary file at the socket's path is enough to occupy it, as a leftover socket would.
    // Listen has to remove it before it can bind there.
    QFile leftOver(first.ServerName());
    ASSERT_TRUE(leftOver.open(QIODevice::WriteOnly));
    leftOver.close();
    ASSERT_TRUE(first.TryBecomeFirst());
    ASSERT_TRUE(first.Listen());
    const CSingleInstance second(Name(), m_folder.path());
    EXPECT_EQ(HandOverWhileServing(second, QByteArrayLiteral("a")), CSingleInstance::kHandOverOk);
}

TEST_F(CSingleInstanceTest, SocketIsReachableByItsUserAlone)
{
    CSingleInstance first(Name(), m_folder.path());
    ASSERT_TRUE(first.TryBecomeFirst());
    ASSERT_TRUE(first.Listen());
    // Can be read only after Listen, which creates the socket file. On Linux, connecting needs
    // write permission on that file, so clear group and other bits keep other ordinary users out.
    const QFile::Permissions permissions = QFile::permissions(first.ServerName());
    EXPECT_FALSE(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
}
} // namespace

namespace {
// One marker file found at start, with its text, its age and whether TryBecomeFirst is expected to
// succeed.
struct MarkerCase
{
    const char* name;
    QByteArray content; // of a marker no instance holds
    int ageSeconds;
    bool taken;
};
void PrintTo(const MarkerCase& row, std::ostream* os) { *os << row.name; }

// Adds the row parameter to the existing fixture, so the name, the folder and their isolation are
// reused.
class CSingleInstanceMarkerTest : public CSingleInstanceTest, public ::testing::WithParamInterface<MarkerCase>
{
};

TEST_P(CSingleInstanceMarkerTest, AMarkerThatNamesNoProcessIsTakenOverOnceItIsNotBeingWritten)
{
    const MarkerCase& row = GetParam();
    CSingleInstance start(Name(), m_folder.path());
    QString markerPath = start.ServerName();
    // The marker lies beside the socket and differs only in its last five characters. In a path of
    // 30 characters, positions 25 to 29 are replaced; this relies on the socket's ending being
    // five characters long.
    markerPath.replace(markerPath.size() - 5, 5, QStringLiteral(".lock"));
    QFile marker(markerPath);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write(row.content);
    ASSERT_TRUE(marker.flush()); // the time is set after the last write
    // Moves the modification time back by the row's age. Data still in the buffer would be written
    // on close and make the file look new, so a 60 second old marker would be refused.
    ASSERT_TRUE(marker.setFileTime(QDateTime::currentDateTime().addSecs(-row.ageSeconds),
                                   QFileDevice::FileModificationTime));
    marker.close();
    EXPECT_EQ(start.TryBecomeFirst(), row.taken);
    if (row.taken) {
        // The marker now names this process, so a later start is a later start again.
        CSingleInstance later(Name(), m_folder.path());
        EXPECT_FALSE(later.TryBecomeFirst());
    }
}

// Content alone does not decide: the same empty marker is taken over at 60 seconds but refused at
// 0, when another start may have created it and not yet written its process.
INSTANTIATE_TEST_SUITE_P(
    Markers, CSingleInstanceMarkerTest,
    ::testing::Values(MarkerCase{"EmptyLeftByACrash", "", 60, true},
                      MarkerCase{"GarbageLeftByACrash", "not a process\n", 60, true},
                      MarkerCase{"EmptyWhileAStartWritesIt", "", 0, false}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
