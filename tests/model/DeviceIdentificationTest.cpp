/*
 * Checks a value object that identifies a device by numbers and texts. Module type and size go in
 * as text and come out as integers, with 0 for text that is no decimal 32-bit number, so callers
 * need not expect an exception. Ordering looks at the device identifier alone.
 */
#include "model/DeviceIdentification.h"

#include <string>

#include <gtest/gtest.h>

namespace {
// Varies only the seventh and ninth arguments, the module type and size.
DeviceIdentification WithModuleTexts(const QString& type, const QString& size)
{
    return DeviceIdentification(7, 1, 2, 3, 4, QStringLiteral("Font"), type, QString(), size, QString(),
                                QString());
}

TEST(DeviceIdentificationTest, DefaultHasFontNameAndZeroModuleTexts)
{
    const DeviceIdentification identification;
    EXPECT_EQ(identification.GetDeviceIdentifier(), 0);
    EXPECT_EQ(identification.GetSpecialFontName(), QStringLiteral("LiquidCrystalKarvo"));
    EXPECT_EQ(identification.GetModuleType(), 0);
    EXPECT_EQ(identification.GetModuleSize(), 0);
}

TEST(DeviceIdentificationTest, MemberwiseConstructorKeepsNumberOrder)
{
    // The numbers all differ, so swapped arguments would show. The text between type and size is
    // there to catch a size read from its neighbour.
    const DeviceIdentification identification(10, 11, 12, 13, 14, QStringLiteral("F"), QStringLiteral("5"),
                                              QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("c"),
                                              QStringLiteral("p"));
    EXPECT_EQ(identification.GetDeviceIdentifier(), 10);
    EXPECT_EQ(identification.GetVersion(), 11);
    EXPECT_EQ(identification.GetHardwareVersion(), 12);
    EXPECT_EQ(identification.GetFirmwareVersion(), 13);
    EXPECT_EQ(identification.GetUrlId(), 14);
    EXPECT_EQ(identification.GetModuleType(), 5);
    EXPECT_EQ(identification.GetModuleSize(), 2);
}

struct TModuleTextCase
{
    const char* name;
    const char* text;
    int expected;
};

void PrintTo(const TModuleTextCase& row, std::ostream* os) { *os << row.name; }

// The whole text has to be a number: "4a" gives 0, not 4, and "0x10" gives 0, not 16. The last row
// is 2 to the power of 32, beyond the 32-bit range.
const TModuleTextCase kModuleTextCases[] = {
    {"EmptyBecomesZero", "", 0},
    {"Decimal", "3", 3},
    {"Negative", "-2", -2},
    {"NotANumber", "x", 0},
    {"HexIsNotDecimal", "0x10", 0},
    {"TrailingGarbage", "4a", 0},
    {"TooLargeForInt32", "4294967296", 0},
};

class DeviceIdentificationModuleTextTest : public ::testing::TestWithParam<TModuleTextCase>
{
};

TEST_P(DeviceIdentificationModuleTextTest, ConvertsWithoutThrowing)
{
    const QString text = QString::fromLatin1(GetParam().text);
    // The other field holds 1, which no row expects, so a getter that reads the wrong field fails.
    EXPECT_EQ(WithModuleTexts(text, QStringLiteral("1")).GetModuleType(), GetParam().expected);
    EXPECT_EQ(WithModuleTexts(QStringLiteral("1"), text).GetModuleSize(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, DeviceIdentificationModuleTextTest, ::testing::ValuesIn(kModuleTextCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(DeviceIdentificationTest, OrdersByDeviceIdentifierOnly)
{
    const DeviceIdentification a(5, 1, 1, 1, 1, QString(), QString(), QString(), QString(), QString(),
                                 QString());
    // Shares identifier 5 with the first but differs in the other numbers. Neither is less, so a
    // sorted set would treat them as the same device.
    const DeviceIdentification b(5, 2, 3, 9, 4, QString(), QString(), QString(), QString(), QString(),
                                 QString());
    const DeviceIdentification c(6, 0, 0, 0, 0, QString(), QString(), QString(), QString(), QString(),
                                 QString());
    // 65535 must sort above 6; held as a signed 16-bit number it would be -1 and sort below.
    const DeviceIdentification high(0xFFFF, 0, 0, 0, 0, QString(), QString(), QString(), QString(), QString(),
                                    QString());
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(a < c);
    EXPECT_FALSE(c < a);
    EXPECT_TRUE(c < high);
}
} // namespace
