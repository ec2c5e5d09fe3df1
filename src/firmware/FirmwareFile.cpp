/*
 * Loads firmware images and decides whether they fit the expected device. PathFromNative and
 * NativePath carry file names through QString without losing bytes, and ReadFile brings in the
 * content. Binary images then go through ReadCbinHeader inside one of the Cbin checks, after which
 * BlockCount and PayloadBlock cut the payload into pieces. Text images go through SplitLines and
 * CheckHexLines, which parses each record and compares the signature it finds. The functions share
 * no state, and the checks report the outcome as a BREMIT_ERROR code.
 */
#include "firmware/FirmwareFile.h"

#include <QtCore/QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "firmware/BremitDll.h"

namespace FirmwareFile {
namespace {
// Six bytes with the closing zero. They stand at offset 4, where an unmarked header has its CRC
// and bootloader id digits.
constexpr char kMarkedTag[] = {'K', 'A', 'R', 'V', 'O', '\0'};
constexpr int kRecordTypeData = 0;
constexpr int kRecordTypeEnd = 1;
// Gives bits 16 to 31 of the address for the data records after it.
constexpr int kRecordTypeUpperAddress = 4;
constexpr int kLastRecordType = 5;

uint32_t BigEndian32(const QByteArray& bytes, int at)
{
    // Each byte becomes unsigned first, because a signed char of 0x80 or more would spread its
    // sign over the higher bits. The caller must have checked that four bytes exist at this
    // position.
    return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}

uint16_t BigEndian16(const QByteArray& bytes, int at)
{
    return static_cast<uint16_t>((static_cast<uint8_t>(bytes[at]) << 8) |
                                 static_cast<uint8_t>(bytes[at + 1]));
}

uint16_t LittleEndian16(const QByteArray& bytes, int at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                                 (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}
} // namespace

// Works bit by bit, lowest bit first, with the reflected polynomial 0xA001 that Modbus uses. There
// is no final inversion, so a result passed back in as crc continues the sum over the next piece.
// With a start value of 0, the single byte 0x01 gives 0xC0C1.
uint16_t Crc16(const char* data, qsizetype size, uint16_t crc)
{
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= static_cast<uint8_t>(data[i]);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) != 0 ? static_cast<uint16_t>((crc >> 1) ^ 0xA001u)
                                  : static_cast<uint16_t>(crc >> 1);
        }
    }
    return crc;
}

uint16_t Crc16(const QByteArray& data) { return Crc16(data.constData(), data.size()); }

// File names on Linux may hold bytes that are not UTF-8. Well-formed sequences become normal
// characters, and any other byte becomes one lone low surrogate, which NativePath turns back into
// that byte: 0xFF becomes U+DCFF and then 0xFF again.
QString PathFromNative(const char* path)
{
    if (path == nullptr) {
        return {};
    }
    const QByteArray bytes(path);
    QString text;
    text.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<uint8_t>(bytes.at(i));
        // The length of a well-formed UTF-8 sequence starting here, 0 when none does.
        qsizetype length = 0;
        if (lead < 0x80) {
            // Leads from 0x80 to 0xC1 and above 0xF4 start no well-formed sequence, so they keep
            // length 0.
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xF4) {
            length = lead < 0xE0 ? 2 : (lead < 0xF0 ? 3 : 4);
        }
        if (length > 1 && i + length <= bytes.size()) {
            const QByteArray sequence = bytes.mid(i, length);
            const QString decoded = QString::fromUtf8(sequence);
            // Overlong forms, surrogates and stray continuation bytes do not encode back to the same bytes.
            if (decoded.toUtf8() != sequence || decoded.contains(QChar::ReplacementCharacter)) {
                // A name that really holds U+FFFD also lands here. Its three bytes are then kept
                // one by one and still come back unchanged.
                length = 0;
            } else {
                text += decoded;
                i += length;
                continue;
            }
        }
        if (length == 1) {
            text += QChar(lead);
            ++i;
            continue;
        }
        // The byte is at least 0x80 here, so the result lies in U+DC80 to U+DCFF, the range
        // NativePath looks for. Only this byte is used up; the next one is judged afresh, also
        // after a sequence cut off by the end.
        text += QChar(static_cast<char16_t>(0xDC00 + lead));
        ++i;
    }
    return text;
}

