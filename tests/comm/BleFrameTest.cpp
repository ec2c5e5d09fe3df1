// The Bluetooth LE channel's frames and reply rules, as tables of hex frames.

#include "comm/BleFrame.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
// fromHex skips characters that are not hex digits, so a mistyped digit in a table gives a shorter
// frame and no error here.
QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// ---------------------------------------------------------------------------------------------
// Request frames

struct TFrameCase
{
    // Also becomes the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    bool encapsulated;
    uint8_t sequence;
    int function;
    uint16_t address;
    uint16_t count;
    std::vector<int16_t> values;
    const char* expected; // empty: nothing may be sent
};

// GoogleTest finds this by argument lookup and prints the row's name in a failure instead of its
// raw bytes.
void PrintTo(const TFrameCase& row, std::ostream* os) { *os << row.name; }

// The largest write that fits: 1 unit byte, 1 function, 2 address, 2 count, 1 byte count and 248
// data bytes make 255, the most the length byte can hold.
const std::vector<int16_t> k124Values(124, 0);
// One register more would need a length of 257. The row using it supplies all 125 values, so its
// refusal comes from the size and not from missing data.
const std::vector<int16_t> k125Values(125, 0);

// Read70 shows the layout: 5a, sequence 07, two zero bytes, length 06, then the six counted bytes
// 01 46 0100 000a, and two closing zero bytes. An encapsulated request puts 2b 0e 03 between the
// 01 and the inner function, which makes EncapsulatedRead3 nine bytes long. Addresses, counts and
// register values go high byte first. The rows with an empty expectation cover functions the
// channel does not carry, writes without values and writes too long for the length byte.
const TFrameCase kFrameCases[] = {
    {"Read70", false, 7, 70, 0x0100, 10, {}, "5a0700000601460100000a0000"},
    {"Write72", false, 9, 72, 0x0010, 2, {0x0001, 0x0203}, "5a0900000b014800100002040001020300 00"},
    {"Identification43", false, 3, 43, 1, 0, {}, "5a030000050 12b0e01000000"},
    {"ReadCoils1", false, 1, 1, 0x0000, 16, {}, "5a010000060101000000100000"},
    {"ReadInputs2", false, 255, 2, 0x0005, 3, {}, "5aff0000060102000500030000"},
    {"EncapsulatedRead3", true, 2, 3, 0x0200, 4, {}, "5a02000009012b0e0303020000040000"},
    {"EncapsulatedRead0", true, 2, 0, 0x0001, 1, {}, "5a02000009012b0e0300000100010000"},
    {"EncapsulatedWrite16", true, 4, 16, 0x0010, 1, {5}, "5a0400000c012b0e0310001000010200050000"},
    {"Function3NotCarried", false, 1, 3, 0, 1, {}, ""},
    {"Function6NotCarried", false, 1, 6, 0, 1, {1}, ""},
    {"Function16NotCarried", false, 1, 16, 0, 1, {1}, ""},
    {"Function71NotCarried", false, 1, 71, 0, 1, {1}, ""},
    {"EncapsulatedFunction4NotCarried", true, 1, 4, 0, 1, {}, ""},
    {"EncapsulatedFunction6NotCarried", true, 1, 6, 0, 1, {1}, ""},
    {"Write72WithoutValues", false, 1, 72, 0, 1, {}, ""},
    {"Write72Of125Values", false, 1, 72, 0, 125, k125Values, ""},
    {"EncapsulatedWriteOf123Values", true, 1, 16, 0, 123, k124Values, ""},
};

class BleFrameRequestTest : public ::testing::TestWithParam<TFrameCase>
{
};

