// The main window's tool bar: which buttons each screen state shows, and the tool-bar actions.

#include <algorithm>
#include <utility>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>

#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "session/CToolBarLayout.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/main/TCaptionButton.h"
#include "ui/main/TFormMain.h"
#include "ui/main/TScreenFrame.h"

namespace {
constexpr int kTextSaving = 273;
constexpr int kTextResetRASCaption = 1429;
constexpr int kTextResetRASMessage = 1430;
constexpr int kTextRASModelCaption = 1426;
constexpr int kTextRASModelMessage = 1427;
constexpr int kTextConvertedNotCarried = 3741; // %1 the new model
constexpr int kTextSendingInBatch = 2051;
constexpr int kTextConvertingModel = 2052;
constexpr int kTextConfigurationReport = 2053;
const QString kConvertToLatestFirmware =
    QStringLiteral("Este modelo será convertido para a última versão de firmware. Confirma?");
} // namespace

void TFormMain::HideToolBarButtons()
{
    for (const QString& name : CToolBarLayout::SwitchedPanels()) {
        ShowToolBarPanel(name, false);
    }
}

void TFormMain::ShowToolBarPanel(const QString& panelName, bool visible)
{
    for (const ToolButton& tool : m_toolButtons) {
        if (tool.panel->objectName() == panelName) {
            tool.panel->setVisible(visible);
            return;
        }
    }
}

void TFormMain::SetToolBarPanelVisible(const QString& panelName, bool visible)
{
    ShowToolBarPanel(panelName, visible);
    FitToolBar();
}

void TFormMain::FitToolBar()
{
    const int available = centralWidget() != nullptr ? centralWidget()->width() : width();
    struct TFit
    {
        bool stacked;            // picture above the caption, in the crowded bar's smaller font
        bool navigationCaptions; // Home, Back, Manual, Support
        bool otherCaptions;
    };
    // Roomiest first: picture beside a caption of up to two lines, then picture above it; only a
    // window narrower than the program's own size loses captions, the navigation buttons' first.
    static const QStringList kNavigation = {QStringLiteral("pnlBtnHome"), QStringLiteral("pnlBtnBack"),
                                            QStringLiteral("pnlBtnManual"),
                                            QStringLiteral("pnlBtnSendKarvo")};
    // The buttons a screen switches for its pages count as shown, so that the bar keeps one
    // arrangement while the user moves between the pages.
    const QStringList reserved = CToolBarLayout::PageSwitchedPanels(screenState);
    const auto* bar = static_cast<QBoxLayout*>(pnlButtons->layout());
    for (const TFit fit : {TFit{false, true, true}, TFit{true, true, true}, TFit{true, false, true},
                           TFit{true, false, false}}) {
        int needed = bar->contentsMargins().left() + bar->contentsMargins().right();
        int counted = 0;
        for (const ToolButton& tool : m_toolButtons) {
            auto* button = qobject_cast<TCaptionButton*>(tool.button);
            if (button != nullptr) {
                if (button->property("compact").toBool() != fit.stacked) {
                    button->setProperty("compact", fit.stacked);
                    button->style()->unpolish(button);
                    button->style()->polish(button);
                }
                button->SetStacked(fit.stacked);
                button->SetCaptionShown(kNavigation.contains(tool.panel->objectName())
                                            ? fit.navigationCaptions
                                            : fit.otherCaptions);
                tool.panel->layout()->invalidate();
                tool.panel->updateGeometry();
            }
            if (!tool.panel->isHidden() || reserved.contains(tool.panel->objectName())) {
                needed += tool.panel->sizeHint().width();
                ++counted;
            }
        }
        pnlButtons->layout()->invalidate();
        needed += std::max(0, counted - 1) * bar->spacing();
        if (needed <= available) {
            return;
        }
    }
}

