// The configuration screen's send: the module check and the password gate before a page writes the
// configuration, and the services the pages ask of the screen while they apply edits and send.

#include <optional>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

#include "comm/CCommunicationController.h"
#include "comm/CCommunicationOperations.h"
#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "session/CDevicePassword.h"
#include "session/CSlots.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/editor/TFrameFavoriteConfiguration.h"
#include "ui/main/TFormMain.h"
#include "ui/pages/CSendList.h"
#include "ui/pages/TFrameListConfiguration.h"
#include "ui/tools/TFExternalModules.h"

namespace {
constexpr int kTextModulesDiffer = 186;
constexpr int kTextModulesNotRead = 3719;
constexpr int kTextPasswordNotRead = 252;
constexpr int kPasswordReadAttempts = 3;
constexpr int kAllAddressesLast = 65535;
// A description with this default password describes a device without password protection.
const QString kNoPasswordMarker = QStringLiteral("580613947");
// Devices with their own password rules: only a typed password; no description default.
constexpr int kTypedPasswordOnlyDevice = 97;
constexpr int kNoDefaultPasswordDevice = 96;
} // namespace

void TFrameConfigurationScreen::SendToDevice()
{
    if (!CommitPendingEdit()) {
        SetBusy(false, QString());
        return;
    }
    const ModuleCheck modules = CheckExpansionModules();
    if (modules != ModuleCheck::Fit) {
        ShowMessage(CTranslationController::GetText(modules == ModuleCheck::NotRead ? kTextModulesNotRead
                                                                                     : kTextModulesDiffer),
                    QString());
        SetBusy(false, QString());
        return;
    }
    if (activeConfigPage == kResourcesPage || activeConfigPage == kCyclesPage) {
        if (currentListPage != nullptr) {
            currentListPage->SetConfigurationScreen(this);
            currentListPage->SendToDevice();
        }
        return;
    }
    if (activeConfigPage == kFavoritesPage && favoritesPage != nullptr) {
        // A favourite's rows may show values not applied yet; the send below takes the cache.
        favoritesPage->CommitActiveFavorite();
    }
    // The basic and favourites pages send the same changed configuration of the device through a page
    // of their own that lives for the send only.
    TFrameListConfiguration page(this, deviceFamily);
    page.hide();
    page.noRefill = true;
    page.interfaceScreen = currentListPage != nullptr && currentListPage->interfaceScreen
                               ? currentListPage->interfaceScreen
                               : CurrentInterfaceScreen();
    for (std::size_t t = 0; !page.interfaceScreen && t < tabs.size(); ++t) {
        if (!tabs.at(t).screens.isEmpty()) {
            page.interfaceScreen = tabs.at(t).screens.constFirst();
        }
    }
    page.SetConfigurationScreen(this);
    page.SetLogSink([this](const QString& line) { LogLine(line); });
    page.SendToDevice();
}

TFrameConfigurationScreen::ModuleCheck TFrameConfigurationScreen::CheckExpansionModules()
{
    const Device device = CConfigurationController::GetCurrentDevice();
    if (!device.HasRack()) {
        return ModuleCheck::Fit;
    }
    CSlots rack;
    if (mainForm && mainForm->FormExternalModules() != nullptr) {
        rack = mainForm->FormExternalModules()->Rack();
    }
    const int slotCount = static_cast<int>(device.GetRackDimensions().GetSlotCount());
    for (int k = 1; k <= slotCount; ++k) {
        TRegisterList identity = MakeSharedList<RegisterIdentification>();
        identity->append(std::make_shared<RegisterIdentification>(CSendList::ReportedIdRegister(k)));
        identity->append(std::make_shared<RegisterIdentification>(CSendList::ReportedFirmwareRegister(k)));
        const CSlot slot = rack.GetSlot(k - 1);
        CSendList::TSlotCheck check;
        // A failed read leaves stale values in the cache: the check fails on it.
        check.readOk = communicationWorker.Result([&] {
            return CCommunicationController::ReadRegisterList(identity, 0, kAllAddressesLast, false);
        }) == CCommunicationController::kResultOk;
        check.continuation = slot.IsContinuation();
        check.configuredId = slot.IsEmpty() ? 0 : slot.GetModule().GetId();
        check.configuredVersion = slot.IsEmpty() ? 0 : slot.GetModule().GetVersion();
        check.reportedId = CRegistersLogicController::GetValue(CSendList::ReportedIdRegister(k));
        check.reportedFirmware = CRegistersLogicController::GetValue(CSendList::ReportedFirmwareRegister(k));
        // A device that did not give its modules is not told that they differ.
        if (!check.readOk && !check.continuation) {
            return ModuleCheck::NotRead;
        }
        if (!CSendList::SlotPasses(check)) {
            return ModuleCheck::Differ;
        }
    }
    for (int k = 1; k <= slotCount; ++k) {
        CRegistersLogicController::SetValue(
            CSendList::ConfiguredIdRegister(k),
            CRegistersLogicController::GetValue(CSendList::ReportedIdRegister(k)));
        CRegistersLogicController::SetValue(
            CSendList::ConfiguredFirmwareRegister(k),
            CRegistersLogicController::GetValue(CSendList::ReportedFirmwareRegister(k)));
    }
    return ModuleCheck::Fit;
}

