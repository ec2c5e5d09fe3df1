// The main window in its home, scan, model selection and configuration states (the ramp/soak and
// monitoring states are shot with those screens).

#include <atomic>

#include <QtCore/QThread>
#include <QtWidgets/QToolButton>

#include "ConfigurationShots.h"
#include "ScreenshotRegistry.h"
#include "ScreenshotSupport.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CTranslationController.h"
#include "ui/connections/TFrameSelectDevice.h"
#include "ui/dialogs/TDialog.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/main/TFormMain.h"
#include "ui/main/TScreenFrame.h"
#include "ui/scan/TFormMainScanHost.h"

namespace {
using ScreenshotSupport::LoadedMainWindow;

/// The main window on the KC480's configuration, opened offline from the model selection.
TFormMain* ConfigurationWindow(int page)
{
    return static_cast<TFormMain*>(OfflineConfigurationWindow(QStringLiteral("KC480"), page));
}

void Hover(TFormMain* form, const char* buttonName)
{
    if (auto* button = form->findChild<QToolButton*>(QLatin1String(buttonName))) {
        form->ButtonMouseEnter(button);
    }
}

// The loader of the "loading" shot waits until the shot is taken.
std::atomic<bool> s_releaseLoader{false};

ORVALIS_SCREENSHOT(kHome, "main-0-home", [] { return LoadedMainWindow(); });
ORVALIS_SCREENSHOT(kHomeHover, "main-0-home-hover", [] {
    TFormMain* form = LoadedMainWindow();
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
// The scan screen just opened, on this machine's own serial ports.
ORVALIS_SCREENSHOT(
    kScan, "main-1-scan",
    [] {
        TScanScreenRegistration::Register();
        TFormMain* form = LoadedMainWindow();
        form->btnReadDeviceClick();
        return form;
    },
    [] {
        if (auto* screen = FormMain != nullptr ? FormMain->DeviceScanScreen() : nullptr) {
            screen->StopScan();
        }
        TScreenFrames::SetFactory(1, {});
    });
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
ORVALIS_SCREENSHOT(
    kConfiguration, "main-4-configuration",
    [] { return ConfigurationWindow(TFrameConfigurationScreen::kResourcesPage); },
    ForgetOfflineConfiguration);
// The most buttons of the configuration state: on the Cycles page (the ramp/soak button), with the
// favourite export and the module editor, which other devices show, shown as well.
ORVALIS_SCREENSHOT(
    kConfigurationAll, "main-4-configuration-all-buttons",
    [] {
        TFormMain* form = ConfigurationWindow(TFrameConfigurationScreen::kCyclesPage);
        form->SetToolBarPanelVisible(QStringLiteral("pnlBtnExportFavorite"), true);
        form->SetToolBarPanelVisible(QStringLiteral("pnlBtnEditModules"), true);
        return form;
    },
    ForgetOfflineConfiguration);
ORVALIS_SCREENSHOT(
    kConfigurationHover, "main-4-configuration-hover",
    [] {
        TFormMain* form = ConfigurationWindow(TFrameConfigurationScreen::kResourcesPage);
        Hover(form, "btnSaveFile");
        return form;
    },
    ForgetOfflineConfiguration);
// Saving the KC480's configuration: the busy overlay over the configuration screen.
ORVALIS_SCREENSHOT(
    kOverlay, "main-busy-overlay",
    [] {
        TFormMain* form = ConfigurationWindow(TFrameConfigurationScreen::kResourcesPage);
        form->SetOverlayText(CTranslationController::GetText(273));
        form->ShowBusyOverlay(true);
        return form;
    },
    ForgetOfflineConfiguration);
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
