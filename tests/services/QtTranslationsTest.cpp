// Qt's own texts and its default locale (dates of its dialogs and editors) follow the program's
// language, back and forth.
#include "services/QtTranslations.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>

#include <gtest/gtest.h>

#include "services/CTranslationController.h"

namespace {
struct TQtLanguageCase
{
    const char* name;
    int language;
    const char* cancel;   // the standard button as Qt's catalogue of that language writes it
    const char* december; // the short month name of Qt's date editors and calendars
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TQtLanguageCase& row, std::ostream* os) { *os << row.name; }

const TQtLanguageCase kQtLanguageCases[] = {
    {"Portuguese", 0, "Cancelar", "dez."},
    {"English", 1, "Cancel", "Dec"},
    {"Spanish", 2, "Cancelar", "dic"},
    {"French", 3, "Annuler", "déc."},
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
    EXPECT_EQ(QLocale(), CTranslationController::LanguageLocale(row.language));
    EXPECT_EQ(QLocale().monthName(12, QLocale::ShortFormat), QString::fromUtf8(row.december));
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