QByteArray NativePath(const QString& path)
{
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype start = 0;
    // Runs one step past the end so that the last stretch of ordinary text is written out too.
    for (qsizetype i = 0; i <= path.size(); ++i) {
        // A low surrogate after a high one is half of an ordinary character, not a kept byte:
        // U+1F480 is stored as D83D DC80 and must be encoded as a whole.
        const bool kept = i < path.size() && path.at(i).unicode() >= 0xDC80 &&
                          path.at(i).unicode() <= 0xDCFF && (i == 0 || !path.at(i - 1).isHighSurrogate());
        if (i == path.size() || kept) {
            bytes += path.mid(start, i - start).toUtf8();
            if (kept) {
                bytes += static_cast<char>(path.at(i).unicode() - 0xDC00);
            }
            start = i + 1;
        }
    }
    return bytes;
}

// Follows symbolic links and returns -1 when the file cannot be queried.
qint64 FileSize(const QString& path)
{
    struct stat info = {};
    return ::stat(NativePath(path).constData(), &info) == 0 ? static_cast<qint64>(info.st_size) : -1;
}

// A null or empty suffix admits any name. A file longer than the limit is cut, not refused, so a
// caller that needs all of it must compare with FileSize, as CheckGatewayCbin does with the size
// it is given. An empty file counts as an error, and on failure the output is empty.
int ReadFile(const QString& path, const char* suffix, qint64 limit, QByteArray* bytes)
{
    bytes->clear();
    if (suffix != nullptr && *suffix != '\0' && !path.endsWith(QLatin1String(suffix), Qt::CaseSensitive)) {
        return BREMIT_ERROR_FILE;
    }
    // Only a regular file is read: opening a FIFO blocks until a writer comes, and a device node may
    // never end. The non-blocking open cannot wait, and the check on the open descriptor holds even if
    // the name was swapped after a check by name.
    const QByteArray nativePath = NativePath(path);
    if (nativePath.isEmpty()) {
        return BREMIT_ERROR_FILE;
    }
    struct stat byName = {};
    if (::stat(nativePath.constData(), &byName) != 0 || !S_ISREG(byName.st_mode)) {
        return BREMIT_ERROR_FILE;
    }
    // O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the
    // descriptor out of programs started meanwhile.
    const int descriptor = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        return BREMIT_ERROR_FILE;
    }
    struct stat opened = {};
    if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(descriptor);
        return BREMIT_ERROR_FILE;
    }
    QFile file;
    // On success the QFile owns the descriptor and closes it when it goes out of scope; only a
    // failed open leaves that to this function.
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return BREMIT_ERROR_FILE;
    }
    *bytes = file.read(limit);
    return bytes->isEmpty() ? BREMIT_ERROR_FILE : BREMIT_ERROR_NONE;
}

// Reads the length from bytes 0 to 3, the CRC from 4 and 5, the bootloader id as four hex digits
// from 6 to 9 and the version from 10 and 11. In a marked header the tag covers bytes 4 to 9, so
// its crc field holds tag letters and no id is read. On false the output is untouched.
bool ReadCbinHeader(const QByteArray& image, TCbinHeader* header)
{
    if (image.size() < kCbinHeaderBytes) {
        return false;
    }
    TCbinHeader result;
    result.payloadLength = BigEndian32(image, 0);
    result.crc = BigEndian16(image, 4);
    result.version = BigEndian16(image, 10);
    result.marked = image.mid(4, 6) == QByteArray(kMarkedTag, sizeof(kMarkedTag));
    if (!result.marked) {
        uint16_t id = 0;
        bool valid = true;
        for (int i = 6; i < 10; ++i) {
            const int digit = HexDigit(image[i]);
            valid = valid && digit >= 0;
            // The text "0110" becomes 0x0110, which is 272. A bad digit counts as 0 only to keep
            // the loop going; the id means something only when bootloaderIdValid is set.
            id = static_cast<uint16_t>((id << 4) | (digit < 0 ? 0 : digit));
        }
        result.bootloaderIdValid = valid;
        result.bootloaderId = id;
    }
    *header = result;
    return true;
}

// The header is handed out as soon as it can be read, even if a later check fails, so a filled
// header does not mean a good image.
int CheckCbin(const QByteArray& image, uint16_t expectedBootloaderId, bool acceptMarked, TCbinHeader* header)
{
    TCbinHeader read;
    if (!ReadCbinHeader(image, &read)) {
        return BREMIT_ERROR_FILE;
    }
    if (header != nullptr) {
        *header = read;
    }
    // The header's length must be covered by the bytes read, or the CRC and the blocks would run past them.
    const qint64 available = image.size() - kCbinHeaderBytes;
    // Bytes after the payload are allowed; CheckGatewayCbin takes them as its second part.
    if (read.payloadLength == 0 || static_cast<qint64>(read.payloadLength) > available) {
        return BREMIT_ERROR_FILE;
    }
    if (read.marked) {
        // The tag sits where the CRC and the id would be, so neither can be compared, and an
        // accepted marked image has passed the length test alone.
        return acceptMarked ? BREMIT_ERROR_NONE : BREMIT_ERROR_FILE;
    }
    if (Crc16(image.constData() + kCbinHeaderBytes, read.payloadLength) != read.crc) {
        return BREMIT_ERROR_FILE;
    }
    // Compared after the CRC, so this error means an intact image for another bootloader.
    if (!read.bootloaderIdValid || read.bootloaderId != expectedBootloaderId) {
        return BREMIT_ERROR_BOOTLOADER_ID;
    }
    return BREMIT_ERROR_NONE;
}

