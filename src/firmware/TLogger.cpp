#include "firmware/TLogger.h"

#include <algorithm>

#include <QtCore/QLoggingCategory>

#include "firmware/FirmwareFile.h"

namespace {
Q_LOGGING_CATEGORY(lcLogger, "orvalis.firmware.logger", QtInfoMsg)

constexpr uint32_t kIdentifyRetryWaitMs = 15000;
constexpr uint32_t kCommandExchangeMs = 1500;
constexpr uint32_t kEraseOldWaitMs = 6000;
constexpr uint32_t kEraseOldEstimateMs = 12000;
constexpr uint32_t kUpdateMemoryWaitMs = 60000;
constexpr uint32_t kOldBlockReplyMs = 5000;
constexpr uint32_t kAfterOldBlocksMs = 5000;
constexpr uint32_t kBetweenEntriesMs = 3000;
constexpr uint32_t kBlockPauseMs = 10;
constexpr int kOldBlockReplyBytes = 10;
constexpr int kPumpEveryBlocks = 10;
constexpr int kIdentifyTries = 3;
constexpr int kRestartTries = 3;
constexpr int kSerialRounds = 3;
constexpr int kMaxSearchPorts = BREMIT_MAX_LIST_ENTRIES;
constexpr uint32_t kReadLimit = 1u << 20;

QByteArray Big16(uint16_t value)
{
    QByteArray bytes;
    bytes.append(static_cast<char>(value >> 8)).append(static_cast<char>(value & 0xFF));
    return bytes;
}

QByteArray Big32(uint32_t value) { return Big16(static_cast<uint16_t>(value >> 16)) + Big16(value & 0xFFFF); }

/// The first four characters of a text as a number in `base`; 0 when they are not one.
uint16_t LeadingNumber(const QByteArray& text, int base)
{
    if (text.size() < 4) {
        return 0;
    }
    bool ok = false;
    const uint value = text.left(4).toUInt(&ok, base);
    return ok && value <= 0xFFFF ? static_cast<uint16_t>(value) : 0;
}
} // namespace

TLogger::TLogger(TDeviceContext context, uint16_t deviceId, uint16_t bootloaderId, uint16_t blockSize)
    : TDevice(std::move(context))
    , m_serial(std::make_unique<HardDrvSerial>())
    , m_hid(std::make_unique<HardDrvHID>(m_context.hidBackend, m_context.timing))
    , m_modbus(std::make_unique<TProtocolModbus>(m_serial.get(), m_context.timing))
    , m_karvo(std::make_unique<TProtocolKarvo>(m_serial.get(), m_hid.get(), m_context.timing))
{
    m_deviceId = deviceId;
    m_bootloaderId = bootloaderId;
    m_blockSize = blockSize;
    m_addressUnit = 1;
    m_startAddress = 0x1C00;
    m_bootWaitMs = 15000;
    m_appWaitMs = 70000;
    m_serialHighRegister = 0;
    m_serialLowRegister = 1;
}

TLogger::~TLogger()
{
    // Protocols first: they point at the transports.
    m_karvo.reset();
    m_modbus.reset();
    m_hid.reset();
    m_serial.reset();
}

QByteArray TLogger::Revision() const { return m_modbus->Identification().texts[2]; }

void TLogger::FreeImage()
{
    m_image.clear();
    m_image.squeeze();
}

bool TLogger::WriteCommand(uint16_t value, int tries)
{
    return m_modbus->WriteRegister(m_commandFunction, m_commandRegister, false, tries, value);
}

bool TLogger::WriteCommandMultiple(uint16_t value)
{
    return m_modbus->WriteRegisters(16, m_commandRegister, false, 1, {value});
}

bool TLogger::ReadCommandStatusDone()
{
    uint16_t status = 0;
    return m_modbus->ReadRegister(3, m_commandRegister, &status) && status == kStatusDone;
}

