/*
 * Drives a serial port through blocking calls, for request and answer exchanges. Open turns the
 * stored port number into a path through the registry and applies the line settings, so changes to
 * them take effect at the next opening. Write discards old input, sends the frame and waits until
 * it has gone out; Read then collects the answer until enough bytes came or the line falls silent.
 * With RS485, Write also turns the adapter to sending and back. FindPorts needs no transport
 * object and lists ports under the same numbers that Open resolves.
 */
#include "firmware/HardDrvSerial.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <QtCore/QElapsedTimer>
#include <QtCore/QLoggingCategory>
#include <QtCore/QThread>
#include <QtSerialPort/QSerialPort>

#include "firmware/SerialPortRegistry.h"
#include "firmware/TfrmFrames.h"

namespace {
Q_LOGGING_CATEGORY(lcHardDrvSerial, "orvalis.firmware.serial", QtInfoMsg)

constexpr std::array<uint32_t, 16> kAcceptedBaudRates = {
    110, 300, 600, 1200, 2400, 4800, 6789, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};
constexpr int kDirectionSettleMs = 10;
constexpr int kWriteTimeoutMs = 2000;
constexpr int kMaxEntries = 255;

// Zeroes the field and copies at most size - 1 bytes, which leaves a terminating zero even for
// text that is cut.
void CopyText(char* field, size_t size, const QByteArray& text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.constData(), std::min(static_cast<size_t>(text.size()), size - 1));
}
} // namespace

HardDrvSerial::HardDrvSerial()
    : HardDrvInterface(false)
{
}

HardDrvSerial::~HardDrvSerial() { HardDrvSerial::Close(); }

// A rate of 0, the value before SetBaudRate is called, is not in the table and gives 115200, or
// 128000 with RS485; 6789 is in the table and passes unchanged.
uint32_t HardDrvSerial::EffectiveBaudRate(uint32_t baudRate, bool rs485)
{
    if (std::find(kAcceptedBaudRates.begin(), kAcceptedBaudRates.end(), baudRate) !=
        kAcceptedBaudRates.end()) {
        return baudRate;
    }
    return rs485 ? kDefaultRs485BaudRate : kDefaultBaudRate;
}

int HardDrvSerial::WriteTailMs(uint32_t baudRate)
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

bool HardDrvSerial::IsOpen() const { return m_port != nullptr && m_port->isOpen(); }

bool HardDrvSerial::Open()
{
    if (IsOpen()) {
        return true;
    }
    const QString path = SerialPortRegistry::PathOf(m_portNumber);
    if (path.isEmpty()) {
        return false;
    }
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(path);
    if (!port->open(QIODevice::ReadWrite)) {
        qCDebug(lcHardDrvSerial) << "open failed" << path << port->errorString();
        return false;
    }
    const uint32_t rate = EffectiveBaudRate(m_baudRate, m_rs485);
    // A non-standard rate such as 6789 is set where the port accepts it; elsewhere the default rate.
    if (!port->setBaudRate(static_cast<qint32>(rate)) && rate != kDefaultBaudRate) {
        qCDebug(lcHardDrvSerial) << "rate refused" << rate << port->errorString();
        port->setBaudRate(static_cast<qint32>(m_rs485 ? kDefaultRs485BaudRate : kDefaultBaudRate));
    }
    // Line settings and modem lines are best effort: a pseudo-terminal or a USB adapter may refuse some.
    port->setDataBits(m_dataBits == 7 ? QSerialPort::Data7 : QSerialPort::Data8);
    // Stop bits 0 means one and any other value two; parity 0 is none, 1 odd and any other value
    // even.
    port->setStopBits(m_stopBits == 0 ? QSerialPort::OneStop : QSerialPort::TwoStop);
    port->setParity(m_parity == 0 ? QSerialPort::NoParity
                                  : (m_parity == 1 ? QSerialPort::OddParity : QSerialPort::EvenParity));
    port->setFlowControl(QSerialPort::NoFlowControl);
    port->setDataTerminalReady(true);
    port->setRequestToSend(!m_rs485); // an RS485 adapter listens until a write turns it round
    port->clear(QSerialPort::AllDirections);
    port->clearError();
    // The member is set only after the port opened, so a failed Open leaves no half-configured
    // port behind.
    m_port = std::move(port);
    return true;
}

bool HardDrvSerial::Close()
{
    if (m_port == nullptr) {
        return true;
    }
    if (m_port->isOpen()) {
        // Only what arrived is thrown away: output still queued is the last frame sent (a restart
        // request, say), which must reach the device after the port is let go.
        m_port->clear(QSerialPort::Input);
        m_port->close();
    }
    m_port.reset();
    return true;
}

