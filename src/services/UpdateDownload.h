// HTTP downloads of the update check and the updater: one GET into memory, with a size cap and an
// inactivity time-out. Runs a local event loop on the calling thread until the transfer ends, so the
// caller's window keeps painting; the caller's thread must have no other QNetworkAccessManager user.
#pragma once

#include <functional>

#include <QtCore/QByteArray>
#include <QtCore/QString>

class QUrl;

namespace UpdateDownload {

inline constexpr int kDefaultTimeoutMs = 15000;

struct Result
{
    bool ok = false;
    int httpStatus = 0; // 0 when no reply came
    QByteArray data;
    QString error; // for the user; empty when ok
};

/// (bytes received, bytes expected or -1); returning false cancels the transfer.
using Progress = std::function<bool(qint64, qint64)>;

/// GETs url. Fails on a network error, an HTTP status other than 200, more than maxBytes of body,
/// timeoutMs without data, or a cancel from progress. User input is handled during the transfer only
/// when progress is given (the caller can then cancel).
Result Fetch(const QUrl& url, qint64 maxBytes, int timeoutMs = kDefaultTimeoutMs,
             const Progress& progress = {});

} // namespace UpdateDownload
