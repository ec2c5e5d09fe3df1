// A firmware-update library that talks to no device: every export is scripted by the test through
// FakeBremit.h. Built once per generation, and once without the export named by FAKE_BREMIT_OMIT.

#include "FakeBremit.h"

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "firmware/BremitDll.h"

// C linkage keeps each symbol name unmangled, so a lookup by plain name finds it, and default
// visibility keeps it exported even when the library is built with hidden symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
struct Port
{
    int number;
    std::string path;
    std::string friendly;
};

// Guards all the state below, because the control functions may run on one thread while an export
// runs or waits on another. It is not recursive: an export that locks it must let go before it
// enters Call, which locks it again.
std::mutex s_mutex;
std::condition_variable s_released;
std::map<std::string, int> s_results;
std::map<std::string, int> s_counts;
std::string s_calls;
// Name of the export whose next call is to wait; empty when no hold is set.
std::string s_hold;
bool s_held = false;
bool s_release = false;
std::vector<Port> s_ports;
std::string s_lastOpenPath;
int s_lastPort = -1;
int s_lastOpenDeviceId = -1;
// Backs the pointers that FakeBremitCalls and FakeBremitLastOpenPath return. Both write to it, so
// a caller must copy one text before it asks for the next.
std::string s_text;

// Records the call, waits at a hold and answers the scripted result (1 unless scripted).
int Call(const char* name, int fallback = 1)
{
    std::unique_lock<std::mutex> lock(s_mutex);
    // Counted and logged before a possible wait, so a test sees the held call while it is still
    // waiting. Two calls give a log such as "BremitInit,BremitOpen", with no comma at the front.
    ++s_counts[name];
    if (!s_calls.empty()) {
        s_calls += ',';
    }
    s_calls += name;
    if (s_hold == name) {
        // The hold is used up by the call that meets it, so later calls of the same export pass
        // straight through.
        s_hold.clear();
        s_held = true;
        // Clears a release left from before, which means a release counts only once the call is
        // waiting. A test therefore waits for FakeBremitIsHeld before it calls FakeBremitRelease.
        s_release = false;
        // The wait gives up the mutex, so the control functions keep working meanwhile. The
        // predicate keeps a spurious wake-up from ending the hold.
        s_released.wait(lock, [] { return s_release; });
        s_held = false;
    }
    // Looked up after the wait, so a result scripted while the call is held is the one it returns.
    // An export with no script answers its own fallback.
    const auto found = s_results.find(name);
    return found != s_results.end() ? found->second : fallback;
}

// Fills a fixed-size field and leaves it zero-terminated, cutting what does not fit: "COM10" in a
// 4-byte field becomes "COM" and a zero. The size must be at least 1, because size - 1 is
// unsigned.
void CopyText(char* field, size_t size, const std::string& text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}
} // namespace

FAKE_EXPORT void FakeBremitReset()
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    s_results.clear();
    s_counts.clear();
    s_calls.clear();
    s_hold.clear();
    s_ports.clear();
    s_lastOpenPath.clear();
    s_lastPort = -1;
    s_lastOpenDeviceId = -1;
}

FAKE_EXPORT void FakeBremitSetResult(const char* name, int result)
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    // Kept as int and narrowed by the export that returns it: 256 scripted for BremitGetError,
    // which answers a uint8_t, arrives as 0.
    s_results[name] = result;
}

FAKE_EXPORT void FakeBremitHold(const char* name)
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    s_hold = name;
}

FAKE_EXPORT void FakeBremitRelease()
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    s_release = true;
    s_released.notify_all();
}

FAKE_EXPORT int FakeBremitIsHeld()
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    return s_held ? 1 : 0;
}

FAKE_EXPORT int FakeBremitCallCount(const char* name)
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    const auto found = s_counts.find(name);
    return found != s_counts.end() ? found->second : 0;
}

FAKE_EXPORT const char* FakeBremitCalls()
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    s_text = s_calls;
    return s_text.c_str();
}

FAKE_EXPORT void FakeBremitAddPort(int number, const char* path, const char* friendlyName)
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    s_ports.push_back({number, path, friendlyName});
}

FAKE_EXPORT void FakeBremitClearPorts()
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    s_ports.clear();
}

FAKE_EXPORT const char* FakeBremitLastOpenPath()
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    s_text = s_lastOpenPath;
    return s_text.c_str();
}

FAKE_EXPORT int FakeBremitLastPort()
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    return s_lastPort;
}

FAKE_EXPORT int FakeBremitLastOpenDeviceId()
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    return s_lastOpenDeviceId;
}

// The library's exports. -----------------------------------------------------------------------------

