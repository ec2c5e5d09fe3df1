// Texts by number in the four languages, read once from the "*.ksl" files of the strings folder.
// Loaded on the main thread before any worker starts; read-only (and lock-free) afterwards.
#pragma once

#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace StringsList {
/// A text number; 0 names no text. Callers pass plain numbers.
using String = int;
} // namespace StringsList

namespace CTranslationController {
inline constexpr int kLanguageCount = 4; // 0 Portuguese (base), 1 English, 2 Spanish, 3 French
inline constexpr int kTextLabelValue = 3873;

/// Reads every translation file of the strings folder beside the program.
void LoadTranslations();
/// The same from another folder (tests, tools). Tables of a language are replaced as a whole by a
/// later file of that language. A file whose "language" is not a whole number is left out with a
/// log line; other numbers than 0 to 3 and unreadable files are passed over silently.
void LoadTranslationsFrom(const QString& folder);
/// Empties all tables (tests).
void ClearTranslations();

/// The text of that number in the current language (the LANGUAGE preference); empty when unknown.
QString GetText(StringsList::String number);
/// The text in the current language when it is known in any language, else the text itself; the exact
/// text "off" is looked up as "oFF".
QString Translate(const QString& text);
/// The text in language 0 when it is known in any language, else the text itself.
QString TranslateToBaseLanguage(const QString& text);
/// "label: value" as the current language writes it (French sets a no-break space before the colon).
QString LabelValue(const QString& label, const QString& value);
/// "label:" as the current language writes a caption before its value.
QString Label(const QString& label);
/// The locale of a program language (0 pt_BR, 1 en, 2 es, 3 fr); English for any other number.
QLocale LanguageLocale(int language);

// Inner operations.
QString StringsFolder(); // with a trailing separator
QStringList FindTranslationFiles(const QString& folder);
QStringList ListTranslationFiles(const QStringList& paths);
QString GetTextInLanguage(StringsList::String number, int language);
/// Upper-case match; the first match in language 0, overridden by every match of languages 1, 2 and 3
/// in that order; 0 when nothing matches.
StringsList::String FindTextNumber(const QString& text);
} // namespace CTranslationController