TEST_P(BleFrameRequestTest, BuildsRequestFrame)
{
    const TFrameCase& row = GetParam();
    // An empty list becomes a null pointer, which is how Write72WithoutValues asks for a write
    // that has no data.
    const int16_t* values = row.values.empty() ? nullptr : row.values.data();
    const QByteArray frame =
        row.encapsulated
            ? BleFrame::BuildEncapsulatedFrame(row.sequence, 0x2B, 0x0E, 0x03, row.function, row.address,
                                               row.count, values)
            : BleFrame::BuildRequestFrame(row.sequence, row.function, row.address, row.count, values);
    // Both sides are compared as hex text so that a failure prints readable frames; a refused
    // request must equal the empty string.
    EXPECT_EQ(frame.toHex(), Hex(QByteArray(row.expected).replace(' ', "").constData()).toHex());
    // A refused request has no length byte to read at index 4.
    if (!frame.isEmpty()) {
        // The length byte leaves out the envelope: Read70 is 13 bytes long with a length of 6, so
        // the envelope is 7. The cast matters above 127, where a signed char would turn negative.
        EXPECT_EQ(frame.size(), static_cast<uint8_t>(frame.at(4)) + kBleEnvelopeBytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, BleFrameRequestTest, ::testing::ValuesIn(kFrameCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Registers take two bytes each, so the encapsulated write cannot reach 255: its 10 bytes ahead of
// the data plus 244 for 122 registers make 254, and a 123rd would need 256. The 1, 2, 3 passed
// there are arbitrary, as only the size is checked.
TEST(BleFrameLimitTest, LargestWritesFillTheLengthByte)
{
    EXPECT_EQ(BleFrame::BuildRequestFrame(1, 72, 0, 124, k124Values.data()).size(), 255 + kBleEnvelopeBytes);
    EXPECT_EQ(BleFrame::BuildEncapsulatedFrame(1, 1, 2, 3, 16, 0, 122, k124Values.data()).size(),
              254 + kBleEnvelopeBytes);
}

TEST(BleFrameHexTest, ShowsBytesAsUpperCaseHex)
{
    EXPECT_EQ(BleFrame::BytesToHexText(Hex("5a01ff")), QStringLiteral("5A01FF"));
}

// ---------------------------------------------------------------------------------------------
// Replies

using Verdict = TBleReply::Verdict;

struct TReplyCase
{
    const char* name;
    // In order: sequence, function, encapsulated, expected count and, where given, how many
    // earlier sequences still count. With sequence 5 and a last field of 1, a reply numbered 4 is
    // accepted and one numbered 3 is ignored.
    TBleRequestInfo request;
    const char* reply;
    Verdict verdict;
    // Registers are signed, so ff38 reads as -200; for functions 1 and 2 each data byte is one
    // value.
    std::vector<int16_t> values;
    // Checked for every row, so a row that leaves it out demands 0: a reply refused for its shape
    // must not report an exception.
    int exceptionCode = 0; // of the device's (or the module's) exception reply
};

void PrintTo(const TReplyCase& row, std::ostream* os) { *os << row.name; }

// Three identification objects: ACME, P-2706, V2.15, then the envelope's closing bytes.
constexpr char kIdentification[] = "5a050000 1d 012b0e0101000003 000441434d45 0106502d32373036 0205"
                                   "56322e3135 0000";

// Ignore marks replies that belong to another sequence or are incomplete; Reject marks whole
// replies that refuse the request or do not fit it. An exception sets the top bit of the function:
// 46 becomes c6, and c6 02 gives code 2. Byte counts must match the request exactly: 16 coils need
// 2 bytes and 3 inputs need 1, so two bytes for 8 coils are rejected. The encapsulated rows can
// carry a refusal at two levels: 83 02 from the inner function 3, or ab 0b for function 2b itself,
// which gives code 11.
const TReplyCase kReplyCases[] = {
    {"Read70", {5, 70, false, 2}, "5a050000070146040001ff380000", Verdict::Accept, {1, -200}},
    {"Read70OtherSequence", {5, 70, false, 2}, "5a040000070146040001ff380000", Verdict::Ignore, {}},
    {"Read70EarlierWriteOfTheRequest", {5, 70, false, 2, 1}, "5a040000070146040001ff380000", Verdict::Accept,
     {1, -200}},
    {"Read70BeforeTheRequest", {5, 70, false, 2, 1}, "5a030000070146040001ff380000", Verdict::Ignore, {}},
    {"Read70Exception", {5, 70, false, 2}, "5a0500000301c6020000", Verdict::Reject, {}, 2},
    {"Read70OtherFunction", {5, 70, false, 2}, "5a050000070103040001ff380000", Verdict::Reject, {}},
    {"Read70DataCutShort", {5, 70, false, 2}, "5a050000070146040001ff", Verdict::Ignore, {}},
    {"Read70MoreBytesThanAsked", {5, 70, false, 1}, "5a050000070146040001ff380000", Verdict::Reject, {}},
    {"Read70FewerBytesThanAsked", {5, 70, false, 3}, "5a050000070146040001ff380000", Verdict::Reject, {}},
    {"Read70ZeroBytes", {5, 70, false, 1}, "5a0500000301460000 00", Verdict::Reject, {}},
    {"Coils1", {6, 1, false, 16}, "5a0600000501010 2a5010000", Verdict::Accept, {0xA5, 0x01}},
    {"Inputs2OneByte", {6, 2, false, 3}, "5a060000040102 01050000", Verdict::Accept, {0x05}},
    {"Coils1WrongByteCount", {6, 1, false, 8}, "5a06000005010102a5010000", Verdict::Reject, {}},
    {"Write72", {7, 72, false, 2}, "5a07000006014800100002 0000", Verdict::Accept, {}},
    {"Write72OtherCount", {7, 72, false, 2}, "5a07000006014800100001 0000", Verdict::Reject, {}},
    {"Write72CutShort", {7, 72, false, 2}, "5a070000060148001000", Verdict::Ignore, {}},
    {"Write72Exception", {7, 72, false, 2}, "5a0700000301c8010000", Verdict::Reject, {}, 1},
    {"Write72ExceptionOfAnotherFunction", {7, 72, false, 2}, "5a0700000301c6020000", Verdict::Reject, {}},
    {"Identification", {5, 43, false, 0}, kIdentification, Verdict::Accept, {}},
    {"IdentificationWithoutClosingBytes",
     {5, 43, false, 0},
     "5a0500001d012b0e0101000003 0004 41434d45 0106 502d32373036 0205 56322e3135",
     Verdict::Ignore,
     {}},
    {"IdentificationObjectPastEnd",
     {5, 43, false, 0},
     "5a0500000e012b0e0101000001 0010 41434d45",
     Verdict::Ignore,
     {}},
    {"EncapsulatedRead", {8, 3, true, 2}, "5a0800000a012b080303040007000 80000", Verdict::Accept, {7, 8}},
    {"EncapsulatedReadNot43", {8, 3, true, 2}, "5a0800000a010303 0303040007000 80000", Verdict::Reject, {}},
    {"EncapsulatedReadWrongByteCount",
     {8, 3, true, 1},
     "5a0800000a012b080303040007000 80000",
     Verdict::Reject,
     {}},
    // The module refused: the exception reply is shorter than an answer, and a one-register read's
    // exception code 2 must not be taken for its byte count.
    {"EncapsulatedReadException", {8, 3, true, 1}, "5a08000006012b0303 8302 0000", Verdict::Reject, {}, 2},
    {"EncapsulatedReadExceptionWithoutClosingBytes",
     {8, 3, true, 1},
     "5a08000006012b0303 8302",
     Verdict::Reject,
     {},
     2},
    // The device itself refused the encapsulated request.
    {"EncapsulatedDeviceException", {8, 3, true, 1}, "5a0800000301ab0b0000", Verdict::Reject, {}, 11},
    {"EncapsulatedWrite", {9, 16, true, 2}, "5a0900000901 2b0703 10 0010 0002 0000", Verdict::Accept, {}},
    {"EncapsulatedWriteException", {9, 16, true, 2}, "5a09000006012b0303 900b 0000", Verdict::Reject, {}, 11},
    {"EncapsulatedWriteOtherCount",
     {9, 16, true, 2},
     "5a0900000901 2b0703 10 0010 0003 0000",
     Verdict::Reject,
     {}},
    {"Empty", {9, 70, false, 1}, "", Verdict::Ignore, {}},
    {"SequenceOnly", {9, 70, false, 1}, "5a09", Verdict::Ignore, {}},
};

// Lets the tables group bytes with spaces. The stripped copy lives until the end of the full
// expression, so its constData() stays valid while Hex reads it.
QByteArray SpacedHex(const char* hex) { return Hex(QByteArray(hex).replace(' ', "").constData()); }

class BleFrameReplyTest : public ::testing::TestWithParam<TReplyCase>
{
};

TEST_P(BleFrameReplyTest, JudgesReply)
{
    const TReplyCase& row = GetParam();
    const TBleReply reply = BleFrame::ParseReply(row.request, SpacedHex(row.reply));
    EXPECT_EQ(reply.verdict, row.verdict);
    EXPECT_EQ(reply.exceptionCode, row.exceptionCode);
    // Values are compared only for accepted replies; the empty lists in the other rows assert
    // nothing.
    if (row.verdict == Verdict::Accept) {
        EXPECT_EQ(std::vector<int16_t>(reply.values.cbegin(), reply.values.cend()), row.values);
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, BleFrameReplyTest, ::testing::ValuesIn(kReplyCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(BleFrameReplyRulesTest, ReadsIdentificationObjectsInOrder)
{
    // The verdict table compares register values only, so the decoded objects are checked here.
    // Each is stored as an id, a length and its bytes: 00 04 41434d45 gives ACME.
    const TBleReply reply = BleFrame::ParseReply({5, 43, false, 0}, SpacedHex(kIdentification));
    ASSERT_EQ(reply.verdict, Verdict::Accept);
    EXPECT_EQ(reply.objectCount, 3);
    EXPECT_EQ(reply.objects, (QList<QByteArray>{"ACME", "P-2706", "V2.15"}));
}

// Cuts good replies at every length and expects Ignore, not Reject, so that a reply of which only
// a part has arrived is never judged as a wrong answer.
TEST(BleFrameReplyRulesTest, NoPrefixOfAGoodReplyIsTaken)
{
    const struct
    {
        TBleRequestInfo request;
        const char* reply;
    } kGood[] = {
        {{5, 70, false, 2}, "5a050000070146040001ff380000"},
        {{6, 1, false, 16}, "5a06000005010102a5010000"},
        {{7, 72, false, 2}, "5a070000060148001000020000"},
        {{5, 43, false, 0}, kIdentification},
        {{8, 3, true, 2}, "5a0800000a012b080303040007000800 00"},
        {{9, 16, true, 2}, "5a09000009012b070310001000020000"},
    };
    for (const auto& good : kGood) {
        const QByteArray whole = SpacedHex(good.reply);
        // The closing bytes are only needed by the identification walk.
        const int needed = good.request.function == 43 ? whole.size() : whole.size() - 2;
        // The Read70 reply has 14 bytes, so lengths 0 to 11 are tried. For the identification
        // reply all 36 bytes are needed, and lengths 0 to 35 are tried.
        for (int size = 0; size < needed; ++size) {
            EXPECT_EQ(BleFrame::ParseReply(good.request, whole.left(size)).verdict, Verdict::Ignore)
                << good.reply << " cut to " << size;
        }
        // Proves that the row really is a good reply; without this a broken one would pass the
        // loop by being ignored at every length.
        EXPECT_EQ(BleFrame::ParseReply(good.request, whole).verdict, Verdict::Accept) << good.reply;
    }
}

TEST(BleFrameReplyRulesTest, RandomRepliesNeverGiveMoreValuesThanAsked)
{
    // The fixed seed gives the same replies on each run, so a failure can be repeated.
    std::mt19937 random(20240611);
    // All use sequence 1, the value forced into the replies below.
    const TBleRequestInfo requests[] = {{1, 70, false, 3}, {1, 1, false, 9}, {1, 43, false, 0},
                                        {1, 72, false, 2}, {1, 3, true, 2},  {1, 16, true, 1}};
    for (int i = 0; i < 20000; ++i) {
        const TBleRequestInfo& request = requests[i % std::size(requests)];
        // Lengths run from 0 to 39, so empty replies and ones too short to hold a function are
        // tried as well.
        QByteArray reply(static_cast<int>(random() % 40), '\0');
        for (char& byte : reply) {
            byte = static_cast<char>(random());
        }
        // Index 6 is the function byte, so at least 7 bytes are needed. An encapsulated reply
        // carries 43 (2b) there, whatever its inner function is. Left random, both bytes would
        // match only about once in 65536 replies.
        if (reply.size() > 6) {
            reply[1] = 1; // past the sequence check, into the decoding
            reply[6] = static_cast<char>(request.encapsulated ? 43 : request.function);
        }
        const TBleReply parsed = BleFrame::ParseReply(request, reply);
        // Coils come packed eight to a byte with one value per byte: 9 coils allow (9 + 7) / 8 = 2
        // values. For the other functions the limit is the register count itself.
        const int capacity = request.function == 1 ? (request.expectedCount + 7) / 8 : request.expectedCount;
        // Function 43 returns objects and its expected count is 0, so this limit does not apply to
        // it; its replies are still parsed to exercise the walk over random lengths.
        if (parsed.verdict == Verdict::Accept && request.function != 43) {
            EXPECT_LE(parsed.values.size(), capacity);
        }
    }
}

} // namespace
