/*
 * Draws one tile and turns mouse events on its parts into calls on the screen that owns it. The
 * constructor installs the tile as event filter on its panels and buttons; eventFilter picks the
 * handler, and the click handlers ask the owner for its screen state to decide between scanning
 * and model selection. Hovering and selecting both end in ApplyFaceColours, which restyles the
 * parts from the given face and from the `selected` and `m_hovered` flags. Pictures are looked up
 * by base name as SVG files beside the program, with generic ones as fallback.
 */
#include "ui/scan/TFrameDeviceImage.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QFileInfo>
#include <QtGui/QIcon>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

namespace {
const QString kWhite = QStringLiteral("#FFFFFF");
const QString kFace = QStringLiteral("#E5F1F8");
const QString kPlusFace = QStringLiteral("#A6CDE8");
const QString kBlue = QStringLiteral("#0070BD");
const QString kOrange = QStringLiteral("#F8961E");
// These are compared with TileScreenState, so they must keep the numbering of the main window's
// screen states. The two medium numbers below must likewise agree with those the owner screen
// gives its tiles.
constexpr int kScanState = 1;
constexpr int kSelectionState = 2;
constexpr int kTcpMedium = 2;
constexpr int kRs485Medium = 3;
const QString kPlusWhite = QStringLiteral("icon_add_white_25px.png");
const QString kPlusBlue = QStringLiteral("icon_add_blue_25px.png");

// Returns a null icon for a missing file. SetPicture depends on that to choose its fallback, since
// a QIcon made from a path does not reliably report that the file is absent.
QIcon PictureIcon(const QString& name)
{
    const QString path = CScanPictures::PicturePath(name);
    return path.isEmpty() ? QIcon() : QIcon(path);
}
} // namespace

namespace CScanPictures {
// The application object must exist already, because Qt derives the program's folder from it.
QString ImagesFolder() { return QCoreApplication::applicationDirPath() + QStringLiteral("/images/"); }

QString PicturePath(const QString& pictureName)
{
    // Only the last suffix is replaced and any folder part is dropped: "Q7410_gray.png" becomes
    // "Q7410_gray.svg" in the images folder.
    const QString path = ImagesFolder() + QFileInfo(pictureName).completeBaseName() + QStringLiteral(".svg");
    return QFileInfo::exists(path) ? path : QString();
}
} // namespace CScanPictures

