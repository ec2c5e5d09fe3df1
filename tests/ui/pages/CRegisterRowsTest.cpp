// What a register row shows and which editor it gets, and the key rules of its value edits.
#include "ui/pages/CRegisterRows.h"

#include <gtest/gtest.h>

#include "model/Register.h"

namespace {
// Builds a virtual register from the properties the row settings depend on; the other descriptive
// fields are fixed or empty.
std::shared_ptr<VirtualRegister> Virtual(const QString& stringConcatenation, const QString& hideText,
                                         const QString& format, const QString& file, int components)
{
    // The arguments are positional and nearly all strings, so a swapped pair would still compile.
    // The four that vary sit together in the middle.
    auto information = std::make_shared<VirtualInformation>(
        QStringLiteral("VR_X"), QStringLiteral("X"), QStringLiteral("X"), QString(), QStringLiteral("0"),
        QString(), stringConcatenation, hideText, format, file, QString(), QString(), QString(), QString(),
        QString());
    auto concatenations = MakeSharedList<Concatenation>();
    // Components are named HR_0, HR_1 and so on with empty expressions. Their number is what
    // matters, as the text length is derived from it.
    for (int i = 0; i < components; ++i) {
        concatenations->append(std::make_shared<Concatenation>(QStringLiteral("HR_%1").arg(i), Expression()));
    }
    return std::make_shared<VirtualRegister>(information, SpecialDependency(), Constraints(),
                                             Composition(concatenations), VisualFormatting());
}

// Builds a physical register in which only the string format varies, which decides between a plain
// value and an hour.
std::shared_ptr<PhysicalRegister> Physical(const QString& stringFormat)
{
    auto information = std::make_shared<PhysicalInformation>(
        QStringLiteral("HR_X"), 10, false, QStringLiteral("X"), QStringLiteral("X"), QString(),
        QStringLiteral("0"), QString(), QString(), stringFormat, nullptr, QString(), 4, false);
    return std::make_shared<PhysicalRegister>(information, SpecialDependency(), Constraints(),
                                              VisualFormatting());
}

struct TSettingsCase
{
    const char* name;
    // Held by the base class, so one table can mix virtual, physical and bare registers.
    std::shared_ptr<CRegister> reg;
    bool hasOptions;
    // Filled by position in the table: options, text register, value type, hidden text, maximum
    // length, file.
    CRegisterRows::TRowSettings expected;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TSettingsCase& row, std::ostream* os) { *os << row.name; }

// Gives the cases with newly built registers on each call.
std::vector<TSettingsCase> SettingsCases()
{
    using namespace CRegisterRows;
    // Virtual rows without options allow two characters per component: 3 give 6, 10 give 20. Text
    // is capped at 40, so 24 components do not reach 48, and a file gets 50 whatever its
    // components. Options, physical registers and the bare register have 8. Options come first:
    // the first case has text, hiding, URL and file all set, and none of them shows in the result.
    return {
        {"OptionsWinOverEverything",
         Virtual("1", "1", "URL", "1", 3),
         true,
         {true, false, kValuePlain, false, 8, false}},
        {"PlainPhysical", Physical(""), false, {false, false, kValuePlain, false, 8, false}},
        {"HourPhysical", Physical("HOUR"), false, {false, false, kValueHour, false, 8, false}},
        {"TextOfThreeComponents",
         Virtual("1", "", "", "", 3),
         false,
         {false, true, kValuePlain, false, 6, false}},
        {"Ipv4Address", Virtual("1", "", "IPV4", "", 4), false, {false, true, kValueIpv4, false, 8, false}},
        {"Url", Virtual("1", "", "URL", "", 10), false, {false, true, kValueUrl, false, 20, false}},
        {"HiddenText", Virtual("1", "1", "", "", 2), false, {false, true, kValuePlain, true, 4, false}},
        {"FileOfThreeComponents",
         Virtual("1", "", "", "1", 3),
         false,
         {false, true, kValuePlain, false, 50, true}},
        {"TextBeyondTheDeviceBuffer",
         Virtual("1", "", "UTF8", "", 24),
         false,
         {false, true, kValuePlain, false, 40, false}},
        {"NumberOfTwoWords", Virtual("", "", "", "", 2), false, {false, false, kValuePlain, false, 4, false}},
        {"BareRegister", std::make_shared<CRegister>(), false, {false, false, kValuePlain, false, 8, false}},
    };
}

class RowSettingsTest : public ::testing::TestWithParam<TSettingsCase>
{
};
} // namespace

