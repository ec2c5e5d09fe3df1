/*
 * Checks the conversion between numbers and text: general and fixed-decimal output, and strict
 * reading of decimals, integers and hexadecimal. The locale-dependent cases install a locale in
 * SetUp and put its separator into their texts, so that one table serves both locales. The
 * integer, hexadecimal and truncation tests set no locale.
 */
#include "logic/CNumberText.h"

#include <limits>

#include <QtCore/QLocale>

#include <gtest/gtest.h>

#include "services/UserLocale.h"

namespace {
/// Each case runs in a locale with a decimal point and in one with a decimal comma: the expected text
/// is written with "." and compared after the separator is put in.
class CNumberTextTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        UserLocale::SetForTesting(GetParam() ? QLocale(QLocale::Portuguese, QLocale::Brazil) : QLocale::c());
    }
    // The locale set for a test outlives the test object, so without this reset it would reach
    // tests that run later.
    void TearDown() override { UserLocale::ResetForTesting(); }

    static QString Localised(const char* text)
    {
        // Every point is swapped, so "1.2.3" reaches the reader as "1,2,3" and stays malformed
        // under a decimal comma.
        QString result = QString::fromLatin1(text);
        return GetParam() ? result.replace(u'.', u',') : result;
    }
};

struct TGeneralCase
{
    double value;
    const char* text;
};

TEST_P(CNumberTextTest, WritesGeneralFormWithFifteenDigits)
{
    // Fifteen significant digits decide the form: 999999999999999 still fits and stays plain,
    // while 1e15 needs sixteen and becomes 1E15. On the small side 0.00001 is plain and 0.000001
    // becomes 1E-6.
    const TGeneralCase cases[] = {
        {0, "0"},
        {2050, "2050"},
        {-2, "-2"},
        {2050.4999999999995, "2050.5"}, // 20.505 * 100: the 15 digits absorb the product's error
        {28.999999999999996, "29"},     // 0.29 * 100
        {0.125, "0.125"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},
        {-1234567890123456789.0, "-1.23456789012346E18"},
        {9223372036854775807.0, "9.22337203685478E18"},
    };
    for (const TGeneralCase& row : cases) {
        EXPECT_EQ(CNumberText::FormatGeneral(row.value), Localised(row.text)) << row.text;
    }
}

struct TFixedCase
{
    double value;
    int decimals;
    const char* text;
};

TEST_P(CNumberTextTest, WritesFixedDecimalsRoundedHalfAwayFromZero)
{
    // A result of zero drops its sign, so -0.4 gives 0 and not -0. A negative count of decimals
    // acts as 0: 12.5 with -2 gives 13.
    const TFixedCase cases[] = {
        {20.5, 2, "20.50"}, {2050, 0, "2050"},       {205.5, 0, "206"},  {-205.5, 0, "-206"},
        {2.675, 2, "2.68"}, // the double lies just below, the decimal text does not
        {-0.4, 0, "0"},     {0.05, 1, "0.1"},        {0.004, 2, "0.00"}, {9.995, 2, "10.00"},
        {0, 3, "0.000"},    {20500, 3, "20500.000"}, {12.5, -2, "13"},   {1e16, 1, "10000000000000000.0"},
    };
    for (const TFixedCase& row : cases) {
        EXPECT_EQ(CNumberText::FormatFixed(row.value, row.decimals), Localised(row.text))
            << row.value << " " << row.decimals;
    }
}

TEST_P(CNumberTextTest, ReadsNumbersWithTheLocaleSeparatorOnly)
{
    double value = 0;
    EXPECT_TRUE(CNumberText::TryReadFloat(Localised(" -20.5 "), value));
    EXPECT_DOUBLE_EQ(value, -20.5);
    EXPECT_TRUE(CNumberText::TryReadFloat(Localised("1.5E3"), value));
    EXPECT_DOUBLE_EQ(value, 1500);
    EXPECT_TRUE(CNumberText::TryReadFloat(Localised(".5"), value));
    EXPECT_DOUBLE_EQ(value, 0.5);
    // The other separator is no thousands separator: the text is no number.
    EXPECT_FALSE(
        CNumberText::TryReadFloat(GetParam() ? QStringLiteral("1.500") : QStringLiteral("1,500"), value));
    // "1e400" is beyond the range of a double and must fail instead of becoming infinity. "E5"
    // lacks digits before the exponent sign and "1E" lacks them after it.
    for (const char* bad : {"", "04D2", "1.2.3", "E5", "1E", "-", "1e400"}) {
        EXPECT_FALSE(CNumberText::TryReadFloat(Localised(bad), value)) << bad;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, CNumberTextTest, ::testing::Values(false, true), [](const auto& row) {
    return row.param ? std::string("DecimalComma") : "DecimalPoint";
});

TEST(CNumberTextIntegerTest, ReadsDecimalIntegersOfTheirWidth)
{
    int64_t wide = 0;
    EXPECT_TRUE(CNumberText::TryReadInt64(QStringLiteral("  -9223372036854775808"), wide));
    EXPECT_EQ(wide, std::numeric_limits<int64_t>::min());
    EXPECT_TRUE(CNumberText::TryReadInt64(QStringLiteral("+12"), wide));
    EXPECT_EQ(wide, 12);
    // Leading blanks are accepted above but a trailing one is not, and 9223372036854775808 is one
    // past the largest 64-bit value.
    for (const char* bad : {"", " ", "9223372036854775808", "12 ", "1.0", "0x10", "$10", "--1"}) {
        EXPECT_FALSE(CNumberText::TryReadInt64(QString::fromLatin1(bad), wide)) << bad;
    }
    int32_t narrow = 0;
    EXPECT_TRUE(CNumberText::TryReadInt32(QStringLiteral("-2147483648"), narrow));
    EXPECT_EQ(narrow, std::numeric_limits<int32_t>::min());
    EXPECT_FALSE(CNumberText::TryReadInt32(QStringLiteral("2147483648"), narrow));
}

TEST(CNumberTextIntegerTest, ReadsHexadecimalWrappingSixteenDigitsIntoTheSign)
{
    int64_t value = 0;
    EXPECT_TRUE(CNumberText::TryReadHex64(QStringLiteral("00ff"), value));
    EXPECT_EQ(value, 255);
    // Sixteen F digits fill all 64 bits, which is -1 as a signed value. Leading zeros do not count
    // toward the sixteen, while a seventeenth significant digit is refused below.
    EXPECT_TRUE(CNumberText::TryReadHex64(QStringLiteral("FFFFFFFFFFFFFFFF"), value));
    EXPECT_EQ(value, -1);
    EXPECT_TRUE(CNumberText::TryReadHex64(QStringLiteral("0000FFFFFFFFFFFFFFFF"), value));
    EXPECT_EQ(value, -1);
    for (const char* bad : {"", "1FFFFFFFFFFFFFFFF", "12G", "-1", " 1"}) {
        EXPECT_FALSE(CNumberText::TryReadHex64(QString::fromLatin1(bad), value)) << bad;
    }
}

TEST(CNumberTextIntegerTest, TruncatesTowardZeroWithinRange)
{
    EXPECT_EQ(CNumberText::TruncateToInt64(-2.9), -2);
    // Values out of range stop at the nearest limit and NaN gives 0; a plain cast of these doubles
    // would be undefined behaviour.
    EXPECT_EQ(CNumberText::TruncateToInt64(1e300), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(CNumberText::TruncateToInt64(-1e300), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(CNumberText::TruncateToInt64(std::numeric_limits<double>::quiet_NaN()), 0);
}
} // namespace
