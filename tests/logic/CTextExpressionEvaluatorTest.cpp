/*
 * Evaluates expression texts directly, without a device: register values and channel limits come
 * from two callbacks in a context, which TContextFixture builds from a short text in each table
 * row. Evaluate yields values and conditions, ComputeSetValue splits an assignment into target and
 * value, and LimitBound reads the number out of a limit. The tests after them cover the helpers
 * for operators, integer conversion and trimming. A text that cannot be converted throws
 * CEvaluationError, which the tables mark with kError.
 */
#include "logic/CTextExpressionEvaluator.h"

#include <limits>

#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include "logic/CEvaluationError.h"

namespace {
// The register callback returns this for a name it does not hold, and Evaluate passes it on
// unchanged when the text is a single name.
constexpr int64_t kNoValue = std::numeric_limits<int64_t>::max();
constexpr int64_t kError = std::numeric_limits<int64_t>::min() + 1; // marks an expected conversion error

// "HR_A=1;HR_B=2" into a context; the first channel's limits are "VALUE >= 100" and none.
struct TContextFixture
{
    QHash<QString, int64_t> values;
    // When false, asking for a channel limit throws, as opposed to a channel that merely lacks
    // one.
    bool hasChannel = true;

    explicit TContextFixture(const char* registers)
    {
        for (const QString& entry : QString::fromUtf8(registers).split(u';', Qt::SkipEmptyParts)) {
            // An entry needs its equals sign, because parts.at(1) requires a second part. "=5"
            // splits into an empty name and "5", which is how a row stores a value under the empty
            // name.
            const QStringList parts = entry.split(u'=');
            values.insert(parts.at(0), parts.at(1).toLongLong());
        }
    }

