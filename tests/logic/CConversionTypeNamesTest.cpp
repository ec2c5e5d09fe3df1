/*
 * Checks that TypeIs() accepts a type name when it equals one of the listed names in full,
 * whatever the letter case.
 */
#include "logic/CConversionTypeNames.h"

#include <gtest/gtest.h>

namespace {
using CRegistersLogicController::TypeIs;

TEST(CConversionTypeNamesTest, MatchesAnyNameIgnoringLetterCase)
{
    EXPECT_TRUE(TypeIs(QStringLiteral("HEXA"), {"hexa", "hexadecimal"}));
    EXPECT_TRUE(TypeIs(QStringLiteral("Hexadecimal"), {"hexa", "hexadecimal"}));
    EXPECT_TRUE(TypeIs(QStringLiteral("bcd1"), {"BCD1"}));
}

TEST(CConversionTypeNamesTest, NeedsTheWholeName)
{
    EXPECT_FALSE(TypeIs(QStringLiteral("BCD1"), {"BCD"}));
    // The trailing blank counts: the text is not trimmed before it is compared.
    EXPECT_FALSE(TypeIs(QStringLiteral("int "), {"int", "integer"}));
    EXPECT_FALSE(TypeIs(QString(), {"int"}));
    EXPECT_FALSE(TypeIs(QStringLiteral("int"), {}));
}
} // namespace
