// Where the manual, support and maker-link actions lead: the manual index "manual/manual.ini" beside
// the program (read, never written) and the maker's addresses, which are settings (section LINKS of
// "orvalis-settings.ini" beside the program). No state; main thread.
#pragma once

#include <cstdint>

#include <QtCore/QString>

class IniFile;

namespace CMakerLinks {
struct Settings
{
    QString homePage = QStringLiteral("www.karvo.example");       ///< HOME: the maker's home page
    QString portugueseSite = QStringLiteral("www.karvo.example"); ///< SITE_PT
    QString internationalSite = QStringLiteral("international.karvo.example"); ///< SITE_INTL
    QString linkTarget = QStringLiteral("www.karvo.example"); ///< LINK: the maker link's target
};

Settings LoadSettings();
/// Keys HOME, SITE_PT, SITE_INTL and LINK of section LINKS; a missing key keeps its default.
Settings LoadSettings(const QString& settingsFile);
/// "manual/manual.ini" beside the program.
QString ManualIndexFile();

/// The maker's home page: HOME and "/site/default.asp".
QString HomePage(const Settings& settings);
/// The device's manual: the maker's home page (with "/site/default.asp") for device 0 or a device whose
/// section has no key at position language; else the value of that key, which may be empty.
QString DeviceManual(const IniFile& index, uint16_t deviceIdentifier, int language, const Settings& settings);
/// The program's manual: key POR, ENG, ESP or FRA of section "Orvalis" by language (ENG outside 0 to 3).
QString ProgramManual(const IniFile& index, int language);
/// The support page by language ("/pt/suporte" on the Portuguese site, the others on the international).
QString SupportPage(int language, const Settings& settings);
/// The maker link: its target, "/site/setidioma.asp?Idioma=" and the language's code.
QString MakerLink(const QString& target, int language);
/// An address of the settings as a web address ("https://" in front when it names no scheme).
QString WebAddress(const QString& address);
} // namespace CMakerLinks
