/*
 * Plays a device's bootloader on a pseudo terminal, so that a program can talk to it as to a
 * serial port. A thread reads the master side, lets the BootFamily cut the bytes into requests and
 * answer them, applies injected faults, and takes the terminal away and back when an answer asks
 * for a restart. Start opens the terminal before it launches the thread; the destructor stops the
 * thread through a pipe before it closes anything. Paths, fault plans, counters and recorded
 * requests are shared with the callers' threads and guarded by m_mutex, while the terminal belongs
 * to the running thread.
 */
#include "BootPeer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include <QtCore/QFile>
#include <QtCore/QMutexLocker>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "comm/ModbusFrame.h"

namespace {
// Bytes that form no request are dropped after this much silence, as a device resynchronises on the
// gap between frames.
constexpr int kResyncGapMs = 100;
// More waiting bytes than this without a whole request are thrown away, which bounds the buffer.
constexpr int kMaxRequest = 512;
// A late answer comes after the shortest reply time-out of the library (half a second); the noise of a
// chattering line is longer than any answer it precedes.
constexpr int kLateAnswerMs = 1000;
constexpr int kChatterBytes = 40;
constexpr int kDrainPollMs = 2;
constexpr int kHangUpAfterReadMs = 60;

// Negative function, subCommand and fromBlock fields match anything. A plan whose times has
// reached 0 is spent, while a negative count never runs out.
bool Matches(const BootFaultPlan& plan, const BootRequestInfo& info)
{
    if (plan.kind == BootFault::None || plan.times == 0) {
        return false;
    }
    if (plan.function >= 0 && plan.function != info.function) {
        return false;
    }
    if (plan.subCommand >= 0 && plan.subCommand != info.subCommand) {
        return false;
    }
    // With fromBlock 3, blocks 3, 4 and later match; block 2 does not, nor does a request without
    // a block, whose ordinal is -1.
    return plan.fromBlock < 0 || (info.block >= 0 && info.block >= plan.fromBlock);
}

/// Points `link` at `target` in one step, so a reader never sees the link half made.
bool PublishLink(const QString& link, const QString& target, QString* error)
{
    const QByteArray linkPath = QFile::encodeName(link);
    const QByteArray temporary = linkPath + ".new";
    ::unlink(temporary.constData());
    // symlink fails if the name exists, hence the removal of a leftover first. rename then
    // replaces the old link in one step, which works because both names lie in the same directory.
    if (::symlink(QFile::encodeName(target).constData(), temporary.constData()) != 0 ||
        ::rename(temporary.constData(), linkPath.constData()) != 0) {
        if (error != nullptr) {
            *error = QStringLiteral("cannot link %1 to %2").arg(link, target);
        }
        return false;
    }
    return true;
}
} // namespace

// The family is kept by reference and used by the thread, so it must outlive the peer.
BootPeer::BootPeer(BootFamily& family, const BootPeerOptions& options)
    : m_family(family)
    , m_options(options)
{
}

// Returns null on failure; the half-built peer then cleans up in its destructor, which finds no
// thread to join. On success the port path is already set when the caller gets the peer.
std::unique_ptr<BootPeer> BootPeer::Start(BootFamily& family, const BootPeerOptions& options, QString* error)
{
    std::unique_ptr<BootPeer> peer(new BootPeer(family, options));
    if (::pipe2(peer->m_stopPipe, O_CLOEXEC) != 0) {
        if (error != nullptr) {
            *error = QStringLiteral("pipe failed");
        }
        return {};
    }
    if (!peer->OpenTerminal(options.link, error)) {
        return {};
    }
    // The thread keeps a plain pointer, which stays valid when the unique_ptr is moved because the
    // peer itself does not move.
    peer->m_thread = std::thread([raw = peer.get()] { raw->Run(); });
    return peer;
}

