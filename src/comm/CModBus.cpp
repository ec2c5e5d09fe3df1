/*
 * Runs Modbus RTU requests over a serial port, with time-outs, retries and protection against
 * replies that arrive late. Open prepares the port, and Request and RequestEncapsulated build a
 * frame and hand it to Exchange, which sends it, collects the answer through TakeReply and
 * ReceiveReply, and leaves the verdict in m_status. Open, Close and Exchange hold m_use
 * throughout, so the port cannot be replaced in the middle of an exchange. Open must succeed
 * first, on the same thread that makes the requests. The record of late replies outlives a close
 * and reopen of the same line.
 */
#include "comm/CModBus.h"

#include <algorithm>
#include <array>

#include <QtCore/QElapsedTimer>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMutexLocker>
#include <QtCore/QThread>

namespace {
Q_LOGGING_CATEGORY(lcModBus, "orvalis.comm.modbus", QtInfoMsg)

constexpr std::array<int, 9> kBaudRates = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 256000};
constexpr int kDefaultBaudRate = 9600;
constexpr int kInputBufferBytes = 66000;
} // namespace

CModBus::CModBus() = default;

CModBus::~CModBus() = default;

int CModBus::BaudRateFromIndex(int baudIndex)
{
    // Index 0 gives 1200 and index 8 gives 256000; -1 or 9 falls back to 9600 instead of failing.
    if (baudIndex < 0 || baudIndex >= static_cast<int>(kBaudRates.size())) {
        return kDefaultBaudRate;
    }
    return kBaudRates.at(static_cast<size_t>(baudIndex));
}

QSerialPort::Parity CModBus::ParityFromIndex(int parityIndex)
{
    switch (parityIndex) {
    case 0:
        return QSerialPort::EvenParity;
    case 1:
        return QSerialPort::OddParity;
    case 2:
        return QSerialPort::NoParity;
    case 3:
        return QSerialPort::MarkParity;
    // Index 4 lands here, and so does any index outside the list.
    default:
        return QSerialPort::SpaceParity;
    }
}

// The argument works as a selection, not a count: 0 means one stop bit, while 1 already means two.
QSerialPort::StopBits CModBus::StopBitsFromValue(int stopBits)
{
    return stopBits == 0 ? QSerialPort::OneStop : QSerialPort::TwoStop;
}

// Extra milliseconds that Exchange adds to the configured time-out, halving as the rate doubles.
// With a time-out of 500, the first byte may take 548 ms at 1200 baud and 506 ms at 9600.
int CModBus::GetFirstByteWait(int baudRate)
{
    switch (baudRate) {
    case 1200:
        return 48;
    case 2400:
        return 24;
    case 4800:
        return 12;
    case 9600:
        return 6;
    case 19200:
        return 3;
    default:
        return 2;
    }
}

// Roughly one character time, in milliseconds: ten bits at 1200 baud take about 8.3 ms. SendFrame
// sleeps this long because the last character may still be leaving the UART after the driver has
// accepted the bytes.
int CModBus::TransmitTailMs(int baudRate)
{
    switch (baudRate) {
    case 1200:
        return 8;
    case 2400:
        return 3;
    case 4800:
        return 2;
    default:
        return 1;
    }
}

bool CModBus::IsOpen() const { return m_port != nullptr && m_port->isOpen(); }

