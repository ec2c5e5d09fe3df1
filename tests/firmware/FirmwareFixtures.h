// Small firmware files authored in the tests: .cbin images and Intel HEX texts.
#pragma once

#include <cstdint>

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include "firmware/FirmwareFile.h"

namespace FirmwareFixtures {
/// A payload of `length` bytes that differ from block to block.
inline QByteArray Payload(int length)
{
    QByteArray payload(length, '\0');
    for (int i = 0; i < length; ++i) {
        // i / 240 adds one for each further block: byte 0 is 0 and byte 240 is (1680 + 1) & 0xFF =
        // 145.
        payload[i] = static_cast<char>((i * 7 + i / 240) & 0xFF);
    }
    return payload;
}

/// A .cbin image: header (length, CRC, bootloader id as four hex digits, version) and payload.
inline QByteArray Cbin(const QByteArray& payload, uint16_t bootloaderId, uint16_t version,
                       bool marked = false)
{
    QByteArray image;
    const auto length = static_cast<uint32_t>(payload.size());
    // Numbers in this header go high byte first: 500 is stored as 00 00 01 F4.
    image.append(static_cast<char>(length >> 24)).append(static_cast<char>(length >> 16));
    image.append(static_cast<char>(length >> 8)).append(static_cast<char>(length));
    if (marked) {
        // The marker and its zero take six bytes, as the CRC (2) and the id (4) do in the other
        // branch, so the version stays at offset 10 and the payload at 12. The bootloaderId
        // argument is not stored here.
        image.append("KARVO", 5).append('\0');
    } else {
        const uint16_t crc = FirmwareFile::Crc16(payload);
        image.append(static_cast<char>(crc >> 8)).append(static_cast<char>(crc));
        // The id goes in as text: 0x50 gives 50, padded to 0050. A 16-bit value has at most four
        // hex digits, so the field never grows.
        image.append(QByteArray::number(bootloaderId, 16).rightJustified(4, '0').toUpper());
    }
    image.append(static_cast<char>(version >> 8)).append(static_cast<char>(version));
    image.append(payload);
    return image;
}

/// One HEX record line with its checksum.
inline QByteArray HexRecord(uint8_t type, uint16_t offset, const QByteArray& data)
{
    QByteArray bytes;
    // The count field is one byte, so data may hold at most 255 bytes.
    bytes.append(static_cast<char>(data.size()));
    bytes.append(static_cast<char>(offset >> 8)).append(static_cast<char>(offset));
    bytes.append(static_cast<char>(type)).append(data);
    uint8_t sum = 0;
    for (const char b : bytes) {
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(b));
    }
    // Brings the sum of the bytes, checksum included, to a multiple of 256. The end-of-file record
    // sums to 1, gets FF and becomes :00000001FF.
    bytes.append(static_cast<char>(static_cast<uint8_t>(0x100 - sum)));
    return ':' + bytes.toHex().toUpper();
}

// Carries the high 16 bits of the address for the data records after it, whose own offset has only
// 16 bits.
inline QByteArray UpperAddress(uint16_t upper)
{
    QByteArray data;
    data.append(static_cast<char>(upper >> 8)).append(static_cast<char>(upper));
    return HexRecord(4, 0, data);
}

/// The 16-byte "Z" signature.
inline QByteArray Signature(uint8_t deviceType, uint16_t vendorId, uint16_t productId, uint16_t bootloaderId,
                            uint16_t version, char marker = 'Z')
{
    // Two-byte fields go low byte first, unlike in the .cbin header: 0x1234 is stored as 34 12.
    // Bytes 10 to 15 stay zero.
    QByteArray s(16, '\0');
    s[0] = marker;
    s[1] = static_cast<char>(deviceType);
    s[2] = static_cast<char>(vendorId);
    s[3] = static_cast<char>(vendorId >> 8);
    s[4] = static_cast<char>(productId);
    s[5] = static_cast<char>(productId >> 8);
    s[6] = static_cast<char>(bootloaderId);
    s[7] = static_cast<char>(bootloaderId >> 8);
    s[8] = static_cast<char>(version);
    s[9] = static_cast<char>(version >> 8);
    return s;
}

// Puts the signature at 0xFFFFFFF0, the last 16 bytes of the 32-bit address space.
inline QByteArray SignatureLines(const QByteArray& signature)
{
    return UpperAddress(0xFFFF) + '\n' + HexRecord(0, 0xFFF0, signature) + '\n';
}

/// `records` data records of `recordBytes` bytes from linear address `start`, then the signature lines
/// and the end-of-file record.
inline QByteArray HexFile(uint32_t start, int records, int recordBytes, const QByteArray& signature)
{
    QByteArray text;
    uint32_t address = start;
    // No real upper half equals -1, so the first record gets an upper address line even when that
    // half is 0.
    int upper = -1;
    for (int r = 0; r < records; ++r) {
        // Looked at only where a record starts, so start and recordBytes must be chosen to let no
        // record cross a 64 KB boundary.
        if (static_cast<int>(address >> 16) != upper) {
            upper = static_cast<int>(address >> 16);
            text += UpperAddress(static_cast<uint16_t>(upper)) + '\n';
        }
        QByteArray data(recordBytes, '\0');
        for (int i = 0; i < recordBytes; ++i) {
            data[i] = static_cast<char>((r * recordBytes + i) & 0xFF);
        }
        text += HexRecord(0, static_cast<uint16_t>(address & 0xFFFF), data) + '\n';
        address += static_cast<uint32_t>(recordBytes);
    }
    if (!signature.isEmpty()) {
        text += SignatureLines(signature);
    }
    text += HexRecord(1, 0, {}) + '\n';
    return text;
}
} // namespace FirmwareFixtures
