// A device's serial bootloader side on a pseudo-terminal: frames the bytes for its family, answers,
// injects faults, and on a restart closes its terminal and opens a new one, published under a
// symbolic link (so the port may come back under another path, or not at all). Serves from its own
// thread until destroyed; the family must outlive it. The public functions are thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <thread>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QString>

#include "BootFamily.h"
#include "PtyPair.h"

struct BootFaultPlan
{
    BootFault kind = BootFault::None;
    int function = -1;   // requests of this function only; -1 any
    int subCommand = -1; // with this bootloader sub-command only; -1 any
    int fromBlock = -1;  // block requests from this ordinal on only; -1 any request
    int times = 1;       // how many matching requests it affects; -1 all
};

/// Where the terminal comes back after a restart.
enum class BootReturn
{
    SameLink,  // a new terminal under the same link
    OtherLink, // a new terminal under `otherLink` (another port); the first link is gone
    Never,     // the device never comes back
};

struct BootPeerOptions
{
    /// Symbolic link kept pointing at the current terminal while the device is present (removed
    /// while it is away). Empty: no link; the terminal's own path is the only name.
    QString link;
    QString otherLink;
    /// Multiplies the peer's own delays, as the library's time scale shortens its waits in tests.
    double timeScale = 1.0;
    /// From the restart request until the terminal goes, and how long it stays away (unscaled).
    int restartDelayMs = 200;
    int downTimeMs = 5000;
};

class BootPeer
{
public:
    /// Opens the terminal and starts serving. Null on failure, with the reason in `error`.
    static std::unique_ptr<BootPeer> Start(BootFamily& family, const BootPeerOptions& options,
                                           QString* error = nullptr);
    ~BootPeer();
    BootPeer(const BootPeer&) = delete;
    BootPeer& operator=(const BootPeer&) = delete;

    /// The name programs open: the link when one is set, else the terminal's path; empty while away.
    QString PortPath() const;
    /// The terminal's own path (/dev/pts/N), empty while away.
    QString TerminalPath() const;

    /// Replaces the fault plans by this one.
    void SetFault(const BootFaultPlan& plan);
    /// Adds a plan; a request takes the first plan that matches it and has uses left.
    void AddFault(const BootFaultPlan& plan);
    void SetReturn(BootReturn where);
    /// Restarts done so far (terminal closed and, unless told otherwise, reopened).
    int Restarts() const;
    /// Every CRC-checked request, in order of arrival.
    QList<QByteArray> Requests() const;
    /// Bytes received and sent since the start.
    qint64 BytesIn() const;
    qint64 BytesOut() const;

private:
    BootPeer(BootFamily& family, const BootPeerOptions& options);
    void Run();
    void Serve(QByteArray& buffer);
    BootFault TakeFault(const BootRequestInfo& info);
    bool OpenTerminal(const QString& link, QString* error);
    void CloseTerminal();
    void Restart();
    bool WaitStop(int ms) const;
    int Scaled(int ms) const;

    BootFamily& m_family;
    const BootPeerOptions m_options;
    mutable QMutex m_mutex;
    PtyPair m_pty; // peer thread only, but for the paths read under m_mutex
    QString m_portPath;
    QString m_terminalPath;
    QList<BootFaultPlan> m_faults;
    BootReturn m_return = BootReturn::SameLink;
    int m_restarts = 0;
    QList<QByteArray> m_requests;
    qint64 m_bytesIn = 0;
    qint64 m_bytesOut = 0;
    int m_stopPipe[2] = {-1, -1};
    std::thread m_thread;
};
