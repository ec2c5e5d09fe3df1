// The batch send's address list: what the user types and the addresses it names, or its refusal.
#include "session/CBatchAddresses.h"

#include <gtest/gtest.h>

namespace {
struct TAddressCase
{
    const char* name;
    const char* text;
    bool accepted;
    // Expected addresses in typed order. Refused rows leave it empty, and the test does not
    // compare it there.
    QList<int> addresses;
};

void PrintTo(const TAddressCase& row, std::ostream* out) { *out << row.name; }

// A refusal takes the whole text: "1;7-" yields nothing although 1 alone is a valid item. Ranges
// include both ends, so "3-5" gives 3, 4 and 5. In "1;2;3;4;5;6" the separate numbers are all
// valid, and only the length of the text refuses it.
const TAddressCase kAddressCases[] = {
    {"ItemsAndARangeInOrder", "1;3-5;9", true, {1, 3, 4, 5, 9}},
    {"FinalSeparator", "10;", true, {10}},
    {"RepeatsStay", "2;2", true, {2, 2}},
    {"RangeFromZero", "0-2", true, {0, 1, 2}},
    {"HighestAddress", "255", true, {255}},
    {"WholeRangeOfOneAddress", "7-7", true, {7}},
    {"RangeBackwards", "5-3", false, {}},
    {"FourDigits", "4567", false, {}},
    {"AboveTheHighestAddress", "300", false, {}},
    {"RangeEndAboveTheHighest", "250-256", false, {}},
    {"UnfinishedRange", "7-", false, {}},
    {"UnfinishedLastItem", "1;7-", false, {}},
    {"Empty", "", false, {}},
    {"EmptyItem", "1;;2", false, {}},
    {"LeadingSeparator", ";1", false, {}},
    {"DashAlone", "-", false, {}},
    {"LeadingDash", "-5", false, {}},
    {"TwoDashes", "1-2-3", false, {}},
    {"Letters", "1;a", false, {}},
    {"LongerThanTheField", "1;2;3;4;5;6", false, {}},
};

class CBatchAddressesTest : public ::testing::TestWithParam<TAddressCase>
{
};

TEST_P(CBatchAddressesTest, ParsesTheTypedList)
{
    const TAddressCase& row = GetParam();
    const std::optional<QList<int>> addresses =
        CBatchAddresses::ParseAddressList(QString::fromLatin1(row.text));
    // Must stay an assertion that ends the test: the next step dereferences the optional, which is
    // empty if an expected list was refused.
    ASSERT_EQ(addresses.has_value(), row.accepted);
    if (row.accepted) {
        EXPECT_EQ(*addresses, row.addresses);
    }
}

// The row name becomes part of the test name, so it must be unique here and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Texts, CBatchAddressesTest, ::testing::ValuesIn(kAddressCases),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
