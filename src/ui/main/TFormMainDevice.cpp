// The main window's part in opening a device or a configuration: reading the device into the value
// cache, the device password check, the hardware variant, the expansion modules of the rack and the
// configuration screen that shows the result.

#include <QtWidgets/QLabel>

#include "comm/CCommunicationController.h"
#include "logic/CAfterRules.h"
#include "logic/CWorkerCall.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "services/CFilesControllerFavorites.h"
#include "services/CTranslationController.h"
#include "session/CDevicePassword.h"
#include "session/CDeviceRead.h"
#include "session/CHardwareVariant.h"
#include "session/CModuleRack.h"
#include "session/CToolBarLayout.h"
#include "ui/dialogs/TDialog.h"
#include "ui/dialogs/TFPassChange.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/main/TFormMain.h"
#include "ui/main/TScreenFrame.h"
#include "ui/tools/TFExternalModules.h"

namespace {
// Text numbers looked up through CTranslationController::GetText when a message is shown.
// kTextDefaultNotANumber's text takes one argument, the name of the register value that could not
// be repaired.
constexpr int kTextReadFailed = 197;
constexpr int kTextReadingDevice = 258;
constexpr int kTextPasswordCaption = 2022;
constexpr int kTextPasswordQuestion = 2023;
constexpr int kTextPasswordWrong = 2024;
constexpr int kTextPasswordLabel = 40;
constexpr int kTextPasswordNotRead = 2044;
constexpr int kTextDefaultNotANumber = 2045;
const QString kCaption = QStringLiteral("Orvalis");

// Stands in for the module map in ShowConfigurationScreen while the modules window does not exist,
// so the device read gets an empty map instead of a null access.
TModuleMap EmptyModuleMap() { return {}; }
} // namespace

// Expansion modules.

int TFormMain::LoadCompatibleModules(const Device& device)
{
    // The modules window is created only at the main window's first showing; before that there is
    // no rack to fill, so nothing is loaded and 0 is returned.
    if (externalModules == nullptr) {
        return 0;
    }
    return CModuleRack::LoadCompatibleModules(device, CDescriptionsController::GetDeviceList(),
                                              externalModules->Rack(), externalModules->moduleDescriptions,
                                              [this](const QString& line) { WriteLog(line); });
}

int TFormMain::InsertModule(uint32_t identifier, uint32_t version, int slotNumber)
{
    // Without the modules window no description can match, so the caller gets the same answer as
    // for an unknown module.
    if (externalModules == nullptr) {
        return CModuleRack::kModuleNotInMap;
    }
    return CModuleRack::InsertModule(identifier, version, slotNumber, externalModules->moduleDescriptions,
                                     externalModules->Rack(),
                                     [this](const QString& line) { WriteLog(line); });
}

// Works on the rack and descriptions as they stand at the call, so a module placed afterwards gets
// no registers from it. Returns 0 without doing anything while the modules window does not exist.
int TFormMain::CreateModuleRegisters(const Device& device)
{
    if (externalModules == nullptr) {
        return 0;
    }
    return CModuleRack::CreateModuleRegisters(device, externalModules->Rack(),
                                              externalModules->moduleDescriptions,
                                              [this](const QString& line) { WriteLog(line); });
}

int TFormMain::ReadExternalModules(const Device& device)
{
    // No modules window means no slots to read, which counts as success, so a caller does not take
    // it for a failed read.
    if (externalModules == nullptr) {
        return CModuleRack::kModulesRead;
    }
    // The modules window keeps its rack while the slots are read; it gets the placed modules after.
    CSlots rack = externalModules->Rack();
    const TModuleMap& modules = externalModules->moduleDescriptions;
    // The read runs on the device thread, while WriteLog belongs to the main thread; the sink
    // carries each line across.
    const CWorkerCall::TLineSink log =
        CWorkerCall::OnMainThread(this, [this](const QString& line) { WriteLog(line); });
    // The lambda captures locals by reference. That holds because Result comes back only after the
    // call has finished, so rack and log outlive it.
    const int result =
        deviceWorker.Result([&] { return CModuleRack::ReadExternalModules(device, modules, rack, log); });
    // The copy is put back whatever the result, so after a failure the window's rack shows the
    // slots as far as the read left them.
    externalModules->Rack() = rack;
    return result;
}

