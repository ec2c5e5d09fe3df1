// The main window's part of sending an offline configuration: the device found by the scan in send
// mode is checked against the configuration before the configuration screen sends to it.

#include <utility>

#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "session/CSendTarget.h"
#include "session/CToolBarLayout.h"
#include "ui/main/TFormMain.h"
#include "ui/main/TScreenFrame.h"

namespace {
constexpr int kTextUnsuitableDevice = 240;
} // namespace

void TFormMain::CheckFoundDeviceForSend()
{
    // Where the leave question's Send was going: only for this send, and only once it was taken.
    const TLeaveGoal goal = std::exchange(leaveGoal, TLeaveGoal::None);
    const Device found = CConfigurationController::GetCurrentDevice();
    if (!configurationScreen ||
        !CSendTarget::IsSuitableForSend(currentDevice.GetIdentification(), found.GetIdentification())) {
        (void)ShowGenericDialog(false, 3, 1, QStringLiteral("Orvalis"),
                                CTranslationController::GetText(kTextUnsuitableDevice), QStringLiteral("ok"));
        (void)CConfigurationController::SetCurrentDevice(currentDevice);
        ShowBusyOverlay(false);
        return;
    }
    RestoreConfigurationDevice();
    StopScanWorkers();
    HostFrame(configurationScreen);
    RestoreConfigurationCaption();
    if (screenState != CToolBarLayout::kStateConfiguration) {
        previousScreenState = screenState;
        screenState = CToolBarLayout::kStateConfiguration;
    }
    UpdateToolBar();
    configurationScreen->SendToDevice();
    if (goal == TLeaveGoal::None || !configurationScreen || configurationScreen->GetValuesChanged() ||
        screenState != CToolBarLayout::kStateConfiguration) {
        return;
    }
    // The device took the values: the user goes on where Home or Back was going, once the send has
    // returned (leaving frees the screen).
    const int backState = leaveBackState;
    QMetaObject::invokeMethod(
        this,
        [this, goal, backState] {
            if (!configurationScreen || screenState != CToolBarLayout::kStateConfiguration) {
                return;
            }
            if (goal == TLeaveGoal::Home) {
                btnHomeClick();
            } else {
                previousScreenState = backState;
                btnBackClick();
            }
        },
        Qt::QueuedConnection);
}

void TFormMain::RestoreConfigurationDevice()
{
    const QStringList carried =
        CSendTarget::RegistersCarriedOver(CConfigurationController::GetCurrentDevice());
    QList<int64_t> values;
    for (const QString& id : carried) {
        values.append(CRegistersLogicController::GetValue(id));
    }
    (void)CConfigurationController::SetCurrentDevice(currentDevice);
    for (qsizetype i = 0; i < carried.size(); ++i) {
        CRegistersLogicController::SetValue(carried.at(i), values.at(i));
    }
}
