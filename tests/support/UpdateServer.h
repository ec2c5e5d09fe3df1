// A small HTTP server on loopback for the update tests: serves files from memory, and can truncate a
// body, stay silent, trickle a body byte by byte, stall after the headers or answer 404. Lives on the test
// thread and answers while the client's local event loop runs.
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
        Truncate, // announces the whole length, sends half, closes
        Silent,   // accepts and never answers
        Trickle,  // sends the headers, then one byte of the body every trickle interval
        Stall     // sends the headers, then nothing
    };

    UpdateServer();
    QString BaseUrl() const; // "http://127.0.0.1:<port>/"

    void Put(const QString& path, const QByteArray& data) { m_files.insert(path, data); }
    void Remove(const QString& path) { m_files.remove(path); }
    void SetMode(const QString& path, Mode mode) { m_modes.insert(path, mode); }
    void SetSilent(bool silent) { m_silent = silent; }
    void SetTrickleIntervalMs(int intervalMs) { m_trickleIntervalMs = intervalMs; }
    QStringList Requests() const { return m_requests; }
    /// Called with the path of each request before it is answered.
    std::function<void(const QString&)> OnRequest;

private:
    void Answer(QTcpSocket* socket, const QString& path);

    QTcpServer m_server;
    QHash<QString, QByteArray> m_files;
    QHash<QString, Mode> m_modes;
    QStringList m_requests;
    bool m_silent = false;
    int m_trickleIntervalMs = 200;
};
