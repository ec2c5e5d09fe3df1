// The generated firmware files read back with a small reader of the test's own: the HEX records carry
// the image at the right addresses, each broken form breaks exactly what it names.

#include "FirmwareFileGenerator.h"

#include <string>

#include <QtCore/QMap>

#include <gtest/gtest.h>

namespace FG = FirmwareFileGenerator;

namespace {
// One decoded line of the HEX text. The defaults name no record type and a failed checksum, so a
// record nobody filled in cannot pass for a good one.
struct TRecord
{
    int type = -1;
    uint32_t address = 0; // linear
    QByteArray data;
    bool checksumOk = false;
};

/// Reads every record of a HEX text, past the end record too; addresses made linear with type 4.
QList<TRecord> ReadRecords(const QByteArray& text)
{
    QList<TRecord> records;
    // Kept across lines: a type 4 record sets the upper half of the address for all records after
    // it, until the next type 4. Records before the first one lie below 0x10000.
    uint32_t upper = 0;
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty()) {
            continue;
        }
        // Without the colon a line decodes to the data length, two address bytes, the type, the
        // data and the checksum, hence the indexes 0 to 4 below. At least four bytes must be
        // there, as at() accepts no index past the end.
        const QByteArray bytes = QByteArray::fromHex(line.mid(1));
        TRecord record;
        record.type = static_cast<uint8_t>(bytes.at(3));
        record.data = bytes.mid(4, static_cast<uint8_t>(bytes.at(0)));
        // The checksum byte is the two's complement of the sum of the others, so a good record
        // adds up to 0 modulo 256.
        uint8_t sum = 0;
        for (const char byte : bytes) {
            sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(byte));
        }
        // The five bytes besides the data are length, two of address, type and checksum: 16 data
        // bytes make 21. A line shorter than its length byte claims fails here, because mid() then
        // returns fewer bytes.
        record.checksumOk = line.at(0) == ':' && sum == 0 && bytes.size() == record.data.size() + 5;
        const uint32_t offset = (static_cast<uint8_t>(bytes.at(1)) << 8) | static_cast<uint8_t>(bytes.at(2));
        if (record.type == 4) {
            // With data 00 01 the upper half becomes 1, and a following record at offset 0 reads
            // back at 0x10000.
            upper = (static_cast<uint8_t>(record.data.at(0)) << 8) | static_cast<uint8_t>(record.data.at(1));
        }
        record.address = (upper << 16) | offset;
        records.append(record);
    }
    return records;
}

/// The data bytes by address, signature record left out.
QMap<uint32_t, char> Memory(const QList<TRecord>& records)
{
    QMap<uint32_t, char> memory;
    for (const TRecord& record : records) {
        // The signature lies outside the image, and leaving it out lets the tests compare sizes
        // and contents with the image alone.
        if (record.type == 0 && record.address != FG::kSignatureAddress) {
            for (int i = 0; i < record.data.size(); ++i) {
                memory[record.address + static_cast<uint32_t>(i)] = record.data.at(i);
            }
        }
    }
    return memory;
}

// Position of the first record of the type, or -1. The address counts for data records only, so
// IndexOf(records, 1) finds the end record whatever its address field holds.
int IndexOf(const QList<TRecord>& records, int type, uint32_t address = 0)
{
    for (int i = 0; i < records.size(); ++i) {
        if (records.at(i).type == type && (type != 0 || records.at(i).address == address)) {
            return i;
        }
    }
    return -1;
}

/// Bitwise CRC-16/MODBUS, written apart from the generator's.
uint16_t ReferenceCrc(const QByteArray& bytes)
{
    // Starts at 0xFFFF and shifts right, low bit first, so the polynomial appears in its reflected
    // form, 0xA001.
    uint16_t crc = 0xFFFF;
    for (const char byte : bytes) {
        crc ^= static_cast<uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc =
                (crc & 1) != 0 ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
        }
    }
    return crc;
}

// Reads `size` bytes from offset `at`, high byte first. More than four would push the first ones
// out of the result.
uint32_t Big(const QByteArray& bytes, int at, int size)
{
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        value = (value << 8) | static_cast<uint8_t>(bytes.at(at + i));
    }
    return value;
}

// The image all forms share. At 16 bytes a record it fills 0x1C00 to 0x1C5F and leaves 4 bytes for
// a seventh record at 0x1C60.
FG::HexImage SampleHex(FG::HexForm form)
{
    FG::HexImage hex;
    hex.image = FG::Payload(100, 3); // crosses no 64 KiB boundary, last record short
    hex.startAddress = 0x1C00;
    hex.signature = {'Z', 0x0180, 0x3E2A, 0x0810, 0x0190, 123};
    hex.form = form;
    return hex;
}

