// Qt's own texts follow the program's language, back and forth.
#include "services/QtTranslations.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

namespace {
struct TQtLanguageCase
{
    const char* name;
    int language;
    const char* cancel; // the standard button as Qt's catalogue of that language writes it
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TQtLanguageCase& row, std::ostream* os) { *os << row.name; }

const TQtLanguageCase kQtLanguageCases[] = {
    {"Portuguese", 0, "Cancelar"},
    {"English", 1, "Cancel"},
    {"Spanish", 2, "Cancelar"},
    {"French", 3, "Annuler"},
};

QString StandardCancel() { return QCoreApplication::translate("QPlatformTheme", "Cancel"); }

class QtTranslationsTest : public ::testing::TestWithParam<TQtLanguageCase>
{
protected:
    void TearDown() override { QtTranslations::Install(1); }
};

// From another language first, so that a catalogue left installed would show.
TEST_P(QtTranslationsTest, StandardTextsFollowTheLanguage)
{
    const TQtLanguageCase& row = GetParam();
    ASSERT_TRUE(QtTranslations::Install(row.language == 3 ? 2 : 3));
    ASSERT_TRUE(QtTranslations::Install(row.language));
    EXPECT_EQ(StandardCancel(), QString::fromUtf8(row.cancel));
}

INSTANTIATE_TEST_SUITE_P(Languages, QtTranslationsTest, ::testing::ValuesIn(kQtLanguageCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(QtTranslationsLanguageTest, UnknownLanguageLeavesQtEnglish)
{
    ASSERT_TRUE(QtTranslations::Install(3));
    EXPECT_TRUE(QtTranslations::Install(7));
    EXPECT_EQ(StandardCancel(), QStringLiteral("Cancel"));
}
} // namespace
