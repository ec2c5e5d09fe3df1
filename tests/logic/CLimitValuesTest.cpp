/*
 * Checks how limit expressions yield a number, how set-value statements store results, and which
 * limit a value breaks. The fixture installs a device whose HR_B carries a rule that sets HR_C, so
 * one statement can trigger another. Tests store register values with SetValue first, because
 * conditions, limits and statements read them when evaluated.
 */
#include "logic/CLimitValues.h"

#include <gtest/gtest.h>

#include "LogicTestDevice.h"
#include "logic/CConstraintChecks.h"
#include "logic/CEvaluationError.h"
#include "model/CRegisterValueCache.h"

using namespace LogicTest; // NOLINT(google-build-using-namespace): test helpers only
namespace Logic = CRegistersLogicController;

namespace {
class CLimitValuesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TDeviceSpec spec{{MakeRegister("HR_MAX"), MakeRegister("HR_SEL"), MakeRegister("HR_A"),
                          MakeRegister("HR_B", Constraints(), Statements({Expr("HR_C = VALUE + 1")})),
                          MakeRegister("HR_C")}};
        // These channel bounds are what PV_LIMIT_LOW and PV_LIMIT_HIGH resolve to in the tests
        // below: 100 and 900.
        spec.channels = Channel(Expr("VALUE >= 100"), Expr("VALUE <= 900"));
        UseDevice(MakeDevice(spec));
    }
};

TEST_F(CLimitValuesTest, ReadsBoundsOfExpressions)
{
    Logic::SetValue("HR_MAX", 750);
    EXPECT_EQ(Logic::GetLimitValue(Expr("VALUE >= 0")), 0);
    EXPECT_EQ(Logic::GetLimitValue(Expr("VALUE <= HR_MAX")), 750);
    EXPECT_EQ(Logic::GetLimitValue(Expr("VALUE >= PV_LIMIT_LOW")), 100);
    // ABC cannot be evaluated, and a limit then reads as 0 instead of throwing as
    // RunSetValueStatement does. An empty or null limit gives 0 as well.
    EXPECT_EQ(Logic::GetLimitValue(Expr("VALUE >= ABC")), 0);
    EXPECT_EQ(Logic::GetLimitValue(Empty()), 0);
    EXPECT_EQ(Logic::GetLimitValue(nullptr), 0);
}

TEST_F(CLimitValuesTest, FollowsIfWithValueZeroInTheCondition)
{
    // VALUE counts as 0 in the condition, so its first half holds and HR_SEL alone picks the
    // branch: 1 gives 20, 0 gives 30.
    const auto limit = std::make_shared<IfConditional>(Expression("VALUE = 0 & HR_SEL = 1"),
                                                       Expr("VALUE >= 20"), Expr("VALUE >= 30"));
    Logic::SetValue("HR_SEL", 1);
    EXPECT_EQ(Logic::GetLimitValue(limit), 20);
    Logic::SetValue("HR_SEL", 0);
    EXPECT_EQ(Logic::GetLimitValue(limit), 30);
}

TEST_F(CLimitValuesTest, SwitchComparesCaseTexts)
{
    auto cases = MakeSharedList<Case>();
    // Register value 2 becomes the text "2", which differs from "02", so this case is passed over
    // and the limit is 7, not 5. Value 4 matches no case and falls to the default, 9.
    cases->append(std::make_shared<Case>("02", Expr("VALUE >= 5"), nullptr));
    cases->append(std::make_shared<Case>("2", Expr("VALUE >= 7"), nullptr));
    const auto limit = std::make_shared<SwitchConditional>(Expression("HR_SEL"), Expr("VALUE >= 9"), cases);
    Logic::SetValue("HR_SEL", 2);
    EXPECT_EQ(Logic::GetLimitValue(limit), 7);
    Logic::SetValue("HR_SEL", 4);
    EXPECT_EQ(Logic::GetLimitValue(limit), 9);
}

struct TSetValueCase
{
    const char* name;
    const char* statement;
    int64_t value;
    const char* target;
    int64_t expected;
};

