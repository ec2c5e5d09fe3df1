#include "comm/CModBusTCP.h"

#include <algorithm>
#include <cerrno>

#include <QtCore/QLoggingCategory>
#include <QtCore/QMutexLocker>
#include <QtCore/QScopeGuard>
#include <QtCore/QThread>
#include <QtNetwork/QHostInfo>
#include <QtNetwork/QTcpSocket>

#include <sys/prctl.h>
#include <sys/socket.h>

#include "services/CLogController.h"
#include "services/CTranslationController.h"

namespace {
Q_LOGGING_CATEGORY(lcModBusTcp, "orvalis.comm.modbustcp", QtInfoMsg)

constexpr int kTextHostNotFound = 254;
constexpr int kTextConnectionOpened = 2041;
constexpr int kMaxMbapLength = 254; // unit id and the largest PDU
constexpr long kNanosecondsPerSecond = 1000000000L;

timespec MonotonicNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}
} // namespace

CModBusTCP::CModBusTCP() = default;

CModBusTCP::~CModBusTCP() { ReleaseSocket(); }

bool CModBusTCP::UsesTunnel(int variant, const T_tag& tag)
{
    if (variant == kVariantRtuOverTcp) {
        return (tag.Tunnel1 & 0xFF) != 0;
    }
    // Units 254 and 255 address the device itself: a slave address of 255 is sent as unit 254 with
    // plain frames, whatever tunnel bytes the request carries.
    return (tag.Tunnel2 & 0xFF) != 0 && tag.UnitId < kDirectUnit;
}

QByteArray CModBusTCP::BuildTcpRequest(uint16_t transaction, const T_tag& tag, const int16_t* data)
{
    const bool encapsulated = UsesTunnel(kVariantModbusTcp, tag);
    if (encapsulated && tag.Function == ModbusFrame::kDeviceIdentification) {
        return {};
    }
    // Reads of input registers and coil writes are not sent over TCP.
    if (tag.Function == ModbusFrame::kReadInputRegisters || tag.Function == ModbusFrame::kWriteSingleCoil) {
        return {};
    }
    QByteArray pdu =
        ModbusFrame::BuildPduWithValue(tag.Function, tag.StartAddress, tag.Count, tag.Value, data);
    if (pdu.isEmpty()) {
        return {};
    }
    if (encapsulated) {
        pdu.prepend(static_cast<char>(tag.Tunnel3));
        pdu.prepend(static_cast<char>(tag.Tunnel2));
        pdu.prepend(static_cast<char>(tag.Tunnel1));
    }
    return ModbusFrame::WrapMbap(transaction, static_cast<uint8_t>(tag.UnitId), pdu);
}

QByteArray CModBusTCP::BuildRtuRequest(const T_tag& tag, const int16_t* data)
{
    const bool encapsulated = UsesTunnel(kVariantRtuOverTcp, tag);
    if (encapsulated && tag.Function == ModbusFrame::kDeviceIdentification) {
        return {};
    }
    const QByteArray pdu =
        ModbusFrame::BuildPduWithValue(tag.Function, tag.StartAddress, tag.Count, tag.Value, data);
    if (pdu.isEmpty()) {
        return {};
    }
    QByteArray frame;
    frame.append(static_cast<char>(tag.UnitId));
    if (encapsulated) {
        frame.append(static_cast<char>(tag.Tunnel1));
        frame.append(static_cast<char>(tag.Tunnel2));
        frame.append(static_cast<char>(tag.Tunnel3));
    }
    frame.append(pdu);
    ModbusFrame::AppendCrc(frame);
    return frame;
}

void CModBusTCP::ReleaseSocket()
{
    m_connected = false;
    if (m_socket == nullptr) {
        return;
    }
    QThread* owner = m_socket->thread();
    if (owner == QThread::currentThread() || owner == nullptr || owner->isFinished()) {
        m_socket->abort();
        m_socket.reset();
        return;
    }
    // A socket is thread-affine: end the connection by its descriptor and let its own thread free it.
    const qintptr descriptor = m_socket->socketDescriptor();
    if (descriptor >= 0) {
        ::shutdown(static_cast<int>(descriptor), SHUT_RDWR);
    }
    m_socket.release()->deleteLater();
}

