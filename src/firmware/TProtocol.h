// Base of the two frame protocols of the firmware-update library: the slave address, the serial
// transport (not owned), the timing of the reply waits and the reading of one reply frame.
#pragma once

#include <cstdint>

#include <QtCore/QByteArray>

#include "firmware/HardDrvSerial.h"
#include "firmware/TClock.h"

namespace FrameCheck {
/// CRC-16/MODBUS appended low byte first.
void AppendCrc(QByteArray& frame);
/// At least `minimum` bytes and the last two are the CRC of the others.
bool HasValidCrc(const QByteArray& frame, int minimum = 4);
} // namespace FrameCheck

class TProtocol
{
public:
    TProtocol(HardDrvSerial* serial, TTiming timing);
    virtual ~TProtocol() = default;
    TProtocol(const TProtocol&) = delete;
    TProtocol& operator=(const TProtocol&) = delete;

    virtual bool Open();
    virtual bool Close();

    uint8_t GetAddress() const { return m_address; }
    void SetAddress(uint8_t address) { m_address = address; }
    HardDrvSerial* Serial() const { return m_serial; }
    const TTiming& Timing() const { return m_timing; }

protected:
    /// Polls the serial transport until a frame comes (returned and logged as received) or `timeoutMs`
    /// pass (empty; logged as no answer). Keeps the caller's events flowing between polls.
    QByteArray ReadReply(int expectedLength, uint32_t timeoutMs);
    /// Writes a frame built without its CRC, after appending it.
    bool SendWithCrc(QByteArray frame);

    HardDrvSerial* m_serial;
    TTiming m_timing;
    uint8_t m_address = 1;
};
