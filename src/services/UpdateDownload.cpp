/*
 * Makes an HTTP request and waits for it in a local event loop, within limits on size, silence,
 * total time and cancelling. Fetch and Post check the address, build a TExchange and pass it to
 * Exchange with the test the status must meet. There, timers and reply signals abort the reply
 * when a limit is passed, and the first cause, kept in stop, picks the error text once the loop
 * ends. Failures come back as text in the Result, which carries data only when ok is set.
 */
#include "services/UpdateDownload.h"

#include <algorithm>
#include <utility>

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
constexpr qint64 kReadAheadBytes = 256 * 1024;

struct TExchange
{
    QNetworkRequest request;
    QByteArray method; // "GET" or "POST"
    QByteArray body;
};

bool IsOk(int status) { return status == 200; }
bool IsSuccess(int status) { return status >= 200 && status < 300; }

bool IsWebAddress(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

Result Refused(const QUrl& url)
{
    Result result;
    result.error = UpdateFailureTexts::Text(UpdateFailureTexts::kTextCannotDownload)
                       .arg(url.toString(), url.errorString());
    return result;
}

// One request under the limits; accepted says which statuses bring the answer.
Result Exchange(const TExchange& exchange, qint64 maxBytes, const Limits& limits, bool (*accepted)(int))
{
    const QUrl url = exchange.request.url();
    Result result;
    QNetworkAccessManager manager;
    QNetworkReply* reply = exchange.method == "POST" ? manager.post(exchange.request, exchange.body)
                                                     : manager.get(exchange.request);
    // The manager deletes the reply when Exchange returns. The loop is declared later and so goes
    // first, taking with it the connections whose lambdas use the locals.
    reply->setParent(&manager);
    // The body is taken as it comes and the network thread reads at most this far ahead: left to buffer
    // on its own, the reply takes in whatever a fast server sends before the cap is checked.
    reply->setReadBufferSize(kReadAheadBytes);

    enum class Stop
    {
        None,
        TooLarge,
        Cancelled,
        Idle,
        Deadline
    };
    Stop stop = Stop::None;
    // Aborting the reply can set off further signals, so the first cause is kept and later ones do
    // not overwrite it.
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
    QByteArray body;
    const auto take = [&] {
        body += reply->readAll();
        if (body.size() > maxBytes) {
            abort(Stop::TooLarge);
        }
    };
    // Each sign of life restarts idle, while deadline runs on: with a timeoutMs of 10000, a server
    // that sends a little every 9 seconds never trips idle but is still cut off by deadline.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] { idle.start(); });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        idle.start();
        take();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        idle.start();
        // total is -1 while the length is unknown; when the server announces too large a body, the
        // transfer stops early.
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
        // A limit of 0 or less counts as 1 ms, not as no limit.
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
        // Rounded up to whole seconds: 1500 ms is shown as 2.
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
    } else if (!accepted(result.httpStatus)) {
        // Qt reports 4xx and 5xx as errors above, so this is for the rest, such as a redirect that
        // was not followed.
        result.error = UpdateFailureTexts::Text(UpdateFailureTexts::kTextHttpStatus)
                           .arg(url.toString(), QString::number(result.httpStatus));
    } else {
        // Takes what is still buffered after the end. stop is no longer looked at, so the size is
        // tested again; a body of exactly maxBytes passes.
        take();
        result.data = std::move(body);
        if (result.data.size() > maxBytes) {
            result.error = UpdateFailureTexts::Text(UpdateFailureTexts::kTextTooLarge).arg(url.toString());
            result.data.clear();
        } else {
            result.ok = true;
        }
    }
    return result;
}
} // namespace

int DeadlineFor(qint64 bytes, int baseMs)
{
    // A negative size counts as 0, which leaves baseMs to decide. The cap of 24 hours is
    // 86,400,000 ms, which fits an int.
    const qint64 needed = std::max<qint64>(bytes, 0) * 1000 / kMinimumBytesPerSecond;
    return static_cast<int>(std::min<qint64>(std::max<qint64>(baseMs, needed), 24LL * 3600 * 1000));
}

Result Fetch(const QUrl& url, qint64 maxBytes, int timeoutMs, const Progress& progress)
{
    // deadlineMs and cancelRequested keep the defaults of Limits.
    Limits limits;
    limits.timeoutMs = timeoutMs;
    limits.progress = progress;
    return Fetch(url, maxBytes, limits);
}

Result Fetch(const QUrl& url, qint64 maxBytes, const Limits& limits)
{
    if (!IsWebAddress(url)) {
        return Refused(url);
    }
    TExchange exchange{QNetworkRequest(url), "GET", {}};
    exchange.request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("TWebUpdate"));
    // A redirect could move the download to another host; the server layout has none.
    exchange.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                  QNetworkRequest::ManualRedirectPolicy);
    // Only 200 will do, so a redirect, left unfollowed, ends as an HTTP status error.
    return Exchange(exchange, maxBytes, limits, IsOk);
}

Result Post(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& body,
            qint64 maxBytes, const Limits& limits)
{
    if (!IsWebAddress(url)) {
        return Refused(url);
    }
    TExchange exchange{QNetworkRequest(url), "POST", body};
    for (const auto& header : headers) {
        // A name given twice keeps its last value, as setRawHeader replaces.
        exchange.request.setRawHeader(header.first, header.second);
    }
    // Redirects are followed here, except from https down to http.
    exchange.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                  QNetworkRequest::NoLessSafeRedirectPolicy);
    return Exchange(exchange, maxBytes, limits, IsSuccess);
}

} // namespace UpdateDownload
