/*
 * Drives a serial firmware update step by step and keeps the state those steps share: the image,
 * the file and device ids, the versions, and the block counters. A file is opened and checked
 * against the bootloader id, the device is restarted into its bootloader, and sub-commands then
 * carry the ids, sizes and payload blocks. Restart loops reopen the port and identify the device
 * again, searching the other ports when its own does not open. The version and mode checks use the
 * texts of the last successful identification, so an identification has to come before them.
 * Failing steps return false, and several also set m_error.
 */
#include "firmware/TSerialFamily.h"

#include <vector>

#include <QtCore/QLoggingCategory>

#include "firmware/FirmwareFile.h"

namespace {
Q_LOGGING_CATEGORY(lcSerialFamily, "orvalis.firmware.serialfamily", QtInfoMsg)

constexpr uint32_t kIdentifyRetryWaitMs = 15000;
constexpr uint32_t kUpdateMemoryWaitMs = 60000;
constexpr uint32_t kBlockPauseMs = 10;
constexpr int kPumpEveryBlocks = 10;
constexpr int kIdentifyTries = 3;
constexpr int kRestartTries = 3;
constexpr int kSerialRounds = 3;
constexpr int kMaxSearchPorts = BREMIT_MAX_LIST_ENTRIES;

/// The first four characters of a text as a number in `base`; 0 when they are not one.
uint16_t LeadingNumber(const QByteArray& text, int base)
{
    // Base 16 turns "1A2B-X" into 0x1A2B, and base 10 turns "0420" into 420. A result of 0
    // therefore means either no id or an id of zero.
    if (text.size() < 4) {
        return 0;
    }
    bool ok = false;
    const uint value = text.left(4).toUInt(&ok, base);
    return ok && value <= 0xFFFF ? static_cast<uint16_t>(value) : 0;
}
} // namespace

// The transport is built before the protocol, which keeps a raw pointer to it. Members initialise
// in declaration order, so m_serial has to stay declared ahead of m_modbus.
TSerialFamily::TSerialFamily(TDeviceContext context, uint16_t deviceId, uint16_t bootloaderId)
    : TDevice(std::move(context))
    , m_serial(std::make_unique<HardDrvSerial>())
    , m_modbus(std::make_unique<TProtocolModbus>(m_serial.get(), m_context.timing))
{
    m_deviceId = deviceId;
    m_bootloaderId = bootloaderId;
    // Defaults for the serial number: high word in register 0, low word in register 1.
    m_serialHighRegister = 0;
    m_serialLowRegister = 1;
}

TSerialFamily::~TSerialFamily()
{
    m_modbus.reset(); // it points at the transport
    m_serial.reset();
}

QByteArray TSerialFamily::Big16(uint16_t value)
{
    QByteArray bytes;
    bytes.append(static_cast<char>(value >> 8)).append(static_cast<char>(value & 0xFF));
    return bytes;
}

// High word first: 0x00012345 becomes the bytes 00 01 23 45.
QByteArray TSerialFamily::Big32(uint32_t value)
{
    return Big16(static_cast<uint16_t>(value >> 16)) + Big16(value & 0xFFFF);
}

// Comes from the stored identification without any traffic, so it describes the device as it last
// answered.
QByteArray TSerialFamily::Revision() const { return m_modbus->Identification().texts[2]; }

void TSerialFamily::FreeImage()
{
    m_image.clear();
    m_image.squeeze();
}

bool TSerialFamily::WriteCommand(uint16_t reg, uint8_t function, uint16_t value, int tries)
{
    return m_modbus->WriteRegister(function, reg, false, tries, value);
}

// Writes a list of one value with function 16, in a single try.
bool TSerialFamily::WriteCommandMultiple(uint16_t value)
{
    return m_modbus->WriteRegisters(kFunctionWriteMultiple, m_commandRegister, false, 1, {value});
}

// The command register is also read back as the status; a failed read counts as not done.
bool TSerialFamily::ReadCommandStatusDone()
{
    uint16_t status = 0;
    return m_modbus->ReadRegister(3, m_commandRegister, &status) && status == kStatusDone;
}

