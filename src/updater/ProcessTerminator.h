// Ends the running instances of an application before its files are replaced: the processes of the
// same user whose executable is the given file, found through /proc, asked to end with SIGTERM and
// waited for with a bound. Never touches a process of another user. GUI thread (the wait keeps events
// flowing).
#pragma once

#include <functional>

#include <QtCore/QList>
#include <QtCore/QString>

#include <sys/types.h>

namespace ProcessTerminator {

// The program finishes a running send to a device before it ends; the longest takes about 33 s over a
// serial line.
inline constexpr int kDefaultWaitMs = 120000;

/// Milliseconds of a monotonic clock; tests pass their own.
using Clock = std::function<qint64()>;

/// The processes of the calling user whose /proc/<pid>/exe names executablePath (canonical).
QList<pid_t> FindProcesses(const QString& executablePath);

/// Asks every such process to end and waits up to waitMs of clock (unset: the system's monotonic clock)
/// for all of them to be gone; waiting is called once when the first poll finds some still running.
/// True when none is left (also when none ran).
[[nodiscard]] bool EndProcesses(const QString& executablePath, int waitMs = kDefaultWaitMs,
                                const Clock& clock = {}, const std::function<void()>& waiting = {});

} // namespace ProcessTerminator
