/*
 * Checks FirmwareFile against small firmware images built in memory or in a temporary directory:
 * the .cbin header and checksum, the reading of files, the split of a payload into blocks, and
 * Intel HEX records with the signature they carry. Many checks are tables of named rows fed
 * through a parameterised test, so a new case is one more row with an input and its expected
 * result. Many bad inputs start from a good image and change one property, so the returned error
 * can be traced to it. HEX texts come from two builders, the fixtures header and
 * FirmwareFileGenerator, and both are checked against the same expected ids.
 */
#include "firmware/FirmwareFile.h"

#include <functional>
#include <string>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "FirmwareFileGenerator.h"
#include "FirmwareFixtures.h"
#include "firmware/BremitDll.h"

namespace {
using namespace FirmwareFixtures;

// Cbin writes this into an image as the four characters 0050, and the test passes the same number
// to CheckCbin as the id to expect.
constexpr uint16_t kBootId = 0x0050;

struct TCbinCase
{
    // Becomes part of the test name, so it may hold only letters, digits and underscores and must
    // be unique within its suite.
    const char* name;
    // A function rather than finished bytes, so the image and the CRC inside it are computed when
    // the test body runs and not while the static table is initialised.
    std::function<QByteArray()> image;
    // Handed on to CheckCbin: the same marked image is accepted with true and gives
    // BREMIT_ERROR_FILE with false.
    bool acceptMarked;
    int error;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of the row
// type.
void PrintTo(const TCbinCase& row, std::ostream* os) { *os << row.name; }

// The image comes in by value, so the caller's bytes stay as they were. The index counts from the
// start of the 12-byte header: index 100 is payload byte 88.
QByteArray WithByte(QByteArray image, int at, char value)
{
    image[at] = value;
    return image;
}

// Overwrites the four length bytes, high byte first, and leaves CRC and payload alone, so the
// length no longer agrees with the rest. For 501 it writes 00 00 01 F5.
QByteArray WithLength(QByteArray image, uint32_t length)
{
    image[0] = static_cast<char>(length >> 24);
    image[1] = static_cast<char>(length >> 16);
    image[2] = static_cast<char>(length >> 8);
    image[3] = static_cast<char>(length);
    return image;
}

// Offsets follow the header built by Cbin: length at 0, CRC at 4, bootloader id at 6, version at
// 10, payload at 12. PayloadByteChanged turns payload byte 88 from 104 into 'x' (120), so the
// stored CRC no longer fits. HugeLength covers 32-bit wrap, since 0xFFFFFFFF + 12 would come out
// as 11. BootloaderIdNotHex makes the id 0G50 and expects the id error, because the CRC covers the
// payload only. Trailing bytes are no error, as the length field decides where the payload ends.
const TCbinCase kCbinCases[] = {
    {"Good", [] { return Cbin(Payload(500), kBootId, 110); }, false, BREMIT_ERROR_NONE},
    {"OtherBootloaderId", [] { return Cbin(Payload(500), 0x0070, 110); }, false, BREMIT_ERROR_BOOTLOADER_ID},
    {"PayloadByteChanged", [] { return WithByte(Cbin(Payload(500), kBootId, 110), 100, 'x'); }, false,
     BREMIT_ERROR_FILE},
    {"CrcChanged", [] { return WithByte(Cbin(Payload(500), kBootId, 110), 5, '\x01'); }, false,
     BREMIT_ERROR_FILE},
    {"ZeroLength", [] { return WithLength(Cbin(Payload(500), kBootId, 110), 0); }, false, BREMIT_ERROR_FILE},
    {"LengthPastBytesRead", [] { return WithLength(Cbin(Payload(500), kBootId, 110), 501); }, false,
     BREMIT_ERROR_FILE},
    {"HugeLength", [] { return WithLength(Cbin(Payload(16), kBootId, 110), 0xFFFFFFFFu); }, false,
     BREMIT_ERROR_FILE},
    {"ShorterThanHeader", [] { return Cbin(Payload(1), kBootId, 110).left(11); }, false, BREMIT_ERROR_FILE},
    {"TrailingBytesAfterPayload", [] { return Cbin(Payload(100), kBootId, 110) + "tail"; }, false,
     BREMIT_ERROR_NONE},
    {"BootloaderIdNotHex", [] { return WithByte(Cbin(Payload(100), kBootId, 110), 7, 'G'); }, false,
     BREMIT_ERROR_BOOTLOADER_ID},
    {"MarkedAccepted", [] { return Cbin(Payload(300), 0, 110, true); }, true, BREMIT_ERROR_NONE},
    {"MarkedRefusedWhereNotAccepted", [] { return Cbin(Payload(300), 0, 110, true); }, false,
     BREMIT_ERROR_FILE},
    {"MarkedLengthPastBytesRead", [] { return WithLength(Cbin(Payload(300), 0, 110, true), 400); }, true,
     BREMIT_ERROR_FILE},
    {"MarkedZeroLength", [] { return WithLength(Cbin(Payload(300), 0, 110, true), 0); }, true,
     BREMIT_ERROR_FILE},
};

class FirmwareFileCbinTest : public ::testing::TestWithParam<TCbinCase>
{
};

TEST_P(FirmwareFileCbinTest, ChecksImage)
{
    // Marked rows pass the same expected id although such an image carries none, so it must be
    // accepted without an id comparison. The null argument means that no header is wanted back.
    EXPECT_EQ(FirmwareFile::CheckCbin(GetParam().image(), kBootId, GetParam().acceptMarked, nullptr),
              GetParam().error);
}

// The lambda uses the row name as the test name; without it the rows would be numbered and a test
// filter could not pick one by name.
INSTANTIATE_TEST_SUITE_P(Images, FirmwareFileCbinTest, ::testing::ValuesIn(kCbinCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A file name as raw bytes, which on a Unix system need not be valid UTF-8.
struct TNameCase
{
    const char* name;
    const char* bytes;
    bool utf8; // the bytes are UTF-8 and read as such
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TNameCase& row, std::ostream* os) { *os << row.name; }

// The false rows hold bytes that strict UTF-8 does not allow: C0 AF is a two-byte form of the
// slash, ED B2 80 would decode to the lone surrogate 0xDC80, and E2 82 lacks its third byte. The
// four-byte character takes two UTF-16 units in a QString, and the last row puts one bad byte
// right behind such a pair.
const TNameCase kNameCases[] = {
    {"Ascii", "/tmp/fw_v110.cbin", true},
    {"Utf8", "/tmp/caf\xc3\xa9/fw.cbin", true},
    {"FourByteUtf8", "/tmp/\xf0\x9f\x98\x80.cbin", true},
    {"EightBitCodePage", "/tmp/caf\xe9/fw.cbin", false},
    {"Overlong", "/tmp/\xc0\xaf.cbin", false},
    {"EncodedSurrogate", "/tmp/\xed\xb2\x80.cbin", false},
    {"CutSequence", "/tmp/\xe2\x82", false},
    {"StrayByteAfterFourByteUtf8", "/tmp/\xf0\x9f\x98\x80\xff.cbin", false},
};

class FirmwareFileNameTest : public ::testing::TestWithParam<TNameCase>
{
};

// Takes the bytes to a QString and back and needs the same bytes out, also where they are not
// UTF-8. QString::fromUtf8 puts replacement characters in place of bad bytes and so loses them,
// which is why those names must convert to something else.
TEST_P(FirmwareFileNameTest, AnEightBitNameKeepsEveryByte)
{
    const QByteArray bytes(GetParam().bytes);
    const QString path = FirmwareFile::PathFromNative(bytes.constData());
    EXPECT_EQ(FirmwareFile::NativePath(path), bytes);
    EXPECT_EQ(path == QString::fromUtf8(bytes), GetParam().utf8);
    // A suffix test must give the same answer on the converted path as on the bytes; CutSequence,
    // which has no suffix, covers the answer no.
    EXPECT_TRUE(path.endsWith(QLatin1String(".cbin")) == bytes.endsWith(".cbin"));
}

INSTANTIATE_TEST_SUITE_P(Names, FirmwareFileNameTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The version is read from two raw bytes, the id from four characters. The two halves of each
// number differ, so a swapped byte order would show.
TEST(FirmwareFileTest, ReadsHeaderFields)
{
    FirmwareFile::TCbinHeader header;
    ASSERT_EQ(FirmwareFile::CheckCbin(Cbin(Payload(241), 0x0190, 0x1234), 0x0190, false, &header),
              BREMIT_ERROR_NONE);
    EXPECT_EQ(header.payloadLength, 241u);
    EXPECT_EQ(header.bootloaderId, 0x0190); // the characters 0, 1, 9, 0
    EXPECT_EQ(header.version, 0x1234);
    EXPECT_EQ(header.crc, FirmwareFile::Crc16(Payload(241)));
    EXPECT_FALSE(header.marked);
}

TEST(FirmwareFileTest, CrcIsModbusCrc)
{
    // The well-known check value of the Modbus CRC for the digits 1 to 9.
    EXPECT_EQ(FirmwareFile::Crc16(QByteArray("123456789")), 0x4B37);
    // Modbus sends the low CRC byte first, so A4 08 on the wire is the number 0x08A4. The .cbin
    // header stores the same CRC high byte first.
    EXPECT_EQ(FirmwareFile::Crc16(QByteArray::fromHex("0103000a0001")), 0x08A4); // sent A4 08
}

struct TBlockCase
{
    const char* name;
    uint32_t length;
    uint32_t blockSize;
    uint32_t blocks;
};

void PrintTo(const TBlockCase& row, std::ostream* os) { *os << row.name; }

// The count rounds up: 241 bytes in blocks of 240 need 2, and 1000 in blocks of 224 need 5,
// because four blocks hold only 896. An empty payload needs none, and a block size of zero must
// give 0 instead of a division by zero.
const TBlockCase kBlockCases[] = {
    {"ExactMultiple", 480, 240, 2}, {"OneMore", 241, 240, 2}, {"Short", 1, 240, 1},
    {"OneBlock", 240, 240, 1},      {"Empty", 0, 240, 0},     {"NoBlockSize", 10, 0, 0},
    {"BlockSize224", 1000, 224, 5},
};

class FirmwareFileBlockTest : public ::testing::TestWithParam<TBlockCase>
{
};

TEST_P(FirmwareFileBlockTest, CountsBlocksOfThePayload)
{
    EXPECT_EQ(FirmwareFile::BlockCount(GetParam().length, GetParam().blockSize), GetParam().blocks);
}

INSTANTIATE_TEST_SUITE_P(Lengths, FirmwareFileBlockTest, ::testing::ValuesIn(kBlockCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(FirmwareFileTest, PayloadBlockStaysInsideThePayload)
{
    // The seven bytes behind the payload must not turn up in a block. The payload splits into 240
    // bytes and 1 byte, and a block starting at 241 is empty although the image goes on.
    const QByteArray image = Cbin(Payload(241), kBootId, 110) + "trailer";
    EXPECT_EQ(FirmwareFile::PayloadBlock(image, 241, 0, 240), Payload(241).left(240));
    EXPECT_EQ(FirmwareFile::PayloadBlock(image, 241, 240, 240), Payload(241).mid(240));
    EXPECT_TRUE(FirmwareFile::PayloadBlock(image, 241, 241, 240).isEmpty());
    // The first 100 bytes of the image are 12 of header and 88 of payload, so 8 are left from
    // payload offset 80, whatever the stated length of 241 promises.
    EXPECT_EQ(FirmwareFile::PayloadBlock(image.left(100), 241, 80, 240).size(), 8); // cut to the bytes read
}

// Gives each test its own directory, which QTemporaryDir removes with its content when the fixture
// is destroyed.
class FirmwareFileReadTest : public ::testing::Test
{
protected:
    // The QFile destructor closes the file on return, so the bytes are flushed before ReadFile
    // opens the path. EXPECT_TRUE is used because the ASSERT macros return without a value and do
    // not compile in a function that returns one.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QTemporaryDir m_dir;
};

// The comparison is case-sensitive. The content is the same and within the limit in each call,
// which leaves the name as the only reason to refuse.
TEST_F(FirmwareFileReadTest, AcceptsExactSuffixOnly)
{
    QByteArray bytes;
    EXPECT_EQ(FirmwareFile::ReadFile(Write("fw.cbin", "abc"), ".cbin", 10, &bytes), BREMIT_ERROR_NONE);
    EXPECT_EQ(bytes, "abc");
    EXPECT_EQ(FirmwareFile::ReadFile(Write("fw.CBIN", "abc"), ".cbin", 10, &bytes), BREMIT_ERROR_FILE);
    EXPECT_EQ(FirmwareFile::ReadFile(Write("fw.bin", "abc"), ".cbin", 10, &bytes), BREMIT_ERROR_FILE);
}

TEST_F(FirmwareFileReadTest, RefusesMissingAndEmptyFiles)
{
    QByteArray bytes;
    EXPECT_EQ(FirmwareFile::ReadFile(m_dir.filePath("none.cbin"), ".cbin", 10, &bytes), BREMIT_ERROR_FILE);
    // An empty file is an error just as a missing one is, so a successful read means that there is
    // content to check.
    EXPECT_EQ(FirmwareFile::ReadFile(Write("empty.cbin", ""), ".cbin", 10, &bytes), BREMIT_ERROR_FILE);
}

// A file over the limit is cut, not refused: 100 bytes with a limit of 64 give success and 64
// bytes. A later check therefore has to compare lengths with the bytes it was given, as the
// LengthPastBytesRead row does.
TEST_F(FirmwareFileReadTest, ReadsUpToTheLimit)
{
    QByteArray bytes;
    EXPECT_EQ(FirmwareFile::ReadFile(Write("big.cbin", QByteArray(100, 'x')), ".cbin", 64, &bytes),
              BREMIT_ERROR_NONE);
    EXPECT_EQ(bytes.size(), 64);
}

TEST_F(FirmwareFileReadTest, ReadsOnlyRegularFilesAndRefusesTheRestWithoutWaiting)
{
    QByteArray bytes;
    // Nobody ever writes into the FIFO: an open that waited for a writer would never return.
    const QString fifo = m_dir.filePath(QStringLiteral("fifo.cbin"));
    // The FIFO and the folder below carry the suffix asked for, so the refusal has to come from
    // the kind of file and not from its name.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(FirmwareFile::ReadFile(fifo, ".cbin", 10, &bytes), BREMIT_ERROR_FILE);
    const QString folder = m_dir.filePath(QStringLiteral("folder.hex"));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(FirmwareFile::ReadFile(folder, ".hex", 10, &bytes), BREMIT_ERROR_FILE);
    EXPECT_EQ(FirmwareFile::ReadFile(QStringLiteral("/dev/zero"), nullptr, 10, &bytes), BREMIT_ERROR_FILE);
    // None of the refused reads may have left bytes in the output.
    EXPECT_TRUE(bytes.isEmpty());
    // A link to a regular file is that file.
    const QString link = m_dir.filePath(QStringLiteral("link.cbin"));
    ASSERT_TRUE(QFile::link(Write("target.cbin", "abc"), link));
    EXPECT_EQ(FirmwareFile::ReadFile(link, ".cbin", 10, &bytes), BREMIT_ERROR_NONE);
    EXPECT_EQ(bytes, "abc");
}

struct THexRecordCase
{
    const char* name;
    const char* line;
    int error;
    int type;
    int offset;
    int size;
};

void PrintTo(const THexRecordCase& row, std::ostream* os) { *os << row.name; }

// The first row reads as count 03, offset 0030, type 00, data 02 33 7A and checksum 1E: the bytes
// before the checksum add up to E2, and E2 + 1E is 100, whose low byte is zero. TypeSix has a
// correct checksum as well (06 + FA), so its type gets it refused, while type 5 is still parsed.
// The start character is not compared, and a carriage return at the end is ignored, which texts
// with CRLF line ends rely on.
const THexRecordCase kHexRecordCases[] = {
    {"Data", ":0300300002337A1E", 0, 0, 0x30, 3},
    {"EndOfFile", ":00000001FF", 0, 1, 0, 0},
    {"UpperAddress", ":020000040800F2", 0, 4, 0, 2},
    {"LowerCaseDigits", ":020000040800f2", 0, 4, 0, 2},
    {"AnyStartCharacter", "X00000001FF", 0, 1, 0, 0},
    {"TrailingCarriageReturn", ":00000001FF\r", 0, 1, 0, 0},
    {"IgnoredTypeFive", ":04000005000000CD2A", 0, 5, 0, 4},
    {"BadChecksum", ":00000001FE", BREMIT_ERROR_HEX_RECORD, 0, 0, 0},
    {"TypeSix", ":00000006FA", BREMIT_ERROR_HEX_RECORD, 0, 0, 0},
    {"CountLongerThanLine", ":0500300002337A1E", BREMIT_ERROR_HEX_RECORD, 0, 0, 0},
    {"NotHex", ":0000000GFF", BREMIT_ERROR_HEX_RECORD, 0, 0, 0},
    {"OddDigits", ":00000001FF0", BREMIT_ERROR_HEX_RECORD, 0, 0, 0},
    {"TooShort", ":000001", BREMIT_ERROR_HEX_RECORD, 0, 0, 0},
    {"Empty", "", BREMIT_ERROR_HEX_RECORD, 0, 0, 0},
};

class FirmwareFileHexRecordTest : public ::testing::TestWithParam<THexRecordCase>
{
};

TEST_P(FirmwareFileHexRecordTest, ParsesRecord)
{
    FirmwareFile::THexRecord record;
    ASSERT_EQ(FirmwareFile::ParseHexRecord(QByteArray(GetParam().line), &record), GetParam().error);
    // After an error the fields of the record are not looked at, so the zeros in the failing rows
    // carry no meaning.
    if (GetParam().error == 0) {
        EXPECT_EQ(record.type, GetParam().type);
        EXPECT_EQ(record.offset, GetParam().offset);
        EXPECT_EQ(record.data.size(), GetParam().size);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, FirmwareFileHexRecordTest, ::testing::ValuesIn(kHexRecordCases),
                         [](const auto& row) { return std::string(row.param.name); });

// HexRecord works out a correct checksum for both lines, so the 33rd data byte is what makes the
// second one fail.
TEST(FirmwareFileTest, RecordOfMoreThanThirtyTwoBytesIsRefused)
{
    FirmwareFile::THexRecord record;
    EXPECT_EQ(FirmwareFile::ParseHexRecord(HexRecord(0, 0, QByteArray(32, 'a')), &record), 0);
    EXPECT_EQ(FirmwareFile::ParseHexRecord(HexRecord(0, 0, QByteArray(33, 'a')), &record),
              BREMIT_ERROR_HEX_RECORD);
}

constexpr uint16_t kHexDeviceId = 128;
constexpr uint16_t kHexBootId = 7;
// Filled by position: device type, bootloader id, vendor id, product id. Signature takes its ids
// in another order, with the bootloader id after the product id.
const FirmwareFile::THexExpectation kExpected = {kHexDeviceId, kHexBootId, BREMIT_USB_VENDOR_ID,
                                                 BREMIT_USB_BOOTLOADER_PRODUCT_ID};

// Matches kExpected in each field that is compared. The version is not one of them, so a test may
// pick its own. The device type has one byte here, and 128 fits.
QByteArray GoodSignature(uint16_t version = 203)
{
    return Signature(kHexDeviceId & 0xFF, BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID, kHexBootId,
                     version);
}

struct THexFileCase
{
    const char* name;
    std::function<QByteArray()> text;
    int error;
};

void PrintTo(const THexFileCase& row, std::ostream* os) { *os << row.name; }

// Each id row changes one compared field and expects the error for that field. SignatureAfterEnd
// shows that a signature behind the end-of-file record does not count, and BadRecordAfterSignature
// that a signature already found does not end the checking of later lines. EightByteRecord has
// correct checksums and is refused for its data length alone. NoLines must give the file error,
// not the missing-signature one, when the text is nothing but line ends.
const THexFileCase kHexFileCases[] = {
    {"Good", [] { return HexFile(0x2000, 6, 16, GoodSignature()); }, BREMIT_ERROR_NONE},
    {"GoodThirtyTwoByteRecords", [] { return HexFile(0x2000, 6, 32, GoodSignature()); }, BREMIT_ERROR_NONE},
    {"CrlfLines", [] { return HexFile(0x2000, 2, 16, GoodSignature()).replace("\n", "\r\n"); },
     BREMIT_ERROR_NONE},
    {"NoSignature", [] { return HexFile(0x2000, 6, 16, {}); }, BREMIT_ERROR_SIGNATURE},
    {"SignatureAfterEnd", [] { return HexFile(0x2000, 2, 16, {}) + SignatureLines(GoodSignature()); },
     BREMIT_ERROR_SIGNATURE},
    {"OtherMarker",
     [] {
         return HexFile(0x2000, 2, 16,
                        Signature(128, BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID, 7, 1, '['));
     },
     BREMIT_ERROR_SIGNATURE},
    {"OtherDeviceType",
     [] {
         return HexFile(0x2000, 2, 16,
                        Signature(129, BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID, 7, 1));
     },
     BREMIT_ERROR_DEVICE_TYPE},
    {"OtherVendor",
     [] { return HexFile(0x2000, 2, 16, Signature(128, 0x1234, BREMIT_USB_BOOTLOADER_PRODUCT_ID, 7, 1)); },
     BREMIT_ERROR_VENDOR_ID},
    {"OtherProduct",
     [] { return HexFile(0x2000, 2, 16, Signature(128, BREMIT_USB_VENDOR_ID, 0x0001, 7, 1)); },
     BREMIT_ERROR_PRODUCT_ID},
    {"OtherBootloaderId",
     [] {
         return HexFile(0x2000, 2, 16,
                        Signature(128, BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID, 33, 1));
     },
     BREMIT_ERROR_BOOTLOADER_ID},
    {"EightByteRecord", [] { return HexFile(0x2000, 2, 8, GoodSignature()); }, BREMIT_ERROR_HEX_RECORD},
    {"BadRecordAfterSignature", [] { return SignatureLines(GoodSignature()) + ":00000001FE\n"; },
     BREMIT_ERROR_HEX_RECORD},
    {"NoLines", [] { return QByteArray("\n\n"); }, BREMIT_ERROR_FILE},
};

class FirmwareFileHexTest : public ::testing::TestWithParam<THexFileCase>
{
};

TEST_P(FirmwareFileHexTest, ChecksFile)
{
    EXPECT_EQ(FirmwareFile::CheckHexLines(FirmwareFile::SplitLines(GetParam().text()), kExpected, nullptr),
              GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Files, FirmwareFileHexTest, ::testing::ValuesIn(kHexFileCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(FirmwareFileTest, HexImageCountsDataRecordsAndReadsSignature)
{
    FirmwareFile::THexImage image;
    ASSERT_EQ(FirmwareFile::CheckHexLines(
                  FirmwareFile::SplitLines(HexFile(0x2000, 6, 16, GoodSignature(305))), kExpected, &image),
              BREMIT_ERROR_NONE);
    EXPECT_EQ(image.dataRecords, 7u); // six data records and the signature
    EXPECT_TRUE(image.hasSignature);
    // 305 is 0x0131, so both version bytes have to be read, and in the right order.
    EXPECT_EQ(image.signature.version, 305);
    // The end-of-file record is kept in the list but does not add to dataRecords.
    EXPECT_EQ(image.records.last().type, 1);
}

// This layout stores the device type in two bytes, low byte first, which moves the later fields
// one byte on from the 'Z' layout: the vendor id from 2 to 3 and the bootloader id from 6 to 7.
// Bytes 5 and 6 stay zero and are not checked here. DecodeSignature reads this layout although
// CheckHexLines refuses the '[' marker.
TEST(FirmwareFileTest, DecodesShiftedSignatureLayout)
{
    QByteArray bytes(16, '\0');
    bytes[0] = '[';
    bytes[1] = 0x34;
    bytes[2] = 0x12; // device type 0x1234
    bytes[3] = 0x2A;
    bytes[4] = 0x3E; // vendor
    bytes[7] = static_cast<char>(0x90);
    bytes[8] = 0x01; // bootloader id
    const FirmwareFile::THexSignature signature = FirmwareFile::DecodeSignature(bytes);
    EXPECT_EQ(signature.deviceType, 0x1234);
    EXPECT_EQ(signature.vendorId, 0x3E2A);
    EXPECT_EQ(signature.bootloaderId, 0x0190);
}
} // namespace

namespace {
using FirmwareFileGenerator::HexForm;

// Repeats the rules of kHexFileCases on text from FirmwareFileGenerator, with the signature given
// field by field. An unnamed namespace opened again in the same file is the same namespace, which
// is why kExpected can be used here.
struct TGeneratedHexCase
{
    const char* name;
    HexForm form;
    char marker;
    uint16_t deviceType;
    uint16_t vendorId;
    uint16_t productId;
    uint16_t bootloaderId;
    int error;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TGeneratedHexCase& row, std::ostream* os) { *os << row.name; }

// Rows with a changed id or marker keep HexForm::Good, and rows with another form keep the
// matching ids, so no row has two reasons to fail.
const TGeneratedHexCase kGeneratedHexCases[] = {
    {"Good", HexForm::Good, 'Z', 128, BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID, 7,
     BREMIT_ERROR_NONE},
    {"Gaps", HexForm::Gaps, 'Z', 128, BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID, 7,
     BREMIT_ERROR_NONE},
    {"SignatureAfterEnd", HexForm::SignatureAfterEnd, 'Z', 128, BREMIT_USB_VENDOR_ID,
     BREMIT_USB_BOOTLOADER_PRODUCT_ID, 7, BREMIT_ERROR_SIGNATURE},
    {"NoSignature", HexForm::NoSignature, 'Z', 128, BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID, 7,
     BREMIT_ERROR_SIGNATURE},
    {"BadChecksum", HexForm::BadChecksum, 'Z', 128, BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID, 7,
     BREMIT_ERROR_HEX_RECORD},
    {"RecordType6", HexForm::RecordType6, 'Z', 128, BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID, 7,
     BREMIT_ERROR_HEX_RECORD},
    {"EightByteRecord", HexForm::EightByteRecord, 'Z', 128, BREMIT_USB_VENDOR_ID,
     BREMIT_USB_BOOTLOADER_PRODUCT_ID, 7, BREMIT_ERROR_HEX_RECORD},
    {"ShiftedMarker", HexForm::Good, '[', 128, BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID, 7,
     BREMIT_ERROR_SIGNATURE},
    {"OtherDeviceType", HexForm::Good, 'Z', 129, BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID, 7,
     BREMIT_ERROR_DEVICE_TYPE},
    {"OtherVendor", HexForm::Good, 'Z', 128, 0x1111, BREMIT_USB_BOOTLOADER_PRODUCT_ID, 7,
     BREMIT_ERROR_VENDOR_ID},
    {"OtherProduct", HexForm::Good, 'Z', 128, BREMIT_USB_VENDOR_ID, 0x2222, 7, BREMIT_ERROR_PRODUCT_ID},
    {"OtherBootloader", HexForm::Good, 'Z', 128, BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID, 33,
     BREMIT_ERROR_BOOTLOADER_ID},
};

class FirmwareFileGeneratedHexTest : public ::testing::TestWithParam<TGeneratedHexCase>
{
};

TEST_P(FirmwareFileGeneratedHexTest, ChecksGeneratedFile)
{
    const TGeneratedHexCase& row = GetParam();
    // Both record sizes must give the same result, so an outcome cannot hang on how the data is
    // cut into lines.
    for (const int recordSize : {16, 32}) {
        FirmwareFileGenerator::HexImage image;
        // Qualified, because FirmwareFixtures is in use here too and has a Payload of its own with
        // a single argument.
        image.image = FirmwareFileGenerator::Payload(200, 5);
        // 64 bytes lie below 0x20000 and the other 136 from there on, so the upper address has to
        // change in the middle of the data.
        image.startAddress = 0x1FFC0; // crosses an upper-address boundary
        image.recordSize = recordSize;
        image.signature = {row.marker, row.deviceType, row.vendorId, row.productId, row.bootloaderId, 104};
        image.form = row.form;
        FirmwareFile::THexImage read;
        EXPECT_EQ(FirmwareFile::CheckHexLines(FirmwareFile::SplitLines(FirmwareFileGenerator::MakeHex(image)),
                                              kExpected, &read),
                  row.error)
            << recordSize;
        // The version is not part of kExpected, so it is compared separately, and only where the
        // signature was accepted.
        if (row.error == BREMIT_ERROR_NONE) {
            EXPECT_EQ(read.signature.version, 104);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Generated, FirmwareFileGeneratedHexTest, ::testing::ValuesIn(kGeneratedHexCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The same lines are checked twice: the default rule refuses the short data record,
// HexDataLength::Any takes it. The count then expected is 12 full records (200 / 16 in whole
// numbers), the short one and the signature, 14 in total.
TEST(FirmwareFileHexLengthTest, RecordsOfAnyLengthPassWhereTheRuleAllowsThem)
{
    FirmwareFileGenerator::HexImage image;
    image.image = FirmwareFileGenerator::Payload(200, 5);
    image.startAddress = 0x1C00;
    image.signature = {'Z', 128, BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID, 7, 104};
    image.form = HexForm::EightByteRecord;
    const QList<QByteArray> lines = FirmwareFile::SplitLines(FirmwareFileGenerator::MakeHex(image));
    FirmwareFile::THexImage strict;
    EXPECT_EQ(FirmwareFile::CheckHexLines(lines, kExpected, &strict), BREMIT_ERROR_HEX_RECORD);
    FirmwareFile::THexImage any;
    EXPECT_EQ(FirmwareFile::CheckHexLines(lines, kExpected, &any, FirmwareFile::HexDataLength::Any),
              BREMIT_ERROR_NONE);
    // Every data record counts, the short one and the signature included.
    EXPECT_EQ(any.dataRecords, 200u / 16 + 1 + 1);
    EXPECT_TRUE(any.hasSignature);
}
} // namespace
