/*
 * Plays a controller that is either running its application or sitting in its bootloader, and
 * receives a firmware image over serial messages. A request is measured by RequestLength,
 * classified by Describe and carried out by Handle, which passes bootloader messages to Message
 * and Command and leaves the rest to the device simulator. A command that needs a restart only
 * marks it as pending; Restarted then performs the change of mode. An update runs in this order:
 * image description, erase, blocks, check, update, start. The public functions that touch changing
 * state take the mutex, and the private ones rely on it being held.
 */
#include "ControllerBootFamily.h"

#include <QtCore/QMutexLocker>

#include "comm/ModbusFrame.h"

namespace {
constexpr int kStatusDone = 0;
constexpr int kStatusBusy = 3;
constexpr int kStatusMissing = 1;
constexpr int kStatusFailed = 2;
constexpr qsizetype kMaxImage = 0x72000;
constexpr int kMaxListed = 100; // block numbers one answer holds

// The cast to unsigned keeps bytes from 0x80 up positive where char is signed: 0xFF reads as 255,
// not -1.
int Byte(const QByteArray& bytes, qsizetype index) { return static_cast<uint8_t>(bytes.at(index)); }

// Reads two bytes, high byte first: 0x12 0x34 gives 0x1234. The caller must make sure that both
// exist.
int Word(const QByteArray& bytes, qsizetype index)
{
    return (Byte(bytes, index) << 8) | Byte(bytes, index + 1);
}

QByteArray Framed(QByteArray frame)
{
    ModbusFrame::AppendCrc(frame);
    return frame;
}

/// CRC-16/ARC: start 0, reflected polynomial 0xA001.
uint16_t Crc16Arc(const QByteArray& bytes)
{
    uint16_t crc = 0;
    for (const char byte : bytes) {
        crc ^= static_cast<uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) != 0 ? static_cast<uint16_t>((crc >> 1) ^ 0xA001u)
                                  : static_cast<uint16_t>(crc >> 1);
        }
    }
    return crc;
}

// The last two decimal digits are the minor part, padded to two places: 205 becomes "V2.05".
QByteArray VersionText(uint16_t version)
{
    return QByteArray("V") + QByteArray::number(version / 100) + '.' +
           QByteArray::number(version % 100).rightJustified(2, '0');
}
} // namespace

ControllerBootFamily::ControllerBootFamily(const ControllerPeerSettings& settings)
    : m_settings(settings)
    , m_device(settings.address)
    , m_appVersion(settings.appVersion)
{
    EnterMode(false);
}

// Tells the full length of the request at the start of the buffer, CRC included. It gives 0 while
// there are too few bytes to decide and -1 for a message type it does not know.
int ControllerBootFamily::RequestLength(const QByteArray& buffer) const
{
    if (buffer.size() < 3) {
        return 0;
    }
    if (Byte(buffer, 1) != kMei || Byte(buffer, 2) == 0x0E) {
        bool encapsulated = false;
        const int length = DeviceSimulator::RtuRequestLength(buffer, &encapsulated);
        return encapsulated ? -1 : length;
    }
    switch (Byte(buffer, 2)) {
    case kTypeImage:
        // Three leading bytes, a four-byte length, a two-byte CRC, a two-byte bootloader id and
        // the frame's own CRC: 3 + 4 + 2 + 2 + 2 = 13.
        return 13;
    case kTypeResendList:
        return 5;
    case kTypeCommand:
    case kTypeStatus:
        return 7;
    case kTypeBlock:
        // The data length stands in bytes 6 and 7, so eight bytes are needed first. A full block
        // takes 8 + 128 + 2 = 138 bytes.
        return buffer.size() < 8 ? 0 : 8 + Word(buffer, 6) + 2;
    case kTypeModel:
        return 19;
    default:
        return -1;
    }
}

// Each block message uses up one ordinal here, so calling this twice for one request would shift
// the numbering that fault plans refer to. The count runs on across restarts.
BootRequestInfo ControllerBootFamily::Describe(const QByteArray& request)
{
    QMutexLocker lock(&m_mutex);
    BootRequestInfo info;
    info.function = Byte(request, 1);
    if (info.function == kMei && Byte(request, 2) != 0x0E) {
        const int type = Byte(request, 2);
        // The base keeps command numbers apart from message types: command 2 is reported as 1002,
        // while message type 2 stays 2.
        info.subCommand = type == kTypeCommand ? kCommandBase + Word(request, 3) : type;
        if (type == kTypeBlock) {
            info.block = m_blockRequests++;
        }
    }
    return info;
}

