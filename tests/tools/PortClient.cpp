/*
 * Talks to a terminal device through plain POSIX calls, one descriptor at a time. Ask() joins
 * Send() and Receive(), and with no open descriptor they yield false and an empty array. WaitFor()
 * stands apart and blocks its thread between polls.
 */
#include "PortClient.h"

#include <chrono>
#include <thread>

#include <QtCore/QFile>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "comm/ModbusFrame.h"

namespace {
constexpr int kSilenceMs = 50;
constexpr int kPollMs = 5;
} // namespace

PortClient::~PortClient() { Close(); }

bool PortClient::Open(const QString& path)
{
    Close();
    // O_NOCTTY keeps the terminal from becoming the controlling one of the test program.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0) {
        return false;
    }
    // Raw mode stops the line discipline from echoing, translating or holding back frame bytes.
    termios settings{};
    ::tcgetattr(m_fd, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(m_fd, TCSANOW, &settings);
    return true;
}

void PortClient::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool PortClient::Send(const QByteArray& frameWithoutCrc)
{
    QByteArray frame = frameWithoutCrc;
    ModbusFrame::AppendCrc(frame);
    return m_fd >= 0 && ::write(m_fd, frame.constData(), frame.size()) == frame.size();
}

QByteArray PortClient::Receive(int expected, int timeoutMs)
{
    QByteArray bytes;
    while (m_fd >= 0 && (expected == 0 || bytes.size() < expected)) {
        pollfd entry{m_fd, POLLIN, 0};
        // The long time-out covers only the first byte; after it 50 ms of silence end the reply,
        // even one shorter than expected.
        if (::poll(&entry, 1, bytes.isEmpty() ? timeoutMs : kSilenceMs) <= 0 ||
            (entry.revents & POLLIN) == 0) {
            break;
        }
        char chunk[512];
        const auto got = ::read(m_fd, chunk, sizeof(chunk));
        if (got <= 0) {
            break;
        }
        bytes.append(chunk, got);
    }
    return bytes;
}

QByteArray PortClient::Ask(const QByteArray& frameWithoutCrc, int expected, int timeoutMs)
{
    return Send(frameWithoutCrc) ? Receive(expected, timeoutMs) : QByteArray();
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    return true;
}
