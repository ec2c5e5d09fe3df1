// The models whose bootloader is a USB HID device: reached on a serial port while their application
// runs, told there (function 100) to restart into the HID bootloader, then erased and programmed with
// 64-byte reports of an Intel HEX image, and reset back to the application on the serial port. The
// bootloader does not answer erase and program reports, so after each a device query must be answered:
// a bootloader that went silent has not done its work. Runs on the caller's thread.
#pragma once

#include <memory>

#include "firmware/FirmwareFile.h"
#include "firmware/HardDrvHID.h"
#include "firmware/TProtocolKarvo.h"
#include "firmware/TSerialFamily.h"

class TUsbHidModel : public TSerialFamily
{
public:
    TUsbHidModel(TDeviceContext context, uint16_t deviceId, uint16_t bootloaderId);
    ~TUsbHidModel() override;

    bool EnterBootloaderMode(uint32_t a, uint32_t b) override;
    bool InitBootloaderMode(uint8_t flag) override;
    bool EraseMemory() override;
    bool WriteMemory() override;
    bool WriteProgramSize(uint32_t value) override;
    bool EnterAppMode(uint32_t a, uint32_t b) override;
    uint16_t GetBootloaderIdFromFile() override;
    bool UsesHid() override { return m_usesHid; }
    int OpenFirmwareFile(const QString& path) override;
    bool SelectDevice(uint16_t vendorId, uint16_t productId, uint16_t bootloaderId) override;

    uint16_t GetStartAddress() const { return static_cast<uint16_t>(m_startAddress); }

protected:
    /// The loggers of this kind send programming-complete before erasing.
    void SetCompleteBeforeErase(bool on) { m_completeBeforeErase = on; }
    /// Both protocols address the device with this slave address.
    void SetSlaveAddress(uint8_t address);
    /// A pause after the device is back in its application.
    void SetSettleAfterReturnMs(uint32_t ms) { m_settleAfterReturnMs = ms; }

private:
    FirmwareFile::THexExpectation Expectation() const;
    /// Waits up to 10 s for the HID device list to differ from its length before the restart.
    bool WaitForHidDevice();
    bool Command(uint8_t command);
    /// The bootloader answers a device query: it is alive and has finished what it was told.
    bool BootloaderAnswers();
    void FreeLines();

    std::unique_ptr<HardDrvHID> m_hid;
    std::unique_ptr<TProtocolKarvo> m_karvo;
    FirmwareFile::THexImage m_hex;
    bool m_hasLines = false;
    bool m_usesHid = false;
    bool m_completeBeforeErase = false;
    uint32_t m_settleAfterReturnMs = 0;
    int m_devicesBefore = -1;
};
