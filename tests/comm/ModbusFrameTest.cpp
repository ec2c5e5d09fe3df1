/*
 * Pins the byte-level behaviour of the Modbus framing functions with fixed frames, so neither a
 * line nor a device is needed. Request cases go from function, start and count to the expected
 * bytes; reply cases go from bytes to a status and, where it matters, to the values stored. Most
 * cases are table rows fed through parameterized tests, so a new case is usually one more row. RTU
 * rows are turned into frames by a helper that can add the CRC, while Modbus TCP rows carry their
 * header and have none. The tests share only constant tables and run in any order.
 */
#include "comm/ModbusFrame.h"

#include <array>
#include <string>

#include <gtest/gtest.h>

namespace {
using namespace ModbusFrame;

// QByteArray::fromHex skips characters that are not hex digits, so the stray spaces in the tables
// do not change the bytes. Without withCrc the frame is taken as written, which is how a wrong CRC
// or a truncated frame gets in.
QByteArray Hex(const char* hex, bool withCrc)
{
    QByteArray frame = QByteArray::fromHex(hex);
    if (withCrc) {
        AppendCrc(frame);
    }
    return frame;
}

TEST(ModbusFrameTest, Crc16MatchesKnownFrames)
{
    // Crc16 returns a number whose low byte goes on the wire first: 0xCDC5 is sent as c5 cd. The
    // frame checked two lines below shows the same order, ending in 84 0a for 0x0a84.
    EXPECT_EQ(Crc16(QByteArray::fromHex("0103000000 0a")), 0xCDC5);
    EXPECT_EQ(Crc16(QByteArray("123456789")), 0x4B37);
    EXPECT_TRUE(HasValidCrc(QByteArray::fromHex("010300000001840a")));
    EXPECT_FALSE(HasValidCrc(QByteArray::fromHex("010300000001840b")));
    // One byte is shorter than the CRC itself, so the check must refuse it rather than read before
    // the start.
    EXPECT_FALSE(HasValidCrc(QByteArray::fromHex("01")));
}

struct TRequestCase
{
    const char* name;
    int function;
    uint16_t start;
    uint16_t count;
    const char* expectedHex; // without the CRC; empty: not framed
};

// GoogleTest finds PrintTo by the row's type and prints the name for a failed case; without it the
// struct would appear as raw bytes.
void PrintTo(const TRequestCase& row, std::ostream* os) { *os << row.name; }

// Only three values exist, so a row that is framed as a multiple write may ask for at most three.
// The row with 124 values relies on the count being refused before any value is read.
const int16_t kWriteValues[] = {0x0001, 0x0203, -1};

// In WriteMultiple, start 16 and count 3 give 0010 0003, then the byte count 06 and the values
// high byte first, with -1 as ffff. The identification row reuses start and count for two small
// fields: 0x11 is sent as 01 and 0x20 as 00. Function 4 is framed here although the reply table
// below refuses its answer.
const TRequestCase kRequestCases[] = {
    {"ReadHolding", 3, 100, 10, "01030064000a"},
    {"ReadCoils", 1, 0, 9, "010100000009"},
    {"ReadInputsFramed", 4, 5, 1, "010400050001"},
    {"MakerRead", 70, 0x100, 2, "014601000002"},
    {"WriteSingleTakesFirstValue", 6, 16, 1, "010600100001"},
    {"PasswordWrite", 71, 500, 1, "014701f40001"},
    {"WriteMultiple", 16, 16, 3, "011000100003060001020 3ffff"},
    {"MakerWriteMultiple", 72, 16, 2, "01480010000204000102 03"},
    {"IdentificationKeepsLowNibbles", 43, 0x11, 0x20, "012b0e0100"},
    {"UnknownFunction", 8, 0, 1, ""},
    {"TooManyValues", 16, 0, 124, ""},
};

class ModbusFrameRequestTest : public ::testing::TestWithParam<TRequestCase>
{
};

TEST_P(ModbusFrameRequestTest, BuildsRtuRequest)
{
    const TRequestCase& row = GetParam();
    const QByteArray frame = BuildRtuRequest(1, row.function, row.start, row.count, kWriteValues);
    const QByteArray expected = QByteArray::fromHex(row.expectedHex);
    // A request that cannot be framed yields an empty array, which has no CRC to verify, so the
    // row ends here.
    if (expected.isEmpty()) {
        EXPECT_TRUE(frame.isEmpty());
        return;
    }
    // The last two bytes are the CRC; they are cut off here and verified on their own, which keeps
    // the table free of computed checksums.
    EXPECT_EQ(frame.left(frame.size() - 2).toHex(), expected.toHex());
    EXPECT_TRUE(HasValidCrc(frame));
}

// The row name becomes part of the test name, so it must be unique within its table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Frames, ModbusFrameRequestTest, ::testing::ValuesIn(kRequestCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ModbusFrameTest, EncapsulatedRequestCarriesTunnelBytesAfterAddress)
{
    // The bytes 05 and 03 are passed in and placed after function 43; the inner function 3, start
    // 0010 and count 0002 follow them. A read has no values, hence the null pointer.
    const QByteArray frame = BuildRtuRequestEncapsulated(1, 43, 5, 3, 3, 0x10, 2, nullptr);
    EXPECT_EQ(frame.left(frame.size() - 2).toHex(), QByteArray("012b050303001000 02").replace(" ", ""));
    // Function 43 cannot itself be the inner function: the result is empty.
    EXPECT_TRUE(BuildRtuRequestEncapsulated(1, 43, 5, 3, 43, 1, 0, nullptr).isEmpty());
}

TEST(ModbusFrameTest, MbapHeaderCountsUnitAndPdu)
{
    // The PDU is five bytes, 03 0064 000a, and the header's length field also counts the unit
    // byte, which makes 0006. No CRC is added.
    const QByteArray pdu = BuildPdu(3, 100, 10, nullptr);
    EXPECT_EQ(WrapMbap(1, 1, pdu).toHex(), QByteArray("000100000006010300640 00a").replace(" ", ""));
}

// Shared by the plain and the encapsulated RTU tables. The count is what the request asked for,
// not what the reply holds, so the two can be made to disagree.
struct TReplyCase
{
    const char* name;
    int function;
    uint16_t count;
    const char* hex;
    bool withCrc;
    int expected;
};

void PrintTo(const TReplyCase& row, std::ostream* os) { *os << row.name; }

// Most rows break one property of an otherwise whole frame. ByteCountOfFewerRegisters has the nine
// bytes expected for two registers, yet its byte count says 2 instead of 4, so length and CRC
// alone must not be enough. IdentificationObjectPastEnd announces nine bytes of text where three
// follow, and must be refused before the CRC is read as text.
const TReplyCase kRtuReplyCases[] = {
    {"Good", 3, 1, "010302002a", true, kStatusOk},
    {"OtherSlave", 3, 1, "020302002a", true, kStatusWrongAddress},
    {"BadCrc", 3, 1, "010302002a0000", false, kStatusCrcError},
    {"Short", 3, 1, "010302", false, kStatusNoReply},
    {"Empty", 3, 1, "", false, kStatusNoReply},
    // A whole exception frame is the device's refusal, although it ends on the gap before the length
    // waited for; a frame that answers another function or slave stays a reply cut short.
    {"ExceptionShorterThanTheReply", 3, 10, "018302", true, kStatusException},
    {"ExceptionToAWrite", 16, 1, "019002", true, kStatusException},
    {"ExceptionToAnotherFunction", 3, 1, "019002", true, kStatusNoReply},
    {"ExceptionFromAnotherSlave", 3, 1, "028302", true, kStatusNoReply},
    {"ZeroByteCount", 3, 1, "0103000000", true, kStatusUnexpectedFunction},
    {"ByteCountLargerThanFrame", 3, 1, "0103ff002a", true, kStatusUnexpectedFunction},
    {"ByteCountOfFewerRegisters", 3, 2, "010302002a0000", true, kStatusUnexpectedFunction},
    {"OtherFunction", 3, 1, "014602002a", true, kStatusUnexpectedFunction},
    {"InputRegistersRefused", 4, 1, "010402002a", true, kStatusUnexpectedFunction},
    {"QuantityMismatch", 16, 10, "011000000009", true, kStatusQuantityMismatch},
    {"QuantityEchoed", 16, 10, "01100000000a", true, kStatusOk},
    {"SingleWriteEcho", 6, 1, "010600100001", true, kStatusOk},
    {"PasswordWriteEcho", 71, 1, "014701f40001", true, kStatusOk},
    {"MakerWriteCountEchoed", 72, 2, "014800100002", true, kStatusOk},
    {"MakerWriteOtherCount", 72, 2, "014800100001", true, kStatusQuantityMismatch},
    {"CoilByte", 1, 3, "01010105", true, kStatusOk},
    {"UnknownFunction", 8, 1, "0108", true, kStatusWrongAddress},
    {"IdentificationWrongMei", 43, 0, "012b0d01010000 00", true, kStatusUnexpectedFunction},
    {"IdentificationObjectPastEnd", 43, 0, "012b0e01010000010009414345", true, kStatusUnexpectedFunction},
    {"IdentificationMoreObjectsThanSent", 43, 0, "012b0e0101000002000141", true, kStatusUnexpectedFunction},
    {"IdentificationNoObjects", 43, 0, "012b0e0101000000", true, kStatusOk},
    {"IdentificationBadCrc", 43, 0, "012b0e01010000000000", false, kStatusCrcError},
    {"IdentificationHeaderOnly", 43, 0, "012b0e", true, kStatusUnexpectedFunction},
};

class ModbusFrameRtuReplyTest : public ::testing::TestWithParam<TReplyCase>
{
};

TEST_P(ModbusFrameRtuReplyTest, ChecksReply)
{
    const TReplyCase& row = GetParam();
    // Sixteen values exceed the largest count in the table, 10, so a row accepted by mistake still
    // stays within the array.
    int16_t data[16] = {};
    TDeviceIdentificationList objects;
    EXPECT_EQ(CheckRtuReply(1, row.function, row.count, Hex(row.hex, row.withCrc), data, &objects),
              row.expected);
}

INSTANTIATE_TEST_SUITE_P(Frames, ModbusFrameRtuReplyTest, ::testing::ValuesIn(kRtuReplyCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ModbusFrameTest, StoresNoMoreThanTheRequestAsked)
{
    // The sevens mark untouched memory. Two registers, fffe and 0003, become -2 and 3, and the
    // third value must still be 7.
    int16_t data[4] = {7, 7, 7, 7};
    EXPECT_EQ(CheckRtuReply(1, 3, 2, Hex("010304ff fe0003", true), data, nullptr), kStatusOk);
    EXPECT_EQ(data[0], -2);
    EXPECT_EQ(data[1], 3);
    EXPECT_EQ(data[2], 7);
    int16_t coils[2] = {7, 7};
    // Coils are stored one reply byte per value, not one coil per value: nine coils need two
    // bytes, 03 and 01, which land in coils[0] and coils[1].
    EXPECT_EQ(CheckRtuReply(1, 1, 9, Hex("0101020301", true), coils, nullptr), kStatusOk);
    EXPECT_EQ(coils[0], 3);
    EXPECT_EQ(coils[1], 1);
}

TEST(ModbusFrameTest, FailedReplyLeavesCallerDataAlone)
{
    // The byte count promises four bytes but three arrive. The first register, 0001, is complete,
    // yet data[0] must stay 7: nothing is stored until the whole reply has passed.
    int16_t data[2] = {7, 7};
    EXPECT_NE(CheckRtuReply(1, 3, 2, Hex("010304000100", true), data, nullptr), kStatusOk);
    EXPECT_EQ(data[0], 7);
}

TEST(ModbusFrameTest, ParsesIdentificationObjects)
{
    // objects 0 "ACME", 1 "P-2706", 2 "V2.15"
    const QByteArray reply = Hex("012b0e010100000300044143 4d45010650 2d32373036020556322e3135", true);
    TDeviceIdentificationList objects;
    ASSERT_EQ(CheckRtuReply(1, 43, 0, reply, nullptr, &objects), kStatusOk);
    ASSERT_EQ(objects.size(), 3);
    EXPECT_EQ(objects[1].ObjectId, 1);
    // The text is not returned as sent for each object: "P-2706" gives "2706" and "V2.15" gives
    // "215". An object missing from a filled list gives "0", but an empty list gives an empty
    // string, so callers can tell the two apart.
    EXPECT_EQ(IdentificationObjectText(objects, 0), "ACME");
    EXPECT_EQ(IdentificationObjectText(objects, 1), "2706");
    EXPECT_EQ(IdentificationObjectText(objects, 2), "215");
    EXPECT_EQ(IdentificationObjectText(objects, 3), "0");
    EXPECT_EQ(IdentificationObjectText(objects, 7), "0");
    EXPECT_EQ(IdentificationObjectText({}, 0), "");
}

TEST(ModbusFrameTest, IdentificationExceptionStandsForTheOldModel)
{
    TDeviceIdentificationList objects;
    // The byte ab is function 2b with the exception bit set. For identification this refusal
    // counts as success and the checker fills in five objects itself, unlike other functions,
    // where an exception is reported as kStatusException.
    ASSERT_EQ(CheckRtuReply(1, 43, 0, Hex("01ab01", true), nullptr, &objects), kStatusOk);
    ASSERT_EQ(objects.size(), 5);
    EXPECT_EQ(objects[4].ObjectId, 4);
    EXPECT_EQ(IdentificationObjectText(objects, 0), "Q7410");
    EXPECT_EQ(IdentificationObjectText(objects, 2), "7410");
}

// The inner function is the fifth byte, after slave, 2b and two tunnel bytes, so a refused write
// of function 6 shows 86 there. In Good, the tunnel length 05 matches the five bytes from the
// second 03 to 2a.
const TReplyCase kRtuEncapsulatedCases[] = {
    {"Good", 3, 1, "012b0503030 2002a", true, kStatusOk},
    {"OtherSlave", 3, 1, "022b05030302002a", true, kStatusWrongAddress},
    {"Exception", 6, 1, "012b030386020000 00", true, kStatusException},
    {"ExceptionEndingOnTheGap", 6, 1, "012b030386 02", true, kStatusException},
    {"WriteAccepted", 16, 2, "012b0603100010 0002", true, kStatusOk},
    {"MakerWriteCountEchoed", 72, 2, "012b0603480010 0002", true, kStatusOk},
    {"MakerWriteOtherCount", 72, 2, "012b0603480010 0001", true, kStatusQuantityMismatch},
    {"CoilsNeverSucceed", 1, 1, "012b05030101 01", true, kStatusWrongAddress},
    {"Short", 3, 2, "012b050303", true, kStatusNoReply},
};

class ModbusFrameRtuEncapsulatedTest : public ::testing::TestWithParam<TReplyCase>
{
};

TEST_P(ModbusFrameRtuEncapsulatedTest, ChecksReply)
{
    const TReplyCase& row = GetParam();
    int16_t data[4] = {};
    EXPECT_EQ(CheckRtuReplyEncapsulated(1, row.function, row.count, Hex(row.hex, row.withCrc), data),
              row.expected);
}

INSTANTIATE_TEST_SUITE_P(Frames, ModbusFrameRtuEncapsulatedTest, ::testing::ValuesIn(kRtuEncapsulatedCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The start is the address the request wrote to; the hex holds the reply, whose own address may
// differ.
struct TEchoCase
{
    const char* name;
    int function;
    uint16_t start;
    bool encapsulated;
    const char* hex;
    int expected;
};

void PrintTo(const TEchoCase& row, std::ostream* os) { *os << row.name; }

// A late echo of another write carries that write's start address. The password function's reply is
// taken on its length and framing, the maker's multiple write's on its count.
const TEchoCase kEchoCases[] = {
    {"SingleWriteOwnAddress", 6, 0x10, false, "010600100001", kStatusOk},
    {"SingleWriteOtherAddress", 6, 0x11, false, "010600100001", kStatusOtherRequest},
    {"PasswordWriteOtherAddress", 71, 501, false, "014701f40001", kStatusOk},
    {"PasswordWriteNoAddress", 71, 500, false, "014700000001", kStatusOk},
    {"EncapsulatedPasswordWriteOtherAddress", 71, 500, true, "012b0603470000 0001", kStatusOk},
    {"WriteMultipleOwnAddress", 16, 0x10, false, "011000100003", kStatusOk},
    {"MakerWriteOtherAddress", 72, 0x20, false, "014800100002", kStatusOk},
    {"EncapsulatedOwnAddress", 16, 0x10, true, "012b0603100010 0002", kStatusOk},
    {"EncapsulatedOtherAddress", 16, 0x12, true, "012b0603100010 0002", kStatusOtherRequest},
    {"ReadsCarryNoAddress", 3, 0x99, false, "010302002a", kStatusOk},
    {"EchoTooShort", 6, 0x10, false, "01", kStatusNoReply},
};

class ModbusFrameEchoTest : public ::testing::TestWithParam<TEchoCase>
{
};

// A plain echo names its address in bytes 3 and 4, an encapsulated one in bytes 6 and 7. A request
// for 0x11 answered by an echo naming 0010 is therefore kStatusOtherRequest. Read replies name no
// address and pass, so this check cannot tell one read's reply from another's.
TEST_P(ModbusFrameEchoTest, RefusesEchoOfAnotherStartAddressWhereTheEchoNamesIt)
{
    const TEchoCase& row = GetParam();
    EXPECT_EQ(CheckEchoAddress(row.function, row.start, Hex(row.hex, true), row.encapsulated), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Frames, ModbusFrameEchoTest, ::testing::ValuesIn(kEchoCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The hex is the whole TCP frame, header included, and is decoded without adding a CRC.
struct TTcpCase
{
    const char* name;
    int function;
    uint16_t count;
    bool encapsulated;
    const char* hex;
    int expected;
};

void PrintTo(const TTcpCase& row, std::ostream* os) { *os << row.name; }

// The header holds transaction, protocol and length, two bytes each, and the length counts from
// the unit byte on: 01 03 02 002a makes 5. A length of 2 agrees with its body but leaves only unit
// and function, and is still refused. OtherUnitException shows that the unit is judged before the
// exception, so another unit's refusal is not taken for this one's.
const TTcpCase kTcpCases[] = {
    {"Good", 3, 1, false, "0007000000050103 02002a", kStatusOk},
    {"WrongTransaction", 3, 1, false, "000800000005010302002a", kStatusWrongTransaction},
    {"LengthDisagrees", 3, 1, false, "000700000009010302002a", kStatusBadLength},
    {"BodyOfTwoBytes", 3, 1, false, "0007000000020103", kStatusBadLength},
    {"HeaderOnly", 3, 1, false, "000700000005", kStatusBadLength},
    {"Nothing", 3, 1, false, "", kStatusNoReply},
    {"ProtocolNotModbus", 3, 1, false, "000700010005010302002a", kStatusBadLength},
    {"ReadException", 3, 1, false, "000700000003018302", kStatusException},
    {"WriteException", 6, 1, false, "000700000003018602", kStatusException},
    {"WriteMultipleException", 16, 2, false, "000700000003019004", kStatusException},
    {"WriteEcho", 16, 2, false, "000700000006011000100002", kStatusOk},
    {"ByteCountLargerThanFrame", 3, 1, false, "0007000000050103ff002a", kStatusUnexpectedFunction},
    {"ZeroByteCount", 3, 1, false, "00070000000301 0300", kStatusUnexpectedFunction},
    {"OneCoil", 1, 1, false, "000700000004010101 01", kStatusOk},
    {"IdentificationObjectPastEnd", 43, 0, false, "00070000000b012b0e01010000010009 41",
     kStatusUnexpectedFunction},
    {"EncapsulatedGood", 3, 1, true, "000700000008012b05030302002a", kStatusOk},
    {"EncapsulatedTunnelLengthTooSmall", 3, 1, true, "000700000008012b01030302002a",
     kStatusUnexpectedFunction},
    {"EncapsulatedException", 3, 1, true, "000700000006012b03038302", kStatusException},
    {"OtherUnit", 3, 1, false, "000700000005020302002a", kStatusWrongAddress},
    {"OtherUnitException", 3, 1, false, "000700000003028302", kStatusWrongAddress},
    {"EncapsulatedOtherUnit", 3, 1, true, "000700000008022b05030302002a", kStatusWrongAddress},
};

class ModbusFrameTcpReplyTest : public ::testing::TestWithParam<TTcpCase>
{
};

TEST_P(ModbusFrameTcpReplyTest, ChecksReply)
{
    const TTcpCase& row = GetParam();
    int16_t data[4] = {};
    TDeviceIdentificationList objects;
    // Each row is checked as the answer to transaction 7 from unit 1, so a row meant to pass must
    // start with 0007 and name unit 01.
    EXPECT_EQ(CheckTcpReply(7, 1, row.function, row.count, row.encapsulated, QByteArray::fromHex(row.hex), data,
                            &objects),
              row.expected);
}

INSTANTIATE_TEST_SUITE_P(Frames, ModbusFrameTcpReplyTest, ::testing::ValuesIn(kTcpCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct TLengthCase
{
    const char* name;
    int function;
    bool encapsulated;
    const char* prefixHex;
    // Length of the whole reply with its CRC; 0 while more bytes are needed to tell, -1 when no
    // valid reply can come of this prefix.
    int expected;
};

void PrintTo(const TLengthCase& row, std::ostream* os) { *os << row.name; }

// Read: three bytes so far, four of data and two of CRC make 9. An identification reply has no
// total length, so each object header must be walked: after the eight leading bytes, objects of 3
// and 2 bytes plus the CRC give 15, while one object of two gives 0. In IdentificationTooLong a
// single 255-byte object would already bring the frame to 267 bytes, over the 256 an RTU frame may
// have.
const TLengthCase kLengthCases[] = {
    {"NeedFunction", 3, false, "01", 0},
    {"NeedByteCount", 3, false, "0103", 0},
    {"Read", 3, false, "010304", 9},
    {"Exception", 3, false, "0183", 5},
    {"WriteEcho", 16, false, "0110", 8},
    {"EncapsulatedRead", 3, true, "012b0503030a", 18},
    {"EncapsulatedException", 3, true, "012b050383", 8},
    {"IdentificationWaitsForObjects", 43, false, "012b0e0101000002000141", 0},
    {"IdentificationComplete", 43, false, "012b0e01010000020001410100", 15},
    {"IdentificationTooLong", 43, false, "012b0e01010000ff00ff", -1},
    {"NotFramed", 8, false, "0108", -1},
};

class ModbusFrameReplyLengthTest : public ::testing::TestWithParam<TLengthCase>
{
};

TEST_P(ModbusFrameReplyLengthTest, TellsWhenReplyIsComplete)
{
    const TLengthCase& row = GetParam();
    EXPECT_EQ(RtuReplyLength(QByteArray::fromHex(row.prefixHex), row.function, row.encapsulated),
              row.expected);
}

INSTANTIATE_TEST_SUITE_P(Frames, ModbusFrameReplyLengthTest, ::testing::ValuesIn(kLengthCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace

// Stands outside the unnamed namespace and its using directive, hence the ModbusFrame:: prefixes.
TEST(ModbusFrameTest, TracesShowReadsButNeverWrittenData)
{
    const QByteArray read = QByteArray::fromHex("010300000001840a");
    EXPECT_EQ(ModbusFrame::TraceText(3, read), QStringLiteral("01 03 00 00 00 01 84 0a"));
    // 9053 written to a password register must not reach a trace.
    const QByteArray write =
        ModbusFrame::BuildRtuRequest(1, 6, 0x100, 1, std::array<int16_t, 1>{9053}.data());
    // TraceText decides by the function passed in, not by the frame, so one function 6 frame
    // serves for all four writes. The value 9053 is 0x235d and would show as "23 5d" in the spaced
    // format checked above; the trace must give the frame's size, 8, instead.
    for (const int function : {6, 16, 71, 72}) {
        const QString trace = ModbusFrame::TraceText(function, write);
        EXPECT_FALSE(trace.contains(QStringLiteral("23 5d"))) << function;
        EXPECT_TRUE(trace.contains(QString::number(write.size()))) << function;
    }
}
