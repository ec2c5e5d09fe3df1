/*
 * Runs the update steps of the loggers over two protocols: Modbus for commands and for the blocks
 * of current bootloaders, and Karvo frames for the blocks of older ones. IsNewBootloader picks the
 * form of a step. OpenFirmwareFile records whether the image is signed, and that decides which
 * bootloader id is announced and whether the version is sent, so a file has to be opened before
 * InitBootloaderMode. All commands use m_commandRegister, which repeated entry switches between
 * application and bootloader.
 */
#include "firmware/TLogger.h"

#include "firmware/FirmwareFile.h"

namespace {
constexpr uint32_t kEraseOldWaitMs = 6000;
constexpr uint32_t kEraseOldEstimateMs = 12000;
constexpr uint32_t kOldBlockReplyMs = 5000;
constexpr uint32_t kAfterOldBlocksMs = 5000;
constexpr uint32_t kBetweenEntriesMs = 3000;
constexpr int kOldBlockReplyBytes = 10;
constexpr uint32_t kReadLimit = 1u << 20;
} // namespace

// The members are built from m_context because the context parameter has been moved into the base
// by then. m_karvo keeps plain pointers to the serial transport and m_hid, so both must exist
// before it and outlive it.
TLogger::TLogger(TDeviceContext context, uint16_t deviceId, uint16_t bootloaderId, uint16_t blockSize)
    : TSerialFamily(std::move(context), deviceId, bootloaderId)
    , m_hid(std::make_unique<HardDrvHID>(m_context.hidBackend, m_context.timing))
    , m_karvo(std::make_unique<TProtocolKarvo>(m_serial.get(), m_hid.get(), m_context.timing))
{
    m_blockSize = blockSize;
    m_addressUnit = 1;
    m_startAddress = 0x1C00;
    m_bootWaitMs = 15000;
    m_appWaitMs = 70000;
    m_commandFunction = 6;
    m_commandRegister = kCommandRegister;
    m_lateBlockAnswerCounts = false;
}

TLogger::~TLogger()
{
    // The protocol first: it points at the transports. The base then frees the Modbus side.
    m_karvo.reset();
    m_hid.reset();
}

bool TLogger::WriteCommand(uint16_t value, int tries)
{
    // Uses the register in force at the time of the call, so the same command can reach the
    // application or the bootloader.
    return WriteCommand(m_commandRegister, m_commandFunction, value, tries);
}

bool TLogger::EnterBootloaderMode(uint32_t a, uint32_t b)
{
    return m_repeatedEntry ? EnterBootloaderRepeated(a, b) : EnterBootloader(a, b, true, 0, true);
}

bool TLogger::EnterBootloaderRepeated(uint32_t a, uint32_t b)
{
    // The application may answer the request and restart into itself; ask again, a bounded number of times.
    for (int entry = 0; entry < kMaxBootloaderEntries; ++entry) {
        // Each round assumes that the application is running and uses its register; the
        // bootloader's is put back only when the device identifies itself as being there.
        m_commandRegister = m_applicationCommandRegister;
        BeginStep(BREMIT_STEP_ENTER_BOOTLOADER);
        // With port number 0 the open is skipped and identification is tried directly.
        if (GetCommPort() != 0 && !m_modbus->Open()) {
            m_error = BREMIT_ERROR_PORT;
            return false;
        }
        if (!IdentifyDevice(m_modbus->HasIdentification() ? 0 : 1)) {
            m_error = BREMIT_ERROR_NO_DEVICE;
            m_modbus->Close();
            return false;
        }
        // The id read from the device replaces the constructor's, and OpenFirmwareFile checks
        // files against it from then on.
        m_bootloaderId = GetBootloaderIdFromDevice();
        if (m_inBootloader) {
            m_bootloaderVersion = DigitsToNumber(Revision());
            m_commandRegister = kCommandRegister;
            return true;
        }
        m_appVersion = DigitsToNumber(Revision());
        if (!m_modbus->RequestBootloader(a, b)) {
            m_error = BREMIT_ERROR_NO_DEVICE;
            return false;
        }
        // The result is dropped because the identification at the top of the next round decides
        // whether the bootloader was reached.
        static_cast<void>(WaitForBootloader());
        m_context.timing.clock->Sleep(m_context.timing.Wait(kBetweenEntriesMs));
    }
    m_error = BREMIT_ERROR_NO_RETURN;
    m_modbus->Close();
    return false;
}

bool TLogger::SendRestartToBootloader()
{
    // Only this command decides the result; if it is refused, the restart is not sent.
    if (!WriteCommand(kCommandPrepare, 1)) {
        return false;
    }
    static_cast<void>(WriteCommand(kCommandRestart, 1)); // the device may restart before it answers
    return true;
}

bool TLogger::InitBootloaderMode(uint8_t skipVersion)
{
    if (!IsNewBootloader()) {
        return true;
    }
    if (!WriteCommandMultiple(kCommandPrepare)) {
        return false;
    }
    // An unsigned image with skipVersion 0 sends id, version and size; a signed one, or
    // skipVersion 1, sends id and size. The first refusal ends the step.
    return SendLoggerBootloaderId() && (m_signedImage || skipVersion == 1 || SendFirmwareVersion()) &&
           SendProgramSize();
}

bool TLogger::SendLoggerBootloaderId()
{
    // A signed image has no id of its own (m_fileBootloaderId is 0), so the device's id is sent in
    // its place.
    return BootSubCommand(kSubBootloaderId, Big16(m_signedImage ? m_bootloaderId : m_fileBootloaderId));
}

bool TLogger::EraseMemory()
{
    BeginStep(BREMIT_STEP_ERASE);
    return IsNewBootloader() ? EraseAll() : EraseOld();
}

