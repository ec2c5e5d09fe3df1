// The exported C functions of libBremitDllV2.so. Each one calls the library inside a catch-all: no
// error crosses the boundary.

#include "firmware/BremitCore.h"
#include "firmware/BremitDll.h"

extern "C" {
bool BremitInit(void) noexcept
{
    try {
        return BremitCore::Init();
    } catch (...) {
        return false;
    }
}

void BremitTerminate(void) noexcept
{
    try {
        BremitCore::Terminate();
    } catch (...) {
    }
}

const char* BremitGetDllVersion(void) noexcept
{
    try {
        return BremitCore::GetDllVersion();
    } catch (...) {
        return "";
    }
}

int BremitGetDeviceList(HidDeviceEntry* entries) noexcept
{
    try {
        return BremitCore::GetDeviceList(entries);
    } catch (...) {
        return 0;
    }
}

bool BremitWaitDeviceListChange(void) noexcept
{
    try {
        return BremitCore::WaitDeviceListChange();
    } catch (...) {
        return false;
    }
}

bool BremitRead(uint8_t* buffer, int maxLength, int* count) noexcept
{
    try {
        return BremitCore::Read(buffer, maxLength, count);
    } catch (...) {
        return false;
    }
}

bool BremitWrite(const uint8_t* buffer, int length) noexcept
{
    try {
        return BremitCore::Write(buffer, length);
    } catch (...) {
        return false;
    }
}

int BremitGetSerialPortList(SerialPortEntry* entries, uint8_t openTest) noexcept
{
    try {
        return BremitCore::GetSerialPortList(entries, openTest);
    } catch (...) {
        return 0;
    }
}

int16_t BremitGetKarvoIDFromName(const char* name) noexcept
{
    try {
        return BremitCore::GetKarvoIDFromName(name);
    } catch (...) {
        return 0;
    }
}

int16_t BremitGetKarvoIDFromBootID(int16_t bootloaderId) noexcept
{
    try {
        return BremitCore::GetKarvoIDFromBootID(bootloaderId);
    } catch (...) {
        return 0;
    }
}

const char* BremitGetDeviceName(int16_t deviceId) noexcept
{
    try {
        return BremitCore::GetDeviceName(deviceId);
    } catch (...) {
        return "";
    }
}

int16_t BremitGetBootloaderID(int16_t deviceId) noexcept
{
    try {
        return BremitCore::GetBootloaderID(deviceId);
    } catch (...) {
        return 0;
    }
}

void BremitSetCommPort(int portNumber) noexcept
{
    try {
        BremitCore::SetCommPort(portNumber);
    } catch (...) {
    }
}

uint8_t BremitOpen(const char* firmwarePath, uint8_t unused, int16_t deviceId,
                   const char* frameLogFolder) noexcept
{
    try {
        return BremitCore::Open(firmwarePath, unused, deviceId, frameLogFolder);
    } catch (...) {
        BremitCore::RecoverFromFailure();
        return 0;
    }
}

bool BremitIsOpened(void) noexcept
{
    try {
        return BremitCore::IsOpened();
    } catch (...) {
        return false;
    }
}

uint8_t BremitGetError(void) noexcept
{
    try {
        return BremitCore::GetError();
    } catch (...) {
        return 0;
    }
}

int16_t BremitGetFirmwareVersion(void) noexcept
{
    try {
        return BremitCore::GetFirmwareVersion();
    } catch (...) {
        return 0;
    }
}

int16_t BremitGetBootloaderIDFromFirmwareFile(void) noexcept
{
    try {
        return BremitCore::GetBootloaderIDFromFirmwareFile();
    } catch (...) {
        return 0;
    }
}

bool BremitIsValidFirmwareFile(int16_t deviceId) noexcept
{
    try {
        return BremitCore::IsValidFirmwareFile(deviceId);
    } catch (...) {
        return false;
    }
}

bool BremitEnterBootloaderMode(uint32_t a, uint32_t b) noexcept
{
    try {
        return BremitCore::EnterBootloaderMode(a, b);
    } catch (...) {
        return false;
    }
}

bool BremitSelectDevice(uint16_t vendorId, uint16_t productId, uint16_t bootloaderId) noexcept
{
    try {
        return BremitCore::SelectDevice(vendorId, productId, bootloaderId);
    } catch (...) {
        return false;
    }
}

bool BremitInitBootloaderMode(uint8_t skipVersion) noexcept
{
    try {
        return BremitCore::InitBootloaderMode(skipVersion);
    } catch (...) {
        return false;
    }
}

bool BremitEraseMemory(void) noexcept
{
    try {
        return BremitCore::EraseMemory();
    } catch (...) {
        return false;
    }
}

bool BremitWriteMemory(void) noexcept
{
    try {
        return BremitCore::WriteMemory();
    } catch (...) {
        return false;
    }
}

bool BremitWriteProgramSize(uint32_t value) noexcept
{
    try {
        return BremitCore::WriteProgramSize(value);
    } catch (...) {
        return false;
    }
}

bool BremitEnterAppMode(uint32_t a, uint32_t b) noexcept
{
    try {
        return BremitCore::EnterAppMode(a, b);
    } catch (...) {
        return false;
    }
}

bool BremitVerifyFirmwareUpdate(void) noexcept
{
    try {
        return BremitCore::VerifyFirmwareUpdate();
    } catch (...) {
        return false;
    }
}

uint32_t BremitGetSerialNumber(void) noexcept
{
    try {
        return BremitCore::GetSerialNumber();
    } catch (...) {
        return 0;
    }
}

bool BremitSetSerialNumber(uint32_t serialNumber) noexcept
{
    try {
        return BremitCore::SetSerialNumber(serialNumber);
    } catch (...) {
        return false;
    }
}

bool BremitWriteSecondMemory(void) noexcept
{
    try {
        return BremitCore::WriteSecondMemory();
    } catch (...) {
        return false;
    }
}

uint8_t BremitGetUpdateStepIndex(void) noexcept
{
    try {
        return BremitCore::GetUpdateStepIndex();
    } catch (...) {
        return 0;
    }
}

const char* BremitGetUpdateStepDescription(void) noexcept
{
    try {
        return BremitCore::GetUpdateStepDescription();
    } catch (...) {
        return "";
    }
}

int BremitGetWriteProgress(void) noexcept
{
    try {
        return BremitCore::GetWriteProgress();
    } catch (...) {
        return 0;
    }
}

double BremitGetTimeLeft(void) noexcept
{
    try {
        return BremitCore::GetTimeLeft();
    } catch (...) {
        return 0.0;
    }
}

void BremitShow(BremitProgressCallback callback, uint32_t user) noexcept
{
    try {
        BremitCore::Show(callback, user);
    } catch (...) {
    }
}

void BremitHide(void) noexcept
{
    try {
        BremitCore::Hide();
    } catch (...) {
    }
}
}
