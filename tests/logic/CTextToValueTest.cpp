/*
 * Turns entered text into register values and compares status, value and message with tables of
 * formats. A test installs a register whose format holds the type, options, affixes, decimals or
 * transformation, then calls TextToValue, which returns a status and writes its results through
 * out parameters. The round trip runs the display path first and reads its text back, with a
 * decimal point and with a comma. Later tests split virtual registers into their components and
 * check that a failing expression ends as an error status or an empty result instead of an
 * exception.
 */
#include "logic/CTextToValue.h"

#include <gtest/gtest.h>

#include "ConversionFixture.h"
#include "logic/CConversionResult.h"
#include "logic/COptionLists.h"
#include "logic/CValueToText.h"

namespace {
namespace Logic = CRegistersLogicController;
using namespace ConversionFixture; // NOLINT(google-build-using-namespace): test helpers only

const QString kRegister = QStringLiteral("HR_VALUE");
// No row expects this number as a real value, so it cannot be confused with a result.
constexpr int64_t kRejected = -999999; // marks a text the conversion must reject

// Only the target type varies; the source type stays "int". The format is taken and returned by
// value so that the helpers nest, as in WithDecimals("2", Typed("float")).
TFormat Typed(const char* target, TFormat format = {})
{
    format.sourceType = QStringLiteral("int");
    format.targetType = QString::fromLatin1(target);
    return format;
}

// The first expression is used for display and the second on input. They have to be inverse for a
// round trip: 5 is shown as 50, and 50 / 10 gives 5 again.
TFormat Transformed(const char* transformation, const char* reverse, TFormat format = {})
{
    format.transformation = std::make_shared<Expression>(QString::fromLatin1(transformation));
    format.reverseTransformation = std::make_shared<Expression>(QString::fromLatin1(reverse));
    return format;
}

struct TTextCase
{
    const char* name;
    TFormat format;
    // Affixes are cut before the number is read. A prefix goes by its length alone, so "2500" with
    // prefix "T=" loses two characters and "00" gives 0. A suffix is cut at its first occurrence,
    // so "25C9C" gives 25, and a text without the suffix reads as empty and gives 0.
    QString text;
    // BCD1 packs twelve hexadecimal digits: the first is 1 for a negative number, the second is 1
    // when the magnitude has ten digits, and the rest are the number, so -512 is 0x100000000512.
    // BCD2 uses twelve decimal digits for a negative number: a 1, the count of entered digits up
    // to 9, then ten digits, so -512 is 130000000512.
    int64_t expected; // kRejected: the text is refused with a message
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TTextCase& row, std::ostream* os) { *os << row.name; }

class CTextToValueTest : public TConversionTest, public ::testing::WithParamInterface<TTextCase>
{
};

TEST_P(CTextToValueTest, ReadsTheEnteredText)
{
    const TTextCase& row = GetParam();
    UseDevice({Physical(kRegister, row.format)});
    // Starts at a number that no row expects, so a conversion that reports success without writing
    // a value is noticed.
    int64_t value = 12345;
    QString message;
    const int result = Logic::TextToValue(kRegister, row.text, value, &message);
    // A refused text must come with a message. The value is not checked in that case, so callers
    // should not rely on what it holds.
    if (row.expected == kRejected) {
        EXPECT_EQ(result, Logic::kConversionError);
        EXPECT_FALSE(message.isEmpty());
    } else {
        ASSERT_EQ(result, Logic::kConversionOk) << message.toStdString();
        EXPECT_EQ(value, row.expected);
    }
}

// Without decimals the separators are removed before the number is read, so "12.5" gives 125 and a
// float "-2.9" gives -29. With decimals the text is scaled instead: "20.505" with two decimals is
// 2050.5 and loses its fraction, except that the int type refuses it. The default reading takes
// the leading digits when the text is no integer, and then the sign is lost: "-12a" gives 12. The
// decimals may depend on the entered number: VALUE/10 gives 2 for 20.5, hence 2050.
const TTextCase kTextCases[] = {
    {"EmptyIsNoValue", Typed("int"), "", Logic::NoValue},
    {"Int", Typed("integer"), "-12", -12},
    {"IntRejectsTrailingLetters", Typed("INT"), "12a", kRejected},
    {"IntRejectsUnknownOption", WithOptions({"1", "ON"}, Typed("int")), "maybe", kRejected},
    {"FloatSeparatorsRemovedFirst", Typed("float"), "-2.9", -29},
    {"FloatRejectsText", Typed("double"), "abc", kRejected},
    {"FloatRejectsBeyondRange", Typed("float"), "1E19", kRejected},
    {"Hexa", Typed("hexa"), "00FF", 255},
    {"HexaSixteenDigitsWrap", Typed("hexadecimal"), "FFFFFFFFFFFFFFFF", -1},
    {"HexaRejectsText", Typed("hexa"), "xyz", kRejected},
    {"Binary", Typed("bin"), "101", 5},
    {"BinaryIgnoresOtherCharacters", Typed("binary"), "1x1", 5},
    {"BinaryUnknownOptionIsZero", WithOptions({"1", "ON"}, Typed("bin2")), "maybe", 0},
    {"Bcd", Typed("BCD"), "2695", 0x2695},
    {"BcdRejectsText", Typed("bcd"), "x", kRejected},
    {"Bcd1Negative", Typed("BCD1"), "-512", 0x100000000512},
    {"Bcd1TenDigitMagnitude", Typed("Bcd1"), "1000000000", 0x011000000000},
    {"Bcd1NineDigitMagnitude", Typed("BCD1"), "999999999", 0x000999999999},
    {"Bcd1NoIntegerIsNoValue", Typed("BCD1"), "1x5", Logic::NoValue},
    {"Bcd1UnknownOptionIsNoValue", WithOptions({"1", "ON"}, Typed("BCD1")), "maybe", Logic::NoValue},
    {"Bcd1TooLongIsNoValue", Typed("BCD1"), "12345678901", Logic::NoValue},
    {"Bcd2Negative", Typed("BCD2"), "-512", 130000000512},
    {"Bcd2Positive", Typed("BCD2"), "512", 512},
    {"Bcd2SecondDigitAtMostNine", Typed("BCD2"), "-0000000000512", 190000000512},
    {"Bcd2NoIntegerIsNoValue", Typed("BCD2"), "x", Logic::NoValue},
    {"DefaultInteger", {}, "-7", -7},
    {"DefaultLeadingDigits", {}, "12a", 12},
    {"DefaultDropsSign", {}, "-12a", 12},
    {"DefaultAfterBlanks", {}, "  7x", 7},
    {"DefaultNoDigits", {}, "abc", 0},
    {"DefaultBeyond32Bits", {}, "2147483648", 2147483648},
    {"SeparatorsRemoved", {}, "12.5", 125},
    {"ThousandsRemoved", {}, "1,500", 1500},
    {"SuffixMissingGivesEmpty", WithAffixes("", " C"), "25", 0},
    {"SuffixCut", WithAffixes("", " C"), "25 C", 25},
    {"SuffixFirstOccurrence", WithAffixes("", "C"), "25C9C", 25},
    {"PrefixByLength", WithAffixes("T=", ""), "2500", 0},
    {"Prefix", WithAffixes("T=", ""), "T=25", 25},
    {"OptionIgnoresCase", WithOptions({"0", "OFF", "1", "ON"}), "on", 1},
    {"UnknownOptionDefaultsToZero", WithOptions({"0", "OFF", "7", "ON"}), "maybe", 0},
    {"Decimals", WithDecimals("2"), "20.50", 2050},
    {"DecimalsNegative", WithDecimals("2"), "-20.5", -2050},
    {"DecimalsFloatingError", WithDecimals("2"), "0.29", 29},
    {"DecimalsExtraDigitDropped", WithDecimals("2"), "20.505", 2050},
    {"DecimalsFloatTarget", WithDecimals("2", Typed("float")), "20.505", 2050},
    {"DecimalsIntTargetRejectsFraction", WithDecimals("2", Typed("int")), "20.505", kRejected},
    {"DecimalsZeroDropsSeparators", WithDecimals("0"), "1.500", 1500},
    {"DecimalsNotANumber", WithDecimals("2"), "abc", 0},
    {"DecimalsOfTheShownNumber", WithDecimals("VALUE/10"), "20.5", 2050},
    {"ReverseTransformation", Transformed("VALUE*10", "VALUE/10"), "50", 5},
};

INSTANTIATE_TEST_SUITE_P(Formats, CTextToValueTest, ::testing::ValuesIn(kTextCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Calls the type step directly, because TextToValue would first remove the point and read "-2.9"
// as -29.
TEST_F(CTextToValueTest, FloatStepTruncatesTowardZero)
{
    // Reached with the fraction intact behind an option list or decimal formatting.
    const auto reg = Physical(kRegister, Typed("float"));
    EXPECT_EQ(Logic::ConvertTextToValue(*reg, QStringLiteral("-2.9")), -2);
    EXPECT_EQ(Logic::ConvertTextToValue(*reg, QStringLiteral("2.9")), 2);
}

class CTextToValueLocaleTest : public TConversionTest
{
protected:
    // Uses EXPECT because a fatal ASSERT is allowed only in functions that return void. After a
    // failure the returned number carries no meaning.
    static int64_t Read(const QString& text)
    {
        int64_t value = 0;
        EXPECT_EQ(Logic::TextToValue(kRegister, text, value), Logic::kConversionOk);
        return value;
    }
};

TEST_F(CTextToValueLocaleTest, DecimalCommaReadsDecimalsAndDropsExtraDigits)
{
    UseDecimalComma();
    UseDevice({Physical(kRegister, WithDecimals("2"))});
    EXPECT_EQ(Read(QStringLiteral("20,50")), 2050);
    // In floating point 0.29 * 100 comes out just below 29, so cutting the fraction without
    // correction would give 28.
    EXPECT_EQ(Read(QStringLiteral("0,29")), 29);
    // 2050,5 after the decimal step: the fraction goes, it does not join the integer as 20505.
    EXPECT_EQ(Read(QStringLiteral("20,505")), 2050);
}

// A name that is not on the device is no error. The text is read as if the format were empty: the
// point is removed and 1234 remains.
TEST_F(CTextToValueLocaleTest, UnknownRegisterTakesTheDefaultReading)
{
    UseDevice({});
    int64_t value = 0;
    ASSERT_EQ(Logic::TextToValue(QStringLiteral("HR_NONE"), QStringLiteral("1.234"), value),
              Logic::kConversionOk);
    EXPECT_EQ(value, 1234);
}

// HR_PLAIN has no reverse transformation, so 70 passes through unchanged and the call still
// reports success. For kRegister 70 / 10 gives 7.
TEST_F(CTextToValueLocaleTest, ReverseTransformationByName)
{
    UseDevice(
        {Physical(kRegister, Transformed("VALUE*10", "VALUE/10")), Physical(QStringLiteral("HR_PLAIN"))});
    int64_t result = 0;
    ASSERT_EQ(Logic::ApplyReverseTransformation(kRegister, 70, result), Logic::kConversionOk);
    EXPECT_EQ(result, 7);
    ASSERT_EQ(Logic::ApplyReverseTransformation(QStringLiteral("HR_PLAIN"), 70, result),
              Logic::kConversionOk);
    EXPECT_EQ(result, 70);
}

// Value -> text -> value gives the value back, in a locale with a decimal point and in one with a comma.
struct TRoundTripCase
{
    const char* name;
    TFormat format;
    // Holds only values the format can show without loss; with an option list these are the listed
    // keys.
    QList<int64_t> values;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TRoundTripCase& row, std::ostream* os) { *os << row.name; }

// The bool selects the decimal comma, so each format runs once per separator.
class CTextToValueRoundTripTest : public TConversionTest,
                                  public ::testing::WithParamInterface<std::tuple<TRoundTripCase, bool>>
{
};

TEST_P(CTextToValueRoundTripTest, ShownTextReadsBackAsTheValue)
{
    const auto& [row, decimalComma] = GetParam();
    // The locale has to be set before the text is produced, so that display and reading use the
    // same separator.
    if (decimalComma) {
        UseDecimalComma();
    }
    UseDevice({Physical(kRegister, row.format)});
    for (const int64_t value : row.values) {
        Logic::SetValue(kRegister, value);
        const QString text = Logic::GetDisplayText(kRegister, false, false);
        int64_t back = 0;
        ASSERT_EQ(Logic::TextToValue(kRegister, text, back), Logic::kConversionOk) << text.toStdString();
        EXPECT_EQ(back, value) << text.toStdString();
    }
}

// BCD values are written in hexadecimal because their digits are the decimal digits meant: 0x2695
// stands for 2695. With one decimal, 12345 is shown as 1234.5, and reading multiplies by ten
// again.
const TRoundTripCase kRoundTripCases[] = {
    {"Plain", {}, {-32768, 0, 1, 32767, 65535}},
    {"Int", Typed("int"), {-32768, 0, 65535, 4294967296}},
    {"Float", Typed("float"), {-5, 0, 1234, 65535}},
    {"Hexa", Typed("hexa"), {0, 255, 0x7FFF, -1, -32768}},
    {"Binary", Typed("bin"), {0, 5, 65535, 4294967295}},
    {"Bcd", Typed("BCD"), {0, 0x0059, 0x2695, 0x9999}},
    {"Bcd1", Typed("BCD1"), {0, 0x000000000987, 0x100000000512, 0x011234567890, 0x111234567890}},
    {"Bcd2", Typed("BCD2"), {0, 512, 9999999999}},
    {"Decimals", WithDecimals("2"), {-2050, -1, 0, 1, 2050, 32767}},
    {"DecimalsOne", WithDecimals("1"), {-5, 7, 12345}},
    {"DecimalsFloat", WithDecimals("2", Typed("float")), {-2050, 0, 2050}},
    {"Options", WithOptions({"0", "OFF", "1", "ON", "2", "AUTO"}), {0, 1, 2}},
    {"OptionsWithAffixes", WithAffixes("[", "]", WithOptions({"0", "OFF", "1", "ON"})), {0, 1}},
    {"Affixes", WithAffixes("T=", " C"), {-40, 0, 25}},
    {"DecimalsWithAffixes", WithAffixes("", " %", WithDecimals("1")), {0, 995, -995}},
    {"Transformation", Transformed("VALUE*10", "VALUE/10"), {-3, 0, 5}},
};

INSTANTIATE_TEST_SUITE_P(Formats, CTextToValueRoundTripTest,
                         ::testing::Combine(::testing::ValuesIn(kRoundTripCases), ::testing::Bool()),
                         [](const auto& row) {
                             // Each row name occurs twice, once per separator, and GoogleTest
                             // needs unique names, so the separator is appended.
                             return std::string(std::get<0>(row.param).name) +
                                    (std::get<1>(row.param) ? "DecimalComma" : "DecimalPoint");
                         });

struct TDecomposeCase
{
    const char* name;
    int64_t value;
    QList<int64_t> expected; // A, then B
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TDecomposeCase& row, std::ostream* os) { *os << row.name; }

class CDecomposeVirtualValuesTest : public TConversionTest,
                                    public ::testing::WithParamInterface<TDecomposeCase>
{
protected:
    // The order of the names matters, because DecomposeVirtualValues pairs registers and values by
    // position.
    static SharedList<RegisterIdentification> Ids(const QStringList& names)
    {
        auto list = MakeSharedList<RegisterIdentification>();
        for (const QString& name : names) {
            list->append(std::make_shared<RegisterIdentification>(name));
        }
        return list;
    }

    // The format goes to VR_N alone, so a test can change how the composed value is converted
    // while HR_A and HR_B stay plain.
    static void UseComposedDevice(const TFormat& format = {})
    {
        UseDevice(
            {Physical(QStringLiteral("HR_P")), Physical(QStringLiteral("HR_A")),
             Physical(QStringLiteral("HR_B")),
             Virtual(QStringLiteral("VR_N"), {"HR_A", "HR_B"}, QStringLiteral("0"), QString(), format)});
    }
};

// HR_P is an ordinary register, so its 9 adds nothing to the result. The value of VR_N is split
// into groups of four digits, the last group going to the first component: 12345678 gives 5678 for
// HR_A and 1234 for HR_B.
TEST_P(CDecomposeVirtualValuesTest, GivesEachComponentFourDigits)
{
    UseComposedDevice();
    QList<int64_t> components;
    ASSERT_EQ(Logic::DecomposeVirtualValues(Ids({"HR_P", "VR_N"}), {9, GetParam().value}, components),
              Logic::kConversionOk);
    EXPECT_EQ(components, GetParam().expected);
}

// Short values are filled up with zeros, so 507 gives 507 and 0. From twelve digits the first
// eight are kept, 12345678, and the trailing 9012 is lost. The minus of -5 takes up a place in the
// text but does not reach the component.
const TDecomposeCase kDecomposeCases[] = {
    {"EightDigits", 12345678, {5678, 1234}},
    {"Padded", 507, {507, 0}},
    {"TwelveDigitsKeepTheFirstEight", 123456789012, {5678, 1234}},
    {"MinusCountsInLength", -5, {5, 0}},
    {"Zero", 0, {0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Values, CDecomposeVirtualValuesTest, ::testing::ValuesIn(kDecomposeCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CDecomposeVirtualValuesTest, UsesTheVirtualRegistersTypeConversion)
{
    UseComposedDevice(Typed("hexa"));
    QList<int64_t> components;
    ASSERT_EQ(Logic::DecomposeVirtualValues(Ids({"VR_N"}), {4660}, components), Logic::kConversionOk);
    EXPECT_EQ(components, (QList<int64_t>{8016, 1})); // 4660 read as hexadecimal is 18016
    QString message;
    // The list still holds 8016 and 1 from the first call. A failed conversion has to empty it, so
    // the caller cannot take old components for new ones.
    EXPECT_EQ(Logic::DecomposeVirtualValues(Ids({"VR_N"}), {-5}, components, &message),
              Logic::kConversionError);
    EXPECT_TRUE(components.isEmpty());
    EXPECT_FALSE(message.isEmpty());
}

TEST_F(CDecomposeVirtualValuesTest, NeedsOneValuePerRegister)
{
    UseComposedDevice();
    // Starts with an element so that the check below shows the list being cleared even when the
    // arguments are refused.
    QList<int64_t> components{1};
    // Two registers with one value cannot be paired, so the call ends before anything is split.
    EXPECT_EQ(Logic::DecomposeVirtualValues(Ids({"HR_P", "VR_N"}), {12345678}, components),
              Logic::kConversionBadArguments);
    EXPECT_TRUE(components.isEmpty());
    // A null list counts as no registers, which matches the empty list of values.
    EXPECT_EQ(Logic::DecomposeVirtualValues(nullptr, {}, components), Logic::kConversionOk);
}
} // namespace

namespace {
class CConversionFailureTest : public TConversionTest
{
};

// The evaluator throws here, and the conversion functions have to catch it. Those that return a
// text give an empty one, the option list is empty, and those with a status return
// kConversionError.
TEST_F(CConversionFailureTest, ExpressionThatCannotBeEvaluatedIsReportedNotThrown)
{
    // On a rack device without channels the text evaluator cannot give a channel limit.
    const auto failing = [] { return std::make_shared<Expression>(QStringLiteral("PV_LIMIT_LOW")); };
    TFormat transformed;
    transformed.transformation = failing();
    transformed.reverseTransformation = failing();
    // The condition itself fails, so neither of the two option lists can be chosen.
    TFormat byIf;
    byIf.complex =
        std::make_shared<EnumerationIfConditional>(failing(), Options({"0", "A"}), Options({"0", "B"}));
    // The final true asks for the rack device and with it the text evaluator. The ordinary parser
    // does not throw on a name it cannot resolve but returns the passed value, which would leave
    // no failure to test.
    UseDevice({Physical(kRegister, transformed), Physical(QStringLiteral("HR_IF"), byIf),
               Physical(QStringLiteral("HR_DECIMALS"), WithDecimals("PV_LIMIT_LOW"))},
              true);
    Logic::SetValue(kRegister, 5);
    Logic::SetValue(QStringLiteral("HR_IF"), 0);
    Logic::SetValue(QStringLiteral("HR_DECIMALS"), 2050);

    EXPECT_EQ(Logic::GetDisplayText(kRegister, false, false), QString());
    EXPECT_EQ(Logic::GetDisplayText(QStringLiteral("HR_IF"), false, false), QString());
    EXPECT_EQ(Logic::GetDisplayTextWithDecimals(1, QStringLiteral("HR_DECIMALS"), false, false), QString());
    // The result is used without a null check, so a failure must still deliver a list, only an
    // empty one.
    EXPECT_TRUE(Logic::GetOptionList(QStringLiteral("HR_IF"), false)->isEmpty());
    int64_t value = 0;
    QString message;
    EXPECT_EQ(Logic::TextToValue(kRegister, QStringLiteral("5"), value, &message), Logic::kConversionError);
    EXPECT_FALSE(message.isEmpty());
    // The number of decimals is an expression as well, so its failure stops the reading although
    // "20.50" is a valid number.
    EXPECT_EQ(Logic::TextToValue(QStringLiteral("HR_DECIMALS"), QStringLiteral("20.50"), value),
              Logic::kConversionError);
    EXPECT_EQ(Logic::ApplyReverseTransformation(kRegister, 5, value), Logic::kConversionError);
    int exponent = 0;
    EXPECT_EQ(Logic::GetDecimalExponent(QStringLiteral("HR_DECIMALS"), QStringLiteral("0"), exponent),
              Logic::kConversionError);
}
} // namespace
