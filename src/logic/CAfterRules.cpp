/*
 * Runs the statements attached to reads and writes. The two entry points take the list from the
 * rule, treat a missing or empty one as success and pass it to RunSetValueList, which hands the
 * statements to RunStatement one by one. An IF or SWITCH picks a branch there and comes back to
 * RunStatement, so conditionals can nest. A CEvaluationError from any depth ends the run and is
 * caught in RunReported; RunAfterWriteRuleChained has no catch, so its errors go on to its caller.
 */
#include "logic/CAfterRules.h"

#include "logic/CEvaluationError.h"
#include "logic/CLimitValues.h"
#include "logic/CStatementEvaluation.h"
#include "model/CRegisterValueCache.h"
#include "services/CLogController.h"

namespace CRegistersLogicController {
namespace {
/// Runs a set-value statement or follows a conditional; false for any other statement.
bool RunStatement(const std::shared_ptr<Statement>& statement, int64_t value)
{
    if (const auto expression = std::dynamic_pointer_cast<Expression>(statement)) {
        RunSetValueStatement(*expression, value);
        return true;
    }
    if (const auto conditional = std::dynamic_pointer_cast<Conditional>(statement)) {
        RunConditionalRule(*conditional, value);
        return true;
    }
    return false;
}

// Nothing is rolled back on failure: statements that ran before the failing one keep their effect.
bool RunReported(const SharedList<Statement>& list, int64_t value)
{
    try {
        RunSetValueList(list, value);
        return true;
    } catch (const CEvaluationError& error) {
        CLogController::Log(error.Message());
        return false;
    }
}
} // namespace

bool RunAfterReadRule(const AfterReadRule& rule, int64_t value)
{
    const SharedList<Statement> list = rule.GetSetValueList();
    if (!list || list->isEmpty()) {
        return true;
    }
    return RunReported(list, value);
}

bool RunAfterWriteRule(const std::shared_ptr<AfterWriteRule>& rule, int64_t value, bool clear)
{
    // Comes before the look at the list, so the clearing happens even for a null rule or an empty
    // list.
    if (clear) {
        ClearRulesChanged();
    }
    const SharedList<Statement> list = rule ? rule->GetSetValueList() : nullptr;
    if (!list || list->isEmpty()) {
        return true;
    }
    return RunReported(list, value);
}

void RunAfterWriteRuleChained(const std::shared_ptr<AfterWriteRule>& rule, int64_t value)
{
    const SharedList<Statement> list = rule ? rule->GetSetValueList() : nullptr;
    if (list && !list->isEmpty()) {
        RunSetValueList(list, value);
    }
}

bool RunSetValueList(const SharedList<Statement>& list, int64_t value)
{
    if (!list) {
        return true;
    }
    // A copy: a rule may add module registers while it runs, never statements, but stay safe.
    const QList<std::shared_ptr<Statement>> statements = *list;
    for (const std::shared_ptr<Statement>& statement : statements) {
        // The result is dropped: a null statement or one of another kind is passed over and the
        // list goes on.
        RunStatement(statement, value);
    }
    return true;
}

void RunConditionalRule(const Conditional& statement, int64_t value)
{
    if (const auto* ifStatement = dynamic_cast<const IfConditional*>(&statement)) {
        RunIfRule(*ifStatement, value);
    } else if (const auto* switchStatement = dynamic_cast<const SwitchConditional*>(&statement)) {
        RunSwitchRule(*switchStatement, value);
    }
}

void RunIfRule(const IfConditional& statement, int64_t value)
{
    // Any nonzero result, negative ones included, takes the THEN branch. A null branch fails both
    // casts in RunStatement, so nothing runs.
    const bool taken = EvaluateExpression(statement.GetCondition(), value) != 0;
    RunStatement(taken ? statement.GetThen() : statement.GetElse(), value);
}

void RunSwitchRule(const SwitchConditional& statement, int64_t value)
{
    // The selector sees VALUE 0, not the rule's value.
    const QString selected = QString::number(EvaluateExpression(statement.GetSelector(), 0));
    const SharedList<Case> cases = statement.GetCases();
    if (cases) {
        for (const std::shared_ptr<Case>& entry : std::as_const(*cases)) {
            // The match is on text, so a selector of 5 finds the case "5" but not "05". A matching
            // case whose statement RunStatement does not handle does not end the search; later
            // cases, then the default, still get their turn.
            if (entry && entry->GetValue().compare(selected, Qt::CaseInsensitive) == 0 &&
                RunStatement(entry->GetStatement(), value)) {
                return;
            }
        }
    }
    RunStatement(statement.GetDefault(), value);
}
} // namespace CRegistersLogicController
