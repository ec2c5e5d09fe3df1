/*
 * Evaluates statements against a test device and compares the results with fixed numbers. Tests
 * that read registers first install a device with UseDevice, then store values with SetValue, and
 * evaluate last, because evaluation reads both the register list and the cached values from shared
 * state. On an ordinary device a parser evaluates the expressions; on a rack device, or one with
 * identifier 0x520, a text evaluator does, with other rules for order, rounding and errors. The
 * tables feed parameterized tests, while the remaining tests cover dispatch by statement kind,
 * limits, switches and the filling of templates.
 */
#include "logic/CStatementEvaluation.h"

#include <limits>

#include <gtest/gtest.h>

#include "LogicTestDevice.h"
#include "logic/CEvaluationError.h"
#include "model/CRegisterValueCache.h"

using namespace LogicTest; // NOLINT(google-build-using-namespace): test helpers only
namespace Logic = CRegistersLogicController;

namespace {
// A register that exists but has no stored value reads as this number, so HR_EMPTY compares equal
// to 9223372036854775807 in the table below.
constexpr int64_t kNoValue = std::numeric_limits<int64_t>::max();
// Expected where the result does not fit into 64 bits, as with 10^30.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

struct TParserCase
{
    const char* name;
    const char* text;
    // Takes the place of VALUE in the text. It is also the fallback result: "VALUE/0" with 9 gives
    // 9, and so does a syntax error or an undefined name.
    int64_t value;
    int64_t expected;
};

// GoogleTest finds this overload through the row's type and prints the name instead of the raw
// bytes.
void PrintTo(const TParserCase& row, std::ostream* os) { *os << row.name; }

const TParserCase kParserCases[] = {
    {"EmptyGivesValue", "", 7, 7},
    {"BlanksGiveValue", " \t ", 7, 7},
    {"Value", "VALUE", 5, 5},
    {"HalfRoundsDown", "VALUE/2", 5, 2},
    {"ThreeAndAHalfRoundsDown", "VALUE/2", 7, 3},
    {"PointSixRoundsUp", "VALUE*0.65", 4, 3},
    {"NegativeHalf", "-2.5", 0, -2},
    {"NegativePointSix", "-2.6", 0, -3},
    {"PointFiftyNine", "0.59", 0, 0},
    {"SyntaxErrorGivesValue", "VALUE +* 2", 9, 9},
    {"DivisionByZeroGivesValue", "VALUE/0", 9, 9},
    {"UndefinedNameGivesValue", "HR_UNKNOWN + 1", 9, 9},
    {"RegisterWithoutValueSeesNoValue", "HR_EMPTY = 9223372036854775807", 0, 1},
    {"NoValueAndEmptyText", "", kNoValue, kMin},
    {"TooLarge", "10^30", 0, kMin},
    {"RegisterCaseInsensitive", "hr_a * 2 + Hr_A", 0, 30},
    {"LimitTrue", "VALUE>=HR_A & VALUE<=HR_MAX", 12, 1},
    {"LimitFalse", "VALUE>=HR_A & VALUE<=HR_MAX", 9, 0},
    {"ConditionalWordNotEvaluated", "IF VALUE > 2", 8, 8},
    {"ConditionalWordBetweenOperators", "VALUE>2&(ELSE)", 8, 8},
    {"ConditionalWordAfterName", "HR_A=10 THEN 5", 8, 8},
    {"ConditionalWordInsideName", "HR_SWITCHED + 100", 8, 101},
    {"ConditionalWordsInsideOneName", "HR_IF_THEN_ELSE = 3", 8, 1},
    {"ConditionalWordAtNameEnd", "HR_WIFI=1", 8, 1},
    {"TextEvaluatorOrderNotUsed", "10 - 2 + 3", 0, 11},
};

// HR_EMPTY is installed but gets no value, and HR_UNKNOWN from the table is not installed at all.
// The two cases differ: the first reads as kNoValue, the second makes the expression fall back to
// the passed value.
class CStatementParserTest : public ::testing::TestWithParam<TParserCase>
{
protected:
    void SetUp() override
    {
        UseDevice(MakeDevice(
            {{MakeRegister("HR_A"), MakeRegister("HR_MAX"), MakeRegister("HR_EMPTY"),
              MakeRegister("HR_SWITCHED"), MakeRegister("HR_IF_THEN_ELSE"), MakeRegister("HR_WIFI")}}));
        Logic::SetValue("HR_A", 10);
        Logic::SetValue("HR_MAX", 20);
        Logic::SetValue("HR_SWITCHED", 1);
        Logic::SetValue("HR_IF_THEN_ELSE", 3);
        Logic::SetValue("HR_WIFI", 1);
    }
};

// Sends one Expression object through both entry points. EvaluateStatement gets it as a general
// statement and has to recognise its kind before it can reach the same result.
TEST_P(CStatementParserTest, EvaluatesExpression)
{
    const Expression expression(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(Logic::EvaluateExpression(expression, GetParam().value), GetParam().expected);
    // The parsed form is kept; a second evaluation gives the same.
    EXPECT_EQ(Logic::EvaluateStatement(&expression, GetParam().value), GetParam().expected);
}

// The lambda supplies the last part of the test name, so row names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Texts, CStatementParserTest, ::testing::ValuesIn(kParserCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Gives single tests a small default device. A test that needs other registers calls UseDevice
// again, which makes the new device the current one.
class CStatementEvaluationTest : public ::testing::Test
{
protected:
    void SetUp() override { UseDevice(MakeDevice({{MakeRegister("HR_A"), MakeRegister("HR_MODE")}})); }
};

// Keeping the parsed form must not keep the register values with it. The same object has to give
// 3, 21 and -12 as HR_A changes to 1, 7 and -4.
TEST_F(CStatementEvaluationTest, CachedParseFollowsNewCachedValues)
{
    const Expression expression(QStringLiteral("HR_A * 3"));
    for (int64_t v : {1, 7, -4}) {
        Logic::SetValue("HR_A", v);
        EXPECT_EQ(Logic::EvaluateExpression(expression, 0), 3 * v);
    }
}

// HR_NEW is unknown at first, so the passed 50 comes back. After the device change the same object
// must find the register and give 4 + 1 = 5, so a failed lookup may not be remembered beyond the
// register list it was made for.
TEST_F(CStatementEvaluationTest, RegistersAddedLaterBecomeVariables)
{
    const Expression expression(QStringLiteral("HR_NEW + 1"));
    EXPECT_EQ(Logic::EvaluateExpression(expression, 50), 50);
    UseDevice(MakeDevice({{MakeRegister("HR_A"), MakeRegister("HR_NEW")}}));
    Logic::SetValue("HR_NEW", 4);
    EXPECT_EQ(Logic::EvaluateExpression(expression, 50), 5);
}

// A module register replaced in place keeps the list's size and often takes the old register's memory:
// its new name must still be a variable.
TEST_F(CStatementEvaluationTest, ReplacedModuleRegisterIsFoundByItsNewName)
{
    const Device device = MakeDevice({{MakeRegister("HR_A")}});
    UseDevice(device);
    DeviceRegisters registers = device.GetDeviceRegisters(); // shares the current device's list
    // Repeating the swap makes reuse of a freed address likely. If the new name were missed, the
    // expression would return the passed 0 instead of 1000 + round.
    for (int round = 0; round < 50; ++round) {
        // Removing before adding leaves the list equally long at each evaluation, so its size
        // gives no hint that the names changed.
        registers.RemoveModuleRegisters();
        const QString name = QStringLiteral("HR_MOD_%1").arg(round);
        registers.AddModuleRegisters({MakeRegister(name)});
        Logic::SetValue(name, round);
        EXPECT_EQ(Logic::EvaluateExpression(Expression(name + QStringLiteral(" + 1000")), 0), 1000 + round)
            << "round " << round;
    }
}

// Names are compared without regard to case, so a register called "value" collides with VALUE. The
// register wins: 42 + 1 = 43, not 3 + 1 = 4.
TEST_F(CStatementEvaluationTest, RegisterNamedValueReplacesTheValue)
{
    UseDevice(MakeDevice({{MakeRegister("value")}}));
    Logic::SetValue("value", 42);
    EXPECT_EQ(Logic::EvaluateExpression(Expression("VALUE + 1"), 3), 43);
}

// A null or empty statement counts as 0, unlike an expression with empty text, which returns the
// passed value. For the if, 5 > 3 holds and gives 5 * 2 = 10; with 2 the condition fails, and the
// absent else branch counts as 0.
TEST_F(CStatementEvaluationTest, DispatchesByKind)
{
    EXPECT_EQ(Logic::EvaluateStatement(nullptr, 5), 0);
    EXPECT_EQ(Logic::EvaluateStatement(Empty(), 5), 0);
    const IfConditional noElse(Expression("VALUE > 3"), Expr("VALUE * 2"), nullptr);
    EXPECT_EQ(Logic::EvaluateStatement(&noElse, 5), 10);
    EXPECT_EQ(Logic::EvaluateStatement(&noElse, 2), 0);
    const ExternalDependency unnamed(QString(), QStringLiteral("HR_A"));
    EXPECT_EQ(Logic::EvaluateStatement(&unnamed, 5), 0);
}

// The passed value is tested against the limits of HR_L, whose own stored value plays no part, as
// none is set here. 15 lies between 10 and 20 and gives 1; 25 gives 0.
TEST_F(CStatementEvaluationTest, ExternalDependencyChecksTheNamedRegistersLimits)
{
    UseDevice(MakeDevice({{MakeRegister("HR_L", Limits(Expr("VALUE>=10"), Expr("VALUE<=20")))}}));
    const ExternalDependency dependency(QStringLiteral("range"), QStringLiteral("HR_L"));
    EXPECT_EQ(Logic::EvaluateStatement(&dependency, 15), 1);
    EXPECT_EQ(Logic::EvaluateStatement(&dependency, 25), 0);
}

struct TSwitchCase
{
    const char* name;
    int64_t selector;
    // Kept as text because leading zeros and blanks decide whether the case matches.
    const char* caseValue;
    int64_t expected; // 1 the case, 2 the default
};

void PrintTo(const TSwitchCase& row, std::ostream* os) { *os << row.name; }

const TSwitchCase kSwitchCases[] = {
    {"Exact", 3, "3", 1},
    {"LeadingZero", 3, "03", 2},
    {"LeadingBlank", 3, " 3", 2},
    {"Negative", -4, "-4", 1},
};

// Inherits the default device, whose HR_MODE is the selector. WithParamInterface adds the row
// without bringing in a second Test base class.
class CStatementSwitchTest : public CStatementEvaluationTest,
                             public ::testing::WithParamInterface<TSwitchCase>
{
};

// The selector is compared as decimal text: 3 becomes "3", which equals neither "03" nor " 3". The
// channel limit lookup tested further down compares numbers instead, so a case written "02"
// matches 2 there.
TEST_P(CStatementSwitchTest, MatchesCaseTextExactly)
{
    auto cases = MakeSharedList<Case>();
    cases->append(std::make_shared<Case>(QString::fromUtf8(GetParam().caseValue), Expr("1"), nullptr));
    const SwitchConditional statement(Expression("HR_MODE"), Expr("2"), cases);
    Logic::SetValue("HR_MODE", GetParam().selector);
    EXPECT_EQ(Logic::EvaluateStatement(&statement, 0), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CStatementSwitchTest, ::testing::ValuesIn(kSwitchCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Replaces the X slot in register names with a number, so HR_X_A becomes HR_2_A for slot 2.
// Expressions, ifs and switches are rebuilt with the new names, and the template keeps its own.
TEST_F(CStatementEvaluationTest, InstantiatesTemplatesPerSlot)
{
    const auto expression = Logic::InstantiateStatement(Expr("HR_X_A + HR_X_B"), 2);
    EXPECT_EQ(std::dynamic_pointer_cast<Expression>(expression)->GetText(), "HR_2_A + HR_2_B");

    // The same pointer comes back, so the dependency still names HR_X after instantiation.
    const auto dependency = std::make_shared<ExternalDependency>("n", "HR_X");
    EXPECT_EQ(Logic::InstantiateStatement(dependency, 2), dependency);

    auto cases = MakeSharedList<Case>();
    cases->append(std::make_shared<Case>("1", Expr("HR_X"), nullptr));
    // One nested template reaches the places that are rewritten: the condition, both branches, and
    // the selector and default of the inner switch.
    const auto ifTemplate = std::make_shared<IfConditional>(
        Expression("HR_X_ON"), Expr("VALUE<=HR_X_MAX"),
        std::make_shared<SwitchConditional>(Expression("HR_X_SEL"), Expr("HR_X_D"), cases));
    const auto made = std::dynamic_pointer_cast<IfConditional>(Logic::InstantiateStatement(ifTemplate, 3));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetCondition().GetText(), "HR_3_ON");
    EXPECT_EQ(std::dynamic_pointer_cast<Expression>(made->GetThen())->GetText(), "VALUE<=HR_3_MAX");
    const auto madeSwitch = std::dynamic_pointer_cast<SwitchConditional>(made->GetElse());
    ASSERT_TRUE(madeSwitch);
    EXPECT_EQ(madeSwitch->GetSelector().GetText(), "HR_3_SEL");
    EXPECT_EQ(std::dynamic_pointer_cast<Expression>(madeSwitch->GetDefault())->GetText(), "HR_3_D");
    // The list is shared, not copied. The HR_X inside the case is therefore not replaced, and a
    // change made through either switch shows in both.
    EXPECT_EQ(madeSwitch->GetCases(), cases); // cases stay the template's
}

// A register without a signed expression counts as signed; only an expression that evaluates to
// false makes it unsigned.
TEST_F(CStatementEvaluationTest, SignedFlag)
{
    EXPECT_TRUE(Logic::IsSigned(*MakeRegister("HR_S")));
    EXPECT_FALSE(Logic::IsSigned(*MakeRegister("HR_S", Constraints(), nullptr, Expr("FALSE"))));
    EXPECT_TRUE(Logic::IsSigned(*MakeRegister("HR_S", Constraints(), nullptr, Expr("TRUE"))));
}

struct TLimitsCase
{
    const char* name;
    // Null means that the register has no such limit; the same holds for upper.
    const char* lower;
    const char* upper;
    int64_t value;
    bool expected;
};

void PrintTo(const TLimitsCase& row, std::ostream* os) { *os << row.name; }

const TLimitsCase kLimitsCases[] = {
    {"BelowLowerOnly", "VALUE>=10", nullptr, 9, false},
    {"AtLowerOnly", "VALUE>=10", nullptr, 10, true},
    {"FarAboveLowerOnly", "VALUE>=10", nullptr, 1000000, true},
    {"NoLimits", nullptr, nullptr, -999, true},
    {"AboveUpper", "VALUE>=10", "VALUE<=20", 25, false},
    {"Inside", "VALUE>=10", "VALUE<=20", 15, true},
};

class CStatementLimitsTest : public ::testing::TestWithParam<TLimitsCase>
{
};

// An absent limit restricts nothing, so 1000000 passes when only the lower one is set. Whether the
// boundary itself passes depends on the operator in the limit: with >= the value 10 is accepted.
TEST_P(CStatementLimitsTest, ChecksBothLimits)
{
    // An absent limit becomes an empty statement. An expression with empty text would not do,
    // because it counts as present and evaluates to the value itself.
    const auto limit = [](const char* text) { return text ? Expr(text) : Empty(); };
    UseDevice(MakeDevice({{MakeRegister("HR_L", Limits(limit(GetParam().lower), limit(GetParam().upper)))}}));
    EXPECT_EQ(Logic::IsWithinLimits("HR_L", GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Limits, CStatementLimitsTest, ::testing::ValuesIn(kLimitsCases),
                         [](const auto& row) { return std::string(row.param.name); });

// An unknown name passes the check, so a true result does not show that the register exists.
TEST_F(CStatementEvaluationTest, UnknownRegisterIsWithinLimits)
{
    EXPECT_TRUE(Logic::IsWithinLimits("HR_NOBODY", 123));
}

// Runs the same checks over both conditions that select the text evaluator. It adds before it
// subtracts, so 10 - 2 + 3 is 10 - 5 = 5, where the parser gives 11. It also throws on a text it
// cannot convert, where the parser falls back to the passed value.
TEST(CStatementTextEvaluatorTest, RackAndDevice0x520UseTheTextEvaluatorUnrounded)
{
    for (const bool rack : {true, false}) {
        TDeviceSpec spec{{MakeRegister("HR_A")}};
        spec.rack = rack;
        spec.deviceIdentifier = rack ? 1 : 0x520;
        SCOPED_TRACE(rack ? "rack" : "0x520");
        UseDevice(MakeDevice(spec));
        // Makes sure the second round really runs without a rack; otherwise the identifier 0x520
        // would not be what selects the evaluator.
        ASSERT_EQ(CConfigurationController::GetCurrentDevice().HasRack(), rack);
        EXPECT_EQ(Logic::EvaluateExpression(Expression("10 - 2 + 3"), 0), 5);
        EXPECT_EQ(Logic::EvaluateExpression(Expression("VALUE"), kNoValue), kNoValue);
        EXPECT_THROW(Logic::EvaluateExpression(Expression("VALUE > -5"), 0), CEvaluationError);
        // A check that other units call logs the error and counts the condition as false.
        EXPECT_FALSE(Logic::EvaluateExpressionText("VALUE > -5"));
        // NEG5 is the spelling for -5 after a comparison. A minus directly after > is taken for a
        // subtraction, which leaves "VALUE>" as an operand.
        EXPECT_TRUE(Logic::EvaluateExpressionText("VALUE >= NEG5"));
    }
}

// The bound is found in two steps: the switch picks an expression, and the number behind its
// operator is returned as text. Selector 2 picks "VALUE >= 7" and gives 7; selector 5 matches no
// case, so the default gives 1.
TEST(CStatementTextEvaluatorTest, ChannelLimitBoundFollowsConditionals)
{
    auto cases = MakeSharedList<Case>();
    cases->append(std::make_shared<Case>("02", Expr("VALUE >= 7"), nullptr));
    cases->append(std::make_shared<Case>("3", Expr("VALUE >= 30"), nullptr));
    TDeviceSpec spec{{MakeRegister("HR_SEL")}};
    spec.rack = true;
    spec.channels = Channel(
        std::make_shared<SwitchConditional>(Expression("HR_SEL"), Expr("VALUE >= 1"), cases), Empty());
    UseDevice(MakeDevice(spec));
    Logic::SetValue("HR_SEL", 2);
    EXPECT_EQ(Logic::ChannelLimitBound(true), QString("7")); // cases compare as integers here
    Logic::SetValue("HR_SEL", 5);
    EXPECT_EQ(Logic::ChannelLimitBound(true), QString("1"));
    EXPECT_EQ(Logic::ChannelLimitBound(false), std::nullopt);
    // HR_SEL still holds 5, so PV_LIMIT_LOW stands for 1 and 0 >= 1 is false.
    EXPECT_EQ(Logic::EvaluateExpression(Expression("VALUE >= PV_LIMIT_LOW"), 0), 0);

    // Having no channel is an error, whereas a channel that lacks one limit gives nullopt, as
    // checked above.
    spec.channels = nullptr;
    UseDevice(MakeDevice(spec));
    EXPECT_THROW(Logic::ChannelLimitBound(true), CEvaluationError);
}

// Presence is decided by the kind of statement, not by its content. An expression with empty text
// and an if with null branches count as present; null, the empty statement and a bare Conditional
// do not.
TEST(CStatementTextEvaluatorTest, IsEvaluableTellsPresentFromAbsent)
{
    EXPECT_FALSE(Logic::IsEvaluable(static_cast<const Statement*>(nullptr)));
    EXPECT_FALSE(Logic::IsEvaluable(Empty()));
    EXPECT_FALSE(Logic::IsEvaluable(std::make_shared<Conditional>()));
    EXPECT_TRUE(Logic::IsEvaluable(Expr("")));
    EXPECT_TRUE(Logic::IsEvaluable(std::make_shared<IfConditional>(Expression(), nullptr, nullptr)));
}
} // namespace
