// A small HTTP server on loopback for the download tests: serves files from memory, and can truncate a
// body, stay silent, trickle a body byte by byte, stall after the headers, send a body or headers that
// never end, answer with raw bytes of the test's making (a wrong length, a redirect, garbage) or answer
// 404. Lives on the test thread and answers while the client's local event loop runs.
#pragma once

#include <functional>

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QStringList>
#include <QtNetwork/QTcpServer>

class UpdateServer : public QObject
{
public:
    enum class Mode
    {
        Normal,
        Truncate,      // announces the whole length, sends half, closes
        Silent,        // accepts and never answers
        Trickle,       // sends the headers, then one byte of the body every trickle interval
        Stall,         // sends the headers, then nothing
        Endless,       // sends headers without a length, then a body that never ends, as fast as it is read
        EndlessHeaders // sends a status line, then header lines that never end
    };

    UpdateServer();
    QString BaseUrl() const; // "http://127.0.0.1:<port>/"

    void Put(const QString& path, const QByteArray& data) { m_files.insert(path, data); }
    void Remove(const QString& path) { m_files.remove(path); }
    void SetMode(const QString& path, Mode mode) { m_modes.insert(path, mode); }
    void SetSilent(bool silent) { m_silent = silent; }
    /// The whole answer to path, status line and headers included, sent as given before closing.
    void PutRaw(const QString& path, const QByteArray& reply) { m_raw.insert(path, reply); }
    void SetTrickleIntervalMs(int intervalMs) { m_trickleIntervalMs = intervalMs; }
    /// Bytes written to all clients so far.
    qint64 BytesSent() const { return m_bytesSent; }
    QStringList Requests() const { return m_requests; }
    /// Called with the path of each request before it is answered.
    std::function<void(const QString&)> OnRequest;

private:
    void Answer(QTcpSocket* socket, const QString& path);
    void Write(QTcpSocket* socket, const QByteArray& bytes);
    void KeepSending(QTcpSocket* socket, const QByteArray& chunk);

    QTcpServer m_server;
    QHash<QString, QByteArray> m_files;
    QHash<QString, QByteArray> m_raw;
    QHash<QString, Mode> m_modes;
    QStringList m_requests;
    bool m_silent = false;
    int m_trickleIntervalMs = 200;
    qint64 m_bytesSent = 0;
};
