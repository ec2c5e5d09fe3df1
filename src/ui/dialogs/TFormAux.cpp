#include "ui/dialogs/TFormAux.h"

#include <algorithm>

#include <QtGui/QScreen>
#include <QtWidgets/QFrame>
#include <QtWidgets/QVBoxLayout>

TFormAux* FormAux = nullptr;

namespace {
constexpr int kWidth = 372;
constexpr int kHeight = 333;

TFormAux::BusyOverlayHandler s_busyOverlay;

void ShowBusyOverlay(bool on)
{
    if (s_busyOverlay) {
        s_busyOverlay(on);
    }
}
} // namespace

// The host belongs to the owner's window, never to a widget of its client area: the busy overlay
// disables that area, and a dialog inside a disabled widget is disabled with it.
TFormAux::TFormAux(QWidget* owner)
    : QDialog(owner != nullptr ? owner->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFormAux"));
    setModal(true);
    resize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pnlScreen = new QFrame(this);
    pnlScreen->setObjectName(QStringLiteral("pnlScreen"));
    pnlScreen->setAutoFillBackground(true);
    QPalette palette = pnlScreen->palette();
    palette.setColor(QPalette::Window, Qt::white);
    pnlScreen->setPalette(palette);
    auto* screenLayout = new QVBoxLayout(pnlScreen);
    screenLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnlScreen);
    m_overlayOn = true;
    ShowBusyOverlay(true);
}

TFormAux::~TFormAux()
{
    if (FormAux == this) {
        FormAux = nullptr;
    }
    // A host destroyed without closing still gives the main window back.
    if (m_overlayOn) {
        m_overlayOn = false;
        ShowBusyOverlay(false);
    }
}

void TFormAux::HostFrame(QWidget* frame)
{
    frame->setParent(pnlScreen);
    pnlScreen->layout()->addWidget(frame);
    frame->show();
    resize(frame->size());
}

QWidget* TFormAux::HostedFrame() const
{
    return pnlScreen->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

void TFormAux::CloseAuxForm()
{
    TFormAux* host = FormAux;
    FormAux = nullptr;
    if (host != nullptr) {
        host->done(QDialog::Rejected);
    }
}

void TFormAux::setVisible(bool visible)
{
    // Left to place a window without a frame, a window manager need not tell the program where it
    // put it: the host then believes it sits at the screen's corner, and its drop-down lists, file
    // dialogs and messages open there. Placed by the program (centred on its owner, on the screen),
    // the window stays where the program knows it is.
    if (visible && !isVisible() && !testAttribute(Qt::WA_Moved) && parentWidget() != nullptr) {
        const QRect owner = parentWidget()->window()->geometry();
        QPoint topLeft = owner.center() - rect().center();
        if (const QScreen* screen = parentWidget()->window()->screen()) {
            const QRect available = screen->availableGeometry();
            topLeft.setX(std::clamp(topLeft.x(), available.left(),
                                    std::max(available.left(), available.right() + 1 - width())));
            topLeft.setY(std::clamp(topLeft.y(), available.top(),
                                    std::max(available.top(), available.bottom() + 1 - height())));
        }
        move(topLeft);
    }
    QDialog::setVisible(visible);
}

void TFormAux::SetBusyOverlayHandler(BusyOverlayHandler handler) { s_busyOverlay = std::move(handler); }

void TFormAux::done(int result)
{
    QDialog::done(result);
    FormClose();
}

void TFormAux::FormClose()
{
    // The hosted frame goes with the session; deleteLater, as its own handler may be running.
    const QList<QWidget*> frames = pnlScreen->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* frame : frames) {
        frame->hide();
        frame->setParent(nullptr);
        frame->deleteLater();
    }
    if (FormAux == this) {
        FormAux = nullptr;
    }
    if (m_overlayOn) {
        m_overlayOn = false;
        ShowBusyOverlay(false);
    }
}
