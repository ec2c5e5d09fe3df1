/*
 * Builds dependencies with and without arguments and reads the rules back, showing that a default
 * one still has non-null rules and that copying duplicates the pointers, not the rule objects.
 */
#include "model/SpecialDependency.h"

#include <memory>

#include <gtest/gtest.h>

namespace {
TEST(SpecialDependencyTest, DefaultHasBareBeforeRuleAndEmptyAfterRule)
{
    const SpecialDependency dependency;
    EXPECT_TRUE(dependency.GetBaseRegister().isEmpty());
    ASSERT_NE(dependency.GetBeforeWriteRule(), nullptr);
    // A null cast here means the rule is not a validation; the assertion before it excludes a
    // missing rule, which would also cast to null.
    EXPECT_EQ(std::dynamic_pointer_cast<PreWriteValidation>(dependency.GetBeforeWriteRule()), nullptr);
    ASSERT_NE(dependency.GetAfterWriteRule(), nullptr);
    EXPECT_TRUE(dependency.GetAfterWriteRule()->GetClearCachedList()->isEmpty());
    EXPECT_TRUE(dependency.GetAfterWriteRule()->GetSetValueList()->isEmpty());
}

TEST(SpecialDependencyTest, CopiesShareTheRuleObjects)
{
    const auto before = std::make_shared<RequestUserConfirmation>(QStringLiteral("Apply?"));
    const auto after = std::make_shared<AfterWriteRule>();
    const SpecialDependency dependency(QStringLiteral("HR_BASE"), before, after);
    const SpecialDependency copy = dependency;
    EXPECT_EQ(copy.GetBaseRegister(), QStringLiteral("HR_BASE"));
    EXPECT_EQ(copy.GetBeforeWriteRule(), before);
    EXPECT_EQ(copy.GetAfterWriteRule(), after);
}
} // namespace
