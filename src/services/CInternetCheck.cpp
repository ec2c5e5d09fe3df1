#include "services/CInternetCheck.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QTcpSocket>

namespace CInternetCheck {

bool CanReach(const QUrl& server, int timeoutMs)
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
    socket.connectToHost(server.host(), static_cast<quint16>(server.port(defaultPort)));
    deadline.start(timeoutMs);
    if (socket.state() != QAbstractSocket::ConnectedState &&
        socket.state() != QAbstractSocket::UnconnectedState) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const bool reached = socket.state() == QAbstractSocket::ConnectedState;
    socket.abort();
    return reached;
}

} // namespace CInternetCheck
