#include "firmware/TUsbHidModel.h"

#include <QtCore/QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcUsbHid, "orvalis.firmware.usbhid", QtInfoMsg)

constexpr uint32_t kBeforeResetMs = 100;
constexpr uint32_t kAppEstimateExtraMs = 16000;
constexpr uint32_t kEraseWaitMs = 3000;
constexpr uint32_t kListChangeSettleMs = 1000;
constexpr int kRecordTypeEnd = 1;
constexpr uint32_t kFrameLeavesMs = 50;
} // namespace

TUsbHidModel::TUsbHidModel(TDeviceContext context, uint16_t deviceId, uint16_t bootloaderId)
    : TSerialFamily(std::move(context), deviceId, bootloaderId)
    , m_hid(std::make_unique<HardDrvHID>(m_context.hidBackend, m_context.timing))
    , m_karvo(std::make_unique<TProtocolKarvo>(m_serial.get(), m_hid.get(), m_context.timing))
{
}

TUsbHidModel::~TUsbHidModel()
{
    m_karvo.reset(); // it points at both transports
    m_hid.reset();
}

void TUsbHidModel::SetSlaveAddress(uint8_t address)
{
    m_modbus->SetAddress(address);
    m_karvo->SetAddress(address);
}

FirmwareFile::THexExpectation TUsbHidModel::Expectation() const
{
    return {m_deviceId, m_bootloaderId, BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID};
}

void TUsbHidModel::FreeLines()
{
    m_hex = {};
    m_hasLines = false;
    FreeImage();
}

int TUsbHidModel::OpenFirmwareFile(const QString& path)
{
    FreeLines();
    m_imageLength = 0;
    QByteArray text;
    if (FirmwareFile::ReadFile(path, nullptr, FirmwareFile::kReadLimit, &text) != BREMIT_ERROR_NONE) {
        m_error = BREMIT_ERROR_FILE;
        return m_error;
    }
    const QList<QByteArray> lines = FirmwareFile::SplitLines(text);
    FirmwareFile::THexImage hex;
    m_error = static_cast<uint8_t>(FirmwareFile::CheckHexLines(lines, Expectation(), &hex));
    if (m_error == BREMIT_ERROR_FILE || m_error == BREMIT_ERROR_HEX_RECORD) {
        return m_error; // the lines are gone: no later step can use them
    }
    for (const QByteArray& line : lines) {
        m_imageLength += static_cast<uint32_t>(line.size());
    }
    m_hex = hex;
    m_hasLines = true;
    m_image = text; // shows that a file is loaded
    m_blockCount = hex.dataRecords;
    if (hex.hasSignature && hex.signature.marker == 'Z') {
        m_fileVersion = hex.signature.version;
        m_fileBootloaderId = hex.signature.bootloaderId;
    }
    return m_error;
}

uint16_t TUsbHidModel::GetBootloaderIdFromFile()
{
    return m_hex.hasSignature && m_hex.signature.marker == 'Z' ? m_hex.signature.bootloaderId : 0;
}

bool TUsbHidModel::SelectDevice(uint16_t vendorId, uint16_t productId, uint16_t bootloaderId)
{
    m_hid->SetSelection(vendorId, productId, bootloaderId);
    return true;
}

bool TUsbHidModel::EnterBootloaderMode(uint32_t /*a*/, uint32_t /*b*/)
{
    m_usesHid = false;
    // The device may show up as a HID bootloader before the preparation starts to wait for it: the count
    // to compare with is taken before it is told to restart.
    m_hid->Refresh();
    m_devicesBefore = m_hid->GetEntryCount();
    if (GetCommPort() == 0 || !m_karvo->Open()) {
        // Taken to be in its bootloader already: the preparation does not wait for it to show up.
        m_hid->SetWaitEnabled(false);
        return true;
    }
    bool sent = false;
    for (int attempt = 1; attempt <= 3 && !sent; ++attempt) {
        SetTry(static_cast<uint8_t>(attempt));
        sent = m_karvo->SendFrame(TProtocolKarvo::kFunctionRestartHid, QByteArray(3, '\0'));
    }
    SetTry(0);
    TSystemClock::PumpEvents();
    // Wire time, never shortened: closing the port discards what it has not sent yet.
    m_context.timing.clock->Sleep(kFrameLeavesMs);
    return m_karvo->Close() && sent;
}

bool TUsbHidModel::InitBootloaderMode(uint8_t /*flag*/)
{
    m_usesHid = true;
    if (!WaitForHidDevice()) {
        return false;
    }
    StartTimedWait(kListChangeSettleMs, kListChangeSettleMs);
    return m_hasLines && FirmwareFile::CheckSignature(m_hex.signature, Expectation()) == BREMIT_ERROR_NONE;
}

