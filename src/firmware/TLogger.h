// The data-logger family: updates a logger over its serial bootloader with the Modbus bootloader
// protocol, from the request that sends the running device into its bootloader to the check of the new
// firmware version, over bootloaders older than 1.10 (command register and function-72 frames) and
// newer ones (bootloader sub-commands). The port may come back under another number after a restart;
// the port search then finds the device. Runs on the caller's thread.
#pragma once

#include <cstdint>
#include <memory>

#include "firmware/HardDrvHID.h"
#include "firmware/TProtocolKarvo.h"
#include "firmware/TSerialFamily.h"

class TLogger : public TSerialFamily
{
public:
    static constexpr uint16_t kCommandRegister = 1026;
    static constexpr uint16_t kApplicationCommandRegisterLte = 1028;
    static constexpr uint32_t kBlockTimeoutMs = 500;
    static constexpr int kMaxBootloaderEntries = 4;
    static constexpr uint8_t kFunctionOldBlock = 72;

    // Bootloader commands of the older bootloaders, written to the command register.
    static constexpr uint16_t kCommandEraseFirst = 2;
    static constexpr uint16_t kCommandEraseSecond = 3;

    TLogger(TDeviceContext context, uint16_t deviceId, uint16_t bootloaderId, uint16_t blockSize);
    ~TLogger() override;

    bool EnterBootloaderMode(uint32_t a, uint32_t b) override;
    bool InitBootloaderMode(uint8_t skipVersion) override;
    bool EraseMemory() override;
    bool WriteMemory() override;
    bool WriteProgramSize(uint32_t value) override;
    bool EnterAppMode(uint32_t a, uint32_t b) override;
    uint16_t GetBootloaderIdFromFile() override;
    int OpenFirmwareFile(const QString& path) override;
    bool SelectDevice(uint16_t vendorId, uint16_t productId, uint16_t bootloaderId) override;

    bool IsSignedImage() const { return m_signedImage; }

protected:
    /// The models whose running application needs the bootloader request more than once.
    void SetRepeatedEntry(bool repeated) { m_repeatedEntry = repeated; }
    /// The models that take their restart commands on another register while the application runs.
    void SetApplicationCommandRegister(uint16_t reg) { m_applicationCommandRegister = reg; }

    /// The restart goes to the command register in use, which the repeated entry switches.
    bool SendRestartToBootloader() override;

private:
    bool EnterBootloaderRepeated(uint32_t a, uint32_t b);
    bool SendLoggerBootloaderId();
    bool EraseOld();
    bool SendBlocksOld();
    bool WriteCommand(uint16_t value, int tries);
    using TSerialFamily::WriteCommand;

    std::unique_ptr<HardDrvHID> m_hid;
    std::unique_ptr<TProtocolKarvo> m_karvo;
    bool m_signedImage = false;
    uint16_t m_applicationCommandRegister = kCommandRegister;
    bool m_repeatedEntry = false;
};