// A port still held from an earlier Open is released first, even if the new one then fails. The
// data bits argument is ignored; the line runs with eight. On either failure m_port is null again,
// so IsOpen reports false.
int CModBus::Open(const QByteArray& portName, int baudIndex, int /*dataBits*/, int parityIndex, int stopBits,
                  int timeoutMs)
{
    const QMutexLocker locker(&m_use);
    m_timeoutMs = timeoutMs;
    ReleasePort();
    // Created here, on the thread that runs the operation: QSerialPort is thread-affine.
    m_port = std::make_unique<QSerialPort>();
    m_port->setPortName(QString::fromLocal8Bit(portName));
    if (!m_port->open(QIODevice::ReadWrite)) {
        qCDebug(lcModBus) << "open failed" << portName << m_port->errorString();
        m_port.reset();
        return kOpenFailed;
    }
    m_baudRate = BaudRateFromIndex(baudIndex);
    // The chain stops at the first setting the port refuses, so the logged error text belongs to
    // that setting.
    const bool applied = m_port->setBaudRate(m_baudRate) && m_port->setDataBits(QSerialPort::Data8) &&
                         m_port->setParity(ParityFromIndex(parityIndex)) &&
                         m_port->setStopBits(StopBitsFromValue(stopBits)) &&
                         m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!applied) {
        qCDebug(lcModBus) << "settings refused" << m_port->errorString();
        m_port->close();
        m_port.reset();
        return kSettingsRefused;
    }
    // Modem lines are best effort: a USB adapter or a pseudo-terminal may not have them.
    m_port->setDataTerminalReady(true);
    // RTS stays low while listening; SendFrame raises it for the duration of a frame.
    m_port->setRequestToSend(false);
    m_port->setReadBufferSize(kInputBufferBytes);
    m_port->clear(QSerialPort::AllDirections);
    m_port->clearError();
    // Each operation opens the line anew, but the device on it still owes the replies an earlier
    // operation gave up on: only another line owes nothing.
    if (portName != m_lineName) {
        m_lateReplies.Reset();
        m_lineName = portName;
    }
    return kOpenOk;
}

// Callers hold m_use. In every case m_port is null afterwards. A finished owner thread no longer
// runs an event loop that could carry out deleteLater, so the port is then deleted directly.
void CModBus::ReleasePort()
{
    if (m_port == nullptr) {
        return;
    }
    QThread* owner = m_port->thread();
    if (owner == QThread::currentThread() || owner == nullptr || owner->isFinished()) {
        m_port.reset();
        return;
    }
    // A port is thread-affine: the thread that opened it frees it (its operation then fails).
    m_port.release()->deleteLater();
}

// Gives 0 for a clean close, and 1 when there was no port, another running thread owns it, or
// closing reported an error. The port object is dropped even after a close error, so a second call
// returns 1.
int CModBus::Close()
{
    const QMutexLocker locker(&m_use);
    if (m_port == nullptr) {
        return 1;
    }
    if (m_port->thread() != QThread::currentThread() && m_port->thread() != nullptr &&
        !m_port->thread()->isFinished()) {
        return 1; // another thread's operation holds the line now
    }
    int result = 0;
    if (m_port->isOpen()) {
        m_port->clear(QSerialPort::AllDirections);
        m_port->clearError(); // a reply wait that ran out leaves TimeoutError, which is no close failure
        m_port->close();
        result = m_port->error() == QSerialPort::NoError ||
                         m_port->error() == QSerialPort::UnsupportedOperationError
                     ? 0
                     : 1;
    } else {
        result = 1;
    }
    m_port.reset();
    return result;
}

QByteArray CModBus::GetIdentificationObject(int index) const
{
    return ModbusFrame::IdentificationObjectText(m_identification, index);
}

// The data buffer goes to the frame builder and later to the reply check, so it must stay valid
// for the whole call. An empty frame means the request could not be built; nothing is sent then.
int CModBus::Request(uint16_t slave, uint16_t function, uint16_t start, uint16_t count, int16_t* data)
{
    const QByteArray frame =
        ModbusFrame::BuildRtuRequest(static_cast<uint8_t>(slave), function, start, count, data);
    if (frame.isEmpty()) {
        m_status = ModbusFrame::kStatusWrongAddress;
        return 1;
    }
    return Exchange(frame, slave, function, start, count, data, false);
}

