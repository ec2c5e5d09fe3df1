// Ends the running instances of an application before its files are replaced: the processes of the
// same user whose executable is the given file, found through /proc, asked to end with SIGTERM and
// waited for with a bound. Never touches a process of another user. GUI thread (the wait keeps events
// flowing).
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <sys/types.h>

namespace ProcessTerminator {

inline constexpr int kDefaultWaitMs = 10000;

/// The processes of the calling user whose /proc/<pid>/exe names executablePath (canonical).
QList<pid_t> FindProcesses(const QString& executablePath);

/// Asks every such process to end and waits up to waitMs for all of them to be gone. True when none is
/// left (also when none ran).
[[nodiscard]] bool EndProcesses(const QString& executablePath, int waitMs = kDefaultWaitMs);

} // namespace ProcessTerminator