int CModBusTCP::Connect(const QByteArray& host, const QByteArray& port, const QByteArray& timeoutMs)
{
    const QMutexLocker locker(&m_use);
    // A connection to another host or port belongs to the device used before: keeping it would read
    // that device's registers in place of the one asked for.
    const QByteArray target = host.trimmed() + ':' + port.trimmed();
    if (m_connected && m_socket != nullptr && m_socket->thread() == QThread::currentThread() &&
        m_socket->state() == QAbstractSocket::ConnectedState && target == m_target) {
        return kConnectOk;
    }
    // A connection made on another thread cannot be used here: connect again on this one.
    ReleaseSocket();
    bool timeoutOk = false;
    const int timeout = timeoutMs.trimmed().toInt(&timeoutOk);
    bool portOk = false;
    const uint16_t portNumber = port.trimmed().toUShort(&portOk);
    if (!timeoutOk || timeout < 0 || !portOk) {
        return kConnectOther;
    }
    m_timeoutMs = timeout;
    const QHostInfo info = QHostInfo::fromName(QString::fromLocal8Bit(host.trimmed()));
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        if (info.error() == QHostInfo::HostNotFound) {
            CLogController::Log(CTranslationController::GetText(kTextHostNotFound));
        }
        return kConnectOther;
    }
    m_socket = std::make_unique<QTcpSocket>();
    m_socket->connectToHost(info.addresses().constFirst(), portNumber);
    if (!m_socket->waitForConnected(m_timeoutMs)) {
        qCDebug(lcModBusTcp) << "connect failed" << host << portNumber << m_socket->errorString();
        // A device that is there but slow is told apart from one that refused.
        const bool timedOut = m_socket->error() == QAbstractSocket::SocketTimeoutError ||
                              m_socket->state() == QAbstractSocket::ConnectingState;
        m_socket->abort();
        m_socket.reset();
        return timedOut ? kConnectTimedOut : kConnectRefused;
    }
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Filled in one pass: a chained arg() would read a "%" in the host (an IPv6 scope) as a marker.
    // Without a loaded table there is no text to fill, and the line names host and port alone.
    const QString hostText = QString::fromLocal8Bit(host.trimmed());
    const QString opened = CTranslationController::GetText(kTextConnectionOpened);
    CLogController::Log(opened.isEmpty() ? hostText + QLatin1Char(':') + QString::number(portNumber)
                                         : opened.arg(hostText, QString::number(portNumber)));
    m_connected = true;
    m_lineQuietSince = MonotonicNow();
    // A gateway hands the bus's late replies to whichever connection it holds: only another device
    // owes nothing.
    if (target != m_target) {
        m_lateReplies.Reset();
        m_lastRtuRequest.clear();
        m_lastRtuReply.clear();
        m_target = target;
    }
    return kConnectOk;
}

int CModBusTCP::Close()
{
    const QMutexLocker locker(&m_use);
    if (m_socket == nullptr) {
        m_connected = false;
        return -1;
    }
    ReleaseSocket();
    return 0;
}

QByteArray CModBusTCP::GetIdentificationObject(int index) const
{
    return ModbusFrame::IdentificationObjectText(m_identification, index);
}

