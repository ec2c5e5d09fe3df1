/*
 * Serves requests from one background thread: a poll loop reads bytes from TCP clients or the pty
 * master, cuts them into frames, offers each frame to the devices and writes the reply back. Other
 * threads steer the loop through two pipes: a byte on the stop pipe ends it, a byte on the drop
 * pipe closes the clients or starts a junk burst. Pauses within a reply wait on the stop pipe too,
 * so a slow reply does not hold up destruction. The peers, m_lastOut and m_requestSeen belong to
 * the loop's thread and need no lock; what callers share with it is guarded by the two mutexes.
 */
#include "SimLink.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "DeviceSimulator.h"
#include "comm/ModbusFrame.h"

namespace {
// Bytes that form no request are dropped after this much silence, as a slave resynchronises on
// the gap between frames.
constexpr int kResyncGapMs = 100;
constexpr int kMaxRtuRequest = 300;
constexpr int kMaxMbapLength = 260;

// Resets the caller's descriptor to -1, so a second call does nothing and cannot close a number
// the system has since given out again.
void CloseFd(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

QString Errno(const char* what)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(strerror(errno)));
}
} // namespace

SimLink::SimLink(std::vector<DeviceSimulator*> devices, Medium medium)
    : m_devices(std::move(devices))
    , m_medium(medium)
{
}

std::unique_ptr<SimLink> SimLink::Start(DeviceSimulator& device, Medium medium, uint16_t port, QString* error)
{
    return Start(std::vector<DeviceSimulator*>{&device}, medium, port, error);
}

