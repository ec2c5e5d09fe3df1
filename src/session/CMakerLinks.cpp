/*
 * Builds the addresses of the manual, support and maker links from settings and the manual index.
 * LoadSettings supplies the Settings that the page builders extend with fixed paths, while the two
 * manual lookups read an index the caller has already opened. None of the builders calls
 * WebAddress, so adding a scheme stays a separate step for whoever opens the result. Language is a
 * plain number throughout, and each function has its own answer for one outside its range.
 */
#include "session/CMakerLinks.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>

#include "services/CConfigurationController.h"
#include "services/IniFile.h"

namespace CMakerLinks {
namespace {
const QString kLinks = QStringLiteral("LINKS");
} // namespace

Settings LoadSettings()
{
    return LoadSettings(QDir(QCoreApplication::applicationDirPath())
                            .filePath(QLatin1String(CConfigurationController::kProgramSettingsFile)));
}

Settings LoadSettings(const QString& settingsFile)
{
    const IniFile file(settingsFile);
    Settings settings;
    // The field's own initial value is handed over as the fallback, so the defaults live in
    // Settings alone.
    settings.homePage = file.ReadString(kLinks, QStringLiteral("HOME"), settings.homePage).trimmed();
    settings.portugueseSite =
        file.ReadString(kLinks, QStringLiteral("SITE_PT"), settings.portugueseSite).trimmed();
    settings.internationalSite =
        file.ReadString(kLinks, QStringLiteral("SITE_INTL"), settings.internationalSite).trimmed();
    settings.linkTarget = file.ReadString(kLinks, QStringLiteral("LINK"), settings.linkTarget).trimmed();
    return settings;
}

QString ManualIndexFile()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("manual/manual.ini"));
}

QString HomePage(const Settings& settings) { return settings.homePage + QStringLiteral("/site/default.asp"); }

QString DeviceManual(const IniFile& index, uint16_t deviceIdentifier, int language, const Settings& settings)
{
    const QString homePage = HomePage(settings);
    if (deviceIdentifier == 0) {
        return homePage;
    }
    const QString section = QString::number(deviceIdentifier);
    const QStringList keys = index.ReadSection(section);
    // The keys' names do not matter here, just their order: with two keys, language 1 takes the
    // second and language 2 gets the home page.
    if (language < 0 || language >= keys.size()) {
        return homePage;
    }
    return index.ReadString(section, keys.at(language), QString());
}

QString ProgramManual(const IniFile& index, int language)
{
    static const char* const kKeys[] = {"POR", "ENG", "ESP", "FRA"};
    const char* key = language >= 0 && language <= 3 ? kKeys[language] : "ENG";
    return index.ReadString(QStringLiteral("Orvalis"), QLatin1String(key), QString());
}

QString SupportPage(int language, const Settings& settings)
{
    // Language 1 has no case of its own and shares the English page with numbers out of range.
    switch (language) {
    case 0:
        return settings.portugueseSite + QStringLiteral("/pt/suporte");
    case 2:
        return settings.internationalSite + QStringLiteral("/es/soporte");
    case 3:
        return settings.internationalSite + QStringLiteral("/fr/support");
    default:
        return settings.internationalSite + QStringLiteral("/en/support");
    }
}

QString MakerLink(const QString& target, int language)
{
    static const char* const kCodes[] = {"55", "1", "34", "33"};
    const char* code = language >= 0 && language <= 3 ? kCodes[language] : "55";
    return target + QStringLiteral("/site/setidioma.asp?Idioma=") + QLatin1String(code);
}

QString WebAddress(const QString& address)
{
    if (address.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
        address.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)) {
        return address;
    }
    return QStringLiteral("https://") + address;
}
} // namespace CMakerLinks
