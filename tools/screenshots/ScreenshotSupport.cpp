#include "ScreenshotSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QThread>

#include "ScreenshotRegistry.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "services/IniFile.h"
#include "ui/main/TFormMain.h"

namespace ScreenshotSupport {
QString LanguageCode(int language)
{
    static const char* const kCodes[] = {"pt", "en", "es", "fr"};
    return language >= 0 && language < 4 ? QString::fromLatin1(kCodes[language]) : QString::number(language);
}

void PrepareUserData(int language)
{
    QDir().mkpath(CConfigurationController::GetUserDataFolder());
    IniFile ini(CConfigurationController::GetPreferencesFileName());
    ini.WriteInteger(QStringLiteral("PREFERENCES"), QStringLiteral("LANGUAGE"), language);
    ini.WriteInteger(QStringLiteral("PREFERENCES"), QStringLiteral("MESSAGECLOUD"), 1);
    (void)ini.UpdateFile();
    CConfigurationController::SetLanguage(language);
    CConfigurationController::SetMessageCloud(1);
}

void Settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

TFormMain* LoadedMainWindow()
{
    CDescriptionsController::SetDeviceLoader([] { return MakeSharedList<Device>(); });
    CDescriptionsController::SetInterfaceLoader([] { return MakeSharedList<InterfaceStructure>(); });
    auto* form = new TFormMain;
    form->show();
    (void)ScreenshotRegistry::WaitFor([form] { return form->IsDescriptionsLoaded(); });
    return form;
}
} // namespace ScreenshotSupport