bool TLogger::IdentifyDevice(int mode)
{
    const int tries = mode == 0 ? 1 : kIdentifyTries;
    for (int attempt = 1; attempt <= tries; ++attempt) {
        if (m_modbus->Identify()) {
            m_inBootloader = m_modbus->Identification().texts[1].contains("BOOTLOADER");
            return true;
        }
        if (attempt < tries && mode == 1) {
            StartTimedWait(kIdentifyRetryWaitMs, kIdentifyRetryWaitMs);
        }
    }
    return false;
}

uint16_t TLogger::GetBootloaderIdFromDevice()
{
    return LeadingNumber(m_modbus->Identification().texts[1], 16);
}

uint16_t TLogger::GetDeviceIdFromDevice() { return LeadingNumber(m_modbus->Identification().texts[3], 10); }

bool TLogger::EnterBootloaderMode(uint32_t a, uint32_t b)
{
    return m_repeatedEntry ? EnterBootloaderRepeated(a, b) : EnterBootloaderOnce(a, b);
}

bool TLogger::EnterBootloaderOnce(uint32_t a, uint32_t b)
{
    BeginStep(BREMIT_STEP_ENTER_BOOTLOADER);
    if (GetCommPort() != 0) {
        m_modbus->Close();
        if (!m_modbus->Open()) {
            m_error = BREMIT_ERROR_PORT;
            return false;
        }
    }
    if (!IdentifyDevice(m_modbus->HasIdentification() ? 0 : 1)) {
        m_error = BREMIT_ERROR_NO_DEVICE;
        m_modbus->Close();
        return false;
    }
    m_bootloaderId = GetBootloaderIdFromDevice();
    if (m_inBootloader) {
        m_bootloaderVersion = DigitsToNumber(Revision());
        return true;
    }
    m_appVersion = DigitsToNumber(Revision());
    if (!m_modbus->RequestBootloader(a, b)) {
        m_error = BREMIT_ERROR_NO_DEVICE;
        return false;
    }
    return WaitForBootloader();
}

bool TLogger::EnterBootloaderRepeated(uint32_t a, uint32_t b)
{
    // The application may answer the request and restart into itself; ask again, a bounded number of times.
    for (int entry = 0; entry < kMaxBootloaderEntries; ++entry) {
        m_commandRegister = m_applicationCommandRegister;
        BeginStep(BREMIT_STEP_ENTER_BOOTLOADER);
        if (GetCommPort() != 0 && !m_modbus->Open()) {
            m_error = BREMIT_ERROR_PORT;
            return false;
        }
        if (!IdentifyDevice(m_modbus->HasIdentification() ? 0 : 1)) {
            m_error = BREMIT_ERROR_NO_DEVICE;
            m_modbus->Close();
            return false;
        }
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
        static_cast<void>(WaitForBootloader());
        m_context.timing.clock->Sleep(m_context.timing.Wait(kBetweenEntriesMs));
    }
    m_error = BREMIT_ERROR_NO_RETURN;
    m_modbus->Close();
    return false;
}

bool TLogger::WaitForBootloader()
{
    TClock& clock = *m_context.timing.clock;
    for (int attempt = 1; attempt <= kRestartTries; ++attempt) {
        SetTry(static_cast<uint8_t>(attempt));
        StartTimedWait(1000, 19000);
        if (!WriteCommand(kCommandPrepare, 1)) {
            continue;
        }
        static_cast<void>(WriteCommand(kCommandRestart, 1)); // the device may restart before it answers
        const uint64_t deadline = clock.NowMs() + m_context.timing.Wait(kRestartDeadlineMs);
        while (clock.NowMs() < deadline) {
            m_modbus->Close();
            StartTimedWait(m_bootWaitMs, m_bootWaitMs);
            if (m_modbus->Open()) {
                if (IdentifyDevice(0) && m_inBootloader) {
                    m_bootloaderVersion = DigitsToNumber(Revision());
                    m_error = BREMIT_ERROR_NONE;
                    return true;
                }
                continue;
            }
            if (FindDeviceOnPorts() == TSearchResult::InBootloader) {
                m_bootloaderVersion = DigitsToNumber(Revision());
                m_error = BREMIT_ERROR_NONE;
                return true;
            }
        }
    }
    m_modbus->Close();
    m_error = BREMIT_ERROR_NO_RETURN;
    return false;
}

