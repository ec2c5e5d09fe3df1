/*
 * Evaluates the statements of the device description (expressions, IF, SWITCH and dependencies on
 * another register's limits) to 64-bit integers, where non-zero means true. EvaluateStatement
 * picks the evaluation by the statement's type, and the IF and SWITCH functions come back to it
 * for the branch they take. All expressions pass through EvaluateExpression, which uses either the
 * text evaluator or the expression parser, depending on the current device. IsSigned,
 * IsWithinLimits and EvaluateExpressionText turn an evaluation error into a logged 0, while the
 * Evaluate functions for statements let it through. ResolveExpression follows the same branches
 * but returns the chosen expression unevaluated.
 */
#include "logic/CStatementEvaluation.h"

#include <cmath>
#include <limits>

#include <QtCore/QLoggingCategory>
#include <QtCore/QStringView>

#include "logic/CEvaluationError.h"
#include "logic/CExpressionParser.h"
#include "logic/CRegisterLookup.h"
#include "model/CRegisterValueCache.h"
#include "model/Device.h"
#include "services/CConfigurationController.h"
#include "services/CLogController.h"

// The category starts at warning level, so the debug message about an expression that was not
// evaluated appears only when logging rules enable it.
Q_LOGGING_CATEGORY(lcStatementEvaluation, "orvalis.logic.statementevaluation", QtWarningMsg)

