// Reading and writing the numbers of the register conversions. Integers and hexadecimal texts have one
// fixed form; numbers with decimals use the decimal separator of the user's locale (UserLocale), without
// thousands separators. Pure functions; callable from any thread.
#pragma once

#include <cstdint>

#include <QtCore/QString>

namespace CNumberText {
/// The decimal separator of the user's locale.
QString DecimalSeparator();

/// Optional leading blanks, an optional sign and decimal digits, nothing after them.
bool TryReadInt64(const QString& text, int64_t& value);
bool TryReadInt32(const QString& text, int32_t& value);
/// Hexadecimal digits only (either case), at most 16 significant ones; 16 digits wrap into the sign,
/// so FFFFFFFFFFFFFFFF reads as -1.
bool TryReadHex64(const QString& text, int64_t& value);

/// A number with the locale's decimal separator: blanks around it, an optional sign, digits with at most
/// one separator, an optional exponent (E or e). False for anything else or a number beyond double range.
bool TryReadFloat(const QString& text, double& value);

/// The general form with 15 significant digits: plain digits when the number has at most 15 digits
/// before the separator and is at least 0.00001 in magnitude, else scientific ("1E15", "1.5E-7").
QString FormatGeneral(double value);
/// Exactly `decimals` decimals (none when 0 or less), rounded half away from zero on the number's
/// 15-digit decimal form, so 2.675 gives 2.68; no thousands separator.
QString FormatFixed(double value, int decimals);

/// The value truncated toward zero, limited to the 64-bit range (NaN gives 0).
int64_t TruncateToInt64(double value);
} // namespace CNumberText
