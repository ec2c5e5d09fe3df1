/*
 * Turns the JSON of statements and enumerations into model objects. ReadStatementAt recognises an
 * object by its keys and hands If and Switch to ReadIf and ReadSwitch, which call back into it for
 * their branches and cases. The depth argument travels along that loop and grows by one at each If
 * or Switch, so a tree that is too deep ends in an error. The enumeration readers stay outside the
 * loop, because their branches and cases hold option lists, not further statements.
 */
#include "model/readers/JsonStatementReader.h"

#include <cstdint>

#include "model/readers/JsonReading.h"
#include "model/readers/StatementNesting.h"

using JsonReading::HasArray;
using JsonReading::HasObject;
using JsonReading::Required;
using JsonReading::RequiredArray;
using JsonReading::RequiredObject;
using JsonReading::Within;

namespace JsonDeviceDescriptionParser {
namespace {
// A value that an "Expression" key may hold: a string, number, boolean or null.
bool IsExpressionValue(const QJsonValue& value) { return JsonReading::IsScalar(value) || value.isNull(); }

// The sum is made in 64 bits, so a start near the int32_t limit does not wrap: first 2147483647 at
// position 1 gives "2147483648".
QString CaseValue(int32_t first, qsizetype position)
{
    return QString::number(static_cast<int64_t>(first) + position);
}

std::shared_ptr<Statement> ReadStatementAt(const QJsonValue& value, int depth);

// depth already counts this If, so both branches are read at the same depth.
std::shared_ptr<Statement> ReadIf(const QJsonObject& object, int depth)
{
    const QJsonObject condition = RequiredObject(object, "Condition");
    const Expression conditionExpression(Required(condition, "Expression"));
    // Both branches are required, but the raw value is passed on, so a branch that is not an
    // object yields a bare Statement.
    std::shared_ptr<Statement> thenStatement =
        ReadStatementAt(JsonReading::RequiredValue(object, "Then"), depth);
    std::shared_ptr<Statement> elseStatement =
        ReadStatementAt(JsonReading::RequiredValue(object, "Else"), depth);
    return std::make_shared<IfConditional>(conditionExpression, thenStatement, elseStatement);
}

// A case's statement: "Conditional" (itself read as a statement object) wins over "Expression".
// A case that gives neither holds the bare statement, so evaluating it never meets a null.
std::shared_ptr<Statement> ReadCaseStatement(const QJsonObject& caseObject, int depth)
{
    if (HasObject(caseObject, "Conditional")) {
        // ReadStatementAt counted the Switch on entering it, so depth goes on unchanged.
        return ReadStatementAt(caseObject.value(QLatin1String("Conditional")), depth);
    }
    const QJsonValue expression = caseObject.value(QLatin1String("Expression"));
    if (JsonReading::Present(caseObject, "Expression") && IsExpressionValue(expression)) {
        return std::make_shared<Expression>(JsonReading::ValueText(expression));
    }
    return std::make_shared<Statement>();
}

std::shared_ptr<Statement> ReadSwitch(const QJsonObject& object, int depth)
{
    const Expression selector(Required(object, "Selector"));
    const int32_t first =
        JsonReading::StrictInt(Required(object, "Initial_Value"), QStringLiteral("Initial_Value"));
    const QJsonArray cases = RequiredArray(object, "Cases");
    // The default below is taken from the first case, and first() must not be called on an empty
    // list.
    if (cases.isEmpty()) {
        JsonReading::Fail(QStringLiteral("a Switch has no Cases"));
    }
    auto caseList = MakeSharedList<Case>();
    for (qsizetype k = 0; k < cases.size(); ++k) {
        // An entry that is not an object becomes an empty one: it keeps its position and value
        // with a bare Statement and null options, so later cases are not renumbered.
        const QJsonObject caseObject = cases.at(k).toObject();
        const QString value = CaseValue(first, k);
        Within(QStringLiteral("Cases[%1]").arg(k), [&] {
            std::shared_ptr<Statement> statement = ReadCaseStatement(caseObject, depth);
            std::shared_ptr<Enumeration> options;
            if (HasArray(caseObject, "Enumeration")) {
                // Options count from the case's own value, not from zero: with Initial_Value 3,
                // the case at position 1 has value "4" and its options are 4, 5, 6.
                options = ReadJsonEnumeration(caseObject.value(QLatin1String("Enumeration")).toArray(), value,
                                              QStringLiteral("1"));
            }
            caseList->append(std::make_shared<Case>(value, statement, options));
        });
    }
    // The default is the first case's statement object itself.
    return std::make_shared<SwitchConditional>(selector, caseList->first()->GetStatement(), caseList);
}

// Each branch of a conditional enumeration counts from its own Initial_Value in steps of 1, so "3"
// with two items gives 3 and 4.
std::shared_ptr<Enumeration> ReadEnumerationBranch(const QJsonObject& branch)
{
    const QJsonArray items = RequiredArray(branch, "Enumeration");
    return ReadJsonEnumeration(items, Required(branch, "Initial_Value"), QStringLiteral("1"));
}
// depth counts the statements this one is nested in; a deeper tree is refused (StatementNesting). The
// fault passes the inner levels untouched and becomes the reader's own error at the outermost one.
std::shared_ptr<Statement> ReadStatementAt(const QJsonValue& value, int depth)
{
    // Depths 0 to 63 are accepted. The test comes before the look at the value, so even a plain
    // expression inside 64 nested conditionals is refused.
    if (depth >= StatementNesting::kMaxDepth) {
        throw StatementNesting::TooDeep(QString());
    }
    if (!value.isObject()) {
        return std::make_shared<Statement>();
    }
    const QJsonObject object = value.toObject();
    const QJsonValue expression = object.value(QLatin1String("Expression"));
    // An "Expression" holding an object or array does not count, and the read falls through to
    // "Conditional". ReadCaseStatement tries the two keys in the opposite order.
    if (JsonReading::Present(object, "Expression") && IsExpressionValue(expression)) {
        return std::make_shared<Expression>(JsonReading::ValueText(expression));
    }
    if (HasObject(object, "Conditional")) {
        const QJsonObject conditional = object.value(QLatin1String("Conditional")).toObject();
        if (HasObject(conditional, "If")) {
            return Within(QStringLiteral("If"), [&] {
                return ReadIf(conditional.value(QLatin1String("If")).toObject(), depth + 1);
            });
        }
        if (HasObject(conditional, "Switch")) {
            return Within(QStringLiteral("Switch"), [&] {
                return ReadSwitch(conditional.value(QLatin1String("Switch")).toObject(), depth + 1);
            });
        }
        return std::make_shared<Conditional>();
    }
    return std::make_shared<Statement>();
}
} // namespace

std::shared_ptr<Statement> ReadJsonStatement(const QJsonValue& value)
{
    try {
        return ReadStatementAt(value, 0);
    } catch (const StatementNesting::TooDeep& fault) {
        // The message was stored through toStdString, which writes UTF-8, hence fromUtf8.
        JsonReading::Fail(QString::fromUtf8(fault.what()));
    }
}

std::shared_ptr<Enumeration> ReadJsonEnumeration(const QJsonArray& items, const QString& firstValue,
                                                 const QString& step)
{
    // Both texts are parsed before the loop, so a malformed start or step fails even for an empty
    // list. The 64-bit variables keep the arithmetic below in 64 bits: start 10 and step 5 give 20
    // for element 2.
    const int64_t first = JsonReading::StrictInt(firstValue, QStringLiteral("Initial_Value"));
    const int64_t increment = JsonReading::StrictInt(step, QStringLiteral("Inc"));
    auto associations = MakeSharedList<Association>();
    for (qsizetype k = 0; k < items.size(); ++k) {
        associations->append(std::make_shared<Association>(QString::number(first + k * increment),
                                                           JsonReading::ValueText(items.at(k))));
    }
    return std::make_shared<Enumeration>(associations);
}

std::shared_ptr<EnumerationConditional> ReadJsonEnumerationConditional(const QJsonObject& object)
{
    if (HasObject(object, "If")) {
        return Within(QStringLiteral("If"), [&]() -> std::shared_ptr<EnumerationConditional> {
            const QJsonObject ifObject = object.value(QLatin1String("If")).toObject();
            const QJsonObject condition = RequiredObject(ifObject, "Condition");
            auto conditionExpression = std::make_shared<Expression>(Required(condition, "Expression"));
            std::shared_ptr<Enumeration> thenOptions =
                ReadEnumerationBranch(RequiredObject(ifObject, "Then"));
            std::shared_ptr<Enumeration> elseOptions =
                ReadEnumerationBranch(RequiredObject(ifObject, "Else"));
            return std::make_shared<EnumerationIfConditional>(conditionExpression, thenOptions, elseOptions);
        });
    }
    if (HasObject(object, "Switch")) {
        return Within(QStringLiteral("Switch"), [&]() -> std::shared_ptr<EnumerationConditional> {
            const QJsonObject switchObject = object.value(QLatin1String("Switch")).toObject();
            const Expression selector(Required(switchObject, "Selector"));
            const int32_t first = JsonReading::StrictInt(Required(switchObject, "Initial_Value"),
                                                         QStringLiteral("Initial_Value"));
            const QJsonArray cases = RequiredArray(switchObject, "Cases");
            // Empty Cases are accepted here, unlike in ReadSwitch, because the default is a
            // separate empty statement and nothing is taken from the first case.
            auto caseList = MakeSharedList<EnumerationConditionalCase>();
            for (qsizetype k = 0; k < cases.size(); ++k) {
                const QJsonObject caseObject = cases.at(k).toObject();
                auto items = MakeSharedList<Association>();
                // Without an "Enumeration" array the case keeps its place and value with an empty
                // option list.
                const QJsonArray options = caseObject.value(QLatin1String("Enumeration")).toArray();
                for (qsizetype position = 0; position < options.size(); ++position) {
                    // Options count from 0 in each case, whatever its value: with Initial_Value 5,
                    // the case at position 1 has value "6" and options 0, 1, 2.
                    items->append(std::make_shared<Association>(
                        QString::number(position), JsonReading::ValueText(options.at(position))));
                }
                caseList->append(std::make_shared<EnumerationConditionalCase>(
                    CaseValue(first, k), EnumerationConditionalStatement(items)));
            }
            return std::make_shared<EnumerationSwitchConditional>(selector, EnumerationConditionalStatement(),
                                                                  caseList);
        });
    }
    return std::make_shared<EnumerationConditional>();
}
} // namespace JsonDeviceDescriptionParser
