/*
 * Turns SIGTERM and SIGINT into a Qt signal by way of a pipe. The handler writes the signal number
 * into the pipe, a socket notifier wakes the event loop at the read end, and OnRequestPending
 * emits one TerminationRequested for each byte. The write end is shared through a file-wide
 * atomic, since a signal handler has no object to work on.
 */
#include "services/CTerminationSignals.h"

#include <array>
#include <atomic>
#include <cerrno>

#include <QtCore/QLoggingCategory>
#include <QtCore/QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {
Q_LOGGING_CATEGORY(lcTerminationSignals, "orvalis.services.CTerminationSignals")

constexpr std::array<int, 2> kCaughtSignals = {SIGTERM, SIGINT};

// The handler may only write to a descriptor: the event loop reads it and emits the Qt signal.
std::atomic<int> s_writeFd{-1};
// Filled by Install and read back by Uninstall, at the same index as kCaughtSignals.
struct sigaction s_previous[2];

void OnSignal(int signalNumber)
{
    // The write may change errno under the interrupted code, which could be about to test it.
    const int savedErrno = errno;
    const int fd = s_writeFd.load();
    if (fd >= 0) {
        // One byte is enough: SIGTERM is 15 and SIGINT is 2.
        const auto byte = static_cast<unsigned char>(signalNumber);
        (void)::write(fd, &byte, 1);
    }
    errno = savedErrno;
}
} // namespace

CTerminationSignals::CTerminationSignals(QObject* parent)
    : QObject(parent)
{
}

CTerminationSignals::~CTerminationSignals() { Uninstall(); }

void CTerminationSignals::IgnoreFileSizeLimitSignal() { (void)::signal(SIGXFSZ, SIG_IGN); }

bool CTerminationSignals::Install()
{
    if (m_installed) {
        return true;
    }
    if (s_writeFd.load() >= 0) {
        qCWarning(lcTerminationSignals) << "another instance already catches the termination signals";
        return false;
    }
    int fds[2] = {-1, -1};
    // Non-blocking both ways: a burst of signals must never block the handler, nor the reader.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcTerminationSignals) << "no pipe for the termination signals:" << errno;
        return false;
    }
    m_readFd = fds[0];
    m_writeFd = fds[1];
    // Published before the handlers are set, so that even the first signal finds the pipe.
    s_writeFd.store(m_writeFd);
    m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CTerminationSignals::OnRequestPending);

    struct sigaction action = {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls of the program go on; the default comes back after the first request.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (std::size_t i = 0; i < kCaughtSignals.size(); ++i) {
        if (::sigaction(kCaughtSignals.at(i), &action, &s_previous[i]) != 0) {
            // If SIGINT fails (i = 1), SIGTERM is put back here; m_installed is still false, so
            // Uninstall only releases the pipe.
            for (std::size_t j = 0; j < i; ++j) {
                (void)::sigaction(kCaughtSignals.at(j), &s_previous[j], nullptr);
            }
            Uninstall();
            return false;
        }
    }
    m_installed = true;
    return true;
}

void CTerminationSignals::Uninstall()
{
    if (m_installed) {
        for (std::size_t i = 0; i < kCaughtSignals.size(); ++i) {
            (void)::sigaction(kCaughtSignals.at(i), &s_previous[i], nullptr);
        }
        m_installed = false;
    }
    // Cleared only by the instance that set it, and before the descriptor closes: a late handler
    // must not write to a reused number.
    if (m_writeFd >= 0) {
        s_writeFd.store(-1);
    }
    delete m_notifier;
    m_notifier = nullptr;
    for (int* fd : {&m_readFd, &m_writeFd}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

void CTerminationSignals::OnRequestPending()
{
    unsigned char byte = 0;
    // Empties the pipe; the non-blocking read ends the loop once nothing is left.
    while (::read(m_readFd, &byte, 1) == 1) {
        emit TerminationRequested(static_cast<int>(byte));
    }
}
