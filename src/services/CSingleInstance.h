// One running instance per user: a lock file marks the running instance and a local socket, reachable
// by the same user alone, carries the file argument of a later start to it. Main thread only.
#pragma once

#include <memory>

#include <QtCore/QByteArray>
#include <QtCore/QLockFile>
#include <QtCore/QObject>
#include <QtCore/QString>

class QLocalServer;
class QLocalSocket;

class CSingleInstance : public QObject
{
    Q_OBJECT

public:
    /// Results of HandOver.
    enum HandOverResult
    {
        kHandOverOk = 0,
        kHandOverNoReceiver = 1, ///< no running window listens (not yet, or no longer)
        kHandOverNoAnswer = 2,   ///< the running instance did not even take the message in time: stuck
        kHandOverReceived = 3,   ///< taken, but still being handled when the wait ended (a dialog there)
    };

    /// A running instance whose event loop turns takes a message at once; one that has not within this
    /// time is stuck or stopped.
    static constexpr int kReceiptTimeoutMs = 5000;
    static constexpr int kHandOverTimeoutMs = 30000;
    /// A path never comes near this; anything longer is not a hand-over.
    static constexpr quint32 kMaxMessageBytes = 64 * 1024;

    /// name: the instance name ("Orvalis.0"); folder: where the lock and socket live (empty: the
    /// user's runtime folder). The user name is part of both, so users never meet.
    explicit CSingleInstance(const QString& name = QStringLiteral("Orvalis.0"), const QString& folder = {},
                             QObject* parent = nullptr);
    ~CSingleInstance() override;

    /// Takes the instance marker; one of a process that died, or one that names no process, is taken
    /// over. False: another instance of this user runs.
    [[nodiscard]] bool TryBecomeFirst();

    /// First instance: starts receiving hand-overs; false when the socket cannot be set up.
    [[nodiscard]] bool Listen();

    /// Later start: asks the running instance to come to the front and, when text is not empty,
    /// hands it text (the first argument, 8-bit); waits until the receiver has handled it. Gives up
    /// after receiptMs when the receiver has not taken the message, after handledMs in all.
    [[nodiscard]] int HandOver(const QByteArray& text, int receiptMs = kReceiptTimeoutMs,
                               int handledMs = kHandOverTimeoutMs) const;

    /// The process that holds the instance marker, 0 when unknown.
    qint64 RunningProcess() const;

    QString ServerName() const { return m_serverName; }

signals:
    /// Every hand-over, with or without text: bring the main window to the front.
    void ActivateRequested();
    /// A handed-over text (without its terminating zero). The sender is acknowledged only after
    /// the connected receivers have returned, so connect directly.
    void MessageReceived(const QByteArray& text);

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);

    QString m_serverName;
    QString m_lockPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
