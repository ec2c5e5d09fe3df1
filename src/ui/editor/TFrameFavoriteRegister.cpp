/*
 * Builds one row of the register list and turns mouse input on it into signals that carry the
 * row's tag. An event filter on the panel and its label reports a button release as Clicked and a
 * double click as RemoveRequested, which the delete button also sends. The row does not select or
 * remove itself; the receiver has to act on the signals. Rows start non-interactive, so nothing is
 * sent until SetInteractive(true).
 */
#include "ui/editor/TFrameFavoriteRegister.h"

#include <QtCore/QEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include "ui/dialogs/CAppearance.h"

namespace {
// The selected row's label colour (orange) and the others' (black).
const QString kSelectedStyle = QStringLiteral("color: #f89518;");
const QString kPlainStyle = QStringLiteral("color: black;");
} // namespace

TFrameFavoriteRegister::TFrameFavoriteRegister(QWidget* owner)
    : QFrame(owner)
{
    setObjectName(QStringLiteral("TFrameFavoriteRegister"));
    setFixedHeight(kHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    pnlParameter = new QFrame(this);
    pnlParameter->setObjectName(QStringLiteral("pnlParameter"));
    auto* inner = new QHBoxLayout(pnlParameter);
    inner->setContentsMargins(6, 0, 4, 0);
    lblParameter = new QLabel(pnlParameter);
    lblParameter->setObjectName(QStringLiteral("lblParameter"));
    lblParameter->setStyleSheet(kPlainStyle);
    btnDelete = new QToolButton(pnlParameter);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnDelete->setIcon(CAppearance::Icon(QStringLiteral("remover_blue_icon_16px.png")));
    btnDelete->setFixedSize(22, 22);
    btnDelete->setAutoRaise(true);
    btnDelete->hide();
    inner->addWidget(lblParameter, 1);
    inner->addWidget(btnDelete);
    layout->addWidget(pnlParameter);
    pnlParameter->installEventFilter(this);
    lblParameter->installEventFilter(this);
    connect(btnDelete, &QToolButton::clicked, this, [this] {
        if (m_interactive) {
            emit RemoveRequested(m_tag);
        }
    });
}

void TFrameFavoriteRegister::SetSelected(bool selected)
{
    lblParameter->setStyleSheet(selected ? kSelectedStyle : kPlainStyle);
    btnDelete->setVisible(selected);
}

bool TFrameFavoriteRegister::eventFilter(QObject* watched, QEvent* event)
{
    // Qt delivers the first click's release before the double click, so a receiver gets Clicked
    // ahead of RemoveRequested. Returning true stops the double click from being handled further.
    if (m_interactive && (watched == pnlParameter || watched == lblParameter)) {
        if (event->type() == QEvent::MouseButtonRelease) {
            emit Clicked(m_tag);
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            emit RemoveRequested(m_tag);
            return true;
        }
    }
    // The hover frame does not depend on m_interactive, so it also appears outside edit mode.
    if (watched == pnlParameter && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        pnlParameter->setFrameShape(event->type() == QEvent::Enter ? QFrame::Box : QFrame::NoFrame);
    }
    return QFrame::eventFilter(watched, event);
}
