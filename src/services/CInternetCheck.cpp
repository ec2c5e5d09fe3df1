/*
 * Tests a server by opening a TCP connection and dropping it without sending anything. The wait is
 * a local event loop that ends on connection, socket error, deadline or cancellation, whichever
 * comes first. The answer comes from the socket's state afterwards, so the handlers need only quit
 * the loop.
 */
#include "services/CInternetCheck.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QTcpSocket>

namespace CInternetCheck {

namespace {
constexpr int kCancelPollMs = 50;
} // namespace

bool CanReach(const QUrl& server, int timeoutMs, const std::function<bool()>& cancelRequested)
{
    if (!server.isValid() || server.host().isEmpty()) {
        return false;
    }
    const int defaultPort = server.scheme() == QLatin1String("https") ? 443 : 80;
    QTcpSocket socket;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QTimer poll;
    if (cancelRequested) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (cancelRequested()) {
                loop.quit();
            }
        });
    }
    socket.connectToHost(server.host(), static_cast<quint16>(server.port(defaultPort)));
    deadline.start(timeoutMs);
    // If the attempt has already ended, its signal came before the loop ran; quitting then has no
    // effect, and exec would wait for the deadline.
    if (socket.state() != QAbstractSocket::ConnectedState &&
        socket.state() != QAbstractSocket::UnconnectedState) {
        if (cancelRequested) {
            poll.start(kCancelPollMs);
        }
        // Without a way to cancel, the user's clicks stay out of the loop.
        loop.exec(cancelRequested ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    const bool reached = socket.state() == QAbstractSocket::ConnectedState;
    // Drops the connection, or an attempt still pending after a time-out or cancellation, at once.
    socket.abort();
    return reached;
}

} // namespace CInternetCheck
