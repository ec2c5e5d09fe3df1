// Simulates, for one scope, the user's regional settings and the program's language apart: numbers and
// the log follow the first, Qt's own dialogs and catalogue the second. Main thread only.
#pragma once

#include <QtCore/QLocale>

namespace TestSupport {
class LocaleScope
{
public:
    /// The program's language by its number (0 Portuguese … 3 French), as the program installs it.
    LocaleScope(const QLocale& userLocale, int programLanguage);
    ~LocaleScope();
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    QLocale m_savedDefault;
    int m_savedLanguage;
};
} // namespace TestSupport
