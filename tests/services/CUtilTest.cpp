/*
 * Checks how CUtil pulls digits and a number out of free text, with one table row per test, and
 * how it maps product codes.
 */
#include "services/CUtil.h"

#include <gtest/gtest.h>

namespace {
struct TDigitsCase
{
    const char* name;
    const char* text;
    const char* digits;
    int32_t number;
};

void PrintTo(const TDigitsCase& row, std::ostream* os) { *os << row.name; }

// Stops are skipped between digits, while another character ends the number: 1.2.3a4 gives 123.
// TooLarge keeps its ten digits as text, but exceeds the int32_t maximum of 2147483647, so its
// number is 0.
const TDigitsCase kDigitsCases[] = {
    {"Port", "COM12", "12", 12},
    {"PortWithNote", "COM3 (USB)", "3", 3},
    {"Version", "V1.05", "105", 105},
    {"StopsAtOther", "1.2.3a4", "123", 123},
    {"LeadingStop", ".5", "5", 5},
    {"NoDigits", "abc", "", 0},
    {"Empty", "", "", 0},
    {"Firmware", "Firmware 2.10", "210", 210},
    {"LeadingZeros", "007", "007", 7},
    {"TooLarge", "9999999999", "9999999999", 0},
};

class CUtilDigitsTest : public ::testing::TestWithParam<TDigitsCase>
{
};

TEST_P(CUtilDigitsTest, ExtractsTheFirstNumber)
{
    EXPECT_EQ(CUtil::GetDigits(GetParam().text), QByteArray(GetParam().digits));
    EXPECT_EQ(CUtil::GetNumber(GetParam().text), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Texts, CUtilDigitsTest, ::testing::ValuesIn(kDigitsCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CUtilTest, MapsProductCodes)
{
    EXPECT_EQ(CUtil::MapDeviceTypeCode(9), 69);
    EXPECT_EQ(CUtil::MapDeviceTypeCode(28), 17);
    EXPECT_EQ(CUtil::MapDeviceTypeCode(401), 77);
    EXPECT_EQ(CUtil::MapDeviceTypeCode(170), 208);
    // A code without a mapping gives 0, just as code 0 itself does.
    EXPECT_EQ(CUtil::MapDeviceTypeCode(7), 0);
    EXPECT_EQ(CUtil::MapDeviceTypeCode(0), 0);
}
} // namespace
