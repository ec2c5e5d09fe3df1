/*
 * Pins down the exact text that statement trees print, and which parts of a tree are shared and
 * which are held by value. Most of the printing checks come from a table: each row builds a tree,
 * one parameterised test prints it through the base class, and the result is compared character by
 * character with the row's text. The remaining tests change expressions after a tree is built, or
 * cast base pointers to find the concrete kind.
 */
#include "model/Statement.h"

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {
// Latin-1 maps each byte to one character, so the text should stay plain ASCII; a multi-byte UTF-8
// character would turn into several.
std::shared_ptr<Statement> Expr(const char* text)
{
    return std::make_shared<Expression>(QString::fromLatin1(text));
}

std::shared_ptr<Statement> Bare() { return std::make_shared<Statement>(); }

// Keeps the cases in the order given, which the printing rows rely on. The third constructor
// argument is null for every case, so the expected texts hold without it.
SharedList<Case> Cases(std::initializer_list<std::pair<const char*, std::shared_ptr<Statement>>> cases)
{
    SharedList<Case> list = MakeSharedList<Case>();
    for (const auto& [value, statement] : cases) {
        list->append(std::make_shared<Case>(QString::fromLatin1(value), statement, nullptr));
    }
    return list;
}

// One row of the printing table. The builder is a function, so each tree is created inside the
// running test and not during static initialisation.
struct TPrintCase
{
    const char* name;
    std::function<std::shared_ptr<Statement>()> build;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in its output;
// without it, the row would be dumped as raw bytes.
void PrintTo(const TPrintCase& row, std::ostream* os) { *os << row.name; }

const TPrintCase kPrintCases[] = {
    {"BareStatement", [] { return Bare(); }, ""},
    {"BareConditional", [] { return std::make_shared<Conditional>(); }, ""},
    {"ExpressionPrintsItsText", [] { return Expr("HR_A * 10"); }, "HR_A * 10"},
    {"ExternalDependencyPrintsNothing",
     [] { return std::make_shared<ExternalDependency>(QStringLiteral("n"), QStringLiteral("HR_A")); }, ""},
    {"IfWithBareElse", [] { return std::make_shared<IfConditional>(Expression("C"), Expr("T"), Bare()); },
     "\n IF C\n\t THEN T\n\t ELSE "},
    {"IfWithBothBranches",
     [] { return std::make_shared<IfConditional>(Expression("HR_X = 1"), Expr("1"), Expr("0")); },
     "\n IF HR_X = 1\n\t THEN 1\n\t ELSE 0"},
    {"SwitchWithoutCases",
     [] {
         return std::make_shared<SwitchConditional>(Expression("HR_S"), Expr("9"), MakeSharedList<Case>());
     },
     "\n SWITCH HR_S\n\t DEFAULT: 9"},
    {"SwitchCasesInListOrder",
     [] {
         return std::make_shared<SwitchConditional>(Expression("HR_S"), Bare(),
                                                    Cases({{"2", Expr("B")}, {"1", Expr("A")}}));
     },
     "\n SWITCH HR_S\n\t CASE 2 : B\n\t CASE 1 : A\n\t DEFAULT: "},
    {"NestedSwitchInsideCase",
     [] {
         // Nesting adds no indentation. The inner switch's text, with its own leading newline,
         // follows "CASE 1 : " directly, and the outer CASE 2 comes right after the inner DEFAULT
         // at the same depth.
         auto inner =
             std::make_shared<SwitchConditional>(Expression("HR_IN"), Expr("d"), Cases({{"5", Expr("x")}}));
         return std::make_shared<SwitchConditional>(Expression("HR_OUT"), Expr("D"),
                                                    Cases({{"1", inner}, {"2", Expr("y")}}));
     },
     "\n SWITCH HR_OUT\n\t CASE 1 : \n SWITCH HR_IN\n\t CASE 5 : x\n\t DEFAULT: d\n\t CASE 2 : y\n\t "
     "DEFAULT: D"},
    {"IfInsideIfBranches",
     [] {
         auto inner = std::make_shared<IfConditional>(Expression("B"), Expr("1"), Expr("2"));
         return std::make_shared<IfConditional>(Expression("A"), inner, Bare());
     },
     "\n IF A\n\t THEN \n IF B\n\t THEN 1\n\t ELSE 2\n\t ELSE "},
    {"NullBranchPrintsAsEmpty",
     [] { return std::make_shared<IfConditional>(Expression("C"), nullptr, nullptr); },
     "\n IF C\n\t THEN \n\t ELSE "},
};

class StatementPrintTest : public ::testing::TestWithParam<TPrintCase>
{
};

TEST_P(StatementPrintTest, PrintsExactText)
{
    const std::shared_ptr<Statement> statement = GetParam().build();
    EXPECT_EQ(statement->ToString().toStdString(), std::string(GetParam().expected));
}

// Row names become part of the test names, so they must be unique and contain only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Forms, StatementPrintTest, ::testing::ValuesIn(kPrintCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(StatementTest, SetTextChangesWhatEveryHolderPrints)
{
    auto then = std::make_shared<Expression>(QStringLiteral("HR_BLK_X"));
    IfConditional conditional(Expression("C"), then, Bare());
    // The conditional holds the same expression object as the local pointer, so the new text shows
    // up without rebuilding the tree.
    then->SetText(QStringLiteral("HR_BLK1_X"));
    EXPECT_EQ(conditional.ToString(), QStringLiteral("\n IF C\n\t THEN HR_BLK1_X\n\t ELSE "));
}

TEST(StatementTest, ConditionIsHeldByValue)
{
    Expression condition("A");
    IfConditional conditional(condition, Bare(), Bare());
    condition.SetText(QStringLiteral("B"));
    EXPECT_EQ(conditional.GetCondition().GetText(), QStringLiteral("A"));
    // This edits only the object the getter returned, not the stored condition, so the text is
    // still "A" afterwards.
    conditional.GetCondition().SetText(QStringLiteral("Z"));
    EXPECT_EQ(conditional.GetCondition().GetText(), QStringLiteral("A"));
}

TEST(StatementTest, StatementKindsAreToldApartByDynamicType)
{
    const std::shared_ptr<Statement> ifStatement =
        std::make_shared<IfConditional>(Expression("C"), Bare(), Bare());
    const std::shared_ptr<Statement> switchStatement =
        std::make_shared<SwitchConditional>(Expression("S"), Bare(), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<Conditional>(ifStatement), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<Conditional>(switchStatement), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<Expression>(ifStatement), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<Expression>(Bare()), nullptr);
    // The switch was built with a null case list, yet the getter gives a non-null one, so callers
    // can read it without a null check.
    EXPECT_NE(std::dynamic_pointer_cast<SwitchConditional>(switchStatement)->GetCases(), nullptr);
}

} // namespace
