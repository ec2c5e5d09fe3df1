/*
 * Plays a logger that switches between its application and its bootloader, and takes a firmware
 * payload in one of two protocols chosen by the bootloader version. Handle sends each request to
 * BootCommand, OldBlock or Plain; Plain lets the device simulator answer and then acts on writes
 * to the command register. Both protocols store their data through StoreBlock and are judged by
 * PayloadComplete. Leaving a mode is first marked as pending and reported in the answer, then
 * carried out by Restarted through EnterMode. The mutex is taken in the public functions, and the
 * private ones expect it to be held.
 */
#include "LoggerBootFamily.h"

#include <QtCore/QMutexLocker>
#include <QtCore/QThread>

#include "comm/ModbusFrame.h"

namespace {
constexpr int kDeviceFailure = 4;
constexpr int kIllegalFunction = 1;
constexpr int kOldBlockHeader = 8;  // address, function, block address (4), block length (2)
constexpr int kSingleWriteSize = 8; // address, function, register, value, CRC
constexpr qsizetype kMaxImage = 1 << 20;

int Byte(const QByteArray& bytes, qsizetype index) { return static_cast<uint8_t>(bytes.at(index)); }

int Word(const QByteArray& bytes, qsizetype index)
{
    return (Byte(bytes, index) << 8) | Byte(bytes, index + 1);
}

// Four bytes, highest first: 00 01 02 00 gives 0x00010200.
uint32_t Long(const QByteArray& bytes, qsizetype index)
{
    return (static_cast<uint32_t>(Word(bytes, index)) << 16) | static_cast<uint32_t>(Word(bytes, index + 2));
}

QByteArray Framed(QByteArray frame)
{
    ModbusFrame::AppendCrc(frame);
    return frame;
}

// Builds an exception answer of five bytes: address, function with the exception flag set, code
// and CRC.
QByteArray Refusal(uint8_t address, int function, int code)
{
    QByteArray frame;
    frame.append(static_cast<char>(address));
    frame.append(static_cast<char>(function | ModbusFrame::kExceptionFlag));
    frame.append(static_cast<char>(code));
    return Framed(frame);
}

// The last two decimal digits are the minor part: 110 becomes "V1.10".
QByteArray VersionText(uint16_t version)
{
    return QByteArray("V") + QByteArray::number(version / 100) + '.' +
           QByteArray::number(version % 100).rightJustified(2, '0');
}
} // namespace

LoggerBootFamily::LoggerBootFamily(const LoggerPeerSettings& settings)
    : m_settings(settings)
    , m_device(settings.address)
    , m_appVersion(settings.appVersion)
{
    if (settings.authenticationRegister >= 0) {
        m_device.SetPassword(settings.password, static_cast<uint16_t>(settings.authenticationRegister));
    }
    EnterMode(settings.startInBootloader);
}

// Gives the full length of the request at the start of the buffer, CRC included, or 0 while too
// few bytes are there to tell.
int LoggerBootFamily::RequestLength(const QByteArray& buffer) const
{
    if (buffer.size() < 2) {
        return 0;
    }
    const int function = Byte(buffer, 1);
    if (function == kRequestBootloader) {
        return 14;
    }
    if (function == kOldBlock) {
        return buffer.size() < kOldBlockHeader ? 0 : kOldBlockHeader + Word(buffer, 6) + 2;
    }
    if (function == kMei && buffer.size() >= 3 && Byte(buffer, 2) == kMeiBootloader) {
        // Byte 3 counts the sub-command and its data; the four bytes before them and the CRC make
        // up the 6. A two-byte value has a count of 3 and a frame of 9 bytes.
        return buffer.size() < 4 ? 0 : Byte(buffer, 3) + 6;
    }
    if (function == kProtectedWrite && m_settings.protectedMultipleWrites) {
        // Both layouts arrive: a password write of one register, or the command register's write.
        if (buffer.size() >= kSingleWriteSize && ModbusFrame::HasValidCrc(buffer.left(kSingleWriteSize))) {
            return kSingleWriteSize;
        }
        return buffer.size() < 7 ? 0 : 7 + Byte(buffer, 6) + 2;
    }
    bool encapsulated = false;
    const int length = DeviceSimulator::RtuRequestLength(buffer, &encapsulated);
    return encapsulated ? -1 : length;
}