bool TFormMain::SetToolBarEnabled(bool enabled)
{
    // The bar's own state, not the inherited one: the busy overlay disables the area around it.
    const bool wasEnabled = !pnlButtons->testAttribute(Qt::WA_ForceDisabled);
    pnlButtons->setEnabled(enabled);
    return wasEnabled;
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
    const CToolBarLayout::Layout layout = CToolBarLayout::LayoutFor(
        screenState, changeModelAvailable && modelChangeOffered, firmwareUpdateAllowed);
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
        ShowToolBarPanel(name, true);
    }
    FitToolBar();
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
    // An offline configuration goes to the scan first, which takes the screen and its typed value away.
    if (!configurationScreen || !configurationScreen->CommitPendingEdit()) {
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
    // Before the overlay: disabling the screen under it would leave the field by chance, and a refused
    // value would not stop the save.
    if (!configurationScreen || !configurationScreen->CommitPendingEdit()) {
        return;
    }
    overlayText = CTranslationController::GetText(kTextSaving);
    ShowBusyOverlay(true);
    configurationScreen->SaveConfiguration(false, false);
    ShowBusyOverlay(false);
}

void TFormMain::RunAuxHost(const std::function<void()>& fill)
{
    TFormAux host(this);
    FormAux = &host;
    fill();
    // A screen that put no frame into the host leaves nothing to show: the host closes at once.
    if (FormAux == &host && host.HostedFrame() != nullptr) {
        host.exec();
    } else if (FormAux == &host) {
        TFormAux::CloseAuxForm();
    }
}

void TFormMain::btnSendBatchClick()
{
    // Its usage entry is counted by the configuration screen when an Apply starts a batch.
    // Before the host is made: it would take the typed value's field by chance, and a refused value
    // would not stop the batch.
    if (!configurationScreen || !configurationScreen->CommitPendingEdit()) {
        return;
    }
    bool offered = true;
    RunAuxHost([this, &offered] { offered = configurationScreen->ShowBatchConfiguration(); });
    if (!offered) {
        ShowNotAvailable(kTextSendingInBatch);
    }
}

void TFormMain::btnFirmwareUpdateClick()
{
    CountUsage(7);
    if (!configurationScreen || configurationScreen->GetFirmwareUpdateAllowed() == 0) {
        return;
    }
    StopScanWorkers();
    RunAuxHost([this] { configurationScreen->ShowFirmwareUpdate(); });
}

void TFormMain::btnChangeModelClick()
{
    CountUsage(19);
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
    conversionTarget.clear();
    conversionNotice.clear();
    bool offered = true;
    const bool newestFirmware = newerFirmwareAvailable;
    RunAuxHost([this, &offered, newestFirmware] {
        offered = configurationScreen->ShowChangeModel();
        // The confirmed conversion to the newest firmware is shown chosen, so the user sees what Apply
        // does; a newer description that has gone leaves the ordinary lists.
        if (offered && newestFirmware) {
            (void)configurationScreen->ShowNewestFirmware();
        }
    });
    if (!offered) {
        ShowNotAvailable(kTextConvertingModel);
        return;
    }
    if (!conversionTarget.isEmpty()) {
        ShowConfigurationScreen(true, true, 0, QString::fromUtf8(conversionTarget));
        // The converted configuration exists nowhere but on the screen.
        if (configurationScreen) {
            configurationScreen->MarkValuesChanged();
        }
        ShowValuesNotice(CTranslationController::GetText(kTextConvertedNotCarried)
                             .arg(CConfigurationController::GetCurrentDevice().GetAbout().GetProductName()),
                         std::exchange(conversionNotice, {}));
    }
}

void TFormMain::btnExportFavoriteClick()
{
    if (configurationScreen) {
        configurationScreen->ExportFavorite();
    }
}

void TFormMain::btnConfigReportClick()
{
    CountUsage(17);
    if (configurationScreen && !configurationScreen->btnReportConfigClick()) {
        ShowNotAvailable(kTextConfigurationReport);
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
    if (!configurationScreen) {
        // Opened without a configuration (from the model selection): the programs go into the model's
        // offline configuration, which opens holding them.
        ShowOfflineConfigurationScreen(CConfigurationController::GetCurrentDevice().GetAbout().GetProductName());
        previousScreenState = 0;
        SetToolBarPanelVisible(QStringLiteral("pnlBtnRAS"), true);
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

void TFormMain::btnLogClick()
{
    CountUsage(14);
    ShowLog();
}

void TFormMain::btnStatusClick()
{
    // The status words have no screen of their own; the click is only counted.
    CountUsage(13);
}

