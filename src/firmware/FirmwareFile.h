// The two firmware file formats: .cbin images of the serial bootloaders and Intel HEX files of the USB
// HID bootloaders, with the checks that turn a file into an error code of the C interface. Pure
// functions over bytes (only ReadFile touches the disk); safe on any thread.
#pragma once

#include <cstdint>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

namespace FirmwareFile {
inline constexpr int kCbinHeaderBytes = 12;
/// Largest file the second generation reads; longer files are read up to this many bytes.
inline constexpr qint64 kReadLimit = 1 << 20;
inline constexpr char kCbinSuffix[] = ".cbin";
/// Linear address of the HEX signature record (not part of the image).
inline constexpr uint32_t kSignatureAddress = 0xFFFFFFF0u;
inline constexpr int kSignatureBytes = 16;
inline constexpr int kMaxHexRecordData = 32;

/// CRC-16/MODBUS: start 0xFFFF, reflected polynomial 0xA001, no final XOR.
uint16_t Crc16(const char* data, qsizetype size, uint16_t crc = 0xFFFF);
uint16_t Crc16(const QByteArray& data);

/// A file name handed over as 8-bit text, held as text without losing a byte: valid UTF-8 reads as
/// itself, and each byte that is not part of valid UTF-8 is kept as the code unit 0xDC00 + byte.
QString PathFromNative(const char* path);
/// The bytes of a name made by PathFromNative (for any other text, its UTF-8 form).
QByteArray NativePath(const QString& path);

/// The size of the file named as PathFromNative names it; -1 when there is none.
qint64 FileSize(const QString& path);

/// Reads at most `limit` bytes of the file into `bytes`. The name must end exactly in `suffix` (case as
/// written; an empty suffix accepts any name). 0, or error 1 for a wrong suffix, a file that does not
/// open, anything but a regular file (a FIFO, a device, a folder: refused without waiting) or an empty
/// file.
[[nodiscard]] int ReadFile(const QString& path, const char* suffix, qint64 limit, QByteArray* bytes);

/// The 12-byte header of a .cbin image, numbers big-endian.
struct TCbinHeader
{
    uint32_t payloadLength = 0;
    uint16_t crc = 0;
    /// The marked variant: "KARVO" and a zero byte in place of the CRC and the bootloader id.
    bool marked = false;
    /// The four hexadecimal digits of the bootloader id; false when they are not hexadecimal digits or
    /// the image is marked.
    bool bootloaderIdValid = false;
    uint16_t bootloaderId = 0;
    uint16_t version = 0;
};

/// False when the image is shorter than the header.
bool ReadCbinHeader(const QByteArray& image, TCbinHeader* header);

/// Checks a .cbin image read whole. Error 1: shorter than its header, payload length 0 or longer than
/// the bytes after the header, marked image where `acceptMarked` is false, or CRC mismatch; error 11:
/// bootloader id not `expectedBootloaderId`. A marked image has no CRC and no bootloader id: its length
/// is checked only. `header` (may be null) receives the header when the image has one.
[[nodiscard]] int CheckCbin(const QByteArray& image, uint16_t expectedBootloaderId, bool acceptMarked,
                            TCbinHeader* header);

/// The controllers' variant: a 16-byte header (the .cbin header and 4 bytes not read) and a CRC-16/ARC
/// (start 0, reflected polynomial 0xA001) of the payload. Error 1: shorter than its header, payload length
/// 0 or longer than the bytes after the header, or CRC mismatch; 11: bootloader id not the expected one.
inline constexpr int kControllerHeaderBytes = 16;
[[nodiscard]] int CheckControllerCbin(const QByteArray& image, uint16_t expectedBootloaderId,
                                      TCbinHeader* header);

/// The gateway's file: a checked .cbin image followed by the second processor's image, which runs from the
/// payload's end to the end of the file. `fileSize` is the file's size on disk: a file read only in part
/// is refused (error 1), since its second image would be cut. `second` (may be null) receives that image.
[[nodiscard]] int CheckGatewayCbin(const QByteArray& image, qint64 fileSize, uint16_t expectedBootloaderId,
                                   TCbinHeader* header, QByteArray* second);

/// Number of blocks of `blockSize` bytes that carry `payloadLength` bytes (the last one may be short).
uint32_t BlockCount(uint32_t payloadLength, uint32_t blockSize);

/// The payload bytes [offset, offset + length) of a checked image, cut to the payload.
QByteArray PayloadBlock(const QByteArray& image, uint32_t payloadLength, uint32_t offset, uint32_t length);

/// One record of an Intel HEX file.
struct THexRecord
{
    uint8_t type = 0;
    uint16_t offset = 0;
    QByteArray data;
};

/// Parses one line: a leading character (not checked), then hexadecimal pairs: count, offset (2), type,
/// count data bytes, checksum; trailing blanks and line ends are ignored. 0, or error 2 for a line
/// that is not such a record, more than 32 data bytes, a bad checksum or a type above 5.
[[nodiscard]] int ParseHexRecord(const QByteArray& line, THexRecord* record);

/// Splits a file's text into lines (LF or CRLF); a last line without line end counts, empty lines do not.
QList<QByteArray> SplitLines(const QByteArray& text);

/// The 16-byte signature of a HEX file. Marker 'Z': device type 8 bits at 1, then vendor id, product
/// id, bootloader id, version (16 bits, little-endian) from 2; any other marker: device type 16 bits at
/// 1, the other fields one byte later.
struct THexSignature
{
    uint8_t marker = 0;
    uint16_t deviceType = 0;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t bootloaderId = 0;
    uint16_t version = 0;
};
THexSignature DecodeSignature(const QByteArray& bytes);

/// What the device's checks compare a signature with.
struct THexExpectation
{
    uint16_t deviceId = 0;
    uint16_t bootloaderId = 0;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
};

/// Second-generation signature check: marker other than 'Z' 7; device type not the low byte of the
/// device id 8; vendor id 9; product id 10; bootloader id 11; else 0.
[[nodiscard]] int CheckSignature(const THexSignature& signature, const THexExpectation& expected);

/// The records of a checked HEX file up to its end-of-file record, and what the check found.
struct THexImage
{
    QList<THexRecord> records; // in file order, end-of-file record included when present
    uint32_t dataRecords = 0;  // data records before the end of file, signature included
    bool hasSignature = false;
    THexSignature signature;
};

/// Which data records a HEX file may carry: the second generation's bootloaders take only 16 or 32 bytes
/// a record; the first generation takes any length up to the record's limit of 32.
enum class HexDataLength
{
    SixteenOrThirtyTwo,
    Any,
};

/// Check of a HEX file's lines: error 1 without lines; 2 for a bad record or, by `dataLength`, a data
/// record of neither 16 nor 32 bytes; 7 without a signature record before the end-of-file record;
/// else the second generation's signature check's result. `image` (may be null) receives what was read.
[[nodiscard]] int CheckHexLines(const QList<QByteArray>& lines, const THexExpectation& expected,
                                THexImage* image,
                                HexDataLength dataLength = HexDataLength::SixteenOrThirtyTwo);
} // namespace FirmwareFile
