// The main window's tool bar: which buttons each screen state shows, and the tool-bar actions.

#include <QtCore/QCoreApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>

#include "services/CTranslationController.h"
#include "ui/main/CToolBarLayout.h"
#include "ui/main/TFormMain.h"
#include "ui/main/TScreenFrame.h"

namespace {
constexpr int kTextSaving = 273;
constexpr int kTextResetRASCaption = 1429;
constexpr int kTextResetRASMessage = 1430;
constexpr int kTextRASModelCaption = 1426;
constexpr int kTextRASModelMessage = 1427;
const QString kConvertToLatestFirmware =
    QStringLiteral("Este modelo será convertido para a última versão de firmware. Confirma?");
} // namespace

void TFormMain::HideToolBarButtons()
{
    for (const QString& name : CToolBarLayout::SwitchedPanels()) {
        SetToolBarPanelVisible(name, false);
    }
}

void TFormMain::SetToolBarPanelVisible(const QString& panelName, bool visible)
{
    for (const ToolButton& tool : m_toolButtons) {
        if (tool.panel->objectName() == panelName) {
            tool.panel->setVisible(visible);
            return;
        }
    }
}

QStringList TFormMain::VisibleToolBarPanels() const
{
    QStringList shown;
    if (pnlButtons->isHidden()) {
        return shown;
    }
    for (const ToolButton& tool : m_toolButtons) {
        if (!tool.panel->isHidden() && tool.button != nullptr) {
            shown << tool.panel->objectName();
        }
    }
    return shown;
}

void TFormMain::UpdateToolBar()
{
    HideToolBarButtons();
    pnlDeviceInformation->hide();
    pnlSearch->hide();
    const int firmwareUpdateAllowed =
        configurationScreen ? configurationScreen->GetFirmwareUpdateAllowed() : 0;
    const CToolBarLayout::Layout layout =
        CToolBarLayout::LayoutFor(screenState, changeModelAvailable, firmwareUpdateAllowed);
    if (screenState != CToolBarLayout::kStateUnused) {
        pnlButtons->setVisible(layout.buttonsShown);
    }
    if (layout.iniButtonsShown) {
        pnlIniButtons->show();
        pnlIniButtons->raise();
    }
    pnlDeviceInformation->setVisible(layout.deviceInformationShown);
    if (layout.deviceInformationText != 0) {
        lbSelectDevice->setText(CTranslationController::GetText(layout.deviceInformationText));
    }
    pnlSearch->setVisible(layout.searchShown);
    for (const QString& name : layout.shownPanels) {
        SetToolBarPanelVisible(name, true);
    }
}

void TFormMain::btnSelectNewDeviceClick()
{
    if (selectDeviceScreen) {
        selectDeviceScreen->btnProceedClick();
    }
    scanTarget = CToolBarLayout::kStateSelectDevice;
}

void TFormMain::btnRestartScanClick()
{
    if (deviceScanScreen) {
        deviceScanScreen->btnRestartClick();
    }
}

void TFormMain::lbClearFilterClick() { edtSearch->clear(); }

void TFormMain::btnSendDeviceClick()
{
    if (!configurationScreen) {
        return;
    }
    if (configurationScreen->IsOffline()) {
        OpenScanScreen(true);
    } else {
        configurationScreen->SendToDevice();
    }
}

void TFormMain::btnSaveFileClick()
{
    if (!configurationScreen) {
        return;
    }
    overlayText = CTranslationController::GetText(kTextSaving);
    ShowBusyOverlay(true);
    configurationScreen->SaveConfiguration(false, false);
    ShowBusyOverlay(false);
}

void TFormMain::btnSendBatchClick()
{
    if (configurationScreen) {
        configurationScreen->ShowBatchConfiguration();
    }
}

void TFormMain::btnFirmwareUpdateClick()
{
    if (!configurationScreen || configurationScreen->GetFirmwareUpdateAllowed() == 0) {
        return;
    }
    StopScanWorkers();
    configurationScreen->ShowFirmwareUpdate();
}

void TFormMain::btnChangeModelClick()
{
    if (!configurationScreen) {
        return;
    }
    StopScanWorkers();
    screenState = CToolBarLayout::kStateConfiguration;
    if (newerFirmwareAvailable &&
        !AskConfirmationText(QStringLiteral("Orvalis"),
                             CTranslationController::Translate(kConvertToLatestFirmware))) {
        return;
    }
    configurationScreen->ShowChangeModel();
}

void TFormMain::btnExportFavoriteClick()
{
    if (configurationScreen) {
        configurationScreen->ExportFavorite();
    }
}

void TFormMain::btnConfigReportClick()
{
    if (configurationScreen) {
        configurationScreen->btnReportConfigClick();
    }
}

void TFormMain::btnEditModulesClick() { EditModules(); }

void TFormMain::EditModules()
{
    if (!configurationScreen) {
        return;
    }
    ShowBusyOverlay(true);
    configurationScreen->RebuildTabs();
    ShowBusyOverlay(false);
}

void TFormMain::btnRASClick() { OpenRampSoakScreen(); }

void TFormMain::btnApplyRASClick()
{
    if (!rampSoakScreen || !rampSoakScreen->ApplyPrograms()) {
        return;
    }
    if (configurationScreen) {
        // The pages shown again must not send what the programs changed.
        configurationScreen->HoldBackListPage(true);
        if (configurationScreen->CurrentConfigPage() == 1) {
            configurationScreen->ResourcesConfigurationShow();
        } else if (configurationScreen->CurrentConfigPage() == 2) {
            configurationScreen->CyclesConfigurationShow();
        }
        configurationScreen->HoldBackListPage(false);
    }
    DetachFrame(rampSoakScreen);
    HostFrame(configurationScreen);
    screenState = CToolBarLayout::kStateConfiguration;
    previousScreenState = 0;
    UpdateToolBar();
    SetToolBarPanelVisible(QStringLiteral("pnlBtnRAS"), true);
}

void TFormMain::btnResetRASClick()
{
    if (AskConfirmation(kTextResetRASCaption, kTextResetRASMessage, 1) && rampSoakScreen) {
        rampSoakScreen->ResetProgram();
    }
}

void TFormMain::btnRASModelClick()
{
    if (AskConfirmation(kTextRASModelCaption, kTextRASModelMessage, 1) && rampSoakScreen) {
        rampSoakScreen->LoadExampleProgram();
    }
}

void TFormMain::btnLogClick() { ShowLog(); }

void TFormMain::btnStatusClick()
{
    // The status words have no screen of their own; the click is only counted.
}

void TFormMain::btnManualClick() { ShowNotAvailable(QStringLiteral("The manual")); }

void TFormMain::btnSendKarvoClick() { ShowNotAvailable(QStringLiteral("The support page")); }