TLogger::TSearchResult TLogger::FindDeviceOnPorts()
{
    std::vector<SerialPortEntry> ports(kMaxSearchPorts);
    const int count = m_modbus->FindPorts(ports.data(), kMaxSearchPorts, false);
    if (count == 0) {
        return TSearchResult::NotFound;
    }
    m_error = BREMIT_ERROR_PORT;
    const uint8_t ownPort = GetCommPort();
    for (int i = 0; i < count; ++i) {
        m_modbus->Close();
        m_modbus->SetCommPort(ports[static_cast<size_t>(i)].portNumber);
        if (!m_modbus->Open()) {
            continue;
        }
        m_error = BREMIT_ERROR_NO_DEVICE;
        if (IdentifyDevice(1) && GetBootloaderIdFromDevice() == m_bootloaderId) {
            qCDebug(lcLogger) << "device found on port" << ports[static_cast<size_t>(i)].portName;
            return m_inBootloader ? TSearchResult::InBootloader : TSearchResult::InApplication;
        }
        m_modbus->Close();
    }
    // Not found: the device's own port stays the one to try again.
    m_modbus->SetCommPort(ownPort);
    return TSearchResult::NotFound;
}

bool TLogger::InitBootloaderMode(uint8_t skipVersion)
{
    if (!IsNewBootloader()) {
        return true;
    }
    if (!WriteCommandMultiple(kCommandPrepare)) {
        return false;
    }
    return SendBootloaderId() && SendFirmwareVersion(skipVersion == 1) && SendProgramSize();
}

bool TLogger::SendBootloaderId()
{
    StartTimedWait(kCommandExchangeMs, kCommandExchangeMs);
    const uint16_t id = m_signedImage ? m_bootloaderId : m_fileBootloaderId;
    return m_modbus->BootCommand(1, Big16(id), m_context.timing.Timeout(kBootCommandTimeoutMs), 0, nullptr) ==
           TProtocolModbus::kStatusOk;
}

bool TLogger::SendFirmwareVersion(bool skip)
{
    if (m_fileVersion < 100 || m_signedImage || skip) {
        return true;
    }
    StartTimedWait(kCommandExchangeMs, kCommandExchangeMs);
    return m_modbus->BootCommand(2, Big16(m_fileVersion), m_context.timing.Timeout(kBootCommandTimeoutMs), 0,
                                 nullptr) == TProtocolModbus::kStatusOk;
}

bool TLogger::SendProgramSize()
{
    StartTimedWait(kCommandExchangeMs, kCommandExchangeMs);
    return m_modbus->BootCommand(3, Big32(m_imageLength), m_context.timing.Timeout(kBootCommandTimeoutMs), 0,
                                 nullptr) == TProtocolModbus::kStatusOk;
}

bool TLogger::EraseMemory()
{
    BeginStep(BREMIT_STEP_ERASE);
    return IsNewBootloader() ? EraseAll() : EraseOld();
}

bool TLogger::EraseAll()
{
    StartTimedWait(kCommandExchangeMs, kCommandExchangeMs);
    return m_modbus->BootCommand(0, {}, m_context.timing.Timeout(kBootCommandTimeoutMs), 0, nullptr) ==
           TProtocolModbus::kStatusOk;
}

bool TLogger::EraseOld()
{
    if (!WriteCommand(kCommandEraseFirst, 3)) {
        return false;
    }
    StartTimedWait(kEraseOldWaitMs, kEraseOldEstimateMs);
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

bool TLogger::WriteMemory() { return IsNewBootloader() ? SendBlocks() : SendBlocksOld(); }

void TLogger::AfterBlock(uint64_t* lastBlockAt)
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
    m_context.timing.clock->Sleep(m_context.timing.Wait(kBlockPauseMs));
}