bool TSerialFamily::IdentifyDevice(int mode)
{
    const int tries = mode == 0 ? 1 : kIdentifyTries;
    for (int attempt = 1; attempt <= tries; ++attempt) {
        if (m_modbus->Identify()) {
            // Updated only on success. After a failure it still holds the previous mode, so
            // callers test the return value first.
            m_inBootloader = m_modbus->Identification().texts[1].contains("BOOTLOADER");
            return true;
        }
        // No wait follows the last attempt, so mode 1 waits at most twice, 30 s in total.
        if (attempt < tries && mode == 1) {
            StartTimedWait(kIdentifyRetryWaitMs, kIdentifyRetryWaitMs);
        }
    }
    return false;
}

uint16_t TSerialFamily::GetBootloaderIdFromDevice()
{
    return LeadingNumber(m_modbus->Identification().texts[1], 16);
}

uint16_t TSerialFamily::GetDeviceIdFromDevice()
{
    return LeadingNumber(m_modbus->Identification().texts[3], 10);
}

bool TSerialFamily::EnterBootloader(uint32_t a, uint32_t b, bool closeFirst, uint32_t settleMs, bool request)
{
    BeginStep(BREMIT_STEP_ENTER_BOOTLOADER);
    // Port number 0 skips the opening altogether and goes straight to identification.
    if (GetCommPort() != 0) {
        if (closeFirst) {
            m_modbus->Close();
            if (settleMs > 0) {
                m_context.timing.clock->Sleep(m_context.timing.Wait(settleMs));
            }
        }
        if (!m_modbus->Open()) {
            m_error = BREMIT_ERROR_PORT;
            return false;
        }
    }
    // A device that was identified before gets one attempt; an unknown one gets the three spaced
    // attempts.
    if (!IdentifyDevice(m_modbus->HasIdentification() ? 0 : 1)) {
        m_error = BREMIT_ERROR_NO_DEVICE;
        m_modbus->Close();
        return false;
    }
    // Replaces the id given at construction, so that the file check and the port search compare
    // against the connected device.
    m_bootloaderId = GetBootloaderIdFromDevice();
    // The revision text belongs to whichever program answered, so the mode decides which version
    // field it fills.
    if (m_inBootloader) {
        m_bootloaderVersion = DigitsToNumber(Revision());
        return true;
    }
    m_appVersion = DigitsToNumber(Revision());
    if (request && !m_modbus->RequestBootloader(a, b)) {
        m_error = BREMIT_ERROR_NO_DEVICE;
        return false;
    }
    return WaitForBootloader();
}

bool TSerialFamily::SendRestartToBootloader()
{
    // The restart is sent only once the preparation was accepted; otherwise the caller spends its
    // next try.
    if (!WriteCommand(m_restartRegister, m_commandFunction, kCommandPrepare, 1)) {
        return false;
    }
    // The result is dropped on purpose: whether the restart worked is judged by AwaitRestart,
    // which identifies the device again.
    static_cast<void>(WriteCommand(m_restartRegister, m_commandFunction, kCommandRestart, 1));
    return true;
}

bool TSerialFamily::WaitForBootloader()
{
    for (int attempt = 1; attempt <= kRestartTries; ++attempt) {
        SetTry(static_cast<uint8_t>(attempt));
        StartTimedWait(1000, 19000);
        if (!SendRestartToBootloader()) {
            // A refused preparation skips the 100-second loop but still uses up one of the three
            // tries.
            continue;
        }
        if (AwaitRestart(true, m_bootWaitMs)) {
            return true;
        }
    }
    m_modbus->Close();
    m_error = BREMIT_ERROR_NO_RETURN;
    return false;
}

