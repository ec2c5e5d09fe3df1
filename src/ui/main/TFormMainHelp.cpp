// The main window's smaller duties: the manual, the support page and the maker link, the four actions
// reached only by keys, and the usage counters with the records built from them.

#include <QtCore/QCoreApplication>
#include <QtGui/QAction>
#include <QtGui/QKeySequence>
#include <QtWidgets/QLabel>

#include "services/CConfigurationController.h"
#include "services/CFilesController.h"
#include "services/CFilesControllerFavorites.h"
#include "services/CFilesControllerUsage.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"
#include "services/IniFile.h"
#include "session/CMakerLinks.h"
#include "ui/dialogs/TFManual.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/dialogs/TFormLog.h"
#include "ui/main/TFormMain.h"
#include "ui/tools/TFrameFirmwareUpdate.h"

namespace {
// The number of the log window's title text.
constexpr int kTextLogTitle = 57;
} // namespace

// The entry is an index into usageCounters: the manual chooser counts under 12, the options button
// under 6. Entries 20 and 21 are not counted up this way but assigned by QueueSessionUsage.
void TFormMain::CountUsage(int entry) { CUsageCounters::Count(usageCounters, entry); }

// Gives each action a shortcut and no menu item or button, so the keys are the way in. The object
// names are set so that an action can be found by name.
void TFormMain::CreateHiddenActions()
{
    const auto add = [this](const char* name, const QKeySequence& keys, void (TFormMain::*handler)()) {
        auto* action = new QAction(this);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(keys);
        // With this context the keys work when another window of the program is active, not just
        // the main one.
        action->setShortcutContext(Qt::ApplicationShortcut);
        // A shortcut fires only for an action that belongs to a widget; having the window as
        // parent is not enough.
        addAction(action);
        connect(action, &QAction::triggered, this, handler);
    };
    add("ActFirmwareUpdate", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12),
        &TFormMain::ActFirmwareUpdateExecute);
    add("ActShowLog", QKeySequence(Qt::CTRL | Qt::Key_L), &TFormMain::ActShowLogExecute);
    add("ActDisableTelemetry", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T),
        &TFormMain::ActDisableTelemetryExecute);
    add("ActSpecialBuildVersion", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V),
        &TFormMain::actShowSpecialBuild);
}

// The opening is left to TFManual::OpenManual, which returns false and fills in the reason; that
// reason is shown to the user as it stands.
void TFormMain::OpenLink(const QString& link)
{
    QString failure;
    if (!TFManual::OpenManual(link, &failure)) {
        (void)ShowGenericDialog(false, 3, 1, QStringLiteral("Orvalis"), failure, QStringLiteral("ok"));
    }
}

// Opens the program manual directly when the current device has none of its own; otherwise the
// user chooses in a dialog. Usage entry 12 is counted only in the second case.
void TFormMain::btnManualClick()
{
    const IniFile index(CMakerLinks::ManualIndexFile());
    const int language = CConfigurationController::GetLanguage();
    const uint16_t device =
        CConfigurationController::GetCurrentDevice().GetIdentification().GetDeviceIdentifier();
    const CMakerLinks::Settings settings = CMakerLinks::LoadSettings();
    const QString deviceManual = CMakerLinks::DeviceManual(index, device, language, settings);
    const QString programManual = CMakerLinks::ProgramManual(index, language);
    // The index is outside input: only web addresses and files of the manual folder are opened.
    if (deviceManual.isEmpty()) {
        OpenLink(programManual);
        return;
    }
    CountUsage(12);
    TFManual chooser(this);
    chooser.exec();
    // The two flags are tested separately, so both manuals open if both are set, and none if the
    // chooser was closed without setting either.
    if (chooser.programManual) {
        OpenLink(programManual);
    }
    if (chooser.deviceManual) {
        // The home page is a setting without a scheme; the index's addresses stand as written.
        const QString homePage = CMakerLinks::HomePage(settings);
        OpenLink(deviceManual == homePage ? CMakerLinks::WebAddress(homePage) : deviceManual);
    }
}