bool TUsbHidModel::WaitForHidDevice()
{
    if (!m_hid->WaitEnabled()) {
        return true; // taken to be in its bootloader already
    }
    if (m_devicesBefore < 0) {
        return m_karvo->WaitDeviceListChange();
    }
    TClock& clock = *m_context.timing.clock;
    const uint64_t end = clock.NowMs() + m_context.timing.Timeout(HardDrvHID::kListChangeWaitMs);
    for (;;) {
        m_hid->Refresh();
        if (m_hid->GetEntryCount() != m_devicesBefore) {
            return true;
        }
        if (clock.NowMs() >= end) {
            return false;
        }
        clock.Sleep(HardDrvHID::kListPollMs);
    }
}

bool TUsbHidModel::Command(uint8_t command)
{
    return m_karvo->HidWrite(QByteArray(1, static_cast<char>(command)));
}

bool TUsbHidModel::BootloaderAnswers()
{
    TBootloaderLayout layout;
    if (!m_karvo->QueryDevice(&layout)) {
        qCDebug(lcUsbHid) << "the bootloader does not answer";
        return false;
    }
    return true;
}

bool TUsbHidModel::EraseMemory()
{
    m_usesHid = true;
    BeginStep(BREMIT_STEP_ERASE);
    if (m_completeBeforeErase && !Command(TProtocolKarvo::kProgramComplete)) {
        return false;
    }
    const bool sent = Command(TProtocolKarvo::kEraseDevice);
    StartTimedWait(kEraseWaitMs, kEraseWaitMs);
    // The bootloader answers no erase: it answers the next query once the memory is erased.
    return sent && BootloaderAnswers();
}

bool TUsbHidModel::WriteMemory()
{
    m_usesHid = true;
    if (!m_hasLines) {
        return false;
    }
    BeginStep(BREMIT_STEP_UPDATE_MEMORY);
    const bool hasEnd = !m_hex.records.isEmpty() && m_hex.records.last().type == kRecordTypeEnd;
    if (!hasEnd) {
        FreeLines(); // without its end the image is incomplete: nothing is programmed
        return false;
    }
    uint64_t lastReportAt = MillisecondsNow();
    const auto progress = [&](uint32_t recordsDone, uint32_t dataRecords) {
        const uint64_t now = MillisecondsNow();
        m_blockTimeMs = static_cast<int32_t>(now - lastReportAt);
        lastReportAt = now;
        m_blocksSent = static_cast<int32_t>(recordsDone);
        SetTiming(recordsDone * static_cast<uint32_t>(m_blockTimeMs),
                  dataRecords * static_cast<uint32_t>(m_blockTimeMs));
    };
    if (!m_karvo->ProgramHex(m_hex.records, m_blockSize, m_addressUnit, m_startAddress, progress)) {
        return false;
    }
    // Nor does it answer programming: a query answered after programming-complete shows it took it all.
    return BootloaderAnswers();
}

bool TUsbHidModel::WriteProgramSize(uint32_t /*value*/)
{
    m_usesHid = true;
    return true;
}

bool TUsbHidModel::EnterAppMode(uint32_t /*a*/, uint32_t /*b*/)
{
    BeginStep(BREMIT_STEP_ENTER_APPLICATION);
    m_context.timing.clock->Sleep(m_context.timing.Wait(kBeforeResetMs));
    StartTimedWait(1000, m_appWaitMs + kAppEstimateExtraMs);
    if (!Command(TProtocolKarvo::kResetDevice)) {
        return false;
    }
    if (!m_modbus->Close()) {
        m_error = BREMIT_ERROR_NO_RETURN;
        return false;
    }
    Wait(m_appWaitMs);
    if (m_modbus->Open()) {
        if (IdentifyDevice(1) && !m_inBootloader) {
            m_appVersion = DigitsToNumber(Revision());
            m_error = BREMIT_ERROR_NONE;
            m_context.timing.clock->Sleep(m_context.timing.Wait(m_settleAfterReturnMs));
            return true;
        }
        m_modbus->Close();
        return false;
    }
    // The port went: only a device found running its application elsewhere is back.
    if (FindDeviceOnPorts() == TSearchResult::InApplication) {
        m_appVersion = DigitsToNumber(Revision());
        m_error = BREMIT_ERROR_NONE;
        return true;
    }
    m_modbus->Close();
    return false;
}