bool TLogger::SendBlocks()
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
        const QByteArray data = Big32(m_blockOffset) + Big16(static_cast<uint16_t>(bytes.size())) + bytes;
        bool delivered = false;
        // Only an answer that names this block's sub-command counts: anything else may mean it was lost.
        for (int attempt = 0; attempt < kBlockAttempts && !delivered; ++attempt) {
            delivered = m_modbus->BootCommand(4, data, m_context.timing.Timeout(kBlockTimeoutMs), 7,
                                              nullptr) == TProtocolModbus::kStatusOk;
            if (!delivered) {
                TSystemClock::PumpEvents();
            }
        }
        if (!delivered) {
            qCDebug(lcLogger) << "block not delivered at" << m_blockOffset;
            return false;
        }
        m_blockOffset += static_cast<uint32_t>(bytes.size());
        AfterBlock(&lastBlockAt);
    }
    return true;
}

bool TLogger::SendBlocksOld()
{
    m_blockOffset = 0;
    m_blocksSent = 0;
    BeginStep(BREMIT_STEP_WRITE);
    bool sent = m_payloadLength > 0 && !m_image.isEmpty() && m_blockSize > 0;
    uint64_t lastBlockAt = MillisecondsNow();
    while (sent && m_blockOffset < m_payloadLength) {
        const QByteArray bytes =
            FirmwareFile::PayloadBlock(m_image, m_payloadLength, m_blockOffset, m_blockSize);
        const QByteArray data = Big32(m_blockOffset) + Big16(static_cast<uint16_t>(bytes.size())) + bytes;
        QByteArray reply;
        // The answer comes back on the serial port the frame went out on.
        if (bytes.isEmpty() || !m_karvo->SendFrame(kFunctionOldBlock, data) ||
            !m_karvo->ReadFrameReply(kFunctionOldBlock, kOldBlockReplyBytes,
                                     m_context.timing.Timeout(kOldBlockReplyMs), &reply)) {
            return false;
        }
        m_blockOffset += static_cast<uint32_t>(bytes.size());
        AfterBlock(&lastBlockAt);
    }
    if (sent) {
        m_context.timing.clock->Sleep(m_context.timing.Wait(kAfterOldBlocksMs));
        if (UpdateMemory()) {
            return true;
        }
    }
    FreeImage();
    m_karvo->Close();
    return false;
}

bool TLogger::UpdateMemory()
{
    BeginStep(BREMIT_STEP_UPDATE_MEMORY);
    if (!WriteCommand(kCommandUpdateMemory, 3)) {
        return false;
    }
    StartTimedWait(kUpdateMemoryWaitMs, kUpdateMemoryWaitMs);
    return ReadCommandStatusDone();
}

bool TLogger::WriteProgramSize(uint32_t /*value*/)
{
    if (!IsNewBootloader()) {
        return true;
    }
    return FinishTransfer();
}

bool TLogger::FinishTransfer()
{
    BeginStep(BREMIT_STEP_TEST_FIRMWARE);
    StartTimedWait(kCommandExchangeMs, kCommandExchangeMs);
    return m_modbus->BootCommand(5, {}, m_context.timing.Timeout(kBootCommandTimeoutMs), 0, nullptr) ==
           TProtocolModbus::kStatusOk;
}

