/*
 * Checks the numbered failure texts in the string tables under data/strings against the English
 * texts built into the code. Load() puts one language in place, Text() then reads from it, and
 * BuiltInText() gives the English to compare with. The loaded language outlives a test, so the
 * fixture drops it afterwards, and a Load() that fails must leave the texts in use as they were.
 */
#include "services/UpdateFailureTexts.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {
const QString kShippedStrings = QStringLiteral(ORVALIS_SOURCE_DIR "/data/strings");

// Gives the distinct markers, so order and repeats do not count: "%2 of %1, %1" gives {%1, %2}.
// Only one digit is matched, so "%10" counts as "%1".
QSet<QString> Placeholders(const QString& text)
{
    static const QRegularExpression marker(QStringLiteral("%\\d"));
    QSet<QString> found;
    for (const QRegularExpressionMatch& m : marker.globalMatch(text)) {
        found.insert(m.captured());
    }
    return found;
}

class UpdateFailureTextsTest : public ::testing::Test
{
protected:
    // Runs after a failed ASSERT too, so the language one test loads does not reach the next.
    void TearDown() override { UpdateFailureTexts::Reset(); }
};

struct TLanguageCase
{
    const char* name;
    int language;
};

void PrintTo(const TLanguageCase& row, std::ostream* out) { *out << row.name; }

const TLanguageCase kLanguageCases[] = {
    {"Portuguese", 0},
    {"English", 1},
    {"Spanish", 2},
    {"French", 3},
};

class UpdateFailureTextsLanguageTest : public UpdateFailureTextsTest,
                                       public ::testing::WithParamInterface<TLanguageCase>
{
};
} // namespace

// Every reason is written in each shipped table, with the places for the same details as the English one;
// the English table and the built-in texts say the same.
TEST_P(UpdateFailureTextsLanguageTest, ShippedTableHoldsEveryReason)
{
    ASSERT_TRUE(UpdateFailureTexts::Load(kShippedStrings, GetParam().language));
    QList<int> numbers;
    for (int number = UpdateFailureTexts::kFirstText; number <= UpdateFailureTexts::kLastText; ++number) {
        numbers.append(number);
    }
    // The reasons have two number ranges; one outside both would go unchecked.
    for (int number = UpdateFailureTexts::kFirstLaterText; number <= UpdateFailureTexts::kLastLaterText;
         ++number) {
        numbers.append(number);
    }
    for (const int number : numbers) {
        const QString english = UpdateFailureTexts::BuiltInText(number);
        const QString text = UpdateFailureTexts::Text(number);
        // Without this, two empty texts would pass as equal in the English row.
        ASSERT_FALSE(english.isEmpty()) << number;
        EXPECT_EQ(Placeholders(text), Placeholders(english)) << number << " " << text.toStdString();
        if (GetParam().language == 1) {
            EXPECT_EQ(text, english) << number;
        } else {
            // A translation that happens to read the same as the English fails here too.
            EXPECT_NE(text, english) << number << " is not translated";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, UpdateFailureTextsLanguageTest, ::testing::ValuesIn(kLanguageCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(UpdateFailureTextsTest, FolderWithoutTheLanguageKeepsTheTextsAndResetGivesEnglish)
{
    const int number = UpdateFailureTexts::kTextCancelled;
    ASSERT_TRUE(UpdateFailureTexts::Load(kShippedStrings, 0));
    const QString portuguese = UpdateFailureTexts::Text(number);
    // The texts must differ, or the check after the failed loads could not tell kept Portuguese
    // from a return to English.
    ASSERT_NE(portuguese, UpdateFailureTexts::BuiltInText(number));

    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    EXPECT_FALSE(UpdateFailureTexts::Load(empty.path(), 2));
    EXPECT_FALSE(UpdateFailureTexts::Load(kShippedStrings, 7));
    EXPECT_EQ(UpdateFailureTexts::Text(number), portuguese);

    UpdateFailureTexts::Reset();
    EXPECT_EQ(UpdateFailureTexts::Text(number), UpdateFailureTexts::BuiltInText(number));
}