void CModBusTCP::WaitQuietGap(int gapMs)
{
    timespec until = m_lineQuietSince;
    until.tv_sec += gapMs / 1000;
    until.tv_nsec += static_cast<long>(gapMs % 1000) * 1000000L;
    if (until.tv_nsec >= kNanosecondsPerSecond) {
        until.tv_sec += 1;
        until.tv_nsec -= kNanosecondsPerSecond;
    }
    // The kernel lets a sleep end up to the thread's timer slack (50 us by default) late so that it can
    // wake several together; on every request that adds up. A slack never ends a sleep early.
    static thread_local const bool preciseWakeUps = ::prctl(PR_SET_TIMERSLACK, 1UL) == 0;
    (void)preciseWakeUps;
    // To a point in time, not for a span: what ran since the line went quiet counts towards the gap,
    // and a late wake-up is not carried into the next gap.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

bool CModBusTCP::IsUsableHere() const
{
    // A socket serves only the thread it lives in. Connecting again here could reach another device
    // than the operation on this thread connected to: its request fails instead.
    return m_socket == nullptr || m_socket->thread() == QThread::currentThread();
}

int CModBusTCP::Request(int variant, int16_t* data, T_tag tag)
{
    const QMutexLocker locker(&m_use);
    if (!IsUsableHere()) {
        qCDebug(lcModBusTcp) << "the connection belongs to another thread";
        m_status = ModbusFrame::kStatusNoReply;
        return -1;
    }
    // Stamped after the reply was read, so that the gap before the next request is never short.
    const auto lineQuiet = qScopeGuard([this] { m_lineQuietSince = MonotonicNow(); });
    if (variant == kVariantModbusTcp) {
        return RequestTcp(data, tag);
    }
    if (variant == kVariantRtuOverTcp) {
        return RequestRtu(data, tag);
    }
    return -1;
}

bool CModBusTCP::Send(const QByteArray& frame)
{
    if (m_socket == nullptr || m_socket->state() != QAbstractSocket::ConnectedState) {
        return false;
    }
    DiscardPendingInput();
    // Straight onto the connection while the socket's own buffer is empty: through that buffer every
    // request would switch its write notifier on and off and poll once more.
    qsizetype sent = 0;
    if (m_socket->bytesToWrite() == 0) {
        const ssize_t written = ::send(static_cast<int>(m_socket->socketDescriptor()), frame.constData(),
                                       static_cast<size_t>(frame.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return false;
        }
        sent = written < 0 ? 0 : written;
    }
    if (sent == frame.size()) {
        return true;
    }
    // The connection is full for now: the rest goes through the socket, which waits for room.
    const QByteArray rest = frame.mid(sent);
    if (m_socket->write(rest) != rest.size()) {
        return false;
    }
    return m_socket->waitForBytesWritten(m_timeoutMs);
}

// Bytes of an earlier, late or over-long reply would be taken for this request's reply.
void CModBusTCP::DiscardPendingInput()
{
    while (m_socket->bytesAvailable() > 0 || m_socket->waitForReadyRead(0)) {
        m_socket->readAll();
    }
}

bool CModBusTCP::ReadExactly(QByteArray& buffer, qsizetype size, const QDeadlineTimer& deadline)
{
    while (buffer.size() < size) {
        if (m_socket->bytesAvailable() == 0) {
            if (deadline.hasExpired() || m_abortFlag || m_socket->state() != QAbstractSocket::ConnectedState) {
                return false;
            }
            // In slices, so that an abort ends the wait at once, not at the end of the time-out.
            if (!m_socket->waitForReadyRead(
                    static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 1, kAbortCheckMs))) &&
                m_socket->error() != QAbstractSocket::SocketTimeoutError) {
                return false;
            }
            continue;
        }
        buffer.append(m_socket->read(size - buffer.size()));
    }
    return true;
}

int CModBusTCP::RequestTcp(int16_t* data, const T_tag& tag)
{
    if (m_socket == nullptr || !m_connected) {
        m_status = ModbusFrame::kStatusNoReply;
        return -1;
    }
    const auto firstTransaction = static_cast<uint16_t>(m_transaction + 1);
    for (int attempt = 1;; ++attempt) {
        if (attempt > 1 && ModbusFrame::IsWrite(tag.Function) && m_status == ModbusFrame::kStatusNoReply &&
            m_socket->state() == QAbstractSocket::ConnectedState) {
            // The earlier attempt's echo may only be late: a write is not sent again while it may still
            // come, so that the device executes it once.
            m_status = ReceiveTcp(firstTransaction, tag, data, m_timeoutMs);
            if (m_status == ModbusFrame::kStatusOk) {
                return 0;
            }
        }
        const uint16_t transaction = ++m_transaction;
        const QByteArray frame = BuildTcpRequest(transaction, tag, data);
        if (frame.isEmpty()) {
            // Nothing to send and so nothing to wait for; the connection itself is fine.
            m_status = ModbusFrame::kStatusWrongAddress;
            return -1;
        }
        const bool sent = Send(frame);
        m_status = sent ? ReceiveTcp(firstTransaction, tag, data, m_timeoutMs) : ModbusFrame::kStatusNoReply;
        qCDebug(lcModBusTcp) << "attempt" << attempt << ModbusFrame::TraceText(tag.Function, frame)
                             << "status" << m_status;
        if (m_status == ModbusFrame::kStatusOk) {
            return 0;
        }
        QThread::msleep(kTcpRetryPauseMs);
        if (attempt >= kAttempts || m_abortFlag) {
            Close();
            return -1;
        }
    }
}

