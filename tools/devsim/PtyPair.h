// A raw pseudo-terminal pair for the simulated devices: the simulator reads and writes the master, the
// program under test opens the slave by its path. Not thread-safe; owned by one simulator thread.
#pragma once

#include <QtCore/QString>

class PtyPair
{
public:
    PtyPair() = default;
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    /// Opens a new pair in raw mode (no echo, no line editing: bytes pass unchanged). False with the
    /// reason in `error` when the system has no terminal left.
    bool Open(QString* error);
    /// Closes both sides: a program holding the slave open sees the line hang up, as when a USB
    /// serial device leaves.
    void Close();

    bool IsOpen() const { return m_masterFd >= 0; }
    int MasterFd() const { return m_masterFd; }
    /// The slave side, e.g. /dev/pts/7.
    QString SlavePath() const { return m_slavePath; }
    /// Bytes written to the master that the program on the slave has not read yet.
    int UnreadBySlave() const;

private:
    int m_masterFd = -1;
    // Held open so that the master never reads EIO while no program has the slave open.
    int m_slaveFd = -1;
    QString m_slavePath;
};
