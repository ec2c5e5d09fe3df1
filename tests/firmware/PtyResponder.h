// A tiny serial peer for the transport tests: a pseudo-terminal whose master side answers each burst of
// bytes through a handler, from its own thread. The registry's port list is pointed at it (port 1).
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include <QtCore/QByteArray>
#include <QtCore/QMutex>
#include <QtCore/QString>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "firmware/BremitDll.h"
#include "firmware/SerialPortRegistry.h"

// The constructor sets up the terminal, the port list and the registry before it starts the
// thread, and the destructor joins the thread before it closes the descriptors the thread polls.
// Of the data both threads touch, the received bytes are guarded by the mutex and the stop flag is
// atomic.
class PtyResponder
{
public:
    /// Gets each burst of bytes (those that came without a 5 ms pause) and returns what to answer.
    using Handler = std::function<QByteArray(const QByteArray& burst)>;

    // If openpty fails, the path stays empty, no thread starts and the port list is left alone, so
    // a test should ask IsValid() first.
    explicit PtyResponder(Handler handler)
        : m_handler(std::move(handler))
    {
        char name[256] = {};
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
            return;
        }
        termios settings{};
        tcgetattr(m_slave, &settings);
        // Raw mode switches off echo, line editing and newline translation, so binary frames pass
        // unchanged in both directions.
        cfmakeraw(&settings);
        tcsetattr(m_slave, TCSANOW, &settings);
        m_path = QString::fromLocal8Bit(name);
        qputenv(BREMIT_ENV_SERIAL_PORTS, m_path.toLocal8Bit());
        SerialPortRegistry::Reset();
        m_thread = std::thread([this] { Run(); });
    }

    ~PtyResponder()
    {
        // Run() looks at the flag after each poll, which waits 20 ms at most, so the join is short
        // unless the handler blocks.
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        close(m_master);
        close(m_slave);
        qunsetenv(BREMIT_ENV_SERIAL_PORTS);
        SerialPortRegistry::Reset();
    }

    PtyResponder(const PtyResponder&) = delete;
    PtyResponder& operator=(const PtyResponder&) = delete;

    bool IsValid() const { return !m_path.isEmpty(); }
    QString Path() const { return m_path; }
    QByteArray Received() const
    {
        const QMutexLocker locker(&m_mutex);
        return m_received;
    }

private:
    void Run()
    {
        QByteArray burst;
        while (!m_stop) {
            pollfd fd{m_master, POLLIN, 0};
            // While bytes are pending, 5 ms of silence ends the burst; with none pending, the
            // timeout only sets how soon the stop flag is noticed.
            const int ready = poll(&fd, 1, burst.isEmpty() ? 20 : 5);
            if (ready > 0 && (fd.revents & POLLIN) != 0) {
                char buffer[512];
                const ssize_t got = read(m_master, buffer, sizeof(buffer));
                if (got > 0) {
                    burst.append(buffer, static_cast<qsizetype>(got));
                    const QMutexLocker locker(&m_mutex);
                    m_received.append(buffer, static_cast<qsizetype>(got));
                }
                continue;
            }
            if (!burst.isEmpty()) {
                // The handler runs on the responder's thread, so whatever it shares with the test
                // needs its own protection.
                const QByteArray reply = m_handler(burst);
                burst.clear();
                if (!reply.isEmpty()) {
                    static_cast<void>(write(m_master, reply.constData(), static_cast<size_t>(reply.size())));
                }
            }
        }
    }

    Handler m_handler;
    int m_master = -1;
    // Held open for the object's lifetime, so the master sees no hang-up when the code under test
    // closes its end.
    int m_slave = -1;
    QString m_path;
    std::atomic<bool> m_stop{false};
    mutable QMutex m_mutex;
    QByteArray m_received;
    std::thread m_thread;
};