void TFormMain::RunDeviceCall(const std::function<void()>& call) { deviceWorker.Run(call); }

// Hardware variant.

QString TFormMain::ReadHardwareVariant()
{
    // Fetched on the main thread before the worker starts, so the worker's call needs only this
    // local copy and not the current device.
    const InterfaceStructure interface =
        CDescriptionsController::GetInterfaceStructure(CConfigurationController::GetCurrentDevice());
    const CWorkerCall::TLineSink log =
        CWorkerCall::OnMainThread(this, [this](const QString& line) { WriteLog(line); });
    // The worker is given a local number instead of the member; hardwareSet changes only here on
    // the main thread, once the call has returned.
    int set = hardwareSet;
    const QString variant =
        deviceWorker.Result([&] { return CHardwareVariant::ReadHardwareVariant(interface, set, log); });
    hardwareSet = set;
    return variant;
}

QStringList TFormMain::GetVariantScreens() const
{
    return CHardwareVariant::GetVariantScreens(
        CDescriptionsController::GetInterfaceStructure(CConfigurationController::GetCurrentDevice()));
}

// The answer depends on previousScreenState and newerFirmwareAvailable, so both must be up to date
// before the call; ShowConfigurationScreen sets the previous state well before it asks.
bool TFormMain::IsModelChangeAvailable()
{
    return CHardwareVariant::IsModelChangeAvailable(
        CConfigurationController::GetCurrentDevice(), previousScreenState,
        CDescriptionsController::GetDeviceList(), newerFirmwareAvailable);
}

// Device password.

bool TFormMain::IsPasswordRuleCountry() const { return CDevicePassword::IsPasswordRuleCountry(); }

bool TFormMain::CheckDevicePassword(Device device)
{
    // Refused until a step below says otherwise: a failed read, or a password dialog closed
    // without its PasswordAccepted signal, leaves this false and the opening is abandoned.
    passwordAccepted = false;
    const CDevicePassword::TCheck check =
        deviceWorker.Result([&] { return CDevicePassword::CheckDevice(device); });
    switch (check.step) {
    case CDevicePassword::TStep::ReadFailed:
        WriteLog(QStringLiteral("ERROR reading the device password"));
        ShowReadFailure(CTranslationController::GetText(kTextPasswordNotRead), kTextReadFailed);
        break;
    case CDevicePassword::TStep::ChangeRequired: {
        TFormAux host(this);
        FormAux = &host;
        auto* change =
            new TFPassChange(this, check.known, check.defaultPassword, check.devicePassword, device);
        change->SetOwnerScreen(this);
        // The signal arrives while host.exec() runs and is the only way this branch can set
        // passwordAccepted, so the connection has to be made before the dialog is shown.
        connect(change, &TFPassChange::PasswordAccepted, this, &TFormMain::SetPasswordAccepted);
        host.HostFrame(change);
        host.exec();
        // Closing the host took the overlay off; the opening goes on behind it.
        overlayText = CTranslationController::GetText(kTextReadingDevice);
        ShowBusyOverlay(true);
        break;
    }
    case CDevicePassword::TStep::Accepted:
        passwordAccepted = true;
        break;
    case CDevicePassword::TStep::Ask:
        // acceptStored keeps its default of true here, so no question appears when the stored
        // password already equals the device's.
        passwordAccepted = AskDevicePassword(check.devicePassword);
        break;
    }
    return passwordAccepted;
}

