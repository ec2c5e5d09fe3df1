// Writes firmware files for tests and fuzz seeds: `.cbin` images for the serial bootloaders and Intel
// HEX images with their signature record for the USB HID bootloaders, each well formed or broken in
// one chosen way. Pure functions; safe on any thread.
#pragma once

#include <cstdint>

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include "firmware/BremitDll.h"

namespace FirmwareFileGenerator {
inline constexpr int kCbinHeaderSize = 12;
/// Linear address of the signature record.
inline constexpr uint32_t kSignatureAddress = 0xFFFFFFF0;

/// `size` bytes of a repeatable pattern that differs with `seed`.
QByteArray Payload(int size, uint32_t seed = 1);

enum class CbinForm
{
    Good,
    Marked,            // "KARVO" and a zero byte in place of the CRC and the bootloader id
    BadCrc,            // the stored CRC is off by one
    ZeroLength,        // the header says 0 payload bytes (the payload still follows)
    LengthBeyondFile,  // the header says more payload bytes than the file holds
    WrongBootloaderId, // the bootloader id is the given one plus 1
};

struct CbinImage
{
    QByteArray payload;
    uint16_t bootloaderId = 0;
    uint16_t version = 0;
    CbinForm form = CbinForm::Good;
};

/// Header (payload length, CRC-16/MODBUS of the payload, bootloader id as four hexadecimal digits,
/// version; all big-endian) and payload.
QByteArray MakeCbin(const CbinImage& image);

inline constexpr int kControllerHeaderSize = 16;

/// CRC-16/ARC: start 0, reflected polynomial 0xA001, no final XOR.
uint16_t Crc16Arc(const QByteArray& bytes);

/// The controllers' variant: the .cbin header with a CRC-16/ARC of the payload, 4 bytes not read, then
/// the payload. BadCrc stores the CRC-16/MODBUS instead (a .cbin CRC in a controller file); Marked is
/// not a controller form.
QByteArray MakeControllerCbin(const CbinImage& image);

struct HexSignature
{
    char marker = 'Z';
    /// With marker "Z" only the low 8 bits are written; other markers carry 16 bits.
    uint16_t deviceType = 0;
    /// The maker's files carry the ids the libraries compare with.
    uint16_t vendorId = BREMIT_USB_VENDOR_ID;
    uint16_t productId = BREMIT_USB_BOOTLOADER_PRODUCT_ID;
    uint16_t bootloaderId = 0;
    uint16_t version = 0;
};

/// The 16 signature bytes: marker, device type, then vendor id, product id, bootloader id and
/// version little-endian (one byte further on for markers other than "Z"), zero-filled.
QByteArray SignatureBytes(const HexSignature& signature);

enum class HexForm
{
    Good,
    SignatureAfterEnd, // the signature record follows the end-of-file record
    NoSignature,
    BadChecksum,     // the second data record's checksum is off by one
    RecordType6,     // a record of type 6 before the data
    Gaps,            // the second data record is left out, so the addresses jump
    EightByteRecord, // the last data record carries 8 bytes
};

struct HexImage
{
    QByteArray image;
    uint32_t startAddress = 0;
    int recordSize = 16; // data bytes per record, at most 32
    HexSignature signature;
    HexForm form = HexForm::Good;
    QByteArray lineEnd = "\r\n";
};

/// One record line without its line end: colon, count, offset, type, data, checksum, in upper-case hex.
QByteArray HexRecord(uint8_t type, uint16_t offset, const QByteArray& data);
/// Data records of `recordSize` bytes, the last one filled up with 0xFF (with an extended linear address
/// record whenever the upper address half changes), the signature record at 0xFFFFFFF0 and the end-of-file
/// record.
QByteArray MakeHex(const HexImage& image);

/// Writes `bytes` to `path`, replacing it. False with the reason in `error`.
bool WriteFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);
} // namespace FirmwareFileGenerator
