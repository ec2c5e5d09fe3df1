// The data-logger family: updates a logger over its serial bootloader with the Modbus bootloader
// protocol, from the request that sends the running device into its bootloader to the check of the new
// firmware version, over bootloaders older than 1.10 (command register and function-72 frames) and
// newer ones (bootloader sub-commands). The port may come back under another number after a restart;
// the port search then finds the device. Runs on the caller's thread.
#pragma once

#include <cstdint>
#include <memory>

#include "firmware/HardDrvHID.h"
#include "firmware/HardDrvSerial.h"
#include "firmware/TDevice.h"
#include "firmware/TProtocolKarvo.h"
#include "firmware/TProtocolModbus.h"

class TLogger : public TDevice
{
public:
    static constexpr uint16_t kNewBootloaderVersion = 110;
    static constexpr uint16_t kCommandRegister = 1026;
    static constexpr uint16_t kApplicationCommandRegisterLte = 1028;
    static constexpr uint16_t kStatusDone = 2;
    static constexpr uint32_t kRestartDeadlineMs = 100000;
    static constexpr uint32_t kBootCommandTimeoutMs = 10000;
    static constexpr uint32_t kBlockTimeoutMs = 500;
    static constexpr int kBlockAttempts = 5;
    static constexpr int kMaxBootloaderEntries = 4;
    static constexpr uint8_t kFunctionOldBlock = 72;
    static constexpr uint8_t kFunctionProtectedWrite = 71;

    // Bootloader commands written to the command register.
    static constexpr uint16_t kCommandPrepare = 16;
    static constexpr uint16_t kCommandRestart = 18;
    static constexpr uint16_t kCommandEraseFirst = 2;
    static constexpr uint16_t kCommandEraseSecond = 3;
    static constexpr uint16_t kCommandUpdateMemory = 17;
    static constexpr uint16_t kCommandStartApplication = 15;

    TLogger(TDeviceContext context, uint16_t deviceId, uint16_t bootloaderId, uint16_t blockSize);
    ~TLogger() override;

    bool EnterBootloaderMode(uint32_t a, uint32_t b) override;
    bool InitBootloaderMode(uint8_t skipVersion) override;
    bool EraseMemory() override;
    bool WriteMemory() override;
    bool UpdateMemory() override;
    bool WriteProgramSize(uint32_t value) override;
    bool EnterAppMode(uint32_t a, uint32_t b) override;
    bool VerifyFirmwareUpdate() override;
    uint16_t GetBootloaderIdFromFile() override;
    uint16_t GetBootloaderIdFromDevice() override;
    bool UsesHid() override { return false; }
    uint16_t GetDeviceIdFromDevice() override;
    QByteArray GetStepDescription() override;
    int Identify() override;
    int OpenFirmwareFile(const QString& path) override;
    uint32_t GetSerialNumber() override;
    void SetCommPort(uint8_t portNumber) override;
    bool SelectDevice(uint16_t vendorId, uint16_t productId, uint16_t bootloaderId) override;
    bool SetSerialNumber(uint32_t serialNumber) override;

    uint8_t GetCommPort() const { return m_modbus->GetCommPort(); }
    uint16_t GetCommandRegister() const { return m_commandRegister; }
    bool IsSignedImage() const { return m_signedImage; }

protected:
    enum class TSearchResult
    {
        NotFound,
        InBootloader,
        InApplication,
    };

    /// The models whose running application needs the bootloader request more than once.
    void SetRepeatedEntry(bool repeated) { m_repeatedEntry = repeated; }
    /// The models that take their restart commands on another register while the application runs.
    void SetApplicationCommandRegister(uint16_t reg) { m_applicationCommandRegister = reg; }

private:
    bool IdentifyDevice(int mode);
    bool EnterBootloaderOnce(uint32_t a, uint32_t b);
    bool EnterBootloaderRepeated(uint32_t a, uint32_t b);
    bool WaitForBootloader();
    TSearchResult FindDeviceOnPorts();
    bool SendBootloaderId();
    bool SendFirmwareVersion(bool skip);
    bool SendProgramSize();
    bool EraseAll();
    bool EraseOld();
    bool FinishTransfer();
    bool SendBlocks();
    bool SendBlocksOld();
    bool WriteCommand(uint16_t value, int tries);
    bool WriteCommandMultiple(uint16_t value);
    bool ReadCommandStatusDone();
    void AfterBlock(uint64_t* lastBlockAt);
    bool IsNewBootloader() const { return m_bootloaderVersion >= kNewBootloaderVersion; }
    QByteArray Revision() const;
    void FreeImage();

    std::unique_ptr<HardDrvSerial> m_serial;
    std::unique_ptr<HardDrvHID> m_hid;
    std::unique_ptr<TProtocolModbus> m_modbus;
    std::unique_ptr<TProtocolKarvo> m_karvo;
    bool m_signedImage = false;
    uint16_t m_fileBootloaderId = 0;
    uint32_t m_blockOffset = 0;
    int32_t m_blocksSent = 0;
    int32_t m_blockTimeMs = 0;
    uint8_t m_commandFunction = 6;
    uint16_t m_commandRegister = kCommandRegister;
    uint16_t m_applicationCommandRegister = kCommandRegister;
    bool m_repeatedEntry = false;
};
