/*
 * Finds the integer bound that a limit statement names and runs set-value statements. Limit
 * statements may nest: LimitValueOf picks the conditional or expression handler, and the
 * conditional handlers call it again for the chosen branch until an expression yields the bound.
 * Evaluation errors travel up that recursion and become 0 in GetLimitValue, whereas
 * RunSetValueStatement lets them through.
 */
#include "logic/CLimitValues.h"

#include "logic/CAfterRules.h"
#include "logic/CEvaluationError.h"
#include "logic/CRegisterLookup.h"
#include "logic/CStatementEvaluation.h"
#include "logic/CTextExpressionEvaluator.h"
#include "model/CRegisterValueCache.h"

namespace CRegistersLogicController {
namespace {
// A null statement fails both casts and gives 0, which covers an absent else or default branch.
int64_t LimitValueOf(const std::shared_ptr<Statement>& statement)
{
    if (const auto conditional = std::dynamic_pointer_cast<Conditional>(statement)) {
        return GetConditionalLimitValue(*conditional);
    }
    if (const auto expression = std::dynamic_pointer_cast<Expression>(statement)) {
        return GetLimitBound(*expression);
    }
    return 0;
}
} // namespace

int64_t GetLimitValue(const std::shared_ptr<Statement>& limit)
{
    try {
        return LimitValueOf(limit);
    } catch (const CEvaluationError&) {
        return 0;
    }
}

int64_t GetConditionalLimitValue(const Conditional& statement)
{
    if (const auto* ifStatement = dynamic_cast<const IfConditional*>(&statement)) {
        return GetIfLimitValue(*ifStatement);
    }
    if (const auto* switchStatement = dynamic_cast<const SwitchConditional*>(&statement)) {
        return GetSwitchLimitValue(*switchStatement);
    }
    return 0;
}

int64_t GetIfLimitValue(const IfConditional& statement)
{
    const bool taken = EvaluateExpression(statement.GetCondition(), 0) != 0;
    return LimitValueOf(taken ? statement.GetThen() : statement.GetElse());
}

int64_t GetSwitchLimitValue(const SwitchConditional& statement)
{
    // Case values are texts here: "01" does not match the selector 1.
    const QString selected = QString::number(EvaluateExpression(statement.GetSelector(), 0));
    const SharedList<Case> cases = statement.GetCases();
    if (cases) {
        for (const std::shared_ptr<Case>& entry : std::as_const(*cases)) {
            // The first matching case wins; null entries are skipped.
            if (entry && entry->GetValue().compare(selected, Qt::CaseInsensitive) == 0) {
                return LimitValueOf(entry->GetStatement());
            }
        }
    }
    return LimitValueOf(statement.GetDefault());
}

int64_t GetLimitBound(const Expression& limit)
{
    return CTextExpressionEvaluator::LimitBound(limit.GetText(), CurrentTextEvaluationContext());
}

void RunSetValueStatement(const Expression& statement, int64_t value)
{
    const QString text = statement.GetText();
    // The mark is set before anything is evaluated, so a rule chain that leads back to the same
    // text ends here.
    if (!AddRuleChanged(text)) {
        return;
    }
    const CTextExpressionEvaluator::TSetValue result =
        CTextExpressionEvaluator::ComputeSetValue(text, value, CurrentTextEvaluationContext());
    // Must precede the rule, which is given the value read back from the cache, not result.value.
    SetValue(result.target, result.value);
    const std::shared_ptr<AfterWriteRule> rule =
        FindRegister(result.target)->GetSpecialDependency().GetAfterWriteRule();
    RunAfterWriteRuleChained(rule, GetValue(result.target));
}
} // namespace CRegistersLogicController
