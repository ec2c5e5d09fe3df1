// The main window's screen states: the home layout, the home actions, entering the screens, Home and
// Back.

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QStackedWidget>

#include "logic/CAfterRules.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "session/CToolBarLayout.h"
#include "ui/main/TFormMain.h"
#include "ui/main/TScreenFrame.h"
#include "ui/tools/TFExternalModules.h"

namespace {
constexpr int kTextRampSoakLoading = 258;
constexpr int kTextLeaveQuestionCaption = 1431;
constexpr int kTextRampSoakNotApplied = 1440;
// The select-device screen gives the cleared rack this many slots each time it opens.
constexpr int kRackSlots = 8;
} // namespace

// Switches the main panel between the home page and the screens page; screenState and the frame
// stack are left to the callers. The home branch shows lnkKarvo but the other branch does not hide
// it, so the callers do that themselves.
void TFormMain::ShowHomeLayout(bool home)
{
    if (home) {
        QDir::setCurrent(QCoreApplication::applicationDirPath());
        ShowHomePicture(true);
        lnkKarvo->show();
        lbVersion->show();
        imgLogo->show();
        pnlIniButtons->show();
        pnlMain->setCurrentWidget(pnlHome);
    } else {
        lbVersion->hide();
        imgLogo->hide();
        pnlIniButtons->hide();
        ShowHomePicture(false);
        pnlMain->setCurrentWidget(pnlScreens);
    }
    // Handles the queued events now, so the new layout can be painted before slow work that
    // follows. Other slots can therefore run inside this call.
    QCoreApplication::processEvents();
}

// The frame stack keeps its current frame while the home page is in front, so the page is tested
// first. Null at home is what ReloadDescriptions relies on.
QWidget* TFormMain::ShownFrame() const
{
    if (pnlMain->currentWidget() != pnlScreens) {
        return nullptr;
    }
    return frameStack->currentWidget();
}

// Adds the frame to the stack on its first showing only; later calls just bring it to the front.
// Null is ignored, so a frame pointer that has been cleared leaves the stack as it is. Turning
// from home to the screens page is the job of ShowHomeLayout(false).
void TFormMain::HostFrame(TScreenFrame* frame)
{
    if (frame == nullptr) {
        return;
    }
    if (frameStack->indexOf(frame) < 0) {
        frameStack->addWidget(frame);
    }
    frameStack->setCurrentWidget(frame);
}

void TFormMain::DetachFrame(QPointer<TScreenFrame>& frame)
{
    // Nothing reads a frame once it is taken out of the frame panel: it goes at once.
    FreeFrame(frame);
}

// Takes the pointer by reference and leaves it null. FormClose passes now as true, because a
// deferred delete needs an event loop that is about to end.
void TFormMain::FreeFrame(QPointer<TScreenFrame>& frame, bool now)
{
    if (!frame) {
        return;
    }
    frameStack->removeWidget(frame);
    frame->hide();
    // removeWidget takes the frame out of the stack but neither deletes it nor clears its parent.
    frame->setParent(nullptr);
    if (now) {
        delete frame.data();
    } else {
        // Later: the frame's own handler may be what is leaving it.
        frame->deleteLater();
    }
    // With deleteLater the object lives on for a while and the QPointer would stay set; clearing
    // it here makes the tests for an open screen fail at once.
    frame = nullptr;
}

// The scan frame itself is kept, so the next OpenScanScreen restarts it instead of building a new
// one.
void TFormMain::StopScanWorkers()
{
    if (deviceScanScreen) {
        deviceScanScreen->StopScan();
    }
}

// True means that leaving may go on, either because there was nothing to lose or because the user
// confirmed.
bool TFormMain::AskRampSoakLeave()
{
    // Asked with or without a configuration behind the editor: unapplied programs are lost either way.
    if (screenState != CToolBarLayout::kStateRampSoak || !rampSoakScreen || rampSoakScreen->IsApplied()) {
        return true;
    }
    return AskConfirmation(kTextLeaveQuestionCaption, kTextRampSoakNotApplied);
}

void TFormMain::btnReadDeviceClick()
{
    WriteLog(QStringLiteral("READ DEVICE"));
    // Counted before the loading test, so a click that only brings up the wait dialog counts too.
    CountUsage(1);
    if (!descriptionsLoaded) {
        ShowWaitDialog();
        return;
    }
    lnkKarvo->hide();
    ShowHomeLayout(false);
    // Set before the scan screen opens, because opening it already starts the scan.
    scanTarget = CToolBarLayout::kStateConfiguration;
    OpenScanScreen(false);
}