namespace ScanTiles {
TFrameDeviceImage::TFrameDeviceImage(QWidget* owner, int medium)
    : QFrame(owner)
    , medium(medium)
{
    setFixedSize(kWidth, kHeight);
    setObjectName(QStringLiteral("TFrameDeviceImage"));
    pnlDeviceImage = new QFrame(this);
    pnlDeviceImage->setObjectName(QStringLiteral("pnlDeviceImage"));
    pnlDeviceImage->setGeometry(0, 0, kWidth, kHeight);
    pnlDeviceImage->setStyleSheet(QStringLiteral("QFrame#pnlDeviceImage { background: #FFFFFF; }"));
    // The tile watches its children through a filter, so plain QFrame and QToolButton objects are
    // enough. Each child that must react to the mouse needs this call.
    pnlDeviceImage->installEventFilter(this);

    pnlDevice = new QFrame(pnlDeviceImage);
    pnlDevice->setObjectName(QStringLiteral("pnlDevice"));
    // The face is 180 by 180 inside a tile of 200 by 305, leaving a margin of 10 at the left, top
    // and right and an empty strip of 115 below.
    pnlDevice->setGeometry(10, 10, 180, 180);
    pnlDevice->installEventFilter(this);
    lblTitle = new QLabel(pnlDevice);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setGeometry(5, 4, 112, 18);
    lblTitle->setStyleSheet(QStringLiteral("font-weight: bold; color: #0070BD; background: transparent;"));
    btnImage = new QToolButton(pnlDevice);
    btnImage->setObjectName(QStringLiteral("btnImage"));
    btnImage->setGeometry(1, 25, 178, 120);
    btnImage->setCursor(Qt::PointingHandCursor);
    btnImage->setIconSize(QSize(150, 96));
    btnImage->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    btnImage->installEventFilter(this);
    lblBottom = new QLabel(pnlDevice);
    lblBottom->setObjectName(QStringLiteral("lblBottom"));
    lblBottom->setGeometry(15, 150, 150, 25);
    lblBottom->setAlignment(Qt::AlignCenter);
    lblBottom->setStyleSheet(
        QStringLiteral("background: #0070BD; color: #FFFFFF; border-radius: 10px; padding: 0 6px;"));
    pnlTagName = new QLabel(pnlDevice);
    pnlTagName->setObjectName(QStringLiteral("pnlTagName"));
    pnlTagName->setGeometry(129, 6, 45, 11);
    pnlTagName->setAlignment(Qt::AlignRight | Qt::AlignTop);
    pnlTagName->setStyleSheet(
        QStringLiteral("font-weight: bold; font-style: italic; font-size: 9px; color: #F8961E; "
                       "background: transparent;"));

    // Covers the same rectangle as pnlDevice and is its sibling, so one of the two is hidden at a
    // time; MakePlusTile swaps them.
    pnlPlus = new QFrame(pnlDeviceImage);
    pnlPlus->setObjectName(QStringLiteral("pnlPlus"));
    pnlPlus->setGeometry(10, 10, 180, 180);
    pnlPlus->installEventFilter(this);
    pnlPlus->hide();
    btnPlus = new QToolButton(pnlPlus);
    btnPlus->setObjectName(QStringLiteral("btnPlus"));
    btnPlus->setGeometry(1, 20, 178, 140);
    btnPlus->setCursor(Qt::PointingHandCursor);
    btnPlus->setIconSize(QSize(50, 50));
    btnPlus->setIcon(PictureIcon(kPlusWhite));
    btnPlus->installEventFilter(this);

    // Created after the picture button so that it lies above it: the mark spans y 14 to 30 while
    // the button starts at y 25.
    pnlGroup = new QFrame(pnlDevice);
    pnlGroup->setObjectName(QStringLiteral("pnlGroup"));
    pnlGroup->setGeometry(118, 14, 16, 16);
    imgGroup = new QLabel(pnlGroup);
    imgGroup->setGeometry(0, 0, 16, 16);
    imgGroup->setPixmap(PictureIcon(QStringLiteral("icon_group_no_blue_20px.png")).pixmap(16, 16));
    imgGroupAdd = new QLabel(pnlGroup);
    imgGroupAdd->setGeometry(0, 0, 16, 16);
    imgGroupAdd->setPixmap(PictureIcon(QStringLiteral("icon_group_add_blue_20px.png")).pixmap(16, 16));
    imgGroupAdd->hide();

    SetPicture(QStringLiteral("Default.png"), false);
    // Gives the tile its first colours. It has to come last, as ApplyFaceColours touches the
    // device, group and plus parts, which must all exist.
    SetSelected(false);
}

// Restyles both faces, whichever is shown. A border width of 0 takes the face colour for its
// border. The plus face ignores the arguments and reads `m_hovered` and `selected`, so callers set
// those flags first.
void TFrameDeviceImage::ApplyFaceColours(const QString& face, int borderWidth, const QString& borderColour)
{
    pnlDevice->setStyleSheet(QStringLiteral("QFrame#pnlDevice { background: %1; border: %2px solid %3; "
                                            "border-radius: 10px; }")
                                 .arg(face)
                                 .arg(borderWidth)
                                 .arg(borderWidth > 0 ? borderColour : face));
    btnImage->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: none; color: #0070BD; }").arg(face));
    pnlGroup->setStyleSheet(QStringLiteral("QFrame#pnlGroup { background: %1; }").arg(face));
    // A hovered, unselected plus tile turns white with a blue border of 1 pixel; otherwise it has
    // its own darker face and no border.
    const QString plusFace = m_hovered && !selected ? kWhite : kPlusFace;
    pnlPlus->setStyleSheet(QStringLiteral("QFrame#pnlPlus { background: %1; border: %2px solid #0070BD; "
                                          "border-radius: 10px; }")
                               .arg(plusFace)
                               .arg(m_hovered && !selected ? 1 : 0));
    btnPlus->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; }").arg(plusFace));
}

void TFrameDeviceImage::SetSelected(bool isSelected)
{
    selected = isSelected;
    ApplyFaceColours(selected ? kWhite : kFace, selected ? 1 : 0, selected ? kOrange : kBlue);
}

// The two icons share one position, so one is hidden as the other appears. No method here switches
// back.
void TFrameDeviceImage::ShowGroupMark()
{
    imgGroup->hide();
    imgGroupAdd->show();
}

void TFrameDeviceImage::MakePlusTile()
{
    m_plusTile = true;
    // Tag 0 is what makes a left click on a TCP or RS485 tile open the connection editor in
    // btnImageMouseDown.
    m_tag = 0;
    lblBottom->clear();
    SetButtonText(QStringLiteral("  "));
    pnlGroup->hide();
    pnlPlus->show();
    pnlDevice->hide();
    lblBottom->hide();
}

void TFrameDeviceImage::SetTitle(const QString& title)
{
    lblTitle->setText(title);
    lblTitle->setToolTip(title);
}

QString TFrameDeviceImage::Title() const { return lblTitle->text(); }

void TFrameDeviceImage::SetBottomText(const QString& text)
{
    // A long network or port name is elided; the whole name stays in the tool tip.
    lblBottom->setToolTip(text);
    // The label is 150 wide with a padding of 6 on each side, which leaves 138 for the text. The
    // unshortened text is kept as a property, because BottomText must return the whole name and
    // not the elided one.
    lblBottom->setText(lblBottom->fontMetrics().elidedText(text, Qt::ElideMiddle, 138));
    lblBottom->setProperty("fullText", text);
}

QString TFrameDeviceImage::BottomText() const { return lblBottom->property("fullText").toString(); }

void TFrameDeviceImage::SetButtonText(const QString& text) { btnImage->setText(text); }

QString TFrameDeviceImage::ButtonText() const { return btnImage->text(); }

