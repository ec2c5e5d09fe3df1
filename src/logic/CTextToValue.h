// Texts entered or chosen for a register back to the raw value that is cached and written: affixes,
// option or decimal representation, type conversion, reverse transformation; and the values that the
// components of composed numeric registers receive. Stateless; callable from any thread.
#pragma once

#include <cstdint>

#include <QtCore/QList>
#include <QtCore/QString>

#include "model/Register.h"
#include "model/RegisterIdentification.h"
#include "model/Representations.h"
#include "model/SharedList.h"

namespace CRegistersLogicController {
/// The raw value of the text for the register name; the empty text gives NoValue. kConversionError,
/// with the message for the user, when the register's conversion cannot read the text.
[[nodiscard]] int TextToValue(const QString& name, const QString& text, int64_t& value,
                              QString* errorMessage = nullptr);
/// The raw value of option `index` of the register's option list; NoValue outside the list.
int64_t ValueOfOption(const QString& uniqueIdentifier, int index);
/// The option list position of a raw value (the inverse of ValueOfOption); -1 when none has it.
int OptionIndexOfValue(const QString& uniqueIdentifier, int64_t value);
/// The register's reverse transformation applied to the value (the value itself without one).
[[nodiscard]] int ApplyReverseTransformation(const QString& name, int64_t value, int64_t& result,
                                             QString* errorMessage = nullptr);

/// For every composed virtual register of the list, the values of its components (the ones
/// GetCompositionRegisters gives, in that order): four digits of the register's value each, the first
/// component the rightmost four. values holds one value per list entry.
[[nodiscard]] int DecomposeVirtualValues(const SharedList<RegisterIdentification>& registers,
                                         const QList<int64_t>& values, QList<int64_t>& componentValues,
                                         QString* errorMessage = nullptr);

// Steps of the text path. ConvertTextToValue and the register form of ApplyReverseTransformation throw
// CEvaluationError for what cannot be read (register logic only).
int64_t ApplyReverseTransformation(const CRegister& reg, int64_t value);
/// Drops as many leading characters as the prefix has, and everything from the first suffix on.
QString StripAffixes(const CRegister& reg, const QString& text);
QString ParseComplexRepresentation(const CRegister& reg, const QString& text);
/// The value text of the first option shown as text (letter case ignored); empty when none.
QString FindEnumerationValue(const Enumeration& enumeration, const QString& text);
QString ParseDecimalFormatting(const DecimalFormatting& decimalFormatting, const QString& text);
int64_t ConvertTextToValue(const CRegister& reg, const QString& text);
/// Every "1" adds its power of two counted from the right; other characters count as 0.
int64_t ParseBinary(const QString& text);
/// NoValue for a text that is not a 64-bit integer or a magnitude of more than 10 digits.
int64_t EncodeBcd1(const QString& text);
int64_t EncodeBcd2(const QString& text);
} // namespace CRegistersLogicController