// The page depends on the current language and the link settings. Going through OpenLink means a
// failure is reported in a dialog.
void TFormMain::btnSendKarvoClick()
{
    OpenLink(CMakerLinks::WebAddress(
        CMakerLinks::SupportPage(CConfigurationController::GetLanguage(), CMakerLinks::LoadSettings())));
}

void TFormMain::lnkKarvoLinkClick()
{
    OpenLink(CMakerLinks::WebAddress(CMakerLinks::MakerLink(CMakerLinks::LoadSettings().linkTarget,
                                                            CConfigurationController::GetLanguage())));
}

// Needs the descriptions loaded. Until then it shows the wait dialog and gives up, so the keys
// have to be pressed again afterwards.
void TFormMain::ActFirmwareUpdateExecute()
{
    if (!descriptionsLoaded) {
        ShowWaitDialog();
        return;
    }
    StopScanWorkers();
    // The lambda uses FormAux, so it must run with the pop-up host already in place; that is why
    // the frame is built inside it and not before the call.
    RunAuxHost([this] {
        auto* frame = new TFrameFirmwareUpdate(this, 0, externalModules);
        frame->SetOwnerScreen(this);
        frame->ShowPortControls();
        FormAux->HostFrame(frame);
    });
}

// The same keys show and hide the log window. The title is looked up at each showing, so it
// follows a language changed in between.
void TFormMain::ActShowLogExecute()
{
    if (logForm == nullptr) {
        return;
    }
    if (logForm->isVisible()) {
        logForm->hide();
        return;
    }
    logForm->SetTitle(CTranslationController::GetText(kTextLogTitle));
    logForm->show();
}

// Works in one direction: pressing the keys again repeats the same setting and does not turn
// telemetry back on. The field serves this run, for example when the preferences open, and the
// configuration receives the value too.
void TFormMain::ActDisableTelemetryExecute()
{
    telemetryDisabled = true;
    CConfigurationController::SetTelemetryDisabled(1);
    (void)ShowGenericDialog(false, 3, 1, QStringLiteral("Telemetry"), QStringLiteral("Telemetry disabled!"),
                            QStringLiteral("ok"));
}

// Appends " .01" to the version label: a version text of "2.1" would read "Orvalis: 2.1 .01".
// Pending events are processed so that the label is repainted at once.
void TFormMain::actShowSpecialBuild()
{
    lbVersion->setText(QStringLiteral("Orvalis: ") + VersionText() + QStringLiteral(" .01"));
    QCoreApplication::processEvents();
}

// Fills entries 20 and 21 first, because QueueProgramUsage builds the record from the counters as
// they are at that moment. The devices folder must end in a separator, as the file name is simply
// appended.
void TFormMain::QueueSessionUsage()
{
    usageCounters[20] = static_cast<uint8_t>(
        CFilesController::CountGroups(CFilesController::GetDevicesFolder() + QStringLiteral("Groups.ini")));
    usageCounters[21] = CFilesController::CountFavoriteLists(CFilesController::GetFavoritesFolder());
    QueueProgramUsage();
}

// A result other than 0 means the record was not queued; that is logged and not shown, and the
// caller is not told.
void TFormMain::QueueProgramUsage()
{
    const auto version = static_cast<uint16_t>(CUsageCounters::VersionNumber(VersionText()));
    if (CFilesController::QueueUsageRecord(CUsageCounters::ProgramRecordData(usageCounters), version) != 0) {
        CLogController::Log(QStringLiteral("The usage record of this run could not be queued."));
    }
}

// The record is filed under the type code as an unsigned number, which changes negative codes: -1
// becomes 65535. A failure is only logged.
void TFormMain::QueueDeviceUsage(int16_t deviceTypeCode,
                                 const std::array<int64_t, CUsageCounters::kRecordNumbers>& counters)
{
    if (CFilesController::QueueDeviceUsageRecord(CUsageCounters::DeviceRecordData(counters),
                                                 static_cast<uint16_t>(deviceTypeCode)) != 0) {
        CLogController::Log(QStringLiteral("The device usage record could not be queued."));
    }
}
