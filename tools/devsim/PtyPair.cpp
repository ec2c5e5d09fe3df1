/*
 * Opens a pseudo-terminal pair, keeps both descriptors until Close, and reports how much the slave
 * side has yet to read. Open closes an earlier pair first, so an object can be reused.
 */
#include "PtyPair.h"

#include <cerrno>
#include <cstring>

#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

PtyPair::~PtyPair() { Close(); }

bool PtyPair::Open(QString* error)
{
    Close();
    if (::openpty(&m_masterFd, &m_slaveFd, nullptr, nullptr, nullptr) != 0) {
        if (error != nullptr) {
            *error = QStringLiteral("openpty: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        }
        m_masterFd = -1;
        m_slaveFd = -1;
        return false;
    }
    // Without raw mode the terminal would translate carriage returns and act on control bytes such
    // as 0x03, which would damage binary frames.
    termios settings{};
    ::tcgetattr(m_slaveFd, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(m_slaveFd, TCSANOW, &settings);
    m_slavePath = QString::fromLocal8Bit(::ttyname(m_slaveFd));
    return true;
}

void PtyPair::Close()
{
    for (int* fd : {&m_slaveFd, &m_masterFd}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
    m_slavePath.clear();
}

int PtyPair::UnreadBySlave() const
{
    int pending = 0;
    return m_slaveFd >= 0 && ::ioctl(m_slaveFd, FIONREAD, &pending) == 0 ? pending : 0;
}
