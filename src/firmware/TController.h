// The panel-controller family: its bootloader is reached over Modbus like the other serial families but
// speaks a message protocol of its own over function 43 (numbered commands with a polled status, an
// image description, 128-byte blocks sent as broadcasts, and a list of blocks to send again). Its
// firmware file is the .cbin variant with a 16-byte header and a CRC-16/ARC. Runs on the caller's thread.
#pragma once

#include "firmware/TSerialFamily.h"

class TController : public TSerialFamily
{
public:
    static constexpr uint16_t kBlockBytes = 128;
    static constexpr uint32_t kBlockBase = 0x80000;
    static constexpr qint64 kReadLimit = 0x72000;

    // Message types.
    static constexpr uint8_t kTypeImage = 2;
    static constexpr uint8_t kTypeResendList = 4;
    static constexpr uint8_t kTypeCommand = 5;
    static constexpr uint8_t kTypeStatus = 6;
    static constexpr uint8_t kTypeBlock = 8;
    static constexpr uint8_t kTypeModel = 101;

    // Commands and the status values.
    static constexpr uint16_t kCommandStart = 1;
    static constexpr uint16_t kCommandBootloader = 2;
    static constexpr uint16_t kCommandCheck = 4;
    static constexpr uint16_t kCommandUpdate = 6;
    static constexpr uint16_t kReportedUpdate = 7;
    static constexpr uint16_t kCommandErase = 8;
    static constexpr uint8_t kStatusDone = 0;
    static constexpr uint8_t kStatusBusy = 3;
    static constexpr uint8_t kStatusBusyToo = 255;

    TController(TDeviceContext context, uint16_t deviceId, uint16_t bootloaderId);

    bool EnterBootloaderMode(uint32_t a, uint32_t b) override;
    bool InitBootloaderMode(uint8_t flag) override;
    bool EraseMemory() override;
    bool WriteMemory() override;
    bool UpdateMemory() override;
    /// Runs the memory update.
    bool WriteProgramSize(uint32_t value) override;
    bool EnterAppMode(uint32_t a, uint32_t b) override;
    int OpenFirmwareFile(const QString& path) override;

    uint16_t GetImageCrc() const { return m_imageCrc; }
    /// The block numbers of a resend-list answer: the count (the low byte of its 2-byte field) limited to
    /// the numbers the answer holds, and only those inside an image of `blockCount` blocks.
    static QList<uint16_t> ParseResendList(const QByteArray& answer, uint32_t blockCount);

protected:
    bool SendRestartToBootloader() override;
    bool SendMessage(uint8_t type, const QByteArray& data, QByteArray* answer = nullptr);
    bool SendCommand(uint16_t command);
    /// False when unanswered; a status for another command than the one asked reads as busy.
    bool QueryStatus(uint8_t* status);
    /// Polls the status up to `polls` times, `pauseMs` apart, until it is neither busy value; true only
    /// for a finished command.
    bool PollStatus(int polls, uint32_t pauseMs);

private:
    bool WriteBlock(uint32_t block);
    bool WriteBlocksBroadcast(const QList<uint16_t>& blocks);
    void BroadcastPause();
    uint32_t ImageBlocks() const;

    uint16_t m_imageCrc = 0;
    uint16_t m_lastCommand = 0;
};

class TQ40M12 : public TController
{
public:
    TQ40M12(TDeviceContext context, uint16_t deviceId);
    /// The controller's preparation, then the model's own message.
    bool InitBootloaderMode(uint8_t flag) override;
};
