/*
 * Checks registers whose content is spread over several component registers, both as text and as a
 * number. The helpers build a device with one composed register and numbered components, fill the
 * components in the global value cache and read them back. Text comes out through
 * GetComposedText() and goes in through SetComposedText(), and a round trip joins the two;
 * ComposeValue() and ComposeValueUnsigned() join decimal digits instead. The device has to be set
 * up before a composed register can be looked up.
 */
#include "logic/CComposedRegisters.h"

#include <gtest/gtest.h>

#include "ConversionFixture.h"
#include "logic/CConversionResult.h"
#include "logic/CRegisterLookup.h"

namespace {
namespace Logic = CRegistersLogicController;
using namespace ConversionFixture; // NOLINT(google-build-using-namespace): test helpers only

const QString kComposed = QStringLiteral("VR_TEXT");

QStringList ComponentNames(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names.append(QStringLiteral("HR_PART%1").arg(i));
    }
    return names;
}

/// A composed register VR_TEXT of `count` components HR_PART0… (each of the given digit width).
void UseComposedDevice(const QString& format, int count,
                       const QString& stringConcatenation = QStringLiteral("1"), int16_t width = 4)
{
    QList<std::shared_ptr<CRegister>> registers{
        Virtual(kComposed, ComponentNames(count), stringConcatenation, format)};
    for (const QString& name : ComponentNames(count)) {
        registers.append(Physical(name, {}, {}, width));
    }
    UseDevice(registers);
}

void SetComponents(const QList<int64_t>& values)
{
    for (qsizetype i = 0; i < values.size(); ++i) {
        Logic::SetValue(QStringLiteral("HR_PART%1").arg(i), values.at(i));
    }
}

QList<int64_t> Components(int count)
{
    QList<int64_t> values;
    for (const QString& name : ComponentNames(count)) {
        values.append(Logic::GetValue(name));
    }
    return values;
}

QString ComposedText(bool noDefaultText = true)
{
    // With noDefaultText false, an empty text is replaced by a default, which is Q40M12 in the
    // rows below; true returns the empty text itself.
    return Logic::GetComposedText(*Logic::FindRegister(kComposed), noDefaultText);
}

class CComposedRegistersTest : public TConversionTest
{
};

struct TTextCase
{
    const char* name;
    const char* format;
    QList<int64_t> components;
    bool noDefaultText;
    QString expected;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TTextCase& row, std::ostream* os) { *os << row.name; }

class CComposedTextTest : public TConversionTest, public ::testing::WithParamInterface<TTextCase>
{
};

TEST_P(CComposedTextTest, BuildsTheTextFromTheComponents)
{
    const TTextCase& row = GetParam();
    UseComposedDevice(QString::fromLatin1(row.format), static_cast<int>(row.components.size()));
    SetComponents(row.components);
    EXPECT_EQ(ComposedText(row.noDefaultText), row.expected);
}