// On success the port stays open, possibly under a new number, and the version field of the
// reached mode is refreshed.
bool TSerialFamily::AwaitRestart(bool toBootloader, uint32_t waitMs)
{
    TClock& clock = *m_context.timing.clock;
    const uint64_t deadline = clock.NowMs() + m_context.timing.Wait(kRestartDeadlineMs);
    const TSearchResult wanted = toBootloader ? TSearchResult::InBootloader : TSearchResult::InApplication;
    // The deadline is tested only between rounds, so a round begun just before it still runs to
    // its end.
    while (clock.NowMs() < deadline) {
        m_modbus->Close();
        StartTimedWait(waitMs, waitMs);
        bool found = false;
        if (m_modbus->Open()) {
            // Going to the bootloader, one attempt per round is enough because the loop repeats;
            // going to the application, the spaced attempts are used. An answer in the wrong mode
            // leads to another round.
            found = IdentifyDevice(toBootloader ? 0 : 1) && m_inBootloader == toBootloader;
        } else {
            // The port went: the device may be back under another one. A device that is nowhere is not
            // back, whatever the mode it was sent to.
            found = FindDeviceOnPorts() == wanted;
        }
        if (found) {
            const uint16_t version = DigitsToNumber(Revision());
            if (toBootloader) {
                m_bootloaderVersion = version;
            } else {
                m_appVersion = version;
            }
            // Clears what a port search in an earlier round may have left behind.
            m_error = BREMIT_ERROR_NONE;
            return true;
        }
    }
    return false;
}

TSerialFamily::TSearchResult TSerialFamily::FindDeviceOnPorts()
{
    std::vector<SerialPortEntry> ports(kMaxSearchPorts);
    const int count = m_modbus->FindPorts(ports.data(), kMaxSearchPorts, false);
    if (count == 0) {
        // With no ports listed, m_error and the selected port stay as they were.
        return TSearchResult::NotFound;
    }
    // The error narrows as the search proceeds: a port error until some port opens, then no device
    // until a match.
    m_error = BREMIT_ERROR_PORT;
    const uint8_t ownPort = GetCommPort();
    for (int i = 0; i < count; ++i) {
        m_modbus->Close();
        m_modbus->SetCommPort(ports[static_cast<size_t>(i)].portNumber);
        if (!m_modbus->Open()) {
            continue;
        }
        m_error = BREMIT_ERROR_NO_DEVICE;
        // The bootloader id tells this device from others on the bus. Each port that opens but
        // stays silent costs up to 30 s of waits.
        if (IdentifyDevice(1) && GetBootloaderIdFromDevice() == m_bootloaderId) {
            qCDebug(lcSerialFamily) << "device found on port" << ports[static_cast<size_t>(i)].portName;
            if (m_searchClearsError) {
                m_error = BREMIT_ERROR_NONE;
            }
            // The matching port stays open and selected, so the caller can go on talking to the
            // device.
            return m_inBootloader ? TSearchResult::InBootloader : TSearchResult::InApplication;
        }
        m_modbus->Close();
    }
    // Without a match the original port number is selected again, left closed.
    m_modbus->SetCommPort(ownPort);
    return TSearchResult::NotFound;
}

bool TSerialFamily::BootSubCommand(uint8_t subCommand, const QByteArray& data)
{
    StartTimedWait(kCommandExchangeMs, kCommandExchangeMs);
    return m_modbus->BootCommand(subCommand, data, m_context.timing.Timeout(kBootCommandTimeoutMs), 0,
                                 nullptr) == TProtocolModbus::kStatusOk;
}

bool TSerialFamily::SendBootloaderId() { return BootSubCommand(kSubBootloaderId, Big16(m_fileBootloaderId)); }

bool TSerialFamily::SendFirmwareVersion()
{
    // A file version below 100 is not sent, and the step still counts as successful.
    if (m_fileVersion < 100) {
        return true;
    }
    return BootSubCommand(kSubVersion, Big16(m_fileVersion));
}

// Sends the size of the whole file as read, whereas the block loop runs to m_payloadLength.
bool TSerialFamily::SendProgramSize() { return BootSubCommand(kSubImageSize, Big32(m_imageLength)); }

bool TSerialFamily::EraseAll() { return BootSubCommand(kSubErase, {}); }

