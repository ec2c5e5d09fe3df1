/*
 * Holds the library-wide state behind the C interface and turns calls into work on one update
 * session, answering false, zero or an empty text when the session or transport they need is
 * absent. Init prepares the HID and serial transports; Open then creates the session, settles the
 * device id and hands over the firmware path; the step functions forward to that session. A failed
 * step closes the serial port but keeps the session, whereas a failed Open frees the session and
 * keeps its error code. The session is given raw pointers to the transports, so Init and Terminate
 * release it before them.
 */
#include "firmware/gen1/BremitGen1Core.h"

#include <algorithm>
#include <cstring>

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include "firmware/BremitLibraryCommon.h"
#include "firmware/FirmwareFile.h"
#include "firmware/HardDrvHID.h"
#include "firmware/HardDrvSerial.h"
#include "firmware/TProtocolModbus.h"
#include "firmware/TfrmFrames.h"
#include "firmware/gen1/DeviceTableGen1.h"
#include "firmware/gen1/TBremitGen1.h"

namespace BremitGen1Core {
namespace {
BremitLibraryCommon::TLibraryHid s_library;
std::unique_ptr<HardDrvSerial> s_serial;
std::unique_ptr<BremitGen1::TBremit> s_session;
std::unique_ptr<TfrmFrames> s_frames;
// Kept after a failed open: without it the caller would read "no error" and go on.
uint8_t s_lastError = BREMIT_ERROR_NONE;

// These buffers back the returned C strings. A pointer holds until the next call of the same
// function replaces its text, so callers must copy what they want to keep.
QByteArray s_versionText;
QByteArray s_deviceNameText;
QByteArray s_stepText;

TDeviceContext Context() { return s_library.Context(); }

// Zero without a session, which falls below every version limit in the device table.
uint16_t SessionVersion() { return s_session != nullptr ? s_session->GetFileVersion() : 0; }
} // namespace

void SetHidBackendFactory(std::function<std::shared_ptr<THidBackend>()> factory)
{
    s_library.SetBackendFactory(std::move(factory));
}

void SetTimingOverride(const TTiming* timing) { s_library.SetTimingOverride(timing); }

bool Init()
{
    s_session.reset();
    s_lastError = BREMIT_ERROR_NONE;
    s_serial.reset();
    // The serial transport is created only after the HID side has opened. After a failure it stays
    // null, and Open, GetSerialPortList and GetBootloaderID answer zero.
    if (!s_library.Open()) {
        return false;
    }
    s_serial = std::make_unique<HardDrvSerial>();
    return true;
}

void Terminate()
{
    s_session.reset();
    BremitLibraryCommon::ReplaceFrameLog(s_frames, true, nullptr);
    s_serial.reset();
    s_library.Close();
}

const char* GetDllVersion()
{
    s_versionText = BremitLibraryCommon::VersionText();
    return s_versionText.constData();
}

int GetDeviceList(HidDeviceEntry* entries)
{
    if (s_library.Hid() == nullptr || entries == nullptr) {
        return 0;
    }
    s_library.Hid()->Refresh();
    const QList<THidDeviceInfo>& devices = s_library.Hid()->GetDevices();
    // The caller's array must have room for BREMIT_MAX_LIST_ENTRIES entries; further devices are
    // left out.
    const int count = std::min<int>(static_cast<int>(devices.size()), BREMIT_MAX_LIST_ENTRIES);
    for (int i = 0; i < count; ++i) {
        const THidDeviceInfo& device = devices.at(i);
        HidDeviceEntry entry = MakeHidEntry(device);
        // Every device's release number is taken for a bootloader id; a name is written only when found.
        const uint16_t id = DeviceTableGen1::FindIdByBootloaderId(device.releaseNumber);
        if (const char* name = DeviceTableGen1::GetName(id)) {
            // Copies at most one character less than the field holds; the last byte stays as
            // MakeHidEntry left it.
            std::strncpy(entry.modelName, name, sizeof(entry.modelName) - 1);
        }
        entries[i] = entry;
    }
    return count;
}

bool WaitDeviceListChange()
{
    if (s_library.Hid() == nullptr || s_session == nullptr || !s_session->UsesHid()) {
        return false;
    }
    s_library.Hid()->SetWaitEnabled(true);
    return s_library.Hid()->WaitDeviceListChange();
}

bool Read(uint8_t* buffer, int maxLength, int* count)
{
    return BremitLibraryCommon::ReadReport(s_library.Hid(), buffer, maxLength, count);
}

bool Write(const uint8_t* buffer, int length)
{
    return BremitLibraryCommon::WriteReport(s_library.Hid(), buffer, length);
}

int GetSerialPortList(SerialPortEntry* entries, uint8_t openTest)
{
    if (s_serial == nullptr) {
        return 0;
    }
    return HardDrvSerial::FindPorts(entries, BREMIT_MAX_LIST_ENTRIES, openTest == 1);
}

int16_t GetKarvoIDFromName(const char* name)
{
    if (name == nullptr) {
        return 0;
    }
    return static_cast<int16_t>(DeviceTableGen1::FindIdByName(QByteArray(name), SessionVersion()));
}

int16_t GetKarvoIDFromBootID(int16_t bootloaderId)
{
    return static_cast<int16_t>(DeviceTableGen1::FindIdByBootloaderId(static_cast<uint16_t>(bootloaderId)));
}

const char* GetDeviceName(int16_t deviceId)
{
    // Cleared first, so an unknown id or an absent session yields an empty text, neither null nor
    // the previous name.
    s_deviceNameText.clear();
    if (s_session != nullptr) {
        if (const char* name = DeviceTableGen1::GetName(static_cast<uint16_t>(deviceId))) {
            s_deviceNameText = name;
        }
    }
    return s_deviceNameText.constData();
}

int16_t GetBootloaderID(int16_t deviceId)
{
    if (s_serial == nullptr) {
        return 0;
    }
    // A given device id is looked up with the session's firmware version: id 2 gives 39 from
    // version 301 on, and 24 below that or without a session. Id 0 asks for the bootloader id to
    // be identified instead.
    if (deviceId != 0) {
        return static_cast<int16_t>(
            DeviceTableGen1::GetBootloaderId(static_cast<uint16_t>(deviceId), SessionVersion()));
    }
    if (s_session != nullptr) {
        return static_cast<int16_t>(s_session->IdentifyBootloaderId());
    }
    // Works before Open: a temporary session on the serial port alone, with no HID transport, does
    // the identification and is destroyed on return.
    BremitGen1::TBremit probe(Context(), s_serial.get(), nullptr);
    return static_cast<int16_t>(probe.IdentifyBootloaderId());
}

void SetCommPort(int portNumber)
{
    if (s_serial != nullptr) {
        // Clamped before the cast: 300 becomes 255, where the cast alone would give 44, and -1
        // becomes 0.
        s_serial->SetCommPort(static_cast<uint8_t>(std::clamp(portNumber, 0, 255)));
    }
}

uint8_t Open(const char* firmwarePath, uint8_t /*unused*/, int16_t deviceId, const char* frameLogFolder)
{
    if (s_library.Hid() == nullptr || s_serial == nullptr) {
        return 0;
    }
    BremitLibraryCommon::ReplaceFrameLog(s_frames, false, frameLogFolder);
    // A second Open reuses the session of the first; if it fails, that session is freed too.
    if (s_session == nullptr) {
        s_session = std::make_unique<BremitGen1::TBremit>(Context(), s_serial.get(), s_library.Hid());
    }
    auto id = static_cast<uint16_t>(deviceId);
    // Id 0 asks for detection: the identified bootloader id is mapped to a device id. An unknown
    // one maps to 0, which goes to the session's Open as it is.
    if (id == 0) {
        id = DeviceTableGen1::FindIdByBootloaderId(s_session->IdentifyBootloaderId());
    }
    // Names are 8-bit texts: a name that is not UTF-8 is opened by its bytes.
    const QString path = FirmwareFile::PathFromNative(firmwarePath);
    s_lastError = static_cast<uint8_t>(s_session->Open(path, id));
    if (s_lastError == BREMIT_ERROR_NONE) {
        return 1;
    }
    s_session.reset();
    return 0;
}

bool IsOpened() { return s_session != nullptr; }

uint8_t GetError() { return s_session != nullptr ? s_session->GetError() : s_lastError; }

int16_t GetFirmwareVersion() { return static_cast<int16_t>(SessionVersion()); }

int16_t GetBootloaderIDFromFirmwareFile()
{
    return s_session != nullptr ? static_cast<int16_t>(s_session->GetFileBootloaderId()) : int16_t{0};
}

bool IsValidFirmwareFile(int16_t /*deviceId*/)
{
    return s_session != nullptr && s_session->IsValidFirmwareFile();
}

namespace {
/// The result of a step; a failed one releases the serial port (and its lock), so that the device can be
/// listed and opened again when it comes back.
bool StepResult(bool ok)
{
    if (!ok && s_serial != nullptr) {
        s_serial->Close();
    }
    return ok;
}
} // namespace

bool EnterBootloaderMode(uint32_t a, uint32_t b)
{
    return s_session != nullptr && s_serial != nullptr && StepResult(s_session->EnterBootloaderMode(a, b));
}

bool SelectDevice(uint16_t vendorId, uint16_t productId, uint16_t bootloaderId)
{
    return s_session != nullptr && StepResult(s_session->SelectDevice(vendorId, productId, bootloaderId));
}

bool InitBootloaderMode() { return s_session != nullptr && StepResult(s_session->InitBootloaderMode(0)); }

bool EraseMemory() { return s_session != nullptr && StepResult(s_session->EraseMemory()); }

bool WriteMemory() { return s_session != nullptr && StepResult(s_session->WriteMemory()); }

bool WriteProgramSize(uint32_t value)
{
    return s_session != nullptr && StepResult(s_session->WriteProgramSize(value));
}

bool EnterAppMode(uint32_t a, uint32_t b)
{
    return s_session != nullptr && StepResult(s_session->EnterAppMode(a, b));
}

bool VerifyFirmwareUpdate() { return s_session != nullptr && StepResult(s_session->VerifyFirmwareUpdate()); }

uint32_t GetSerialNumber() { return s_session != nullptr ? s_session->GetSerialNumber() : 0; }

bool SetSerialNumber(uint32_t serialNumber)
{
    // Unlike the update steps, a failure here leaves the serial port open.
    return s_session != nullptr && s_session->SetSerialNumber(serialNumber);
}

uint8_t GetUpdateStepIndex() { return s_session != nullptr ? s_session->GetStepIndex() : uint8_t{0}; }

const char* GetUpdateStepDescription()
{
    // Kept in the static buffer because a pointer into a temporary would dangle after the return.
    s_stepText = s_session != nullptr ? s_session->GetStepDescription() : QByteArray();
    return s_stepText.constData();
}

int GetWriteProgress() { return s_session != nullptr ? s_session->GetProgressPercent() : 0; }

double GetTimeLeft() { return s_session != nullptr ? s_session->GetTimeLeft() : 0.0; }

void Show(BremitProgressCallback callback, uint32_t user)
{
    if (s_session != nullptr) {
        s_session->Show(callback, user);
    }
}

void Hide()
{
    if (s_session != nullptr) {
        s_session->Hide();
    }
}

void RecoverFromFailure()
{
    // Set so that GetError reports a failure once the session is gone; the update steps then
    // return false until another Open succeeds.
    s_lastError = BREMIT_ERROR_FILE;
    s_session.reset();
}
} // namespace BremitGen1Core
