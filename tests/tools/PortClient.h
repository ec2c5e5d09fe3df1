// A minimal serial client for the tests of the simulated devices: opens a terminal by path in raw
// mode, sends frames with their CRC and reads answers with a time-out, without any product code in
// the way.
#pragma once

#include <functional>

#include <QtCore/QByteArray>
#include <QtCore/QString>

class PortClient
{
public:
    PortClient() = default;
    ~PortClient();
    PortClient(const PortClient&) = delete;
    PortClient& operator=(const PortClient&) = delete;

    bool Open(const QString& path);
    void Close();
    /// Appends the CRC and writes the frame.
    bool Send(const QByteArray& frameWithoutCrc);
    /// Reads until `expected` bytes came (0: until the line is silent for 50 ms) or `timeoutMs` passed
    /// without a first byte.
    QByteArray Receive(int expected = 0, int timeoutMs = 3000);
    QByteArray Ask(const QByteArray& frameWithoutCrc, int expected = 0, int timeoutMs = 3000);

private:
    int m_fd = -1;
};

/// Polls `condition` every few milliseconds until it holds or `timeoutMs` passed.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 20000);
