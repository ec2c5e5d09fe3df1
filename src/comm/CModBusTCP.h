// Modbus master over TCP: Modbus TCP (MBAP) and Modbus RTU frames carried over TCP. One instance
// for the run, held by the communication unit; used blocking on the thread that runs an operation,
// one thread at a time (a call waits for another thread's call to end).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include <QtCore/QByteArray>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QRecursiveMutex>

#include <time.h>

#include "comm/LateReplyGuard.h"
#include "comm/ModbusFrame.h"

class QTcpSocket;

/// One TCP request, passed by value.
struct T_tag
{
    QByteArray Text;
    uint16_t StartAddress = 0; // function 43: the read-device-identification code
    uint16_t Function = 0;
    uint16_t UnitId = 0;
    uint16_t Count = 0; // function 43: the object id
    int16_t Value = 0;  // value of the single writes 6 and 71
    int Tunnel1 = 0;
    int Tunnel2 = 0;
    int Tunnel3 = 0;
};

class CModBusTCP
{
public:
    // Results of Connect.
    static constexpr int kConnectOk = 0;
    static constexpr int kConnectRefused = -5;
    static constexpr int kConnectOther = -6;    // host not resolved, bad port or time-out text
    static constexpr int kConnectTimedOut = -7; // the device did not take the connection within the time-out

    static constexpr int kVariantModbusTcp = 0;
    static constexpr int kVariantRtuOverTcp = 1;
    static constexpr int kAttempts = 3;
    static constexpr int kTcpRetryPauseMs = 100;
    static constexpr int kRtuRetryPauseMs = 50;
    /// Silence that ends an RTU frame carried over TCP.
    static constexpr int kRtuFrameGapMs = 32;
    static constexpr int kDefaultTimeoutMs = 3000;
    /// How often a reply wait looks at the abort flag.
    static constexpr int kAbortCheckMs = 50;
    /// Modbus TCP units from here on reach the device itself, never a module behind it.
    static constexpr uint16_t kDirectUnit = 254;

    CModBusTCP();
    ~CModBusTCP();
    CModBusTCP(const CModBusTCP&) = delete;
    CModBusTCP& operator=(const CModBusTCP&) = delete;

    /// Host name or address, port and time-out in ms, all as decimal 8-bit texts. 0 when connected or
    /// already connected on this thread to the same host and port (the old time-out is kept then); a
    /// connection to another host or port is closed and made again to the one asked for.
    [[nodiscard]] int Connect(const QByteArray& host, const QByteArray& port, const QByteArray& timeoutMs);
    /// 0 the reply was accepted; -1 every attempt failed, the function is not framed or the variant is
    /// unknown. `data` takes the values read and gives those of a multiple write. A connection another
    /// thread made is not used: the request fails (each operation connects on its own thread first).
    [[nodiscard]] int Request(int variant, int16_t* data, T_tag tag);
    /// 0, or -1 when no connection was open.
    int Close();
    /// Sleeps until `gapMs` have passed since the line was last busy: since the connection was made or
    /// the last request ended (its reply taken, or given up on). Returns at once when they have passed.
    void WaitQuietGap(int gapMs);
    bool IsConnected() const { return m_connected; }

    const TDeviceIdentificationList& GetIdentificationList() const { return m_identification; }
    QByteArray GetIdentificationObject(int index) const;
    void SetAbortFlag(bool abort) { m_abortFlag = abort; }
    int GetReplyStatus() const { return m_status; }
    /// The code of the exception the last reply carried; 0 when it was none.
    int GetExceptionCode() const { return m_status == ModbusFrame::kStatusException ? m_exceptionCode : 0; }

    /// Whether a request goes out encapsulated, for a module behind the device: over Modbus TCP when
    /// `Tunnel2` is not 0 and the unit id is below 254; over RTU when `Tunnel1` is not 0.
    static bool UsesTunnel(int variant, const T_tag& tag);
    /// The Modbus TCP request frame; empty when the function is not framed.
    static QByteArray BuildTcpRequest(uint16_t transaction, const T_tag& tag, const int16_t* data);
    /// The RTU request frame sent over TCP; empty when the function is not framed.
    static QByteArray BuildRtuRequest(const T_tag& tag, const int16_t* data);

private:
    int RequestTcp(int16_t* data, const T_tag& tag);
    int RequestRtu(int16_t* data, const T_tag& tag);
    /// Waits up to `waitMs` for the reply to any attempt of the request, whose first transaction is
    /// `firstTransaction`; replies to earlier requests are passed over.
    int ReceiveTcp(uint16_t firstTransaction, const T_tag& tag, int16_t* data, int waitMs);
    /// Waits up to `waitMs` for this request's reply. Whole frames that answer another request (another
    /// function, or the echo of another write) are passed over; a copy of the reply taken last, for
    /// another request, is taken only when no other frame follows it within a frame gap.
    int ReceiveRtu(const T_tag& tag, int16_t* data, int waitMs, bool& bytesCame);
    /// Reads one whole RTU frame, framed by the function it carries, into `frame` (empty before).
    /// kStatusOk, kStatusNoReply when it did not come whole in time, or kStatusUnexpectedFunction.
    int ReadRtuFrame(bool encapsulated, QByteArray& frame, const QDeadlineTimer& deadline);
    /// Checks a whole frame as this request's reply and takes its values.
    int CheckRtuFrame(const T_tag& tag, int16_t* data, const QByteArray& frame);
    /// Waits up to `waitMs` for a reply to the request and checks it into m_status; false when no byte
    /// came.
    bool TakeRtuReply(const T_tag& tag, int16_t* data, int waitMs);
    bool ReadExactly(QByteArray& buffer, qsizetype size, const QDeadlineTimer& deadline);
    bool Send(const QByteArray& frame);
    void DiscardPendingInput();
    void ReleaseSocket();
    /// Whether a request on this thread may use the connection held (none, or one made here).
    bool IsUsableHere() const;

    // Held through every call: the socket is neither used by two threads at once nor freed while a
    // thread waits on it. Recursive: a failed request closes the connection it holds.
    QRecursiveMutex m_use;
    std::unique_ptr<QTcpSocket> m_socket;
    std::atomic<bool> m_connected{false};
    QByteArray m_target; // "host:port" as asked for by the connection held
    uint16_t m_transaction = 0;
    int m_timeoutMs = kDefaultTimeoutMs;
    int m_status = ModbusFrame::kStatusOk;
    int m_exceptionCode = 0; // of the last exception reply
    TDeviceIdentificationList m_identification;
    LateReplyGuard m_lateReplies; // RTU over TCP: no transaction ids tell a late reply apart
    // RTU over TCP: the request being answered, and the last request answered with the reply taken for
    // it; a gateway that repeats a reply puts that copy before the next request's reply.
    QByteArray m_rtuRequest;
    QByteArray m_lastRtuRequest;
    QByteArray m_lastRtuReply;
    std::atomic<bool> m_abortFlag{false};
    timespec m_lineQuietSince{}; // on the monotonic clock; zero: quiet for ever
};
