// Keeps a late reply from being taken for the next request's. A slave that answers after the reply
// wait ran out still sends its reply; on a line without transaction ids (RTU, RTU over TCP) it would
// arrive while the next request waits. Each transport holds one; used on the transport's thread only.
#pragma once

#include <QtCore/QDeadlineTimer>

class QIODevice;

class LateReplyGuard
{
public:
    /// An attempt's frame went out and its reply wait of `waitMs` starts now; `gapMs` is the silence
    /// that ends a frame on this line.
    void AttemptSent(int waitMs, int gapMs);
    /// The attempt's wait ended; `bytesCame` when any reply bytes arrived during it.
    void AttemptEnded(bool bytesCame);
    /// Before a new request: reads and discards until each reply still owed has come and ended on
    /// `gapMs` of silence, or until its time is over (one wait after its own wait would have ended).
    /// Returns at once when nothing is owed.
    void Drain(QIODevice& line, int gapMs);
    /// A new line (opened or connected again) owes nothing.
    void Reset();
    [[nodiscard]] int OwedReplies() const { return m_owed; }

private:
    int m_owed = 0;
    QDeadlineTimer m_lateUntil{QDeadlineTimer::Forever};
};