// Checks the reference itself against the published check value of this CRC, since the container
// tests below judge the generator by it.
TEST(FirmwareFileGeneratorTest, ReferenceCrcIsModbusCrc) { EXPECT_EQ(ReferenceCrc("123456789"), 0x4B37); }

TEST(FirmwareFileGeneratorTest, GoodHexReadsBackAsTheImagePaddedWithErasedBytes)
{
    const FG::HexImage hex = SampleHex(FG::HexForm::Good);
    const QList<TRecord> records = ReadRecords(FG::MakeHex(hex));
    // 100 bytes need seven records of 16, which hold 112, so 12 erased bytes fill the last one.
    QByteArray expected = hex.image + QByteArray(12, '\xFF');
    const auto memory = Memory(records);
    ASSERT_EQ(memory.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(memory.value(0x1C00 + static_cast<uint32_t>(i)), expected.at(i)) << i;
    }
    for (const TRecord& record : records) {
        EXPECT_TRUE(record.checksumOk);
        if (record.type == 0) {
            EXPECT_EQ(record.data.size(), 16);
        }
    }
    // The signature has to come before the end record, and the end record has to be the last one
    // of the text.
    const int signature = IndexOf(records, 0, FG::kSignatureAddress);
    ASSERT_GE(signature, 0);
    EXPECT_LT(signature, IndexOf(records, 1));
    EXPECT_EQ(IndexOf(records, 1), records.size() - 1);
    // Words are stored low byte first: 0x3E2A as 2a 3e. For the marker 'Z' the device type 0x0180
    // keeps only its low byte 80, and 123 takes the single byte 7b. Zeros fill up to 16.
    EXPECT_EQ(records.at(signature).data.toHex().toStdString(), "5a802a3e100890017b00000000000000");
}

TEST(FirmwareFileGeneratorTest, CrossesA64KiBBoundaryWithAnExtendedAddressRecord)
{
    FG::HexImage hex = SampleHex(FG::HexForm::Good);
    hex.image = FG::Payload(64, 5);
    // 32 bytes from 0xFFE0 end exactly at 0xFFFF, so the second record starts on the boundary and
    // reads back at 0x10000 only if a type 4 record precedes it.
    hex.startAddress = 0xFFE0;
    hex.recordSize = 32;
    const QList<TRecord> records = ReadRecords(FG::MakeHex(hex));
    const auto memory = Memory(records);
    EXPECT_EQ(memory.value(0xFFE0), hex.image.at(0));
    EXPECT_EQ(memory.value(0x10000), hex.image.at(32));
    EXPECT_EQ(memory.size(), 64);
}

TEST(FirmwareFileGeneratorTest, SignatureLayoutOfOtherMarkersMovesUpOneByte)
{
    // Here the device type takes two bytes, 03 02, which moves the following words up by one, and
    // the last field takes two as well, 02 01.
    const QByteArray bytes = FG::SignatureBytes({'[', 0x0203, 0x3E2A, 0x0810, 0x0190, 0x0102});
    EXPECT_EQ(bytes.toHex().toStdString(), "5b03022a3e1008900102010000000000");
}

TEST(FirmwareFileGeneratorTest, SignsForTheMakersBootloadersUnlessToldOtherwise)
{
    // Only two fields are set. The marker 5a and the words 2a3e and 1008 in the expected bytes
    // come from the defaults of the structure.
    FG::HexSignature signature;
    signature.deviceType = 0x80;
    signature.bootloaderId = 0x0190;
    EXPECT_EQ(FG::SignatureBytes(signature).toHex().toStdString(), "5a802a3e100890010000000000000000");
}