std::unique_ptr<SimLink> SimLink::Start(const std::vector<DeviceSimulator*>& devices, Medium medium,
                                        uint16_t port, QString* error)
{
    // Owning the half-built link here lets every early return clean up through the destructor,
    // which skips descriptors still at -1 and a thread that never started.
    std::unique_ptr<SimLink> link(new SimLink(devices, medium));
    // Reads errno before the return destroys the link, whose close calls could change it.
    const auto fail = [&](const char* what) {
        if (error != nullptr) {
            *error = Errno(what);
        }
        return std::unique_ptr<SimLink>();
    };
    if (::pipe2(link->m_stopPipe, O_CLOEXEC) != 0 || ::pipe2(link->m_dropPipe, O_CLOEXEC) != 0) {
        return fail("pipe");
    }
    if (medium == Medium::Pty) {
        if (!link->m_pty.Open(error)) {
            return {};
        }
        link->m_masterFd = link->m_pty.MasterFd();
    } else {
        link->m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (link->m_listenFd < 0) {
            return fail("socket");
        }
        const int yes = 1;
        ::setsockopt(link->m_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (::bind(link->m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(link->m_listenFd, 8) != 0) {
            return fail("bind");
        }
        // With port 0 the system picks the port at bind, so the real number has to be read back.
        socklen_t length = sizeof(address);
        ::getsockname(link->m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
        link->m_port = ntohs(address.sin_port);
    }
    // Started last, because Run reads the descriptors without a lock. The raw pointer stays valid
    // since the destructor joins the thread before any member goes.
    link->m_thread = std::thread([raw = link.get()] { raw->Run(); });
    return link;
}

SimLink::~SimLink()
{
    // The thread must be joined before the descriptors are closed, as the loop still polls them.
    // Run closes the client sockets itself on its way out.
    if (m_thread.joinable()) {
        const char stop = 's';
        [[maybe_unused]] const auto written = ::write(m_stopPipe[1], &stop, 1);
        m_thread.join();
    }
    CloseFd(m_listenFd);
    m_pty.Close();
    for (int* pipe : {m_stopPipe, m_dropPipe}) {
        CloseFd(pipe[0]);
        CloseFd(pipe[1]);
    }
}

// Returns before the clients are gone; the loop closes them when it reads the byte. A
// pseudo-terminal line is left open.
void SimLink::DropClients()
{
    const char drop = 'd';
    [[maybe_unused]] const auto written = ::write(m_dropPipe[1], &drop, 1);
}

void SimLink::Chatter(int ms, std::function<void(int bytesSent)> onByte)
{
    {
        // The settings are stored before the byte is written, so the loop finds them when it
        // wakes. A second call made before the first is served replaces the settings for both
        // bursts.
        const std::lock_guard<std::mutex> lock(m_devicesMutex);
        m_chatterMs = ms;
        m_onChatterByte = std::move(onByte);
    }
    const char chatter = 'c';
    [[maybe_unused]] const auto written = ::write(m_dropPipe[1], &chatter, 1);
}

bool SimLink::ServeChatter(const std::vector<int>& fds)
{
    int ms = 0;
    std::function<void(int)> onByte;
    {
        // Copied so that the callback runs without the lock and may itself call Chatter or
        // SwapDevices without a deadlock.
        const std::lock_guard<std::mutex> lock(m_devicesMutex);
        ms = m_chatterMs;
        onByte = m_onChatterByte;
    }
    const char junk = '\xAA';
    // A time shorter than one gap still sends one byte.
    for (int sent = 1; sent <= qMax(1, ms / kChatterGapMs); ++sent) {
        for (const int fd : fds) {
            (void)WriteBytes(fd, &junk, 1);
        }
        if (onByte) {
            onByte(sent);
        }
        if (WaitStop(kChatterGapMs)) {
            return false;
        }
    }
    return true;
}

// A sleep that the destructor can cut short; true means the link is stopping. The stop byte is
// left in the pipe, so every later wait and the poll in Run see it as well.
bool SimLink::WaitStop(int ms) const
{
    pollfd stop{m_stopPipe[0], POLLIN, 0};
    return ::poll(&stop, 1, ms) > 0;
}

bool SimLink::WriteBytes(int fd, const char* bytes, qsizetype size) const
{
    // A client may have gone while its reply was held back: a socket write must fail, not raise
    // SIGPIPE, so that the device outlives its clients.
    const auto written = m_medium == Medium::Pty ? ::write(fd, bytes, static_cast<size_t>(size))
                                                 : ::send(fd, bytes, static_cast<size_t>(size), MSG_NOSIGNAL);
    // A partial write counts as a failure.
    return written == size;
}

// False when a write failed or the link is stopping; the caller then drops a TCP client. An empty
// reply is a device staying silent: it counts as success and leaves m_lastOut alone.
bool SimLink::SendReply(int fd, const SimReply& reply)
{
    if (reply.bytes.isEmpty()) {
        return true;
    }
    if (reply.delayMs > 0 && WaitStop(reply.delayMs)) {
        return false;
    }
    // Noted before the last bytes go: once written, the peer may take them and answer before this
    // thread runs again.
    if (reply.gapMs <= 0) {
        m_lastOut[fd] = Clock::now();
        if (!WriteBytes(fd, reply.bytes.constData(), reply.bytes.size())) {
            return false;
        }
    } else {
        for (qsizetype i = 0; i < reply.bytes.size(); ++i) {
            if (i + 1 == reply.bytes.size()) {
                m_lastOut[fd] = Clock::now();
            }
            if (!WriteBytes(fd, reply.bytes.constData() + i, 1)) {
                return false;
            }
            // Gaps fall only between bytes: 8 bytes with a gap of 5 ms take 7 waits, about 35 ms.
            if (i + 1 < reply.bytes.size() && WaitStop(reply.gapMs)) {
                return false;
            }
        }
    }
    if (reply.again.isEmpty()) {
        return true;
    }
    if (reply.againMs > 0 && WaitStop(reply.againMs)) {
        return false;
    }
    // The repeat becomes the line's last output, so the next quiet time is measured from it and
    // not from the first copy.
    m_lastOut[fd] = Clock::now();
    return WriteBytes(fd, reply.again.constData(), reply.again.size());
}

void SimLink::SwapDevices(const std::vector<DeviceSimulator*>& devices)
{
    const std::lock_guard<std::mutex> lock(m_devicesMutex);
    m_devices = devices;
}

std::vector<std::chrono::microseconds> SimLink::QuietBeforeRequests() const
{
    const std::lock_guard<std::mutex> lock(m_quietMutex);
    return m_quietBeforeRequests;
}

// Must run before the request is answered, while m_lastOut still holds the previous reply. Before
// a line's first reply there is nothing to measure from, so nothing is recorded.
void SimLink::NoteRequest(int fd, bool moreBytes)
{
    const Clock::time_point now = Clock::now();
    const auto lastOut = m_lastOut.find(fd);
    if (lastOut != m_lastOut.end()) {
        const std::lock_guard<std::mutex> lock(m_quietMutex);
        m_quietBeforeRequests.push_back(
            std::chrono::duration_cast<std::chrono::microseconds>(m_requestSeen[fd] - lastOut->second));
    }
    // A request sent right behind this one came with it.
    if (moreBytes) {
        // Run stamps only bytes that arrive in an empty buffer, so a request left over from the
        // same read gets its stamp here.
        m_requestSeen[fd] = now;
    }
}

SimReply SimLink::Answer(const QByteArray& frame)
{
    std::vector<DeviceSimulator*> devices;
    {
        // Working on a copy keeps the lock short, so SwapDevices need not wait for a device to
        // finish its answer.
        const std::lock_guard<std::mutex> lock(m_devicesMutex);
        devices = m_devices;
    }
    // RTU over TCP reaches the device's network port, as Modbus TCP does.
    const SimLine line = m_medium == Medium::Pty ? SimLine::Serial : SimLine::Network;
    SimReply first;
    // Every device gets the frame even after one has replied. Over Modbus TCP the later replies
    // are discarded.
    for (DeviceSimulator* device : devices) {
        SimReply reply = m_medium == Medium::ModbusTcp ? device->HandleTcpFrame(frame)
                                                       : device->HandleRtuFrame(frame, line);
        if (reply.bytes.isEmpty()) {
            continue;
        }
        if (first.bytes.isEmpty()) {
            first = reply;
        } else if (m_medium != Medium::ModbusTcp) {
            // Two devices at one address drive the bus at once: the line carries both replies on top
            // of each other (a bit is high when either sends it high), as long as the longer one.
            if (reply.bytes.size() > first.bytes.size()) {
                // Only the bytes change places, so the first reply's delay, gap and repeat still
                // apply. For example 01 03 and 02 03 04 become 03 03 04: the common part is
                // combined and the longer tail stays.
                std::swap(reply.bytes, first.bytes);
            }
            for (qsizetype i = 0; i < reply.bytes.size(); ++i) {
                first.bytes[i] = static_cast<char>(first.bytes.at(i) | reply.bytes.at(i));
            }
        }
    }
    return first;
}

// Takes every whole request out of `buffer` and answers it. False when the peer should be dropped.
bool SimLink::ServeBytes(int fd, QByteArray& buffer)
{
    // One read may bring several requests or part of one. The loop answers whole ones in order and
    // leaves the rest in the buffer for the next read.
    for (;;) {
        if (m_medium == Medium::ModbusTcp) {
            if (buffer.size() < ModbusFrame::kMbapHeaderSize) {
                return true;
            }
            // The length is big-endian and counts what follows the header: 00 06 means six more
            // bytes. The unsigned casts keep a byte above 0x7F from turning negative.
            const int length = (static_cast<uint8_t>(buffer.at(4)) << 8) | static_cast<uint8_t>(buffer.at(5));
            // Less than 2 cannot hold a unit id and a function code. With a bad length the start
            // of the next frame cannot be found, so the connection is given up.
            if (length < 2 || length > kMaxMbapLength) {
                buffer.clear();
                return false;
            }
            if (buffer.size() < ModbusFrame::kMbapHeaderSize + length) {
                return true;
            }
            const QByteArray frame = buffer.left(ModbusFrame::kMbapHeaderSize + length);
            buffer.remove(0, frame.size());
            NoteRequest(fd, !buffer.isEmpty());
            if (!SendReply(fd, Answer(frame))) {
                return false;
            }
            continue;
        }
        bool encapsulated = false;
        const int length = DeviceSimulator::RtuRequestLength(buffer, &encapsulated);
        // Nothing to frame yet. The bytes wait for more input, for the silence timeout in Run, or
        // for the size limit here; unlike a bad TCP length, this keeps the peer.
        if (length == 0) {
            if (buffer.size() > kMaxRtuRequest) {
                buffer.clear();
            }
            return true;
        }
        const QByteArray frame = buffer.left(length);
        buffer.remove(0, length);
        NoteRequest(fd, !buffer.isEmpty());
        if (!SendReply(fd, Answer(frame))) {
            return false;
        }
    }
}

void SimLink::Run()
{
    std::map<int, QByteArray> peers; // fd -> bytes not yet framed
    if (m_masterFd >= 0) {
        peers[m_masterFd] = {};
    }
    // The per-line times go too, because the system reuses descriptor numbers and a new client
    // would otherwise inherit an old client's last reply.
    const auto drop = [this, &peers](int fd) {
        ::close(fd);
        peers.erase(fd);
        m_lastOut.erase(fd);
        m_requestSeen.erase(fd);
    };
    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back({m_stopPipe[0], POLLIN, 0});
        fds.push_back({m_dropPipe[0], POLLIN, 0});
        if (m_listenFd >= 0) {
            fds.push_back({m_listenFd, POLLIN, 0});
        }
        bool pending = false;
        for (const auto& [fd, buffer] : peers) {
            fds.push_back({fd, POLLIN, 0});
            pending = pending || !buffer.isEmpty();
        }
        // The timeout runs only while some buffer holds unframed bytes; otherwise the thread
        // sleeps until an event.
        const int ready = ::poll(fds.data(), fds.size(), pending ? kResyncGapMs : -1);
        // An interrupted poll leaves all revents at zero, so the pass below does nothing and the
        // loop polls again.
        if (ready < 0 && errno != EINTR) {
            return;
        }
        if (ready == 0) {
            for (auto& peer : peers) {
                peer.second.clear();
            }
            continue;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            break;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            char command = 0;
            // Takes one command per pass; further ones stay in the pipe and wake the next poll.
            [[maybe_unused]] const auto got = ::read(m_dropPipe[0], &command, 1);
            if (command == 'c') {
                std::vector<int> lines;
                for (const auto& peer : peers) {
                    lines.push_back(peer.first);
                }
                if (!ServeChatter(lines)) {
                    break;
                }
                continue;
            }
            // Collected first, since drop erases from the map being walked.
            std::vector<int> clients;
            for (const auto& peer : peers) {
                if (peer.first != m_masterFd) {
                    clients.push_back(peer.first);
                }
            }
            for (const int client : clients) {
                drop(client);
            }
            // The poll results now name closed descriptors, so they must not be used any more.
            continue;
        }
        for (const pollfd& entry : fds) {
            // Hang-ups and errors pass this test as well; the read below then fails or returns 0
            // and the client is dropped.
            if (entry.revents == 0 || entry.fd == m_stopPipe[0] || entry.fd == m_dropPipe[0]) {
                continue;
            }
            if (entry.fd == m_listenFd) {
                const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    // Otherwise Nagle's algorithm could hold back and merge the single bytes of a
                    // reply sent with gaps.
                    const int yes = 1;
                    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
                    peers[client] = {};
                }
                continue;
            }
            char chunk[512];
            const auto got = ::read(entry.fd, chunk, sizeof(chunk));
            if (got <= 0) {
                // A pty master reads EIO while no one holds the slave open; our own slave fd prevents it.
                if (entry.fd != m_masterFd) {
                    drop(entry.fd);
                }
                continue;
            }
            QByteArray& buffer = peers[entry.fd];
            // Checked before the append, so the stamp marks the first bytes of the pending request
            // and not later pieces of it.
            if (buffer.isEmpty()) {
                m_requestSeen[entry.fd] = Clock::now();
            }
            buffer.append(chunk, got);
            if (!ServeBytes(entry.fd, buffer) && entry.fd != m_masterFd) {
                drop(entry.fd);
            }
        }
    }
    // The pty master is left to m_pty, which the destructor closes.
    for (const auto& peer : peers) {
        if (peer.first != m_masterFd) {
            ::close(peer.first);
        }
    }
}
