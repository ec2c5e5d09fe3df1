// What both firmware-update libraries' cores do alike behind their exports: the context given to a
// session, the HID side and how it is made, the version text, HID reports for BremitRead and BremitWrite,
// and the frame log's life.
// Called on the caller's thread, like the exports.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QtCore/QByteArray>

#include "firmware/TDevice.h"

class HardDrvHID;
class TfrmFrames;

namespace BremitLibraryCommon {
/// `timing` when not null, else the system clock scaled by the time-scale environment variable.
TDeviceContext Context(const TTiming* timing, std::shared_ptr<THidBackend> hidBackend);

/// The HID side of a library: the backend factory and timing tests may set, the backend and the transport
/// BremitInit makes, and the context a session is given.
class TLibraryHid
{
public:
    TLibraryHid();
    ~TLibraryHid();

    /// What Open creates the backend with (default: hidapi).
    void SetBackendFactory(std::function<std::shared_ptr<THidBackend>()> factory);
    /// The timing given to sessions (default: the system clock, scaled by the time-scale environment
    /// variable read at each call of Context).
    void SetTimingOverride(const TTiming* timing);
    TDeviceContext Context() const;
    /// Makes the backend and the transport afresh; false, without a transport, when no backend was made.
    bool Open();
    void Close();
    HardDrvHID* Hid() const { return m_hid.get(); }

private:
    std::function<std::shared_ptr<THidBackend>()> m_backendFactory;
    bool m_hasTimingOverride = false;
    TTiming m_timingOverride;
    std::shared_ptr<THidBackend> m_backend;
    std::unique_ptr<HardDrvHID> m_hid;
};

/// "major.minor.release" of the build, minor and release in two digits.
QByteArray VersionText();
/// One input report of the selected device into a caller's buffer.
bool ReadReport(HardDrvHID* hid, uint8_t* buffer, int maxLength, int* count);
bool WriteReport(HardDrvHID* hid, const uint8_t* buffer, int length);
/// Ends the current frame log (saving it when `save`) and, for a folder name, starts a new one.
void ReplaceFrameLog(std::unique_ptr<TfrmFrames>& frames, bool save, const char* folder);
} // namespace BremitLibraryCommon
