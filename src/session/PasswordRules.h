// Device password texts: the four-digit form passwords are compared in, the rules a new device
// password must meet and the tip that states its length. Pure functions, any thread.
#pragma once

#include <optional>

#include <QtCore/QString>

namespace PasswordRules {
inline constexpr int kRulesMet = 0;
inline constexpr int kRuleEmpty = 1;
inline constexpr int kRuleTooShort = 2;
inline constexpr int kRuleRepeated = 6;
inline constexpr int kRuleAscending = 7;
inline constexpr int kRuleDescending = 8;

/// The entry as a decimal integer formatted with at least four digits ("%.04d": "7" gives "0007");
/// nothing when the entry is not a 32-bit decimal integer (empty, letters).
std::optional<QString> FormatPassword(const QString& entry);

/// The first rule the password breaks, as a rule code; kRulesMet when it breaks none.
int CheckPasswordRules(const QString& password);

/// The tip on the password's length in the current language: "It has 4 to 6 digits.", or one number
/// when both bounds are equal ("It has 4 digits.").
QString LengthRuleText(int minimum, int maximum);
} // namespace PasswordRules
