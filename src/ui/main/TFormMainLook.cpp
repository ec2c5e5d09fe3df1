// The main window's look: captions by text number, the hover feedback of its buttons and the busy
// overlay.

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QLocale>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>

#include "services/CTranslationController.h"
#include "session/CToolBarLayout.h"
#include "ui/dialogs/CAppearance.h"
#include "ui/main/TFormMain.h"
#include "ui/main/TFormMainPanels.h"

namespace {
const QString kHomePicture = QStringLiteral("bg_orvalis_1280px.png");

// Captions by text number.
struct TCaption
{
    // The object name of a tool button, searched for among the window's children.
    const char* control;
    int text;
};

// TranslateCaptions walks this table, so a button missing from it keeps its caption when the
// language changes. The order of the rows does not matter.
const TCaption kCaptions[] = {
    {"btnCreateConfiguration", 46},
    {"btnDiagnostic", 47},
    {"btnOpenConfiguration", 48},
    {"btnReadDevice", 49},
    {"btnBack", 50},
    {"btnHome", 51},
    {"btnOptions", 52},
    {"btnConfigReport", 123},
    {"btnRestartScan", 122},
    {"btnApplyRAS", 53},
    {"btnChangeModel", 54},
    {"btnExportFavorite", 55},
    {"btnLog", 57},
    {"btnManual", 58},
    {"btnResetRAS", 60},
    {"btnRASModel", 1428},
    {"btnSaveFile", 61},
    {"btnEditModules", 3879},
    {"btnSelectNewDevice", 62},
    {"btnSendBatch", 63},
    {"btnSendDevice", 64},
    {"btnSendKarvo", 65},
    {"btnStatus", 66},
    {"btnRAS", 59},
    {"btnFirmwareUpdate", 56},
};

// Turned into the words "blue" and "orange" by SetHovered, which stores them as a widget property;
// a new value here needs a new word there.
enum class Accent
{
    Blue,
    Orange
};

// Hover feedback: the picture on entering and on leaving, the accent colour and the holder panel.
struct THover
{
    // The object name of the button and the key of the table. FindHover returns the first match,
    // so a second row with the same name would never be used.
    const char* button;
    const char* holder; // empty: the home buttons, whose panel is not recoloured
    Accent accent;
    const char* enterPicture;
    const char* leavePicture;
};

// Used for two things: the pictures on entering and leaving, and the starting pictures set by
// ResetButtonPictures. A button without a row gets no hover feedback, even if its events reach the
// window's filter.
const THover kHovers[] = {
    {"btnReadDevice", "", Accent::Blue, "ler_dispositivo_blue_icon_80px.png",
     "ler_dispositivo_white_icon_80px.png"},
    {"btnCreateConfiguration", "", Accent::Blue, "criar_config_blue_icon_80px.png",
     "criar_config_white_icon_80px.png"},
    {"btnDiagnostic", "", Accent::Blue, "diagnostico_blue_icon_80px.png", "diagnostico_white_icon_80px.png"},
    {"btnOpenConfiguration", "", Accent::Blue, "abrir_config_blue_icon_80px.png",
     "abrir_config_white_icon_80px.png"},
    {"btnBack", "pnlBtnBack", Accent::Blue, "back_blue_icon.png", "back_white_icon.png"},
    {"btnHome", "pnlBtnHome", Accent::Blue, "home_blue_icon_20px.png", "home_white_icon_20px.png"},
    {"btnOptions", "pnlAuxOptions2", Accent::Blue, "ajustes_blue_icon_20px.png",
     "ajustes_white_icon_20px.png"},
    {"btnFirmwareUpdate", "pnlBtnFirmwareUpdate", Accent::Blue, "firmware_blue_icon_20px.png",
     "firmware_white_icon_20px.png"},
    {"btnExportFavorite", "pnlBtnExportFavorite", Accent::Blue, "exportar_favorito_blue_icon_20px.png",
     "exportar_favorito_white_icon_20px.png"},
    {"btnSaveFile", "pnlBtnSaveFile", Accent::Blue, "salvar_blue_icon_20px.png",
     "salvar_white_icon_20px.png"},
    {"btnSendDevice", "pnlBtnSendDevice", Accent::Blue, "enviar_para_dispositivo_blue_icon_20px.png",
     "enviar_para_dispositivo_white_icon_20px.png"},
    {"btnSendBatch", "pnlBtnSendBatch", Accent::Blue, "lote_blue_icon_20px.png", "lote_white_icon_20px.png"},
    {"btnChangeModel", "pnlBtnChangeModel", Accent::Blue, "converter_blue_icon_20px.png",
     "converter_white_icon_20px.png"},
    {"btnManual", "pnlBtnManual", Accent::Blue, "manual_blue_icon_20px.png", "manual_white_icon_20px.png"},
    {"btnSendKarvo", "pnlBtnSendKarvo", Accent::Blue, "suporte_blue_icon_20px.png",
     "suporte_white_icon_20px.png"},
    {"btnSelectNewDevice", "pnlBtnSelectNewDevice", Accent::Blue, "aplicar_blue_icon_20px.png",
     "aplicar_white_icon_20px.png"},
    {"btnRestartScan", "pnlBtnRestartScan", Accent::Blue, "scan_blue_icon_20px.png",
     "scan_white_icon_20px.png"},
    {"btnConfigReport", "pnlBtnConfigReport", Accent::Blue, "relatorio_config_blue_icon_20px.png",
     "relatorio_config_white_icon_20px.png"},
    {"btnEditModules", "pnlBtnEditModules", Accent::Blue, "editar_modulos_blue_icon_20px.png",
     "editar_modulos_white_icon_20px.png"},
    {"btnRAS", "pnlBtnRAS", Accent::Blue, "icon_ramps_blue_20px.png", "icon_ramps_white_20px.png"},
    {"btnApplyRAS", "pnlBtnApplyRAS", Accent::Orange, "aplicar_orange_icon_20px.png",
     "aplicar_white_icon_20px.png"},
    {"btnResetRAS", "pnlBtnResetRAS", Accent::Orange, "restaurar_config_orange_icon_20px.png",
     "restaurar_config_white_icon_20px.png"},
    {"btnRASModel", "pnlBtnRASModel", Accent::Orange, "diagnostico_orange_icon_80px.png",
     "diagnostico_white_icon_80px.png"},
    {"btnStatus", "pnlBtnStatus", Accent::Orange, "icon_visualizar_registradores_blue_20px.png",
     "icon_visualizar_registradores_white_20px.png"},
    {"btnLog", "pnlBtnLog", Accent::Orange, "log_blue_icon_20px.png", "log_white_icon_20px.png"},
};

// Returns null for a name without a row. The pointer refers to the constant table, so it stays
// valid and must not be freed.
const THover* FindHover(const QString& buttonName)
{
    for (const THover& hover : kHovers) {
        if (buttonName == QLatin1String(hover.button)) {
            return &hover;
        }
    }
    return nullptr;
}

// Qt does not evaluate style sheet rules again when a dynamic property changes. Removing and
// applying the style makes it read the properties anew, and update() asks for the repaint.
void Repolish(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

// Both properties are set before the one repolish, so the style never sees the new hover state
// with an old accent.
void SetHovered(QWidget* widget, bool hovered, Accent accent)
{
    widget->setProperty("hovered", hovered);
    widget->setProperty("accent",
                        accent == Accent::Orange ? QStringLiteral("orange") : QStringLiteral("blue"));
    Repolish(widget);
}

// The picture's name is kept as a property next to the icon, so which picture a button shows can
// be read back later.
void SetPicture(QToolButton* button, const QString& pictureName)
{
    button->setProperty("picture", pictureName);
    button->setIcon(CAppearance::Icon(pictureName));
}
} // namespace

// Has to run after the buttons exist: the second loop reads the names of five of them through
// member pointers without a null check.
void TFormMain::ResetButtonPictures()
{
    // Every picture starts as its white variant.
    for (const THover& hover : kHovers) {
        if (auto* button = findChild<QToolButton*>(QLatin1String(hover.button))) {
            SetPicture(button, QLatin1String(hover.leavePicture));
        }
    }
    // These five are reached through their members and not by a search, so setting their pictures
    // does not depend on findChild reaching them.
    for (QToolButton* button :
         {btnReadDevice, btnCreateConfiguration, btnDiagnostic, btnOpenConfiguration, btnOptions}) {
        if (const THover* hover = FindHover(button->objectName())) {
            SetPicture(button, QLatin1String(hover->leavePicture));
        }
    }
}

// Must run before ShowBusyOverlay or IsBusyOverlayShown, which use pnlFade without a check.
// prbProgresso is only a second pointer to the panel's own progress bar, not a separate widget.
void TFormMain::BuildOverlay(QWidget* client)
{
    pnlFade = new TFadePanel(client);
    prbProgresso = pnlFade->progress;
    pnlFade->hide();
}

// Sees events only of objects on which the window is installed as event filter. Hover events are
// passed on after the feedback, so the buttons still handle them; the release on lbClearFilter is
// consumed by returning true.
bool TFormMain::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr) {
        // The event type is tested first, so the table is searched only for enter and leave and
        // not for every event that comes through.
        if (event->type() == QEvent::Enter && FindHover(widget->objectName()) != nullptr) {
            ButtonMouseEnter(widget);
        } else if (event->type() == QEvent::Leave && FindHover(widget->objectName()) != nullptr) {
            ButtonMouseLeave(widget);
        } else if (widget == lbClearFilter && event->type() == QEvent::MouseButtonRelease) {
            lbClearFilterClick();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormMain::ButtonMouseEnter(QWidget* button)
{
    const THover* hover = FindHover(button->objectName());
    auto* toolButton = qobject_cast<QToolButton*>(button);
    // The name may have no row or the widget may not be a tool button; in both cases nothing is
    // changed.
    if (hover == nullptr || toolButton == nullptr) {
        return;
    }
    SetPicture(toolButton, QLatin1String(hover->enterPicture));
    SetHovered(toolButton, true, hover->accent);
    // The home buttons have an empty holder name, and a search by that name could still return
    // some unnamed child. Testing the first character keeps such a widget from being recoloured.
    if (auto* holder = findChild<QWidget*>(QLatin1String(hover->holder)); holder && *hover->holder != '\0') {
        SetHovered(holder, true, hover->accent);
    }
}

// The counterpart of ButtonMouseEnter, reading the same row, so what was coloured on entering is
// set back here. The accent is passed again, but hovered is now false.
void TFormMain::ButtonMouseLeave(QWidget* button)
{
    const THover* hover = FindHover(button->objectName());
    auto* toolButton = qobject_cast<QToolButton*>(button);
    if (hover == nullptr || toolButton == nullptr) {
        return;
    }
    SetPicture(toolButton, QLatin1String(hover->leavePicture));
    SetHovered(toolButton, false, hover->accent);
    if (auto* holder = findChild<QWidget*>(QLatin1String(hover->holder)); holder && *hover->holder != '\0') {
        SetHovered(holder, false, hover->accent);
    }
}

// Can be called at any time after the window is built; the preferences request it through a signal
// while they are open. Names in the table without a button are skipped.
void TFormMain::TranslateCaptions()
{
    for (const TCaption& caption : kCaptions) {
        auto* button = findChild<QToolButton*>(QLatin1String(caption.control));
        if (button == nullptr) {
            continue;
        }
        // The window's buttons carry their captions in capitals, whatever case a text is written in.
        button->setText(QLocale().toUpper(CTranslationController::GetText(caption.text)));
    }
    // Only a strip caption that is a text of the program follows the language: the other screens name
    // their device or model there.
    const int stripText = CToolBarLayout::LayoutFor(screenState, false, 0).deviceInformationText;
    // 0 means that the layout of this screen has no fixed strip text, so the label keeps what the
    // screen wrote there.
    if (stripText != 0) {
        lbSelectDevice->setText(CTranslationController::GetText(stripText));
    }
    // The scan screen outlives a language change: its own captions follow.
    if (deviceScanScreen) {
        // sendEvent delivers before it returns, so the event can live on the stack; a posted event
        // would have to be allocated.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(deviceScanScreen, &change);
    }
    // Comes last because the new captions can be wider or narrower than the old ones.
    FitToolBar();
}

// Does not count nested calls: a single call with false removes the overlay however often it was
// switched on. overlayText must be set before switching on, as it is read only then.
void TFormMain::ShowBusyOverlay(bool on)
{
    // Lets pending changes to the window take effect before the snapshot is taken or the overlay
    // removed.
    QCoreApplication::processEvents();
    if (on) {
        // Only the client area is frozen: dialogs opened from the window stay usable.
        pnlFade->SetSnapshot(pnlMain->grab());
        // The bar starts hidden each time, so work that reports progress has to show it after this
        // call.
        prbProgresso->hide();
        pnlFade->SetCaption(overlayText);
        pnlFade->show();
        pnlFade->raise();
        // Done after the snapshot, which would otherwise show the widgets greyed out.
        pnlMain->setEnabled(false);
    } else {
        prbProgresso->hide();
        // The bar and the text are reset so that the next overlay does not begin with the progress
        // or caption of this one.
        prbProgresso->setValue(0);
        overlayText.clear();
        // The background is put right while the overlay still covers it, so the change is not
        // seen.
        ShowHomePicture(screenState == CToolBarLayout::kStateHome);
        pnlFade->hide();
        pnlMain->setEnabled(true);
    }
    // Paints the new state now: a caller that goes on with long work in this thread would
    // otherwise hold up the repaint until it finished.
    QCoreApplication::processEvents();
    raise();
}

// Outside the home state the picture is cleared, not hidden, so it is loaded again on each return.
void TFormMain::ShowHomePicture(bool shown)
{
    if (shown) {
        imgBackground->LoadPicture(kHomePicture);
    } else {
        imgBackground->ClearPicture();
    }
}

// isVisible also depends on the parents, so this is false while the window itself is hidden, even
// if the overlay was switched on.
bool TFormMain::IsBusyOverlayShown() const { return pnlFade->isVisible(); }
