// Evaluation of the descriptions' statement trees against the current device and the value cache:
// expressions go to the expression parser, or to the text evaluator for rack devices and device 0x520.
// Stateless apart from the shared parse cache; callable from any thread.
//
// Errors: a parser error gives VALUE (rounded). The text evaluator's conversion error (CEvaluationError)
// passes through EvaluateExpression/EvaluateStatement and the Resolve functions to logic callers; the
// checks that other units call (IsSigned, IsWithinLimits, EvaluateExpressionText) log it and count the
// failed evaluation as 0.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QtCore/QString>

#include "logic/CTextExpressionEvaluator.h"
#include "model/Register.h"
#include "model/Statement.h"

namespace CRegistersLogicController {
/// Device identifier whose descriptions are evaluated by the text evaluator even without a rack.
inline constexpr uint16_t kTextEvaluatedDeviceIdentifier = 0x520;

int64_t EvaluateStatement(const Statement* statement, int64_t value);
inline int64_t EvaluateStatement(const std::shared_ptr<Statement>& statement, int64_t value)
{
    return EvaluateStatement(statement.get(), value);
}
int64_t EvaluateExpression(const Expression& expression, int64_t value);
int64_t EvaluateConditional(const Conditional* statement, int64_t value);
int64_t EvaluateIfConditional(const IfConditional& statement, int64_t value);
int64_t EvaluateSwitchConditional(const SwitchConditional& statement, int64_t value);
/// The protection condition of an interface screen: true when the text evaluates (VALUE 0) to non-zero.
bool EvaluateExpressionText(const QString& text);

/// The copy of a template for one instance: every "_X" of its texts becomes "_<index>". Switch cases,
/// empty statements and external dependencies are shared with the template.
std::shared_ptr<Statement> InstantiateStatement(const std::shared_ptr<Statement>& statement, uint8_t index);

bool IsSigned(const CRegister& reg);
/// Whether the value satisfies the register's lower and upper limit conditions (absent ones hold).
bool IsWithinLimits(const QString& uniqueIdentifier, int64_t value);

// The text evaluator on the current device and value cache.
TTextEvaluationContext CurrentTextEvaluationContext();
int64_t EvaluateTextExpression(const Expression& expression, int64_t value);
/// True for an Expression, an IfConditional or a SwitchConditional; false for null or an empty statement.
bool IsEvaluable(const Statement* statement);
inline bool IsEvaluable(const std::shared_ptr<Statement>& statement) { return IsEvaluable(statement.get()); }
/// The Expression a statement comes to when its conditionals are followed with VALUE 0; null when none.
std::shared_ptr<Expression> ResolveExpression(const std::shared_ptr<Statement>& statement);
std::shared_ptr<Expression> ResolveSwitchExpression(const SwitchConditional& statement);
/// The bound text of the current device's first channel limit; nullopt when that limit has no
/// expression. Throws CEvaluationError when the device has no channel.
std::optional<QString> ChannelLimitBound(bool lower);
} // namespace CRegistersLogicController
