/*
 * Checks how rules run after a register is written or read: a statement sets another register,
 * whose own rule then runs in turn. A shared list of statements already run keeps a cycle from
 * going on forever, and the tests see it through GetRulesChanged(). The flag of
 * RunAfterWriteRule() clears that list first; RunAfterReadRule() takes no such flag. List and
 * value cache are global, so a result depends on the calls before it.
 */
#include "logic/CAfterRules.h"

#include <gtest/gtest.h>

#include "LogicTestDevice.h"
#include "model/CRegisterValueCache.h"

using namespace LogicTest; // NOLINT(google-build-using-namespace): test helpers only
namespace Logic = CRegistersLogicController;

namespace {
std::shared_ptr<AfterWriteRule> Rule(SharedList<Statement> statements)
{
    return std::make_shared<AfterWriteRule>(MakeSharedList<ClearCachedRegisterValues>(),
                                            std::move(statements));
}

class CAfterRulesTest : public ::testing::Test
{
protected:
    // A sets B, B sets A: a cycle that must end by itself.
    void SetUp() override
    {
        UseDevice(MakeDevice({{MakeRegister("HR_A", Constraints(), Statements({Expr("HR_B = VALUE + 1")})),
                               MakeRegister("HR_B", Constraints(), Statements({Expr("HR_A = VALUE + 1")})),
                               MakeRegister("HR_C")}}));
    }

    std::shared_ptr<AfterWriteRule> RuleOfA() { return Rule(Statements({Expr("HR_B = VALUE + 1")})); }
};

TEST_F(CAfterRulesTest, EmptyRuleRunsNothingButStillClears)
{
    Logic::AddRuleChanged("old");
    // The rule has no statement to run, so the empty list afterwards shows that the flag alone
    // removed "old".
    EXPECT_TRUE(Logic::RunAfterWriteRule(Rule(MakeSharedList<Statement>()), 1, true));
    EXPECT_TRUE(Logic::GetRulesChanged().isEmpty());
    EXPECT_TRUE(Logic::RunAfterWriteRule(nullptr, 1, false));
}

TEST_F(CAfterRulesTest, CycleRunsEachStatementOnce)
{
    // 10 gives HR_B = 11, whose rule gives HR_A = 12. The rule of HR_A would now set HR_B to 13,
    // but its statement is already in the list, so the chain ends with two entries.
    EXPECT_TRUE(Logic::RunAfterWriteRule(RuleOfA(), 10, true));
    EXPECT_EQ(Logic::GetValue("HR_B"), 11);
    EXPECT_EQ(Logic::GetValue("HR_A"), 12);
    EXPECT_EQ(Logic::GetRulesChanged().size(), 2);
}

TEST_F(CAfterRulesTest, ClearDecidesWhetherStatementsRunAgain)
{
    EXPECT_TRUE(Logic::RunAfterWriteRule(RuleOfA(), 10, true));
    Logic::SetValue("HR_B", 0);
    // RuleOfA() builds a new object with the same text, yet it is skipped and HR_B keeps 0:
    // statements are matched by content, not by address.
    EXPECT_TRUE(Logic::RunAfterWriteRule(RuleOfA(), 20, false));
    EXPECT_EQ(Logic::GetValue("HR_B"), 0);
    EXPECT_TRUE(Logic::RunAfterWriteRule(RuleOfA(), 20, true));
    EXPECT_EQ(Logic::GetValue("HR_B"), 21);
}

TEST_F(CAfterRulesTest, AfterReadRuleKeepsTheListOfStatementsRun)
{
    const AfterReadRule rule(Statements({Expr("HR_C = 4")}));
    EXPECT_TRUE(Logic::RunAfterReadRule(rule, 0));
    EXPECT_EQ(Logic::GetValue("HR_C"), 4);
    Logic::SetValue("HR_C", 0);
    EXPECT_TRUE(Logic::RunAfterReadRule(rule, 0));
    EXPECT_EQ(Logic::GetValue("HR_C"), 0);
}

TEST_F(CAfterRulesTest, IfRuleTakesBranchByTheRulesValue)
{
    const auto rule = Rule(Statements(
        {std::make_shared<IfConditional>(Expression("VALUE>5"), Expr("HR_C = 1"), Expr("HR_C = 2"))}));
    EXPECT_TRUE(Logic::RunAfterWriteRule(rule, 6, true));
    EXPECT_EQ(Logic::GetValue("HR_C"), 1);
    EXPECT_TRUE(Logic::RunAfterWriteRule(rule, 5, true));
    EXPECT_EQ(Logic::GetValue("HR_C"), 2);
    const auto emptyBranch =
        Rule(Statements({std::make_shared<IfConditional>(Expression("1"), Empty(), Expr("HR_C = 3"))}));
    // The condition is true but its branch is empty; the other branch does not step in, so HR_C
    // keeps the 2 from before.
    EXPECT_TRUE(Logic::RunAfterWriteRule(emptyBranch, 0, true));
    EXPECT_EQ(Logic::GetValue("HR_C"), 2);
}

TEST_F(CAfterRulesTest, SwitchRuleSelectorSeesValueZero)
{
    auto cases = MakeSharedList<Case>();
    cases->append(std::make_shared<Case>("0", Expr("HR_C = VALUE"), nullptr));
    cases->append(std::make_shared<Case>("9", Expr("HR_C = 99"), nullptr));
    const auto rule =
        Rule(Statements({std::make_shared<SwitchConditional>(Expression("VALUE"), Expr("HR_C = 5"), cases)}));
    // The selector is computed with VALUE = 0 and picks case 0, whose statement then sees VALUE =
    // 9. A selector that saw 9 would have given 99.
    EXPECT_TRUE(Logic::RunAfterWriteRule(rule, 9, true));
    EXPECT_EQ(Logic::GetValue("HR_C"), 9); // case 0, with the rule's value
}

TEST_F(CAfterRulesTest, SwitchRuleSkipsEmptyCasesToTheDefault)
{
    auto cases = MakeSharedList<Case>();
    cases->append(std::make_shared<Case>("0", Empty(), nullptr));
    const auto rule =
        Rule(Statements({std::make_shared<SwitchConditional>(Expression("VALUE"), Expr("HR_C = 5"), cases)}));
    // Case 0 matches but is empty; unlike an empty if branch, it hands over to the default.
    EXPECT_TRUE(Logic::RunAfterWriteRule(rule, 1, true));
    EXPECT_EQ(Logic::GetValue("HR_C"), 5);
}

TEST_F(CAfterRulesTest, ConversionErrorEndsTheChainAndIsReported)
{
    const auto rule = Rule(Statements({Expr("HR_C = ABC"), Expr("HR_C = 8")}));
    // ABC does not convert, so the second statement, which would have stored 8, is not reached.
    EXPECT_FALSE(Logic::RunAfterWriteRule(rule, 0, true));
    EXPECT_EQ(Logic::GetValue("HR_C"), Logic::NoValue);
}
} // namespace
