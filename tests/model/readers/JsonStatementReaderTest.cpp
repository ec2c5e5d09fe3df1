/*
 * Feeds small JSON literals to the statement, enumeration and enumeration-conditional readers and
 * checks the model objects that come back. Object turns a literal into the QJsonObject handed to a
 * reader, while ExpressionText, IsBare and Associations reduce the results to something a single
 * expectation can compare. A table drives the choice of statement type, one test per row; the
 * separate tests after it cover case values, defaults, enumeration steps and input that must end
 * in a JsonReadError. The tests share no mutable state, so their order does not matter.
 */
#include "model/readers/JsonStatementReader.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

#include "JsonTestHelpers.h"
#include "model/readers/JsonReading.h"
#include "support/TestSupport.h"

using JsonDeviceDescriptionParser::ReadJsonEnumeration;
using JsonDeviceDescriptionParser::ReadJsonEnumerationConditional;
using JsonDeviceDescriptionParser::ReadJsonStatement;
using JsonTest::ExpressionText;
using JsonTest::IsBare;

namespace {
// A literal that does not parse records a failure quoting it, but the test goes on with the empty
// object of a null document. The root must be an object: an array at the root parses without error
// and still yields an empty object here.
QJsonObject Object(const char* json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return document.object();
}

// Joins value and representation with a space, in the enumeration's order, so one list comparison
// covers values, labels and order together. The enumeration and its association list are
// dereferenced unchecked, so both must be non-null.
QStringList Associations(const std::shared_ptr<Enumeration>& enumeration)
{
    QStringList pairs;
    for (const auto& association : *enumeration->GetAssociations()) {
        pairs.append(association->GetValue() + QLatin1Char(' ') + association->GetRepresentation());
    }
    return pairs;
}

// One row of the table below. The text is compared only when kind is "expression"; a kind the test
// does not recognise ends in its last branch and is checked as a bare statement, so spelling
// matters.
struct TStatementCase
{
    const char* name;
    const char* json;
    const char* kind; // "expression", "if", "switch", "conditional" or "bare"
    const char* text; // the expression's text, for expressions
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type; without it a failure would print the row's raw bytes.
void PrintTo(const TStatementCase& row, std::ostream* os) { *os << row.name; }

// The rows also fix precedence: a text, number, boolean or null under Expression gives an
// expression even when a Conditional stands beside it, whereas an object under Expression is
// passed over and the Conditional decides. A Conditional holding neither If nor Switch still gives
// a plain Conditional, not a bare statement.
const TStatementCase kStatementCases[] = {
    {"TextExpression", R"({"Expression": "HR_A + 1"})", "expression", "HR_A + 1"},
    {"NumberExpression", R"({"Expression": 12})", "expression", "12"},
    {"BooleanExpression", R"({"Expression": false})", "expression", "false"},
    {"NullExpression", R"({"Expression": null})", "expression", "null"},
    {"ExpressionWinsOverConditional",
     R"({"Expression": "1", "Conditional": {"If": {"Condition": {"Expression": "1"}, "Then": {}, "Else": {}}}})",
     "expression", "1"},
    {"ObjectExpressionFallsThrough",
     R"({"Expression": {}, "Conditional": {"If": {"Condition": {"Expression": "1"}, "Then": {}, "Else": {}}}})",
     "if", ""},
    {"If",
     R"({"Conditional": {"If": {"Condition": {"Expression": "HR_A = 1"}, "Then": {"Expression": "2"}, "Else": {}}}})",
     "if", ""},
    {"Switch", R"({"Conditional": {"Switch": {"Selector": "HR_A", "Initial_Value": 0, "Cases": [{}]}}})",
     "switch", ""},
    {"ConditionalWithNeither", R"({"Conditional": {"Other": {}}})", "conditional", ""},
    {"NoKnownKey", R"({"Other": 1})", "bare", ""},
};

class JsonStatementKindTest : public ::testing::TestWithParam<TStatementCase>
{
};

TEST_P(JsonStatementKindTest, BuildsTheFittingStatement)
{
    const std::shared_ptr<Statement> statement = ReadJsonStatement(Object(GetParam().json));
    ASSERT_TRUE(statement);
    const std::string kind = GetParam().kind;
    if (kind == "expression") {
        // ExpressionText answers "<not an expression>" for another statement type, so a wrong type
        // fails this comparison too and needs no cast check of its own.
        EXPECT_EQ(ExpressionText(statement), GetParam().text);
    } else if (kind == "if") {
        EXPECT_TRUE(std::dynamic_pointer_cast<IfConditional>(statement));
    } else if (kind == "switch") {
        EXPECT_TRUE(std::dynamic_pointer_cast<SwitchConditional>(statement));
    } else if (kind == "conditional") {
        // Compares the exact dynamic type, because a pointer cast would also accept an object of a
        // class derived from Conditional.
        EXPECT_EQ(TestSupport::DynamicType(statement), typeid(Conditional));
    } else {
        EXPECT_TRUE(IsBare(statement));
    }
}

// The row's name becomes the end of the test name, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Objects, JsonStatementKindTest, ::testing::ValuesIn(kStatementCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A string is not taken as a short form of an expression, and a default QJsonValue is JSON null;
// both give a bare statement instead of an error.
TEST(JsonStatementReaderTest, AValueThatIsNotAnObjectIsABareStatement)
{
    EXPECT_TRUE(IsBare(ReadJsonStatement(QJsonValue(QStringLiteral("HR_A")))));
    EXPECT_TRUE(IsBare(ReadJsonStatement(QJsonValue())));
}

TEST(JsonStatementReaderTest, IfNeedsConditionThenAndElse)
{
    EXPECT_THROW(ReadJsonStatement(Object(R"({"Conditional": {"If": {"Then": {}, "Else": {}}}})")),
                 JsonReading::JsonReadError);
    // Condition is present here but has no Expression, which fails the read just as a missing
    // Condition does.
    EXPECT_THROW(
        ReadJsonStatement(Object(R"({"Conditional": {"If": {"Condition": {}, "Then": {}, "Else": {}}}})")),
        JsonReading::JsonReadError);
    EXPECT_THROW(ReadJsonStatement(
                     Object(R"({"Conditional": {"If": {"Condition": {"Expression": "1"}, "Then": {}}}})")),
                 JsonReading::JsonReadError);
    // The branches are judged more loosely than the condition: Then holds 5, which is not an
    // object, and so becomes a bare statement without failing the read.
    const auto ifStatement = std::dynamic_pointer_cast<IfConditional>(ReadJsonStatement(Object(
        R"({"Conditional": {"If": {"Condition": {"Expression": "HR_A"}, "Then": 5, "Else": {"Expression": "3"}}}})")));
    ASSERT_TRUE(ifStatement);
    EXPECT_EQ(ifStatement->GetCondition().GetText(), "HR_A");
    EXPECT_TRUE(IsBare(ifStatement->GetThen()));
    EXPECT_EQ(ExpressionText(ifStatement->GetElse()), "3");
}

// Case i gets the value Initial_Value + i, so "5" with three cases gives 5, 6 and 7. Initial_Value
// is a string here and a number in the other switch tests; the reader takes both.
TEST(JsonStatementReaderTest, SwitchCountsCaseValuesFromTheInitialValue)
{
    const auto switchStatement = std::dynamic_pointer_cast<SwitchConditional>(ReadJsonStatement(Object(R"({
        "Conditional": { "Switch": { "Selector": "HR_MODE", "Initial_Value": "5", "Cases": [
            { "Expression": "10" },
            { "Expression": "20", "Conditional": { "Conditional": { "If": { "Condition": { "Expression": "HR_B" },
                                                                        "Then": {}, "Else": {} } } } },
            { "Expression": 30, "Enumeration": [ "x", "y" ] } ] } } })")));
    // Stops the test when the cast fails, since the lines below dereference the pointer.
    ASSERT_TRUE(switchStatement);
    EXPECT_EQ(switchStatement->GetSelector().GetText(), "HR_MODE");
    const auto cases = switchStatement->GetCases();
    ASSERT_EQ(cases->size(), 3);
    EXPECT_EQ(cases->at(0)->GetValue(), "5");
    EXPECT_EQ(cases->at(1)->GetValue(), "6");
    EXPECT_EQ(cases->at(2)->GetValue(), "7");
    EXPECT_EQ(ExpressionText(cases->at(0)->GetStatement()), "10");
    // A case's Conditional wins over its Expression and is itself read as a statement object.
    EXPECT_TRUE(std::dynamic_pointer_cast<IfConditional>(cases->at(1)->GetStatement()));
    // This compares pointers, not contents: the default is the very statement object of the first
    // case, so an in-place change to one shows in the other.
    EXPECT_EQ(switchStatement->GetDefault(), cases->at(0)->GetStatement());
}

TEST(JsonStatementReaderTest, CasesWithoutStatementHoldTheBareStatement)
{
    // Neither the cases nor the default taken from the first case may be null: evaluators walk them.
    const auto switchStatement = std::dynamic_pointer_cast<SwitchConditional>(ReadJsonStatement(Object(
        R"({"Conditional": {"Switch": {"Selector": "HR_A", "Initial_Value": 0, "Cases": [ {}, {"Enumeration": []} ]}}})")));
    ASSERT_TRUE(switchStatement);
    for (const auto& oneCase : *switchStatement->GetCases()) {
        EXPECT_TRUE(IsBare(oneCase->GetStatement()));
    }
    EXPECT_TRUE(IsBare(switchStatement->GetDefault()));
    EXPECT_NO_THROW(switchStatement->ToString());
}

TEST(JsonStatementReaderTest, SwitchFaultsFailTheRead)
{
    // Each literal has a single fault, so a throw can be put down to it: no cases, an
    // Initial_Value that is not a number, no Selector, and Cases given as an object. An empty list
    // leaves no first case to supply the default.
    const char* faults[] = {
        R"({"Conditional": {"Switch": {"Selector": "HR_A", "Initial_Value": 0, "Cases": []}}})",
        R"({"Conditional": {"Switch": {"Selector": "HR_A", "Initial_Value": "one", "Cases": [{}]}}})",
        R"({"Conditional": {"Switch": {"Initial_Value": 0, "Cases": [{}]}}})",
        R"({"Conditional": {"Switch": {"Selector": "HR_A", "Initial_Value": 0, "Cases": {}}}})",
    };
    for (const char* fault : faults) {
        EXPECT_THROW(ReadJsonStatement(Object(fault)), JsonReading::JsonReadError) << fault;
    }
}

// Item i gets first + i * step, the step being the last argument. With "-1" and "x2" the values
// are -1, 1 and 3: the leading x is skipped, and 2 is the distance between items, not the second
// item's value.
TEST(JsonStatementReaderTest, EnumerationValuesStepFromTheFirstValue)
{
    // The array is wrapped in an object because the Object helper yields nothing useful for an
    // array at the root.
    const QJsonArray items = Object(R"({"a": ["A", "B", "C"]})").value(QLatin1String("a")).toArray();
    EXPECT_EQ(Associations(ReadJsonEnumeration(items, QStringLiteral("0"), QStringLiteral("10"))),
              QStringList({"0 A", "10 B", "20 C"}));
    EXPECT_EQ(Associations(ReadJsonEnumeration(items, QStringLiteral("0"), QStringLiteral("1"))),
              QStringList({"0 A", "1 B", "2 C"}));
    EXPECT_EQ(Associations(ReadJsonEnumeration(items, QStringLiteral("-1"), QStringLiteral("x2"))),
              QStringList({"-1 A", "1 B", "3 C"}));
    // An empty first value and a step without a number both fail the read; neither falls back to a
    // default.
    EXPECT_THROW(ReadJsonEnumeration(items, QString(), QStringLiteral("1")), JsonReading::JsonReadError);
    EXPECT_THROW(ReadJsonEnumeration(items, QStringLiteral("0"), QStringLiteral("one")),
                 JsonReading::JsonReadError);
}

TEST(JsonStatementReaderTest, EnumerationIfConditional)
{
    // Here If sits at the top level, not under a Conditional key as it does for statements. Each
    // branch numbers its items from its own Initial_Value in steps of 1, so "1" gives C = 1 and F
    // = 2.
    const auto conditional =
        std::dynamic_pointer_cast<EnumerationIfConditional>(ReadJsonEnumerationConditional(Object(R"({
        "If": { "Condition": { "Expression": "HR_UNIT = 0" },
                "Then": { "Enumeration": [ "C", "F" ], "Initial_Value": "1" },
                "Else": { "Enumeration": [ "K" ], "Initial_Value": "0" } } })")));
    ASSERT_TRUE(conditional);
    EXPECT_EQ(conditional->GetCondition()->GetText(), "HR_UNIT = 0");
    EXPECT_EQ(Associations(conditional->GetThen()), QStringList({"1 C", "2 F"}));
    EXPECT_EQ(Associations(conditional->GetElse()), QStringList({"0 K"}));
    // Initial_Value is required even for an empty Enumeration, where no item would use it.
    EXPECT_THROW(ReadJsonEnumerationConditional(Object(R"({"If": {"Condition": {"Expression": "1"},
        "Then": {"Enumeration": []}, "Else": {"Enumeration": [], "Initial_Value": "0"}}})")),
                 JsonReading::JsonReadError);
}

// Two countings are kept apart: the cases count from the switch's Initial_Value, giving 1 and 2,
// while the items inside a case count from 0 whatever that value is.
TEST(JsonStatementReaderTest, EnumerationSwitchConditional)
{
    const auto conditional =
        std::dynamic_pointer_cast<EnumerationSwitchConditional>(ReadJsonEnumerationConditional(Object(R"({
        "Switch": { "Selector": "HR_TYPE", "Initial_Value": 1, "Cases": [
            { "Enumeration": [ "A", "B", "C" ] }, { } ] } })")));
    ASSERT_TRUE(conditional);
    EXPECT_EQ(conditional->GetSelector().GetText(), "HR_TYPE");
    const auto cases = conditional->GetCases();
    ASSERT_EQ(cases->size(), 2);
    EXPECT_EQ(cases->at(0)->GetValue(), "1");
    EXPECT_EQ(cases->at(1)->GetValue(), "2");
    QStringList items;
    for (const auto& item : *cases->at(0)->GetStatement().GetItems()) {
        items.append(item->GetValue() + QLatin1Char(' ') + item->GetRepresentation());
    }
    EXPECT_EQ(items, QStringList({"0 A", "1 B", "2 C"}));
    // A case without an Enumeration still holds an item list, which is empty rather than null.
    EXPECT_TRUE(cases->at(1)->GetStatement().GetItems()->isEmpty());

    // Unlike a statement switch, an enumeration switch accepts an empty Cases array.
    const auto empty = std::dynamic_pointer_cast<EnumerationSwitchConditional>(ReadJsonEnumerationConditional(
        Object(R"({"Switch": {"Selector": "HR_TYPE", "Initial_Value": 0, "Cases": []}})")));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->GetCases()->isEmpty());
}

TEST(JsonStatementReaderTest, EnumerationConditionalWithNeitherIsBare)
{
    // Both keys are present with the wrong JSON type, a number and an array, and are treated as if
    // they were absent instead of failing the read.
    const auto conditional = ReadJsonEnumerationConditional(Object(R"({"If": 1, "Switch": []})"));
    ASSERT_TRUE(conditional);
    EXPECT_EQ(TestSupport::DynamicType(conditional), typeid(EnumerationConditional));
}
} // namespace