void TFrameDeviceImage::SetPicture(const QString& pictureName, bool colour)
{
    // Keeps the requested name even when a generic picture is shown, since btnImageMouseDown tests
    // this name for "color.png".
    m_pictureName = pictureName;
    m_colourPicture = colour;
    QIcon icon = PictureIcon(pictureName);
    if (icon.isNull()) {
        // The colour flag wins over the name. Without files of their own, "kc480.png" with colour
        // shows device_color, "Q7410_gray.png" without colour shows device_gray, and "kc480.png"
        // without colour shows default.
        icon = PictureIcon(colour ? QStringLiteral("device_color.png")
                           : pictureName.contains(QStringLiteral("_gray")) ? QStringLiteral("device_gray.png")
                                                                           : QStringLiteral("default.png"));
    }
    btnImage->setIcon(icon);
}

void TFrameDeviceImage::SetGroupVisible(bool visible) { pnlGroup->setVisible(visible); }

// Serves the picture button and the plus button alike. In the scan state a left click opens
// something and a right click asks for the group menu; in the selection state a left click
// selects. Without an owner nothing happens.
void TFrameDeviceImage::btnImageMouseDown(Qt::MouseButton button)
{
    if (ownerScreen == nullptr) {
        return;
    }
    const int state = ownerScreen->TileScreenState();
    if (button == Qt::LeftButton && state == kScanState) {
        // The scan stops on any left click in this state, before an editor or device is opened,
        // and also when the tile turns out to have nothing to open.
        ownerScreen->StopScan();
        // Tested before the found-device check, so a TCP or RS485 tile with tag 0 goes to the
        // editor even if it shows a colour picture.
        if (m_tag == 0 && (medium == kTcpMedium || medium == kRs485Medium)) {
            ownerScreen->OpenConnectionEditor(medium);
            return;
        }
        // The sample descriptions name their colour pictures without "color": a tile drawn with the
        // colour picture of its description is a found device as well.
        if (m_pictureName.contains(QStringLiteral("color.png")) || m_colourPicture ||
            connectionKind == QStringLiteral("0") || connectionKind == QStringLiteral("1")) {
            ownerScreen->OpenFoundDevice(this, medium);
        }
    } else if (button == Qt::LeftButton && state == kSelectionState) {
        // A medium of 0 excludes a tile from the group menu below, but not from selection.
        ownerScreen->SelectTile(this);
    } else if (button == Qt::RightButton && medium != 0 && state == kScanState) {
        ownerScreen->ShowGroupMenu(this);
    }
}

// Qt sends the first press as an ordinary press, so the tile has usually been selected once
// already. Selecting it again makes sure btnProceedClick acts on this tile, and SelectTile must
// therefore tolerate a repeat.
void TFrameDeviceImage::btnImageDblClick()
{
    if (ownerScreen != nullptr && ownerScreen->TileScreenState() == kSelectionState) {
        ownerScreen->SelectTile(this);
        ownerScreen->btnProceedClick();
    }
}

void TFrameDeviceImage::pnlDeviceImageClick()
{
    if (ownerScreen != nullptr && ownerScreen->TileScreenState() == kScanState) {
        ownerScreen->HideGroupMenu();
    }
}

void TFrameDeviceImage::pnlColorMouseEnter()
{
    // A selected tile keeps its orange border while the pointer passes over it; the same test
    // guards the leave handler.
    if (selected) {
        return;
    }
    // Set before ApplyFaceColours, which reads it for the plus face.
    m_hovered = true;
    ApplyFaceColours(kWhite, 1, kBlue);
    btnPlus->setIcon(PictureIcon(kPlusBlue));
}

void TFrameDeviceImage::pnlColorMouseLeave()
{
    if (selected) {
        return;
    }
    m_hovered = false;
    ApplyFaceColours(kFace, 0, kBlue);
    btnPlus->setIcon(PictureIcon(kPlusWhite));
}

bool TFrameDeviceImage::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (watched == btnImage || watched == btnPlus) {
            // The handler may stop the scan and open another screen: the press is consumed here.
            btnImageMouseDown(static_cast<QMouseEvent*>(event)->button());
            // The button itself never sees the press, so it shows no pressed look and emits no
            // clicked signal; actions belong in btnImageMouseDown.
            return true;
        }
        // Presses that the inner panels do not accept travel up to pnlDeviceImage, so this also
        // covers the area around the picture. The event is passed on afterwards and can reach the
        // screen's own filter.
        if (watched == pnlDeviceImage) {
            pnlDeviceImageClick();
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (watched == btnImage) {
            btnImageDblClick();
            return true;
        }
        break;
    case QEvent::Enter:
        // Moving from a panel onto its own button sends the panel no Leave, so the hover look
        // holds across the whole face.
        if (watched == pnlDevice || watched == pnlPlus) {
            pnlColorMouseEnter();
        }
        break;
    case QEvent::Leave:
        if (watched == pnlDevice || watched == pnlPlus) {
            pnlColorMouseLeave();
        }
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}
} // namespace ScanTiles
