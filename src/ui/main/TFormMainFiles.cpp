// The main window opening files: the open-file screen, configuration files and exported favourites
// (from that screen, the command line or a later start).

#include <QtWidgets/QLabel>

#include "logic/CRegisterLookup.h"
#include "logic/CValueToText.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"
#include "services/IniFile.h"
#include "session/CConfigurationFileReader.h"
#include "session/CFavoriteFileReader.h"
#include "session/CSlots.h"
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
constexpr int kTextValuesNotTaken = 3670;      // %1 the model
constexpr int kTextNoSuchRegister = 3671;      // %1 key, %2 the file's text
constexpr int kTextNotANumber = 3672;          // %1 register, %2 the file's text
constexpr int kTextOutsideLimits = 3673;       // %1 register, %2 value
constexpr int kTextNoSuchOption = 3674;        // %1 register, %2 value
constexpr int kTextNamedTwice = 3675;          // %1 register, %2 the later text
constexpr int kTextMoreValues = 3676;          // %1 how many more
constexpr int kTextModuleNotPlaced = 3677;     // %1 slot, %2 module identifier, %3 its version
constexpr int kTextHiddenOutsideLimits = 3678; // %1 register, %2 value
constexpr int kTextReplacedOutsideLimits = 3717; // %1 register, %2 the file's value, %3 the value shown
// Lines the notice lists; the log has every one.
constexpr qsizetype kNoticeLines = 8;

/// A key of the file as messages name it: the register's name and mnemonic when the model has it.
QString KeyText(const QString& key)
{
    if (CRegistersLogicController::FindRegister(key)->GetInformation()->GetUniqueIdentifier() != key) {
        return key;
    }
    return CRegistersLogicController::ParameterText(key);
}

/// The register's value as the screen would show it, without changing what the cache holds.
QString DisplayTextOf(const QString& key, int64_t value)
{
    const int64_t held = CRegistersLogicController::GetValue(key);
    CRegistersLogicController::SetValue(key, value);
    const QString text =
        CTranslationController::Translate(CRegistersLogicController::GetDisplayText(key, false, false));
    CRegistersLogicController::SetValue(key, held);
    return text;
}