// IPV4 and MAC print the high byte of a component first, so 0xC0A8 gives 192.168; UTF8 and plain
// text take the low byte first, so 0x4241 gives AB. INVERTED pads each value to four digits, joins
// them and reverses the whole: 12 and 34 make 00120034, then 43002100. It leaves out a zero or
// missing component unless all are zero. NoValue appears as 255.255 or FF:FF in the address
// formats but is skipped in plain text.
const TTextCase kTextCases[] = {
    {"Ipv4", "IPV4", {0xC0A8, 1}, true, "192.168.0.1"},
    {"Ipv4AllZero", "IPV4", {0, 0}, true, "0.0.0.0"},
    {"Ipv4LastOne", "IPV4", {0, 1}, true, "0.0.0.1"},
    {"Ipv4NoValue", "IPV4", {Logic::NoValue, 1}, true, "255.255.0.1"},
    {"Inverted", "INVERTED", {12, 34}, true, "43002100"},
    {"InvertedSkipsZero", "INVERTED", {0, 34}, true, "4300"},
    {"InvertedSkipsNoValue", "INVERTED", {Logic::NoValue, 34}, true, "4300"},
    {"InvertedAllZero", "INVERTED", {0, 0}, true, "00000000"},
    {"InvertedLongComponent", "INVERTED", {12345, 0}, true, "54321"},
    {"Mac", "MAC", {0xAABB, 0xCCDD, 0xEEFF}, true, "AA:BB:CC:DD:EE:FF"},
    {"MacAllZero", "MAC", {0, 0, 0}, true, "00:00:00:00:00:00"},
    {"MacNoValue", "MAC", {0x0102, Logic::NoValue, 0}, true, "01:02:FF:FF:00:00"},
    {"Utf8", "UTF8", {0x4241, 0x4443}, true, "ABCD"},
    {"Utf8EndsAtZeroComponent", "UTF8", {0x4241, 0, 0x4443}, true, "AB"},
    {"Utf8EndsAtZeroByte", "UTF8", {0x0041, 0x4443}, true, "A"},
    {"Utf8MultiByte", "UTF8", {0xA9C3, 0x0021}, true, QString::fromUtf8("\xC3\xA9!")},
    {"Utf8EmptyDefault", "UTF8", {0, 0}, false, "Q40M12"},
    {"Utf8EmptyNoDefault", "UTF8", {0, 0}, true, ""},
    // A zero byte ends an 8-bit text as it ends a UTF-8 one: an odd-length text has no character 0.
    {"PlainThreeCharacters", "", {0x4241, 0x0043}, true, "ABC"},
    {"PlainEndsAtZeroByte", "", {0x0041, 0x4443}, true, "A"},
    {"PlainEndsAtZeroComponent", "", {0x4241, 0, 0x4443}, true, "AB"},
    {"PlainSkipsNoValue", "", {0x4241, Logic::NoValue, 0x4443}, true, "ABCD"},
    {"PlainEmptyDefault", "", {0, 0}, false, "Q40M12"},
    {"PlainLatin1", "ASCII", {0x00E9}, true, QStringLiteral("\u00e9")},
};

