/*
 * Checks the conditions attached to registers: whether one is shown, writable or dynamic, and how
 * a template's conditions are filled in for a given index. The access queries go through the
 * global device and value cache, so the same query can answer differently once a value is stored.
 * The template test works on a Constraints object alone.
 */
#include "logic/CConstraintChecks.h"

#include <gtest/gtest.h>

#include "LogicTestDevice.h"
#include "model/CRegisterValueCache.h"

using namespace LogicTest; // NOLINT(google-build-using-namespace): test helpers only
namespace Logic = CRegistersLogicController;

namespace {
TEST(CConstraintChecksTest, AccessConditionsSeeTheRegistersOwnValue)
{
    // The arguments are, in order, the writable, displayable and dynamic conditions, then the
    // lower and the upper limit.
    const Constraints access(Expr("VALUE < 1000"), Expr("VALUE > 1000"), Expr("TRUE"), Empty(), Empty());
    UseDevice(MakeDevice({{MakeRegister("HR_A", access)}}));
    EXPECT_TRUE(Logic::IsDisplayable("HR_A")); // no cached value: VALUE is NoValue
    EXPECT_FALSE(Logic::IsWritable("HR_A"));
    Logic::SetValue("HR_A", 3);
    EXPECT_FALSE(Logic::IsDisplayable("HR_A"));
    EXPECT_TRUE(Logic::IsWritable("HR_A"));
    EXPECT_TRUE(Logic::IsDynamic("HR_A"));
}

TEST(CConstraintChecksTest, UnknownRegisterIsNeitherShownNorWritable)
{
    UseDevice(MakeDevice({}));
    EXPECT_FALSE(Logic::IsDisplayable("HR_NOBODY"));
    EXPECT_FALSE(Logic::IsWritable("HR_NOBODY"));
    EXPECT_FALSE(Logic::IsDynamic("HR_NOBODY"));
    // 0 means that no limit is violated, which is also the answer for an unknown name.
    EXPECT_EQ(Logic::GetViolatedLimit("HR_NOBODY", 5), 0);
}

TEST(CConstraintChecksTest, ConditionThatDoesNotConvertCountsAsFalse)
{
    // NoValue lies above -5, so this condition would be true if it converted; the false below
    // comes from the failed conversion.
    TDeviceSpec spec{
        {MakeRegister("HR_A", Constraints(Expr("VALUE > -5"), Empty(), Empty(), Empty(), Empty()))}};
    spec.rack = true;
    UseDevice(MakeDevice(spec));
    EXPECT_FALSE(Logic::IsWritable("HR_A"));
}

TEST(CConstraintChecksTest, InstantiatesAllButTheDynamicStatement)
{
    // The dynamic statement has an X in its name too, yet it comes back as the same object, as the
    // pointer comparison below shows.
    const auto dynamic = Expr("HR_X_DYN");
    const Constraints made =
        Logic::InstantiateConstraints(Constraints(Expr("HR_X_W"), Expr("HR_X_D"), dynamic,
                                                  Expr("VALUE>=HR_X_MIN"), Expr("VALUE<=HR_X_MAX")),
                                      4);
    const auto text = [](const std::shared_ptr<Statement>& s) {
        return std::dynamic_pointer_cast<Expression>(s)->GetText();
    };
    EXPECT_EQ(text(made.GetAccess().GetWritable()), "HR_4_W");
    EXPECT_EQ(text(made.GetAccess().GetDisplayable()), "HR_4_D");
    EXPECT_EQ(made.GetAccess().GetDynamic(), dynamic);
    EXPECT_EQ(text(made.GetRange().GetLowerLimit()), "VALUE>=HR_4_MIN");
    EXPECT_EQ(text(made.GetRange().GetUpperLimit()), "VALUE<=HR_4_MAX");
}
} // namespace