void TFormMain::btnCreateConfigurationClick()
{
    WriteLog(QStringLiteral("CREATE CONFIGURATION"));
    CountUsage(2);
    if (!descriptionsLoaded) {
        ShowWaitDialog();
        return;
    }
    lnkKarvo->hide();
    ShowHomeLayout(false);
    scanTarget = CToolBarLayout::kStateConfiguration;
    ShowSelectDeviceScreen();
}

void TFormMain::btnDiagnosticClick()
{
    WriteLog(QStringLiteral("DIAGNOSTIC"));
    CountUsage(4);
    if (!descriptionsLoaded) {
        ShowWaitDialog();
        return;
    }
    lnkKarvo->hide();
    ShowHomeLayout(false);
    scanTarget = CToolBarLayout::kStateMonitoring;
    OpenScanScreen(false);
}

// Reuses the scan frame if there is one and restarts its scan; otherwise builds the frame, loads
// its groups and starts the USB scan. Both ways record the state being left, which is how a send
// from a configuration is recognised later: scan now, configuration before.
void TFormMain::OpenScanScreen(bool sendMode)
{
    lnkKarvo->hide();
    // Only a configuration's caption is worth keeping: RestoreConfigurationCaption puts it back
    // when the user returns from the scan.
    if (screenState == CToolBarLayout::kStateConfiguration) {
        m_configurationCaption = lbSelectDevice->text();
    }
    if (deviceScanScreen) {
        deviceScanScreen->SetSendMode(sendMode);
        previousScreenState = screenState;
        screenState = CToolBarLayout::kStateScan;
        UpdateToolBar();
        HostFrame(deviceScanScreen);
        deviceScanScreen->btnRestartClick();
    } else {
        deviceScanScreen = TScreenFrames::Create(CToolBarLayout::kStateScan, *this);
        deviceScanScreen->setParent(pnlFrame);
        previousScreenState = screenState;
        screenState = CToolBarLayout::kStateScan;
        deviceScanScreen->SetSendMode(sendMode);
        HostFrame(deviceScanScreen);
        deviceScanScreen->ResizeScrollBoxes();
        deviceScanScreen->LoadGroups();
        UpdateToolBar();
        (void)deviceScanScreen->StartUsbScan();
    }
    deviceScanScreen->SetRelayoutReady(true);
}

void TFormMain::ShowSelectDeviceScreen()
{
    lnkKarvo->hide();
    StopScanWorkers();
    previousScreenState = screenState;
    screenState = CToolBarLayout::kStateSelectDevice;
    // Unlike the scan frame, this one is built anew each time, so no earlier selection stays in
    // it.
    FreeFrame(selectDeviceScreen);
    if (externalModules != nullptr) {
        externalModules->Rack().Clear();
        (void)externalModules->Rack().SetSlotCount(kRackSlots);
    }
    selectDeviceScreen = TScreenFrames::Create(CToolBarLayout::kStateSelectDevice, *this);
    selectDeviceScreen->setParent(pnlFrame);
    HostFrame(selectDeviceScreen);
    selectDeviceScreen->BuildTiles();
    UpdateToolBar();
}

void TFormMain::OpenRampSoakScreen()
{
    lnkKarvo->hide();
    // Entering again would record ramp/soak as its own previous state, so Back would lead nowhere,
    // and would free an editor that may hold unapplied programs.
    if (screenState == CToolBarLayout::kStateRampSoak) {
        return;
    }
    CountUsage(5);
    previousScreenState = screenState;
    screenState = CToolBarLayout::kStateRampSoak;
    FreeFrame(rampSoakScreen);
    ShowHomeLayout(false);
    rampSoakScreen = TScreenFrames::Create(CToolBarLayout::kStateRampSoak, *this);
    rampSoakScreen->setParent(pnlFrame);
    HostFrame(rampSoakScreen);
    overlayText = CTranslationController::GetText(kTextRampSoakLoading);
    ShowBusyOverlay(true);
    // Without a configuration screen (opened from the model selection) the programs are offline.
    rampSoakScreen->LoadRAS(configurationScreen ? configurationScreen->IsOffline() : true);
    rampSoakScreen->ArrangeChartPanels();
    UpdateToolBar();
    ShowBusyOverlay(false);
}

