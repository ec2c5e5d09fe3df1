// The state and the functions behind the C interface of libBremitDll.so, the first generation: one HID
// transport and one serial transport for the whole library, one session, one frame log. The exported
// functions call these inside a catch-all; tests call them directly with a simulated HID backend and
// their own timing. One caller thread at a time, as the C interface requires.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "firmware/BremitDll.h"
#include "firmware/TClock.h"
#include "firmware/THidBackend.h"

namespace BremitGen1Core {
/// What BremitInit creates the HID backend with (default: hidapi) and the timing given to the session
/// (default: the system clock, scaled by the time-scale environment variable read at each open).
void SetHidBackendFactory(std::function<std::shared_ptr<THidBackend>()> factory);
void SetTimingOverride(const TTiming* timing);

bool Init();
void Terminate();
const char* GetDllVersion();
int GetDeviceList(HidDeviceEntry* entries);
bool WaitDeviceListChange();
bool Read(uint8_t* buffer, int maxLength, int* count);
bool Write(const uint8_t* buffer, int length);
int GetSerialPortList(SerialPortEntry* entries, uint8_t openTest);
int16_t GetKarvoIDFromName(const char* name);
int16_t GetKarvoIDFromBootID(int16_t bootloaderId);
const char* GetDeviceName(int16_t deviceId);
int16_t GetBootloaderID(int16_t deviceId);
void SetCommPort(int portNumber);
uint8_t Open(const char* firmwarePath, uint8_t unused, int16_t deviceId, const char* frameLogFolder);
bool IsOpened();
uint8_t GetError();
int16_t GetFirmwareVersion();
int16_t GetBootloaderIDFromFirmwareFile();
bool IsValidFirmwareFile(int16_t deviceId);
bool EnterBootloaderMode(uint32_t a, uint32_t b);
bool SelectDevice(uint16_t vendorId, uint16_t productId, uint16_t bootloaderId);
bool InitBootloaderMode();
bool EraseMemory();
bool WriteMemory();
bool WriteProgramSize(uint32_t value);
bool EnterAppMode(uint32_t a, uint32_t b);
bool VerifyFirmwareUpdate();
uint32_t GetSerialNumber();
bool SetSerialNumber(uint32_t serialNumber);
uint8_t GetUpdateStepIndex();
const char* GetUpdateStepDescription();
int GetWriteProgress();
double GetTimeLeft();
void Show(BremitProgressCallback callback, uint32_t user);
void Hide();

/// After an exception escaped a function: frees the session.
void RecoverFromFailure();
} // namespace BremitGen1Core
