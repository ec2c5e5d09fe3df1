/*
 * Plays an HTTP server on a loopback port that can also answer badly: late, cut short, without end
 * or not at all. Each socket gathers its request until the header block is complete, then Answer
 * picks one reply by path, and a connection gets at most one. All of it runs from signals, so the
 * owning thread's event loop must turn while a client waits.
 */
#include "support/UpdateServer.h"

#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QTcpSocket>

UpdateServer::UpdateServer()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // A request may come in pieces: the text so far stays on the socket, so a blank
                // line split between two reads is still found.
                QByteArray request = socket->property("request").toByteArray() + socket->readAll();
                socket->setProperty("request", request);
                const qsizetype end = request.indexOf("\r\n\r\n");
                if (end < 0 || socket->property("answered").toBool()) {
                    return;
                }
                socket->setProperty("answered", true);
                const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
                // "GET /a%20b.zip HTTP/1.1" gives "a b.zip"; a line of fewer than two words gives
                // an empty path.
                const QString path =
                    words.size() >= 2 ? QUrl::fromPercentEncoding(words[1]).mid(1) : QString();
                Answer(socket, path);
            });
        }
    });
}

QString UpdateServer::BaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort());
}

void UpdateServer::Write(QTcpSocket* socket, const QByteArray& bytes) { m_bytesSent += socket->write(bytes); }

// Writes chunk again each time the client has read what was sent, until it goes away: a reply that
// never ends, at the pace the client reads it.
void UpdateServer::KeepSending(QTcpSocket* socket, const QByteArray& chunk)
{
    // Bounds the memory an endless reply takes: with 64 KiB chunks, four are queued before the
    // loop waits for bytesWritten.
    constexpr qint64 kQueuedBytes = 256 * 1024;
    const auto more = [this, socket, chunk] {
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < kQueuedBytes) {
            Write(socket, chunk);
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, more);
    more();
}

void UpdateServer::Answer(QTcpSocket* socket, const QString& path)
{
    m_requests.append(path);
    // Runs before the mode and files are looked up, so the callback can still change the reply to
    // this very request.
    if (OnRequest) {
        OnRequest(path);
    }
    const Mode mode = m_modes.value(path, Mode::Normal);
    if (m_silent || mode == Mode::Silent) {
        return;
    }
    if (m_raw.contains(path)) {
        Write(socket, m_raw.value(path));
        socket->disconnectFromHost();
        return;
    }
    if (mode == Mode::EndlessHeaders) {
        Write(socket, "HTTP/1.1 200 OK\r\n");
        KeepSending(socket, "X-Padding: " + QByteArray(1000, 'x') + "\r\n");
        return;
    }
    if (mode == Mode::Endless) {
        Write(socket,
              "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n");
        KeepSending(socket, QByteArray(64 * 1024, 'x'));
        return;
    }
    if (!m_files.contains(path)) {
        Write(socket, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    const QByteArray body = m_files.value(path);
    Write(socket, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n"
                  "Content-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n");
    // The headers have promised the full length, but no body byte follows and the connection stays
    // open.
    if (mode == Mode::Stall) {
        return;
    }
    if (mode == Mode::Trickle) {
        // The socket owns the timer, so a client that leaves ends the trickle. A body of 3 bytes
        // takes four ticks: three send, the last closes.
        auto* timer = new QTimer(socket);
        timer->setProperty("sent", 0);
        connect(timer, &QTimer::timeout, socket, [this, socket, timer, body] {
            const int sent = timer->property("sent").toInt();
            if (sent >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            Write(socket, body.mid(sent, 1));
            timer->setProperty("sent", sent + 1);
        });
        timer->start(m_trickleIntervalMs);
        return;
    }
    // Content-Length still states the whole size: a truncated body of 5 bytes sends 2, then
    // closes.
    Write(socket, mode == Mode::Truncate ? body.left(body.size() / 2) : body);
    socket->disconnectFromHost();
}