bool TFrameConfigurationScreen::CheckDevicePassword()
{
    const Device device = CConfigurationController::GetCurrentDevice();
    acceptedPassword = CConfigurationController::GetPassword();
    if (device.GetDefaultPassword() == kNoPasswordMarker) {
        return true;
    }
    int16_t value = 0;
    bool read = false;
    communicationWorker.Run([&] {
        for (int attempt = 0; attempt < kPasswordReadAttempts && !read; ++attempt) {
            read = CCommunicationController::ReadPasswordRegister(&value) == 1;
        }
    });
    if (!read) {
        ShowMessage(CTranslationController::GetText(kTextPasswordNotRead), QString());
        return false;
    }
    const int deviceIdentifier = device.GetIdentification().GetDeviceIdentifier();
    const QString devicePassword = QString::asprintf("%.04d", static_cast<int>(value));
    if (deviceIdentifier != kTypedPasswordOnlyDevice) {
        if (CDevicePassword::IsTypedPassword(CConfigurationController::GetPassword(), devicePassword)) {
            return true;
        }
        if (deviceIdentifier != kNoDefaultPasswordDevice &&
            CDevicePassword::IsTypedPassword(device.GetDefaultPassword(), devicePassword)) {
            acceptedPassword = device.GetDefaultPassword();
            return true;
        }
    }
    if (!mainForm ||
        !mainForm->AskDevicePassword(devicePassword, deviceIdentifier != kTypedPasswordOnlyDevice)) {
        return false;
    }
    // The typed password is the device's: the session opens with it; the stored one stays.
    acceptedPassword = QString::number(value);
    return true;
}

// The pages' host: applying edits and sending.

void TFrameConfigurationScreen::ShowPageMessage(const QString& text, const QString& mnemonic)
{
    ShowMessage(text, mnemonic);
}

void TFrameConfigurationScreen::ClearConfirmedMarks()
{
    // The marks of a message are left on the rows of the list page shown.
    if (currentListPage != nullptr) {
        currentListPage->ClearConfirmedMarks();
    }
}

bool TFrameConfigurationScreen::PassPasswordGate()
{
    const Device device = CConfigurationController::GetCurrentDevice();
    if (device.GetDeviceRegisters().GetProtectionRegisters().GetValidatePassword() && mainForm &&
        mainForm->IsPasswordRuleCountry()) {
        // The main window's check stores what it accepts (a changed password included).
        acceptedPassword.clear();
        return mainForm->CheckDevicePassword(device);
    }
    return CheckDevicePassword();
}

void TFrameConfigurationScreen::MarkWrittenToDevice()
{
    writtenToDevice = true;
    valuesChanged = false;
    keptValues = CRegistersLogicController::TakeSnapshot().currentValues;
}

void TFrameConfigurationScreen::ReturnAfterSend()
{
    // Only once the send has returned: the screen is freed by it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            StopWorkers();
            registerPresence.Clear();
            (void)CCommunicationController::CloseTcp();
            if (mainForm) {
                mainForm->CloseConfigurationScreen();
            }
        },
        Qt::QueuedConnection);
}
