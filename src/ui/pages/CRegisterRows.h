// What a register row of a list page shows and which value editor it gets, decided from the
// register's description and the value cache without any window. Main thread or worker alike:
// reads the current device and the value cache only.
#pragma once

#include <cstdint>
#include <memory>

#include <QtCore/QChar>
#include <QtCore/QFlags>
#include <QtCore/qnamespace.h>
#include <QtCore/QString>

class CRegister;
class RegisterInformation;

namespace CRegisterRows {
/// The value editors of a row.
inline constexpr int kValuePlain = 0;
inline constexpr int kValueIpv4 = 1;
inline constexpr int kValueHour = 3;
inline constexpr int kValueUrl = 4;
/// Option positions above this are out of the option list's range.
inline constexpr int kLastOptionIndex = 30;
/// A plain value edit takes this many typed characters; an address 15; a file register's path 50; a
/// composed text what its registers hold. The limits are for typing: a value the program shows is never
/// cut to them.
inline constexpr int kPlainMaxLength = 8;
inline constexpr int kIpv4MaxLength = 15;
inline constexpr int kFileMaxLength = 50;

/// How a row is made: the constructor arguments of the row and what the creator shows on it.
struct TRowSettings
{
    bool hasOptions = false;
    bool textRegister = false;
    int valueType = kValuePlain;
    bool hideText = false;
    int maxLength = kPlainMaxLength;
    bool file = false;
};

/// The settings of a register's row; hasOptions when its option list is not empty. The tests apply
/// in order, so "URL" wins over "IPV4"; a file register takes a path of up to 50 characters. A secret
/// register's value edit is masked, with the show/hide eye, as a hidden text is.
TRowSettings ChooseRowSettings(const CRegister& reg, bool hasOptions, bool secret = false);

/// A password is never shown or printed in the clear: the current device's (and its modules') password
/// and session registers, and texts the descriptions hide.
bool IsSecretRegister(const QString& uniqueIdentifier, const std::shared_ptr<RegisterInformation>& information);

/// The slot digit after "_EXT_MOD_" in an identifier; -1 without that marker or without a digit.
int SlotOfIdentifier(const QString& uniqueIdentifier);
/// The character of a slot's badge: a numbered slot mark (slot 1: a circled one).
QChar SlotBadge(int slot);
/// A favourite page's caption of a module register copy: the name followed by " (Slot n)".
QString FavoriteCaption(const QString& translatedName, const QString& uniqueIdentifier);

/// The option position text of GetDisplayText read as an index: an empty text counts as 0; any
/// text that is no whole number counts as -1 (out of range).
int OptionIndexOfText(const QString& text);
bool IsOptionIndexInRange(int index);
/// The log line of an option position out of range.
QString OptionIndexErrorLine(const QString& uniqueIdentifier, const QString& indexText);

/// The caret position of a value edit after filling: before the first "," (else the first ".")
/// when the caret is at 0; otherwise where it is.
int CaretAfterFill(const QString& text, int caret);

// Keys typed into a value edit (the bell character refuses a key).
inline constexpr QChar kRefusedKey = QChar(7);
inline constexpr QChar kCopyKey = QChar(3);
inline constexpr QChar kPasteKey = QChar(22);
inline constexpr QChar kBackspaceKey = QChar(8);

/// The key that reaches a value edit holding text, or kRefusedKey.
QChar FilterValueKey(QChar key, const QString& text, bool textRegister, int valueType,
                     QChar decimalSeparator);
/// The key that reaches a time editor: digits only.
QChar FilterTimeKey(QChar key);
/// One minus at the front when the text began with one, none elsewhere.
QString NormaliseMinus(const QString& text);
/// Whether the typing limit of the register's edit counts UTF-8 bytes: a composed text the device keeps
/// in UTF-8, whose registers hold bytes, not characters.
bool TypingCountsBytes(const QString& uniqueIdentifier);
/// The part of `inserted` that typing may add to `text` with `selected` of it replaced without passing
/// the limit, counted in characters or (inBytes) in UTF-8 bytes and then never cutting a character;
/// empty when there is no room.
QString FitTypingLimit(const QString& inserted, const QString& text, const QString& selected, int limit,
                       bool inBytes);
/// Four dot-separated decimal parts, each 0 to 255.
bool IsIpv4Address(const QString& text);
} // namespace CRegisterRows