int CModBus::RequestEncapsulated(uint16_t slave, uint8_t tunnel1, uint8_t tunnel2, uint8_t tunnel3,
                                 uint16_t function, uint16_t start, uint16_t count, int16_t* data)
{
    const QByteArray frame = ModbusFrame::BuildRtuRequestEncapsulated(
        static_cast<uint8_t>(slave), tunnel1, tunnel2, tunnel3, function, start, count, data);
    if (frame.isEmpty()) {
        m_status = ModbusFrame::kStatusWrongAddress;
        return 1;
    }
    return Exchange(frame, slave, function, start, count, data, true);
}

int CModBus::Exchange(const QByteArray& frame, uint16_t slave, uint16_t function, uint16_t start,
                      uint16_t count, int16_t* data, bool encapsulated)
{
    const QMutexLocker locker(&m_use);
    // A port another thread opened is never used here.
    if (!IsOpen() || m_port->thread() != QThread::currentThread()) {
        m_status = ModbusFrame::kStatusNoReply;
        return 1;
    }
    TExchange exchange{slave, function, start, count, data, encapsulated};
    exchange.gapMs = encapsulated ? kEncapsulatedReplyGapMs : kReplyGapMs;
    exchange.expected = encapsulated ? ModbusFrame::ExpectedRtuReplyLengthEncapsulated(function, count)
                                     : ModbusFrame::ExpectedRtuReplyLength(function, count);
    const int waitMs = GetFirstByteWait(m_baudRate) + m_timeoutMs;
    // Replies earlier requests gave up on may still be on their way; none of them may answer this one.
    if (!m_lateReplies.Drain(*m_port, exchange.gapMs, m_abortFlag)) {
        // Nothing of this request has been sent at this point.
        m_status = ModbusFrame::kStatusNoReply;
        return 1;
    }
    for (int attempt = 1;; ++attempt) {
        bool answered = false;
        // Applies from the second attempt on, while a reply is still owed. A write waits the full
        // time again; a read gets 1 ms, enough to pick up bytes that have already arrived, because
        // repeating it changes nothing on the device. Unless this yields a good reply, the frame
        // is sent again.
        if (attempt > 1 && exchange.expected >= 0 && m_lateReplies.OwedReplies() > 0) {
            // The earlier attempt's reply may only be late. A write is not sent again while its echo may
            // still come, so that the device executes it once.
            answered = TakeReply(exchange, ModbusFrame::IsWrite(function) ? waitMs : 1) &&
                       m_status == ModbusFrame::kStatusOk;
        }
        if (!answered) {
            // Leftover bytes would otherwise be taken as the start of the new reply.
            m_port->clear(QSerialPort::AllDirections);
            SendFrame(frame);
            if (exchange.expected < 0) {
                m_status = ModbusFrame::kStatusWrongAddress;
            } else {
                // A slave counts its delay from the request, which it had before the RTS hold ended.
                m_lateReplies.AttemptSent(function, encapsulated,
                                          waitMs + TransmitTailMs(m_baudRate) + kRtsHoldMs);
                // False means that not a single byte came. Otherwise TakeReply has already set
                // m_status, perhaps to an error.
                if (!TakeReply(exchange, waitMs)) {
                    m_status = ModbusFrame::kStatusNoReply;
                }
            }
        }
        qCDebug(lcModBus) << "attempt" << attempt << "sent" << ModbusFrame::TraceText(function, frame)
                          << "status" << m_status;
        if (m_status != ModbusFrame::kStatusOk) {
            m_port->clearError();
        }
        // The pause follows successful attempts too, so the next frame does not start right behind
        // the reply; RTU frames are separated by silence.
        QThread::msleep(kAttemptPauseMs);
        if (m_status == ModbusFrame::kStatusOk) {
            return 0;
        }
        // An abort is looked at after the status, so a good reply that came in still counts as
        // success. Exception replies are retried like other failures.
        if (attempt >= kAttempts || m_abortFlag) {
            return 1;
        }
    }
}