bool HardDrvSerial::Read(QByteArray* data, int length)
{
    data->clear();
    if (!IsOpen()) {
        return false;
    }
    QElapsedTimer sinceLast;
    sinceLast.start();
    // The long wait covers the device's time to answer. Once bytes arrive, the limit drops to the
    // short gap that marks the end of a frame.
    int allowedGapMs = kFirstByteWaitMs;
    while (length == 0 || data->size() < length) {
        if (m_port->bytesAvailable() > 0) {
            // With length 10 and 4 bytes already here, at most 6 more are taken; anything beyond
            // stays buffered for the next read.
            const qint64 wanted = length == 0 ? m_port->bytesAvailable() : length - data->size();
            const QByteArray chunk = m_port->read(wanted);
            if (chunk.isEmpty()) {
                break;
            }
            data->append(chunk);
            sinceLast.restart();
            allowedGapMs = kByteGapMs;
            continue;
        }
        // The time left is counted from the last chunk, so a long answer may take far more than
        // 200 ms in total as long as no gap exceeds 30 ms.
        const qint64 remaining = allowedGapMs - sinceLast.elapsed();
        if (remaining <= 0) {
            break;
        }
        if (!m_port->waitForReadyRead(static_cast<int>(remaining))) {
            // A time-out is the normal end of an answer: the loop goes round and stops at the
            // check of the remaining time, keeping what came. Any other error makes the read fail,
            // even after some bytes arrived.
            const bool failed =
                m_port->error() != QSerialPort::TimeoutError && m_port->error() != QSerialPort::NoError;
            m_port->clearError();
            if (failed) {
                qCDebug(lcHardDrvSerial) << "read failed" << m_port->errorString();
                return false;
            }
        }
    }
    return !data->isEmpty();
}

bool HardDrvSerial::Write(const QByteArray& data)
{
    if (!IsOpen()) {
        return false;
    }
    // Leftover input would otherwise be read as the answer to this frame.
    m_port->clear(QSerialPort::AllDirections);
    if (m_rs485) {
        m_port->setDataTerminalReady(false);
        m_port->setRequestToSend(true);
        // Gives the adapter time to switch its driver on before the first byte goes out.
        QThread::msleep(kDirectionSettleMs);
    }
    TfrmFrames::Log(data, TfrmFrames::kDirectionSent);
    bool written = m_port->write(data) == data.size();
    // waitForBytesWritten returns false when nothing is queued, so it is asked only while bytes
    // remain; otherwise a finished write would count as failed.
    written = written && (m_port->bytesToWrite() == 0 || m_port->waitForBytesWritten(kWriteTimeoutMs));
    // Bytes handed to the system may still be leaving the line. The pause must come before the RTS
    // change below, which would cut off the end of the frame.
    QThread::msleep(static_cast<unsigned long>(WriteTailMs(EffectiveBaudRate(m_baudRate, m_rs485))));
    if (m_rs485) {
        // Back to listening, or the adapter would talk over the device's answer.
        m_port->setRequestToSend(false);
        m_port->setDataTerminalReady(true);
    }
    m_port->clearError();
    return written;
}

int HardDrvSerial::FindPorts(SerialPortEntry* entries, int capacity, bool openTest)
{
    if (entries == nullptr) {
        return 0;
    }
    // The cap matches the one-byte port number of an entry. A capacity of zero or less ends the
    // loop at its first check.
    capacity = std::min(capacity, kMaxEntries);
    int count = 0;
    for (const SerialPortRegistry::TPort& port : SerialPortRegistry::ListPorts()) {
        if (count >= capacity) {
            break;
        }
        if (port.description.contains(QLatin1String("Bluetooth"))) {
            continue;
        }
        // A port that another program holds exclusively fails to open and is left out. The probe
        // is closed again before the entry is filled.
        if (openTest) {
            QSerialPort probe;
            probe.setPortName(port.path);
            if (!probe.open(QIODevice::ReadWrite)) {
                continue;
            }
            probe.close();
        }
        // The count rises only for ports that passed the filters, so the filled entries have no
        // gaps.
        SerialPortEntry& entry = entries[count++];
        entry.portNumber = static_cast<uint8_t>(port.number);
        CopyText(entry.portName, sizeof(entry.portName), port.path.toUtf8());
        CopyText(entry.friendlyName, sizeof(entry.friendlyName), port.description.toUtf8());
    }
    return count;
}
