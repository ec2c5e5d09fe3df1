/*
 * Pins down the text that a cached register value is shown as, once transformations, type
 * conversions, decimals, options and affixes have had their part. A parameterised test builds a
 * device for each table row, caches the row's value and compares the text; the plain tests take
 * cases that need several calls or registers. The current device and the value cache are
 * process-wide, so the TConversionTest base class clears both around these tests. The last test
 * calls the number helpers directly and needs no device.
 */
#include "logic/CValueToText.h"

#include <gtest/gtest.h>

#include "ConversionFixture.h"

namespace {
namespace Logic = CRegistersLogicController;
using namespace ConversionFixture; // NOLINT(google-build-using-namespace): test helpers only

const QString kRegister = QStringLiteral("HR_VALUE");

TFormat Typed(const char* source, const char* target)
{
    TFormat format;
    format.sourceType = QString::fromLatin1(source);
    format.targetType = QString::fromLatin1(target);
    return format;
}

TFormat Transformed(const char* transformation)
{
    TFormat format;
    format.transformation = std::make_shared<Expression>(QString::fromLatin1(transformation));
    return format;
}

// Rows are filled by position, so the field order is part of the table's syntax. stringFormat
// comes last with a default because few rows give it.
struct TDisplayCase
{
    const char* name;
    TFormat format;
    int64_t value;
    QString expected;
    const char* stringFormat = "";
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TDisplayCase& row, std::ostream* os) { *os << row.name; }

class CValueToTextTest : public TConversionTest, public ::testing::WithParamInterface<TDisplayCase>
{
};

// Options are looked up by the converted text, not by the raw number: with hexadecimal output 5
// becomes 0005, misses the option keyed 5 and shows nothing. Affixes still go around such an empty
// result, giving "T= C", but a register without a value shows no affixes at all.
TEST_P(CValueToTextTest, ShowsTheCachedValue)
{
    const TDisplayCase& row = GetParam();
    // HR_DPPO is in the device for the row DecimalsFromRegister, which names it as its exponent.
    // Its value 1 puts one digit after the point, so 2050 reads 205.0.
    UseDevice({Physical(kRegister, row.format, QString::fromLatin1(row.stringFormat)), Physical("HR_DPPO")});
    Logic::SetValue(QStringLiteral("HR_DPPO"), 1);
    Logic::SetValue(kRegister, row.value);
    EXPECT_EQ(Logic::GetDisplayText(kRegister, false, false), row.expected);
}

// Padding is a minimum width, not a limit: binary fills up to 16 digits, yet 131071 shows 17 ones.
// Binary reads the low 32 bits, so (1 << 32) + 5 shows as 5, while hexadecimal keeps all 64. In
// BCD1 a 1 as twelfth hex digit from the right means negative and the eleventh digit is ignored,
// so 0x100000000512 gives -512; BCD2 finds its sign in the decimal digits instead. HOUR divides by
// 60 and both parts keep the sign: -61 gives -01:-01.
const TDisplayCase kDisplayCases[] = {
    {"NoValue", WithAffixes("T=", " C"), Logic::NoValue, ""},
    {"Plain", {}, -5, "-5"},
    {"IntToInt", Typed("int", "integer"), -32768, "-32768"},
    {"Float", Typed("int", "float"), 1234, "1234"},
    {"FloatScientific", Typed("INT", "Double"), 1000000000000000, "1E15"},
    {"Hexa", Typed("int", "hexa"), 255, "00FF"},
    {"HexaZero", Typed("int", "hexadecimal"), 0, "0000"},
    {"HexaNegative", Typed("int", "HEXA"), -1, "FFFFFFFFFFFFFFFF"},
    {"Binary", Typed("int", "bin"), 5, "0000000000000101"},
    {"BinaryZero", Typed("int", "binary"), 0, "0000000000000000"},
    {"BinarySeventeenOnes", Typed("int", "bin2"), 131071, "11111111111111111"},
    {"BinaryIgnoresHighBits", Typed("int", "bin"), (int64_t{1} << 32) + 5, "0000000000000101"},
    {"BinaryNegative", Typed("int", "bin"), -1, QString(32, u'1')},
    {"Bcd", Typed("int", "BCD"), 0x2695, "2695"},
    {"BcdLeadingZeros", Typed("int", "bcd"), 0x0059, "0059"},
    {"BcdDropsLetters", Typed("int", "BCD"), 0x26AB, "26"},
    {"BcdNegative", Typed("int", "BCD"), -1, ""},
    {"Bcd1Negative", Typed("int", "Bcd1"), 0x100000000512, "-512"},
    {"Bcd1IgnoresSecondDigit", Typed("int", "BCD1"), 0x010000000987, "987"},
    {"Bcd2Negative", Typed("int", "BCD2"), 100000000512, "-512"},
    {"Bcd2Small", Typed("int", "BCD2"), 5, "5"},
    {"TargetNeedsIntegerSource", Typed("float", "hexa"), 255, "255"},
    {"UnknownTarget", Typed("int", "octal"), 8, "8"},
    {"Hour", {}, 125, "02:05", "HOUR"},
    {"HourLong", {}, 6000, "100:00", "HOUR"},
    {"HourNegative", {}, -61, "-01:-01", "HOUR"},
    {"HourUnderOne", {}, 59, "00:59", "HOUR"},
    {"HourExactCaseOnly", {}, 125, "125", "hour"},
    {"Decimals", WithDecimals("2"), 2050, "20.50"},
    {"DecimalsNegative", WithDecimals("2"), -2050, "-20.50"},
    {"DecimalsZero", WithDecimals("0"), 2050, "2050"},
    {"DecimalsBelowZero", WithDecimals("-1"), 2050, "2050"},
    {"DecimalsFromRegister", WithDecimals("HR_DPPO"), 2050, "205.0"},
    {"DecimalsEmptyExponent", WithDecimals(""), 2050, "2050"},
    {"DecimalsSkipHexText", WithDecimals("2", Typed("int", "hexa")), 1234, "04D2"},
    {"Option", WithOptions({"0", "OFF", "1", "ON"}), 1, "ON"},
    {"NoOption", WithOptions({"0", "OFF", "1", "ON"}), 7, ""},
    {"OptionSpelledAsConverted", WithOptions({"5", "FIVE"}, Typed("int", "hexa")), 5, ""},
    {"Affixes", WithAffixes("T=", " C"), 25, "T=25 C"},
    {"AffixesAroundNoOption", WithAffixes("T=", " C", WithOptions({"0", "OFF"})), 3, "T= C"},
    {"Transformation", Transformed("VALUE*10"), 5, "50"},
    {"TransformationBeforeOptions",
     [] {
         // Value 5 doubles to 10 and matches the option keyed 10; a lookup before the
         // transformation would find nothing. The lambda is there because Transformed() cannot add
         // to an existing format.
         TFormat format = WithOptions({"10", "TEN"});
         format.transformation = std::make_shared<Expression>(QStringLiteral("VALUE*2"));
         return format;
     }(),
     5, "TEN"},
};

// GoogleTest needs these names to be unique within the suite and free of spaces and punctuation,
// so a new row's name has to follow that too.
INSTANTIATE_TEST_SUITE_P(Formats, CValueToTextTest, ::testing::ValuesIn(kDisplayCases),
                         [](const auto& row) { return std::string(row.param.name); });

class CValueToTextFlagsTest : public TConversionTest
{
};

TEST_F(CValueToTextFlagsTest, StringRepresentationAndOptionIndex)
{
    // The two lists differ on purpose: FIVE is second in the complex list, while five is the sole
    // entry of the string list. The position 1 can therefore come only from the complex list.
    TFormat format = WithOptions({"2", "TWO", "5", "FIVE"});
    format.string = Options({"5", "five"});
    UseDevice({Physical(kRegister, format)});
    Logic::SetValue(kRegister, 5);
    EXPECT_EQ(Logic::GetDisplayText(kRegister, false, false), QStringLiteral("FIVE"));
    EXPECT_EQ(Logic::GetDisplayText(kRegister, true, false), QStringLiteral("five"));
    // The position counts in the complex representation, whatever useStringRepresentation says.
    EXPECT_EQ(Logic::GetDisplayText(kRegister, true, true), QStringLiteral("1"));
    EXPECT_EQ(Logic::GetValue(kRegister), 5);
}

// Asking for the position can write to the cache. 7 matches neither option, so the text is 0 and
// the cached value becomes 0 as well, which is the position and not the first option's key 2.
TEST_F(CValueToTextFlagsTest, ValueThatIsNoOptionBecomesTheFirst)
{
    UseDevice(
        {Physical(kRegister, WithOptions({"2", "TWO", "5", "FIVE"})), Physical(QStringLiteral("HR_FREE"))});
    Logic::SetValue(kRegister, 7);
    EXPECT_EQ(Logic::GetDisplayText(kRegister, false, true), QStringLiteral("0"));
    EXPECT_EQ(Logic::GetValue(kRegister), 0);
    // Without options the text itself comes back and the value stays.
    Logic::SetValue(QStringLiteral("HR_FREE"), 7);
    EXPECT_EQ(Logic::GetDisplayText(QStringLiteral("HR_FREE"), false, true), QStringLiteral("7"));
    EXPECT_EQ(Logic::GetValue(QStringLiteral("HR_FREE")), 7);
}

TEST_F(CValueToTextFlagsTest, UnknownRegisterShowsThePlainValue)
{
    UseDevice({});
    EXPECT_EQ(Logic::GetDisplayText(QStringLiteral("HR_NONE"), false, false), QString());
    Logic::SetValue(QStringLiteral("HR_NONE"), 42);
    EXPECT_EQ(Logic::GetDisplayText(QStringLiteral("HR_NONE"), false, false), QStringLiteral("42"));
}

TEST_F(CValueToTextFlagsTest, DecimalCommaOfTheUsersLocale)
{
    UseDecimalComma();
    UseDevice({Physical(kRegister, WithDecimals("2"))});
    Logic::SetValue(kRegister, 2050);
    EXPECT_EQ(Logic::GetDisplayText(kRegister, false, false), QStringLiteral("20,50"));
}

struct TRescaleCase
{
    const char* exponent;
    QString expected;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TRescaleCase& row, std::ostream* os) { *os << row.exponent; }

class CValueToTextRescaleTest : public TConversionTest, public ::testing::WithParamInterface<TRescaleCase>
{
};

TEST_P(CValueToTextRescaleTest, RescalesFromTheStoredDecimals)
{
    // The requested decimals stay at 1 while the register's own exponent varies. The result has as
    // many decimals as that exponent: none in 205, three in 20500.000.
    UseDevice({Physical(kRegister, WithDecimals(GetParam().exponent))});
    Logic::SetValue(kRegister, 2050);
    EXPECT_EQ(Logic::GetDisplayTextWithDecimals(1, kRegister, false, false), GetParam().expected);
}

const TRescaleCase kRescaleCases[] = {
    {"0", "205"},
    {"1", "2050.0"},
    {"2", "2050.00"},
    {"3", "20500.000"},
};

INSTANTIATE_TEST_SUITE_P(Exponents, CValueToTextRescaleTest, ::testing::ValuesIn(kRescaleCases),
                         [](const auto& row) { return "N" + std::string(row.param.exponent); });

TEST_F(CValueToTextFlagsTest, RescaleSkipsHourFormat)
{
    UseDevice({Physical(kRegister, {}, QStringLiteral("HOUR"))});
    Logic::SetValue(kRegister, 125);
    EXPECT_EQ(Logic::GetDisplayText(kRegister, false, false), QStringLiteral("02:05"));
    EXPECT_EQ(Logic::GetDisplayTextWithDecimals(0, kRegister, false, false), QStringLiteral("125"));
}

TEST_F(CValueToTextFlagsTest, ComposedTextIgnoresTheRegistersOwnValue)
{
    TFormat affixed = WithAffixes("<", ">");
    UseDevice(
        {Virtual(QStringLiteral("VR_SSID"), {"HR_A"}, QStringLiteral("1"), QStringLiteral("UTF8")),
         Virtual(QStringLiteral("VR_NAME"), {"HR_A"}, QStringLiteral("1"), QStringLiteral("UTF8"), affixed),
         Virtual(QStringLiteral("VR_IP"), {"HR_A", "HR_B"}, QStringLiteral("1"), QStringLiteral("IPV4")),
         Physical(QStringLiteral("HR_A")), Physical(QStringLiteral("HR_B"))});
    Logic::SetValue(QStringLiteral("HR_A"), 0);
    Logic::SetValue(QStringLiteral("HR_B"), 0);
    EXPECT_EQ(Logic::GetDisplayText(QStringLiteral("VR_SSID"), false, false), QStringLiteral("Q40M12"));
    EXPECT_EQ(Logic::GetDisplayText(QStringLiteral("VR_NAME"), false, false), QString()); // no affixes either
    EXPECT_EQ(Logic::GetDisplayText(QStringLiteral("VR_IP"), false, false), QStringLiteral("0.0.0.0"));
    // The rescaling call looks at the register's own value first: while VR_IP has none, the text
    // is empty although both components are set. Once it has one, the text still comes from the
    // components, so the 1 does not show up.
    EXPECT_EQ(Logic::GetDisplayTextWithDecimals(0, QStringLiteral("VR_IP"), false, false), QString());
    Logic::SetValue(QStringLiteral("VR_IP"), 1);
    EXPECT_EQ(Logic::GetDisplayTextWithDecimals(0, QStringLiteral("VR_IP"), false, false),
              QStringLiteral("0.0.0.0"));
}

TEST(CValueToTextStepsTest, FormatsInBaseAndDecodesBcd)
{
    // Zero produces no digits of its own, so with a minimum width of 0 the text is empty. The 0000
    // of the HexaZero row is therefore padding alone.
    EXPECT_EQ(Logic::FormatUnsignedInBase(0, 0, 2), QString());
    EXPECT_EQ(Logic::FormatUnsignedInBase(255, 1, 16), QStringLiteral("FF"));
    EXPECT_EQ(Logic::FormatUnsignedInBase(35, 3, 36), QStringLiteral("00Z"));
    EXPECT_EQ(Logic::FormatUnsignedInBase(0xFFFFFFFFu, 16, 2), QString(32, u'1'));
    // The leading 1 makes the result negative and the next digit is skipped, which leaves ten
    // nines. That exceeds 32 bits, so the result has to stay a 64-bit number.
    EXPECT_EQ(Logic::DecodeBcd1(0x109999999999), -9999999999);
    EXPECT_EQ(Logic::DecodeBcd1(0xAB), 0); // no valid BCD1 value has so few decimal digits
    EXPECT_EQ(Logic::DecodeBcd2(-5), 5);
}
} // namespace
