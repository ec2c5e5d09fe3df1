// The language codes on the updater's command line: one table for the program that starts the updater
// and for the updater that writes the language back into the preferences.
#pragma once

#include <QtCore/QString>

namespace UpdaterLanguages {

/// The code for the preference LANGUAGE (0 "ptbr", 1 "en", 2 "es", 3 "ge", 4 "pl"); empty for any other.
QString CodeForLanguage(int language);

/// The preference LANGUAGE for a code in any case; -1 for a code outside the table.
int LanguageForCode(const QString& code);

} // namespace UpdaterLanguages
