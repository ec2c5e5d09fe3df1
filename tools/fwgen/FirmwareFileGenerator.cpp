/*
 * Builds firmware files in memory, either well-formed or with one defect chosen by the image's
 * form: binary containers with a short header, and Intel HEX text with a signature record. The
 * controller variant takes its header from MakeCbin, then replaces the checksum and pads the
 * header. MakeHex puts its text together from HexRecord lines, which carry their own checksum.
 * Only WriteFile touches the disk.
 */
#include "FirmwareFileGenerator.h"

#include <QtCore/QFile>
#include <QtCore/QList>

#include "comm/ModbusFrame.h"

namespace FirmwareFileGenerator {
namespace {
constexpr uint8_t kData = 0;
constexpr uint8_t kEndOfFile = 1;
constexpr uint8_t kExtendedLinear = 4;
constexpr uint8_t kUnknownType = 6;

// Most significant byte first: 0x1234 with size 2 gives 12 34. Bytes of the value above `size` are
// dropped.
void AppendBig(QByteArray& bytes, uint32_t value, int size)
{
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) {
        bytes.append(static_cast<char>((value >> shift) & 0xFF));
    }
}

// Overwrites in place, so `bytes` must already reach offset + 1.
void PutLittle(QByteArray& bytes, int offset, uint16_t value)
{
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>(value >> 8);
}

QByteArray UpperAddress(uint16_t upper)
{
    QByteArray data;
    AppendBig(data, upper, 2);
    return HexRecord(kExtendedLinear, 0, data);
}
} // namespace

// The same size and seed give the same bytes, and a shorter payload is the start of a longer one.
// Seed 0 starts from state 1, and its first byte is 0xC6.
QByteArray Payload(int size, uint32_t seed)
{
    QByteArray bytes(size, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the byte is taken from
        // bits 16 to 23.
        bytes[i] = static_cast<char>((state >> 16) & 0xFF);
    }
    return bytes;
}

QByteArray MakeCbin(const CbinImage& image)
{
    uint32_t length = static_cast<uint32_t>(image.payload.size());
    if (image.form == CbinForm::ZeroLength) {
        length = 0;
    } else if (image.form == CbinForm::LengthBeyondFile) {
        // The header claims more than the file holds: a payload of 100 bytes is stated as 116.
        length += 16;
    }
    QByteArray bytes;
    AppendBig(bytes, length, 4);
    // Both branches write 6 bytes, so the version stays at offset 10 and the payload at 12.
    if (image.form == CbinForm::Marked) {
        bytes.append("KARVO", 5);
        bytes.append('\0');
    } else {
        const uint16_t crc = ModbusFrame::Crc16(image.payload);
        AppendBig(bytes, image.form == CbinForm::BadCrc ? static_cast<uint16_t>(crc + 1) : crc, 2);
        const uint16_t id = image.form == CbinForm::WrongBootloaderId
                                ? static_cast<uint16_t>(image.bootloaderId + 1)
                                : image.bootloaderId;
        // The id is stored as four hex digits in text, so 0x1A2 becomes "01A2".
        bytes.append(QByteArray::number(id, 16).toUpper().rightJustified(4, '0'));
    }
    AppendBig(bytes, image.version, 2);
    bytes.append(image.payload);
    return bytes;
}

// CRC-16/ARC: the reflected polynomial of the Modbus CRC, but starting from 0 instead of 0xFFFF.
// Empty input gives 0.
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

QByteArray MakeControllerCbin(const CbinImage& image)
{
    CbinImage header = image;
    // BadCrc means something else here: the payload's Modbus CRC stands where the ARC one belongs.
    // The header is therefore built as Good and its CRC overwritten below, high byte first.
    header.form = image.form == CbinForm::BadCrc ? CbinForm::Good : image.form;
    QByteArray bytes = MakeCbin(header).left(kCbinHeaderSize);
    const uint16_t crc =
        image.form == CbinForm::BadCrc ? ModbusFrame::Crc16(image.payload) : Crc16Arc(image.payload);
    bytes[4] = static_cast<char>(crc >> 8);
    bytes[5] = static_cast<char>(crc & 0xFF);
    // The length field still counts the payload alone, not this padding.
    bytes.append(QByteArray(kControllerHeaderSize - kCbinHeaderSize, '\0'));
    bytes.append(image.payload);
    return bytes;
}

