#include "comm/LateReplyGuard.h"

#include <algorithm>

#include <QtCore/QByteArray>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QIODevice>
#include <QtCore/QLoggingCategory>

#include "comm/ModbusFrame.h"

namespace {
Q_LOGGING_CATEGORY(lcLateReplyGuard, "orvalis.comm.latereplyguard", QtInfoMsg)
} // namespace

void LateReplyGuard::AttemptSent(int function, bool encapsulated, int waitMs)
{
    m_owed.push_back({function, encapsulated});
    m_waitMs = waitMs;
    m_sinceLineEvent.start();
}

void LateReplyGuard::AttemptEnded(bool bytesCame)
{
    if (bytesCame && !m_owed.empty()) {
        m_owed.pop_front();
        m_sinceLineEvent.start();
    }
}

void LateReplyGuard::Reset()
{
    m_owed.clear();
    m_sinceLineEvent.invalidate();
}

qint64 LateReplyGuard::SilenceMs() const { return static_cast<qint64>(kSilentWaits) * m_waitMs; }

bool LateReplyGuard::TakeReply(QByteArray& pending, bool& droppedJunk)
{
    while (!pending.isEmpty()) {
        const TOwed& owed = m_owed.front();
        const int length = ModbusFrame::RtuReplyLength(pending, owed.function, owed.encapsulated);
        if (length == 0 || (length > 0 && pending.size() < length)) {
            return false;
        }
        if (length > 0 && ModbusFrame::HasValidCrc(pending.left(length))) {
            pending.remove(0, length);
            return true;
        }
        // Not the start of a reply: a broken reply or other traffic. Only whole replies pay off an
        // owed one, so that noise never lets a late reply through as a later request's.
        pending.remove(0, 1);
        droppedJunk = true;
    }
    return false;
}

bool LateReplyGuard::Drain(QIODevice& line, int gapMs, const std::atomic<bool>& abort)
{
    if (m_owed.empty()) {
        line.readAll();
        return true;
    }
    QByteArray pending;
    QElapsedTimer sinceByte;
    QElapsedTimer junkFor; // since bytes began that form no reply
    // Every owed reply may come up to one silence after the one before it; a line that talks longer
    // than that is not answering these requests.
    const QDeadlineTimer bound(static_cast<qint64>(m_owed.size() + 1) * SilenceMs());
    while (!m_owed.empty()) {
        bool droppedJunk = false;
        while (!m_owed.empty() && TakeReply(pending, droppedJunk)) {
            m_owed.pop_front();
            junkFor.invalidate();
            qCDebug(lcLateReplyGuard) << "discarded a late reply," << m_owed.size() << "owed";
        }
        if (droppedJunk && !junkFor.isValid()) {
            junkFor.start();
        }
        if (m_owed.empty()) {
            break;
        }
        if (abort) {
            return false;
        }
        const qint64 silentFor = m_sinceLineEvent.isValid() ? m_sinceLineEvent.elapsed() : SilenceMs();
        if (silentFor >= SilenceMs()) {
            qCDebug(lcLateReplyGuard) << "line silent; giving up" << m_owed.size() << "owed replies";
            m_owed.clear();
            break;
        }
        if (bound.hasExpired() || (junkFor.isValid() && junkFor.elapsed() > m_waitMs)) {
            qCDebug(lcLateReplyGuard) << "line keeps talking;" << m_owed.size() << "replies still owed";
            return false;
        }
        if (sinceByte.isValid() && sinceByte.elapsed() >= gapMs) {
            // The line paused: a frame cut short is over and was no whole reply, and junk has ended.
            pending.clear();
            junkFor.invalidate();
        }
        const qint64 waitMs =
            std::min({SilenceMs() - silentFor, bound.remainingTime(), static_cast<qint64>(kAbortPollMs)});
        if (line.bytesAvailable() > 0 || line.waitForReadyRead(static_cast<int>(qMax<qint64>(1, waitMs)))) {
            pending.append(line.readAll());
            m_sinceLineEvent.start();
            sinceByte.start();
        }
    }
    line.readAll();
    return true;
}
