// Option lists of enumerated registers and the decimal exponent of decimal-formatted registers: which
// enumeration applies (fixed, or chosen by an IF or a SWITCH over another register's cached value).
// Stateless; reads the current device and the value cache; callable from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QtCore/QString>

#include "model/Representations.h"
#include "model/SharedList.h"
#include "model/Statement.h"

namespace CRegistersLogicController {
/// The display texts of the register's enumeration, in description order; a new list, empty when the
/// register has none (or no register has the identifier). An enumeration whose choice cannot be
/// evaluated gives the empty list (logged).
SharedStringList GetOptionList(const QString& uniqueIdentifier, bool useStringRepresentation);

/// The enumeration an IF or SWITCH enumeration chooses now; null for anything else. A SWITCH whose
/// cases all miss gives an empty enumeration, not null. May throw CEvaluationError (logic only).
std::shared_ptr<Enumeration> ResolveEnumerationConditional(const EnumerationConditional* conditional);
/// The condition names its register before the first ">=", "<=" or "="; that register's cached value
/// (low 32 bits, -1 without a value) is VALUE of the condition's evaluation. May throw CEvaluationError.
std::shared_ptr<Enumeration> ChooseEnumerationByIf(const std::shared_ptr<Expression>& condition,
                                                   const std::shared_ptr<Enumeration>& thenOptions,
                                                   const std::shared_ptr<Enumeration>& elseOptions);
/// The selector text is a register identifier; the first case whose decimal value equals the low 32
/// bits of that register's cached value (-1 without a value) gives its options. A case value that is
/// not a decimal integer never matches.
std::shared_ptr<Enumeration> ChooseEnumerationBySwitch(const Expression& selector,
                                                       const SharedList<EnumerationConditionalCase>& cases);

/// The enumeration of a representation slot: the slot itself, the choice of a conditional, or null.
std::shared_ptr<Enumeration> RepresentationEnumeration(const std::shared_ptr<ComplexRepresentation>& slot);
std::shared_ptr<Enumeration> RepresentationEnumeration(const std::shared_ptr<StringRepresentation>& slot);

/// The number of decimals of a decimal-formatted register for the given value text (a decimal integer);
/// 0 without decimal formatting. kConversionError (with a message for the user) when the value text is
/// not an integer or the exponent cannot be evaluated.
[[nodiscard]] int GetDecimalExponent(const QString& uniqueIdentifier, const QString& valueText, int& exponent,
                                     QString* errorMessage = nullptr);

/// The decimals the formatting's exponent gives for value: the low 32 bits of its evaluation. May throw
/// CEvaluationError (logic only).
int32_t EvaluateDecimals(const DecimalFormatting& decimalFormatting, int64_t value);

struct TDecimalNumber
{
    double number = 0;
    int32_t decimals = 0;
};
/// A decimal-formatted text as a number, with the decimals the exponent gives for that number (truncated)
/// as VALUE; nullopt when the text is no number or the formatting has no exponent, and the text then
/// stays as it is. May throw CEvaluationError (logic only).
std::optional<TDecimalNumber> ReadDecimalNumber(const DecimalFormatting& decimalFormatting,
                                                const QString& text);
} // namespace CRegistersLogicController