BootPeer::~BootPeer()
{
    if (m_thread.joinable()) {
        const char stop = 's';
        // The byte is never read, so the pipe stays readable and every later wait in the thread
        // ends at once, including those within a restart.
        [[maybe_unused]] const auto written = ::write(m_stopPipe[1], &stop, 1);
        m_thread.join();
    }
    CloseTerminal();
    for (int& fd : m_stopPipe) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

// The link if one was asked for, else the terminal itself. It is empty while a restart keeps the
// terminal away.
QString BootPeer::PortPath() const
{
    QMutexLocker lock(&m_mutex);
    return m_portPath;
}

QString BootPeer::TerminalPath() const
{
    QMutexLocker lock(&m_mutex);
    return m_terminalPath;
}

// Drops all earlier plans, whereas AddFault puts one behind them. Order matters, as the first
// matching plan wins.
void BootPeer::SetFault(const BootFaultPlan& plan)
{
    QMutexLocker lock(&m_mutex);
    m_faults = {plan};
}

void BootPeer::AddFault(const BootFaultPlan& plan)
{
    QMutexLocker lock(&m_mutex);
    m_faults.append(plan);
}

// Restart reads this just before the down time, so a change made during the down time applies to
// the following restart.
void BootPeer::SetReturn(BootReturn where)
{
    QMutexLocker lock(&m_mutex);
    m_return = where;
}

// Goes up when the terminal has gone, not when it is back; a caller that needs the port must also
// wait for PortPath to be filled.
int BootPeer::Restarts() const
{
    QMutexLocker lock(&m_mutex);
    return m_restarts;
}

// Holds requests with a valid CRC, including those that a fault left unanswered.
QList<QByteArray> BootPeer::Requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

qint64 BootPeer::BytesIn() const
{
    QMutexLocker lock(&m_mutex);
    return m_bytesIn;
}

qint64 BootPeer::BytesOut() const
{
    QMutexLocker lock(&m_mutex);
    return m_bytesOut;
}

// A down time of 2000 ms at a scale of 0.1 becomes 200 ms. Negative results become 0, since poll
// would take them as waiting without end.
int BootPeer::Scaled(int ms) const { return static_cast<int>(std::max(0.0, ms * m_options.timeScale)); }

// A sleep that a stop request cuts short: true means that the peer is being destroyed, and the
// caller should give up.
bool BootPeer::WaitStop(int ms) const
{
    pollfd stop{m_stopPipe[0], POLLIN, 0};
    return ::poll(&stop, 1, ms) > 0;
}

bool BootPeer::OpenTerminal(const QString& link, QString* error)
{
    if (!m_pty.Open(error)) {
        return false;
    }
    const QString terminal = m_pty.SlavePath();
    if (!link.isEmpty() && !PublishLink(link, terminal, error)) {
        m_pty.Close();
        return false;
    }
    // The paths are set only once terminal and link both exist, so PortPath never names a port
    // that failed to open.
    QMutexLocker lock(&m_mutex);
    m_terminalPath = terminal;
    m_portPath = link.isEmpty() ? terminal : link;
    return true;
}

void BootPeer::CloseTerminal()
{
    QString link;
    {
        QMutexLocker lock(&m_mutex);
        // Without a link both paths are equal, and the terminal's own device path must not be
        // unlinked. A repeated call finds both empty and removes nothing.
        if (m_portPath != m_terminalPath) {
            link = m_portPath;
        }
        m_portPath.clear();
        m_terminalPath.clear();
    }
    // The link goes first: a program that opens the port from now on finds nothing.
    if (!link.isEmpty()) {
        ::unlink(QFile::encodeName(link).constData());
    }
    m_pty.Close();
}

void BootPeer::Restart()
{
    // Let the program read the answer before the line hangs up (a hang-up discards unread input).
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (m_pty.UnreadBySlave() <= 0) {
            break;
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        // A program that never reads the answer holds up the restart no longer than
        // restartDelayMs.
        if (waited > std::chrono::milliseconds(m_options.restartDelayMs) || WaitStop(kDrainPollMs)) {
            break;
        }
    }
    // A program reads an answer of unknown length until the line has been silent for a while: the line
    // stays up a little after the answer was taken, as a device needs a moment before it restarts.
    if (WaitStop(kHangUpAfterReadMs)) {
        return;
    }
    CloseTerminal();
    BootReturn where = BootReturn::SameLink;
    {
        QMutexLocker lock(&m_mutex);
        ++m_restarts;
        where = m_return;
    }
    if (WaitStop(Scaled(m_options.downTimeMs))) {
        return;
    }
    // The family changes state while the terminal is away, so the first request after the return
    // already meets the restarted device.
    m_family.Restarted();
    if (where == BootReturn::Never) {
        return;
    }
    QString error;
    // If this fails, the peer lives on without a terminal, and Run waits only for the stop byte.
    if (!OpenTerminal(where == BootReturn::OtherLink ? m_options.otherLink : m_options.link, &error)) {
        std::fprintf(stderr, "bootpeer: %s\n", qPrintable(error));
    }
}

BootFault BootPeer::TakeFault(const BootRequestInfo& info)
{
    QMutexLocker lock(&m_mutex);
    for (BootFaultPlan& plan : m_faults) {
        if (Matches(plan, info)) {
            // With times 2, the plan hits the next two matching requests and is then passed over.
            // Only the plan that is used is counted down.
            if (plan.times > 0) {
                --plan.times;
            }
            return plan.kind;
        }
    }
    return BootFault::None;
}

// Answers each whole request in the buffer and leaves an incomplete one there for the next read to
// finish.
void BootPeer::Serve(QByteArray& buffer)
{
    while (!buffer.isEmpty() && m_pty.IsOpen()) {
        const int length = m_family.RequestLength(buffer);
        // Dropping a single byte and looking again finds a request that follows stray bytes.
        if (length < 0) {
            buffer.remove(0, 1);
            continue;
        }
        if (length == 0 || buffer.size() < length) {
            if (buffer.size() > kMaxRequest) {
                buffer.clear();
            }
            return;
        }
        const QByteArray request = buffer.left(length);
        buffer.remove(0, length);
        // The damaged frame is already out of the buffer. It is not recorded, does not reach the
        // family and uses up no fault.
        if (!ModbusFrame::HasValidCrc(request)) {
            continue; // a device keeps silent on a damaged frame
        }
        {
            QMutexLocker lock(&m_mutex);
            m_requests.append(request);
        }
        const BootFault fault = TakeFault(m_family.Describe(request));
        BootAnswer answer = m_family.Handle(request, fault);
        // The family has handled the request by now; faults change only the reply, so a restart it
        // asked for still happens.
        if (fault == BootFault::NoAnswer) {
            answer.reply.clear();
        } else if (fault == BootFault::BadCrc && !answer.reply.isEmpty()) {
            // XOR with a value other than zero always changes the byte: 3C becomes 66, and the CRC
            // no longer fits.
            answer.reply[answer.reply.size() - 1] = static_cast<char>(answer.reply.back() ^ 0x5A);
        }
        if (fault == BootFault::Late && !answer.reply.isEmpty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kLateAnswerMs));
        } else if (fault == BootFault::Chatter && !answer.reply.isEmpty()) {
            answer.reply.prepend(QByteArray(kChatterBytes, '\x55'));
        }
        if (!answer.reply.isEmpty()) {
            const auto written = ::write(m_pty.MasterFd(), answer.reply.constData(), answer.reply.size());
            QMutexLocker lock(&m_mutex);
            m_bytesOut += std::max<qint64>(0, written);
        }
        if (answer.restart) {
            // Bytes that came in before the restart must not be answered by the restarted device.
            buffer.clear();
            Restart();
        }
    }
}

