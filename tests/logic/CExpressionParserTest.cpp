/*
 * Checks a parser for arithmetic and logical expressions: precedence, functions, errors, caching
 * and nesting depth. A text is parsed by the constructor or by Cached(), and Evaluate() then
 * computes it with values that a callback supplies by name, so one parse serves many evaluations.
 * Truth is a number, 1 or 0. A failure, whether in the text or in the arithmetic, shows in the
 * result's ok and error.
 */
#include "logic/CExpressionParser.h"

#include <atomic>
#include <cmath>
#include <thread>

#include <QtCore/QHash>

#include <gtest/gtest.h>

namespace {
// Variables as a device would give them: upper-case names.
CExpressionParser::Result EvaluateText(const QString& text, const QHash<QString, long double>& variables = {})
{
    return CExpressionParser(text).Evaluate([&](const QString& name, long double& value) {
        const auto found = variables.constFind(name);
        if (found == variables.constEnd()) {
            // Returning false marks the name as undefined, which makes the evaluation fail.
            return false;
        }
        value = found.value();
        return true;
    });
}

struct TValueCase
{
    const char* name;
    const char* text;
    long double expected;
};

void PrintTo(const TValueCase& row, std::ostream* os) { *os << row.name; }

// Powers bind tighter than a sign and group from the right: -2^2 is -(2^2) = -4, and 2^3^2 is 2^9
// = 512. Sums come before comparisons, these before &, and & before |, so 1 | 0 & 0 is 1 | 0 = 1,
// where plain left to right would give 0. A single = compares, and round() takes halves away from
// zero, -2.5 to -3.
const TValueCase kValueCases[] = {
    {"Number", "42", 42},
    {"Fraction", "0.65", 0.65L},
    {"LeadingPoint", ".5", 0.5L},
    {"Exponent", "1.5e3", 1500},
    {"HexC", "0x1F", 31},
    {"HexDollar", "$ff", 255},
    {"MulBeforeAdd", "2+3*4", 14},
    {"SubLeftAssoc", "10-2+3", 11},
    {"DivLeftAssoc", "100/10/5", 2},
    {"Modulo", "17 % 5", 2},
    {"PowerRightAssoc", "2^3^2", 512},
    {"UnaryMinusBelowPower", "-2^2", -4},
    {"NegativeExponent", "2^-1", 0.5L},
    {"Parentheses", "(2+3)*4", 20},
    {"DoubleNegation", "--3", 3},
    {"EqualsCompares", "3=3", 1},
    {"NotEqualBang", "3!=3", 0},
    {"NotEqualAngle", "3<>4", 1},
    {"LessEqual", "4<=4", 1},
    {"GreaterComparesAfterSum", "1+1>1", 1},
    {"AndOfComparisons", "5>=1 & 5<=10", 1},
    {"AndFalse", "5>=1 & 5<=4", 0},
    {"OrOfComparisons", "5<1 | 5>4", 1},
    {"AndBeforeOr", "1 | 0 & 0", 1},
    {"Not", "!0", 1},
    {"NotOfComparison", "!(2>1)", 0},
    {"CaseInsensitiveNames", "hr_a + Hr_A", 14},
    {"TrueFalse", "TRUE & !FALSE", 1},
    {"Abs", "abs(-3.5)", 3.5L},
    {"MinMany", "MIN(4, 2, 9)", 2},
    {"Max", "max(4,9)", 9},
    {"RoundHalfAway", "round(-2.5)", -3},
    {"Trunc", "trunc(-2.7)", -2},
    {"Frac", "frac(2.25)", 0.25L},
    {"Pow", "pow(2, 10)", 1024},
    {"NestedCall", "max(abs(-7), min(3, 8))", 7},
    {"BlanksAndBreaks", " \t2\r\n*\n3 ", 6},
    {"LargeRegisterExact", "HR_BIG", 9223372036854775807.0L},
};

class CExpressionParserValueTest : public ::testing::TestWithParam<TValueCase>
{
};

TEST_P(CExpressionParserValueTest, EvaluatesText)
{
    const QHash<QString, long double> variables = {
        {"HR_A", 7}, {"TRUE", 1}, {"FALSE", 0}, {"HR_BIG", 9223372036854775807.0L}};
    const auto result = EvaluateText(QString::fromUtf8(GetParam().text), variables);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_NEAR(static_cast<double>(result.value), static_cast<double>(GetParam().expected), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Texts, CExpressionParserValueTest, ::testing::ValuesIn(kValueCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct TErrorCase
{
    const char* name;
    const char* text;
};

void PrintTo(const TErrorCase& row, std::ostream* os) { *os << row.name; }

// Some texts fail on their grammar, such as 1==1, since equality is a single =; others are well
// formed and fail on their values, such as 1/0, ln(0) or the undefined HR_NONE.
const TErrorCase kErrorCases[] = {
    {"Empty", ""},
    {"Blanks", "   "},
    {"MissingClose", "(1+2"},
    {"ExtraClose", "1+2)"},
    {"DanglingOperator", "1+"},
    {"UndefinedName", "HR_NONE + 1"},
    {"UnknownFunction", "foo(1)"},
    {"WrongArgumentCount", "abs(1, 2)"},
    {"DoubleEquals", "1==1"},
    {"DivisionByZero", "1/0"},
    {"ModuloByZero", "1%0"},
    {"SqrtOfNegative", "sqrt(-1)"},
    {"LogOfZero", "ln(0)"},
    {"BadCharacter", "1 # 2"},
    {"HexWithoutDigits", "0x"},
    {"TooDeep", "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
                "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
                "(((((((((((((((((((((((((((((((((((((1"},
};

class CExpressionParserErrorTest : public ::testing::TestWithParam<TErrorCase>
{
};

TEST_P(CExpressionParserErrorTest, FailsWithoutResult)
{
    const auto result = EvaluateText(QString::fromUtf8(GetParam().text), {{"HR_A", 1}});
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Texts, CExpressionParserErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CExpressionParserTest, ResolvesOnlyTheNamesTheTextUses)
{
    const CExpressionParser parser(QStringLiteral("VALUE>=hr_x_min & VALUE<=HR_X_MAX & value<>0"));
    ASSERT_TRUE(parser.IsValid());
    // Names come out in upper case, each once, in order of first use, though VALUE occurs three
    // times in two spellings.
    EXPECT_EQ(parser.Names(), (std::vector<QString>{"VALUE", "HR_X_MIN", "HR_X_MAX"}));
    int calls = 0;
    const auto result = parser.Evaluate([&](const QString& name, long double& value) {
        ++calls;
        value = name == "VALUE" ? 5 : (name == "HR_X_MIN" ? 1 : 10);
        return true;
    });
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.value, 1);
    // One call per name, not per occurrence: the five uses of names in the text need three
    // lookups.
    EXPECT_EQ(calls, 3);
}

TEST(CExpressionParserTest, CachedParseGivesTheSameResultsForNewValues)
{
    const auto first = CExpressionParser::Cached(QStringLiteral("VALUE*0.65"));
    const auto second = CExpressionParser::Cached(QStringLiteral("VALUE*0.65"));
    // Equal texts share one parsed object, so an evaluation must leave nothing in it that depends
    // on the values used.
    EXPECT_EQ(first.get(), second.get());
    for (long double v : {0.0L, 4.0L, -9.0L, 1e18L}) {
        const auto cached = first->Evaluate([v](const QString&, long double& value) {
            value = v;
            return true;
        });
        const auto fresh = EvaluateText(QStringLiteral("VALUE*0.65"), {{"VALUE", v}});
        EXPECT_EQ(cached.value, fresh.value);
    }
}

TEST(CExpressionParserTest, CachedParseIsSafeAcrossThreads)
{
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 500; ++i) {
                // i % 50 gives 50 texts, so the four threads keep asking for the same entries, at
                // first while these may still be being added.
                const auto parser = CExpressionParser::Cached(QStringLiteral("VALUE + %1").arg(i % 50));
                const auto result = parser->Evaluate([t](const QString&, long double& value) {
                    // Each thread feeds its own number into the shared parser: thread 3 with VALUE
                    // + 7 must get 10, whatever the others evaluate meanwhile.
                    value = t;
                    return true;
                });
                if (!result.ok || result.value != t + i % 50) {
                    ++failures;
                }
            }
        });
    }
    for (auto& thread : threads) {
        // The threads count into a local variable by reference, so they have to end before it is
        // read or goes out of scope.
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
}

