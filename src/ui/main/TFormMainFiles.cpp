// The main window opening files: the open-file screen, configuration files and exported favourites
// (from that screen, the command line or a later start).

#include <QtWidgets/QLabel>

#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"
#include "session/CConfigurationFileReader.h"
#include "session/CFavoriteFileReader.h"
#include "session/CToolBarLayout.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/main/TFormMain.h"
#include "ui/main/TFrameOpenConfig.h"
#include "ui/main/TScreenFrame.h"
#include "ui/tools/TFExternalModules.h"

namespace {
constexpr int kTextFavoriteListFull = 264;
constexpr int kTextFavoriteImported = 265;
constexpr int kTextNotAConfiguration = 285;
constexpr int kTextConfigurationCutShort = 2091;
constexpr int kTextFavoriteNotWritten = 2105;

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
    CountUsage(3);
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
        ShowFileMessage(result == CConfigurationFileReader::kReadCutShort ? kTextConfigurationCutShort
                                                                          : kTextNotAConfiguration);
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
    // The favourite's module registers are those of the rack the modules window holds, as for a
    // favourite stored now; a rack not set up yet gets the model's slots, empty.
    const auto addModuleRegisters = [this](const Device& model) {
        if (externalModules != nullptr && externalModules->Rack().GetSlotCount() == 0) {
            (void)LoadCompatibleModules(model);
        }
        // Made once: what a screen left behind would be a second copy of each.
        model.GetDeviceRegisters().RemoveModuleRegisters();
        (void)CreateModuleRegisters(model);
    };
    const int result =
        CFavoriteFileReader::OpenFavoriteFile(path, CDescriptionsController::GetDeviceList(), favoritesFolder,
                                              &imported, &logLines, addModuleRegisters);
    LogLines(logLines);
    switch (result) {
    case CFavoriteFileReader::kFavoriteOk:
        break;
    case CFavoriteFileReader::kFavoriteNotExported:
        return;
    case CFavoriteFileReader::kFavoriteNoModel:
        ShowFileMessage(kTextNotAConfiguration);
        return;
    case CFavoriteFileReader::kFavoriteListFull:
        ShowFileMessage(kTextFavoriteListFull);
        return;
    default:
        ShowFileMessage(kTextFavoriteNotWritten);
        return;
    }
    currentDevice = imported.device;
    ShowHomeLayout(false);
    OpenFileConfigurationScreen();
    if (configurationScreen) {
        configurationScreen->SelectLastFavorite();
        configurationScreen->ApplyFavoriteValues(imported.values, imported.keys);
    }
    ShowFileMessage(kTextFavoriteImported);
}

void TFormMain::OpenFileConfigurationScreen()
{
    // As a configuration made without a device: the after-read rule runs over the file's values.
    ShowConfigurationScreen(true, true, 0, QString());
}

void TFormMain::PlaceFileModules(const CConfigurationFileReader::LoadedConfiguration& loaded)
{
    if (!loaded.moduleModel) {
        return;
    }
    (void)LoadCompatibleModules(*loaded.moduleModel);
    for (const CConfigurationFileReader::FileModule& module : loaded.modules) {
        // A module that cannot be placed is logged by the rack; the opening goes on.
        (void)InsertModule(module.identifier, module.version, module.slotNumber);
    }
}

void TFormMain::AddFileModuleRegisters(const Device& device) { (void)CreateModuleRegisters(device); }