bool TSerialFamily::FinishTransfer()
{
    BeginStep(BREMIT_STEP_TEST_FIRMWARE);
    return BootSubCommand(kSubFinish, {});
}

// Extrapolates from the latest block alone: with 20 of 100 blocks sent and 50 ms for the last, it
// reports 1000 ms of 5000 ms.
void TSerialFamily::AfterBlock(uint64_t* lastBlockAt)
{
    ++m_blocksSent;
    const uint64_t now = MillisecondsNow();
    m_blockTimeMs = static_cast<int32_t>(now - *lastBlockAt);
    *lastBlockAt = now;
    BeginStep(BREMIT_STEP_WRITE);
    SetTiming(static_cast<uint32_t>(m_blocksSent) * static_cast<uint32_t>(m_blockTimeMs),
              m_blockCount * static_cast<uint32_t>(m_blockTimeMs));
    if (m_blocksSent % kPumpEveryBlocks == 0) {
        TSystemClock::PumpEvents();
    }
    // The pause comes after the timestamp, so it is counted in the next block's time.
    m_context.timing.clock->Sleep(m_context.timing.Wait(kBlockPauseMs));
}

bool TSerialFamily::SendBlocks(uint32_t answerTimeoutMs)
{
    m_blockOffset = 0;
    m_blocksSent = 0;
    BeginStep(BREMIT_STEP_WRITE);
    if (m_image.isEmpty() || m_blockSize == 0) {
        return false;
    }
    uint64_t lastBlockAt = MillisecondsNow();
    while (m_blockOffset < m_payloadLength) {
        const QByteArray bytes =
            FirmwareFile::PayloadBlock(m_image, m_payloadLength, m_blockOffset, m_blockSize);
        if (bytes.isEmpty()) {
            return false;
        }
        // Each block carries a 4-byte offset and a 2-byte length before its data: 128 bytes at
        // offset 256 start with 00 00 01 00 00 80.
        const QByteArray data = Big32(m_blockOffset) + Big16(static_cast<uint16_t>(bytes.size())) + bytes;
        bool delivered = false;
        bool lastMissing = false;
        for (int attempt = 0; attempt < kBlockAttempts && !delivered; ++attempt) {
            const int status =
                m_modbus->BootCommand(kSubBlock, data, m_context.timing.Timeout(answerTimeoutMs), 7, nullptr);
            // An answer for another sub-command right after a lost one: the block arrived, its answer
            // did not.
            delivered =
                status == TProtocolModbus::kStatusOk ||
                (m_lateBlockAnswerCounts && status == TProtocolModbus::kStatusOtherCommand && lastMissing);
            // Set after the test above, so that test sees the previous attempt. A failed attempt
            // followed by an answer for another command counts as delivered; two such answers in a
            // row do not.
            lastMissing = status == TProtocolModbus::kStatusFailed;
            if (!delivered) {
                TSystemClock::PumpEvents();
            }
        }
        if (!delivered) {
            qCDebug(lcSerialFamily) << "block not delivered at" << m_blockOffset;
            return false;
        }
        // Advances by the bytes actually sent, so a block of another length than m_blockSize keeps
        // the offset right.
        m_blockOffset += static_cast<uint32_t>(bytes.size());
        AfterBlock(&lastBlockAt);
    }
    return true;
}

bool TSerialFamily::UpdateMemory()
{
    BeginStep(BREMIT_STEP_UPDATE_MEMORY);
    if (!WriteCommand(m_commandRegister, m_commandFunction, kCommandUpdateMemory, 3)) {
        return false;
    }
    // The status is read once, after the full wait; there is no polling.
    StartTimedWait(kUpdateMemoryWaitMs, kUpdateMemoryWaitMs);
    return ReadCommandStatusDone();
}

bool TSerialFamily::CheckVersionAndFinish()
{
    // Compares the last identification with the file, so the device must have been identified in
    // its application first. A mismatch closes the port.
    if (DigitsToNumber(Revision()) != m_fileVersion) {
        m_modbus->Close();
        return false;
    }
    // Equal elapsed and total times show the progress as complete.
    SetTiming(m_estimateMs.load(), m_estimateMs.load());
    if (HasProgressThread()) {
        ReportProgress();
    }
    return true;
}

