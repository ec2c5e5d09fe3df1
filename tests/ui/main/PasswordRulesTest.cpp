/*
 * Checks the password rules against a table of passwords and expected codes, one generated test
 * per row, and checks separately how a password is padded to at least four digits. The rows all go
 * through the same parameterised test, so a new rule case needs only a new row.
 */
#include "ui/main/PasswordRules.h"

#include <gtest/gtest.h>

namespace {
struct TRuleCase
{
    // Becomes the last part of the generated test's name, so it must be unique in the table and
    // hold only letters and digits.
    const char* name;
    const char* password;
    int code;
};

void PrintTo(const TRuleCase& row, std::ostream* os) { *os << row.name; }

// Three neighbours are enough to break a rule: 9123 fails on 1, 2, 3, and 3219990 on 3, 2, 1
// before its 999 is reached.
const TRuleCase kRuleCases[] = {
    {"Good", "2580", PasswordRules::kRulesMet},
    {"Empty", "", PasswordRules::kRuleEmpty},
    {"Blanks", " \t ", PasswordRules::kRuleEmpty},
    {"Short", "25", PasswordRules::kRuleTooShort},
    {"ShortWithBlanks", " 25", PasswordRules::kRuleTooShort},
    {"Repeated", "1999", PasswordRules::kRuleRepeated},
    {"Ascending", "9123", PasswordRules::kRuleAscending},
    {"Descending", "9875", PasswordRules::kRuleDescending},
    {"FirstPositionDecides", "3219990", PasswordRules::kRuleDescending},
    {"LongGood", "13572468", PasswordRules::kRulesMet},
    {"LettersCountToo", "abcz", PasswordRules::kRuleAscending},
};

class PasswordRulesTest : public ::testing::TestWithParam<TRuleCase>
{
};

TEST_P(PasswordRulesTest, GivesTheFirstBrokenRule)
{
    EXPECT_EQ(PasswordRules::CheckPasswordRules(QString::fromUtf8(GetParam().password)), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Passwords, PasswordRulesTest, ::testing::ValuesIn(kRuleCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PasswordRulesFormatTest, PadsToFourDigitsAndRefusesWhatIsNoNumber)
{
    EXPECT_EQ(PasswordRules::FormatPassword(QStringLiteral("42")), QStringLiteral("0042"));
    EXPECT_EQ(PasswordRules::FormatPassword(QStringLiteral("0042")), QStringLiteral("0042"));
    EXPECT_EQ(PasswordRules::FormatPassword(QStringLiteral("123456")), QStringLiteral("123456"));
    EXPECT_EQ(PasswordRules::FormatPassword(QString()), std::nullopt);
    EXPECT_EQ(PasswordRules::FormatPassword(QStringLiteral("12a")), std::nullopt);
}
} // namespace
