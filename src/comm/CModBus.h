// Modbus RTU master over a serial port. One instance for the run, held by the communication unit;
// the port is opened, used and closed on the calling (worker) thread within one operation, one thread
// at a time (a call waits for another thread's call to end).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include <QtCore/QByteArray>
#include <QtCore/QRecursiveMutex>
#include <QtSerialPort/QSerialPort>

#include "comm/LateReplyGuard.h"
#include "comm/ModbusFrame.h"

class CModBus
{
public:
    // Results of Open.
    static constexpr int kOpenOk = 0;
    static constexpr int kOpenFailed = -1;
    static constexpr int kSettingsNotRead = -2;
    static constexpr int kSettingsRefused = -3;

    static constexpr int kAttempts = 3;
    static constexpr int kRtsHoldMs = 100; // RTS stays up this long after a frame is written
    static constexpr int kAttemptPauseMs = 30;
    /// How often a reply wait looks at the abort flag.
    static constexpr int kAbortCheckMs = 50;
    static constexpr int kReplyGapMs = 32;
    static constexpr int kEncapsulatedReplyGapMs = 30;

    CModBus();
    ~CModBus();
    CModBus(const CModBus&) = delete;
    CModBus& operator=(const CModBus&) = delete;

    /// Opens `portName` (a device path) with the settings of the current connection: 0 or a negative
    /// Open result. `dataBits` is not used: the devices always talk 8 data bits.
    [[nodiscard]] int Open(const QByteArray& portName, int baudIndex, int dataBits, int parityIndex,
                           int stopBits, int timeoutMs);
    /// 0 closed; 1 when no port was open or closing failed.
    int Close();
    /// One request with up to three attempts: 0 accepted, 1 failed or function not framed.
    [[nodiscard]] int Request(uint16_t slave, uint16_t function, uint16_t start, uint16_t count,
                              int16_t* data);
    /// The same, carried to a module behind the device by three tunnel bytes after the address.
    [[nodiscard]] int RequestEncapsulated(uint16_t slave, uint8_t tunnel1, uint8_t tunnel2, uint8_t tunnel3,
                                          uint16_t function, uint16_t start, uint16_t count, int16_t* data);

    const TDeviceIdentificationList& GetIdentificationList() const { return m_identification; }
    QByteArray GetIdentificationObject(int index) const;
    /// Cuts retries short; read between attempts, written from any thread.
    void SetAbortFlag(bool abort) { m_abortFlag = abort; }
    /// Status of the last reply (ModbusFrame::kStatus…); callers only need success or failure.
    int GetReplyStatus() const { return m_status; }
    /// The code of the exception the last reply carried; 0 when it was none.
    int GetExceptionCode() const { return m_status == ModbusFrame::kStatusException ? m_exceptionCode : 0; }
    int GetBaudRate() const { return m_baudRate; }
    bool IsOpen() const;

    /// 1200 … 256000 by index 0 … 8; 9600 for any other index.
    static int BaudRateFromIndex(int baudIndex);
    static QSerialPort::Parity ParityFromIndex(int parityIndex);
    static QSerialPort::StopBits StopBitsFromValue(int stopBits);
    /// Milliseconds to wait for the first byte of a reply, beyond the time-out.
    static int GetFirstByteWait(int baudRate);
    /// How long the last character takes to leave the line after the write, before the RTS hold.
    static int TransmitTailMs(int baudRate);

private:
    struct TExchange
    {
        uint16_t slave = 0;
        uint16_t function = 0;
        uint16_t start = 0;
        uint16_t count = 0;
        int16_t* data = nullptr;
        bool encapsulated = false;
        int gapMs = 0;
        int expected = 0; // reply length; negative when the function's reply cannot be framed
    };

    int Exchange(const QByteArray& frame, uint16_t slave, uint16_t function, uint16_t start, uint16_t count,
                 int16_t* data, bool encapsulated);
    /// Waits up to `firstByteMs` for a reply to the request and checks it into m_status; false when no
    /// byte came.
    bool TakeReply(const TExchange& exchange, int firstByteMs);
    void SendFrame(const QByteArray& frame);
    QByteArray ReceiveReply(int expectedLength, int gapMs, int firstByteMs);
    /// Frees the port held; one another thread opened is closed by that thread's end.
    void ReleasePort();

    // Held through every call: the port is neither used by two threads at once nor freed while a
    // thread waits on it.
    QRecursiveMutex m_use;
    std::unique_ptr<QSerialPort> m_port;
    int m_timeoutMs = 0;
    int m_baudRate = 9600;
    int m_status = ModbusFrame::kStatusOk;
    int m_exceptionCode = 0; // of the last exception reply
    TDeviceIdentificationList m_identification;
    LateReplyGuard m_lateReplies;
    QByteArray m_lineName; // the port the owed replies are on
    std::atomic<bool> m_abortFlag{false};
};
