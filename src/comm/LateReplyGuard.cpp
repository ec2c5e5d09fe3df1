#include "comm/LateReplyGuard.h"

#include <QtCore/QIODevice>
#include <QtCore/QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcLateReplyGuard, "orvalis.comm.latereplyguard", QtInfoMsg)
} // namespace

void LateReplyGuard::AttemptSent(int waitMs, int gapMs)
{
    ++m_owed;
    // A reply later than one more wait past its own is beyond what the line can tell apart.
    const QDeadlineTimer until(2LL * waitMs + gapMs);
    if (m_owed == 1 || until.deadline() > m_lateUntil.deadline()) {
        m_lateUntil = until;
    }
}

void LateReplyGuard::AttemptEnded(bool bytesCame)
{
    if (bytesCame && m_owed > 0) {
        --m_owed;
    }
}

void LateReplyGuard::Reset()
{
    m_owed = 0;
    m_lateUntil = QDeadlineTimer(QDeadlineTimer::Forever);
}

void LateReplyGuard::Drain(QIODevice& line, int gapMs)
{
    while (m_owed > 0 && !m_lateUntil.hasExpired()) {
        if (line.bytesAvailable() == 0 &&
            !line.waitForReadyRead(static_cast<int>(qMax<qint64>(1, m_lateUntil.remainingTime())))) {
            break;
        }
        // One late reply: everything up to the next silence of the frame gap.
        qint64 discarded = 0;
        do {
            discarded += line.readAll().size();
        } while (line.bytesAvailable() > 0 || line.waitForReadyRead(gapMs));
        --m_owed;
        qCDebug(lcLateReplyGuard) << "discarded a late reply of" << discarded << "bytes," << m_owed << "owed";
    }
    m_owed = 0;
    line.readAll();
}
