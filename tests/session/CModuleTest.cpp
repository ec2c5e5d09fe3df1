/*
 * Checks the limits a module's setters keep: each call reports acceptance or refusal, and a
 * refused value must leave the stored one unchanged.
 */
#include "session/CModule.h"

#include <gtest/gtest.h>

TEST(CModuleTest, AcceptsOnlyPlaceableOrStorableSizes)
{
    CModule module;
    EXPECT_EQ(module.SetSize(2), CModule::kSizeAccepted);
    EXPECT_EQ(module.SetSize(3), CModule::kSizeRefused);
    EXPECT_EQ(module.GetSize(), 2);
    EXPECT_EQ(module.SetSize(16), CModule::kSizeAccepted);
    // Zero is refused although Clear leaves exactly that size, so SetSize cannot be used to empty
    // a module; the 16 stays.
    EXPECT_EQ(module.SetSize(0), CModule::kSizeRefused);
    EXPECT_EQ(module.GetSize(), 16);
}

TEST(CModuleTest, RefusesIdsAndVersionsFrom65535On)
{
    CModule module;
    EXPECT_EQ(module.SetId(65534), CModule::kValueAccepted);
    // The id is tried on both sides of its limit, the version only far above it.
    EXPECT_EQ(module.SetId(65535), CModule::kValueRefused);
    EXPECT_EQ(module.GetId(), 65534u);
    EXPECT_EQ(module.SetVersion(12), CModule::kValueAccepted);
    EXPECT_EQ(module.SetVersion(0xFFFFFFFF), CModule::kValueRefused);
    EXPECT_EQ(module.GetVersion(), 12u);
}

TEST(CModuleTest, RefusesTextsOfFortyCharactersOrMore)
{
    CModule module;
    EXPECT_EQ(module.SetName(QString(39, QLatin1Char('n'))), CModule::kValueAccepted);
    EXPECT_EQ(module.SetName(QString(40, QLatin1Char('x'))), CModule::kValueRefused);
    EXPECT_EQ(module.GetName(), QString(39, QLatin1Char('n')));
    EXPECT_EQ(module.SetDescription(QString(40, QLatin1Char('x'))), CModule::kValueRefused);
    // Still empty, so the refused text was not stored cut to 39 characters either.
    EXPECT_TRUE(module.GetDescription().isEmpty());
}

TEST(CModuleTest, ClearGivesTheEmptyModule)
{
    CModule module;
    (void)module.SetSize(4);
    (void)module.SetId(7);
    (void)module.SetName(QStringLiteral("AI8"));
    module.Clear();
    EXPECT_EQ(module.GetSize(), 0);
    EXPECT_EQ(module.GetId(), 0u);
    EXPECT_TRUE(module.GetName().isEmpty());
}
