// The update session: made by the first successful open, it chooses the device class for the device id
// (identifying the device first for id 0), creates the device object and lets it read and check the
// firmware file. The device object belongs to the library's state; the session fills it.
#pragma once

#include <cstdint>
#include <memory>

#include <QtCore/QString>

#include "firmware/TDevice.h"

class TBremit
{
public:
    static constexpr uint32_t kSessionBaudRate = 6789;
    static constexpr uint16_t kProbeDeviceId = 512;

    TBremit(uint8_t portNumber, TDeviceContext context);

    /// (Re)opens the session with a file: replaces `device` (none when the id has no class: error 18) and
    /// reads the file through it. The error is kept in GetError (and the device's).
    void Open(const QString& path, uint16_t deviceId, std::unique_ptr<TDevice>& device);

    /// A new device object of the class for the id, with its model's constants; null when none.
    static std::unique_ptr<TDevice> CreateDevice(uint16_t deviceId, const TDeviceContext& context);

    uint8_t GetError() const { return m_error; }
    uint8_t GetCommPort() const { return m_portNumber; }
    void SetCommPort(uint8_t portNumber) { m_portNumber = portNumber; }
    uint16_t GetFileVersion() const { return m_fileVersion; }
    uint32_t GetImageLength() const { return m_imageLength; }

private:
    TDeviceContext m_context;
    uint8_t m_error = 0;
    uint8_t m_portNumber = 0;
    uint16_t m_fileVersion = 0;
    uint32_t m_imageLength = 0;
};
