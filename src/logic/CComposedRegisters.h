// Virtual registers composed of other registers: texts spread over 16-bit components (IP and MAC
// addresses, network names, other texts) and numbers whose decimal digits the components hold side by
// side. Reads and writes the value cache; stateless otherwise; callable from any thread.
#pragma once

#include <QtCore/QString>

#include "model/Register.h"

namespace CRegistersLogicController {
/// The devices keep a composed text in a buffer of this many bytes.
inline constexpr int kComposedTextMaxBytes = 40;

/// The composed text of a register whose components hold a text; a UTF8 or plain text ends at its first
/// zero byte. With noDefaultText false, a UTF8 or plain text whose components are all zero shows the
/// default network name "Q40M12".
QString GetComposedText(const CRegister& reg, bool noDefaultText);
/// Splits the text into the components and caches them. A text is cut to the bytes its components hold
/// (two each, at most kComposedTextMaxBytes) once encoded, never inside a character; components the text
/// does not reach get 0. kConversionError when an IPV4 part is not an integer (then
/// nothing is stored).
[[nodiscard]] int SetComposedText(const QString& name, const QString& text, QString* errorMessage = nullptr);

/// Whether SetComposedText keeps the text as it is: a plain text holds one byte a character, so every
/// character needs an 8-bit code (else it would reach the device as "?"). When not, errorMessage says
/// so in the program's language, naming the register and the characters. Other formats: true.
bool ComposedTextFits(const QString& name, const QString& text, QString* errorMessage = nullptr);

/// Caches the composed number of a numeric composed register (the last component gives the leftmost
/// digits); 0 when it would have 10 or more digits. Other registers are left alone.
void ComposeValue(const QString& name);
/// The same on the components' unsigned 32-bit values; 0 beyond 10 digits.
void ComposeValueUnsigned(const QString& name);

/// The Format text of a virtual register; empty for any other register.
QString GetVirtualFormat(const QString& name);

/// The digits 0 to 9 of the text in order, after `count` copies of padCharacter (none when count < 1).
QString KeepDigitsAndPad(const QString& text, QChar padCharacter, int count);
} // namespace CRegistersLogicController
