// A loopback TCP port that listens but never accepts: a device that takes a connection only after the
// connecting side's time-out (its queue is full), or, once closed, one that refuses it.
#pragma once

#include <cstdint>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestSupport {

class TFullQueueListener
{
public:
    /// Listens on a free loopback port with room for one waiting connection; with fill, a connection
    /// of its own takes that room.
    explicit TFullQueueListener(bool fill)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_listener < 0 ||
            ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            Close();
            return;
        }
        m_port = ntohs(address.sin_port);
        if (fill) {
            m_queued = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (m_queued < 0 ||
                ::connect(m_queued, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
                Close();
            }
        }
    }
    ~TFullQueueListener()
    {
        Close();
        if (m_queued >= 0) {
            ::close(m_queued);
        }
    }
    TFullQueueListener(const TFullQueueListener&) = delete;
    TFullQueueListener& operator=(const TFullQueueListener&) = delete;

    /// False when the port could not be set up.
    bool Listening() const { return m_listener >= 0; }
    uint16_t Port() const { return m_port; }
    /// Stops listening: a connection to the port is refused from then on.
    void Close()
    {
        if (m_listener >= 0) {
            ::close(m_listener);
            m_listener = -1;
        }
    }

private:
    int m_listener = -1;
    int m_queued = -1;
    uint16_t m_port = 0;
};

} // namespace TestSupport