FAKE_EXPORT bool BremitEnterAppMode(uint32_t, uint32_t) noexcept { return Call("BremitEnterAppMode") != 0; }
FAKE_EXPORT bool BremitEnterBootloaderMode(uint32_t, uint32_t) noexcept
{
    return Call("BremitEnterBootloaderMode") != 0;
}
FAKE_EXPORT bool BremitEraseMemory() noexcept { return Call("BremitEraseMemory") != 0; }
FAKE_EXPORT int16_t BremitGetBootloaderID(int16_t) noexcept
{
    return static_cast<int16_t>(Call("BremitGetBootloaderID", 0x80));
}
FAKE_EXPORT int16_t BremitGetBootloaderIDFromFirmwareFile() noexcept
{
    return static_cast<int16_t>(Call("BremitGetBootloaderIDFromFirmwareFile", 0));
}
FAKE_EXPORT int BremitGetDeviceList(HidDeviceEntry*) noexcept { return Call("BremitGetDeviceList", 0); }
FAKE_EXPORT const char* BremitGetDeviceName(int16_t) noexcept
{
    // Called only to record the call and honour a hold; the text is fixed, so a scripted result
    // has no effect here.
    Call("BremitGetDeviceName");
    return "";
}
FAKE_EXPORT const char* BremitGetDllVersion() noexcept
{
    Call("BremitGetDllVersion");
    return "9.99.99";
}
FAKE_EXPORT uint8_t BremitGetError() noexcept { return static_cast<uint8_t>(Call("BremitGetError", 0)); }
FAKE_EXPORT int16_t BremitGetFirmwareVersion() noexcept
{
    return static_cast<int16_t>(Call("BremitGetFirmwareVersion", 0));
}
FAKE_EXPORT int16_t BremitGetKarvoIDFromName(const char*) noexcept
{
    return static_cast<int16_t>(Call("BremitGetKarvoIDFromName", 0));
}
FAKE_EXPORT int16_t BremitGetKarvoIDFromBootID(int16_t) noexcept
{
    return static_cast<int16_t>(Call("BremitGetKarvoIDFromBootID", 0));
}
FAKE_EXPORT uint32_t BremitGetSerialNumber() noexcept
{
    return static_cast<uint32_t>(Call("BremitGetSerialNumber", 0));
}
FAKE_EXPORT int BremitGetSerialPortList(SerialPortEntry* entries, uint8_t) noexcept
{
    // Call must finish before the lock below is taken, or the thread would block on its own mutex.
    // It also means ports added or cleared while this export is held appear in the list it then
    // returns. The number returned comes from the ports, not from a scripted result.
    Call("BremitGetSerialPortList");
    const std::lock_guard<std::mutex> lock(s_mutex);
    int count = 0;
    for (const Port& port : s_ports) {
        entries[count].portNumber = static_cast<uint8_t>(port.number);
        CopyText(entries[count].portName, sizeof entries[count].portName, port.path);
        CopyText(entries[count].friendlyName, sizeof entries[count].friendlyName, port.friendly);
        ++count;
    }
    return count;
}
FAKE_EXPORT double BremitGetTimeLeft() noexcept
{
    Call("BremitGetTimeLeft");
    return 0.0;
}
FAKE_EXPORT const char* BremitGetUpdateStepDescription() noexcept
{
    Call("BremitGetUpdateStepDescription");
    return "";
}
FAKE_EXPORT int BremitGetWriteProgress() noexcept { return Call("BremitGetWriteProgress", 0); }
FAKE_EXPORT void BremitHide() noexcept { Call("BremitHide"); }
FAKE_EXPORT bool BremitInit() noexcept { return Call("BremitInit") != 0; }
#if FAKE_BREMIT_GENERATION == 1
// The generations differ in the parameter of this export. With C linkage the symbol name is the
// same for both, so a caller cannot tell them apart by looking it up, and both record the same
// name.
FAKE_EXPORT bool BremitInitBootloaderMode() noexcept { return Call("BremitInitBootloaderMode") != 0; }
#else
FAKE_EXPORT bool BremitInitBootloaderMode(uint8_t) noexcept { return Call("BremitInitBootloaderMode") != 0; }
#endif
FAKE_EXPORT bool BremitIsOpened() noexcept { return Call("BremitIsOpened") != 0; }
FAKE_EXPORT bool BremitIsValidFirmwareFile(int16_t) noexcept
{
    return Call("BremitIsValidFirmwareFile") != 0;
}
FAKE_EXPORT uint8_t BremitOpen(const char* path, uint8_t, int16_t deviceId, const char*) noexcept
{
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        // Stored before Call, so the path and device id can be read while the open is still held.
        // A null path is stored as an empty text, since a std::string cannot be made from null.
        // The inner block ends the lock before Call takes it.
        s_lastOpenPath = path != nullptr ? path : "";
        s_lastOpenDeviceId = deviceId;
    }
    return static_cast<uint8_t>(Call("BremitOpen"));
}
FAKE_EXPORT bool BremitRead(uint8_t*, int, int*) noexcept { return Call("BremitRead", 0) != 0; }
FAKE_EXPORT bool BremitSelectDevice(uint16_t, uint16_t, uint16_t) noexcept
{
    return Call("BremitSelectDevice") != 0;
}
FAKE_EXPORT void BremitSetCommPort(int portNumber) noexcept
{
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        s_lastPort = portNumber;
    }
    Call("BremitSetCommPort");
}
FAKE_EXPORT bool BremitSetSerialNumber(uint32_t) noexcept { return Call("BremitSetSerialNumber") != 0; }
FAKE_EXPORT void BremitShow(BremitProgressCallback, uint32_t) noexcept { Call("BremitShow"); }
FAKE_EXPORT void BremitTerminate() noexcept { Call("BremitTerminate"); }
FAKE_EXPORT bool BremitVerifyFirmwareUpdate() noexcept { return Call("BremitVerifyFirmwareUpdate") != 0; }
FAKE_EXPORT bool BremitWaitDeviceListChange() noexcept { return Call("BremitWaitDeviceListChange", 0) != 0; }
FAKE_EXPORT bool BremitWriteMemory() noexcept { return Call("BremitWriteMemory") != 0; }
#ifndef FAKE_BREMIT_OMIT_WRITE
// With FAKE_BREMIT_OMIT_WRITE defined the symbol does not exist at all, so looking it up fails,
// which is different from an export that answers false.
FAKE_EXPORT bool BremitWrite(const uint8_t*, int) noexcept { return Call("BremitWrite") != 0; }
#endif
FAKE_EXPORT bool BremitWriteProgramSize(uint32_t) noexcept { return Call("BremitWriteProgramSize") != 0; }
