/*
 * Checks that two register identifications are equal exactly when their texts are, and that a copy
 * can be renamed alone. The comparison cases are rows of a table, tried in both directions.
 */
#include "model/RegisterIdentification.h"

#include <string>

#include <gtest/gtest.h>

namespace {
struct TSameRegisterCase
{
    const char* name;
    const char* left;
    const char* right;
    // The result expected from both left == right and right == left.
    bool same;
};

void PrintTo(const TSameRegisterCase& row, std::ostream* os) { *os << row.name; }

// Case and trailing blanks count, and a module suffix makes another register. Two empty
// identifiers are equal to each other.
const TSameRegisterCase kSameRegisterCases[] = {
    {"IdenticalText", "HR_CH0_TYPE", "HR_CH0_TYPE", true},
    {"SmallLetters", "HR_CH0_TYPE", "hr_ch0_type", false},
    {"OneLetterCase", "VR_SETPOINT", "VR_SetPoint", false},
    {"TrailingBlank", "HR_CH0_TYPE", "HR_CH0_TYPE ", false},
    {"ModuleSuffix", "HR_CH0_TYPE", "HR_CH0_TYPE_EXT_MOD_1", false},
    {"BothEmpty", "", "", true},
};

class RegisterIdentificationSameRegisterTest : public ::testing::TestWithParam<TSameRegisterCase>
{
};
} // namespace

TEST_P(RegisterIdentificationSameRegisterTest, ComparesTextsExactly)
{
    const auto& row = GetParam();
    const RegisterIdentification left(QString::fromUtf8(row.left));
    const RegisterIdentification right(QString::fromUtf8(row.right));
    EXPECT_EQ(left == right, row.same);
    EXPECT_EQ(right == left, row.same);
}

// The generated names become part of the test names, where the framework takes letters, digits and
// underscores. A new row must therefore have a unique name without blanks.
INSTANTIATE_TEST_SUITE_P(Identifiers, RegisterIdentificationSameRegisterTest,
                         ::testing::ValuesIn(kSameRegisterCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(RegisterIdentificationTest, RenamingACopyLeavesTheOriginal)
{
    const RegisterIdentification original(QStringLiteral("HR_CH0_TYPE"));
    // The text is held by value, so the new name stays in the copy.
    RegisterIdentification renamed = original;
    renamed.SetUniqueIdentifier(QStringLiteral("HR_CH0_TYPE_EXT_MOD_2"));

    EXPECT_EQ(original.GetUniqueIdentifier(), QStringLiteral("HR_CH0_TYPE"));
    EXPECT_EQ(renamed.GetUniqueIdentifier(), QStringLiteral("HR_CH0_TYPE_EXT_MOD_2"));
    EXPECT_TRUE(RegisterIdentification().GetUniqueIdentifier().isEmpty());
}