INSTANTIATE_TEST_SUITE_P(Formats, CComposedTextTest, ::testing::ValuesIn(kTextCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CComposedRegistersTest, Utf8TextOfTwentyOrMoreComponentsStopsAtFortyBytes)
{
    UseComposedDevice(QStringLiteral("UTF8"), 24);
    // 24 components hold 48 bytes, all of them the letter A, but the text ends after 40.
    SetComponents(QList<int64_t>(24, 0x4141));
    EXPECT_EQ(ComposedText(), QString(40, u'A'));
}

struct TSplitCase
{
    const char* name;
    const char* format;
    int components;
    QString text;
    // Needs one value per component, including the zeros behind a short text, because the whole
    // list is compared.
    QList<int64_t> expected;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TSplitCase& row, std::ostream* os) { *os << row.name; }

class CComposedSplitTest : public TConversionTest, public ::testing::WithParamInterface<TSplitCase>
{
};

TEST_P(CComposedSplitTest, SplitsTheTextIntoTheComponents)
{
    const TSplitCase& row = GetParam();
    UseComposedDevice(QString::fromLatin1(row.format), row.components);
    SetComponents(QList<int64_t>(row.components, 0x7777)); // an older text that must not show through
    ASSERT_EQ(Logic::SetComposedText(kComposed, row.text), Logic::kConversionOk);
    EXPECT_EQ(Components(row.components), row.expected);
}

// Text goes in low byte first: the UTF-8 bytes 43 61 66 C3 A9 are stored as 0x6143, 0xC366 and
// 0x00A9. An IPV4 pair is high * 256 + low, so 0 and 300 give 300, which reads back as 1.44. In
// Utf8CutBeforeCharacter, 39 letters leave one free byte of 40 while the last character needs two,
// so that byte stays zero and the register is 0x0041. With 30 letters, the two-byte character ends
// exactly at byte 32 and fills the last of 16 registers as 0xBCC3.
const TSplitCase kSplitCases[] = {
    {"Ipv4", "IPV4", 2, "192.168.0.1", {0xC0A8, 1}},
    {"Ipv4PartOverlapsUpperByte", "IPV4", 2, "10.0.0.300", {0x0A00, 300}},
    {"Ipv4EmptyClears", "IPV4", 2, "", {0, 0}},
    {"Ipv4ShortClearsTheRest", "IPV4", 2, "192.168", {0xC0A8, 0}},
    {"Utf8", "UTF8", 3, QString::fromUtf8("Caf\xC3\xA9"), {0x6143, 0xC366, 0x00A9}},
    {"Utf8MoreThanComponents", "UTF8", 2, "ABCDEF", {0x4241, 0x4443}},
    {"Utf8EmptyClears", "UTF8", 2, "", {0, 0}},
    {"PlainOddLength", "", 2, "ABC", {0x4241, 0x0043}},
    {"MacIsEncodedAsText", "MAC", 2, "AB", {0x4241, 0}},
    // 45 characters: only the 40 bytes of the device buffer are stored.
    {"Utf8CutToBuffer", "UTF8", 24, QString(45, u'A'), QList<int64_t>(20, 0x4141) + QList<int64_t>(4, 0)},
    // A two-byte character that would straddle the 40th byte is left out whole.
    {"Utf8CutBeforeCharacter", "UTF8", 21, QString(39, u'A') + QChar(0xE9),
     QList<int64_t>(19, 0x4141) + QList<int64_t>{0x0041, 0}},
    // The components hold fewer bytes than the buffer: the text is cut to them, again never inside a
    // character (a 16-register broker name of 31 letters and a "u" with umlaut is 33 bytes).
    {"Utf8CutToComponentsBeforeCharacter", "UTF8", 16, QString(31, u'A') + QChar(0xFC),
     QList<int64_t>(15, 0x4141) + QList<int64_t>{0x0041}},
    {"Utf8FillsComponentsWithCharacter", "UTF8", 16, QString(30, u'A') + QChar(0xFC),
     QList<int64_t>(15, 0x4141) + QList<int64_t>{0xBCC3}},
    {"PlainCutToComponents", "", 2, "ABCDE", {0x4241, 0x4443}},
};

INSTANTIATE_TEST_SUITE_P(Formats, CComposedSplitTest, ::testing::ValuesIn(kSplitCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct TRoundTripCase
{
    const char* name;
    const char* format;
    int components;
    QString text;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TRoundTripCase& row, std::ostream* os) { *os << row.name; }

class CComposedRoundTripTest : public TConversionTest, public ::testing::WithParamInterface<TRoundTripCase>
{
};

TEST_P(CComposedRoundTripTest, TextComesBackAsWritten)
{
    const TRoundTripCase& row = GetParam();
    UseComposedDevice(QString::fromLatin1(row.format), row.components);
    ASSERT_EQ(Logic::SetComposedText(kComposed, row.text), Logic::kConversionOk);
    EXPECT_EQ(ComposedText(), row.text);
}

// PT-2024 has seven bytes for four registers; the eighth stays zero and ends the text when it is
// read. The Utf8 literal is in two pieces because the b that follows would otherwise count as
// another hex digit of the escape before it.
const TRoundTripCase kRoundTripCases[] = {
    {"Ipv4", "IPV4", 2, "10.1.255.0"},
    {"Utf8", "UTF8", 16,
     QString::fromUtf8("Rede da f\xC3\xA1"
                       "brica")},
    {"Plain", "", 4, "Plant-01"},
    {"PlainOddLength", "", 4, "PT-2024"},
};

INSTANTIATE_TEST_SUITE_P(Formats, CComposedRoundTripTest, ::testing::ValuesIn(kRoundTripCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CComposedRegistersTest, Ipv4PartThatIsNoNumberStoresNothing)
{
    UseComposedDevice(QStringLiteral("IPV4"), 2);
    // Known values make a partial write visible: 192.168 is valid and comes before the bad part,
    // yet neither register may change.
    SetComponents({5, 6});
    QString message;
    EXPECT_EQ(Logic::SetComposedText(kComposed, QStringLiteral("192.168.x.1"), &message),
              Logic::kConversionError);
    EXPECT_TRUE(message.contains(QStringLiteral("'x'")));
    EXPECT_EQ(Components(2), (QList<int64_t>{5, 6}));
}

struct TComposeCase
{
    const char* name;
    QList<int64_t> components;
    // Digits to which a component is padded with zeros; a longer value is used whole.
    int16_t width;
    bool isUnsigned;
    int64_t expected;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TComposeCase& row, std::ostream* os) { *os << row.name; }

class CComposeValueTest : public TConversionTest, public ::testing::WithParamInterface<TComposeCase>
{
};

TEST_P(CComposeValueTest, JoinsTheComponentDigitsLastComponentFirst)
{
    const TComposeCase& row = GetParam();
    UseComposedDevice(QString(), static_cast<int>(row.components.size()), QStringLiteral("0"), row.width);
    SetComponents(row.components);
    // A stale value gives the rows that expect 0 their meaning: the 0 has to be written, not
    // merely left.
    Logic::SetValue(kComposed, 99);
    if (row.isUnsigned) {
        Logic::ComposeValueUnsigned(kComposed);
    } else {
        Logic::ComposeValue(kComposed);
    }
    EXPECT_EQ(Logic::GetValue(kComposed), row.expected);
}

// The last component gives the leading digits: 12 and 34 at width 4 become 0034 and 0012, read as
// 340012. The sign is dropped after it has counted in the width, so -5 leaves 005 and, with 0001
// in front, gives 1005. The signed form takes up to nine digits, the unsigned one up to ten, and a
// longer result becomes 0: 1 and 123456 would make 1234560001. The unsigned form takes the low 32
// bits of a component, so -1 counts as 4294967295.
const TComposeCase kComposeCases[] = {
    {"TwoComponents", {12, 34}, 4, false, 340012},
    {"NegativeComponentDropsSign", {-5}, 4, false, 5},
    {"NegativeSignCountsInWidth", {-5, 1}, 4, false, 1005},
    {"NarrowWidth", {5, 7}, 2, false, 705},
    {"LongerThanWidthUsedWhole", {123, 4}, 2, false, 4123},
    {"NineDigits", {789, 456, 123}, 3, false, 123456789},
    {"TenDigitsGiveZero", {1, 123456}, 4, false, 0},
    {"NoValueGivesZero", {Logic::NoValue, 1}, 4, false, 0},
    {"UnsignedTakesLow32Bits", {-1}, 4, true, 4294967295},
    {"UnsignedTenDigits", {1, 1, 1000}, 3, true, 1000001001},
    {"UnsignedElevenDigitsGiveZero", {1, 1, 12345}, 3, true, 0},
};

INSTANTIATE_TEST_SUITE_P(Components, CComposeValueTest, ::testing::ValuesIn(kComposeCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CComposedRegistersTest, ComposeLeavesOtherRegistersAlone)
{
    // Three names must be passed over: a physical register, a composed one without components, and
    // one the device does not have.
    UseDevice({Physical(QStringLiteral("HR_PLAIN")),
               Virtual(QStringLiteral("VR_EMPTY"), {}, QStringLiteral("0"), {})});
    Logic::SetValue(QStringLiteral("HR_PLAIN"), 7);
    Logic::ComposeValue(QStringLiteral("HR_PLAIN"));
    Logic::ComposeValue(QStringLiteral("VR_EMPTY"));
    Logic::ComposeValueUnsigned(QStringLiteral("HR_UNKNOWN"));
    EXPECT_EQ(Logic::GetValue(QStringLiteral("HR_PLAIN")), 7);
    EXPECT_EQ(Logic::GetValue(QStringLiteral("VR_EMPTY")), Logic::NoValue);
    EXPECT_EQ(Logic::GetValue(QStringLiteral("HR_UNKNOWN")), Logic::NoValue);
    EXPECT_EQ(Logic::GetVirtualFormat(QStringLiteral("HR_PLAIN")), QString());
}

TEST(CKeepDigitsAndPadTest, KeepsDigitsBehindThePadding)
{
    // The last argument is the number of padding characters to put in front, not a total width:
    // the digits 123 get two zeros. A count below zero adds none.
    EXPECT_EQ(Logic::KeepDigitsAndPad(QStringLiteral("-12a3"), u'0', 2), QStringLiteral("00123"));
    EXPECT_EQ(Logic::KeepDigitsAndPad(QStringLiteral("26AB"), u'0', 0), QStringLiteral("26"));
    EXPECT_EQ(Logic::KeepDigitsAndPad(QStringLiteral("5"), u'*', -3), QStringLiteral("5"));
}
} // namespace