// Like CheckCbin, but the payload starts after kControllerHeaderBytes and there is no exception
// for marked images.
int CheckControllerCbin(const QByteArray& image, uint16_t expectedBootloaderId, TCbinHeader* header)
{
    TCbinHeader read;
    // A file shorter than its header has no image at all (and no length to subtract the header from).
    if (image.size() < kControllerHeaderBytes || !ReadCbinHeader(image, &read)) {
        return BREMIT_ERROR_FILE;
    }
    if (header != nullptr) {
        *header = read;
    }
    const qint64 available = image.size() - kControllerHeaderBytes;
    if (read.payloadLength == 0 || static_cast<qint64>(read.payloadLength) > available) {
        return BREMIT_ERROR_FILE;
    }
    // The start value 0 is given outright and must match the one the file's CRC was made with.
    if (Crc16(image.constData() + kControllerHeaderBytes, read.payloadLength, 0) != read.crc) {
        return BREMIT_ERROR_FILE;
    }
    if (!read.bootloaderIdValid || read.bootloaderId != expectedBootloaderId) {
        return BREMIT_ERROR_BOOTLOADER_ID;
    }
    return BREMIT_ERROR_NONE;
}

int CheckGatewayCbin(const QByteArray& image, qint64 fileSize, uint16_t expectedBootloaderId,
                     TCbinHeader* header, QByteArray* second)
{
    // Refuses an image cut by ReadFile's limit, whose second part would otherwise be silently
    // short.
    if (fileSize != image.size()) {
        return BREMIT_ERROR_FILE;
    }
    TCbinHeader read;
    const int error = CheckCbin(image, expectedBootloaderId, false, &read);
    if (header != nullptr) {
        *header = read;
    }
    // The second part is set only on success and is empty when nothing follows the payload.
    if (error == BREMIT_ERROR_NONE && second != nullptr) {
        *second = image.mid(kCbinHeaderBytes + static_cast<qint64>(read.payloadLength));
    }
    return error;
}

uint32_t BlockCount(uint32_t payloadLength, uint32_t blockSize)
{
    if (blockSize == 0) {
        return 0;
    }
    // 100 bytes in blocks of 48 give 2 full blocks and a rest of 4, so 3. Adding blockSize - 1
    // before dividing could overflow for large lengths.
    return payloadLength / blockSize + (payloadLength % blockSize != 0 ? 1 : 0);
}

// The last block may be shorter than asked: of a payload of 100 bytes, offset 96 and length 48
// yield 4 bytes. An offset at or past the end yields an empty array, and bytes behind the payload
// are never returned.
QByteArray PayloadBlock(const QByteArray& image, uint32_t payloadLength, uint32_t offset, uint32_t length)
{
    const qint64 payloadEnd =
        qMin<qint64>(kCbinHeaderBytes + static_cast<qint64>(payloadLength), image.size());
    const qint64 start = kCbinHeaderBytes + static_cast<qint64>(offset);
    if (start >= payloadEnd) {
        return {};
    }
    return image.mid(start, qMin<qint64>(length, payloadEnd - start));
}

// The record is written only when the whole line is valid.
int ParseHexRecord(const QByteArray& line, THexRecord* record)
{
    QByteArray text = line;
    while (!text.isEmpty() &&
           (text.endsWith('\n') || text.endsWith('\r') || text.endsWith(' ') || text.endsWith('\t'))) {
        text.chop(1);
    }
    // At least the start character and count, offset, type and checksum; an odd number of digits is no
    // record.
    if (text.size() < 11 || (text.size() - 1) % 2 != 0) {
        return BREMIT_ERROR_HEX_RECORD;
    }
    QByteArray bytes;
    bytes.reserve((text.size() - 1) / 2);
    for (qsizetype i = 1; i < text.size(); i += 2) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) {
            return BREMIT_ERROR_HEX_RECORD;
        }
        bytes.append(static_cast<char>((high << 4) | low));
    }
    const int count = static_cast<uint8_t>(bytes[0]);
    // The 5 are the count byte, two offset bytes, the type and the checksum.
    if (count > kMaxHexRecordData || bytes.size() != count + 5) {
        return BREMIT_ERROR_HEX_RECORD;
    }
    // The checksum is chosen so that all bytes together, itself included, add up to 0 modulo 256.
    // In ":00000001FF" the sum is 0x01 + 0xFF = 0x100, which leaves 0.
    uint8_t sum = 0;
    for (const char byte : bytes) {
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(byte));
    }
    const int type = static_cast<uint8_t>(bytes[3]);
    if (sum != 0 || type > kLastRecordType) {
        return BREMIT_ERROR_HEX_RECORD;
    }
    record->type = static_cast<uint8_t>(type);
    record->offset = BigEndian16(bytes, 1);
    record->data = bytes.mid(4, count);
    return BREMIT_ERROR_NONE;
}

