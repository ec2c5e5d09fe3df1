#include "services/CSingleInstance.h"

#include <algorithm>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QStandardPaths>
#include <QtCore/QtEndian>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <unistd.h>

namespace {
Q_LOGGING_CATEGORY(lcSingleInstance, "orvalis.services.CSingleInstance")

// Frame: 4-byte big-endian length, then the text and its terminating zero (length 0: activate only).
// Answers: one byte as soon as the receiver has read the frame, one more once it has handled it (a
// sender that sees the second first skips the first).
constexpr char kReceived = '\x02';
constexpr char kAck = '\x06';
constexpr int kHeaderBytes = 4;
constexpr qint64 kUnreadableMarkerMs = 2000;

QString UserName()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) {
        user = qEnvironmentVariable("LOGNAME");
    }
    if (user.isEmpty()) {
        user = QString::number(getuid());
    }
    // Only characters that are safe in a file name.
    QString safe;
    for (const QChar c : user) {
        safe +=
            (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-')) ? c : QLatin1Char('_');
    }
    return safe.isEmpty() ? QStringLiteral("user") : safe;
}

QString DefaultFolder()
{
    // The runtime folder is private to the user (mode 0700), so nobody else can put a socket there.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    return folder;
}

bool WriteAll(QLocalSocket& socket, const QByteArray& bytes, const QDeadlineTimer& deadline)
{
    if (socket.write(bytes) != bytes.size()) {
        return false;
    }
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
            return false;
        }
    }
    return true;
}
} // namespace

CSingleInstance::CSingleInstance(const QString& name, const QString& folder, QObject* parent)
    : QObject(parent)
{
    const QString base = (folder.isEmpty() ? DefaultFolder() : folder) + QLatin1Char('/') + name +
                         QLatin1Char('-') + UserName();
    m_serverName = base + QStringLiteral(".sock");
    m_lockPath = base + QStringLiteral(".lock");
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // The lock is held for the whole run; a lock of a process that died is taken over.
    m_lock->setStaleLockTime(0);
}

CSingleInstance::~CSingleInstance()
{
    if (m_server != nullptr) {
        m_server->close();
    }
}

bool CSingleInstance::TryBecomeFirst()
{
    if (m_lock->isLocked()) {
        return true;
    }
    if (m_lock->tryLock(0)) {
        return true;
    }
    // A marker that names no process (its instance died while writing it) would keep every later start
    // out for good. One younger than this may still be being written by a start under way.
    qint64 pid = 0;
    QString host;
    QString application;
    const bool namesAProcess = m_lock->getLockInfo(&pid, &host, &application) && pid > 0;
    const QFileInfo marker(m_lockPath);
    if (m_lock->error() != QLockFile::LockFailedError || namesAProcess || !marker.exists() ||
        marker.lastModified().msecsTo(QDateTime::currentDateTime()) < kUnreadableMarkerMs) {
        return false;
    }
    qCWarning(lcSingleInstance) << "instance marker" << m_lockPath << "names no process; taken over";
    return m_lock->removeStaleLockFile() && m_lock->tryLock(0);
}

bool CSingleInstance::Listen()
{
    if (m_server != nullptr) {
        return m_server->isListening();
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file left here belongs to an instance that died.
    QLocalServer::removeServer(m_serverName);
    if (!m_server->listen(m_serverName)) {
        qCWarning(lcSingleInstance) << "cannot listen on" << m_serverName << m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &CSingleInstance::OnNewConnection);
    return true;
}

int CSingleInstance::HandOver(const QByteArray& text, int receiptMs, int handledMs) const
{
    const QDeadlineTimer receipt(std::min(receiptMs, handledMs));
    const QDeadlineTimer handled(handledMs);
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(static_cast<int>(receipt.remainingTime()))) {
        return kHandOverNoReceiver;
    }
    QByteArray frame(kHeaderBytes, '\0');
    const quint32 length = text.isEmpty() ? 0U : static_cast<quint32>(text.size() + 1);
    qToBigEndian(length, frame.data());
    if (length > 0) {
        frame += text;
        frame += '\0';
    }
    // A stopped receiver still accepts the connection and the bytes (the system holds them): only its
    // answer tells that it runs.
    if (!WriteAll(socket, frame, receipt)) {
        return kHandOverNoAnswer;
    }
    const auto nextAnswer = [&socket](const QDeadlineTimer& deadline, char* answer) {
        while (socket.bytesAvailable() < 1) {
            if (deadline.hasExpired() ||
                !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
                return false;
            }
        }
        return socket.getChar(answer);
    };
    char answer = 0;
    if (!nextAnswer(receipt, &answer)) {
        return kHandOverNoAnswer;
    }
    if (answer == kReceived && !nextAnswer(handled, &answer)) {
        return kHandOverReceived;
    }
    socket.disconnectFromServer();
    return answer == kAck ? kHandOverOk : kHandOverNoAnswer;
}

qint64 CSingleInstance::RunningProcess() const
{
    qint64 pid = 0;
    QString host;
    QString application;
    return m_lock->getLockInfo(&pid, &host, &application) ? pid : 0;
}

void CSingleInstance::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        if (socket->bytesAvailable() > 0) {
            OnReadyRead(socket);
        }
    }
}

void CSingleInstance::OnReadyRead(QLocalSocket* socket)
{
    if (socket->bytesAvailable() < kHeaderBytes) {
        return;
    }
    const QByteArray header = socket->peek(kHeaderBytes);
    const quint32 length = qFromBigEndian<quint32>(header.constData());
    if (length > kMaxMessageBytes) {
        qCWarning(lcSingleInstance) << "hand-over of" << length << "bytes refused";
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < kHeaderBytes + static_cast<qint64>(length)) {
        return;
    }
    socket->skip(kHeaderBytes);
    QByteArray text = socket->read(length);
    // The text ends at its first zero, as a zero-terminated text would.
    const qsizetype zero = text.indexOf('\0');
    if (zero >= 0) {
        text.truncate(zero);
    }
    // Nothing more is read from this peer: one frame per connection.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    // Taken at once, from the event loop that runs the window: the sender knows this instance is alive
    // however long the handling takes (it may wait for the user).
    socket->write(&kReceived, 1);
    socket->flush();

    // Handled from the event loop, not inside the socket's own signal: a receiver may run a modal
    // dialog, during which a sender that gives up takes its socket with it.
    const QPointer<QLocalSocket> peer(socket);
    QMetaObject::invokeMethod(
        this,
        [this, peer, text] {
            emit ActivateRequested();
            if (!text.isEmpty()) {
                emit MessageReceived(text);
            }
            if (peer.isNull() || peer->state() != QLocalSocket::ConnectedState) {
                return; // nobody waits for the answer any more
            }
            peer->write(&kAck, 1);
            peer->flush();
            peer->disconnectFromServer();
        },
        Qt::QueuedConnection);
}
