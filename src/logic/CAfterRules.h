// Rules run after a device was read and after a register was written: their set-value statements,
// chosen through IF and SWITCH conditionals, each run at most once per chain. Callable from any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "model/Rules.h"
#include "model/Statement.h"

namespace CRegistersLogicController {
/// True when the rule ran to its end; false when a statement's text did not convert, which ends the
/// rule and its chain there (the message goes to the log).
bool RunAfterReadRule(const AfterReadRule& rule, int64_t value);
/// As RunAfterReadRule; clear empties the list of statements already run first.
bool RunAfterWriteRule(const std::shared_ptr<AfterWriteRule>& rule, int64_t value, bool clear);

// The chain's steps. They throw CEvaluationError on a text that does not convert.
bool RunSetValueList(const SharedList<Statement>& list, int64_t value);
void RunConditionalRule(const Conditional& statement, int64_t value);
void RunIfRule(const IfConditional& statement, int64_t value);
void RunSwitchRule(const SwitchConditional& statement, int64_t value);
/// The after-write rule of a register set inside a chain: the list of statements run is kept.
void RunAfterWriteRuleChained(const std::shared_ptr<AfterWriteRule>& rule, int64_t value);
} // namespace CRegistersLogicController