// Blocks of either protocol draw from one running count, which restarts do not reset. Call it once
// per request, or the ordinals used by fault plans shift.
BootRequestInfo LoggerBootFamily::Describe(const QByteArray& request)
{
    QMutexLocker lock(&m_mutex);
    BootRequestInfo info;
    info.function = Byte(request, 1);
    if (info.function == kMei && Byte(request, 2) == kMeiBootloader && request.size() > 6) {
        info.subCommand = Byte(request, 4);
    }
    if (info.subCommand == kSubBlock || info.function == kOldBlock) {
        info.block = m_blockRequests++;
    }
    return info;
}

BootAnswer LoggerBootFamily::Handle(const QByteArray& request, BootFault fault)
{
    QMutexLocker lock(&m_mutex);
    BootAnswer answer;
    const int function = Byte(request, 1);
    const bool ours = function == kRequestBootloader || function == kOldBlock ||
                      (function == kMei && Byte(request, 2) == kMeiBootloader);
    // The bootloader's own functions answer to the exact address only; other requests go on to the
    // simulator.
    if (ours && Byte(request, 0) != m_settings.address) {
        return answer;
    }
    if (function == kRequestBootloader) {
        // The device acknowledges and waits for the restart through the command register.
        answer.reply = Framed(request.left(4));
    } else if (function == kMei && Byte(request, 2) == kMeiBootloader) {
        answer.reply = BootCommand(request, fault);
    } else if (function == kOldBlock) {
        answer.reply = OldBlock(request, fault);
    } else {
        answer.reply = Plain(request);
    }
    // Remains true on later answers until Restarted has cleared the pending change.
    answer.restart = m_pending != Pending::None;
    return answer;
}

// Has the simulator answer an ordinary request. A protected write is first turned into the
// matching standard write, and the reply gets the protected function code back, keeping the
// exception flag if the write was refused.
QByteArray LoggerBootFamily::Plain(const QByteArray& request)
{
    int function = Byte(request, 1);
    QByteArray adu = request.left(request.size() - 2);
    // The length tells the layouts apart: a frame of exactly kSingleWriteSize bytes is a single
    // write.
    const bool multipleLayout = function == kProtectedWrite && m_settings.protectedMultipleWrites &&
                                request.size() != kSingleWriteSize;
    const bool protectedWrite = function == kProtectedWrite && (m_settings.protectedWrites || multipleLayout);
    if (protectedWrite) {
        function = multipleLayout ? ModbusFrame::kWriteMultipleRegisters : ModbusFrame::kWriteSingleRegister;
        adu[1] = static_cast<char>(function);
    }
    QByteArray reply = m_device.HandleAdu(adu, false);
    if (reply.isEmpty()) {
        return {};
    }
    if (protectedWrite) {
        reply[1] = static_cast<char>(kProtectedWrite | (Byte(reply, 1) & ModbusFrame::kExceptionFlag));
    }
    const bool accepted = (Byte(reply, 1) & ModbusFrame::kExceptionFlag) == 0;
    const bool single = function == ModbusFrame::kWriteSingleRegister;
    // A multiple write counts as a command only when it covers one register. Its value then starts
    // at byte 7, behind the register count and the byte count; in a single write it is at byte 4.
    const bool multiple = function == ModbusFrame::kWriteMultipleRegisters && Word(request, 4) == 1;
    // Commands run only after the simulator has accepted the write, so a refused one has no
    // effect. The register compared depends on the current mode.
    if (accepted && (single || multiple) && Word(request, 2) == CommandRegister()) {
        Command(static_cast<uint16_t>(Word(request, single ? 4 : 7)));
    }
    return Framed(reply);
}

