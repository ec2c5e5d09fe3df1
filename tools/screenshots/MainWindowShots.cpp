// The main window in each screen state, with the empty frames of the screens not built yet; the model
// selection is the program's own over the shipped descriptions.

#include <atomic>

#include <QtCore/QThread>
#include <QtWidgets/QToolButton>

#include "ScreenshotRegistry.h"
#include "ScreenshotSupport.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CTranslationController.h"
#include "ui/connections/TFrameSelectDevice.h"
#include "ui/main/TDialog.h"
#include "ui/main/TFormMain.h"
#include "ui/main/TScreenFrame.h"

namespace {
using ScreenshotSupport::LoadedMainWindow;

TFormMain* InState(int state)
{
    TFormMain* form = LoadedMainWindow();
    switch (state) {
    case 1:
        form->btnReadDeviceClick();
        break;
    case 4:
        form->SetChangeModelAvailable(true);
        form->HostConfigurationScreen(new TScreenFrame(QStringLiteral("TFrameConfigurationScreen")));
        break;
    case 5:
        form->HostConfigurationScreen(new TScreenFrame(QStringLiteral("TFrameConfigurationScreen")));
        form->btnRASClick();
        break;
    case 6:
        form->btnDiagnosticClick();
        form->HostMonitoringScreen(new TScreenFrame(QStringLiteral("TFrameMonitoring")));
        break;
    default:
        break;
    }
    return form;
}

void Hover(TFormMain* form, const char* buttonName)
{
    if (auto* button = form->findChild<QToolButton*>(QLatin1String(buttonName))) {
        form->ButtonMouseEnter(button);
    }
}

// The loader of the "loading" shot waits until the shot is taken.
std::atomic<bool> s_releaseLoader{false};

ORVALIS_SCREENSHOT(kHome, "main-0-home", [] { return InState(0); });
ORVALIS_SCREENSHOT(kHomeHover, "main-0-home-hover", [] {
    TFormMain* form = InState(0);
    Hover(form, "btnCreateConfiguration");
    Hover(form, "btnOptions");
    return form;
});
ORVALIS_SCREENSHOT(
    kHomeLoading, "main-0-home-loading",
    [] {
        s_releaseLoader = false;
        CDescriptionsController::SetDeviceLoader([] {
            while (!s_releaseLoader) {
                QThread::msleep(5);
            }
            return MakeSharedList<Device>();
        });
        auto* form = new TFormMain;
        form->show();
        (void)ScreenshotRegistry::WaitFor([form] {
            auto* label = form->findChild<QWidget*>(QStringLiteral("lblDescriptors"));
            return label != nullptr && label->isVisible();
        });
        return form;
    },
    [] { s_releaseLoader = true; });
ORVALIS_SCREENSHOT(kScan, "main-1-scan", [] { return InState(1); });
// The model selection with a model of several hardware variants clicked.
ORVALIS_SCREENSHOT(
    kSelect, "main-2-select-device",
    [] {
        TFormMain* form = ScreenshotSupport::ModelSelectionWindow();
        if (auto* selection = dynamic_cast<TFrameSelectDevice*>(form->SelectDeviceScreen())) {
            for (TFrameDeviceImage* tile : selection->ModelTiles()) {
                if (tile->description.GetAbout().GetProductName() == QStringLiteral("KC480")) {
                    ScreenshotSupport::Click(tile->btnImage);
                }
            }
        }
        ScreenshotSupport::Settle();
        return form;
    },
    [] { TScreenFrames::SetFactory(2, {}); });
ORVALIS_SCREENSHOT(kConfiguration, "main-4-configuration", [] { return InState(4); });
// The most buttons the configuration state shows: conversion and firmware update allowed.
struct TFirmwareConfiguration : TScreenFrame
{
    TFirmwareConfiguration()
        : TScreenFrame(QStringLiteral("TFrameConfigurationScreen"))
    {
    }
    int GetFirmwareUpdateAllowed() const override { return 1; }
};

ORVALIS_SCREENSHOT(kConfigurationAll, "main-4-configuration-all-buttons", [] {
    TFormMain* form = LoadedMainWindow();
    form->SetChangeModelAvailable(true);
    form->HostConfigurationScreen(new TFirmwareConfiguration);
    form->SetToolBarPanelVisible(QStringLiteral("pnlBtnExportFavorite"), true);
    form->SetToolBarPanelVisible(QStringLiteral("pnlBtnEditModules"), true);
    form->SetToolBarPanelVisible(QStringLiteral("pnlBtnRAS"), true);
    return form;
});
ORVALIS_SCREENSHOT(kConfigurationHover, "main-4-configuration-hover", [] {
    TFormMain* form = InState(4);
    Hover(form, "btnSaveFile");
    return form;
});
ORVALIS_SCREENSHOT(kRampSoak, "main-5-ramp-soak", [] {
    TFormMain* form = InState(5);
    Hover(form, "btnApplyRAS");
    return form;
});
ORVALIS_SCREENSHOT(kMonitoring, "main-6-monitoring", [] { return InState(6); });
ORVALIS_SCREENSHOT(kOverlay, "main-busy-overlay", [] {
    TFormMain* form = InState(4);
    form->SetOverlayText(CTranslationController::GetText(273));
    form->ShowBusyOverlay(true);
    return form;
});
} // namespace

// The dialogs the main window opens itself.
namespace {
TDialog* MainDialog(bool hidePositive, int buttonMode, int editMode, int captionText, int messageText,
                    const QString& caption = {})
{
    auto* dialog = new TDialog(nullptr, hidePositive, buttonMode, editMode);
    dialog->SetTextIds(captionText, messageText, 0);
    if (!caption.isEmpty()) {
        dialog->SetTexts(caption, CTranslationController::GetText(messageText),
                         editMode == 1 && buttonMode == 3 ? QStringLiteral("ok") : QString());
    }
    return dialog;
}

ORVALIS_SCREENSHOT(kCloseQuestion, "main-dialog-close", [] { return MainDialog(false, 0, 0, 1431, 1439); });
ORVALIS_SCREENSHOT(kRampSoakQuestion, "main-dialog-ramp-soak-leave",
                   [] { return MainDialog(false, 0, 0, 1431, 1440); });
ORVALIS_SCREENSHOT(kResetRas, "main-dialog-reset-ras", [] { return MainDialog(false, 0, 1, 1429, 1430); });
ORVALIS_SCREENSHOT(kWait, "main-dialog-wait",
                   [] { return MainDialog(true, 2, 1, 0, 267, QStringLiteral("Orvalis")); });
ORVALIS_SCREENSHOT(kFeedback, "main-dialog-first-run", [] {
    TDialog* dialog = MainDialog(false, 3, 1, 0, 274, QStringLiteral("Orvalis"));
    // As the main window shows it: taller, the text with more room.
    auto* text = dialog->findChild<QWidget*>(QStringLiteral("LabelText"));
    text->resize(text->width(), text->height() + 65);
    auto* positive = dialog->findChild<QWidget*>(QStringLiteral("ButtonPositive"));
    positive->move(positive->x(), positive->y() + 55);
    dialog->setFixedSize(dialog->width(), dialog->height() + 55);
    return dialog;
});
} // namespace
