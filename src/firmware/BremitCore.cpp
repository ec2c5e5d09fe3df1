/*
 * Runs one firmware-update session at a time on objects held in namespace variables. Init creates
 * the HID transport, which Open requires; Open then loads the firmware file through the session
 * object and obtains the device object that carries out the update steps. Those steps pass through
 * StepResult, which gives the port back when one fails, and Terminate takes everything down again.
 * Nothing here is locked, so calls must not overlap. Without a session the update functions return
 * false, 0 or an empty text.
 */
#include "firmware/BremitCore.h"

#include <algorithm>
#include <cstring>

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include "firmware/BremitLibraryCommon.h"
#include "firmware/DeviceTable.h"
#include "firmware/FirmwareFile.h"
#include "firmware/HardDrvHID.h"
#include "firmware/HardDrvSerial.h"
#include "firmware/TBremit.h"
#include "firmware/TDevice.h"
#include "firmware/TfrmFrames.h"

namespace BremitCore {
namespace {
BremitLibraryCommon::TLibraryHid s_library;
std::unique_ptr<TBremit> s_session;
std::unique_ptr<TDevice> s_device;
// Outlives the sessions: FreeSession leaves it alone, and only Open and Terminate replace it.
std::unique_ptr<TfrmFrames> s_frames;
// GetError falls back on this while no session exists, because a failed Open frees the very
// objects that knew the reason.
uint8_t s_lastError = BREMIT_ERROR_NONE;
// Kept apart from the session so that a number set before Open reaches the session object Open
// creates.
uint8_t s_commPort = 0;

// Texts handed out stay valid until the next call of the same function.
QByteArray s_versionText;
QByteArray s_deviceNameText;
QByteArray s_stepText;

TDeviceContext Context() { return s_library.Context(); }

/// The device of the open session; null without one.
TDevice* SessionDevice() { return s_session != nullptr ? s_device.get() : nullptr; }

/// The result of a step; a failed one releases the session's port.
bool StepResult(bool ok)
{
    // A successful step leaves the port as it is for the step that follows.
    if (!ok && s_device != nullptr) {
        s_device->ReleasePort();
    }
    return ok;
}

void FreeSession()
{
    s_device.reset(); // ends its progress thread first
    s_session.reset();
}

} // namespace

void SetHidBackendFactory(std::function<std::shared_ptr<THidBackend>()> factory)
{
    s_library.SetBackendFactory(std::move(factory));
}

void SetTimingOverride(const TTiming* timing) { s_library.SetTimingOverride(timing); }

bool Init() { return s_library.Open(); }

void Terminate()
{
    // The order matters: the device and session were built with the library's context, so they
    // must be gone before the library closes.
    FreeSession();
    BremitLibraryCommon::ReplaceFrameLog(s_frames, true, nullptr);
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
    // The caller's array is taken to hold BREMIT_MAX_LIST_ENTRIES entries, so further devices are
    // left out.
    const int count = std::min<int>(static_cast<int>(devices.size()), BREMIT_MAX_LIST_ENTRIES);
    for (int i = 0; i < count; ++i) {
        const THidDeviceInfo& device = devices.at(i);
        HidDeviceEntry entry = MakeHidEntry(device);
        if (device.vendorId == BREMIT_USB_VENDOR_ID) {
            // The release number of the maker's bootloaders is their bootloader id; where models share
            // one, the product name tells them apart.
            const uint16_t id =
                DeviceTable::FindIdByBootloaderId(device.releaseNumber, device.productName.toUtf8());
            if (const char* name = DeviceTable::GetName(id)) {
                // At most 254 bytes are written, with zeros after a shorter name; the field's last
                // byte keeps what MakeHidEntry put there.
                std::strncpy(entry.modelName, name, sizeof(entry.modelName) - 1);
            }
        }
        entries[i] = entry;
    }
    return count;
}

bool WaitDeviceListChange()
{
    TDevice* device = SessionDevice();
    if (s_library.Hid() == nullptr || device == nullptr || !device->UsesHid()) {
        return false;
    }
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
    // Only the value 1 asks for the open test; 2, for example, counts as no.
    return HardDrvSerial::FindPorts(entries, BREMIT_MAX_LIST_ENTRIES, openTest == 1);
}

int16_t GetKarvoIDFromName(const char* name)
{
    if (name == nullptr) {
        return 0;
    }
    return static_cast<int16_t>(DeviceTable::FindIdByName(QByteArray(name)));
}

// Ids are unsigned inside and signed in the interface. An id of 0x9000 is handed out as -28672,
// and casting it back to uint16_t restores it, so callers must not treat a negative id as an
// error.
int16_t GetKarvoIDFromBootID(int16_t bootloaderId)
{
    return static_cast<int16_t>(DeviceTable::FindIdByBootloaderId(static_cast<uint16_t>(bootloaderId)));
}

const char* GetDeviceName(int16_t deviceId)
{
    // Cleared first, so that an unknown id or a missing session gives an empty text and not the
    // name from an earlier call. An empty QByteArray still yields a valid pointer to a terminator.
    s_deviceNameText.clear();
    if (s_session != nullptr) {
        if (const char* name = DeviceTable::GetName(static_cast<uint16_t>(deviceId))) {
            s_deviceNameText = name;
        }
    }
    return s_deviceNameText.constData();
}

int16_t GetBootloaderID(int16_t deviceId)
{
    // Id 0 asks the hardware, which takes an open session and a device that identifies itself. If
    // that device reports no bootloader id, the one its model expects is returned.
    if (deviceId == 0) {
        TDevice* device = SessionDevice();
        if (device == nullptr || device->Identify() != 1) {
            return 0;
        }
        const uint16_t reported = device->GetBootloaderIdFromDevice();
        return static_cast<int16_t>(reported != 0 ? reported : device->GetBootloaderId());
    }
    // Any other id works without a session: a temporary device object is created just to ask what
    // its model expects and is freed on return. An id for which none can be created gives 0.
    const std::unique_ptr<TDevice> device = TBremit::CreateDevice(static_cast<uint16_t>(deviceId), Context());
    return device != nullptr ? static_cast<int16_t>(device->GetBootloaderId()) : int16_t{0};
}

void SetCommPort(int portNumber)
{
    // Values outside the byte are clamped, not wrapped: 300 becomes 255 and -1 becomes 0. The
    // number is then passed to the objects that already exist, since each is given its own.
    s_commPort = static_cast<uint8_t>(std::clamp(portNumber, 0, 255));
    if (s_session != nullptr) {
        s_session->SetCommPort(s_commPort);
    }
    if (s_device != nullptr) {
        s_device->SetCommPort(s_commPort);
    }
}

uint8_t Open(const char* firmwarePath, uint8_t /*unused*/, int16_t deviceId, const char* frameLogFolder)
{
    // Needed even for a device that is updated over a serial port, so Init has to come before Open
    // in every case.
    if (s_library.Hid() == nullptr) {
        return 0;
    }
    BremitLibraryCommon::ReplaceFrameLog(s_frames, false, frameLogFolder);
    // A session that is already open is reused, so another file can be opened without a Terminate
    // in between.
    if (s_session == nullptr) {
        s_session = std::make_unique<TBremit>(s_commPort, Context());
    }
    // Names are 8-bit texts: a name that is not UTF-8 is opened by its bytes.
    const QString path = FirmwareFile::PathFromNative(firmwarePath);
    s_session->Open(path, static_cast<uint16_t>(deviceId), s_device);
    // The device's error takes precedence; the session's is asked only when opening left no
    // device.
    s_lastError = s_device != nullptr ? s_device->GetError() : s_session->GetError();
    if (s_lastError == BREMIT_ERROR_NONE) {
        return 1;
    }
    // A failed reopening also ends the session that existed before. The code was copied to
    // s_lastError above, so it survives this.
    FreeSession();
    return 0;
}

bool IsOpened() { return s_session != nullptr; }

uint8_t GetError()
{
    if (s_session == nullptr) {
        return s_lastError;
    }
    return s_device != nullptr ? s_device->GetError() : s_session->GetError();
}

int16_t GetFirmwareVersion()
{
    return s_session != nullptr ? static_cast<int16_t>(s_session->GetFileVersion()) : int16_t{0};
}

int16_t GetBootloaderIDFromFirmwareFile()
{
    TDevice* device = SessionDevice();
    return device != nullptr ? static_cast<int16_t>(device->GetBootloaderIdFromFile()) : int16_t{0};
}

bool IsValidFirmwareFile(int16_t deviceId)
{
    TDevice* device = SessionDevice();
    if (device == nullptr) {
        return false;
    }
    const uint16_t fileId = device->GetBootloaderIdFromFile();
    if (device->Identify() == 1) {
        // The connected device's own id where it tells one, else the one its model expects.
        const uint16_t reported = device->GetBootloaderIdFromDevice();
        const uint16_t id = reported != 0 ? reported : device->GetBootloaderId();
        // Once the connected device yields an id, that alone decides and the caller's deviceId is
        // ignored.
        if (id != 0) {
            return id == fileId;
        }
    }
    // Reached when no device identified itself or its id is unknown. With deviceId 0 this call
    // tries to identify the device once more. Testing for 0 keeps an unknown id from matching a
    // file whose id is also 0.
    const auto expected = static_cast<uint16_t>(GetBootloaderID(deviceId));
    return expected != 0 && expected == fileId;
}

bool EnterBootloaderMode(uint32_t a, uint32_t b)
{
    TDevice* device = SessionDevice();
    return device != nullptr && StepResult(device->EnterBootloaderMode(a, b));
}

bool SelectDevice(uint16_t vendorId, uint16_t productId, uint16_t bootloaderId)
{
    TDevice* device = SessionDevice();
    if (device == nullptr) {
        return false;
    }
    // Set ahead of the device's own selection, and it stays in force even if that step fails.
    if (s_library.Hid() != nullptr) {
        s_library.Hid()->SetSelection(vendorId, productId,
                                      bootloaderId); // BremitRead and BremitWrite go there too
    }
    return StepResult(device->SelectDevice(vendorId, productId, bootloaderId));
}

bool InitBootloaderMode(uint8_t skipVersion)
{
    TDevice* device = SessionDevice();
    return device != nullptr && StepResult(device->InitBootloaderMode(skipVersion));
}

bool EraseMemory()
{
    TDevice* device = SessionDevice();
    return device != nullptr && StepResult(device->EraseMemory());
}

bool WriteMemory()
{
    TDevice* device = SessionDevice();
    return device != nullptr && StepResult(device->WriteMemory());
}

bool WriteProgramSize(uint32_t value)
{
    TDevice* device = SessionDevice();
    return device != nullptr && StepResult(device->WriteProgramSize(value));
}

bool EnterAppMode(uint32_t a, uint32_t b)
{
    TDevice* device = SessionDevice();
    return device != nullptr && StepResult(device->EnterAppMode(a, b));
}

bool VerifyFirmwareUpdate()
{
    TDevice* device = SessionDevice();
    return device != nullptr && StepResult(device->VerifyFirmwareUpdate());
}

uint32_t GetSerialNumber()
{
    TDevice* device = SessionDevice();
    return device != nullptr ? device->GetSerialNumber() : 0;
}

bool SetSerialNumber(uint32_t serialNumber)
{
    TDevice* device = SessionDevice();
    // The result does not go through StepResult, so a failure here does not release the port.
    return device != nullptr && device->SetSerialNumber(serialNumber);
}

bool WriteSecondMemory()
{
    TDevice* device = SessionDevice();
    return device != nullptr && StepResult(device->WriteSecondMemory());
}

uint8_t GetUpdateStepIndex()
{
    TDevice* device = SessionDevice();
    return device != nullptr ? device->GetStepIndex() : 0;
}

const char* GetUpdateStepDescription()
{
    TDevice* device = SessionDevice();
    // The text is copied into a static variable because the returned pointer must outlive this
    // call.
    s_stepText = device != nullptr ? device->GetStepDescription() : QByteArray();
    return s_stepText.constData();
}

int GetWriteProgress()
{
    TDevice* device = SessionDevice();
    return device != nullptr ? device->GetProgressPercent() : 0;
}

double GetTimeLeft()
{
    TDevice* device = SessionDevice();
    return device != nullptr ? device->GetTimeLeft() : 0.0;
}

void Show(BremitProgressCallback callback, uint32_t user)
{
    if (TDevice* device = SessionDevice()) {
        device->Show(callback, user);
    }
}

void Hide()
{
    if (TDevice* device = SessionDevice()) {
        device->Hide();
    }
}

void RecoverFromFailure()
{
    // Overwrites any older code, so GetError reports this one once the session is gone. The HID
    // transport, frame log and port number stay, so Open can be tried again without another Init.
    s_lastError = BREMIT_ERROR_FILE;
    FreeSession();
}
} // namespace BremitCore
