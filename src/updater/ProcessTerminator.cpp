/*
 * Looks up processes by comparing the link behind each numeric /proc entry's exe with the
 * canonical path of a program. FindProcesses takes one snapshot of the matches; EndProcesses
 * signals that snapshot and polls it, dropping a process once RunsExecutable no longer recognises
 * it. The wait covers the snapshot alone and pumps events between polls.
 */
#include "updater/ProcessTerminator.h"

#include <csignal>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace {
Q_LOGGING_CATEGORY(lcProcessTerminator, "orvalis.updater.processterminator", QtInfoMsg)

bool RunsExecutable(pid_t pid, const QByteArray& executable)
{
    const QByteArray procPath = "/proc/" + QByteArray::number(pid);
    struct stat info = {};
    if (::stat(procPath.constData(), &info) != 0 || info.st_uid != ::geteuid()) {
        return false;
    }
    char target[4096];
    // readlink adds no terminating zero, so the returned length marks the end of the path.
    const ssize_t length = ::readlink((procPath + "/exe").constData(), target, sizeof(target) - 1);
    if (length <= 0) {
        return false; // gone, a zombie, or not ours to look at
    }
    const QByteArray link(target, static_cast<int>(length));
    // A running program whose file was replaced meanwhile shows as "<path> (deleted)".
    return link == executable || link == executable + " (deleted)";
}
} // namespace

namespace ProcessTerminator {

QList<pid_t> FindProcesses(const QString& executablePath)
{
    QList<pid_t> result;
    const QString canonical = QFileInfo(executablePath).canonicalFilePath();
    // The canonical path of a file that does not exist is empty, which gives an empty list here.
    if (canonical.isEmpty()) {
        return result;
    }
    const QByteArray executable = QFile::encodeName(canonical);
    const pid_t self = ::getpid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const pid_t pid = static_cast<pid_t>(entry.toInt(&ok));
        // Entries such as "sys" fail toInt, and the caller's own pid is skipped so that it cannot
        // signal itself.
        if (ok && pid != self && RunsExecutable(pid, executable)) {
            result.append(pid);
        }
    }
    return result;
}

bool EndProcesses(const QString& executablePath, int waitMs, const Clock& clock,
                  const std::function<void()>& waiting)
{
    const QString canonical = QFileInfo(executablePath).canonicalFilePath();
    QList<pid_t> running = FindProcesses(executablePath);
    for (const pid_t pid : running) {
        qCDebug(lcProcessTerminator) << "ending" << pid << canonical;
        if (::kill(pid, SIGTERM) != 0) {
            qCDebug(lcProcessTerminator) << "cannot signal" << pid;
        }
    }
    const QByteArray executable = QFile::encodeName(canonical);
    QElapsedTimer monotonic;
    monotonic.start();
    const Clock now = clock ? clock : Clock([&monotonic] { return monotonic.elapsed(); });
    const qint64 start = now();
    bool told = false;
    while (!running.isEmpty()) {
        // Comparing the executable again makes a pid reused by another program count as ended.
        // Polling before the time test also credits a process that ended during the last pause.
        running.removeIf([&](pid_t pid) { return !RunsExecutable(pid, executable); });
        if (running.isEmpty() || now() - start >= waitMs) {
            break;
        }
        if (!told && waiting) {
            told = true;
            waiting();
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
        // processEvents returns early when nothing is pending; the sleep keeps the loop from
        // spinning.
        QThread::msleep(20);
    }
    return running.isEmpty();
}

} // namespace ProcessTerminator