int CModBusTCP::ReceiveTcp(uint16_t firstTransaction, const T_tag& tag, int16_t* data, int waitMs)
{
    const bool encapsulated = UsesTunnel(kVariantModbusTcp, tag);
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        QByteArray reply;
        if (!ReadExactly(reply, ModbusFrame::kMbapHeaderSize, deadline)) {
            return ModbusFrame::kStatusNoReply;
        }
        const int length = (static_cast<uint8_t>(reply.at(4)) << 8) | static_cast<uint8_t>(reply.at(5));
        if (length <= 2 || length > kMaxMbapLength) {
            return ModbusFrame::kStatusBadLength;
        }
        if (!ReadExactly(reply, ModbusFrame::kMbapHeaderSize + length, QDeadlineTimer(m_timeoutMs))) {
            return ModbusFrame::kStatusBadLength;
        }
        // Every attempt of this request asked the same: a late reply to an earlier one answers it too.
        const auto transaction = static_cast<uint16_t>((reply.at(0) & 0xFF) << 8 | (reply.at(1) & 0xFF));
        const bool thisRequest = static_cast<uint16_t>(transaction - firstTransaction) <=
                                 static_cast<uint16_t>(m_transaction - firstTransaction);
        TDeviceIdentificationList objects;
        const int status = ModbusFrame::CheckTcpReply(
            thisRequest ? transaction : static_cast<uint16_t>(transaction + 1),
            static_cast<uint8_t>(tag.UnitId), tag.Function, tag.Count, encapsulated, reply, data, &objects);
        if (status == ModbusFrame::kStatusWrongTransaction) {
            continue; // the late reply to an earlier request: this one may still follow
        }
        if (status == ModbusFrame::kStatusOk && tag.Function == ModbusFrame::kDeviceIdentification) {
            m_identification = objects;
        }
        if (status == ModbusFrame::kStatusException) {
            m_exceptionCode = ModbusFrame::ExceptionCodeOf(reply, ModbusFrame::kMbapHeaderSize + (encapsulated ? 4 : 1));
        }
        return status;
    }
}

int CModBusTCP::RequestRtu(int16_t* data, const T_tag& tag)
{
    if (m_socket == nullptr || !m_connected) {
        m_status = ModbusFrame::kStatusNoReply;
        return -1;
    }
    const QByteArray frame = BuildRtuRequest(tag, data);
    if (frame.isEmpty()) {
        m_status = ModbusFrame::kStatusWrongAddress;
        return -1;
    }
    // Replies earlier requests gave up on may still be on their way; none of them may answer this one.
    if (!m_lateReplies.Drain(*m_socket, kRtuFrameGapMs, m_abortFlag)) {
        m_status = ModbusFrame::kStatusNoReply;
        return -1;
    }
    const bool encapsulated = UsesTunnel(kVariantRtuOverTcp, tag);
    m_rtuRequest = frame;
    for (int attempt = 1;; ++attempt) {
        bool answered = false;
        if (attempt > 1 && m_lateReplies.OwedReplies() > 0 &&
            m_socket->state() == QAbstractSocket::ConnectedState) {
            // The earlier attempt's reply may only be late. A write is not sent again while its echo may
            // still come, so that the device executes it once.
            answered = TakeRtuReply(tag, data, ModbusFrame::IsWrite(tag.Function) ? m_timeoutMs : 1) &&
                       m_status == ModbusFrame::kStatusOk;
        }
        if (!answered) {
            const bool sent = Send(frame);
            m_status = ModbusFrame::kStatusNoReply;
            if (sent) {
                m_lateReplies.AttemptSent(tag.Function, encapsulated, m_timeoutMs);
                TakeRtuReply(tag, data, m_timeoutMs);
            }
        }
        qCDebug(lcModBusTcp) << "rtu attempt" << attempt << ModbusFrame::TraceText(tag.Function, frame)
                             << "status" << m_status;
        if (m_status == ModbusFrame::kStatusOk) {
            return 0;
        }
        if (attempt >= kAttempts || m_abortFlag) {
            return -1;
        }
        QThread::msleep(kRtuRetryPauseMs);
    }
}

bool CModBusTCP::TakeRtuReply(const T_tag& tag, int16_t* data, int waitMs)
{
    bool bytesCame = false;
    const int status = ReceiveRtu(tag, data, waitMs, bytesCame);
    m_lateReplies.AttemptEnded(bytesCame);
    if (bytesCame) {
        m_status = status;
    }
    return bytesCame;
}

int CModBusTCP::ReadRtuFrame(bool encapsulated, QByteArray& frame, const QDeadlineTimer& deadline)
{
    const int functionIndex = encapsulated ? 4 : 1;
    for (;;) {
        // Framed by the function the frame carries, so that a frame answering another request is read
        // whole and no byte of the next one is taken with it.
        int length = 0;
        if (frame.size() > functionIndex) {
            const int function = static_cast<uint8_t>(frame.at(functionIndex)) & ~ModbusFrame::kExceptionFlag;
            length = ModbusFrame::RtuReplyLength(frame, function, encapsulated);
        }
        if (length < 0) {
            return ModbusFrame::kStatusUnexpectedFunction;
        }
        if (length > 0 && frame.size() >= length) {
            frame.truncate(length);
            return ModbusFrame::kStatusOk;
        }
        if (!ReadExactly(frame, length > 0 ? length : frame.size() + 1, deadline)) {
            return ModbusFrame::kStatusNoReply;
        }
    }
}

