// HTTP exchanges with servers: the downloads of the update check, the updater and the firmware list (one
// GET into memory) and the usage upload (one POST), each with a size cap on what comes back, an
// inactivity time-out and an overall deadline. Runs a local event loop on the calling thread until the
// transfer ends, so the caller's window keeps painting; the caller's thread must have no other
// QNetworkAccessManager user. Any thread with an event dispatcher.
#pragma once

#include <functional>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

class QUrl;

namespace UpdateDownload {

inline constexpr int kDefaultTimeoutMs = 15000;
inline constexpr int kDefaultDeadlineMs = 30000;
// A download of a large file may last longer than the deadline as long as it keeps this rate.
inline constexpr qint64 kMinimumBytesPerSecond = 16 * 1024;

struct Result
{
    bool ok = false;
    bool cancelled = false; // stopped by the caller, not by the server or a limit
    int httpStatus = 0;     // 0 when no reply came
    QByteArray data;
    QString error; // for the user; empty when ok
};

/// (bytes received, bytes expected or -1); returning false cancels the transfer.
using Progress = std::function<bool(qint64, qint64)>;

struct Limits
{
    int timeoutMs = kDefaultTimeoutMs;   // longest time without data
    int deadlineMs = kDefaultDeadlineMs; // longest time for the whole transfer
    Progress progress;                   // given: user input is handled during the transfer
    /// Polled while the transfer runs, also when no data comes; true cancels it.
    std::function<bool()> cancelRequested;
};

/// The deadline for a body of the given size: baseMs, longer for files that need it at the minimum rate.
int DeadlineFor(qint64 bytes, int baseMs);

/// GETs url. Fails on a network error, an HTTP status other than 200, more than maxBytes of body,
/// limits.timeoutMs without data, limits.deadlineMs in all, or a cancel.
Result Fetch(const QUrl& url, qint64 maxBytes, const Limits& limits);

/// The same with the default deadline.
Result Fetch(const QUrl& url, qint64 maxBytes, int timeoutMs = kDefaultTimeoutMs,
             const Progress& progress = {});

/// POSTs body to url with the given headers under the same limits, following redirects that do not
/// lead from https to http. ok for a 2xx status whose answer (at most maxBytes) came whole.
Result Post(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& body,
            qint64 maxBytes, const Limits& limits);

} // namespace UpdateDownload