TEST(CExpressionParserTest, OverflowGivesInfinityNotAnError)
{
    // 10^5000 is above the largest long double of the common formats, about 1.2 * 10^4932, so each
    // factor is already infinite.
    const auto result = EvaluateText(QStringLiteral("10^5000 * 10^5000"));
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(std::isinf(result.value));
}
} // namespace

// The parser descends once per bracket, sign and argument list: a generated text nested far deeper
// than any description must give an error, never exhaust the stack.
TEST(CExpressionParserTest, DeepNestingIsAnErrorNotACrash)
{
    constexpr int kLevels = 100000;
    // Each opening leads into the recursion another way: bracket, sign, negation, argument list
    // and the right-hand side of a power.
    const QStringList openings = {QStringLiteral("("), QStringLiteral("-"), QStringLiteral("!"),
                                  QStringLiteral("abs("), QStringLiteral("2^")};
    for (const QString& opening : openings) {
        // Only openings that end in a bracket get a closing one; after - or ! it would be an error
        // of its own and hide the depth check.
        const QString closing = opening.endsWith(u'(') ? QStringLiteral(")") : QString();
        const QString deep = opening.repeated(kLevels) + QStringLiteral("1") + closing.repeated(kLevels);
        const auto result = EvaluateText(deep);
        EXPECT_FALSE(result.ok) << opening.toStdString();
        EXPECT_TRUE(result.error.contains(QStringLiteral("nested too deeply"))) << result.error.toStdString();

        // 150 levels must still evaluate, so the depth limit cannot be lowered below that.
        const QString shallow = opening.repeated(150) + QStringLiteral("1") + closing.repeated(150);
        EXPECT_TRUE(EvaluateText(shallow).ok) << opening.toStdString();
    }
}