TEST_P(RowSettingsTest, ChoosesTheEditorOfTheRegister)
{
    const auto& row = GetParam();
    // Takes the register by reference, so every case needs one; the bare case therefore passes an
    // empty CRegister and not a null pointer.
    const CRegisterRows::TRowSettings settings = CRegisterRows::ChooseRowSettings(*row.reg, row.hasOptions);
    // Compared field by field, so a failure names the setting that differs.
    EXPECT_EQ(settings.hasOptions, row.expected.hasOptions);
    EXPECT_EQ(settings.textRegister, row.expected.textRegister);
    EXPECT_EQ(settings.valueType, row.expected.valueType);
    EXPECT_EQ(settings.hideText, row.expected.hideText);
    EXPECT_EQ(settings.maxLength, row.expected.maxLength);
    EXPECT_EQ(settings.file, row.expected.file);
}

INSTANTIATE_TEST_SUITE_P(Registers, RowSettingsTest, ::testing::ValuesIn(SettingsCases()),
                         [](const auto& row) { return std::string(row.param.name); });

namespace {
struct TTypingCase
{
    const char* name;
    const char* inserted; ///< UTF-8
    const char* text;     ///< UTF-8, the edit's text
    // Must be a part of text. It is about to be replaced, so its length is given back to the room
    // that is left.
    const char* selected; ///< UTF-8, its selected part
    int limit;
    // Chooses the unit of limit: UTF-8 bytes when true, characters when false.
    bool inBytes;
    const char* expected; ///< UTF-8
};

// gtest finds this overload through the namespace of its argument, so it has to stay next to
// TTypingCase.
void PrintTo(const TTypingCase& row, std::ostream* os) { *os << row.name; }

// The room is the limit less the text, plus the selection. In SelectionMakesRoom that is 4 - 2 + 1
// = 3, so "abc" fits. With bytes, an umlaut takes two: after "abc" one byte is left and it is
// refused, after "ab" it just fits. Taking stops at the first character that does not fit. The
// four-byte character needs 4 of 8 bytes free, so it fits after "abcd" but not after "abcde".
const TTypingCase kTypingCases[] = {
    {"CharactersUpToTheLimit", "abcd", "xy", "", 4, false, "ab"},
    {"SelectionMakesRoom", "abcd", "xy", "y", 4, false, "abc"},
    {"NoRoom", "a", "wxyz", "", 4, false, ""},
    {"UmlautCountsOneCharacter", "\xC3\xBC", "abc", "", 4, false, "\xC3\xBC"},
    {"UmlautCountsTwoBytes", "\xC3\xBC", "abc", "", 4, true, ""},
    {"UmlautFillsTheBytes", "\xC3\xBC", "ab", "", 4, true, "\xC3\xBC"},
    {"PasteStopsBeforeACharacterThatWouldNotFit", "a\xC3\xBC", "ab", "", 4, true, "a"},
    {"SelectedUmlautMakesTwoBytes", "cd", "ab\xC3\xBC", "\xC3\xBC", 4, true, "cd"},
    // A character outside the basic plane: four bytes, never half of its surrogate pair.
    {"SurrogatePairWhole", "\xF0\x9F\x94\xA5", "abcd", "", 8, true, "\xF0\x9F\x94\xA5"},
    {"SurrogatePairNotHalved", "\xF0\x9F\x94\xA5", "abcde", "", 8, true, ""},
};

class TypingLimitTest : public ::testing::TestWithParam<TTypingCase>
{
};
} // namespace

