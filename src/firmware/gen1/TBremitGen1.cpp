/*
 * Runs a firmware update on one device, from reading the file to checking the version the
 * restarted device reports. Open resets the session, picks constants by device id and loads either
 * m_image or m_hex. The steps then build on each other: entering the bootloader, initialising it,
 * erasing, writing, testing, returning to the application and verifying. Two values steer them:
 * m_serialSession selects Modbus or HID, and m_bootloaderVersion, learned on entry, selects the
 * newer sub-commands or the older register commands. Failures come back as false, in many places
 * with the reason in m_error.
 */
#include "firmware/gen1/TBremitGen1.h"

#include <algorithm>
#include <array>

#include <QtCore/QLoggingCategory>

#include "firmware/gen1/DeviceTableGen1.h"

namespace BremitGen1 {
namespace {
// The threshold is info, so the debug line in SearchPorts stays hidden until debug output is
// enabled for this category.
Q_LOGGING_CATEGORY(lcBremitGen1, "orvalis.firmware.gen1", QtInfoMsg)

constexpr uint32_t kIdentifyRetryWaitMs = 5000;
// Applies to each restart attempt separately, so three attempts that all get their restart out can
// take about 300 s.
constexpr uint32_t kRestartDeadlineMs = 100000;
constexpr uint32_t kRestartFirstWaitMs = 1000;
constexpr uint32_t kRestartEstimateMs = 9000;
constexpr uint32_t kRepeatEntryWaitMs = 3000;
constexpr uint32_t kHidRestartWaitMs = 5000;
constexpr uint32_t kHidReadTimeoutMs = 5000;
constexpr uint32_t kCommandExchangeMs = 1500;
constexpr uint32_t kBootCommandTimeoutMs = 10000;
constexpr uint32_t kBlockTimeoutMs = 500;
// With kBlockTimeoutMs, one block may wait up to 5 x 500 ms = 2.5 s for its answer before
// SendBlocks gives up.
constexpr int kBlockAttempts = 5;
constexpr uint32_t kEraseOldWaitMs = 6000;
// Covers both 6 s waits of EraseOld, so the progress runs on through the second one.
constexpr uint32_t kEraseOldEstimateMs = 12000;
constexpr uint32_t kUpdateMemoryWaitMs = 60000;
constexpr uint32_t kOldBlockReplyMs = 5000;
constexpr int kOldBlockReplyBytes = 10;
constexpr uint32_t kAfterOldBlocksMs = 5000;
// Paid after each block by both senders: 1000 blocks add 10 s to the transfer.
constexpr uint32_t kBlockPauseMs = 10;
constexpr uint32_t kHidSettleMs = 3000;
constexpr uint32_t kHidQueryPauseMs = 1000;
constexpr uint32_t kAppExtraEstimateMs = 8000;
constexpr uint32_t kSerialNumberTimeoutMs = 5000;

constexpr uint16_t kCommandStartApplication = 15;
constexpr uint16_t kCommandPrepare = 16;
constexpr uint16_t kCommandUpdateMemory = 17;
constexpr uint16_t kCommandRestart = 18;
constexpr uint16_t kCommandEraseFirst = 2;
constexpr uint16_t kCommandEraseSecond = 3;
// Read back from the same register that the commands are written to; CommandReadsDone treats other
// values as unfinished.
constexpr uint16_t kStatusDone = 2;
constexpr uint8_t kFunctionWriteMultiple = 16;
constexpr uint8_t kFunctionWriteSingle = 6;
constexpr uint8_t kFunctionReadHolding = 3;
constexpr uint8_t kFunctionProtectedWrite = 71;
constexpr uint8_t kFunctionOldBlock = 72;

// StepText uses the step index as the position in this array, so the order is fixed and a new step
// needs its text at its own index.
constexpr std::array<const char*, 8> kStepTexts = {
    "Identifying the device...",    "Entering bootloader mode...",  "Erasing memory...",
    "Sending firmware...",          "Updating memory...",           "Testing the firmware...",
    "Entering application mode...", "Verifying firmware update...",
};

// High byte first, the order the bootloader frames use: 528 is 0x0210 and becomes 02 10.
QByteArray Big16(uint16_t value)
{
    QByteArray bytes;
    bytes.append(static_cast<char>(value >> 8)).append(static_cast<char>(value & 0xFF));
    return bytes;
}

// The high half goes first as well: 70000 is 0x00011170 and becomes 00 01 11 70.
QByteArray Big32(uint32_t value) { return Big16(static_cast<uint16_t>(value >> 16)) + Big16(value & 0xFFFF); }

// An explicit list and not a range: the last id is 577, which breaks the steps of 16 before it.
// Membership decides both the constants and whether EnterBootloaderSerial sends the bootloader
// request.
bool IsLoggerId(uint16_t deviceId)
{
    return deviceId == 512 || deviceId == 528 || deviceId == 544 || deviceId == 560 || deviceId == 577;
}

// These ids are sent the restart command without waiting for a reply, both on the way into the
// bootloader and on the way out.
bool IsMarloxId(uint16_t deviceId) { return deviceId == 768 || deviceId == 769; }

/// The models whose application answers the bootloader request and restarts into itself once more.
bool EntersTwice(uint16_t deviceId) { return deviceId == 512 || deviceId == 528 || deviceId == 577; }

/// Devices taken for USB HID ones whose bootloader is in fact a serial one.
bool HasSerialBootloader(uint16_t bootloaderId)
{
    return bootloaderId == 80 || bootloaderId == 112 || bootloaderId == 128;
}
} // namespace

// Ids without a branch keep the defaults of TIdConstants, which makes them HID sessions. The
// serial field decides which file format Open reads, so moving an id between branches changes the
// files it accepts.
TIdConstants ConstantsFor(uint16_t deviceId)
{
    TIdConstants c;
    // The two ids share everything but the command register: 2000 for 99 and 56 for 100. They are
    // the ones whose commands go out as a multiple-register write.
    if (deviceId == 99 || deviceId == 100) {
        c = {true, false, static_cast<uint16_t>(deviceId == 99 ? 2000 : 56), kFunctionProtectedWrite, true,
             3000, 10000};
    } else if (IsLoggerId(deviceId)) {
        c = {true, false, 1026, kFunctionWriteSingle, false, 15000, 70000};
    } else if (IsMarloxId(deviceId)) {
        // The RS-485 flag is the one difference between the two ids: set for 769, clear for 768.
        c = {true, deviceId == 769, 4059, kFunctionProtectedWrite, false, 5000, 5000};
    } else if (deviceId == 176 || deviceId == 177) {
        // Still a HID session; just the wait for the restarted application is shortened from the
        // default 10 s.
        c.appWaitMs = 3000;
    } else if (deviceId == 1024) {
        c.appWaitMs = 5000;
    }
    return c;
}

// Turns the product code in texts[1] into a number by reading it as hexadecimal, after a few codes
// that have fixed ids. The revision in texts[2] matters for the old-model flag alone. A code that
// is too short or not hexadecimal gives 0, which callers treat as unknown.
uint16_t BootloaderIdFromIdentification(const TIdentification& identification, bool* oldModel)
{
    const QByteArray& code = identification.texts[1];
    const QByteArray& revision = identification.texts[2];
    uint16_t id = 0;
    bool old = false;
    if (code.startsWith("Q7150")) {
        id = 16;
        old = true;
    } else if (code == "0100") {
        // Must come before the general rule, which would read "0100" as hexadecimal 256; "0099"
        // below would likewise become 153 instead of 336.
        id = 352;
    } else if (code == "0099") {
        id = 336;
    } else if (code.size() >= 3) {
        QByteArray digits = code.left(3);
        // The value has four hexadecimal digits, the fourth taken from the code if it is a decimal
        // digit and otherwise 0. So "0021" gives 0x0021 = 33, while "021" is filled up to "0210"
        // and gives 528.
        digits += code.size() >= 4 && code[3] >= '0' && code[3] <= '9' ? code[3] : '0';
        bool ok = false;
        const uint value = digits.toUInt(&ok, 16);
        id = ok ? static_cast<uint16_t>(value) : 0;
    }
    if (!old) {
        // Bootloader 19 counts as old with a revision starting "V4.00", bootloader 6 with any
        // revision. The flag later picks the restart frame in EnterBootloaderHid.
        old = id == 19 ? revision.startsWith("V4.00") : id == 6;
    }
    // Id 33 is shared by two kinds of device; texts[3] tells them apart, and "144" moves the
    // device to 64.
    if (id == 33 && identification.texts[3] == "144") {
        id = 64;
    }
    if (oldModel != nullptr) {
        *oldModel = old;
    }
    return id;
}

QByteArray StepText(uint8_t step, uint8_t tryCount)
{
    // An index past the table gives an empty text; without the test, at() would throw.
    if (step >= kStepTexts.size()) {
        return {};
    }
    QByteArray text(kStepTexts.at(step));
    // A try count of 0 means the step is not being retried, so no counter is added; a count of 2
    // appends " 2/" and the number of tries.
    if (tryCount != 0) {
        text += ' ' + QByteArray::number(tryCount) + '/' + QByteArray::number(TDevice::kStepTries);
    }
    return text;
}

// The protocol objects take their timing from m_context, the base's member, because the parameter
// has already been moved from when they are built.
TBremit::TBremit(TDeviceContext context, HardDrvSerial* serial, HardDrvHID* hid)
    : TDevice(std::move(context))
    , m_serial(serial)
    , m_hid(hid)
    , m_modbus(std::make_unique<TProtocolModbus>(serial, m_context.timing))
    , m_karvo(std::make_unique<TProtocolKarvo>(serial, hid, m_context.timing))
{
    if (m_hid != nullptr) {
        // This generation's HID reads wait for the bootloader's slowest answer.
        m_hid->SetReadTimeoutMs(static_cast<uint16_t>(m_context.timing.Timeout(kHidReadTimeoutMs)));
    }
}

TBremit::~TBremit()
{
    // The port is the library's: leave it closed for the next session.
    ClosePort();
}

// Port number 0 means that no serial port is set; the test comes first so that Modbus does not try
// to open it.
bool TBremit::OpenPort() { return m_serial->GetCommPort() != 0 && m_modbus->Open(); }

void TBremit::ClosePort() { static_cast<void>(m_modbus->Close()); }

// Drops the file's contents but leaves the lengths, the version and the bootloader id, which still
// answer queries after an update. Open resets those itself.
void TBremit::FreeImage()
{
    m_image.clear();
    m_image.squeeze();
    m_hex = {};
}

// Everything taken from the device id is set before the file is read, since both readers use the
// block size and the checks look up the id in the table. The result is m_error, filled in by the
// reader, so the readers' return values are dropped.
int TBremit::Open(const QString& path, uint16_t deviceId)
{
    FreeImage();
    BeginStep(BREMIT_STEP_IDENTIFY);
    m_error = BREMIT_ERROR_NONE;
    m_deviceId = deviceId;
    m_constants = ConstantsFor(deviceId);
    m_serialSession = m_constants.serial;
    m_blockSize = DeviceTableGen1::GetBlockSize(deviceId);
    m_addressUnit = DeviceTableGen1::GetAddressUnit(deviceId);
    m_startAddress = 0;
    m_bootWaitMs = m_constants.bootWaitMs;
    m_appWaitMs = m_constants.appWaitMs;
    m_fileVersion = 0;
    m_fileBootloaderId = 0;
    m_imageLength = 0;
    m_payloadLength = 0;
    m_blockCount = 0;
    m_bootloaderVersion = 0;
    m_inBootloader = false;
    // What the previous device reported belongs to it: a kept bootloader id would check this file
    // against it, a kept old-model flag would pick the restart frame, a kept identification would spare
    // the retries of a device not yet heard.
    m_reportedBootloaderId = 0;
    m_oldModel = false;
    m_appVersion = 0;
    m_modbus->ForgetIdentification();
    const uint8_t address = DeviceTableGen1::GetModbusAddress(deviceId);
    // Ids for which the table gives address 0 are addressed as 1. Both protocols share the line
    // and must use the same address.
    m_modbus->SetAddress(address != 0 ? address : 1);
    m_karvo->SetAddress(address != 0 ? address : 1);
    m_serial->SetRs485(m_constants.rs485);
    if (m_serialSession) {
        static_cast<void>(OpenCbin(path));
    } else {
        static_cast<void>(OpenHex(path));
    }
    return m_error;
}

// Uses the id held in m_deviceId, which OpenHex may have changed from 74 to 77 or from 65 to 78;
// the next file is then opened under the changed id.
int TBremit::OpenFirmwareFile(const QString& path) { return Open(path, m_deviceId); }

// Leaves m_image filled only when all checks passed; on failure the session holds no image and
// m_error says why.
bool TBremit::OpenCbin(const QString& path)
{
    QByteArray image;
    m_error =
        static_cast<uint8_t>(FirmwareFile::ReadFile(path, FirmwareFile::kCbinSuffix, kCbinReadLimit, &image));
    FirmwareFile::TCbinHeader header;
    uint16_t expected = 0;
    if (m_error == BREMIT_ERROR_NONE) {
        // The header is read before it is checked because the expected bootloader id depends on
        // the version inside it. CheckCbin then decides, so the result of this first read is not
        // needed.
        static_cast<void>(FirmwareFile::ReadCbinHeader(image, &header));
        expected = DeviceTableGen1::GetBootloaderId(m_deviceId, header.version);
        m_error = static_cast<uint8_t>(FirmwareFile::CheckCbin(image, expected, true, &header));
    }
    if (m_error != BREMIT_ERROR_NONE) {
        FreeImage();
        return false;
    }
    m_image = image;
    m_imageLength = static_cast<uint32_t>(image.size());
    m_payloadLength = header.payloadLength;
    m_fileVersion = header.version;
    // A marked image names no bootloader id: it is the one of its model.
    m_fileBootloaderId = header.marked ? expected : header.bootloaderId;
    // Feeds the time estimate in SendFileOld, whose loop goes by offsets. 1000 bytes in blocks of
    // 128 give 7 + 1 = 8; an exact multiple such as 1024 gives 9, one above the blocks sent.
    m_blockCount = m_blockSize != 0 ? m_imageLength / m_blockSize + 1 : 0;
    return true;
}

// Loads the records and the signature, settles which device id applies, and then checks the
// signature against that id.
bool TBremit::OpenHex(const QString& path)
{
    QByteArray text;
    m_error = static_cast<uint8_t>(FirmwareFile::ReadFile(path, ".hex", FirmwareFile::kReadLimit, &text));
    if (m_error != BREMIT_ERROR_NONE) {
        return false;
    }
    const QList<QByteArray> lines = FirmwareFile::SplitLines(text);
    // The second generation's signature check is replaced by this generation's own below.
    const int read = FirmwareFile::CheckHexLines(lines, {}, &m_hex, FirmwareFile::HexDataLength::Any);
    // Other results of the reader are passed over, because the signature is judged by
    // CheckSignature; unreadable files and broken records still stop here.
    if (read == BREMIT_ERROR_FILE || read == BREMIT_ERROR_HEX_RECORD) {
        m_error = static_cast<uint8_t>(read);
    } else if (!m_hex.hasSignature) {
        m_error = BREMIT_ERROR_SIGNATURE;
    }
    if (m_error != BREMIT_ERROR_NONE) {
        FreeImage();
        return false;
    }
    m_imageLength = static_cast<uint32_t>(text.size());
    m_blockCount = m_hex.dataRecords;
    m_fileVersion = m_hex.signature.version;
    // Marker 'N' stands for a file without a bootloader id. CheckSignature lets it pass, while
    // IsValidFirmwareFile rejects the 0 stored here.
    m_fileBootloaderId = m_hex.signature.marker == 'N' ? 0 : m_hex.signature.bootloaderId;
    // Has to run before CheckSignature, which compares the file's device type with m_deviceId.
    // Without a port or an answer the id stays as it was. An answer also sets
    // m_reportedBootloaderId, which the check then prefers to the table.
    if ((m_deviceId == 74 || m_deviceId == 65) && OpenPort()) {
        // From application version 2.00 on these models have a bootloader of their own.
        if (IdentifyDevice(false) && DigitsToNumber(m_modbus->Identification().texts[2]) >= 200) {
            m_deviceId = m_deviceId == 74 ? 77 : 78;
            m_blockSize = DeviceTableGen1::GetBlockSize(m_deviceId);
            m_addressUnit = DeviceTableGen1::GetAddressUnit(m_deviceId);
        }
        ClosePort();
    }
    m_error = static_cast<uint8_t>(CheckSignature());
    if (m_error != BREMIT_ERROR_NONE) {
        FreeImage();
        return false;
    }
    return true;
}

// Used when a HEX file is opened and again in InitBootloaderMode, when the device may have
// reported its own bootloader id. The first mismatch found decides the error code.
int TBremit::CheckSignature()
{
    if (m_serialSession) {
        return DeviceTableGen1::GetBootloaderId(m_deviceId, m_fileVersion) != m_fileBootloaderId
                   ? BREMIT_ERROR_BOOTLOADER_ID
                   : BREMIT_ERROR_NONE;
    }
    const FirmwareFile::THexSignature& signature = m_hex.signature;
    if (signature.marker == 'N') {
        return BREMIT_ERROR_NONE;
    }
    if (signature.marker != 'Z' && signature.marker != '[') {
        return BREMIT_ERROR_SIGNATURE;
    }
    // A bootloader id of 0 in the signature lifts this test and the bootloader test at the end;
    // the vendor and product ids must match in either case.
    if (signature.deviceType != m_deviceId && signature.bootloaderId != 0) {
        return BREMIT_ERROR_DEVICE_TYPE;
    }
    if (signature.vendorId != BREMIT_USB_VENDOR_ID) {
        return BREMIT_ERROR_VENDOR_ID;
    }
    if (signature.productId != BREMIT_USB_BOOTLOADER_PRODUCT_ID) {
        return BREMIT_ERROR_PRODUCT_ID;
    }
    m_fileVersion = signature.version;
    // What the device itself reported outranks the table, whose answer depends on the file's
    // version.
    const uint16_t expected = m_reportedBootloaderId != 0
                                  ? m_reportedBootloaderId
                                  : DeviceTableGen1::GetBootloaderId(m_deviceId, m_fileVersion);
    if (expected != signature.bootloaderId && signature.bootloaderId != 0) {
        return BREMIT_ERROR_BOOTLOADER_ID;
    }
    return BREMIT_ERROR_NONE;
}

// On success it replaces m_inBootloader, m_reportedBootloaderId and m_oldModel together. On
// failure all three keep their earlier values, so callers must test the result before they read
// them.
bool TBremit::IdentifyDevice(bool retry)
{
    const int tries = retry ? kSerialTries : 1;
    for (int attempt = 1; attempt <= tries; ++attempt) {
        if (m_modbus->Identify()) {
            const TIdentification& identification = m_modbus->Identification();
            m_inBootloader = identification.texts[1].contains("BOOTLOADER");
            m_reportedBootloaderId = BootloaderIdFromIdentification(identification, &m_oldModel);
            return true;
        }
        // No wait follows the last try: three tries contain two waits, 10 s in all.
        if (attempt < tries) {
            StartTimedWait(kIdentifyRetryWaitMs, kIdentifyRetryWaitMs);
        }
    }
    return false;
}

// Refuses to run while the port is open, because it would close the port under a step in progress.
// Returns 1 or 0, as the interface uses int.
int TBremit::Identify()
{
    if (m_modbus->IsOpen() || !OpenPort()) {
        return 0;
    }
    const bool identified = IdentifyDevice(false);
    ClosePort();
    return identified ? 1 : 0;
}

uint16_t TBremit::IdentifyBootloaderId() { return Identify() == 1 ? m_reportedBootloaderId : 0; }

bool TBremit::IsValidFirmwareFile()
{
    // A file that names no bootloader fits no device.
    if (m_fileBootloaderId == 0) {
        return false;
    }
    // Id 100 is not asked and goes straight to the table. For the others the device's answer
    // counts, and the table steps in only when none came.
    if (m_deviceId != 100) {
        const uint16_t reported = IdentifyBootloaderId();
        if (reported != 0) {
            // Bootloaders 3 and 21 take each other's files.
            return reported == m_fileBootloaderId || (reported == 3 && m_fileBootloaderId == 21) ||
                   (reported == 21 && m_fileBootloaderId == 3);
        }
    }
    return DeviceTableGen1::GetBootloaderId(m_deviceId, m_fileVersion) == m_fileBootloaderId;
}

// The arguments a and b reach the serial path alone, and there just the bootloader request of the
// logger and Marlox ids.
bool TBremit::EnterBootloaderMode(uint32_t a, uint32_t b)
{
    BeginStep(BREMIT_STEP_ENTER_BOOTLOADER);
    if (!m_serialSession) {
        return EnterBootloaderHid();
    }
    if (!EnterBootloaderSerial(a, b)) {
        return false;
    }
    // Only a device that was restarted out of its application enters a second time; one found in its
    // bootloader is there already.
    if (!EntersTwice(m_deviceId) || m_foundInBootloader) {
        return true;
    }
    // The second entry identifies the device afresh: one already in its bootloader ends it at
    // once, one back in its application is restarted again.
    Wait(kRepeatEntryWaitMs);
    BeginStep(BREMIT_STEP_ENTER_BOOTLOADER);
    return EnterBootloaderSerial(a, b);
}

// Finds out whether the device runs its bootloader or its application and restarts it in the
// second case. On success the port is open and m_bootloaderVersion is set, which the later steps
// need to choose their commands.
bool TBremit::EnterBootloaderSerial(uint32_t a, uint32_t b)
{
    ClosePort();
    if (!OpenPort()) {
        m_error = BREMIT_ERROR_PORT;
        return false;
    }
    // The 5 s retries are spent only on a device that has not been heard since Open; one that has
    // answered before gets a single try.
    if (!IdentifyDevice(!m_modbus->HasIdentification())) {
        m_error = BREMIT_ERROR_NO_DEVICE;
        ClosePort();
        return false;
    }
    const QByteArray revision = m_modbus->Identification().texts[2];
    m_foundInBootloader = m_inBootloader;
    // The same revision text means two things: the bootloader's version here, the application's
    // version further down.
    if (m_inBootloader) {
        m_bootloaderVersion = DigitsToNumber(revision);
        return true;
    }
    m_appVersion = DigitsToNumber(revision);
    if (IsLoggerId(m_deviceId) || IsMarloxId(m_deviceId)) {
        // The result is dropped because the restart below is tried whether or not the request was
        // answered.
        static_cast<void>(m_modbus->RequestBootloader(a, b));
    }
    return RestartIntoBootloader();
}

bool TBremit::EnterBootloaderHid()
{
    if (m_serial->GetCommPort() == 0) {
        // No port to restart the device through: it is taken to be in its bootloader already.
        if (m_hid != nullptr) {
            m_hid->SetWaitEnabled(false);
        }
        return true;
    }
    // An answer is useful but not required: a silent device still gets the restart frame below,
    // chosen by the last known m_oldModel, which Open resets to false.
    if (OpenPort() && IdentifyDevice(false)) {
        if (HasSerialBootloader(m_reportedBootloaderId)) {
            m_serialSession = true;
            return true;
        }
        m_appVersion = DigitsToNumber(m_modbus->Identification().texts[2]);
    }
    if (!OpenPort()) {
        return false;
    }
    if (m_hid != nullptr) {
        // The bootloader may enumerate during the wait below, before InitBootloaderMode waits for it.
        m_hid->RememberDeviceCount();
        m_hid->SetWaitEnabled(true);
    }
    const uint8_t function =
        m_oldModel ? TProtocolKarvo::kFunctionRestartHidOld : TProtocolKarvo::kFunctionRestartHid;
    bool sent = false;
    // Stops at the first frame that goes out. No reply is read, so the return value says that the
    // frame was sent, not that the device restarted; InitBootloaderMode waits for the device to
    // appear.
    for (int attempt = 0; attempt < kSerialTries && !sent; ++attempt) {
        sent = m_karvo->SendFrame(function, QByteArray(3, '\0'));
    }
    TSystemClock::PumpEvents();
    Wait(kHidRestartWaitMs);
    ClosePort();
    return sent;
}

// Hides the two forms of command write: ids 99 and 100 use a multiple-register write, the others a
// single-register one. Register and function come from ConstantsFor.
bool TBremit::WriteCommand(uint16_t value, bool noReply, int tries)
{
    if (m_constants.commandMultiple) {
        return m_modbus->WriteRegisters(m_constants.commandFunction, m_constants.commandRegister, noReply,
                                        tries, {value});
    }
    return m_modbus->WriteRegister(m_constants.commandFunction, m_constants.commandRegister, noReply, tries,
                                   value);
}

// A failed read counts as not done. It reads once and does not poll, so callers must wait long
// enough beforehand.
bool TBremit::CommandReadsDone()
{
    uint16_t status = 0;
    return m_modbus->ReadRegister(kFunctionReadHolding, m_constants.commandRegister, &status) &&
           status == kStatusDone;
}

// Makes up to three attempts, each of which prepares the device, restarts it and then looks for it
// until the deadline. It returns true only when a device identifies itself as a bootloader, with
// the port left open for the next step.
bool TBremit::RestartIntoBootloader()
{
    TClock& clock = *m_context.timing.clock;
    bool restarted = false;
    for (int attempt = 1; attempt <= kSerialTries; ++attempt) {
        SetTry(static_cast<uint8_t>(attempt));
        StartTimedWait(kRestartFirstWaitMs, kRestartEstimateMs);
        // Without an answer to the prepare command no restart is sent, and the next attempt
        // begins. If all three end here, m_error keeps the value it had.
        if (!WriteCommand(kCommandPrepare, false, 1)) {
            continue;
        }
        restarted = true;
        // The device restarts at once; the Marlox models do not answer this one at all.
        static_cast<void>(WriteCommand(kCommandRestart, IsMarloxId(m_deviceId), 1));
        const uint64_t deadline = clock.NowMs() + m_context.timing.Wait(kRestartDeadlineMs);
        // Each round closes the port, waits the id's restart time and identifies again. A logger
        // waits 15 s a round, so at most seven rounds start within 100 s. The port search is used
        // when the own port cannot be opened.
        while (clock.NowMs() < deadline) {
            m_error = BREMIT_ERROR_NO_RETURN;
            ClosePort();
            Wait(m_bootWaitMs);
            const bool found = OpenPort() ? IdentifyDevice(false) : SearchPorts();
            if (found && m_inBootloader) {
                m_bootloaderVersion = DigitsToNumber(m_modbus->Identification().texts[2]);
                m_error = BREMIT_ERROR_NONE;
                return true;
            }
        }
    }
    if (restarted) {
        // The port search of the last round leaves its own code; what failed is the device's return.
        m_error = BREMIT_ERROR_NO_RETURN;
    }
    ClosePort();
    return false;
}

// Tries the listed ports until one holds a device with the bootloader id known so far. It does not
// test whether that device is in its bootloader; callers check m_inBootloader. On success the
// session stays on the new port, open; otherwise the own port number is restored.
bool TBremit::SearchPorts()
{
    const uint16_t wanted = m_reportedBootloaderId;
    const uint8_t ownPort = m_serial->GetCommPort();
    m_error = BREMIT_ERROR_NO_DEVICE;
    // Room for every port the registry can list.
    m_portList.assign(BREMIT_MAX_LIST_ENTRIES, SerialPortEntry{});
    const int count = m_modbus->FindPorts(m_portList.data(), static_cast<int>(m_portList.size()), false);
    // The code narrows as the search goes on: no device when nothing is listed, port error while
    // none of the listed ports opened, and no device again once one opened but did not match.
    if (count > 0) {
        m_error = BREMIT_ERROR_PORT;
    }
    for (int i = 0; i < count; ++i) {
        ClosePort();
        m_modbus->SetCommPort(m_portList[static_cast<size_t>(i)].portNumber);
        if (!OpenPort()) {
            continue;
        }
        m_error = BREMIT_ERROR_NO_DEVICE;
        // Only the device of this session ends the search; another one on the bus is not it.
        if (IdentifyDevice(true) && m_reportedBootloaderId == wanted) {
            qCDebug(lcBremitGen1) << "device found on port" << m_portList[static_cast<size_t>(i)].portName;
            m_error = BREMIT_ERROR_NONE;
            return true;
        }
        // IdentifyDevice has overwritten the id with that of the other device; without this, the
        // next port would still be compared with wanted, but later searches would look for the
        // wrong one.
        m_reportedBootloaderId = wanted;
        ClosePort();
    }
    m_modbus->SetCommPort(ownPort);
    return false;
}

// The selection concerns HID devices; a serial session ignores it and still reports success.
bool TBremit::SelectDevice(uint16_t vendorId, uint16_t productId, uint16_t bootloaderId)
{
    if (!m_serialSession && m_hid != nullptr) {
        m_hid->SetSelection(vendorId, productId, bootloaderId);
    }
    return true;
}

// Serves the single commands of the newer bootloader, with a 10 s timeout. SendBlocks calls the
// protocol directly, which spares each block this step's 1.5 s wait.
bool TBremit::BootCommand(uint8_t subCommand, const QByteArray& data)
{
    StartTimedWait(kCommandExchangeMs, kCommandExchangeMs);
    return m_modbus->BootCommand(subCommand, data, m_context.timing.Timeout(kBootCommandTimeoutMs), 0,
                                 nullptr) == TProtocolModbus::kStatusOk;
}

bool TBremit::InitBootloaderMode(uint8_t /*flag*/)
{
    if (m_serialSession) {
        // The older bootloader needs no preparation; it starts with the erase commands.
        if (!IsNewBootloader()) {
            return true;
        }
        if (!m_modbus->WriteRegisters(kFunctionWriteMultiple, m_constants.commandRegister, false, 1,
                                      {kCommandPrepare})) {
            return false;
        }
        // Announces the file in a fixed order: bootloader id, version, length. The && stops at the
        // first refusal. Versions below 100 are not sent, and the length is that of the whole
        // file, not of the payload.
        return BootCommand(1, Big16(m_fileBootloaderId)) &&
               (m_fileVersion < 100 || BootCommand(2, Big16(m_fileVersion))) &&
               BootCommand(3, Big32(m_imageLength));
    }
    if (!m_karvo->WaitDeviceListChange()) {
        return false;
    }
    StartTimedWait(kHidSettleMs, kHidSettleMs);
    // A unit of 0 means that the table had none for this id, so the bootloader is asked for its
    // layout; WriteMemory falls back on these values.
    if (m_addressUnit == 0) {
        TBootloaderLayout layout;
        if (m_karvo->QueryDevice(&layout)) {
            m_blockSize = layout.blockSize;
            m_addressUnit = layout.addressUnit;
            m_startAddress = layout.startAddress;
        }
    }
    // Repeats the check from opening, now with the bootloader id the device may have reported on
    // entry.
    m_error = static_cast<uint8_t>(CheckSignature());
    return m_error == BREMIT_ERROR_NONE;
}

bool TBremit::EraseMemory()
{
    BeginStep(BREMIT_STEP_ERASE);
    if (!m_serialSession) {
        TBootloaderLayout layout;
        // The layout is not used here; the query just precedes the erase report, with a pause
        // between them.
        static_cast<void>(m_karvo->QueryDevice(&layout));
        Wait(kHidQueryPauseMs);
        if (!m_karvo->HidWrite(QByteArray(1, static_cast<char>(TProtocolKarvo::kEraseDevice)))) {
            return false;
        }
        StartTimedWait(kHidSettleMs, kHidSettleMs);
        return true;
    }
    return IsNewBootloader() ? BootCommand(0, {}) : EraseOld();
}

// Erases in two stages, each confirmed by a status read; the second command is not sent unless the
// first stage reads as done.
bool TBremit::EraseOld()
{
    if (!WriteCommand(kCommandEraseFirst, false, kSerialTries)) {
        return false;
    }
    StartTimedWait(kEraseOldWaitMs, kEraseOldEstimateMs);
    if (!CommandReadsDone() || !WriteCommand(kCommandEraseSecond, false, kSerialTries)) {
        return false;
    }
    Wait(kEraseOldWaitMs);
    if (!CommandReadsDone()) {
        return false;
    }
    // Sets the elapsed time equal to the estimate, which shows the step as complete.
    SetTiming(m_estimateMs.load(), m_estimateMs.load());
    return true;
}

// HID sessions program the HEX records; serial ones pick a sender by bootloader version. The
// records are cleared after programming, so another HID write needs the file opened again.
bool TBremit::WriteMemory()
{
    if (!m_serialSession) {
        BeginStep(BREMIT_STEP_UPDATE_MEMORY);
        if (m_hex.records.isEmpty()) {
            return false;
        }
        const uint32_t tableStart = DeviceTableGen1::GetStartAddress(m_deviceId, m_fileVersion);
        const uint8_t tableUnit = DeviceTableGen1::GetAddressUnit(m_deviceId);
        // A model without a row takes the layout its bootloader reported.
        const uint32_t start = tableStart != 0 ? tableStart : m_startAddress;
        // At least 1, even when neither the table nor the device gave a unit.
        const uint8_t unit = tableUnit != 0 ? tableUnit : std::max<uint8_t>(m_addressUnit, 1);
        // These reports are built just to see whether there are any; ProgramHex is given the
        // records themselves.
        if (TProtocolKarvo::BuildProgramReports(m_hex.records, m_blockSize, unit, start).isEmpty()) {
            // No data at or after the application's start: writing nothing would pass for an update.
            m_error = BREMIT_ERROR_FILE;
            m_hex.records.clear();
            return false;
        }
        const uint64_t began = MillisecondsNow();
        const bool written = m_karvo->ProgramHex(
            m_hex.records, m_blockSize, unit, start, [this, began](uint32_t done, uint32_t total) {
                const auto elapsed = static_cast<uint32_t>(MillisecondsNow() - began);
                // Scales the time so far to the whole: 10 s for 25 of 100 gives 40 s. The product
                // is 64 bits wide because it can exceed 32, and a done of 0 would divide by zero.
                SetTiming(elapsed, done != 0 ? static_cast<uint32_t>(uint64_t{elapsed} * total / done) : 1);
            });
        m_hex.records.clear();
        return written;
    }
    return IsNewBootloader() ? SendBlocks() : SendFileOld();
}

// Sends the payload alone, each block led by its offset in four bytes and its size in two: 256
// bytes at offset 512 begin with 00 00 02 00 01 00. A block that gets no valid answer in five
// attempts ends the transfer.
bool TBremit::SendBlocks()
{
    BeginStep(BREMIT_STEP_WRITE);
    if (m_image.isEmpty() || m_blockSize == 0) {
        return false;
    }
    const uint32_t blocks = FirmwareFile::BlockCount(m_payloadLength, m_blockSize);
    const uint64_t began = MillisecondsNow();
    uint32_t sent = 0;
    for (uint32_t offset = 0; offset < m_payloadLength;) {
        const QByteArray bytes = FirmwareFile::PayloadBlock(m_image, m_payloadLength, offset, m_blockSize);
        const QByteArray data = Big32(offset) + Big16(static_cast<uint16_t>(bytes.size())) + bytes;
        bool delivered = false;
        // Only an answer that names this block's sub-command counts: anything else may mean it was lost.
        for (int attempt = 0; attempt < kBlockAttempts && !delivered && !bytes.isEmpty(); ++attempt) {
            delivered = m_modbus->BootCommand(4, data, m_context.timing.Timeout(kBlockTimeoutMs), 7,
                                              nullptr) == TProtocolModbus::kStatusOk;
        }
        // An empty block is not sent and ends here too; otherwise the offset would stop advancing
        // and the loop would not end.
        if (!delivered) {
            return false;
        }
        offset += static_cast<uint32_t>(bytes.size());
        ++sent;
        const auto elapsed = static_cast<uint32_t>(MillisecondsNow() - began);
        // 3 of 12 blocks in 900 ms give an estimate of 3600 ms. The count was raised just before,
        // so the divisor is at least 1.
        SetTiming(elapsed, static_cast<uint32_t>(uint64_t{elapsed} * blocks / sent));
        TSystemClock::PumpEvents();
        m_context.timing.clock->Sleep(m_context.timing.Wait(kBlockPauseMs));
    }
    return true;
}

// Sends each block once, with no repeat, and expects a 10-byte reply within 5 s. A failure in a
// block or in the memory update frees the image and closes the port, so a new attempt has to start
// with opening the file.
bool TBremit::SendFileOld()
{
    BeginStep(BREMIT_STEP_WRITE);
    bool sent = !m_image.isEmpty() && m_blockSize != 0;
    const uint64_t began = MillisecondsNow();
    uint32_t blocks = 0;
    // The older bootloader takes the whole file, header included, from offset 0.
    for (uint32_t offset = 0; sent && offset < m_imageLength;) {
        const QByteArray bytes = m_image.mid(offset, m_blockSize);
        const QByteArray data = Big32(offset) + Big16(static_cast<uint16_t>(bytes.size())) + bytes;
        QByteArray reply;
        sent = m_karvo->SendFrame(kFunctionOldBlock, data) &&
               m_karvo->ReadFrameReply(kFunctionOldBlock, kOldBlockReplyBytes,
                                       m_context.timing.Timeout(kOldBlockReplyMs), &reply);
        offset += static_cast<uint32_t>(bytes.size());
        ++blocks;
        const auto elapsed = static_cast<uint32_t>(MillisecondsNow() - began);
        SetTiming(elapsed,
                  static_cast<uint32_t>(uint64_t{elapsed} * std::max(m_blockCount, blocks) / blocks));
        TSystemClock::PumpEvents();
        m_context.timing.clock->Sleep(m_context.timing.Wait(kBlockPauseMs));
    }
    if (sent) {
        Wait(kAfterOldBlocksMs);
        if (UpdateMemory()) {
            return true;
        }
    }
    FreeImage();
    ClosePort();
    return false;
}

// SendFileOld calls this after the last block. The status is read once, after the full 60 s wait.
bool TBremit::UpdateMemory()
{
    BeginStep(BREMIT_STEP_UPDATE_MEMORY);
    if (!WriteCommand(kCommandUpdateMemory, false, kSerialTries)) {
        return false;
    }
    StartTimedWait(kUpdateMemoryWaitMs, kUpdateMemoryWaitMs);
    return CommandReadsDone();
}

// The value is ignored. For the newer serial bootloader this is the firmware test, sub-command 5;
// the other sessions have nothing to do here and succeed.
bool TBremit::WriteProgramSize(uint32_t /*value*/)
{
    if (!m_serialSession || !IsNewBootloader()) {
        return true;
    }
    BeginStep(BREMIT_STEP_TEST_FIRMWARE);
    return BootCommand(5, {});
}

bool TBremit::EnterAppMode(uint32_t /*a*/, uint32_t /*b*/)
{
    BeginStep(BREMIT_STEP_ENTER_APPLICATION);
    if (!m_serialSession) {
        // The estimate is longer than the wait because it includes the application's start: 10 s +
        // 8 s = 18 s with the default constants.
        StartTimedWait(kHidSettleMs, m_appWaitMs + kAppExtraEstimateMs);
        if (!m_karvo->HidWrite(QByteArray(1, static_cast<char>(TProtocolKarvo::kResetDevice)))) {
            return false;
        }
        ClosePort();
        m_error = BREMIT_ERROR_NONE;
        return true;
    }
    const bool noReply = IsMarloxId(m_deviceId);
    for (int attempt = 1; attempt <= kSerialTries; ++attempt) {
        SetTry(static_cast<uint8_t>(attempt));
        // The newer bootloader must answer the start command before the restart follows, and only
        // that answer leads to a retry. The older one gets the restart alone, with its result
        // ignored, so its first attempt ends the loop. The port stays open on success and is
        // closed by VerifyFirmwareUpdate.
        if (IsNewBootloader()) {
            if (!m_modbus->WriteRegisters(kFunctionWriteMultiple, m_constants.commandRegister, false, 1,
                                          {kCommandStartApplication})) {
                continue;
            }
            static_cast<void>(m_modbus->WriteRegisters(kFunctionWriteMultiple, m_constants.commandRegister,
                                                       noReply, 1, {kCommandRestart}));
        } else {
            static_cast<void>(m_modbus->WriteRegister(kFunctionWriteSingle, m_constants.commandRegister,
                                                      noReply, 1, kCommandRestart));
        }
        return true;
    }
    ClosePort();
    return false;
}

// Waits for the application to start, up to 70 s for a logger, then identifies the device over the
// serial port and compares versions.
bool TBremit::VerifyFirmwareUpdate()
{
    // Id 99 is passed without being identified again.
    if (m_deviceId == 99) {
        ClosePort();
        return true;
    }
    BeginStep(BREMIT_STEP_VERIFY);
    StartTimedWait(m_appWaitMs, m_appWaitMs);
    ClosePort();
    const bool found = OpenPort() ? IdentifyDevice(true) : SearchPorts();
    // Only the device seen running its application, with the file's version, passes.
    if (!found || m_inBootloader) {
        // Keeps a more exact code that the port search may have left.
        if (m_error == BREMIT_ERROR_NONE) {
            m_error = BREMIT_ERROR_NO_DEVICE;
        }
        ClosePort();
        return false;
    }
    m_error = BREMIT_ERROR_NONE;
    // A different version returns false while m_error stays at no error, so callers must go by the
    // return value.
    if (DigitsToNumber(m_modbus->Identification().texts[2]) != m_fileVersion) {
        ClosePort();
        return false;
    }
    // The timing is set to complete before the report, so that the last progress shown is the full
    // one.
    SetTiming(m_estimateMs.load(), m_estimateMs.load());
    if (HasProgressThread()) {
        ReportProgress();
    }
    ClosePort();
    FreeImage();
    return true;
}

uint16_t TBremit::GetBootloaderIdFromFile() { return m_fileBootloaderId; }

QByteArray TBremit::GetStepDescription() { return BremitGen1::StepText(GetStepIndex(), GetTryCount()); }

// Asks up to three times and gives 0 if no valid answer came, which looks the same as a stored 0.
// The port is closed at the end.
uint32_t TBremit::GetSerialNumber()
{
    if (!OpenPort()) {
        return 0;
    }
    uint32_t serialNumber = 0;
    for (int attempt = 0; attempt < kSerialTries; ++attempt) {
        QByteArray reply;
        // Registers 0 and 1 in one read; the answer holds their four bytes, high first.
        if (m_karvo->SendFrame(kFunctionReadHolding, QByteArray::fromHex("00000002")) &&
            m_karvo->ReadFrameReply(kFunctionReadHolding, 9, m_context.timing.Timeout(kSerialNumberTimeoutMs),
                                    &reply) &&
            reply.size() == 9 && static_cast<uint8_t>(reply[2]) == 4) {
            // Skips address, function and byte count and leaves out the two checksum bytes at the
            // end. Data bytes 00 01 E2 40 give 123456.
            for (int i = 3; i < 7; ++i) {
                serialNumber = (serialNumber << 8) | static_cast<uint8_t>(reply[i]);
            }
            break;
        }
    }
    ClosePort();
    return serialNumber;
}

// Writes the high half to register 0 and then the low half to register 1: 123456 becomes 1 and
// 57920. The low half is sent only after the high one was answered.
bool TBremit::SetSerialNumber(uint32_t serialNumber)
{
    if (m_serial->GetCommPort() == 0) {
        if (m_hid != nullptr) {
            m_hid->SetWaitEnabled(false);
        }
        return false; // nothing was written
    }
    if (!OpenPort()) {
        return false;
    }
    // Each half counts only once the device answered it.
    const bool written = m_modbus->WriteRegister(kFunctionProtectedWrite, 0, false, kSerialTries,
                                                 static_cast<uint16_t>(serialNumber >> 16)) &&
                         m_modbus->WriteRegister(kFunctionProtectedWrite, 1, false, kSerialTries,
                                                 static_cast<uint16_t>(serialNumber & 0xFFFF));
    ClosePort();
    return written;
}
} // namespace BremitGen1
