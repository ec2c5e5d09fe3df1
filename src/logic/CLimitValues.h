// Limit values (the bound a limit statement names) and set-value statements ("target = expression",
// stored in the value cache, then the target's after-write rule). Callable from any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "model/Statement.h"

namespace CRegistersLogicController {
/// The bound of a lower or upper limit statement; 0 when it names none or its evaluation fails.
int64_t GetLimitValue(const std::shared_ptr<Statement>& limit);
// The conditional parts of GetLimitValue; they throw CEvaluationError for a text that does not convert.
int64_t GetConditionalLimitValue(const Conditional& statement);
int64_t GetIfLimitValue(const IfConditional& statement);
int64_t GetSwitchLimitValue(const SwitchConditional& statement);
int64_t GetLimitBound(const Expression& limit);

/// Runs the statement once per rule chain. Throws CEvaluationError when its text does not convert:
/// nothing is stored then and the statement stays marked as run.
void RunSetValueStatement(const Expression& statement, int64_t value);
} // namespace CRegistersLogicController
