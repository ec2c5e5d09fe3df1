/*
 * Checks how rule objects hold and share their lists and how their kinds are recognised. Rules are
 * built from defaults or from values the test supplies, then read back through getters, in places
 * after a dynamic cast from a base pointer to the concrete kind.
 */
#include "model/Rules.h"

#include <memory>

#include <gtest/gtest.h>

namespace {
std::shared_ptr<Statement> Expr(const char* text)
{
    return std::make_shared<Expression>(QString::fromLatin1(text));
}

TEST(RulesTest, DefaultsHoldNewEmptyLists)
{
    const AfterReadRule afterRead;
    ASSERT_NE(afterRead.GetSetValueList(), nullptr);
    EXPECT_TRUE(afterRead.GetSetValueList()->isEmpty());

    // Two default rules are needed because both have empty lists, so only comparing the list
    // pointers shows that each rule got its own.
    const AfterWriteRule first;
    const AfterWriteRule second;
    ASSERT_NE(first.GetClearCachedList(), nullptr);
    ASSERT_NE(first.GetSetValueList(), nullptr);
    EXPECT_TRUE(first.GetClearCachedList()->isEmpty());
    EXPECT_TRUE(first.GetSetValueList()->isEmpty());
    EXPECT_NE(first.GetSetValueList(), second.GetSetValueList());
}

TEST(RulesTest, CopiesShareTheSetValueList)
{
    const SharedList<Statement> statements = MakeSharedList<Statement>();
    statements->append(Expr("HR_A = 1"));
    const AfterWriteRule rule(MakeSharedList<ClearCachedRegisterValues>(), statements);
    const AfterWriteRule copy = rule;
    // Appending after the copy is what tells sharing from deep copying: a copied list would stay
    // at size 1, a shared one reads 2.
    statements->append(Expr("HR_B = 2"));
    EXPECT_EQ(copy.GetSetValueList()->size(), 2);
}

TEST(RulesTest, CacheClearingRecordsAreAfterWriteRulesWithEmptyLists)
{
    auto registers = MakeSharedStringList();
    registers->append(QStringLiteral("HR_A"));
    registers->append(QStringLiteral("HR_B"));
    // Both variables use the base pointer type so the braced list in the loop below can deduce a
    // single element type.
    const std::shared_ptr<AfterWriteRule> list = std::make_shared<RegistersList>(registers);
    const std::shared_ptr<AfterWriteRule> interval = std::make_shared<AddressInterval>(100, 120);

    for (const auto& rule : {list, interval}) {
        EXPECT_NE(std::dynamic_pointer_cast<ClearCachedRegisterValues>(rule), nullptr);
        EXPECT_TRUE(rule->GetClearCachedList()->isEmpty());
        EXPECT_TRUE(rule->GetSetValueList()->isEmpty());
    }
    EXPECT_EQ(*std::dynamic_pointer_cast<RegistersList>(list)->GetRegisters(),
              QStringList({QStringLiteral("HR_A"), QStringLiteral("HR_B")}));
    EXPECT_EQ(std::dynamic_pointer_cast<AddressInterval>(interval)->GetLastAddress(), 120);
}

TEST(RulesTest, ConfirmationIsABeforeWriteRule)
{
    const std::shared_ptr<BeforeWriteRule> rule =
        std::make_shared<RequestUserConfirmation>(QStringLiteral("Sure?"));
    EXPECT_NE(std::dynamic_pointer_cast<PreWriteValidation>(rule), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<PreWriteValidation>(std::make_shared<BeforeWriteRule>()), nullptr);
}
} // namespace
