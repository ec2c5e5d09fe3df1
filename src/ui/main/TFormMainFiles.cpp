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

void TFormMain::ReportRefusedConfiguration(const QString& path, int result)
{
    CLogController::Log(QStringLiteral("Configuration file refused: ") + path);
    ShowFileMessage(result == CConfigurationFileReader::kReadCutShort ? kTextConfigurationCutShort
                                                                      : kTextNotAConfiguration);
}

bool TFormMain::ReportFavoriteResult(int result)
{
    switch (result) {
    case CFavoriteFileReader::kFavoriteOk:
        return true;
    case CFavoriteFileReader::kFavoriteNotExported:
        return false;
    case CFavoriteFileReader::kFavoriteNoModel:
        ShowFileMessage(kTextNotAConfiguration);
        return false;
    case CFavoriteFileReader::kFavoriteListFull:
        ShowFileMessage(kTextFavoriteListFull);
        return false;
    default:
        ShowFileMessage(kTextFavoriteNotWritten);
        return false;
    }
}

bool TFormMain::AcceptsFile(const QString& path, HandedOverFile kind)
{
    QStringList logLines;
    if (kind == HandedOverFile::Configuration) {
        const int result = CConfigurationFileReader::CheckConfiguration(
            path, CDescriptionsController::GetDeviceList(), &logLines);
        LogLines(logLines);
        if (result != CConfigurationFileReader::kReadOk) {
            ReportRefusedConfiguration(path, result);
            return false;
        }
        return true;
    }
    if (kind == HandedOverFile::Favorite) {
        const int result = CFavoriteFileReader::CheckFavoriteFile(
            path, CDescriptionsController::GetDeviceList(), favoritesFolder, &logLines);
        LogLines(logLines);
        return ReportFavoriteResult(result);
    }
    return false;
}

bool TFormMain::LoadConfigurationFile(const QString& path)
{
    CConfigurationFileReader::LoadedConfiguration loaded;
    QStringList logLines;
    const int result = CConfigurationFileReader::LoadConfiguration(
        path, CDescriptionsController::GetDeviceList(), &loaded, &logLines);
    LogLines(logLines);
    if (result != CConfigurationFileReader::kReadOk) {
        ReportRefusedConfiguration(path, result);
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

bool TFormMain::LoadFavoriteFile(const QString& path)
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
    if (!ReportFavoriteResult(result)) {
        return false;
    }
    currentDevice = imported.device;
    ShowHomeLayout(false);
    OpenFileConfigurationScreen();
    if (configurationScreen) {
        configurationScreen->SelectLastFavorite();
        configurationScreen->ApplyFavoriteValues(imported.values, imported.keys);
    }
    ShowFileMessage(kTextFavoriteImported);
    return true;
}

void TFormMain::OpenFileConfigurationScreen()
{
    // As a configuration made without a device: the after-read rule runs over the file's values.
    ShowConfigurationScreen(true, true, 0, QString());
}

void TFormMain::PlaceFileModules(const CConfigurationFileReader::LoadedConfiguration& loaded)
{
    // Every file starts from an empty rack: the modules of the file opened before must not stay, and
    // an older file names none.
    if (externalModules != nullptr) {
        externalModules->Rack().Clear();
    }
    if (!loaded.moduleModel) {
        if (loaded.device.HasRack()) {
            (void)LoadCompatibleModules(loaded.device);
        }
        return;
    }
    (void)LoadCompatibleModules(*loaded.moduleModel);
    for (const CConfigurationFileReader::FileModule& module : loaded.modules) {
        // A module that cannot be placed is logged by the rack; the opening goes on.
        (void)InsertModule(module.identifier, module.version, module.slotNumber);
    }
}

void TFormMain::AddFileModuleRegisters(const Device& device)
{
    // Made from the rack just placed alone: registers of modules placed before are not kept.
    device.GetDeviceRegisters().RemoveModuleRegisters();
    (void)CreateModuleRegisters(device);
}
