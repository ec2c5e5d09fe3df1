/*
 * Builds a fixed-size tile of labels around a picture button and turns mouse input into calls on
 * its owner. The button would take the mouse events that hit it, so an event filter hands them to
 * the tile's own handlers. A press does not mark the tile by itself: the look changes only through
 * SetSelected.
 */
#include "ui/connections/TFrameDeviceImage.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "ui/dialogs/CAppearance.h"

namespace {
constexpr int kPictureSize = 110;
const QString kGenericPicture = QStringLiteral("device_model");
} // namespace

TFrameDeviceImage::TFrameDeviceImage(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("TFrameDeviceImage"));
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral(
        "TFrameDeviceImage { background: #FFFFFF; border: 1px solid #D5E3EE; border-radius: 14px; }"
        "TFrameDeviceImage:hover { border-color: #0070BD; }"
        "TFrameDeviceImage[selected=\"true\"] { background: #E8F1F8; border: 2px solid #0070BD; }"
        "QLabel { border: none; background: transparent; }"
        "QLabel#pnlDevice { color: #0070BD; font-weight: bold; }"
        "QLabel#pnlTagName { color: #F8961E; font-weight: bold; font-size: 11px; }"
        "QToolButton { border: none; background: transparent; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(2);
    pnlDevice = new QLabel(this);
    pnlDevice->setObjectName(QStringLiteral("pnlDevice"));
    pnlDevice->setAlignment(Qt::AlignCenter);
    pnlDevice->setWordWrap(true);
    btnImage = new QToolButton(this);
    btnImage->setObjectName(QStringLiteral("btnImage"));
    btnImage->setIconSize(QSize(kPictureSize, kPictureSize));
    btnImage->installEventFilter(this);
    pnlTagName = new QLabel(this);
    pnlTagName->setObjectName(QStringLiteral("pnlTagName"));
    pnlTagName->setAlignment(Qt::AlignCenter);
    lblBottom = new QLabel(this);
    lblBottom->setObjectName(QStringLiteral("lblBottom"));
    lblBottom->setAlignment(Qt::AlignCenter);
    pnlGroup = new QLabel(this);
    pnlGroup->setObjectName(QStringLiteral("pnlGroup"));
    pnlGroup->setAlignment(Qt::AlignCenter);
    layout->addWidget(pnlDevice);
    layout->addWidget(btnImage, 1, Qt::AlignCenter);
    layout->addWidget(pnlTagName);
    layout->addWidget(lblBottom);
    layout->addWidget(pnlGroup);
    // The empty name gives the generic picture, so the tile has one before its model is set.
    SetPicture(QString());
}

void TFrameDeviceImage::SetSelected(bool selected)
{
    m_selected = selected;
    setProperty("selected", selected);
    // Style sheet rules on a property are matched when the widget is polished; without this pair
    // the tile would keep its old look.
    style()->unpolish(this);
    style()->polish(this);
}

void TFrameDeviceImage::SetPicture(const QString& pictureName)
{
    QIcon icon = pictureName.isEmpty() ? QIcon() : CAppearance::Icon(pictureName);
    if (icon.isNull()) {
        icon = CAppearance::Icon(kGenericPicture);
    }
    btnImage->setIcon(icon);
}

void TFrameDeviceImage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_owner != nullptr) {
        m_owner->TileSelected(this);
    }
    QFrame::mousePressEvent(event);
}

void TFrameDeviceImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_owner != nullptr) {
        // Qt delivers a press before the double click, so the owner gets TileSelected twice and
        // then TileActivated once.
        m_owner->TileSelected(this);
        m_owner->TileActivated(this);
        // The base handler calls mousePressEvent, which would select the tile once more.
        return;
    }
    QFrame::mouseDoubleClickEvent(event);
}

bool TFrameDeviceImage::eventFilter(QObject* watched, QEvent* event)
{
    // The picture takes the tile's clicks.
    if (watched == btnImage && m_owner != nullptr) {
        if (event->type() == QEvent::MouseButtonPress) {
            mousePressEvent(static_cast<QMouseEvent*>(event));
            // Swallowing the press keeps the button from going down, so it emits no click of its
            // own. The event's position is relative to the button, which is harmless while the
            // handlers read only which mouse button it was.
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            mouseDoubleClickEvent(static_cast<QMouseEvent*>(event));
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