struct THexFormCase
{
    const char* name;
    FG::HexForm form;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the row.
void PrintTo(const THexFormCase& row, std::ostream* os) { *os << row.name; }

const THexFormCase kHexForms[] = {
    {"SignatureAfterEnd", FG::HexForm::SignatureAfterEnd},
    {"NoSignature", FG::HexForm::NoSignature},
    {"BadChecksum", FG::HexForm::BadChecksum},
    {"RecordType6", FG::HexForm::RecordType6},
    {"Gaps", FG::HexForm::Gaps},
    {"EightByteRecord", FG::HexForm::EightByteRecord},
};

class FirmwareFileGeneratorHexFormTest : public ::testing::TestWithParam<THexFormCase>
{
};

// Holds each broken form against the good file of the same sample: every property is checked for
// every form, so a form that damages something besides its own subject fails too.
TEST_P(FirmwareFileGeneratorHexFormTest, BreaksOnlyWhatItNames)
{
    const FG::HexForm form = GetParam().form;
    const QList<TRecord> records = ReadRecords(FG::MakeHex(SampleHex(form)));
    const QList<TRecord> good = ReadRecords(FG::MakeHex(SampleHex(FG::HexForm::Good)));
    int badChecksums = 0;
    int unknownTypes = 0;
    int shortRecords = 0;
    for (const TRecord& record : records) {
        badChecksums += record.checksumOk ? 0 : 1;
        // Intel HEX defines the record types 0 to 5.
        unknownTypes += record.type > 5 ? 1 : 0;
        shortRecords += record.type == 0 && record.data.size() != 16 ? 1 : 0;
    }
    EXPECT_EQ(badChecksums, form == FG::HexForm::BadChecksum ? 1 : 0);
    EXPECT_EQ(unknownTypes, form == FG::HexForm::RecordType6 ? 1 : 0);
    EXPECT_EQ(shortRecords, form == FG::HexForm::EightByteRecord ? 1 : 0);
    const int signature = IndexOf(records, 0, FG::kSignatureAddress);
    const int end = IndexOf(records, 1);
    if (form == FG::HexForm::NoSignature) {
        EXPECT_EQ(signature, -1);
    } else if (form == FG::HexForm::SignatureAfterEnd) {
        EXPECT_GT(signature, end);
    } else {
        EXPECT_LT(signature, end);
    }
    const auto memory = Memory(records);
    const auto goodMemory = Memory(good);
    if (form == FG::HexForm::Gaps) {
        // One whole record, the 16 bytes at 0x1C10, is missing, while the data after it keeps its
        // addresses.
        EXPECT_EQ(memory.size(), goodMemory.size() - 16);
        EXPECT_FALSE(memory.contains(0x1C10));
        EXPECT_TRUE(memory.contains(0x1C20));
    } else if (form == FG::HexForm::EightByteRecord) {
        // One record carries 8 bytes instead of 16 and no other record makes up for the rest.
        EXPECT_EQ(memory.size(), goodMemory.size() - 8);
    } else {
        // The reader keeps records with a wrong checksum and reads past the end record, so the
        // remaining forms must still yield the full image.
        EXPECT_EQ(memory, goodMemory);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, FirmwareFileGeneratorHexFormTest, ::testing::ValuesIn(kHexForms),
                         [](const auto& row) { return std::string(row.param.name); });

// The header expected for one form. A null idText stands for a header whose bytes 4 to 9 hold a
// marker instead of CRC and id; crcMatches is not looked at then.
struct TCbinFormCase
{
    const char* name;
    FG::CbinForm form;
    uint32_t length;    // header's payload length for a 300-byte payload
    bool crcMatches;    // the stored CRC is the payload's
    const char* idText; // the four characters at offset 6
};

void PrintTo(const TCbinFormCase& row, std::ostream* os) { *os << row.name; }

const TCbinFormCase kCbinForms[] = {
    {"Good", FG::CbinForm::Good, 300, true, "0190"},
    {"Marked", FG::CbinForm::Marked, 300, false, nullptr},
    {"BadCrc", FG::CbinForm::BadCrc, 300, false, "0190"},
    {"ZeroLength", FG::CbinForm::ZeroLength, 0, true, "0190"},
    {"LengthBeyondFile", FG::CbinForm::LengthBeyondFile, 316, true, "0190"},
    {"WrongBootloaderId", FG::CbinForm::WrongBootloaderId, 300, true, "0191"},
};

class FirmwareFileGeneratorCbinFormTest : public ::testing::TestWithParam<TCbinFormCase>
{
};

TEST_P(FirmwareFileGeneratorCbinFormTest, WritesTheHeaderOfItsForm)
{
    const QByteArray payload = FG::Payload(300, 9);
    const QByteArray file = FG::MakeCbin({payload, 0x0190, 110, GetParam().form});
    ASSERT_EQ(file.size(), FG::kCbinHeaderSize + 300);
    EXPECT_EQ(Big(file, 0, 4), GetParam().length);
    EXPECT_EQ(Big(file, 10, 2), 110u);
    EXPECT_EQ(file.mid(FG::kCbinHeaderSize), payload);
    if (GetParam().idText == nullptr) {
        // Length 6 takes in the terminating zero, so the marker covers both CRC bytes and all four
        // id characters.
        EXPECT_EQ(file.mid(4, 6), QByteArray("KARVO", 6));
        return;
    }
    // Compares two truth values, so a form with a damaged CRC fails when the stored CRC happens to
    // be right.
    EXPECT_EQ(Big(file, 4, 2) == ReferenceCrc(payload), GetParam().crcMatches);
    EXPECT_EQ(file.mid(6, 4).toStdString(), GetParam().idText);
}

INSTANTIATE_TEST_SUITE_P(Forms, FirmwareFileGeneratorCbinFormTest, ::testing::ValuesIn(kCbinForms),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