void LoggerBootFamily::Command(uint16_t value)
{
    // A working copy: the status helper changes only this map, and the store at the end of the
    // function makes the result visible to the next read.
    RegisterMap registers = m_device.Registers();
    const auto status = [&](bool done) {
        registers.SetHolding(CommandRegister(), done ? kStatusDone : kStatusFailed);
    };
    if (!m_inBootloader) {
        // The application restarts only when it was armed before; a restart value on its own is
        // ignored. EnterMode clears the arming.
        if (value == kArm) {
            m_armed = true;
        } else if (value == kRestart && m_armed) {
            m_pending = Pending::Bootloader;
        }
        return;
    }
    switch (value) {
    case kEraseFirst:
        m_eraseStarted = true;
        status(true);
        break;
    case kEraseSecond:
        // The erase takes two steps. The second one without the first reports failure and leaves
        // the received data alone.
        m_erased = m_eraseStarted;
        if (m_erased) {
            m_memory.clear();
            m_written.clear();
        }
        status(m_erased);
        break;
    case kUpdateMemory:
        m_complete = m_erased && PayloadComplete();
        status(m_complete);
        break;
    // No status is written here. Whether the new application starts is decided in Restarted, from
    // m_complete.
    case kRestart:
        m_pending = Pending::Application;
        break;
    default:
        break;
    }
    m_device.SetRegisters(registers);
}

QByteArray LoggerBootFamily::BootCommand(const QByteArray& request, BootFault fault)
{
    const uint8_t address = m_settings.address;
    // This protocol exists from bootloader version 110 on, and only inside the bootloader. Seven
    // bytes are the shortest frame, one with no data.
    if (!m_inBootloader || m_settings.bootloaderVersion < 110 || request.size() < 7) {
        return Refusal(address, kMei, kIllegalFunction);
    }
    const int sub = Byte(request, 4);
    // The data lies between the sub-command in byte 4 and the two CRC bytes, so a frame of 9 bytes
    // carries 2.
    const QByteArray data = request.mid(5, request.size() - 7);
    bool done = true;
    switch (sub) {
    case kSubBootloaderId:
        done = data.size() == 2;
        if (done) {
            // Stored before the comparison, so the accessor also shows an id that was refused.
            m_announcedBootloaderId = Word(data, 0);
            done = m_announcedBootloaderId == m_settings.bootloaderId;
        }
        break;
    case kSubVersion:
        done = data.size() == 2;
        if (done) {
            m_announcedVersion = Word(data, 0);
        }
        break;
    case kSubImageSize:
        // The announced size includes the file header, so it cannot be smaller than that header;
        // the upper bound is 1 MiB.
        done = data.size() == 4 && Long(data, 0) >= kCbinHeaderSize && Long(data, 0) <= kMaxImage;
        if (done) {
            m_announcedSize = Long(data, 0);
        }
        break;
    case kSubErase:
        m_erased = true;
        m_complete = false;
        m_memory.clear();
        m_written.clear();
        break;
    case kSubBlock:
        // The mutex stays held during this pause, so an accessor called from another thread waits
        // until the block is done.
        if (m_settings.blockAnswerDelayMs > 0) {
            // The peer's own thread: the device is busy writing its flash.
            QThread::msleep(static_cast<unsigned long>(m_settings.blockAnswerDelayMs));
        }
        // The data opens with a four-byte address and a two-byte length, which must match what
        // follows: a block of 128 bytes makes 134 bytes of data.
        done = data.size() >= 6 && Word(data, 4) == data.size() - 6 &&
               StoreBlock(Long(data, 0), data.mid(6), fault == BootFault::NoAnswer);
        break;
    case kSubFinish:
        m_complete = m_erased && PayloadComplete();
        done = m_complete;
        break;
    default:
        done = false;
        break;
    }
    if (!done) {
        return Refusal(address, kMei, kDeviceFailure);
    }
    QByteArray reply = request.left(5);
    // The count byte becomes 1, as only the sub-command follows it.
    reply[3] = 1;
    // The command itself has been carried out; only the answer names the next sub-command, with
    // 255 wrapping to 0.
    if (fault == BootFault::OtherSubCommand) {
        reply[4] = static_cast<char>((sub + 1) & 0xFF);
    }
    return Framed(reply);
}

