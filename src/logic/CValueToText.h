// Cached raw register values to the texts the screens show: transformation, type conversion, option or
// decimal representation, affixes. Stateless; reads the current device and the value cache (and resets a
// value that is no option, see GetOptionIndexText); callable from any thread.
#pragma once

#include <cstdint>

#include <QtCore/QString>

#include "model/Register.h"
#include "model/Representations.h"

namespace CRegistersLogicController {
/// The text of the register's cached value; empty without a value. useStringRepresentation takes the
/// options of the string representation; asOptionIndex gives the position among the options instead.
/// An expression of the register that cannot be evaluated gives the empty text (logged).
QString GetDisplayText(const QString& name, bool useStringRepresentation, bool asOptionIndex);
/// The same for a value stored with storedDecimals decimals, rescaled to the register's current ones.
QString GetDisplayTextWithDecimals(int storedDecimals, const QString& name, bool useStringRepresentation,
                                   bool asOptionIndex);

// Steps of the display path. They may throw CEvaluationError (register logic only).
int64_t ApplyTransformation(const CRegister& reg, int64_t value);
QString ConvertValueToText(const CRegister& reg, int64_t value);
QString ApplyStringRepresentation(const CRegister& reg, const QString& text);
QString ApplyComplexRepresentation(const CRegister& reg, const QString& text, int storedDecimals,
                                   bool rescale);
/// The position of the text among the option values; "0" when it is none, and then the cached value of
/// name becomes 0 so that the value matches the first option shown.
QString GetOptionIndexText(const CRegister& reg, const QString& text, const QString& name);
/// The representation whose value text is spelled exactly as valueText; empty when none.
QString FindRepresentation(const Enumeration& enumeration, const QString& valueText);
QString ApplyDecimalFormatting(const DecimalFormatting& decimalFormatting, const QString& text,
                               int storedDecimals, bool rescale);
QString AddAffixes(const CRegister& reg, const QString& text);

/// Digits 0-9 then A-Z, at least minimumDigits of them (value 0 gives only the padding).
QString FormatUnsignedInBase(uint32_t value, int minimumDigits, int base);
/// Sign digit, an ignored digit, then 10 digits: of the hexadecimal text (BCD1) or decimal text (BCD2).
int64_t DecodeBcd1(int64_t raw);
int64_t DecodeBcd2(int64_t raw);
} // namespace CRegistersLogicController
