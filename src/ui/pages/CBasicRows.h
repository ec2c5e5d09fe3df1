// What the rows of the basic page are and what they report, decided without a window: the kind of row
// for a register's option count, its panel height, the key filter of its edit, and the raw values of an
// option position or a typed text. Main thread (reads the current device and the value cache).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QtCore/QChar>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "model/RegisterIdentification.h"

class CRegister;

namespace CBasicRows {
/// A numeric edit takes this many typed characters; the text the program shows is never cut.
inline constexpr int kTypingLimit = 8;

/// Where the rows report: a value the user chose or typed, or the text of a text-mode edit. Each
/// answers false when it refused what was reported.
struct TRowSink
{
    std::function<bool(const std::shared_ptr<RegisterIdentification>& row, int64_t value)> value;
    std::function<bool(const std::shared_ptr<RegisterIdentification>& row, const QString& text)> text;
};

enum class TRowKind
{
    Edit,        ///< no option: a numeric or text edit, right column
    RadioButton, ///< one to four options: an option group, left column
    Cbb,         ///< five or more options: a combo, right column
};

inline constexpr int kEditRowHeight = 70;
inline constexpr int kOptionHeight = 30;
inline constexpr int kDropDownLimit = 300;
inline constexpr int kDropDownStep = 50;

TRowKind KindForOptionCount(qsizetype options);
/// The height of a row's panel: 70 for edits and combos, 30 and 30 per option for option groups.
int PanelHeight(TRowKind kind, qsizetype options);
/// The drop-down height of a combo after adding items to one of designHeight: 50 more per item while
/// it is below 300.
int DropDownHeight(int designHeight, qsizetype items);
/// Text mode: a virtual register whose value is the text composed of its components.
bool IsTextMode(const CRegister& reg);

/// The key that reaches a basic edit holding text, or the bell character: as in a list row's edit.
/// Numeric: digits, "-", the decimal separator, copy, paste, backspace, one "-" and one separator at
/// most. Text: any key but quotes, "?", brackets and backslash, one "-" and one "," at most.
/// valueType: the list row's value editor of the register (CRegisterRows::ChooseRowSettings).
QChar FilterKey(QChar key, const QString& text, bool textMode, int valueType, QChar decimalSeparator);
/// How many characters may be typed: 8 for a number, as a list row of the register for a text.
int TypingLimit(const CRegister& reg, bool textMode);

/// The position of the item whose text is shown for the register's value, or -1.
int PositionOfText(const QStringList& items, const QString& shownText);
/// The raw value of the option at a position of the register's option list (the same order as the
/// items shown); nothing for a position outside the list or an option that does not convert.
std::optional<int64_t> OptionValue(const QString& uniqueIdentifier, int position);
/// The raw value of a text typed for the register, read with the register's own format (so "12" on a
/// register of one decimal is 12.0); an empty text counts as "0"; nothing when the text is no number.
std::optional<int64_t> TypedValue(const QString& uniqueIdentifier, const QString& text);
/// The message of a refused value: text 201 for no value, else text 200 with the register's quoted
/// translated name (and mnemonic) and the cached value that stays.
QString RefusalMessage(const QString& uniqueIdentifier, int64_t value);
} // namespace CBasicRows
