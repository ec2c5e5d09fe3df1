// What the serial-bootloader families of I/O modules, IoT devices, controllers and transmitters share:
// the Modbus protocol over one serial transport, identification, the restarts into the bootloader and
// back with their 100-second loops, the port search when a device comes back under another port, the
// block write of the bootloader sub-commands, the version check and the serial-number registers. Each
// family sets its registers and waits and overrides the steps that differ. Runs on the caller's thread.
#pragma once

#include <cstdint>
#include <memory>

#include "firmware/HardDrvSerial.h"
#include "firmware/TDevice.h"
#include "firmware/TProtocolModbus.h"

class TSerialFamily : public TDevice
{
public:
    static constexpr uint16_t kNewBootloaderVersion = 110;
    static constexpr uint32_t kRestartDeadlineMs = 100000;
    static constexpr uint32_t kBootCommandTimeoutMs = 10000;
    static constexpr uint32_t kCommandExchangeMs = 1500;
    static constexpr int kBlockAttempts = 5;
    static constexpr uint8_t kFunctionProtectedWrite = 71;
    static constexpr uint8_t kFunctionWriteMultiple = 16;

    // Values of the command and restart registers.
    static constexpr uint16_t kCommandPrepare = 16;
    static constexpr uint16_t kCommandRestart = 18;
    static constexpr uint16_t kCommandUpdateMemory = 17;
    static constexpr uint16_t kCommandStartApplication = 15;
    static constexpr uint16_t kStatusDone = 2;

    // Bootloader sub-commands.
    static constexpr uint8_t kSubErase = 0;
    static constexpr uint8_t kSubBootloaderId = 1;
    static constexpr uint8_t kSubVersion = 2;
    static constexpr uint8_t kSubImageSize = 3;
    static constexpr uint8_t kSubBlock = 4;
    static constexpr uint8_t kSubFinish = 5;

    TSerialFamily(TDeviceContext context, uint16_t deviceId, uint16_t bootloaderId);
    ~TSerialFamily() override;

    bool UpdateMemory() override;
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
    void ReleasePort() override { m_modbus->Close(); }
    bool SetSerialNumber(uint32_t serialNumber) override;

    uint8_t GetCommPort() const { return m_modbus->GetCommPort(); }
    uint32_t GetBaudRate() const { return m_serial->GetBaudRate(); }
    bool IsRs485() const { return m_serial->GetRs485(); }
    uint16_t GetRestartRegister() const { return m_restartRegister; }
    uint16_t GetCommandRegister() const { return m_commandRegister; }

protected:
    enum class TSearchResult
    {
        NotFound,
        InBootloader,
        InApplication,
    };

    /// One identification (mode 0), or up to 3 with a 15 s wait between them (mode 1) or none (other).
    bool IdentifyDevice(int mode);
    QByteArray Revision() const;
    bool IsNewBootloader() const { return m_bootloaderVersion >= kNewBootloaderVersion; }

    /// Step 1 up to the restart: opens the port (closing it first and settling `settleMs`, if any, when
    /// asked), identifies, takes the device's bootloader id; a device already in its bootloader is accepted.
    /// Otherwise asks for the bootloader (function 101) when `request` is set and waits for it.
    bool EnterBootloader(uint32_t a, uint32_t b, bool closeFirst, uint32_t settleMs, bool request);
    /// Up to 3 tries of the family's restart command and the 100-second loop until the device answers
    /// from its bootloader.
    bool WaitForBootloader();
    /// The family's restart into the bootloader, sent to the running application; false: next try.
    virtual bool SendRestartToBootloader();
    /// Closes, waits `waitMs`, reopens and identifies until the device answers in the wanted mode or
    /// 100 s pass. A port that does not open again is searched for on the others.
    bool AwaitRestart(bool toBootloader, uint32_t waitMs);
    /// Up to 3 tries of `start` (false: next try) and the 100-second loop until the application answers.
    template <typename Start> bool EnterApplication(Start start);
    /// Looks for the device on every port when its own has gone; with `m_searchClearsError` a device of
    /// the same bootloader id found in either mode clears the error.
    TSearchResult FindDeviceOnPorts();

    /// A bootloader sub-command after the usual 1.5 s; true when answered for it.
    bool BootSubCommand(uint8_t subCommand, const QByteArray& data);
    bool SendBootloaderId();
    bool SendFirmwareVersion();
    bool SendProgramSize();
    bool EraseAll();
    bool FinishTransfer();
    /// Step 3: the payload in blocks of sub-command 4, each answered within `answerTimeoutMs`.
    bool SendBlocks(uint32_t answerTimeoutMs);
    void AfterBlock(uint64_t* lastBlockAt);

    bool WriteCommand(uint16_t reg, uint8_t function, uint16_t value, int tries);
    bool WriteCommandMultiple(uint16_t value);
    bool ReadCommandStatusDone();
    /// Reads a .cbin file of at most `limit` bytes and checks it (CRC, bootloader id); no marked images.
    int OpenCbin(const QString& path, const char* suffix, qint64 limit);
    void FreeImage();
    /// The version check of the last identification against the file; the image is freed after it.
    bool CheckVersionAndFinish();

    static QByteArray Big16(uint16_t value);
    static QByteArray Big32(uint32_t value);

    std::unique_ptr<HardDrvSerial> m_serial;
    std::unique_ptr<TProtocolModbus> m_modbus;
    uint16_t m_fileBootloaderId = 0;
    uint32_t m_blockOffset = 0;
    int32_t m_blocksSent = 0;
    int32_t m_blockTimeMs = 0;
    uint8_t m_commandFunction = kFunctionProtectedWrite;
    uint16_t m_commandRegister = 0;
    uint16_t m_restartRegister = 0;
    bool m_searchClearsError = false;
    /// An answer for another sub-command right after a lost block answer counts as the block's.
    bool m_lateBlockAnswerCounts = true;
};

template <typename Start> bool TSerialFamily::EnterApplication(Start start)
{
    BeginStep(BREMIT_STEP_ENTER_APPLICATION);
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SetTry(static_cast<uint8_t>(attempt));
        if (!start()) {
            continue;
        }
        if (AwaitRestart(false, m_appWaitMs)) {
            return true;
        }
    }
    m_modbus->Close();
    m_error = BREMIT_ERROR_NO_RETURN;
    return false;
}
