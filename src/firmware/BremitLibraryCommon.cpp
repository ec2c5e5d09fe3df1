/*
 * Makes the HID transport and the timing context that a device session runs on, moves single
 * reports between that transport and raw caller buffers, and swaps the current frame log. Open
 * creates a backend and then a transport over it, and Context hands out the same backend. The
 * backend is shared, so a context taken while it was open keeps it alive after Close, while one
 * taken afterwards carries none.
 */
#include "firmware/BremitLibraryCommon.h"

#include <cstring>

#include <QtCore/QString>

#include "firmware/HardDrvHID.h"
#include "firmware/TfrmFrames.h"

#ifndef BREMIT_VERSION_MAJOR
#define BREMIT_VERSION_MAJOR 1
#define BREMIT_VERSION_MINOR 0
#define BREMIT_VERSION_PATCH 0
#endif

namespace {
constexpr uint16_t kHidReadTimeoutMs = 500;
} // namespace

namespace BremitLibraryCommon {
TDeviceContext Context(const TTiming* timing, std::shared_ptr<THidBackend> hidBackend)
{
    TDeviceContext context;
    if (timing != nullptr) {
        context.timing = *timing;
    } else {
        context.timing.scale = TimeScaleFromEnvironment();
    }
    context.hidBackend = std::move(hidBackend);
    return context;
}

TLibraryHid::TLibraryHid() = default;

TLibraryHid::~TLibraryHid() = default;

void TLibraryHid::SetBackendFactory(std::function<std::shared_ptr<THidBackend>()> factory)
{
    m_backendFactory = std::move(factory);
}

void TLibraryHid::SetTimingOverride(const TTiming* timing)
{
    m_hasTimingOverride = timing != nullptr;
    // A copy is kept, so the caller's object need not outlive this call. Null goes back to the
    // environment's time scale.
    m_timingOverride = timing != nullptr ? *timing : TTiming{};
}

TDeviceContext TLibraryHid::Context() const
{
    return BremitLibraryCommon::Context(m_hasTimingOverride ? &m_timingOverride : nullptr, m_backend);
}

bool TLibraryHid::Open()
{
    // The old transport goes first, so a failed Open leaves Hid() null.
    m_hid.reset();
    m_backend = m_backendFactory ? m_backendFactory() : CreateHidapiBackend();
    if (m_backend == nullptr) {
        return false;
    }
    m_hid = std::make_unique<HardDrvHID>(m_backend, Context().timing);
    m_hid->SetReadTimeoutMs(kHidReadTimeoutMs);
    return true;
}

void TLibraryHid::Close()
{
    m_hid.reset();
    m_backend.reset();
}

QByteArray VersionText()
{
    // Version 1, 0, 0 gives "1.00.00".
    return QStringLiteral("%1.%2.%3")
        .arg(BREMIT_VERSION_MAJOR)
        .arg(BREMIT_VERSION_MINOR, 2, 10, QLatin1Char('0'))
        .arg(BREMIT_VERSION_PATCH, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

// The buffer and the count are written only on success.
bool ReadReport(HardDrvHID* hid, uint8_t* buffer, int maxLength, int* count)
{
    if (hid == nullptr || buffer == nullptr || count == nullptr || maxLength <= 0) {
        return false;
    }
    QByteArray data;
    if (!hid->Read(&data, maxLength)) {
        return false;
    }
    std::memcpy(buffer, data.constData(), static_cast<size_t>(data.size()));
    *count = static_cast<int>(data.size());
    return true;
}

bool WriteReport(HardDrvHID* hid, const uint8_t* buffer, int length)
{
    // Zero length passes as an empty report. A negative one must not reach QByteArray, which would
    // then look for a terminating zero.
    if (hid == nullptr || buffer == nullptr || length < 0) {
        return false;
    }
    return hid->Write(QByteArray(reinterpret_cast<const char*>(buffer), length));
}

void ReplaceFrameLog(std::unique_ptr<TfrmFrames>& frames, bool save, const char* folder)
{
    // Cleared before the log is destroyed, so the current pointer never refers to a dead object.
    TfrmFrames::SetCurrent(nullptr);
    if (frames != nullptr && save) {
        static_cast<void>(frames->SaveLog());
    }
    frames.reset();
    if (folder != nullptr) {
        frames = std::make_unique<TfrmFrames>(QString::fromUtf8(folder));
        TfrmFrames::SetCurrent(frames.get());
    }
}
} // namespace BremitLibraryCommon