void BootPeer::Run()
{
    QByteArray buffer;
    for (;;) {
        // Built anew in each round, because a restart may have closed the terminal or opened
        // another one. While it is away, only the stop pipe is watched.
        pollfd fds[2] = {{m_stopPipe[0], POLLIN, 0}, {m_pty.MasterFd(), POLLIN, 0}};
        const nfds_t count = m_pty.IsOpen() ? 2 : 1;
        // With nothing pending the wait is endless. With part of a request pending, silence for
        // kResyncGapMs drops it, so the next request starts on an empty buffer.
        const int ready = ::poll(fds, count, buffer.isEmpty() ? -1 : kResyncGapMs);
        if (ready < 0 && errno != EINTR) {
            return;
        }
        if (ready == 0) {
            buffer.clear();
            continue;
        }
        // Stop is looked at before the port, so waiting input cannot delay the end.
        if ((fds[0].revents & POLLIN) != 0) {
            return;
        }
        if (count < 2 || (fds[1].revents & POLLIN) == 0) {
            continue;
        }
        char chunk[512];
        const auto got = ::read(m_pty.MasterFd(), chunk, sizeof(chunk));
        if (got <= 0) {
            continue;
        }
        {
            QMutexLocker lock(&m_mutex);
            m_bytesIn += got;
        }
        buffer.append(chunk, got);
        Serve(buffer);
    }
}