    // Both callbacks capture this, so the fixture must outlive the context and may not be a
    // temporary. They read the fields when called, so later changes to the fixture still count.
    TTextEvaluationContext Context() const
    {
        return TTextEvaluationContext{
            [this](const QString& id) { return values.value(id, kNoValue); },
            [this](bool lower) -> std::optional<QString> {
                if (!hasChannel) {
                    throw CEvaluationError(QStringLiteral("List index out of bounds (0)"));
                }
                if (lower) {
                    // Reduces the limit to the bound alone, so PV_LIMIT_LOW stands for 100 in the
                    // tables.
                    return CTextExpressionEvaluator::ChannelBoundText(QStringLiteral("VALUE >= 100"));
                }
                // The callers treat a missing limit differently: a comparison with it holds, an
                // assignment from it fails, and LimitBound gives 0.
                return std::nullopt;
            }};
    }
};

struct TEvaluateCase
{
    const char* name;
    // Spacing and length can decide how a text is read. "HR_A > 5" is taken as one register name
    // and gives kNoValue, not as a comparison with 9.
    const char* text;
    int64_t value;
    // A register left out here has kNoValue, which is -1 when cut to 32 bits. In HR_A + 0 + 0 + 1
    // the additions run first, 1 + 0 + 0 + 1 = 2, and the minus of the -1 is applied last, giving
    // -2.
    const char* registers;
    // A lone name or VALUE keeps its 64 bits, while arithmetic wraps at 32: 2147483647 * 2 gives
    // -2.
    int64_t expected; // kError: the conversion error
};

void PrintTo(const TEvaluateCase& row, std::ostream* os) { *os << row.name; }

// AND(x, mask) keeps bits: 23100 is 0x5A3C, and with 15 it gives 12. With three arguments the
// middle one is a shift: 0x5A3C masked with 240 is 48, and 4 places to the right gives 3. A
// negative shift goes left before the mask applies: 0x5A3C0 masked with 240 is 192. A huge right
// shift leaves only the sign, so -8 becomes -1. A bracket around a single number counts as 0,
// which makes (5) + 10 + 0 equal 10.
const TEvaluateCase kEvaluateCases[] = {
    {"TrueUpper", "TRUE", 0, "", 1},
    {"FalseMixed", " False ", 0, "", 0},
    {"ValueAllBits", "VALUE", 0x123456789AB, "", 0x123456789AB},
    {"EmptyReadsEmptyName", "", 0, "", kNoValue},
    {"EmptyNameCached", "", 0, "=5", 5},
    {"RegisterAllBits", "HR_A", 0, "HR_A=81985529216486895", 81985529216486895},
    {"RegisterWithoutValue", "HR_A", 0, "", kNoValue},
    {"Integer", "12", 0, "", 12},
    {"ShortTextIsOneName", "HR_A > 5", 0, "HR_A=9", kNoValue},
    {"NoSpaceWithHrIsOneName", "HR_A>5&HR_B<3", 0, "HR_A=9", kNoValue},
    {"MulBeforeAdd", "HR_A + HR_B * 10", 0, "HR_A=1;HR_B=2", 21},
    {"PlusBeforeMinus", "10 - 2 + 3", 0, "", 5},
    {"AndInRange", "VALUE >= 10 & VALUE <= 20", 15, "", 1},
    {"AndOutOfRange", "VALUE >= 10 & VALUE <= 20", 25, "", 0},
    {"OrAbove", "VALUE > 20 | VALUE < 10", 25, "", 1},
    {"OrBelow", "VALUE > 20 | VALUE < 10", 5, "", 1},
    {"OrInside", "VALUE > 20 | VALUE < 10", 15, "", 0},
    {"NotEqual", "VALUE != 7 & VALUE != 9", 8, "", 1},
    {"AndInsideName", "HR_STANDBY >= 1 & VALUE = 2", 2, "HR_STANDBY=1", kError},
    {"AndLowerCase", "and(VALUE, 15) + 0", 0x5A3C, "", kError},
    {"NegConstant", "VALUE >= NEG5", -3, "", 1},
    {"NegConstantFalse", "VALUE >= NEG5", -6, "", 0},
    {"MinusAfterEquals", "VALUE >= -5", -3, "", 1},
    {"MinusAfterGreater", "VALUE > -5", -3, "", kError},
    {"Brackets", "(HR_A + 1) * 2", 0, "HR_A=4", 10},
    {"SquareAndCurly", "{[HR_A + 1] * 2} + 1", 0, "HR_A=4", 11},
    {"AbsGroup", "ABS(HR_A - HR_B)", 0, "HR_A=2;HR_B=7", 5},
    {"ValueInsideBrackets", "(VALUE + 1) * 2", 3, "", kError},
    {"SingleOperandGroupIsZero", "(5) + 10 + 0", 0, "", 10},
    {"BitFieldMask", "AND(HR_S, 15)", 0, "HR_S=23100", 12},
    {"BitFieldShift", "AND(HR_S, 4, 240)", 0, "HR_S=23100", 3},
    {"BitFieldNegativeShift", "AND(HR_S, -4, 240)", 0, "HR_S=23100", 192},
    {"BitFieldValue", "AND(VALUE, 8, 65280)", 0x5A3C, "", 0x5A},
    {"BitFieldHugeShift", "AND(VALUE, 200, -1)", -8, "", -1},
    {"BitFieldWithoutComma", "AND( HR_S )", 0, "HR_S=1", kError},
    {"PvLimitLowEqual", "VALUE >= PV_LIMIT_LOW", 100, "", 1},
    {"PvLimitLowBelow", "VALUE >= PV_LIMIT_LOW", 99, "", 0},
    {"PvLimitHighWithoutLimit", "VALUE <= PV_LIMIT_HIGH", 0, "", 1},
    {"MixedKindsSplitAtFirstKind", "VALUE <= 5 & VALUE >= 1", 3, "", kError},
    {"MixedKindsInOrder", "VALUE >= 1 & VALUE <= 5", 3, "", 1},
    {"DivisionByZero", "HR_A / 0 + 1000", 0, "HR_A=5", 1000},
    {"PowerGivesZeroAfterSum", "HR_A ^ 2 + 1000", 0, "HR_A=5", 0},
    {"NoValueIsMinusOneAndPlusGoesFirst", "HR_A + 0 + 0 + 1", 0, "", -2},
    {"ThirtyTwoBitWrap", "HR_A * 2 + 0000", 0, "HR_A=2147483647", -2},
    {"HexConstant", "VALUE = 0x10 & VALUE = $10", 16, "", 1},
    {"NumberOnlyResultSignExtended", "4294967295 + 0 - 0", 0, "", kError},
    {"UnclosedBracketEnds", "((HR_A + 1 & VALUE", 0, "HR_A=1", kError},
    {"DoubleEqualsIsNoOperator", "VALUE == 5 & VALUE == 5", 5, "", kError},
};

class CTextExpressionEvaluatorTest : public ::testing::TestWithParam<TEvaluateCase>
{
};

TEST_P(CTextExpressionEvaluatorTest, EvaluatesText)
{
    const TContextFixture fixture(GetParam().registers);
    const QString text = QString::fromUtf8(GetParam().text);
    if (GetParam().expected == kError) {
        EXPECT_THROW(CTextExpressionEvaluator::Evaluate(text, GetParam().value, fixture.Context()),
                     CEvaluationError);
    } else {
        EXPECT_EQ(CTextExpressionEvaluator::Evaluate(text, GetParam().value, fixture.Context()),
                  GetParam().expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, CTextExpressionEvaluatorTest, ::testing::ValuesIn(kEvaluateCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The minus is split off before the comparison is looked at, so "VALUE>" is left over as an
// operand and fails to convert. The message quotes it without the blank.
TEST(CTextExpressionEvaluatorMessageTest, ConversionErrorNamesTheText)
{
    const TContextFixture fixture("");
    // EXPECT_THROW cannot look at the message, hence the explicit catch; FAIL covers the case that
    // nothing is thrown.
    try {
        CTextExpressionEvaluator::Evaluate(QStringLiteral("VALUE > -5"), 0, fixture.Context());
        FAIL() << "no error";
    } catch (const CEvaluationError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("'VALUE>' is not a valid integer value"));
    }
}

// An exception from the limit callback has to reach the caller and must not turn into a false
// comparison.
TEST(CTextExpressionEvaluatorMessageTest, LimitKeywordWithoutChannelFails)
{
    TContextFixture fixture("");
    fixture.hasChannel = false;
    EXPECT_THROW(
        CTextExpressionEvaluator::Evaluate(QStringLiteral("VALUE >= PV_LIMIT_LOW"), 1, fixture.Context()),
        CEvaluationError);
}

struct TSetValueCase
{
    const char* name;
    const char* text;
    int64_t value;
    const char* registers;
    // The name before the equals sign, without blanks. A text with no equals sign is read as the
    // source alone and leaves the target empty.
    const char* target;
    int64_t expected; // kError: the conversion error
};

void PrintTo(const TSetValueCase& row, std::ostream* os) { *os << row.name; }

// Copying VALUE or a register keeps 64 bits, but any arithmetic cuts to 32: 0x100000001 + 0 gives
// 1. In "-5" no operand stands before the minus, so arithmetic stops and the text is converted as
// a whole. PV_LIMIT_HIGH has no limit in this context and leaves nothing to assign, so it throws.
const TSetValueCase kSetValueCases[] = {
    {"Arithmetic", "HR_B = HR_A * 2 + 1", 0, "HR_A=5", "HR_B", 11},
    {"Neg", "HR_B = NEG5", 0, "", "HR_B", -5},
    {"Value", "HR_B = VALUE", 0x100000000, "", "HR_B", 0x100000000},
    {"ValueInArithmeticIs32Bit", "HR_B = VALUE + 0", 0x100000001, "", "HR_B", 1},
    {"RegisterAllBits", "HR_B=\tHR_A\r\n", 0, "HR_A=81985529216486895", "HR_B", 81985529216486895},
    {"PvLimitLow", "HR_B = PV_LIMIT_LOW", 0, "", "HR_B", 100},
    {"PvLimitHighWithoutLimit", "HR_B = PV_LIMIT_HIGH", 0, "", "HR_B", kError},
    {"NotAnInteger", "HR_B = ABC", 0, "", "HR_B", kError},
    {"LeadingMinusEndsArithmetic", "HR_B = -5", 0, "", "HR_B", -5},
    {"Brackets", "HR_B = (HR_A + 1) * 3", 0, "HR_A=1", "HR_B", 6},
    {"NoEqualsTargetsEmptyName", "HR_A", 0, "HR_A=3", "", 3},
};

class CTextSetValueTest : public ::testing::TestWithParam<TSetValueCase>
{
};

// ComputeSetValue only reports what to store and where. The context has no callback for writing,
// so storing is left to the caller.
TEST_P(CTextSetValueTest, ComputesTargetAndValue)
{
    const TContextFixture fixture(GetParam().registers);
    const QString text = QString::fromUtf8(GetParam().text);
    if (GetParam().expected == kError) {
        EXPECT_THROW(CTextExpressionEvaluator::ComputeSetValue(text, GetParam().value, fixture.Context()),
                     CEvaluationError);
        return;
    }
    const auto result = CTextExpressionEvaluator::ComputeSetValue(text, GetParam().value, fixture.Context());
    EXPECT_EQ(result.target, QString::fromUtf8(GetParam().target));
    EXPECT_EQ(result.value, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Statements, CTextSetValueTest, ::testing::ValuesIn(kSetValueCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct TBoundCase
{
    const char* name;
    const char* text;
    const char* registers;
    int64_t expected;
};

void PrintTo(const TBoundCase& row, std::ostream* os) { *os << row.name; }

// The bound is what follows the operator: a number, a register or a channel limit. No arithmetic
// is done on it, so "HR_MAX-10" is looked up as one name, which holds 3 here. "10&20" is not one
// number and fails.
const TBoundCase kBoundCases[] = {
    {"Number", "VALUE >= 10", "", 10},
    {"Negative", "VALUE>=-7", "", -7},
    {"Register", "VALUE <= HR_MAX", "HR_MAX=750", 750},
    {"RegisterNeverTakenApart", "VALUE <= HR_MAX-10", "HR_MAX-10=3", 3},
    {"ChannelLow", "VALUE >= PV_LIMIT_LOW", "", 100},
    {"ChannelHighWithoutLimit", "VALUE <= PV_LIMIT_HIGH", "", 0},
    {"NotAnInteger", "VALUE >= ABC", "", kError},
    {"TwoBounds", "10&20", "", kError},
};

class CTextLimitBoundTest : public ::testing::TestWithParam<TBoundCase>
{
};

// LimitBound takes no VALUE, since it reads the limit's number and does not test anything against
// it.
TEST_P(CTextLimitBoundTest, ReadsTheBound)
{
    const TContextFixture fixture(GetParam().registers);
    const QString text = QString::fromUtf8(GetParam().text);
    if (GetParam().expected == kError) {
        EXPECT_THROW(CTextExpressionEvaluator::LimitBound(text, fixture.Context()), CEvaluationError);
    } else {
        EXPECT_EQ(CTextExpressionEvaluator::LimitBound(text, fixture.Context()), GetParam().expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, CTextLimitBoundTest, ::testing::ValuesIn(kBoundCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Overflow wraps instead of failing: 65536 * 65536 is 2^32, whose low 32 bits are 0. Division
// drops the fraction toward zero, so -7 / 2 is -3, and a zero divisor gives 0.
TEST(CTextOperatorTest, AppliesOperatorsOn32Bits)
{
    using CRegistersLogicController::ApplyOperator;
    EXPECT_EQ(ApplyOperator(7, "/", 2), 3);
    EXPECT_EQ(ApplyOperator(-7, "/", 2), -3);
    EXPECT_EQ(ApplyOperator(7, "/", 0), 0);
    // The true quotient 2147483648 does not fit into 32 bits, and plain int division is undefined
    // here in C++, so this pair needs its own handling or a wider type.
    EXPECT_EQ(ApplyOperator(INT32_MIN, "/", -1), INT32_MIN);
    EXPECT_EQ(ApplyOperator(INT32_MAX, "+", 1), INT32_MIN);
    EXPECT_EQ(ApplyOperator(INT32_MIN, "-", 1), INT32_MAX);
    EXPECT_EQ(ApplyOperator(65536, "*", 65536), 0);
    // The power sign is not computed; the result is 0, as in the PowerGivesZeroAfterSum row.
    EXPECT_EQ(ApplyOperator(2, "^", 3), 0);
}

// An operator text outside the six gives false and no error, so even 3 == 3 is false.
TEST(CTextOperatorTest, ComparesWithTheSixOperatorsOnly)
{
    using CRegistersLogicController::CompareWithOperator;
    EXPECT_TRUE(CompareWithOperator(3, ">=", 3));
    EXPECT_TRUE(CompareWithOperator(3, "<=", 3));
    EXPECT_FALSE(CompareWithOperator(3, ">", 3));
    EXPECT_TRUE(CompareWithOperator(2, "<", 3));
    EXPECT_TRUE(CompareWithOperator(3, "=", 3));
    EXPECT_FALSE(CompareWithOperator(3, "!=", 3));
    EXPECT_TRUE(CompareWithOperator(3, "!=", 4));
    EXPECT_FALSE(CompareWithOperator(3, "==", 3));
    EXPECT_FALSE(CompareWithOperator(3, "=>", 3));
}

// Hexadecimal digits follow $ or 0x and fill the 32 bits directly, so $FFFFFFFF is -1. A decimal
// number has to lie in the signed range, so 2147483648 is refused.
TEST(CTextConversionTest, ConvertsTheDescriptionsIntegerTexts)
{
    using CTextExpressionEvaluator::ToInt32;
    using CTextExpressionEvaluator::ToInt64;
    EXPECT_EQ(ToInt32("-2147483648"), INT32_MIN);
    EXPECT_EQ(ToInt32("+12"), 12);
    EXPECT_EQ(ToInt32("$FFFFFFFF"), -1);
    EXPECT_EQ(ToInt32("0x7f"), 127);
    EXPECT_EQ(ToInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
    // The whole text must be the number: missing digits, a fraction, a leading blank or a trailing
    // letter all throw. Blanks therefore have to be trimmed before the conversion.
    for (const char* bad : {"", "-", "2147483648", "1.5", " 1", "0x", "$G", "12a"}) {
        EXPECT_THROW(ToInt32(QString::fromUtf8(bad)), CEvaluationError) << bad;
    }
    EXPECT_THROW(ToInt64("9223372036854775808"), CEvaluationError);
}

TEST(CTextTrimTest, CutsSpacesAndControlCharactersAtBothEndsOnly)
{
    using CTextExpressionEvaluator::TrimBlanks;
    EXPECT_EQ(TrimBlanks(QStringLiteral("\x01\t HR_A + 1 \r\n\x1f")), QStringLiteral("HR_A + 1"));
    EXPECT_EQ(TrimBlanks(QStringLiteral("\x01\x02 ")), QString());
    // The octal form \001 is needed before the b. A hexadecimal escape takes as many digits as
    // follow, so \x01b would be the single character 0x1B.
    EXPECT_EQ(TrimBlanks(QStringLiteral(" a\001b ")), QStringLiteral("a\001b"));
    // Non-breaking space is above the control range and stays.
    EXPECT_EQ(TrimBlanks(QString(QChar(0xA0)) + u'x'), QString(QChar(0xA0)) + u'x');
}
} // namespace