bool TLogger::EraseOld()
{
    if (!WriteCommand(kCommandEraseFirst, 3)) {
        return false;
    }
    StartTimedWait(kEraseOldWaitMs, kEraseOldEstimateMs);
    // The second command goes out only when the first is reported done. Each has its own wait of
    // 6000 ms, which makes up the 12000 ms estimate.
    if (!ReadCommandStatusDone() || !WriteCommand(kCommandEraseSecond, 3)) {
        return false;
    }
    Wait(kEraseOldWaitMs);
    if (!ReadCommandStatusDone()) {
        return false;
    }
    SetTiming(m_estimateMs.load(), m_estimateMs.load());
    return true;
}

bool TLogger::WriteMemory() { return IsNewBootloader() ? SendBlocks(kBlockTimeoutMs) : SendBlocksOld(); }

bool TLogger::SendBlocksOld()
{
    m_blockOffset = 0;
    m_blocksSent = 0;
    BeginStep(BREMIT_STEP_WRITE);
    // With nothing to send, the loop is skipped and the method ends in the clean-up at the bottom.
    bool sent = m_payloadLength > 0 && !m_image.isEmpty() && m_blockSize > 0;
    uint64_t lastBlockAt = MillisecondsNow();
    while (sent && m_blockOffset < m_payloadLength) {
        // An empty block is treated as a failure below; otherwise the offset would stop advancing
        // and the loop would not end.
        const QByteArray bytes =
            FirmwareFile::PayloadBlock(m_image, m_payloadLength, m_blockOffset, m_blockSize);
        // Four bytes of offset, two of length, then the data: 240 bytes at offset 480 start with
        // 00 00 01 E0 00 F0 and make 246 bytes.
        const QByteArray data = Big32(m_blockOffset) + Big16(static_cast<uint16_t>(bytes.size())) + bytes;
        QByteArray reply;
        // The answer comes back on the serial port the frame went out on.
        if (bytes.isEmpty() || !m_karvo->SendFrame(kFunctionOldBlock, data) ||
            !m_karvo->ReadFrameReply(kFunctionOldBlock, kOldBlockReplyBytes,
                                     m_context.timing.Timeout(kOldBlockReplyMs), &reply)) {
            return false;
        }
        // Advances by the bytes really sent, so a shorter last block ends the loop at the right
        // place.
        m_blockOffset += static_cast<uint32_t>(bytes.size());
        AfterBlock(&lastBlockAt);
    }
    if (sent) {
        // The device gets a nominal 5000 ms after the last block before UpdateMemory is called.
        m_context.timing.clock->Sleep(m_context.timing.Wait(kAfterOldBlocksMs));
        if (UpdateMemory()) {
            return true;
        }
    }
    // Also reached when UpdateMemory fails: the image is released, so the file must be opened
    // again before another attempt.
    FreeImage();
    m_karvo->Close();
    return false;
}

bool TLogger::WriteProgramSize(uint32_t /*value*/)
{
    if (!IsNewBootloader()) {
        return true;
    }
    return FinishTransfer();
}

bool TLogger::EnterAppMode(uint32_t /*a*/, uint32_t /*b*/)
{
    return EnterApplication([this] {
        // Older bootloaders get no start command, only the restart. The restart's result is
        // dropped in both forms, as the device may restart before it answers.
        if (IsNewBootloader() && !WriteCommandMultiple(kCommandStartApplication)) {
            return false;
        }
        BeginStep(BREMIT_STEP_ENTER_APPLICATION);
        if (IsNewBootloader()) {
            static_cast<void>(WriteCommandMultiple(kCommandRestart));
        } else {
            static_cast<void>(WriteCommand(kCommandRestart, 1));
        }
        return true;
    });
}

int TLogger::OpenFirmwareFile(const QString& path)
{
    QByteArray image;
    // Reads at most 1 MiB (1048576 bytes). The content is checked only if reading succeeded, so
    // the first error is the one returned.
    m_error =
        static_cast<uint8_t>(FirmwareFile::ReadFile(path, FirmwareFile::kCbinSuffix, kReadLimit, &image));
    FirmwareFile::TCbinHeader header;
    if (m_error == BREMIT_ERROR_NONE) {
        m_error = static_cast<uint8_t>(FirmwareFile::CheckCbin(image, m_bootloaderId, true, &header));
    }
    if (m_error != BREMIT_ERROR_NONE) {
        // A file that fails also drops the image loaded before it, so a later step cannot send the
        // old one by mistake.
        FreeImage();
        return m_error;
    }
    m_image = image;
    m_imageLength = static_cast<uint32_t>(image.size());
    m_signedImage = header.marked;
    m_payloadLength = header.payloadLength;
    m_fileVersion = header.version;
    // Stored as 0 for a signed image; SendLoggerBootloaderId and GetBootloaderIdFromFile then use
    // the device's id.
    m_fileBootloaderId = header.marked ? 0 : header.bootloaderId;
    m_blockCount = FirmwareFile::BlockCount(m_payloadLength, m_blockSize);
    return m_error;
}

uint16_t TLogger::GetBootloaderIdFromFile()
{
    // Zero stands for no image loaded. For a signed image the result is the device's id, not one
    // read from the file.
    if (m_image.isEmpty()) {
        return 0;
    }
    return m_signedImage ? m_bootloaderId : m_fileBootloaderId;
}

// True says only that the selection was passed to the HID transport, not that such a device is
// connected.
bool TLogger::SelectDevice(uint16_t vendorId, uint16_t productId, uint16_t bootloaderId)
{
    if (m_hid == nullptr) {
        return false;
    }
    m_hid->SetSelection(vendorId, productId, bootloaderId);
    return true;
}