TEST_P(TypingLimitTest, TakesWholeCharactersWithinTheLimit)
{
    const TTypingCase& row = GetParam();
    // The strings are decoded from UTF-8 before the call, so the function has to count the bytes
    // itself when the limit is in bytes.
    EXPECT_EQ(CRegisterRows::FitTypingLimit(QString::fromUtf8(row.inserted), QString::fromUtf8(row.text),
                                            QString::fromUtf8(row.selected), row.limit, row.inBytes),
              QString::fromUtf8(row.expected));
}

INSTANTIATE_TEST_SUITE_P(Texts, TypingLimitTest, ::testing::ValuesIn(kTypingCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CRegisterRowsTest, SlotBadgeFollowsTheDigitAfterTheModuleMarker)
{
    // The digit directly behind the marker is the slot number.
    EXPECT_EQ(CRegisterRows::SlotOfIdentifier(QStringLiteral("HR_SP_EXT_MOD_3")), 3);
    // A mark the user reads as the slot's number, one per slot.
    EXPECT_EQ(CRegisterRows::SlotBadge(1), QChar(0x2460));
    // The badges are consecutive code points from 0x2460 for slot 1, so slot 3 is 0x2460 + 2 and
    // slot 9 is 0x2468. Slot 0 lies before that range and is shown as a plain digit.
    EXPECT_EQ(CRegisterRows::SlotBadge(3), QChar(0x2462));
    EXPECT_EQ(CRegisterRows::SlotBadge(9), QChar(0x2468));
    EXPECT_EQ(CRegisterRows::SlotBadge(0), QChar(u'0'));
    // -1 stands for no slot. It is returned without the marker, with nothing behind it and with a
    // letter behind it.
    EXPECT_EQ(CRegisterRows::SlotOfIdentifier(QStringLiteral("HR_SP")), -1);
    EXPECT_EQ(CRegisterRows::SlotOfIdentifier(QStringLiteral("HR_SP_EXT_MOD_")), -1);
    EXPECT_EQ(CRegisterRows::SlotOfIdentifier(QStringLiteral("HR_SP_EXT_MOD_x")), -1);
    // One digit is read and the rest ignored, so 12 gives slot 1.
    EXPECT_EQ(CRegisterRows::SlotOfIdentifier(QStringLiteral("HR_SP_EXT_MOD_12")), 1);
}

TEST(CRegisterRowsTest, FavoriteCaptionNamesTheSlot)
{
    // The slot is taken from the identifier, not from the caption. An identifier without a slot
    // leaves the caption as it is.
    EXPECT_EQ(CRegisterRows::FavoriteCaption(QStringLiteral("Set point"), QStringLiteral("HR_SP_EXT_MOD_2")),
              QStringLiteral("Set point (Slot 2)"));
    EXPECT_EQ(CRegisterRows::FavoriteCaption(QStringLiteral("Set point"), QStringLiteral("HR_SP")),
              QStringLiteral("Set point"));
}

TEST(CRegisterRowsTest, OptionIndexOutsideZeroToThirtyIsAnError)
{
    // An empty text counts as the first option and not as an error.
    EXPECT_EQ(CRegisterRows::OptionIndexOfText(QString()), 0);
    // Both functions are used together: the text is turned into an index first, and the range
    // check then decides. 30 is the last valid index, 31 the first invalid one.
    EXPECT_TRUE(CRegisterRows::IsOptionIndexInRange(CRegisterRows::OptionIndexOfText(QStringLiteral("30"))));
    EXPECT_FALSE(CRegisterRows::IsOptionIndexInRange(CRegisterRows::OptionIndexOfText(QStringLiteral("31"))));
    EXPECT_FALSE(CRegisterRows::IsOptionIndexInRange(CRegisterRows::OptionIndexOfText(QStringLiteral("-1"))));
    // Text that is not a number must come out as an index outside the range, so that the same
    // check catches it; it may not become 0, which is a valid option.
    EXPECT_FALSE(
        CRegisterRows::IsOptionIndexInRange(CRegisterRows::OptionIndexOfText(QStringLiteral("abc"))));
    // The line quotes the text as received, so an unreadable value appears in it unchanged.
    EXPECT_EQ(CRegisterRows::OptionIndexErrorLine(QStringLiteral("HR_TYPE"), QStringLiteral("31")),
              QStringLiteral("Error - Index Value: HR_TYPE= 31"));
}

TEST(CRegisterRowsTest, CaretGoesBeforeTheFirstSeparator)
{
    // A caret at 0 moves to the end of the whole-number part: in "12,5" the comma is at index 2.
    EXPECT_EQ(CRegisterRows::CaretAfterFill(QStringLiteral("12,5"), 0), 2);
    EXPECT_EQ(CRegisterRows::CaretAfterFill(QStringLiteral("123.5"), 0), 3);
    // Comma and point both count as separators and the first one wins, so a grouping comma stops
    // the caret at 1, ahead of the decimal point at 5.
    EXPECT_EQ(CRegisterRows::CaretAfterFill(QStringLiteral("1,234.5"), 0), 1);
    // Without a separator there is nowhere to move, and the caret stays at 0.
    EXPECT_EQ(CRegisterRows::CaretAfterFill(QStringLiteral("125"), 0), 0);
    // A caret that is not at 0 is left where it is, even behind the separator.
    EXPECT_EQ(CRegisterRows::CaretAfterFill(QStringLiteral("12,5"), 4), 4);
}

namespace {
// CBasicRowsTest.cpp has a different struct of the same name. The unnamed namespaces keep the two
// apart if both files are linked into one program.
struct TKeyCase
{
    const char* name;
    const char* text;
    char key;
    bool textRegister;
    // Written as the bare numbers 0, 1 and 4 in the table, so a change to the numbering of the
    // value types has to be repeated there.
    int valueType;
    bool accepted;
    // Comma unless a row says otherwise; the rows for a point locale set it at their end.
    char separator = ','; ///< the locale's decimal separator
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TKeyCase& row, std::ostream* os) { *os << row.name; }

// In a number the separator and the minus may each occur once, and a point is refused where the
// comma separates. An address takes digits and any further point, but no minus. Text refuses
// quotes, question marks, brackets and backslashes, and a second comma, yet takes further points
// even when the point is the separator: "broker.plant" may get another. Backspace is a control key
// and must pass, or nothing could be deleted.
const TKeyCase kKeyCases[] = {
    {"NumericDigit", "12", '5', false, 0, true},
    {"NumericComma", "12", ',', false, 0, true},
    {"NumericSecondComma", "1,2", ',', false, 0, false},
    {"NumericDot", "12", '.', false, 0, false},
    {"NumericMinus", "12", '-', false, 0, true},
    {"NumericSecondMinus", "-12", '-', false, 0, false},
    {"NumericLetter", "12", 'a', false, 0, false},
    {"Ipv4Digit", "192.168", '1', true, 1, true},
    {"Ipv4Dot", "192.168", '.', true, 1, true},
    {"Ipv4Letter", "192", 'a', true, 1, false},
    {"Ipv4Minus", "192", '-', true, 1, false},
    {"TextLetter", "abc", 'x', true, 0, true},
    {"TextQuote", "abc", '"', true, 0, false},
    {"TextQuestionMark", "abc", '?', true, 0, false},
    {"TextBracket", "abc", '[', true, 0, false},
    {"TextBackslash", "abc", '\\', true, 0, false},
    {"TextFirstComma", "abc", ',', true, 0, true},
    {"TextSecondComma", "a,bc", ',', true, 0, false},
    {"UrlSecondDot", "www.example", '.', true, 4, true},
    {"UrlSecondMinus", "a-b", '-', true, 4, true},
    {"TextSecondMinus", "line-2", '-', true, 0, true},
    {"TextSecondPointInAPointLocale", "broker.plant", '.', true, 0, true, '.'},
    {"NumericSecondPointInAPointLocale", "1.2", '.', false, 0, false, '.'},
    {"NumericCommaInAPointLocale", "12", ',', false, 0, false, '.'},
    {"UrlSecondComma", "a,b", ',', true, 4, false},
    {"Backspace", "12", '\b', false, 0, true},
};

class ValueKeyTest : public ::testing::TestWithParam<TKeyCase>
{
};
} // namespace

TEST_P(ValueKeyTest, FiltersKeysByRowKindAndLocale)
{
    const TKeyCase& row = GetParam();
    const QChar key = QLatin1Char(row.key);
    // The separator is an argument, which lets one run cover comma and point locales without
    // changing the application's locale.
    const QChar result = CRegisterRows::FilterValueKey(key, QString::fromLatin1(row.text), row.textRegister,
                                                       row.valueType, QLatin1Char(row.separator));
    // An accepted key comes back unchanged; a refused one is replaced by kRefusedKey.
    EXPECT_EQ(result, row.accepted ? key : CRegisterRows::kRefusedKey);
}

INSTANTIATE_TEST_SUITE_P(Keys, ValueKeyTest, ::testing::ValuesIn(kKeyCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CRegisterRowsTest, TimeEditorTakesDigitsOnly)
{
    EXPECT_EQ(CRegisterRows::FilterTimeKey(QLatin1Char('7')), QLatin1Char('7'));
    // The colon is refused although times are written with it, so it cannot be typed into the
    // editor.
    EXPECT_EQ(CRegisterRows::FilterTimeKey(QLatin1Char(':')), CRegisterRows::kRefusedKey);
    EXPECT_EQ(CRegisterRows::FilterTimeKey(QLatin1Char('a')), CRegisterRows::kRefusedKey);
}

TEST(CRegisterRowsTest, MinusStaysOnlyInFront)
{
    // The key filter accepts a first minus at any position, so this step removes it when it is not
    // in front.
    EXPECT_EQ(CRegisterRows::NormaliseMinus(QStringLiteral("5-")), QStringLiteral("5"));
    // The leading minus stays and the later one is dropped, while the digits around it close up to
    // "-52".
    EXPECT_EQ(CRegisterRows::NormaliseMinus(QStringLiteral("-5-2")), QStringLiteral("-52"));
    EXPECT_EQ(CRegisterRows::NormaliseMinus(QStringLiteral("12")), QStringLiteral("12"));
}

TEST(CRegisterRowsTest, Ipv4NeedsFourPartsUpTo255)
{
    EXPECT_TRUE(CRegisterRows::IsIpv4Address(QStringLiteral("192.168.4.1")));
    EXPECT_TRUE(CRegisterRows::IsIpv4Address(QStringLiteral("0.0.0.0")));
    // Three parts are one too few, although each of them is valid.
    EXPECT_FALSE(CRegisterRows::IsIpv4Address(QStringLiteral("192.168.4")));
    // 255 is the highest value of a part, so 256 is the first one refused.
    EXPECT_FALSE(CRegisterRows::IsIpv4Address(QStringLiteral("192.168.4.256")));
    // The two points enclose an empty part. It still counts as one of the four, but it is not read
    // as 0.
    EXPECT_FALSE(CRegisterRows::IsIpv4Address(QStringLiteral("192.168..1")));
    // Digits without points form a single part.
    EXPECT_FALSE(CRegisterRows::IsIpv4Address(QStringLiteral("1921684")));
}