// Returns whether anything was received, not whether it was valid; callers must also look at
// m_status.
bool CModBus::TakeReply(const TExchange& exchange, int firstByteMs)
{
    const QByteArray reply = ReceiveReply(exchange.expected, exchange.gapMs, firstByteMs);
    if (reply.isEmpty()) {
        return false;
    }
    // Reported before the checks, so a damaged reply also counts as having arrived.
    m_lateReplies.AttemptEnded(true);
    const auto slave = static_cast<uint8_t>(exchange.slave);
    TDeviceIdentificationList objects;
    m_status = exchange.encapsulated ? ModbusFrame::CheckRtuReplyEncapsulated(
                                           slave, exchange.function, exchange.count, reply, exchange.data)
                                     : ModbusFrame::CheckRtuReply(slave, exchange.function, exchange.count,
                                                                  reply, exchange.data, &objects);
    if (m_status == ModbusFrame::kStatusOk) {
        // The check above is not given the start address, so a well-formed reply to a request for
        // another address could pass it.
        m_status =
            ModbusFrame::CheckEchoAddress(exchange.function, exchange.start, reply, exchange.encapsulated);
    }
    if (m_status == ModbusFrame::kStatusOk && exchange.function == ModbusFrame::kDeviceIdentification) {
        // Copied after all checks have passed, so a failed request leaves the earlier objects for
        // GetIdentificationObject.
        m_identification = objects;
    }
    if (m_status == ModbusFrame::kStatusException) {
        // In a plain RTU reply the function byte follows the slave address, at offset 1; the
        // encapsulated form has it three bytes later.
        m_exceptionCode = ModbusFrame::ExceptionCodeOf(reply, exchange.encapsulated ? 4 : 1);
    }
    qCDebug(lcModBus) << "got" << ModbusFrame::TraceText(exchange.function, reply) << "status" << m_status;
    return true;
}

void CModBus::SendFrame(const QByteArray& frame)
{
    // RS-485 adapters that switch direction on RTS need it up until the last character has left.
    m_port->setRequestToSend(true);
    m_port->write(frame);
    // The result is not checked: a frame that did not go out shows up as a missing reply.
    m_port->waitForBytesWritten(m_timeoutMs + 100);
    QThread::msleep(static_cast<unsigned long>(TransmitTailMs(m_baudRate) + kRtsHoldMs));
    m_port->setRequestToSend(false);
    m_port->clearError();
}

// Returns what has arrived once the expected length is reached, the line falls silent, the port
// fails or an abort is set. An exception reply ends by silence: reading 10 registers normally
// brings 25 bytes, an exception only 5, so the loop stops gapMs after the fifth.
QByteArray CModBus::ReceiveReply(int expectedLength, int gapMs, int firstByteMs)
{
    QByteArray reply;
    QElapsedTimer sinceLast;
    sinceLast.start();
    int allowedMs = firstByteMs;
    while (reply.size() < expectedLength) {
        if (m_port->bytesAvailable() == 0) {
            const qint64 remaining = allowedMs - sinceLast.elapsed();
            if (remaining <= 0 || m_abortFlag) {
                break;
            }
            // In slices, so that an abort ends the wait at once, not at the end of the time-out.
            if (!m_port->waitForReadyRead(static_cast<int>(std::min<qint64>(remaining, kAbortCheckMs))) &&
                m_port->error() != QSerialPort::TimeoutError) {
                break;
            }
            continue;
        }
        // Asking for no more than the missing bytes leaves anything behind the reply in the port's
        // buffer.
        const QByteArray chunk = m_port->read(expectedLength - reply.size());
        if (chunk.isEmpty()) {
            break;
        }
        reply.append(chunk);
        // From the first byte on, the shorter gap limit applies and restarts with each chunk. With
        // a gap of 20, a reply may take far longer than 20 ms in total as long as no single pause
        // does.
        allowedMs = gapMs;
        sinceLast.restart();
    }
    return reply;
}
