#include "services/UpdateDownload.h"

#include <algorithm>

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include "services/UpdateFailureTexts.h"

namespace UpdateDownload {
namespace {
constexpr int kCancelPollMs = 50;
} // namespace

int DeadlineFor(qint64 bytes, int baseMs)
{
    const qint64 needed = std::max<qint64>(bytes, 0) * 1000 / kMinimumBytesPerSecond;
    return static_cast<int>(std::min<qint64>(std::max<qint64>(baseMs, needed), 24LL * 3600 * 1000));
}

Result Fetch(const QUrl& url, qint64 maxBytes, int timeoutMs, const Progress& progress)
{
    Limits limits;
    limits.timeoutMs = timeoutMs;
    limits.progress = progress;
    return Fetch(url, maxBytes, limits);
}

Result Fetch(const QUrl& url, qint64 maxBytes, const Limits& limits)
{
    Result result;
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        result.error = UpdateFailureTexts::Text(UpdateFailureTexts::kTextCannotDownload)
                           .arg(url.toString(), url.errorString());
        return result;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("TWebUpdate"));
    // A redirect could move the download to another host; the server layout has none.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    reply->setParent(&manager);

    enum class Stop
    {
        None,
        TooLarge,
        Cancelled,
        Idle,
        Deadline
    };
    Stop stop = Stop::None;
    auto abort = [&](Stop why) {
        if (stop == Stop::None) {
            stop = why;
        }
        reply->abort();
    };
    QEventLoop loop;
    // Own timers rather than the reply's transfer time-out, which would report a stall as a cancel.
    QTimer idle;
    idle.setSingleShot(true);
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] { abort(Stop::Idle); });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { abort(Stop::Deadline); });
    QTimer poll;
    if (limits.cancelRequested) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (limits.cancelRequested()) {
                abort(Stop::Cancelled);
            }
        });
    }
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] { idle.start(); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        idle.start();
        if (received > maxBytes || total > maxBytes) {
            abort(Stop::TooLarge);
            return;
        }
        if (limits.progress && !limits.progress(received, total)) {
            abort(Stop::Cancelled);
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) {
        idle.start(std::max(limits.timeoutMs, 1));
        deadline.start(std::max(limits.deadlineMs, 1));
        if (limits.cancelRequested) {
            poll.start(kCancelPollMs);
        }
        // Without a way to cancel, the user's clicks stay out of the loop.
        const bool cancellable = limits.progress || limits.cancelRequested;
        loop.exec(cancellable ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }

    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    switch (stop) {
    case Stop::TooLarge:
        result.error = UpdateFailureTexts::Text(UpdateFailureTexts::kTextTooLarge).arg(url.toString());
        return result;
    case Stop::Cancelled:
        result.cancelled = true;
        result.error = UpdateFailureTexts::Text(UpdateFailureTexts::kTextCancelled);
        return result;
    case Stop::Idle:
        result.error = UpdateFailureTexts::Text(UpdateFailureTexts::kTextServerSilent)
                           .arg(url.toString(), QString::number((limits.timeoutMs + 999) / 1000));
        return result;
    case Stop::Deadline:
        result.error = UpdateFailureTexts::Text(UpdateFailureTexts::kTextDeadlinePassed)
                           .arg(url.toString(), QString::number((limits.deadlineMs + 999) / 1000));
        return result;
    case Stop::None:
        break;
    }
    if (reply->error() != QNetworkReply::NoError) {
        result.error = UpdateFailureTexts::Text(UpdateFailureTexts::kTextCannotDownload)
                           .arg(url.toString(), reply->errorString());
    } else if (result.httpStatus != 200) {
        result.error = UpdateFailureTexts::Text(UpdateFailureTexts::kTextHttpStatus)
                           .arg(url.toString(), QString::number(result.httpStatus));
    } else {
        result.data = reply->readAll();
        if (result.data.size() > maxBytes) {
            result.error = UpdateFailureTexts::Text(UpdateFailureTexts::kTextTooLarge).arg(url.toString());
            result.data.clear();
        } else {
            result.ok = true;
        }
    }
    return result;
}

} // namespace UpdateDownload
