// Keeps a late reply from being taken for another request's. A slave that answers after the reply
// wait ran out still sends its reply, and one that answers requests one after another answers a
// retry only after the earlier attempt; on a line without transaction ids (RTU, RTU over TCP) those
// replies arrive while later requests wait. Each transport holds one; used on its thread only.
#pragma once

#include <atomic>
#include <deque>

#include <QtCore/QElapsedTimer>

class QByteArray;
class QIODevice;

class LateReplyGuard
{
public:
    /// Owed replies are given up only after the line was this many reply waits silent: a reply later
    /// than that cannot be told from the next request's.
    static constexpr int kSilentWaits = 4;
    /// How often a wait of the drain looks at the abort flag.
    static constexpr int kAbortPollMs = 20;

    /// An attempt's frame went out and its reply wait of `waitMs` starts now.
    void AttemptSent(int function, bool encapsulated, int waitMs);
    /// An attempt's or a listen's wait ended; `bytesCame` when reply bytes arrived in it: they pay off
    /// the oldest reply owed (one of the same request's attempts, since the drain ran before it).
    void AttemptEnded(bool bytesCame);
    /// Before a new request: reads and discards each owed reply as it comes, oldest first. Owed replies
    /// are given up once the line has been silent kSilentWaits waits since the last frame or byte.
    /// False when the line did not settle: still talking without forming replies, or `abort` set; the
    /// request must then not go out, as its reply could not be told from an owed one.
    [[nodiscard]] bool Drain(QIODevice& line, int gapMs, const std::atomic<bool>& abort);
    /// A new line (opened or connected again) owes nothing.
    void Reset();
    [[nodiscard]] int OwedReplies() const { return static_cast<int>(m_owed.size()); }

private:
    struct TOwed
    {
        int function = 0;
        bool encapsulated = false;
    };

    [[nodiscard]] qint64 SilenceMs() const;
    /// Takes the oldest owed reply off the front of `pending` when it is there whole; drops bytes
    /// that cannot start it. True when a reply was taken.
    bool TakeReply(QByteArray& pending, bool& droppedJunk);

    std::deque<TOwed> m_owed;
    int m_waitMs = 0;
    QElapsedTimer m_sinceLineEvent; // since the last frame sent or byte received
};