QByteArray LoggerBootFamily::OldBlock(const QByteArray& request, BootFault fault)
{
    // The older block function serves bootloaders below version 110: version 109 takes blocks
    // here, version 110 through BootCommand. StoreBlock is reached only when both mode and version
    // fit.
    if (!m_inBootloader || m_settings.bootloaderVersion >= 110 ||
        !StoreBlock(Long(request, 2), request.mid(kOldBlockHeader, Word(request, 6)),
                    fault == BootFault::NoAnswer)) {
        return Refusal(m_settings.address, kOldBlock, kDeviceFailure);
    }
    return Framed(request.left(kOldBlockHeader));
}

// Shared by both protocols. Addresses count from the start of the payload, without the file
// header. It fails before an erase, on empty data, or when the block would end beyond the
// capacity.
bool LoggerBootFamily::StoreBlock(uint32_t address, const QByteArray& data, bool lost)
{
    // The 64-bit sum keeps an address near the top of the 32-bit range from wrapping round and
    // passing the capacity check.
    const qint64 end = static_cast<qint64>(address) + data.size();
    const qint64 capacity = m_announcedSize >= 0 ? m_announcedSize - kCbinHeaderSize : kMaxImage;
    if (!m_erased || data.isEmpty() || end > capacity) {
        return false;
    }
    // Reports success without storing anything, so the bytes stay unmarked as on a device that
    // never got the block.
    if (lost) {
        return true;
    }
    // Memory grows on demand. A first block of 128 bytes at address 256 extends it to 384 bytes,
    // with 0 to 255 filled with 0xFF and marked unwritten.
    if (m_memory.size() < end) {
        m_memory.resize(end, '\xFF');
        m_written.resize(end, '\0');
    }
    m_memory.replace(address, data.size(), data);
    m_written.replace(address, data.size(), QByteArray(data.size(), '\1'));
    return true;
}

// Complete means some data and no gaps. If a size was announced, the payload must also have
// exactly that size less the file header; otherwise a run without gaps is enough.
bool LoggerBootFamily::PayloadComplete() const
{
    if (m_written.isEmpty() || m_written.contains('\0')) {
        return false;
    }
    return m_announcedSize < 0 || m_written.size() == m_announcedSize - kCbinHeaderSize;
}

void LoggerBootFamily::Restarted()
{
    QMutexLocker lock(&m_mutex);
    if (m_pending == Pending::Bootloader) {
        EnterMode(true);
    } else if (m_pending == Pending::Application) {
        if (m_complete) {
            // An announced version takes precedence. Without one, the configured fallback applies,
            // and if that is 0 the old version stays.
            if (m_announcedVersion >= 0) {
                m_appVersion = static_cast<uint16_t>(m_announcedVersion);
            } else if (m_settings.versionWithoutAnnouncement != 0) {
                m_appVersion = m_settings.versionWithoutAnnouncement;
            }
        }
        // A bootloader without a whole new image stays where it is.
        EnterMode(!m_complete);
    }
}