/// What the opened file holds that the model's description does not take, one line each; empty when
/// it takes everything.
QStringList FileValueLines(const CConfigurationFileReader::LoadedConfiguration& loaded,
                           const std::vector<CConfigurationFileWriter::FileValue>& notTaken,
                           const std::vector<CConfigurationFileReader::RefusedValue>& refused)
{
    const auto text = [](int number, const QString& first, const QString& second) {
        return CTranslationController::GetText(number).arg(first, second);
    };
    QStringList lines;
    for (const CConfigurationFileWriter::FileValue& value : notTaken) {
        const bool described =
            CRegistersLogicController::FindRegister(value.key)->GetInformation()->GetUniqueIdentifier() ==
            value.key;
        lines << text(described ? kTextNotANumber : kTextNoSuchRegister, KeyText(value.key), value.text);
    }
    for (const CConfigurationFileReader::RefusedValue& value : refused) {
        if (value.replaced) {
            lines << CTranslationController::GetText(kTextReplacedOutsideLimits)
                         .arg(KeyText(value.key), DisplayTextOf(value.key, value.value),
                              CTranslationController::Translate(
                                  CRegistersLogicController::GetDisplayText(value.key, false, false)));
            continue;
        }
        const QString shown = value.noOption
                                  ? QString::number(value.value)
                                  : CTranslationController::Translate(
                                        CRegistersLogicController::GetDisplayText(value.key, false, false));
        const int number = value.noOption ? kTextNoSuchOption
                           : value.hidden ? kTextHiddenOutsideLimits
                                          : kTextOutsideLimits;
        lines << text(number, KeyText(value.key), shown);
    }
    for (const CConfigurationFileWriter::FileValue& value : loaded.repeated) {
        lines << text(kTextNamedTwice, KeyText(value.key), value.text);
    }
    return lines;
}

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
    if (result == CConfigurationFileReader::kReadNoModel) {
        // A file kept from before a firmware update is refused too: the user needs to know what it is for.
        const QString message =
            CTranslationController::GetText(kTextNotAConfiguration) + QStringLiteral("\n\n") +
            CConfigurationFileReader::NoModelText(CConfigurationFileReader::ReadIdentity(IniFile(path)),
                                                  CDescriptionsController::GetDeviceList());
        (void)ShowGenericDialog(false, 3, 1, QStringLiteral("Orvalis"), message, QStringLiteral("ok"));
        return;
    }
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
    const std::vector<CConfigurationFileReader::FileModule> notPlaced = PlaceFileModules(loaded);
    currentDevice = loaded.device;
    (void)CConfigurationController::SetCurrentDevice(loaded.device);
    if (loaded.device.HasRack()) {
        AddFileModuleRegisters(loaded.device);
    }
    ShowHomeLayout(false);
    OpenFileConfigurationScreen();
    // The slot sections of placed modules against the module registers made for them: a key the
    // module's description no longer has is none of the configuration's.
    std::vector<int> keptWhole;
    for (const CConfigurationFileReader::FileModule& module : notPlaced) {
        keptWhole.push_back(module.slotNumber);
    }
    CConfigurationFileReader::LoadedConfiguration checked = loaded;
    std::vector<CConfigurationFileWriter::FileValue> notTaken = loaded.notTaken;
    const std::vector<CConfigurationFileWriter::FileValue> slotsNotTaken =
        CConfigurationFileReader::SlotValuesNotTaken(loaded, loaded.device, keptWhole, &checked.stored);
    notTaken.insert(notTaken.end(), slotsNotTaken.begin(), slotsNotTaken.end());
    std::vector<CConfigurationFileWriter::FileValue> kept = notTaken;
    QStringList lines;
    for (const CConfigurationFileReader::FileModule& module : notPlaced) {
        // Without the module its registers are none of the configuration's: their values go back
        // into the file as it had them.
        kept.insert(kept.end(), module.values.begin(), module.values.end());
        lines << CTranslationController::GetText(kTextModuleNotPlaced)
                     .arg(module.slotNumber)
                     .arg(module.identifier)
                     .arg(module.version);
    }
    if (configurationScreen) {
        configurationScreen->KeepFileValues(std::move(kept));
    }
    lines << FileValueLines(loaded, notTaken, CConfigurationFileReader::RefusedValues(checked));
    ShowValuesNotice(
        CTranslationController::GetText(kTextValuesNotTaken).arg(loaded.device.GetAbout().GetProductName()),
        lines);
    return true;
}

void TFormMain::ShowValuesNotice(const QString& header, const QStringList& lines)
{
    if (lines.isEmpty()) {
        return;
    }
    LogLines(lines);
    QString notice = header;
    for (const QString& line : lines.mid(0, kNoticeLines)) {
        notice += QStringLiteral("\n• ") + line;
    }
    if (lines.size() > kNoticeLines) {
        notice += QLatin1Char('\n') +
                  CTranslationController::GetText(kTextMoreValues).arg(lines.size() - kNoticeLines);
    }
    (void)ShowGenericDialog(false, 3, 1, QStringLiteral("Orvalis"), notice, QStringLiteral("ok"));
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

std::vector<CConfigurationFileReader::FileModule>
TFormMain::PlaceFileModules(const CConfigurationFileReader::LoadedConfiguration& loaded)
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
        return {};
    }
    (void)LoadCompatibleModules(*loaded.moduleModel);
    std::vector<CConfigurationFileReader::FileModule> notPlaced;
    for (const CConfigurationFileReader::FileModule& module : loaded.modules) {
        // A module that cannot be placed is logged by the rack; the opening goes on.
        if (InsertModule(module.identifier, module.version, module.slotNumber) != CSlots::kModuleInserted) {
            notPlaced.push_back(module);
        }
    }
    return notPlaced;
}

void TFormMain::AddFileModuleRegisters(const Device& device)
{
    // Made from the rack just placed alone: registers of modules placed before are not kept.
    device.GetDeviceRegisters().RemoveModuleRegisters();
    (void)CreateModuleRegisters(device);
}
