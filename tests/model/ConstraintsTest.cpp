/*
 * Checks a bundle of five shared statements, three on access and two on range limits. Copying the
 * bundle shares the statements instead of cloning them, so the tests compare addresses for
 * identity and texts for order. A null statement is replaced by an empty one, which lets callers
 * use the result without a check.
 */
#include "model/Constraints.h"

#include <memory>
#include <set>

#include <gtest/gtest.h>

namespace {
// Equal addresses collapse in the set, so a size of 5 means no statement is used twice. The raw
// pointers own nothing.
std::set<Statement*> StatementsOf(const Constraints& constraints)
{
    const Access access = constraints.GetAccess();
    const Range range = constraints.GetRange();
    return {access.GetWritable().get(), access.GetDisplayable().get(), access.GetDynamic().get(),
            range.GetLowerLimit().get(), range.GetUpperLimit().get()};
}

TEST(ConstraintsTest, DefaultHoldsFiveDistinctEmptyStatementsThatCopiesShare)
{
    const Constraints constraints;
    const std::set<Statement*> original = StatementsOf(constraints);
    EXPECT_EQ(original.size(), 5u);
    EXPECT_EQ(original.count(nullptr), 0u);
    for (Statement* statement : original) {
        EXPECT_TRUE(statement->ToString().isEmpty());
        EXPECT_EQ(dynamic_cast<Expression*>(statement), nullptr);
    }

    const Constraints copy = constraints;
    EXPECT_EQ(StatementsOf(copy), original);
    // The first bundle is still alive, so a new one cannot happen to reuse its addresses.
    EXPECT_NE(StatementsOf(Constraints()), original);
}

TEST(ConstraintsTest, MemberwiseConstructorKeepsTheOrder)
{
    const auto make = [](const char* text) {
        return std::make_shared<Expression>(QString::fromLatin1(text));
    };
    const Constraints constraints(make("w"), make("d"), make("y"), make("lo"), make("hi"));
    EXPECT_EQ(constraints.GetAccess().GetWritable()->ToString(), QStringLiteral("w"));
    EXPECT_EQ(constraints.GetAccess().GetDisplayable()->ToString(), QStringLiteral("d"));
    EXPECT_EQ(constraints.GetAccess().GetDynamic()->ToString(), QStringLiteral("y"));
    EXPECT_EQ(constraints.GetRange().GetLowerLimit()->ToString(), QStringLiteral("lo"));
    EXPECT_EQ(constraints.GetRange().GetUpperLimit()->ToString(), QStringLiteral("hi"));
}

TEST(ConstraintsTest, MissingStatementReadsAsTheEmptyOne)
{
    const Range range(nullptr, nullptr);
    ASSERT_NE(range.GetLowerLimit(), nullptr);
    EXPECT_TRUE(range.GetUpperLimit()->ToString().isEmpty());
}
} // namespace