namespace CRegistersLogicController {
namespace {
bool IsNameCharacter(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Conditions are IF and SWITCH statements of the description: a text holding such a keyword as a word
// of its own is not evaluated. A name that merely contains the letters ("HR_WIFI_ENABLE") is a name.
bool HoldsConditionalWord(const QString& text)
{
    // The comparison is exact in letter case: "IF" counts as a keyword, "if" does not.
    static const QString kKeywords[] = {QStringLiteral("IF"), QStringLiteral("THEN"), QStringLiteral("ELSE"),
                                        QStringLiteral("SWITCH")};
    const qsizetype size = text.size();
    for (qsizetype start = 0; start < size;) {
        if (!IsNameCharacter(text.at(start))) {
            ++start;
            continue;
        }
        // Takes the longest run of name characters as one word, so "HR_WIFI_ENABLE" is compared
        // whole and the IF inside it is not seen.
        qsizetype end = start;
        while (end < size && IsNameCharacter(text.at(end))) {
            ++end;
        }
        const QStringView word = QStringView(text).mid(start, end - start);
        for (const QString& keyword : kKeywords) {
            if (word == keyword) {
                return true;
            }
        }
        start = end;
    }
    return false;
}

/// Adds 0.4 away from zero and cuts the fraction; what does not fit 64 bits gives the smallest value.
int64_t RoundResult(double result)
{
    if (std::isnan(result)) {
        return std::numeric_limits<int64_t>::min();
    }
    // The fraction must reach about 0.6 to move the number on: 2.7 becomes 3.1 and gives 3, 2.5
    // becomes 2.9 and gives 2, and -2.7 gives -3.
    const double moved = result < 0 ? result - 0.4 : result + 0.4;
    const double whole = std::trunc(moved);
    // The upper bound is 2^63 itself and is excluded, because the largest int64_t has no exact
    // double. Converting a double outside this range to int64_t is undefined, so infinities and
    // too large numbers must leave here.
    if (!(whole < 9223372036854775808.0 && whole >= -9223372036854775808.0)) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(whole);
}

bool UsesTextEvaluator(const Device& device)
{
    return device.HasRack() ||
           device.GetIdentification().GetDeviceIdentifier() == kTextEvaluatedDeviceIdentifier;
}

// For callers that need an answer and not an exception. The 0 of a failed evaluation then reads as
// false: a limit not met, a register not signed, a condition not fulfilled.
int64_t EvaluateOrZero(const Statement* statement, int64_t value)
{
    try {
        return EvaluateStatement(statement, value);
    } catch (const CEvaluationError& error) {
        CLogController::Log(error.Message());
        return 0;
    }
}
} // namespace

// The casts give null for a null statement, so a missing THEN, ELSE or default branch evaluates to
// 0, as does a statement of an unhandled type.
int64_t EvaluateStatement(const Statement* statement, int64_t value)
{
    if (const auto* dependency = dynamic_cast<const ExternalDependency*>(statement)) {
        if (dependency->GetName().isEmpty()) {
            return 0;
        }
        // A dependency asks whether value lies within the limits of the other register; that
        // register's own cached value is not what is tested here.
        return IsWithinLimits(dependency->GetRegister(), value) ? 1 : 0;
    }
    if (const auto* expression = dynamic_cast<const Expression*>(statement)) {
        return EvaluateExpression(*expression, value);
    }
    if (const auto* conditional = dynamic_cast<const Conditional*>(statement)) {
        return EvaluateConditional(conditional, value);
    }
    return 0;
}

int64_t EvaluateExpression(const Expression& expression, int64_t value)
{
    // One copy of the device serves the whole evaluation, so the choice of evaluator and the
    // register index below belong to the same device.
    const Device device = CConfigurationController::GetCurrentDevice();
    if (UsesTextEvaluator(device)) {
        return EvaluateTextExpression(expression, value);
    }
    // The parser path calculates in floating point: a double holds whole numbers exactly up to
    // 2^53, so a VALUE of 9007199254740993 becomes 9007199254740992.
    const double valueAsDouble = static_cast<double>(value);
    // VALUE is also the fallback result. A blank text, one with a conditional keyword or one that
    // cannot be evaluated gives value back, so as a condition it is true for any value other than
    // 0.
    double result = valueAsDouble;
    const QString text = expression.GetText();
    const QString trimmed = CTextExpressionEvaluator::TrimBlanks(text);
    if (!trimmed.isEmpty() && !HoldsConditionalWord(trimmed)) {
        const std::shared_ptr<const TRegisterIndex> index =
            RegisterIndexOf(device.GetDeviceRegisters().GetRegisters());
        // Names are resolved during the evaluation, not when the text is parsed, so a cached parse
        // still sees the present register values. Returning false from the lookup reports the name
        // as unknown.
        const auto evaluated =
            CExpressionParser::Cached(text)->Evaluate([&](const QString& name, long double& v) {
                // Registers come after TRUE, FALSE and VALUE and so replace them.
                const auto found = index->variables.constFind(name);
                if (found != index->variables.constEnd()) {
                    v = static_cast<long double>(GetValue(found.value()));
                    return true;
                }
                if (name == QLatin1String("VALUE")) {
                    v = valueAsDouble;
                    return true;
                }
                if (name == QLatin1String("TRUE") || name == QLatin1String("FALSE")) {
                    v = name == QLatin1String("TRUE") ? 1 : 0;
                    return true;
                }
                return false;
            });
        if (evaluated.ok) {
            result = static_cast<double>(evaluated.value);
        } else {
            qCDebug(lcStatementEvaluation) << "expression" << text << "not evaluated:" << evaluated.error;
        }
    }
    return RoundResult(result);
}

int64_t EvaluateConditional(const Conditional* statement, int64_t value)
{
    if (const auto* ifStatement = dynamic_cast<const IfConditional*>(statement)) {
        return EvaluateIfConditional(*ifStatement, value);
    }
    if (const auto* switchStatement = dynamic_cast<const SwitchConditional*>(statement)) {
        return EvaluateSwitchConditional(*switchStatement, value);
    }
    return 0;
}

int64_t EvaluateIfConditional(const IfConditional& statement, int64_t value)
{
    if (EvaluateExpression(statement.GetCondition(), value) != 0) {
        return EvaluateStatement(statement.GetThen(), value);
    }
    return EvaluateStatement(statement.GetElse(), value);
}

int64_t EvaluateSwitchConditional(const SwitchConditional& statement, int64_t value)
{
    // Cases are compared as text with the selector's decimal form: a selector of 7 matches "7" but
    // not "07". ResolveSwitchExpression below compares numbers instead.
    const QString selected = QString::number(EvaluateExpression(statement.GetSelector(), value));
    const SharedList<Case> cases = statement.GetCases();
    if (cases) {
        for (const std::shared_ptr<Case>& entry : std::as_const(*cases)) {
            if (entry && entry->GetValue().compare(selected, Qt::CaseInsensitive) == 0) {
                // The first matching case ends the search, even when its statement is missing and
                // evaluates to 0; the default serves only when no case matches.
                return EvaluateStatement(entry->GetStatement(), value);
            }
        }
    }
    return EvaluateStatement(statement.GetDefault(), value);
}

bool EvaluateExpressionText(const QString& text)
{
    // The text is evaluated with 0 as VALUE, so on the parser path a blank text gives 0 and
    // therefore false.
    const Expression expression(text);
    return EvaluateOrZero(&expression, 0) != 0;
}

// Makes the statement for one numbered instance by replacing each "_X" in the expression texts:
// with index 3, "HR_X>0" becomes "HR_3>0". The branches of an IF and the default of a SWITCH are
// instantiated recursively. New objects are built, so the statement of the description keeps its
// placeholder for the next index.
std::shared_ptr<Statement> InstantiateStatement(const std::shared_ptr<Statement>& statement, uint8_t index)
{
    const QString suffix = QStringLiteral("_%1").arg(index);
    auto instantiate = [&suffix](const QString& text) {
        return QString(text).replace(QLatin1String("_X"), suffix);
    };
    if (const auto expression = std::dynamic_pointer_cast<Expression>(statement)) {
        return std::make_shared<Expression>(instantiate(expression->GetText()));
    }
    if (const auto ifStatement = std::dynamic_pointer_cast<IfConditional>(statement)) {
        return std::make_shared<IfConditional>(Expression(instantiate(ifStatement->GetCondition().GetText())),
                                               InstantiateStatement(ifStatement->GetThen(), index),
                                               InstantiateStatement(ifStatement->GetElse(), index));
    }
    if (const auto switchStatement = std::dynamic_pointer_cast<SwitchConditional>(statement)) {
        return std::make_shared<SwitchConditional>(
            Expression(instantiate(switchStatement->GetSelector().GetText())),
            InstantiateStatement(switchStatement->GetDefault(), index), switchStatement->GetCases());
    }
    // Other types, and null, come back as the same object, shared with the caller's statement.
    return statement;
}

bool IsSigned(const CRegister& reg)
{
    const std::shared_ptr<RegisterInformation> information = reg.GetInformation();
    const std::shared_ptr<Statement> signedStatement = information ? information->GetSigned() : nullptr;
    // Without a statement that can be evaluated a register counts as signed. A statement whose
    // evaluation fails gives 0 and so makes it unsigned.
    if (!IsEvaluable(signedStatement)) {
        return true;
    }
    return EvaluateOrZero(signedStatement.get(), 0) != 0;
}

// The limits are conditions on VALUE, not bare numbers: value is inside when each evaluable limit
// gives non-zero. A limit that is missing or of another type sets no bound, and one whose
// evaluation fails counts as not met.
bool IsWithinLimits(const QString& uniqueIdentifier, int64_t value)
{
    const Range range = FindRegister(uniqueIdentifier)->GetConstraints().GetRange();
    const std::shared_ptr<Statement> lower = range.GetLowerLimit();
    if (IsEvaluable(lower) && EvaluateOrZero(lower.get(), value) == 0) {
        return false;
    }
    const std::shared_ptr<Statement> upper = range.GetUpperLimit();
    if (IsEvaluable(upper)) {
        return EvaluateOrZero(upper.get(), value) != 0;
    }
    return true;
}

TTextEvaluationContext CurrentTextEvaluationContext()
{
    // Hands the text evaluator functions instead of values, so a register or channel limit is read
    // when the evaluator asks for it.
    return TTextEvaluationContext{[](const QString& id) { return GetValue(id); },
                                  [](bool lower) { return ChannelLimitBound(lower); }};
}

int64_t EvaluateTextExpression(const Expression& expression, int64_t value)
{
    return CTextExpressionEvaluator::Evaluate(expression.GetText(), value, CurrentTextEvaluationContext());
}

// A null pointer gives false, so callers may test a missing statement directly. Dependencies are
// not in the list, although EvaluateStatement handles them.
bool IsEvaluable(const Statement* statement)
{
    return dynamic_cast<const Expression*>(statement) != nullptr ||
           dynamic_cast<const IfConditional*>(statement) != nullptr ||
           dynamic_cast<const SwitchConditional*>(statement) != nullptr;
}

// Follows nested IF and SWITCH statements down to one expression and returns that object itself,
// not a copy. Null means that the path taken ends without an expression.
std::shared_ptr<Expression> ResolveExpression(const std::shared_ptr<Statement>& statement)
{
    if (auto expression = std::dynamic_pointer_cast<Expression>(statement)) {
        return expression;
    }
    if (const auto ifStatement = std::dynamic_pointer_cast<IfConditional>(statement)) {
        // No value is being tested here, so conditions and selectors are evaluated with 0 as
        // VALUE; only registers and constants can steer the choice.
        const bool taken = EvaluateExpression(ifStatement->GetCondition(), 0) != 0;
        return ResolveExpression(taken ? ifStatement->GetThen() : ifStatement->GetElse());
    }
    if (const auto switchStatement = std::dynamic_pointer_cast<SwitchConditional>(statement)) {
        return ResolveSwitchExpression(*switchStatement);
    }
    return nullptr;
}

std::shared_ptr<Expression> ResolveSwitchExpression(const SwitchConditional& statement)
{
    const int64_t selected = EvaluateExpression(statement.GetSelector(), 0);
    const SharedList<Case> cases = statement.GetCases();
    if (cases) {
        for (const std::shared_ptr<Case>& entry : std::as_const(*cases)) {
            // The case text is converted to a number before the comparison, unlike in
            // EvaluateSwitchConditional.
            if (entry && CTextExpressionEvaluator::ToInt64(entry->GetValue()) == selected) {
                return ResolveExpression(entry->GetStatement());
            }
        }
    }
    return ResolveExpression(statement.GetDefault());
}

// Gives the text of the first channel's lower or upper limit for the text evaluator. The two ways
// of having no bound differ: without a first channel it throws, while a channel whose limit leads
// to no expression gives nullopt.
std::optional<QString> ChannelLimitBound(bool lower)
{
    const SharedList<CChannel> channels =
        CConfigurationController::GetCurrentDevice().GetLocalModules().GetModules();
    if (!channels || channels->isEmpty() || !channels->constFirst()) {
        throw CEvaluationError(QStringLiteral("List index out of bounds (0)"));
    }
    const Range range = channels->constFirst()->GetConstraints().GetRange();
    const std::shared_ptr<Expression> limit =
        ResolveExpression(lower ? range.GetLowerLimit() : range.GetUpperLimit());
    if (!limit) {
        return std::nullopt;
    }
    return CTextExpressionEvaluator::ChannelBoundText(limit->GetText());
}
} // namespace CRegistersLogicController