bool TSerialFamily::VerifyFirmwareUpdate()
{
    // On a mismatch the image stays loaded; it is freed only after a match.
    if (!CheckVersionAndFinish()) {
        return false;
    }
    m_modbus->Close();
    FreeImage();
    return true;
}

int TSerialFamily::OpenCbin(const QString& path, const char* suffix, qint64 limit)
{
    QByteArray image;
    m_error = static_cast<uint8_t>(FirmwareFile::ReadFile(path, suffix, limit, &image));
    FirmwareFile::TCbinHeader header;
    if (m_error == BREMIT_ERROR_NONE) {
        // Checks against the current m_bootloaderId, which is the device's own once
        // EnterBootloader has identified it.
        m_error = static_cast<uint8_t>(FirmwareFile::CheckCbin(image, m_bootloaderId, false, &header));
    }
    if (m_error != BREMIT_ERROR_NONE) {
        FreeImage();
        return m_error;
    }
    m_image = image;
    m_imageLength = static_cast<uint32_t>(image.size());
    m_payloadLength = header.payloadLength;
    m_fileVersion = header.version;
    m_fileBootloaderId = header.bootloaderId;
    // Uses m_blockSize as it is now, so the family has to set it before a file is opened.
    m_blockCount = FirmwareFile::BlockCount(m_payloadLength, m_blockSize);
    return m_error;
}

int TSerialFamily::OpenFirmwareFile(const QString& path)
{
    return OpenCbin(path, FirmwareFile::kCbinSuffix, FirmwareFile::kReadLimit);
}

// The id field can outlive its file, so an empty image decides that there is none.
uint16_t TSerialFamily::GetBootloaderIdFromFile() { return m_image.isEmpty() ? 0 : m_fileBootloaderId; }

QByteArray TSerialFamily::GetStepDescription()
{
    if (m_image.isEmpty()) {
        return {};
    }
    return StepText(GetStepIndex(), GetTryCount());
}

int TSerialFamily::Identify()
{
    // A port that is already open is left alone and gives 0, so the close below cannot cut off an
    // operation in progress.
    if (GetCommPort() == 0 || m_modbus->IsOpen() || !m_modbus->Open()) {
        return 0;
    }
    const bool identified = m_modbus->Identify();
    m_modbus->Close();
    return identified ? 1 : 0;
}

uint32_t TSerialFamily::GetSerialNumber()
{
    if (GetCommPort() == 0 || !m_modbus->Open()) {
        return 0;
    }
    for (int round = 0; round < kSerialRounds; ++round) {
        uint16_t high = 0;
        uint16_t low = 0;
        // Both halves must be read in the same round; if either fails, both are read again.
        if (m_modbus->ReadRegister(3, m_serialHighRegister, &high) &&
            m_modbus->ReadRegister(3, m_serialLowRegister, &low)) {
            // High 0x0001 and low 0x86A0 give 100000. A failed read also returns 0.
            return (static_cast<uint32_t>(high) << 16) | low;
        }
    }
    return 0;
}

bool TSerialFamily::SetSerialNumber(uint32_t serialNumber)
{
    if (GetCommPort() == 0 || !m_modbus->Open()) {
        return false;
    }
    for (int round = 0; round < kSerialRounds; ++round) {
        // The low word is written only after the high word was accepted, and a failure of either
        // starts the next round with the high word again.
        if (m_modbus->WriteRegister(kFunctionProtectedWrite, m_serialHighRegister, false, 1,
                                    static_cast<uint16_t>(serialNumber >> 16)) &&
            m_modbus->WriteRegister(kFunctionProtectedWrite, m_serialLowRegister, false, 3,
                                    static_cast<uint16_t>(serialNumber & 0xFFFF))) {
            m_modbus->Close();
            return true;
        }
    }
    m_modbus->Close();
    return false;
}

void TSerialFamily::SetCommPort(uint8_t portNumber) { m_modbus->SetCommPort(portNumber); }
