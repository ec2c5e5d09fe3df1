#include "services/UpdateDownload.h"

#include <QtCore/QEventLoop>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

namespace UpdateDownload {

Result Fetch(const QUrl& url, qint64 maxBytes, int timeoutMs, const Progress& progress)
{
    Result result;
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        result.error = QStringLiteral("invalid address: %1").arg(url.toString());
        return result;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("TWebUpdate"));
    request.setTransferTimeout(timeoutMs);
    // A redirect could move the download to another host; the server layout has none.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    reply->setParent(&manager);

    bool tooLarge = false;
    bool cancelled = false;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes) {
            tooLarge = true;
            reply->abort();
            return;
        }
        if (progress && !progress(received, total)) {
            cancelled = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) {
        // Without a progress callback nobody can cancel: keep the user's clicks out of the loop.
        loop.exec(progress ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }

    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (tooLarge) {
        result.error = QStringLiteral("%1 is larger than expected").arg(url.toString());
    } else if (cancelled) {
        result.error = QStringLiteral("cancelled");
    } else if (reply->error() != QNetworkReply::NoError) {
        result.error = QStringLiteral("%1: %2").arg(url.toString(), reply->errorString());
    } else if (result.httpStatus != 200) {
        result.error = QStringLiteral("%1: HTTP status %2").arg(url.toString()).arg(result.httpStatus);
    } else {
        result.data = reply->readAll();
        if (result.data.size() > maxBytes) {
            result.error = QStringLiteral("%1 is larger than expected").arg(url.toString());
            result.data.clear();
        } else {
            result.ok = true;
        }
    }
    return result;
}

} // namespace UpdateDownload