void TFormMain::HostConfigurationScreen(TScreenFrame* frame)
{
    // Hosting a second configuration over the first keeps the way back: after scan, configuration,
    // configuration, the previous state is still the scan.
    if (screenState != CToolBarLayout::kStateConfiguration) {
        previousScreenState = screenState;
    }
    screenState = CToolBarLayout::kStateConfiguration;
    // The same frame may be hosted again; without this test it would be freed just before it is
    // shown.
    if (configurationScreen != frame) {
        FreeFrame(configurationScreen);
    }
    configurationScreen = frame;
    frame->setParent(pnlFrame);
    ShowHomeLayout(false);
    HostFrame(frame);
    UpdateToolBar();
}

void TFormMain::ShowOfflineConfigurationScreen(const QString& caption)
{
    ShowConfigurationScreen(true, true, 0, caption);
    lbSelectDevice->setText(caption);
}

void TFormMain::SetSelectDeviceCaption(const QString& caption) { lbSelectDevice->setText(caption); }

// The saved caption is empty until a scan has been opened from a configuration; the label then
// keeps its text.
void TFormMain::RestoreConfigurationCaption()
{
    if (!m_configurationCaption.isEmpty()) {
        lbSelectDevice->setText(m_configurationCaption);
    }
}

void TFormMain::HostMonitoringScreen(TScreenFrame* frame)
{
    previousScreenState = screenState;
    screenState = CToolBarLayout::kStateMonitoring;
    if (monitoringFrame != frame) {
        FreeFrame(monitoringFrame);
    }
    monitoringFrame = frame;
    frame->setParent(pnlFrame);
    ShowHomeLayout(false);
    HostFrame(frame);
    // The caption comes from the controller's current device, so that device must be set before
    // this call.
    lbSelectDevice->setText(CConfigurationController::GetCurrentDevice().GetAbout().GetProductName());
    UpdateToolBar();
}

// Shows the screen of a state that the caller has already put in screenState. The cases that show
// a screen end with previousScreenState at 0, so a return is one step deep.
void TFormMain::ShowReturnedScreen(int state)
{
    try {
        switch (state) {
        case CToolBarLayout::kStateHome:
            ShowHomeLayout(true);
            previousScreenState = 0;
            lnkKarvo->show();
            break;
        case CToolBarLayout::kStateScan:
            OpenScanScreen(false);
            // OpenScanScreen has just stored the scan as its own previous state, since screenState
            // was already the scan. Without this reset the next Back would open the scan again.
            previousScreenState = 0;
            break;
        case CToolBarLayout::kStateSelectDevice:
            ShowSelectDeviceScreen();
            // Read after the call above, which replaces the frame.
            lbSelectDevice->setText(selectDeviceScreen->TitleText());
            previousScreenState = 0;
            break;
        case CToolBarLayout::kStateConfiguration:
            HostFrame(configurationScreen);
            RestoreConfigurationCaption();
            previousScreenState = 0;
            break;
        case CToolBarLayout::kStateMonitoring:
            HostFrame(monitoringFrame);
            previousScreenState = 0;
            break;
        default:
            // 3 and 5: nothing to show again.
            break;
        }
    } catch (...) {
        // A screen that cannot be built again leaves the user at home.
        screenState = CToolBarLayout::kStateHome;
        // The failed call may have changed both states already, so home is set in full here;
        // btnBackClick and CloseConfigurationScreen update the tool bar afterwards.
        ShowHomeLayout(true);
        previousScreenState = 0;
    }
}

// Leaves without FrameExit, so the exit-cancelled answer plays no part here.
void TFormMain::CloseConfigurationScreen()
{
    DetachFrame(configurationScreen);
    screenState = previousScreenState;
    if (screenState != CToolBarLayout::kStateConfiguration) {
        ShowReturnedScreen(screenState);
    }
    UpdateToolBar();
}

void TFormMain::btnHomeClick()
{
    WriteLog(QStringLiteral("HOME CLICK"));
    if (!AskRampSoakLeave()) {
        return;
    }
    // A goal kept from an earlier attempt must not steer a later send.
    leaveGoal = TLeaveGoal::None;
    bool cancelled = false;
    if (configurationScreen && screenState == CToolBarLayout::kStateConfiguration) {
        // This can change screenState: a Send answer may lead to the scan screen. The state tests
        // below therefore see the new state.
        configurationScreen->FrameExit();
        cancelled = configurationScreen->GetExitCancelled();
        if (!cancelled) {
            FreeFrame(configurationScreen);
        }
    }
    if (monitoringFrame && screenState == CToolBarLayout::kStateMonitoring) {
        // Only stopped, not freed: the frame stays until HostMonitoringScreen replaces it or the
        // window closes.
        monitoringFrame->StopMonitoring(false);
    }
    if (selectDeviceScreen && screenState == CToolBarLayout::kStateSelectDevice) {
        FreeFrame(selectDeviceScreen);
    }
    if (cancelled) {
        // The user stays; the next attempt asks again.
        configurationScreen->SetExitCancelled(false);
        // The 0 is a filler, as the back state is read only for the Back goal.
        KeepLeaveGoal(TLeaveGoal::Home, 0);
        return;
    }
    // Counted only once the user really leaves: a cancelled question is no use of Home.
    CountUsage(15);
    StopScanWorkers();
    ShowHomeLayout(true);
    pnlIniButtons->show();
    pnlIniButtons->raise();
    screenState = CToolBarLayout::kStateHome;
    previousScreenState = 0;
    UpdateToolBar();
}

