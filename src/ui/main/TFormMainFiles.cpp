// The main window opening files: the open-file screen, configuration files and exported favourites
// (from that screen, the command line or a later start).

#include <QtWidgets/QLabel>

#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"
#include "ui/main/CConfigurationFileReader.h"
#include "ui/main/CFavoriteFileReader.h"
#include "ui/main/CToolBarLayout.h"
#include "ui/main/TFormAux.h"
#include "ui/main/TFormMain.h"
#include "ui/main/TFrameOpenConfig.h"
#include "ui/main/TScreenFrame.h"

namespace {
constexpr int kTextFavoriteListFull = 264;
constexpr int kTextFavoriteImported = 265;
constexpr int kTextNotAConfiguration = 285;

void LogLines(const QStringList& lines)
{
    for (const QString& line : lines) {
        CLogController::Log(line);
    }
}
} // namespace

void TFormMain::btnOpenConfigurationClick()
{
    WriteLog(QStringLiteral("OPEN CONFIGURATION"));
    if (!descriptionsLoaded) {
        ShowWaitDialog();
        return;
    }
    scanTarget = screenState;
    TFormAux host(this);
    FormAux = &host;
    auto* screen = new TFrameOpenConfig(&host);
    host.HostFrame(screen);
    screen->SetMainForm(this);
    host.exec();
}

void TFormMain::ShowMakerLink() { lnkKarvo->show(); }

void TFormMain::ShowFileMessage(int textNumber)
{
    (void)ShowGenericDialog(false, 3, 1, QStringLiteral("Orvalis"),
                            CTranslationController::GetText(textNumber), QStringLiteral("ok"));
}

bool TFormMain::LoadConfigurationFile(const QString& path)
{
    CConfigurationFileReader::LoadedConfiguration loaded;
    QStringList logLines;
    const int result = CConfigurationFileReader::LoadConfiguration(
        path, CDescriptionsController::GetDeviceList(), &loaded, &logLines);
    LogLines(logLines);
    if (result != CConfigurationFileReader::kReadOk) {
        CLogController::Log(QStringLiteral("Configuration file refused: ") + path);
        ShowFileMessage(kTextNotAConfiguration);
        return false;
    }
    PlaceFileModules(loaded);
    currentDevice = loaded.device;
    (void)CConfigurationController::SetCurrentDevice(loaded.device);
    if (loaded.device.HasRack()) {
        AddFileModuleRegisters(loaded.device);
    }
    ShowHomeLayout(false);
    OpenFileConfigurationScreen();
    return true;
}

void TFormMain::LoadFavoriteFile(const QString& path)
{
    CFavoriteFileReader::ImportedFavorite imported;
    QStringList logLines;
    const int result = CFavoriteFileReader::OpenFavoriteFile(path, CDescriptionsController::GetDeviceList(),
                                                             favoritesFolder, &imported, &logLines);
    LogLines(logLines);
    switch (result) {
    case CFavoriteFileReader::kFavoriteOk:
        break;
    case CFavoriteFileReader::kFavoriteNotExported:
        return;
    case CFavoriteFileReader::kFavoriteNoModel:
        ShowFileMessage(kTextNotAConfiguration);
        return;
    default:
        ShowFileMessage(kTextFavoriteListFull);
        return;
    }
    currentDevice = imported.device;
    ShowHomeLayout(false);
    OpenFileConfigurationScreen();
    if (configurationScreen) {
        configurationScreen->SelectLastFavorite();
        configurationScreen->ApplyFavoriteValues(imported.values);
    }
    ShowFileMessage(kTextFavoriteImported);
}

void TFormMain::OpenFileConfigurationScreen()
{
    // SEAM(readdevice): ShowConfigurationScreen(true, true, 0, QString()) once it is on main.
    HostConfigurationScreen(TScreenFrames::Create(CToolBarLayout::kStateConfiguration, *this));
}

void TFormMain::PlaceFileModules(const CConfigurationFileReader::LoadedConfiguration& loaded)
{
    // SEAM(readdevice): LoadCompatibleModules(*loaded.moduleModel) and InsertModule for each module.
    for (const CConfigurationFileReader::FileModule& module : loaded.modules) {
        WriteLog(QStringLiteral("Module %1 (version %2) in slot %3 of the file is not placed yet.")
                     .arg(module.identifier)
                     .arg(module.version)
                     .arg(module.slotNumber));
    }
}

void TFormMain::AddFileModuleRegisters(const Device& device)
{
    // SEAM(readdevice): CreateModuleRegisters(device).
    (void)device;
}
