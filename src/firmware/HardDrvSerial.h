// The serial transport: a port chosen by its number in the serial port registry, opened with fixed line
// settings, written whole and read with a first-byte wait and an inter-byte gap; optionally drives the
// DTR and RTS lines of an RS485 adapter. Blocking use of QSerialPort: works with or without an event
// loop. The port object lives on the thread that opened it; use one transport from one thread.
#pragma once

#include <cstdint>
#include <memory>

#include <QtCore/QString>

#include "firmware/BremitDll.h"
#include "firmware/HardDrvInterface.h"

class QSerialPort;

class HardDrvSerial : public HardDrvInterface
{
public:
    static constexpr int kFirstByteWaitMs = 200;
    static constexpr int kByteGapMs = 30;
    static constexpr uint32_t kDefaultBaudRate = 115200;
    static constexpr uint32_t kDefaultRs485BaudRate = 128000;

    HardDrvSerial();
    ~HardDrvSerial() override;
    HardDrvSerial(const HardDrvSerial&) = delete;
    HardDrvSerial& operator=(const HardDrvSerial&) = delete;

    bool Close() override;
    /// Opens the port of the port number; true when open (also when it already was).
    bool Open() override;
    bool Read(QByteArray* data, int length) override;
    /// Serial ports have no device list.
    bool WaitDeviceListChange() override { return false; }
    bool Write(const QByteArray& data) override;

    bool IsOpen() const;
    uint8_t GetCommPort() const { return m_portNumber; }
    void SetCommPort(uint8_t portNumber) { m_portNumber = portNumber; }
    uint32_t GetBaudRate() const { return m_baudRate; }
    void SetBaudRate(uint32_t baudRate) { m_baudRate = baudRate; }
    bool GetRs485() const { return m_rs485; }
    void SetRs485(bool rs485) { m_rs485 = rs485; }
    void SetStopBits(uint16_t stopBits) { m_stopBits = stopBits; }
    void SetParity(uint16_t parity) { m_parity = parity; }

    /// The rate the port is opened at: an accepted rate as it is, else 115200 (128000 with RS485).
    static uint32_t EffectiveBaudRate(uint32_t baudRate, bool rs485);
    /// Pause after a write: 8 ms at 1200 baud, 3 at 2400, 2 at 4800, 1 otherwise.
    static int WriteTailMs(uint32_t baudRate);

    /// Fills at most `capacity` entries with the ports of the registry, leaving out those whose description
    /// names Bluetooth and, with `openTest`, those that cannot be opened now. Returns the count.
    static int FindPorts(SerialPortEntry* entries, int capacity, bool openTest);

private:
    std::unique_ptr<QSerialPort> m_port;
    uint8_t m_portNumber = 0;
    uint32_t m_baudRate = 0;
    uint16_t m_stopBits = 0;
    uint16_t m_dataBits = 8;
    uint16_t m_parity = 0;
    bool m_rs485 = false;
};