// Returns without a dialog when the stored password may be used and matches. Otherwise it asks in
// a loop with no limit on tries: a wrong entry shows a notice and asks again, and only the right
// password or a result other than positive ends it.
bool TFormMain::AskDevicePassword(const QString& devicePassword, bool acceptStored)
{
    if (acceptStored && CConfigurationController::GetPassword() == devicePassword) {
        return true;
    }
    for (;;) {
        // Built anew on each pass, so a wrong entry is not left over in the next question.
        TDialog question(this, false, 1, 0);
        question.SetTexts(CTranslationController::GetText(kTextPasswordCaption),
                          CTranslationController::GetText(kTextPasswordQuestion),
                          CTranslationController::GetText(kTextPasswordLabel));
        if (question.exec() != TDialog::kResultPositive) {
            return false;
        }
        // An entry that is not a number is just a wrong password.
        if (CDevicePassword::IsTypedPassword(question.GetInputText(), devicePassword)) {
            return true;
        }
        ShowGenericDialog(false, 3, 1, CTranslationController::GetText(kTextPasswordCaption),
                          CTranslationController::GetText(kTextPasswordWrong), QStringLiteral("ok"));
    }
}

// Reading the device and showing it.

void TFormMain::ShowReadFailure(const QString& details, int headline)
{
    QString message = CTranslationController::GetText(headline);
    // With details the message has the headline on its first line and the details below; with
    // empty details it is the headline alone, without a trailing line break.
    if (!details.isEmpty()) {
        message += QStringLiteral("\n") + details;
    }
    ShowGenericDialog(false, 3, 1, kCaption, message, QStringLiteral("ok"));
}

// Undoes the state change ShowConfigurationScreen made before it read the device. Callers show
// their message first and must return right after, since the screen state no longer is the
// configuration's.
void TFormMain::ReturnFromFailedOpening()
{
    overlayText.clear();
    ShowBusyOverlay(false);
    // Opened from the scan, the previous state is the scan and the user lands there again. A
    // previous state that is itself the configuration falls back to Home, because the old
    // configuration screen was already detached.
    screenState = previousScreenState == CToolBarLayout::kStateConfiguration ? CToolBarLayout::kStateHome
                                                                             : previousScreenState;
    // deviceScanScreen is a QPointer and turns null when its frame is destroyed; then
    // ShowReturnedScreen handles the scan state as it does the others.
    if (screenState == CToolBarLayout::kStateScan && deviceScanScreen) {
        HostFrame(deviceScanScreen);
    } else {
        ShowReturnedScreen(screenState);
    }
    UpdateToolBar();
}