BootAnswer ControllerBootFamily::Handle(const QByteArray& request, BootFault fault)
{
    QMutexLocker lock(&m_mutex);
    BootAnswer answer;
    const int address = Byte(request, 0);
    const bool message = Byte(request, 1) == kMei && Byte(request, 2) != 0x0E;
    if (message) {
        if (address != m_settings.address && address != 0) {
            return answer;
        }
        // A broadcast is carried out like any other message; only its reply is dropped.
        const QByteArray reply = Message(request, fault);
        if (address != 0) {
            answer.reply = reply; // a broadcast is never answered
        }
    } else {
        const QByteArray reply = m_device.HandleAdu(request.left(request.size() - 2), false);
        if (!reply.isEmpty()) {
            answer.reply = Framed(reply);
        }
    }
    // Stays set on later answers too, until Restarted has run and EnterMode has cleared the
    // pending change.
    answer.restart = m_pending != Pending::None;
    return answer;
}

QByteArray ControllerBootFamily::Message(const QByteArray& request, BootFault fault)
{
    const int type = Byte(request, 2);
    QByteArray reply = request.left(3);
    reply[0] = static_cast<char>(m_settings.address);
    if (type == kTypeCommand) {
        const QByteArray status = Command(Word(request, 3));
        // The text from Command only says that the command was taken. The reply is the bare
        // three-byte header, and the outcome has to be polled with a status message.
        return status.isEmpty() ? QByteArray() : Framed(reply);
    }
    if (!m_inBootloader) {
        return {};
    }
    switch (type) {
    case kTypeImage:
        // The fields are stored before they are checked, so the accessors also show a description
        // that got no answer. Accepted lengths run from 1 to kMaxImage.
        m_length = (static_cast<qint64>(Word(request, 3)) << 16) | Word(request, 5);
        m_crc = Word(request, 7);
        m_bootloaderId = Word(request, 9);
        if (m_bootloaderId != m_settings.bootloaderId || m_length <= 0 || m_length > kMaxImage) {
            return {};
        }
        break;
    case kTypeModel:
        m_model = true;
        break;
    case kTypeStatus: {
        int status = m_status;
        // The result is already known, but the first polls hide it: with busyPolls at 1, the first
        // poll reads 3 and the second reads the real status.
        if (m_busyLeft > 0) {
            --m_busyLeft;
            status = kStatusBusy;
        }
        reply.append(static_cast<char>(m_lastCommand)).append(static_cast<char>(status));
        break;
    }
    case kTypeBlock: {
        // The 24-bit address counts from kBlockBase: 0x080100 is offset 256, which is block 2. The
        // number is recorded even when the data is then not stored.
        const qint64 at = ((static_cast<qint64>(Byte(request, 3)) << 16) | Word(request, 4)) - kBlockBase;
        const QByteArray data = request.mid(8, Word(request, 6));
        m_blocks.append(static_cast<int>(at / kBlockBytes));
        // A lost broadcast: the device never saw it.
        if (fault != BootFault::NoAnswer && m_erased && at >= 0 && at + data.size() <= m_length) {
            m_memory.replace(at, data.size(), data);
            // Flags each received byte. The memory alone could not show this, as 0xFF may be real
            // image data.
            m_written.replace(at, data.size(), QByteArray(data.size(), '\1'));
        }
        break;
    }
    case kTypeResendList: {
        // With 100 entries the answer takes 3 + 2 + 200 + 2 = 207 bytes. Blocks beyond that appear
        // in a later list, once earlier ones have arrived.
        const QList<int> missing = MissingBlocks().mid(0, kMaxListed);
        m_resendLists.append(missing);
        reply.append(static_cast<char>(missing.size() >> 8)).append(static_cast<char>(missing.size() & 0xFF));
        for (const int block : missing) {
            reply.append(static_cast<char>(block >> 8)).append(static_cast<char>(block & 0xFF));
        }
        break;
    }
    default:
        return {};
    }
    return Framed(reply);
}