void PrintTo(const TSetValueCase& row, std::ostream* os) { *os << row.name; }

// With HR_A at 5 the first row stores 5 * 2 + 1 = 11. The last row's target is no register of the
// device, yet its value is stored and can be read back.
const TSetValueCase kSetValueCases[] = {
    {"Arithmetic", "HR_B = HR_A * 2 + 1", 0, "HR_B", 11},
    {"Neg", "HR_B = NEG5", 0, "HR_B", -5},
    {"Value", "HR_B = VALUE", 77, "HR_B", 77},
    {"ChannelHigh", "HR_B = PV_LIMIT_HIGH", 0, "HR_B", 900},
    {"UnknownTarget", "HR_NOBODY = 3", 0, "HR_NOBODY", 3},
};

class CSetValueStatementTest : public CLimitValuesTest, public ::testing::WithParamInterface<TSetValueCase>
{
};

TEST_P(CSetValueStatementTest, StoresTheResult)
{
    Logic::SetValue("HR_A", 5);
    Logic::RunSetValueStatement(Expression(QString::fromUtf8(GetParam().statement)), GetParam().value);
    EXPECT_EQ(Logic::GetValue(QString::fromUtf8(GetParam().target)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Statements, CSetValueStatementTest, ::testing::ValuesIn(kSetValueCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CLimitValuesTest, SetValueRunsTheTargetsRuleWithItsNewValue)
{
    Logic::SetValue("HR_A", 5);
    Logic::RunSetValueStatement(Expression("HR_B = HR_A * 2 + 1"), 0);
    // HR_B's rule runs with VALUE as the new 11, not the 0 passed in, so HR_C becomes 12. The
    // outer statement is listed first.
    EXPECT_EQ(Logic::GetValue("HR_C"), 12);
    EXPECT_EQ(Logic::GetRulesChanged(), QStringList({"HR_B = HR_A * 2 + 1", "HR_C = VALUE + 1"}));
}

TEST_F(CLimitValuesTest, ConversionErrorStoresNothingAndKeepsTheStatementMarked)
{
    EXPECT_THROW(Logic::RunSetValueStatement(Expression("HR_B = ABC"), 0), CEvaluationError);
    EXPECT_EQ(Logic::GetValue("HR_B"), Logic::NoValue);
    // The mark outlives the exception, so the second call finds the statement already run and does
    // not evaluate ABC again.
    EXPECT_TRUE(Logic::IsRuleChanged("HR_B = ABC"));
    EXPECT_NO_THROW(Logic::RunSetValueStatement(Expression("HR_B = ABC"), 0)); // not retried
}

struct TViolationCase
{
    const char* name;
    const char* lower;
    const char* upper;
    int64_t value;
    int64_t expected;
};

void PrintTo(const TViolationCase& row, std::ostream* os) { *os << row.name; }

// Bounds are inclusive: 10 passes VALUE>=10 and gives 0, the result for no violation. In
// BothViolatedGivesLower 25 is under 30 and over 20, and the lower bound wins.
const TViolationCase kViolationCases[] = {
    {"BelowLower", "VALUE>=10", nullptr, 9, 10},
    {"AtLower", "VALUE>=10", nullptr, 10, 0},
    {"FarAbove", "VALUE>=10", nullptr, 1000000, 0},
    {"AboveUpper", "VALUE>=10", "VALUE<=20", 25, 20},
    {"BothViolatedGivesLower", "VALUE>=30", "VALUE<=20", 25, 30},
    {"NoLimits", nullptr, nullptr, 12345, 0},
};

class CViolatedLimitTest : public ::testing::TestWithParam<TViolationCase>
{
};

TEST_P(CViolatedLimitTest, NamesTheViolatedBound)
{
    const auto limit = [](const char* text) { return text ? Expr(text) : Empty(); };
    UseDevice(MakeDevice({{MakeRegister("HR_L", Limits(limit(GetParam().lower), limit(GetParam().upper)))}}));
    EXPECT_EQ(Logic::GetViolatedLimit("HR_L", GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Limits, CViolatedLimitTest, ::testing::ValuesIn(kViolationCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
