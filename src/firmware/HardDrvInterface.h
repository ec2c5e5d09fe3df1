// The transport of the firmware-update library's protocols: a serial port (HardDrvSerial) or a USB HID
// device (HardDrvHID). One object belongs to one thread at a time.
#pragma once

#include <cstdint>

#include <QtCore/QByteArray>

class HardDrvInterface
{
public:
    virtual ~HardDrvInterface() = default;

    virtual bool Close() = 0;
    virtual bool Open() = 0;
    /// Serial: bytes until `length` came (0: until the line is silent); HID: the next input report, which
    /// must not be longer than `length`. False when nothing came.
    virtual bool Read(QByteArray* data, int length) = 0;
    virtual bool WaitDeviceListChange() = 0;
    virtual bool Write(const QByteArray& data) = 0;

    uint16_t ReadTimeoutMs() const { return m_readTimeoutMs; }
    void SetReadTimeoutMs(uint16_t ms) { m_readTimeoutMs = ms; }
    bool WaitEnabled() const { return m_waitEnabled; }
    void SetWaitEnabled(bool enabled) { m_waitEnabled = enabled; }
    bool IsHid() const { return m_isHid; }

protected:
    explicit HardDrvInterface(bool isHid)
        : m_isHid(isHid)
    {
    }

private:
    uint16_t m_readTimeoutMs = 0;
    bool m_waitEnabled = false;
    bool m_isHid;
};