int CModBusTCP::CheckRtuFrame(const T_tag& tag, int16_t* data, const QByteArray& reply)
{
    const bool encapsulated = UsesTunnel(kVariantRtuOverTcp, tag);
    const uint8_t slave = static_cast<uint8_t>(tag.UnitId);
    const int functionIndex = encapsulated ? 4 : 1;
    const bool isException =
        (static_cast<uint8_t>(reply.at(functionIndex)) & ModbusFrame::kExceptionFlag) != 0;
    // Over TCP an exception is a failure, identification included: no model is assumed for it.
    if (isException) {
        if (!ModbusFrame::HasValidCrc(reply)) {
            return ModbusFrame::kStatusCrcError;
        }
        if (static_cast<uint8_t>(reply.at(0)) != slave) {
            return ModbusFrame::kStatusWrongAddress;
        }
        m_exceptionCode = ModbusFrame::ExceptionCodeOf(reply, functionIndex);
        return ModbusFrame::kStatusException;
    }
    TDeviceIdentificationList objects;
    int status = encapsulated
                     ? ModbusFrame::CheckRtuReplyEncapsulated(slave, tag.Function, tag.Count, reply, data)
                     : ModbusFrame::CheckRtuReply(slave, tag.Function, tag.Count, reply, data, &objects);
    if (status == ModbusFrame::kStatusOk) {
        status = ModbusFrame::CheckEchoAddress(tag.Function, tag.StartAddress, reply, encapsulated);
    }
    if (status == ModbusFrame::kStatusOk && tag.Function == ModbusFrame::kDeviceIdentification &&
        !encapsulated) {
        m_identification = objects;
    }
    return status;
}

int CModBusTCP::ReceiveRtu(const T_tag& tag, int16_t* data, int waitMs, bool& bytesCame)
{
    const bool encapsulated = UsesTunnel(kVariantRtuOverTcp, tag);
    const int functionIndex = encapsulated ? 4 : 1;
    const QDeadlineTimer deadline(waitMs);
    bytesCame = false;
    int passedOver = ModbusFrame::kStatusNoReply; // what the last frame passed over would have given
    QByteArray copy;                              // the reply taken last, come again
    QDeadlineTimer copyUntil;
    for (;;) {
        QByteArray frame;
        const int read = ReadRtuFrame(encapsulated, frame, copy.isEmpty() ? deadline : copyUntil);
        bytesCame = bytesCame || !frame.isEmpty();
        if (read == ModbusFrame::kStatusNoReply && !copy.isEmpty() && frame.isEmpty()) {
            // Nothing followed it: the device gave this request the same reply.
            frame = copy;
        } else if (read == ModbusFrame::kStatusNoReply && frame.isEmpty()) {
            return passedOver;
        } else if (read != ModbusFrame::kStatusOk) {
            return read;
        } else {
            const auto functionByte = static_cast<uint8_t>(frame.at(functionIndex));
            const bool isException = (functionByte & ModbusFrame::kExceptionFlag) != 0;
            const int function = functionByte & ~ModbusFrame::kExceptionFlag;
            if (ModbusFrame::HasValidCrc(frame) && function != tag.Function) {
                passedOver = ModbusFrame::kStatusUnexpectedFunction;
                continue;
            }
            if (!isException && ModbusFrame::HasValidCrc(frame) && ModbusFrame::IsWrite(tag.Function) &&
                ModbusFrame::CheckEchoAddress(tag.Function, tag.StartAddress, frame, encapsulated) ==
                    ModbusFrame::kStatusOtherRequest) {
                passedOver = ModbusFrame::kStatusOtherRequest;
                continue;
            }
            if (copy.isEmpty() && frame == m_lastRtuReply && m_rtuRequest != m_lastRtuRequest) {
                copy = frame;
                copyUntil = QDeadlineTimer(qMin<qint64>(kRtuFrameGapMs, deadline.remainingTime()));
                continue;
            }
        }
        const int status = CheckRtuFrame(tag, data, frame);
        if (status == ModbusFrame::kStatusOk) {
            m_lastRtuRequest = m_rtuRequest;
            m_lastRtuReply = frame;
        }
        return status;
    }
}