bool TLogger::EnterAppMode(uint32_t /*a*/, uint32_t /*b*/)
{
    TClock& clock = *m_context.timing.clock;
    BeginStep(BREMIT_STEP_ENTER_APPLICATION);
    for (int attempt = 1; attempt <= kRestartTries; ++attempt) {
        SetTry(static_cast<uint8_t>(attempt));
        if (IsNewBootloader() && !WriteCommandMultiple(kCommandStartApplication)) {
            continue;
        }
        BeginStep(BREMIT_STEP_ENTER_APPLICATION);
        if (IsNewBootloader()) {
            static_cast<void>(WriteCommandMultiple(kCommandRestart));
        } else {
            static_cast<void>(WriteCommand(kCommandRestart, 1));
        }
        const uint64_t deadline = clock.NowMs() + m_context.timing.Wait(kRestartDeadlineMs);
        while (clock.NowMs() < deadline) {
            m_modbus->Close();
            StartTimedWait(m_appWaitMs, m_appWaitMs);
            if (m_modbus->Open()) {
                if (IdentifyDevice(1) && !m_inBootloader) {
                    m_appVersion = DigitsToNumber(Revision());
                    m_error = BREMIT_ERROR_NONE;
                    return true;
                }
                continue;
            }
            // The port went: the application may be back under another one.
            if (FindDeviceOnPorts() == TSearchResult::InApplication) {
                m_appVersion = DigitsToNumber(Revision());
                m_error = BREMIT_ERROR_NONE;
                return true;
            }
        }
    }
    m_modbus->Close();
    m_error = BREMIT_ERROR_NO_RETURN;
    return false;
}

bool TLogger::VerifyFirmwareUpdate()
{
    if (DigitsToNumber(Revision()) != m_fileVersion) {
        m_modbus->Close();
        return false;
    }
    SetTiming(m_estimateMs.load(), m_estimateMs.load());
    if (HasProgressThread()) {
        ReportProgress();
    }
    m_modbus->Close();
    FreeImage();
    return true;
}

int TLogger::OpenFirmwareFile(const QString& path)
{
    QByteArray image;
    m_error =
        static_cast<uint8_t>(FirmwareFile::ReadFile(path, FirmwareFile::kCbinSuffix, kReadLimit, &image));
    FirmwareFile::TCbinHeader header;
    if (m_error == BREMIT_ERROR_NONE) {
        m_error = static_cast<uint8_t>(FirmwareFile::CheckCbin(image, m_bootloaderId, true, &header));
    }
    if (m_error != BREMIT_ERROR_NONE) {
        FreeImage();
        return m_error;
    }
    m_image = image;
    m_imageLength = static_cast<uint32_t>(image.size());
    m_signedImage = header.marked;
    m_payloadLength = header.payloadLength;
    m_fileVersion = header.version;
    m_fileBootloaderId = header.marked ? 0 : header.bootloaderId;
    m_blockCount = FirmwareFile::BlockCount(m_payloadLength, m_blockSize);
    return m_error;
}

uint16_t TLogger::GetBootloaderIdFromFile()
{
    if (m_image.isEmpty()) {
        return 0;
    }
    return m_signedImage ? m_bootloaderId : m_fileBootloaderId;
}

QByteArray TLogger::GetStepDescription()
{
    if (m_image.isEmpty()) {
        return {};
    }
    return StepText(GetStepIndex(), GetTryCount());
}

int TLogger::Identify()
{
    if (GetCommPort() == 0 || m_modbus->IsOpen() || !m_modbus->Open()) {
        return 0;
    }
    const bool identified = m_modbus->Identify();
    m_modbus->Close();
    return identified ? 1 : 0;
}

uint32_t TLogger::GetSerialNumber()
{
    if (GetCommPort() == 0 || !m_modbus->Open()) {
        return 0;
    }
    for (int round = 0; round < kSerialRounds; ++round) {
        uint16_t high = 0;
        uint16_t low = 0;
        if (m_modbus->ReadRegister(3, m_serialHighRegister, &high) &&
            m_modbus->ReadRegister(3, m_serialLowRegister, &low)) {
            return (static_cast<uint32_t>(high) << 16) | low;
        }
    }
    return 0;
}

bool TLogger::SetSerialNumber(uint32_t serialNumber)
{
    if (GetCommPort() == 0 || !m_modbus->Open()) {
        return false;
    }
    for (int round = 0; round < kSerialRounds; ++round) {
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

void TLogger::SetCommPort(uint8_t portNumber) { m_modbus->SetCommPort(portNumber); }

bool TLogger::SelectDevice(uint16_t vendorId, uint16_t productId, uint16_t bootloaderId)
{
    if (m_hid == nullptr) {
        return false;
    }
    m_hid->SetSelection(vendorId, productId, bootloaderId);
    return true;
}
