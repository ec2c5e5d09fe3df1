// Puts DeviceSimulators on a real medium: loopback TCP (Modbus TCP or RTU over TCP) or a
// pseudo-terminal (RTU). Several devices at different addresses share one line, as on an RS485 bus.
// Serves from its own thread until destroyed; the devices must outlive it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include "PtyPair.h"

class DeviceSimulator;
struct SimReply;

class SimLink
{
public:
    enum class Medium
    {
        ModbusTcp,
        RtuOverTcp,
        Pty,
    };

    /// The medium's name, as messages and test names print it.
    friend std::ostream& operator<<(std::ostream& os, Medium medium)
    {
        return os << (medium == Medium::ModbusTcp    ? "ModbusTcp"
                      : medium == Medium::RtuOverTcp ? "RtuOverTcp"
                                                     : "Pty");
    }

    /// Starts serving; TCP listens on 127.0.0.1 at `port` (0 picks a free one). Null on failure,
    /// with the reason in `error`.
    static std::unique_ptr<SimLink> Start(DeviceSimulator& device, Medium medium, uint16_t port = 0,
                                          QString* error = nullptr);
    /// The same for several devices on one line: a request is offered to each in turn and the first
    /// reply goes out (each device answers only its own address). Over RTU, two devices that answer
    /// the same request collide: their replies go out on top of each other.
    static std::unique_ptr<SimLink> Start(const std::vector<DeviceSimulator*>& devices, Medium medium,
                                          uint16_t port = 0, QString* error = nullptr);
    ~SimLink();
    SimLink(const SimLink&) = delete;
    SimLink& operator=(const SimLink&) = delete;

    uint16_t Port() const { return m_port; }
    /// The slave side of the pseudo-terminal, e.g. /dev/pts/7.
    QString PtyPath() const { return m_pty.SlavePath(); }
    /// Drops every TCP client, as a device that resets its connections.
    void DropClients();
    /// Puts a junk byte on the line every kChatterGapMs for `ms`, to every client, as other traffic on
    /// a bus does; nothing is answered meanwhile. `onByte` (on the link's thread) gets the count sent.
    void Chatter(int ms, std::function<void(int bytesSent)> onByte = {});
    /// For every request served so far that came after a reply on its line, oldest first: how long the
    /// line was quiet between them, from just before the reply's last byte was written to just after
    /// the request's first was read. It may run a little long, never short: this thread may be held up
    /// after a write, while the peer has the reply already.
    std::vector<std::chrono::microseconds> QuietBeforeRequests() const;
    /// Puts other devices behind the same line: the pseudo-terminal or listening port stays, as when
    /// one device is unplugged from an adapter and the next one plugged in. The request being answered
    /// finishes with the devices it started with. The devices must outlive the link.
    void SwapDevices(const std::vector<DeviceSimulator*>& devices);

private:
    SimLink(std::vector<DeviceSimulator*> devices, Medium medium);
    void Run();
    bool ServeBytes(int fd, QByteArray& buffer);
    /// Offers the frame to every device, as its medium carries it; the first reply.
    SimReply Answer(const QByteArray& frame);
    bool SendReply(int fd, const SimReply& reply);
    bool WriteBytes(int fd, const char* bytes, qsizetype size) const;
    bool WaitStop(int ms) const;

    /// Serves one Chatter call on the link's thread. False when the link stops meanwhile.
    bool ServeChatter(const std::vector<int>& fds);

    using Clock = std::chrono::steady_clock;
    /// Notes the quiet before the request just taken from `fd`'s bytes.
    void NoteRequest(int fd, bool moreBytes);

    std::map<int, Clock::time_point> m_lastOut;     // per line: the last reply's last byte
    std::map<int, Clock::time_point> m_requestSeen; // per line: the first byte of the request pending
    mutable std::mutex m_quietMutex;
    std::vector<std::chrono::microseconds> m_quietBeforeRequests; // guarded by m_quietMutex
    std::mutex m_devicesMutex;
    int m_chatterMs = 0;                      // guarded by m_devicesMutex
    std::function<void(int)> m_onChatterByte; // guarded by m_devicesMutex
    std::vector<DeviceSimulator*> m_devices;
    Medium m_medium;
    uint16_t m_port = 0;
    int m_listenFd = -1;
    PtyPair m_pty;
    int m_masterFd = -1; // the pty master while serving a pseudo-terminal
    int m_stopPipe[2] = {-1, -1};
    int m_dropPipe[2] = {-1, -1};
    std::thread m_thread;
};