QByteArray ControllerBootFamily::Command(int command)
{
    // The running application takes only the command that leads to the bootloader, and leaves the
    // command status as it was.
    if (!m_inBootloader) {
        if (command != kCommandBootloader) {
            return {};
        }
        m_pending = Pending::Bootloader;
        return "ok";
    }
    m_lastCommand = command;
    m_busyLeft = m_settings.busyPolls;
    switch (command) {
    case kCommandErase:
        // The announced length sets the size of the memory, so an erase before the image
        // description fails.
        m_erased = m_length > 0;
        m_updated = false;
        if (m_erased) {
            m_memory = QByteArray(m_length, '\xFF');
            m_written = QByteArray(m_length, '\0');
        }
        m_status = m_erased ? kStatusDone : kStatusFailed;
        break;
    case kCommandCheck:
        m_status = m_settings.checkStatus >= 0 ? m_settings.checkStatus
                   : MissingBlocks().isEmpty() ? kStatusDone
                                               : kStatusMissing;
        break;
    case kCommandUpdate:
        m_lastCommand = kReportedUpdate;
        // MissingBlocks is also empty when nothing was erased, hence the separate test of
        // m_erased. The CRC runs over the whole image and must equal the announced one.
        m_updated = m_erased && MissingBlocks().isEmpty() && Crc16Arc(m_memory) == m_crc;
        m_status = m_updated ? kStatusDone : kStatusFailed;
        break;
    case kCommandStart:
        m_pending = Pending::Application;
        break;
    default:
        m_status = kStatusFailed;
        break;
    }
    return "ok";
}

// A single unwritten byte makes its block missing. The last block may be short: an image of 300
// bytes has blocks 0, 1 and 2, the last with 44 bytes.
QList<int> ControllerBootFamily::MissingBlocks() const
{
    QList<int> missing;
    if (m_written.isEmpty()) {
        return missing;
    }
    for (qsizetype at = 0; at < m_written.size(); at += kBlockBytes) {
        if (m_written.mid(at, kBlockBytes).contains('\0')) {
            missing.append(static_cast<int>(at / kBlockBytes));
        }
    }
    return missing;
}

// Completes the change that Handle announced. Without a successful update the start command leads
// back into the bootloader, with its update state cleared.
void ControllerBootFamily::Restarted()
{
    QMutexLocker lock(&m_mutex);
    if (m_pending == Pending::Bootloader) {
        EnterMode(true);
    } else if (m_pending == Pending::Application) {
        if (m_updated && m_settings.newVersion != 0) {
            m_appVersion = m_settings.newVersion;
        }
        EnterMode(!m_updated);
    }
}

void ControllerBootFamily::EnterMode(bool bootloader)
{
    m_inBootloader = bootloader;
    m_pending = Pending::None;
    // Only entering the bootloader clears the update state, so the image and the announced values
    // can still be read once the new application runs.
    if (bootloader) {
        m_erased = false;
        m_updated = false;
        m_length = -1;
        m_crc = -1;
        m_bootloaderId = -1;
        m_model = false;
        m_memory.clear();
        m_written.clear();
    }
    RegisterMap registers;
    registers.SetHolding(0, static_cast<uint16_t>(m_settings.serialNumber >> 16));
    registers.SetHolding(1, static_cast<uint16_t>(m_settings.serialNumber & 0xFFFF));
    // Hexadecimal, padded to four digits: 0x0200 becomes "0200". The device id below is decimal:
    // 96 becomes "0096".
    const QByteArray code = QByteArray::number(m_settings.bootloaderId, 16).toUpper().rightJustified(4, '0');
    registers.SetIdentification(0, "KARVO");
    registers.SetIdentification(1, code + (bootloader ? " BOOTLOADER" : " CONTROLLER"));
    registers.SetIdentification(2, VersionText(bootloader ? 100 : m_appVersion));
    registers.SetIdentification(3, QByteArray::number(m_settings.deviceId).rightJustified(4, '0'));
    m_device.SetRegisters(registers);
}

bool ControllerBootFamily::InBootloader() const
{
    QMutexLocker lock(&m_mutex);
    return m_inBootloader;
}

uint16_t ControllerBootFamily::AppVersion() const
{
    QMutexLocker lock(&m_mutex);
    return m_appVersion;
}

// Empty before an erase; after it, as long as the announced image, with 0xFF where nothing was
// received.
QByteArray ControllerBootFamily::ReceivedImage() const
{
    QMutexLocker lock(&m_mutex);
    return m_memory;
}

// Holds repeats when a block was sent again, and also blocks that were lost or not stored.
QList<int> ControllerBootFamily::BlocksReceived() const
{
    QMutexLocker lock(&m_mutex);
    return m_blocks;
}

QList<QList<int>> ControllerBootFamily::ResendLists() const
{
    QMutexLocker lock(&m_mutex);
    return m_resendLists;
}

qint64 ControllerBootFamily::AnnouncedLength() const
{
    QMutexLocker lock(&m_mutex);
    return m_length;
}

int ControllerBootFamily::AnnouncedCrc() const
{
    QMutexLocker lock(&m_mutex);
    return m_crc;
}

int ControllerBootFamily::AnnouncedBootloaderId() const
{
    QMutexLocker lock(&m_mutex);
    return m_bootloaderId;
}

bool ControllerBootFamily::ModelMessageReceived() const
{
    QMutexLocker lock(&m_mutex);
    return m_model;
}