// Builds the register map and identification for the new mode, and drops any pending restart and
// arming. Update state is cleared only on entering the bootloader, so the payload and announced
// values stay readable while the new application runs.
void LoggerBootFamily::EnterMode(bool bootloader)
{
    m_inBootloader = bootloader;
    m_pending = Pending::None;
    m_armed = false;
    if (bootloader) {
        m_erased = false;
        m_eraseStarted = false;
        m_complete = false;
        m_announcedBootloaderId = -1;
        m_announcedVersion = -1;
        m_announcedSize = -1;
        m_memory.clear();
        m_written.clear();
    }
    // The bootloader holds only its own registers; the application also what it was given to serve.
    RegisterMap registers = bootloader ? RegisterMap() : m_settings.applicationRegisters;
    // The serial number is filled in only when the supplied registers define neither of its two
    // words.
    if (!registers.Holding(0) && !registers.Holding(1)) {
        registers.SetHolding(0, static_cast<uint16_t>(m_settings.serialNumber >> 16));
        registers.SetHolding(1, static_cast<uint16_t>(m_settings.serialNumber & 0xFFFF));
    }
    registers.SetHolding(m_settings.appCommandRegister, 0);
    registers.SetHolding(m_settings.bootCommandRegister, 0);
    // The application reads back the version it runs, not the one of the description it was given.
    if (!bootloader && m_settings.firmwareVersionRegister >= 0) {
        registers.SetHolding(static_cast<uint16_t>(m_settings.firmwareVersionRegister), m_appVersion);
    }
    if (m_settings.clockRegister >= 0) {
        // The clock survives the restart: its six registers are copied from the old map, which
        // must happen before SetRegisters replaces it. A register that was not there starts at 0.
        const RegisterMap before = m_device.Registers();
        for (int i = 0; i < 6; ++i) {
            const auto address = static_cast<uint16_t>(m_settings.clockRegister + i);
            registers.SetHolding(address, before.Holding(address).value_or(0));
        }
    }
    const QByteArray code = QByteArray::number(m_settings.bootloaderId, 16).toUpper().rightJustified(4, '0');
    registers.SetIdentification(0, "KARVO");
    registers.SetIdentification(1, bootloader ? code + " BOOTLOADER"
                                              : (m_settings.applicationProductCode.isEmpty()
                                                     ? code + " LOGGER"
                                                     : m_settings.applicationProductCode));
    registers.SetIdentification(2, VersionText(bootloader ? m_settings.bootloaderVersion : m_appVersion));
    registers.SetIdentification(3, QByteArray::number(m_settings.deviceId).rightJustified(4, '0'));
    m_device.SetRegisters(registers);
}

// The result follows the current mode, so the same register write may be a command in one mode and
// plain data in the other.
uint16_t LoggerBootFamily::CommandRegister() const
{
    return m_inBootloader ? m_settings.bootCommandRegister : m_settings.appCommandRegister;
}

bool LoggerBootFamily::InBootloader() const
{
    QMutexLocker lock(&m_mutex);
    return m_inBootloader;
}

uint16_t LoggerBootFamily::AppVersion() const
{
    QMutexLocker lock(&m_mutex);
    return m_appVersion;
}

// The payload without the file header, with gaps as 0xFF. It is emptied by an erase and on
// entering the bootloader.
QByteArray LoggerBootFamily::ReceivedPayload() const
{
    QMutexLocker lock(&m_mutex);
    return m_memory;
}

int LoggerBootFamily::AnnouncedBootloaderId() const
{
    QMutexLocker lock(&m_mutex);
    return m_announcedBootloaderId;
}

int LoggerBootFamily::AnnouncedVersion() const
{
    QMutexLocker lock(&m_mutex);
    return m_announcedVersion;
}

// Counts the file header too, unlike the payload; -1 while nothing valid was announced.
qint64 LoggerBootFamily::AnnouncedImageSize() const
{
    QMutexLocker lock(&m_mutex);
    return m_announcedSize;
}

// Counts each block request that Describe saw, including repeated, refused and lost ones.
int LoggerBootFamily::BlockRequests() const
{
    QMutexLocker lock(&m_mutex);
    return m_blockRequests;
}

// Returns six register values in address order, or an empty list when no clock register is
// configured.
QList<uint16_t> LoggerBootFamily::Clock() const
{
    QMutexLocker lock(&m_mutex);
    QList<uint16_t> clock;
    if (m_settings.clockRegister >= 0) {
        const RegisterMap registers = m_device.Registers();
        for (int i = 0; i < 6; ++i) {
            clock.append(registers.Holding(static_cast<uint16_t>(m_settings.clockRegister + i)).value_or(0));
        }
    }
    return clock;
}
