/*
 * Checks that language numbers and their codes convert both ways, whatever the case of the code,
 * and that an unknown number gives an empty code and an unknown code gives -1.
 */
#include "services/UpdaterLanguages.h"

#include <gtest/gtest.h>

TEST(UpdaterLanguagesTest, OneTableBothWays)
{
    for (int language = 0; language < 5; ++language) {
        const QString code = UpdaterLanguages::CodeForLanguage(language);
        EXPECT_FALSE(code.isEmpty());
        // The round trip also fails if two numbers share a code.
        EXPECT_EQ(UpdaterLanguages::LanguageForCode(code), language);
        EXPECT_EQ(UpdaterLanguages::LanguageForCode(code.toUpper()), language);
    }
    EXPECT_EQ(UpdaterLanguages::CodeForLanguage(3), QStringLiteral("ge"));
    EXPECT_EQ(UpdaterLanguages::CodeForLanguage(4), QStringLiteral("pl"));
    EXPECT_TRUE(UpdaterLanguages::CodeForLanguage(7).isEmpty());
    EXPECT_EQ(UpdaterLanguages::LanguageForCode(QStringLiteral("po")), -1);
    EXPECT_EQ(UpdaterLanguages::LanguageForCode(QStringLiteral("fr")), -1);
}