// Accepts both LF and CRLF endings. Blank lines are dropped, so an index in the result need not
// match the line in the file.
QList<QByteArray> SplitLines(const QByteArray& text)
{
    QList<QByteArray> lines;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (!line.isEmpty()) {
            lines.append(line);
        }
    }
    return lines;
}

THexSignature DecodeSignature(const QByteArray& bytes)
{
    THexSignature signature;
    if (bytes.size() < kSignatureBytes) {
        return signature;
    }
    signature.marker = static_cast<uint8_t>(bytes[0]);
    // With the marker 'Z' the device type takes one byte; with any other it takes two, which moves
    // every later field up by one.
    const int shift = signature.marker == 'Z' ? 0 : 1;
    signature.deviceType = shift == 0 ? static_cast<uint8_t>(bytes[1]) : LittleEndian16(bytes, 1);
    signature.vendorId = LittleEndian16(bytes, 2 + shift);
    signature.productId = LittleEndian16(bytes, 4 + shift);
    signature.bootloaderId = LittleEndian16(bytes, 6 + shift);
    signature.version = LittleEndian16(bytes, 8 + shift);
    return signature;
}

// The first difference decides the code, so later fields may differ as well.
int CheckSignature(const THexSignature& signature, const THexExpectation& expected)
{
    if (signature.marker != 'Z') {
        return BREMIT_ERROR_SIGNATURE;
    }
    // The signature has one byte for the type, so only the low byte of the id can be compared.
    // Device 577 is 0x241 and looks like 65 here; their bootloader ids, 289 and 8, still tell them
    // apart.
    if (signature.deviceType != (expected.deviceId & 0xFFu)) {
        return BREMIT_ERROR_DEVICE_TYPE;
    }
    if (signature.vendorId != expected.vendorId) {
        return BREMIT_ERROR_VENDOR_ID;
    }
    if (signature.productId != expected.productId) {
        return BREMIT_ERROR_PRODUCT_ID;
    }
    if (signature.bootloaderId != expected.bootloaderId) {
        return BREMIT_ERROR_BOOTLOADER_ID;
    }
    return BREMIT_ERROR_NONE;
}

// The image receives what was gathered up to the stop, also on an error, except when there are no
// lines at all.
int CheckHexLines(const QList<QByteArray>& lines, const THexExpectation& expected, THexImage* image,
                  HexDataLength dataLength)
{
    THexImage result;
    if (lines.isEmpty()) {
        return BREMIT_ERROR_FILE;
    }
    // Stays in force until a signature record is seen, so a file without one fails.
    int error = BREMIT_ERROR_SIGNATURE;
    uint32_t upper = 0;
    for (const QByteArray& line : lines) {
        THexRecord record;
        if (ParseHexRecord(line, &record) != BREMIT_ERROR_NONE) {
            // Replaces the result of a signature that matched earlier, so one broken line rejects
            // the file.
            error = BREMIT_ERROR_HEX_RECORD;
            break;
        }
        result.records.append(record);
        // Lines after the end record are not looked at.
        if (record.type == kRecordTypeEnd) {
            break;
        }
        if (record.type == kRecordTypeUpperAddress && record.data.size() >= 2) {
            upper = BigEndian16(record.data, 0);
        } else if (record.type == kRecordTypeData) {
            ++result.dataRecords;
            if (dataLength == HexDataLength::SixteenOrThirtyTwo && record.data.size() != 16 &&
                record.data.size() != 32) {
                error = BREMIT_ERROR_HEX_RECORD;
                break;
            }
            // Only a record that starts exactly at the signature address counts. An upper part of
            // 0x0001 and an offset of 0x1C00 make 0x00011C00.
            if ((upper << 16) + record.offset == kSignatureAddress) {
                result.hasSignature = true;
                result.signature = DecodeSignature(record.data.left(kSignatureBytes));
                error = CheckSignature(result.signature, expected);
            }
        }
    }
    if (image != nullptr) {
        *image = result;
    }
    return error;
}
} // namespace FirmwareFile
