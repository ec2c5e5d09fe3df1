/*
 * Checks the rules for a new password, the padding of a numeric one and the tip that states the
 * allowed length. The rule cases come from a table and need no setup. The tip is read from
 * translation files in the language of the configuration, which is state shared by the whole
 * process, so those tests reset it before they start and clear it when they end.
 */
#include "session/PasswordRules.h"

#include <gtest/gtest.h>

#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"

namespace {
struct TRuleCase
{
    const char* name;
    const char* password;
    int code;
};

void PrintTo(const TRuleCase& row, std::ostream* os) { *os << row.name; }

// Three characters in a row are enough to break a rule: 999 in 1999, 123 in 9123, 987 in 9875. In
// 3219990 the falling 321 stands before the 999, so the position in the password decides and not
// the order of the rules. Letters run by the same rule, as abc in abcz does.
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

// Padding only lengthens: 42 becomes 0042, while six digits pass unchanged. An empty text gives no
// value instead of 0000.
TEST(PasswordRulesFormatTest, PadsToFourDigitsAndRefusesWhatIsNoNumber)
{
    EXPECT_EQ(PasswordRules::FormatPassword(QStringLiteral("42")), QStringLiteral("0042"));
    EXPECT_EQ(PasswordRules::FormatPassword(QStringLiteral("0042")), QStringLiteral("0042"));
    EXPECT_EQ(PasswordRules::FormatPassword(QStringLiteral("123456")), QStringLiteral("123456"));
    EXPECT_EQ(PasswordRules::FormatPassword(QString()), std::nullopt);
    EXPECT_EQ(PasswordRules::FormatPassword(QStringLiteral("12a")), std::nullopt);
}

/// The length tip in each shipped language.
class PasswordRulesLengthTest : public ::testing::TestWithParam<int>
{
protected:
    // The language is set last, so the reset cannot undo it.
    void SetUp() override
    {
        CConfigurationController::ResetState();
        CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
        CConfigurationController::SetLanguage(GetParam());
    }
    // Runs even after a failed expectation, so the loaded texts and the language do not reach the
    // next test.
    void TearDown() override
    {
        CTranslationController::ClearTranslations();
        CConfigurationController::ResetState();
    }
};

TEST_P(PasswordRulesLengthTest, EqualBoundsGiveOneNumberAndARangeGivesBoth)
{
    const QString exact = PasswordRules::LengthRuleText(4, 4);
    const QString range = PasswordRules::LengthRuleText(4, 6);
    // A text such as "4 to 4" would hold the digit twice. The next check catches a placeholder
    // that was never filled in.
    EXPECT_EQ(exact.count(QLatin1Char('4')), 1) << exact.toStdString();
    EXPECT_FALSE(exact.contains(QLatin1Char('%'))) << exact.toStdString();
    EXPECT_FALSE(exact.startsWith(QLatin1Char('('))) << exact.toStdString(); // an unwritten text
    EXPECT_TRUE(range.contains(QLatin1Char('4')) && range.contains(QLatin1Char('6'))) << range.toStdString();
    EXPECT_NE(exact, range);
}

// The end of the range is excluded, so this runs languages 0, 1, 2 and 3.
INSTANTIATE_TEST_SUITE_P(Languages, PasswordRulesLengthTest, ::testing::Range(0, 4),
                         [](const auto& row) { return "Language" + std::to_string(row.param); });

TEST(PasswordRulesLengthEnglishTest, SaysFourDigitsNotFourToFour)
{
    // There is no fixture here, so setup and cleanup are written out. The checks are EXPECT and
    // not ASSERT because an ASSERT that failed would return before the cleanup below.
    CConfigurationController::ResetState();
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    CConfigurationController::SetLanguage(1);
    EXPECT_EQ(PasswordRules::LengthRuleText(4, 4), QStringLiteral("It has 4 digits."));
    EXPECT_EQ(PasswordRules::LengthRuleText(4, 8), QStringLiteral("It has 4 to 8 digits."));
    CTranslationController::ClearTranslations();
    CConfigurationController::ResetState();
}
} // namespace