// Runs in a fixed order: clear the old screens, read the device, check the password, apply the
// after-read rule, repair ranges, and only then build the new screen. Each failure up to the
// repair leaves through ReturnFromFailedOpening, so no half-loaded screen is ever hosted.
void TFormMain::ShowConfigurationScreen(bool applyAfterReadRule, bool offline, uint8_t mode,
                                        const QString& descriptionName)
{
    overlayText.clear();
    ShowBusyOverlay(false);
    lnkKarvo->hide();
    StopScanWorkers();
    FreeFrame(selectDeviceScreen);
    DetachFrame(rampSoakScreen);
    DetachFrame(monitoringFrame);
    overlayText = CTranslationController::GetText(kTextReadingDevice);
    ShowBusyOverlay(true);

    const Device device = CConfigurationController::GetCurrentDevice();
    lbSelectDevice->setText(device.GetAbout().GetProductName());
    // Opening again from the configuration keeps the earlier origin: scan, configuration,
    // configuration still has the scan as previous state, so Back does not lead to the
    // configuration itself.
    if (screenState != CToolBarLayout::kStateConfiguration) {
        previousScreenState = screenState;
    }
    screenState = CToolBarLayout::kStateConfiguration;
    if (configurationScreen) {
        configurationScreen->ClearCurrentListPage();
        DetachFrame(configurationScreen);
    }

    QString variantText;
    // Over Bluetooth LE the text is fixed and the variant is not read, so hardwareSet keeps its
    // value. Otherwise an online opening without a description name asks the device; an offline
    // one takes the given name, even an empty one.
    if (CCommunicationController::GetProtocolType() == CCommunicationController::kProtocolBle) {
        variantText = CHardwareVariant::kBluetoothVariantText;
    } else if (descriptionName.isEmpty() && !offline) {
        variantText = ReadHardwareVariant();
    } else {
        variantText = descriptionName;
    }
    const QStringList screens = GetVariantScreens();

    if (offline) {
        passwordAccepted = true;
    } else {
        // The window keeps answering while the device is read (its input held off).
        const CSlots rack = externalModules != nullptr ? externalModules->Rack() : CSlots();
        // Rack and map are copied for the worker, so main-thread changes to the modules window
        // cannot reach the data while it is being read.
        const TModuleMap modules =
            externalModules != nullptr ? externalModules->moduleDescriptions : EmptyModuleMap();
        const CWorkerCall::TLineSink log =
            CWorkerCall::OnMainThread(this, [this](const QString& line) { WriteLog(line); });
        const CDeviceRead::TReadOutcome outcome =
            deviceWorker.Result([&] { return CDeviceRead::ReadDevice(device, rack, modules, log); });
        if (!outcome.Ok()) {
            ShowReadFailure(CDeviceRead::DescribeFailures(outcome), CDeviceRead::FailureHeadline(outcome));
            ReturnFromFailedOpening();
            return;
        }
        // The check needs both the device's own validate flag and the country rule; if either is
        // missing the device opens without a question. It comes after the read, so an unanswering
        // device reports its read failure first.
        if (device.GetDeviceRegisters().GetProtectionRegisters().GetValidatePassword() &&
            IsPasswordRuleCountry()) {
            passwordAccepted = CheckDevicePassword(device);
        } else {
            passwordAccepted = true;
        }
    }
    // No message here: the user cancelled, or CheckDevicePassword has already told of the failed
    // read.
    if (!passwordAccepted) {
        ReturnFromFailedOpening();
        return;
    }
    if (applyAfterReadRule) {
        (void)CRegistersLogicController::RunAfterReadRule(device.GetAfterReadRule(), 0);
    }
    // Must precede LoadDevice, so that the screen loads the repaired values. A default that is not
    // a number cannot serve as a replacement, so the opening stops and names it.
    if (CDeviceRead::NeedsRangeRepair(device)) {
        const QString badDefault = CDeviceRead::RepairRanges(device);
        if (!badDefault.isEmpty()) {
            WriteLog(QStringLiteral("ERROR the default value of %1 is not a number").arg(badDefault));
            ShowReadFailure(CTranslationController::GetText(kTextDefaultNotANumber).arg(badDefault),
                            kTextReadFailed);
            ReturnFromFailedOpening();
            return;
        }
    }

    TScreenFrame* screen = TScreenFrames::CreateConfigurationScreen(*this, screens, offline);
    // Set before LoadDevice, so code that asks the window for its configuration screen during
    // loading finds the new one.
    configurationScreen = screen;
    screen->LoadDevice();
    screen->setParent(pnlFrame);
    screen->SetHardwareVariantText(variantText);
    screen->SetPageEventsEnabled(true);
    screen->SetOpenMode(mode);
    ShowHomeLayout(false);
    HostFrame(screen);
    screen->ResizePages();
    screen->raise();

    // The path is plain concatenation, so favoritesFolder must end with a separator: folder "fav/"
    // and product "P1" give "fav/P1.orvf".
    const bool favorites = CFilesController::HasFavorites(
        favoritesFolder + device.GetAbout().GetProductName() + QStringLiteral(".orvf"));
    // The screen set changeModelAvailable by the hardware-variant rule while it loaded; this decides
    // whether the device may be converted at all, and both must hold for the button.
    modelChangeOffered = IsModelChangeAvailable();
    UpdateToolBar();
    // Comes after UpdateToolBar, which sets the buttons by state; in the other order this choice
    // could be overwritten. Offline the export stays hidden even when favourites exist.
    SetToolBarPanelVisible(QStringLiteral("pnlBtnExportFavorite"), favorites && !offline);
    screen->ShowFirstPage(favorites);
    if (device.HasRack()) {
        screen->ReloadFavorites(false);
    } else {
        screen->LoadFavorites();
    }
    overlayText.clear();
    ShowBusyOverlay(false);
    const QString firmwareRegister =
        device.GetDeviceRegisters().GetIdentificationRegisters().GetFirmwareVersionRegister();
    WriteLog(QStringLiteral("Firmware Version: ") +
             QString::number(CRegistersLogicController::GetReadValue(firmwareRegister)));
}