// Example: a configuration reached from the model selection is left with Back and answered with
// Send. The scan opens, so the states are scan and, before it, configuration; Back and the model
// selection are kept. CheckFoundDeviceForSend later puts that state back and repeats the Back.
// After a plain cancel screenState is still configuration and nothing is kept.
void TFormMain::KeepLeaveGoal(TLeaveGoal goal, int backState)
{
    // Only a Send that took an offline configuration to the scan leaves the screen later; any other
    // answer that kept the user on the screen has nowhere to go.
    if (screenState == CToolBarLayout::kStateScan &&
        previousScreenState == CToolBarLayout::kStateConfiguration) {
        leaveGoal = goal;
        leaveBackState = backState;
    }
}

void TFormMain::btnBackClick()
{
    WriteLog(QStringLiteral("BACK CLICK"));
    bool rampSoakDiscarded = false;
    // Tested here as well because AskRampSoakLeave also returns true when nothing was discarded,
    // and the end of this method must tell the two apart.
    if (screenState == CToolBarLayout::kStateRampSoak && rampSoakScreen && !rampSoakScreen->IsApplied()) {
        if (!AskRampSoakLeave()) {
            return;
        }
        rampSoakDiscarded = configurationScreen != nullptr;
    }
    leaveGoal = TLeaveGoal::None;
    // Taken before FrameExit, because a Send answer opens the scan and overwrites
    // previousScreenState with the configuration.
    const int backState = previousScreenState;
    bool cancelled = false;
    if (configurationScreen && screenState == CToolBarLayout::kStateConfiguration) {
        configurationScreen->FrameExit();
        cancelled = configurationScreen->GetExitCancelled();
        if (!cancelled) {
            if (!configurationScreen->IsLeaveCheckArmed()) {
                // A list page is sending: Back only arms the leave check again.
                configurationScreen->SetLeaveCheckArmed(true);
                return;
            }
            DetachFrame(configurationScreen);
        }
    }
    if (monitoringFrame && screenState == CToolBarLayout::kStateMonitoring) {
        monitoringFrame->SetStopFlag();
        monitoringFrame->StopMonitoring(false);
        DetachFrame(monitoringFrame);
        // Back from monitoring is a fresh diagnostic scan.
        WriteLog(QStringLiteral("DIAGNOSTIC"));
        CountUsage(4);
        scanTarget = CToolBarLayout::kStateMonitoring;
        OpenScanScreen(false);
        // OpenScanScreen recorded monitoring as the previous state, but its frame has just been
        // freed.
        previousScreenState = 0;
        return;
    }
    if (cancelled) {
        configurationScreen->SetExitCancelled(false);
        KeepLeaveGoal(TLeaveGoal::Back, backState);
        return;
    }
    StopScanWorkers();
    // Reached only when Back really leaves; a return from monitoring was counted above as a
    // diagnostic instead.
    CountUsage(16);
    switch (screenState) {
    case CToolBarLayout::kStateScan:
        if (previousScreenState == CToolBarLayout::kStateConfiguration) {
            // The send from a configuration was abandoned: its device is current again.
            (void)CConfigurationController::SetCurrentDevice(currentDevice);
        }
        break;
    case CToolBarLayout::kStateSelectDevice:
        FreeFrame(selectDeviceScreen);
        break;
    case CToolBarLayout::kStateRampSoak:
        DetachFrame(rampSoakScreen);
        break;
    default:
        break;
    }
    // Set after the switch, which needs the state being left, and before ShowReturnedScreen, which
    // may replace it with home on failure.
    screenState = previousScreenState;
    ShowReturnedScreen(screenState);
    UpdateToolBar();
    // Comes after UpdateToolBar so that this call has the last word on the panel.
    if (rampSoakDiscarded) {
        SetToolBarPanelVisible(QStringLiteral("pnlBtnRAS"), true);
    }
}