QByteArray SignatureBytes(const HexSignature& signature)
{
    QByteArray bytes(16, '\0');
    bytes[0] = signature.marker;
    int field = 2;
    // Marker 'Z' has a one-byte device type, so the four values start at offset 2; with other
    // markers it takes two bytes and they start at 3. The bytes after them stay zero.
    if (signature.marker == 'Z') {
        bytes[1] = static_cast<char>(signature.deviceType & 0xFF);
    } else {
        PutLittle(bytes, 1, signature.deviceType);
        field = 3;
    }
    for (const uint16_t value :
         {signature.vendorId, signature.productId, signature.bootloaderId, signature.version}) {
        PutLittle(bytes, field, value);
        field += 2;
    }
    return bytes;
}

// The length is a single byte, so `data` may hold at most 255 bytes. The checksum makes all bytes
// add up to 0 modulo 256: the end record 00 00 00 01 gets FF, giving ":00000001FF".
QByteArray HexRecord(uint8_t type, uint16_t offset, const QByteArray& data)
{
    QByteArray record;
    record.append(static_cast<char>(data.size()));
    AppendBig(record, offset, 2);
    record.append(static_cast<char>(type));
    record.append(data);
    uint8_t sum = 0;
    for (const char byte : record) {
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(byte));
    }
    record.append(static_cast<char>(static_cast<uint8_t>(-sum)));
    return ':' + record.toHex().toUpper();
}

QByteArray MakeHex(const HexImage& image)
{
    QList<QByteArray> lines;
    if (image.form == HexForm::RecordType6) {
        lines.append(HexRecord(kUnknownType, 0, QByteArray(4, '\0')));
    }
    // Matches no real upper half, so the first data record gets an address record even at address
    // 0.
    int upper = -1;
    int record = 0;
    const int size = static_cast<int>(image.image.size());
    // `recordSize` must be positive or the loop never ends. Addresses come from `at`, so a record
    // skipped for Gaps leaves a real hole.
    for (int at = 0; at < size; at += image.recordSize, ++record) {
        QByteArray data = image.image.mid(at, image.recordSize);
        if (image.form == HexForm::Gaps && record == 1) {
            continue;
        }
        if (data.size() < image.recordSize) {
            data.append(image.recordSize - data.size(), '\xFF'); // erased flash reads 0xFF
        }
        // Shortens only the last record, after it has been padded.
        if (image.form == HexForm::EightByteRecord && at + image.recordSize >= size) {
            data.truncate(8);
        }
        const uint32_t address = image.startAddress + static_cast<uint32_t>(at);
        // Data records carry just the low 16 bits: going from 0x0800FFF0 to 0x08010000 needs a new
        // address record with 0x0801.
        if (static_cast<int>(address >> 16) != upper) {
            upper = static_cast<int>(address >> 16);
            lines.append(UpperAddress(static_cast<uint16_t>(upper)));
        }
        QByteArray line = HexRecord(kData, static_cast<uint16_t>(address & 0xFFFF), data);
        if (image.form == HexForm::BadChecksum && record == 1) {
            // Changes only the two checksum digits, with FF wrapping to 00. This takes an image of
            // at least two records.
            const uint8_t wrong = static_cast<uint8_t>(QByteArray::fromHex(line.right(2)).at(0) + 1);
            line.replace(line.size() - 2, 2, QByteArray(1, static_cast<char>(wrong)).toHex().toUpper());
        }
        lines.append(line);
    }
    QList<QByteArray> signature;
    if (image.form != HexForm::NoSignature) {
        // The signature lies at its own address, so it brings its own address record.
        signature.append(UpperAddress(static_cast<uint16_t>(kSignatureAddress >> 16)));
        signature.append(HexRecord(kData, static_cast<uint16_t>(kSignatureAddress & 0xFFFF),
                                   SignatureBytes(image.signature)));
    }
    const QByteArray end = HexRecord(kEndOfFile, 0, {});
    if (image.form == HexForm::SignatureAfterEnd) {
        lines.append(end);
        lines.append(signature);
    } else {
        lines.append(signature);
        lines.append(end);
    }
    QByteArray text;
    for (const QByteArray& line : lines) {
        text.append(line);
        text.append(image.lineEnd);
    }
    return text;
}

bool WriteFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QFile file(path);
    // A short write counts as a failure too; by then the old content is already gone.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        if (error != nullptr) {
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        }
        return false;
    }
    return true;
}
} // namespace FirmwareFileGenerator
