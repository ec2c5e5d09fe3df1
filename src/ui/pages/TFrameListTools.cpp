/*
 * Builds and runs a column of tools beside the register list: a faceplate picture with display
 * labels, copy and log buttons, a grid of module tiles and a ramp/soak button. The constructor
 * makes the widgets, but SelectFaceplate has to run before a preview shows, because it picks the
 * labels that PreviewOnFaceplate writes to. ShowModuleTiles fills the tiles from a rack and notes
 * which slots continue a module; a later tile click uses those notes to find the module's first
 * slot. Requests leave through callbacks that are called only when set, while hover effects and
 * link clicks come in through eventFilter.
 */
#include "ui/pages/TFrameListTools.h"

#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "services/CTranslationController.h"
#include "session/CSlots.h"
#include "ui/dialogs/CAppearance.h"
#include "ui/pages/CListPageTools.h"

namespace {
// The pictures are drawn 220 x 200; the page's column is narrower, so they are shown at nine tenths.
constexpr double kScale = 0.9;
// These are 220 x 0.9 and 200 x 0.9 worked out by hand. Changing kScale alone would move the
// display windows but not resize the picture, so the three values must change together.
constexpr int kFaceplateWidth = 198;
constexpr int kFaceplateHeight = 180;
constexpr int kTextEmptySlot = 76;
constexpr int kTextSlots = 3879;
constexpr int kTextCopied = 1994;
constexpr int kTextCopy = 1995;
constexpr int kTextShowLog = 1996;
constexpr int kTextRampSoak = 59;
// ShowHover puts the colour word into %1, so a picture must exist under both its blue and its
// orange name.
const QString kEditModulesPicture = QStringLiteral("editar_modulos_%1_icon");
const QString kRampSoakPicture = QStringLiteral("icon_ramps_%1_50px");
const QColor kOrange(248, 150, 30);
const QColor kBlue(0, 112, 189);
// The display windows of the pictures (faceplate_<kind>.svg).
QRect Scaled(int x, int y, int width, int height)
{
    return QRect(qRound(x * kScale), qRound(y * kScale), qRound(width * kScale), qRound(height * kScale));
}
// After scaling and rounding, the upper window is 144 x 43 at (27, 29), the lower one 144 x 32 at
// (27, 83) and the single one 144 x 52 at (27, 45).
const QRect kUpperWindow = Scaled(30, 32, 160, 48);
const QRect kLowerWindow = Scaled(30, 92, 160, 36);
const QRect kSingleWindow = Scaled(30, 50, 160, 58);

// Returns a reference to one function object shared by all instances of the column, which is how
// SetUrlOpener can replace it. Being a local static, it is made on first use.
std::function<bool(const QUrl&)>& UrlOpener()
{
    static std::function<bool(const QUrl&)> s_opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return s_opener;
}

// The object name matters: SelectFaceplate finds the label again by it.
QLabel* MakeDisplay(QWidget* parent, const QString& name, const QColor& colour, const QRect& window)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(window);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    QFont font = label->font();
    // Two thirds of the window height in whole pixels: 43 gives 28, 32 gives 21 and 52 gives 34.
    font.setPixelSize(window.height() * 2 / 3);
    font.setBold(true);
    label->setFont(font);
    return label;
}
} // namespace

// An empty function restores the desktop's own opener, so the stored one can be called without a
// test. The change holds for every instance.
void TFrameListTools::SetUrlOpener(std::function<bool(const QUrl&)> opener)
{
    UrlOpener() = opener ? std::move(opener)
                         : [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

// The modules panel and the link label are made by the caller and only fitted out here; both must
// exist, as they are used without a null test.
TFrameListTools::TFrameListTools(QWidget* owner, QFrame* modulesPanel, QLabel* link)
    : QFrame(owner)
    , pnlModules(modulesPanel)
    , lblLink(link)
{
    setObjectName(QStringLiteral("pnlTools"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    BuildFaceplates();
    layout->addWidget(pnlFacePlates, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout();
    const auto makeButton = [this, buttons](const QString& name, const QString& picture, int hint) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setIcon(CAppearance::Icon(picture));
        button->setIconSize(QSize(20, 20));
        button->setCursor(Qt::PointingHandCursor);
        button->setToolTip(CTranslationController::GetText(hint));
        // The filter sees the pointer leave, which turns the "copied" tooltip back into the "copy"
        // one.
        button->installEventFilter(this);
        buttons->addWidget(button);
        return button;
    };
    btnCopyFacePlate = makeButton(QStringLiteral("btnCopyFacePlate"), QStringLiteral("relatorio_config_blue_icon_20px"),
                                  kTextCopy);
    btnCopyModule = makeButton(QStringLiteral("btnCopyModule"), QStringLiteral("editar_modulos_blue_icon_20px"),
                               kTextCopy);
    btnShowLogs = makeButton(QStringLiteral("btnShowLogs"), QStringLiteral("log_blue_icon_20px"), kTextShowLog);
    // Stays hidden until SelectFaceplate meets a front whose choice asks for this button.
    btnCopyModule->hide();
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(btnCopyFacePlate, &QToolButton::clicked, this, &TFrameListTools::btnCopyFacePlateClick);
    connect(btnCopyModule, &QToolButton::clicked, this, &TFrameListTools::btnCopyModuleClick);
    connect(btnShowLogs, &QToolButton::clicked, this, &TFrameListTools::btnShowLogsClick);

    // Installs itself as the panel's layout, so the panel must arrive without one: Qt keeps the
    // first layout a widget is given.
    m_tileLayout = new QGridLayout(pnlModules);
    m_tileLayout->setContentsMargins(0, 0, 0, 0);
    m_tileLayout->setSpacing(4);
    m_tileGroup = new QButtonGroup(this);
    m_tileGroup->setExclusive(true);
    connect(m_tileGroup, &QButtonGroup::idClicked, this, &TFrameListTools::TileGroupTileClick);
    const auto makeTextButton = [this](QWidget* parent, const QString& name, const QString& text) {
        auto* button = new QToolButton(parent);
        button->setObjectName(name);
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->installEventFilter(this);
        return button;
    };
    btnEditModules = makeTextButton(pnlModules, QStringLiteral("btnEditModules"),
                                    CTranslationController::GetText(kTextSlots));
    btnEditModules->setIconSize(QSize(24, 24));
    // Gives the button its resting look through the same code that the pointer's leaving uses, so
    // the two cannot differ.
    ShowHover(btnEditModules, kEditModulesPicture, false);
    connect(btnEditModules, &QToolButton::clicked, this, &TFrameListTools::btnEditModulesClick);
    // No tiles exist yet, so the button waits in the row below the minimum number of tiles;
    // MakeTiles moves it when the tiles are made.
    m_tileLayout->addWidget(btnEditModules, CListPageTools::kMinimumTiles / CListPageTools::kTileColumns, 0, 1,
                            CListPageTools::kTileColumns);

    pnlRASButton = new QFrame(this);
    pnlRASButton->setObjectName(QStringLiteral("pnlRASButton"));
    auto* rasLayout = new QHBoxLayout(pnlRASButton);
    rasLayout->setContentsMargins(0, 0, 0, 0);
    btnRASTool = makeTextButton(pnlRASButton, QStringLiteral("btnRASTool"),
                                CTranslationController::GetText(kTextRampSoak));
    btnRASTool->setIconSize(QSize(32, 32));
    ShowHover(btnRASTool, kRampSoakPicture, false);
    rasLayout->addWidget(btnRASTool);
    layout->addWidget(pnlRASButton);
    // Only pages that offer the ramp/soak editor show it (the page that shows the list page decides).
    pnlRASButton->hide();
    connect(btnRASTool, &QToolButton::clicked, this, &TFrameListTools::btnRASToolClick);
    lblLink->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter turns the mouse release into a click.
    lblLink->installEventFilter(this);
}

// Makes every front in advance, all at the same place and hidden, with labels but no picture. An
// empty upper label name means a front with one display, which then gets the single window instead
// of the lower one.
void TFrameListTools::BuildFaceplates()
{
    pnlFacePlates = new QFrame(this);
    pnlFacePlates->setObjectName(QStringLiteral("pnlFacePlates"));
    pnlFacePlates->setFixedSize(kFaceplateWidth, kFaceplateHeight);
    for (int kind = 0; kind < CListPageTools::kFaceplateCount; ++kind) {
        auto* panel = new QLabel(pnlFacePlates);
        panel->setObjectName(QStringLiteral("pnlFaceplate") + QString::number(kind));
        panel->setGeometry(0, 0, kFaceplateWidth, kFaceplateHeight);
        const CListPageTools::TFaceplate choice = CListPageTools::ChooseFaceplate(kind);
        const bool single = choice.upperLabel.isEmpty();
        if (!single) {
            MakeDisplay(panel, choice.upperLabel, QColor(0xff, 0x4a, 0x3d), kUpperWindow);
        }
        // The colour follows the label's name: a lower label starting with lbRed is red, another
        // one green.
        MakeDisplay(panel, choice.lowerLabel,
                    choice.lowerLabel.startsWith(QLatin1String("lbRed")) ? QColor(0xff, 0x4a, 0x3d)
                                                                        : QColor(0x4c, 0xe0, 0x6e),
                    single ? kSingleWindow : kLowerWindow);
        panel->hide();
        faceplatePanels.append(panel);
    }
}

// Shows the panel chosen for this kind and hides the others. The panels were built from their own
// numbers, so ChooseFaceplate must name the same labels for a kind as for the panel number it
// leads to. Otherwise findChild returns null and the preview has nothing to write to.
void TFrameListTools::SelectFaceplate(int kind, const QString& fontName)
{
    const CListPageTools::TFaceplate choice = CListPageTools::ChooseFaceplate(kind);
    for (int k = 0; k < faceplatePanels.size(); ++k) {
        faceplatePanels[k]->setVisible(k == choice.panel);
    }
    QLabel* panel = faceplatePanels.at(choice.panel);
    // Only the front shown is drawn: a page shows one of the thirteen.
    if (panel->pixmap().isNull()) {
        // The picture stays on the panel, so choosing the same front again does not draw it a
        // second time.
        panel->setPixmap(CAppearance::Pixmap(QStringLiteral("faceplate_%1").arg(choice.panel),
                                             QSize(kFaceplateWidth, kFaceplateHeight), devicePixelRatioF()));
    }
    // Null for a front with one display; PreviewOnFaceplate then shows the value and leaves out
    // the mnemonic.
    faceplateUpperLabel = choice.upperLabel.isEmpty() ? nullptr : panel->findChild<QLabel*>(choice.upperLabel);
    faceplateLowerLabel = panel->findChild<QLabel*>(choice.lowerLabel);
    for (QLabel* display : {faceplateUpperLabel, faceplateLowerLabel}) {
        if (display != nullptr && !fontName.isEmpty()) {
            QFont font = display->font();
            // Only the family changes: the pixel size fitted to the window in MakeDisplay stays.
            font.setFamily(fontName);
            display->setFont(font);
        }
    }
    btnCopyModule->setVisible(choice.copyModuleButton);
}

void TFrameListTools::PreviewOnFaceplate(const QString& mnemonic, const QString& displayText)
{
    if (faceplateUpperLabel != nullptr) {
        faceplateUpperLabel->setText(mnemonic);
    }
    if (faceplateLowerLabel != nullptr) {
        faceplateLowerLabel->setText(displayText);
    }
}

void TFrameListTools::MakeTiles(int count)
{
    for (QToolButton* tile : std::as_const(tiles)) {
        m_tileGroup->removeButton(tile);
        // Deletion waits for the event loop, so a rebuild started from a tile's own click does not
        // destroy the button while its signal is still being handled.
        tile->deleteLater();
    }
    tiles.clear();
    for (int tile = 0; tile < count; ++tile) {
        auto* button = new QToolButton(pnlModules);
        button->setObjectName(QStringLiteral("Tile") + QString::number(tile + 1));
        button->setCheckable(true);
        button->setMinimumSize(60, 34);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Group ids start at 1 while the list starts at 0: the first tile is tiles[0], has id 1
        // and is named Tile1. TileGroupTileClick takes the 1 off again.
        m_tileGroup->addButton(button, tile + 1);
        // Tiles fill the grid row by row: with two columns, index 5 lands in row 2, column 1.
        m_tileLayout->addWidget(button, tile / CListPageTools::kTileColumns, tile % CListPageTools::kTileColumns);
        tiles.append(button);
    }
    // The edit-modules button closes the tile list, across both columns.
    const int rows = (count + CListPageTools::kTileColumns - 1) / CListPageTools::kTileColumns;
    // The row count is rounded up so that a half-filled last row is not covered: 9 tiles in two
    // columns give (9 + 1) / 2 = 5, the first free row. Adding the button again moves it from its
    // former cell.
    m_tileLayout->addWidget(btnEditModules, rows, 0, 1, CListPageTools::kTileColumns);
}

// Reuses the tiles while their number fits the rack and rebuilds them otherwise. Each is first
// reset to an empty slot, so nothing of the rack shown before remains.
void TFrameListTools::ShowModuleTiles(const CSlots& rack, int selectedTile)
{
    const QList<CSlot> slotList = rack.GetSlotList();
    const int count = CListPageTools::TileCount(static_cast<int>(slotList.size()));
    if (tiles.size() != count) {
        MakeTiles(count);
    }
    pnlModules->show();
    m_continuation.clear();
    for (QToolButton* tile : std::as_const(tiles)) {
        tile->setText(QString());
        tile->setToolTip(CTranslationController::GetText(kTextEmptySlot));
    }
    for (int slot = 0; slot < slotList.size(); ++slot) {
        const CSlot& entry = slotList.at(slot);
        // Noted before anything can skip the slot: the list needs one entry per slot, in slot
        // order, for the search for a module's first slot.
        m_continuation.append(entry.IsContinuation());
        // value() gives null for an index outside the list, so a slot without a tile is passed
        // over.
        QToolButton* tile = tiles.value(CListPageTools::TileOfSlot(slot, count));
        if (tile == nullptr) {
            continue;
        }
        const CModule module = entry.GetModule();
        // The tile keeps its empty text, which TileGroupTileClick later takes as the sign of a
        // slot without a module.
        if (entry.IsEmpty() || module.GetName().isEmpty()) {
            continue;
        }
        tile->setText(entry.IsContinuation() ? QString::fromLatin1(CListPageTools::kContinuationText)
                                             : module.GetName());
        tile->setToolTip(CTranslationController::Translate(module.GetDescription()));
    }
    // selectedTile counts from 0. With 99 or an index outside the list, no tile is checked here.
    // Checking from code does not emit idClicked, so no slot is reported as chosen.
    if (selectedTile != 99 && selectedTile >= 0 && selectedTile < tiles.size()) {
        tiles[selectedTile]->setChecked(true);
    }
}

void TFrameListTools::SelectModuleTile(int slotIndex)
{
    const int tile = CListPageTools::TileOfSlot(slotIndex, static_cast<int>(tiles.size()));
    if (tile >= 0) {
        tiles[tile]->setChecked(true);
        return;
    }
    // No module: no tile stays selected.
    m_tileGroup->setExclusive(false);
    // An exclusive group does not let its checked button be unchecked, hence the lifting around
    // this loop. It must be set again afterwards, or several tiles could stay checked together.
    for (QToolButton* button : std::as_const(tiles)) {
        button->setChecked(false);
    }
    m_tileGroup->setExclusive(true);
}

// Runs for clicks by the user, with the tile's group id, which counts from 1. A tile without text
// reports the selection but chooses no slot.
void TFrameListTools::TileGroupTileClick(int tag)
{
    QToolButton* tile = tiles.value(tag - 1);
    if (tile == nullptr) {
        return;
    }
    if (tile->text().isEmpty()) {
        if (selectedTileChanged) {
            selectedTileChanged(tag);
        }
        return;
    }
    if (selectedTileChanged) {
        selectedTileChanged(tag - 1);
    }
    int slot = CListPageTools::SlotOfTileTag(tag, static_cast<int>(tiles.size()));
    // A click on a continuation tile must lead to the module it belongs to, so the slot is taken
    // back to that module's first one. This relies on the flags from the last ShowModuleTiles
    // call; a result below 1 chooses nothing.
    slot = CListPageTools::FirstSlotOfModule(m_continuation, slot);
    if (slot >= 1 && slotChosen) {
        slotChosen(slot);
    }
}

void TFrameListTools::lblLinkClick()
{
    // The label's text is what gets opened, and only if DeviceWebLink makes a link of it;
    // otherwise the click does nothing.
    if (const std::optional<QUrl> url = CListPageTools::DeviceWebLink(lblLink->text())) {
        (void)UrlOpener()(*url);
    }
}

void TFrameListTools::btnCopyFacePlateClick()
{
    // The "copied" hint lasts until the pointer leaves the button, when eventFilter puts the first
    // text back.
    btnCopyFacePlate->setToolTip(CTranslationController::GetText(kTextCopied));
    QGuiApplication::clipboard()->clear();
    // grab draws the panel with its children, so the previewed mnemonic and value are part of the
    // copied picture.
    QGuiApplication::clipboard()->setPixmap(pnlFacePlates->grab(QRect(0, 0, kFaceplateWidth, kFaceplateHeight)));
}

void TFrameListTools::btnCopyModuleClick()
{
    btnCopyModule->setToolTip(CTranslationController::GetText(kTextCopied));
    QGuiApplication::clipboard()->clear();
    // The whole panel is copied, with the edit-modules button, which is a child of it.
    QGuiApplication::clipboard()->setPixmap(pnlModules->grab());
}

void TFrameListTools::btnShowLogsClick()
{
    if (showLogRequested) {
        showLogRequested();
    }
}

void TFrameListTools::ShowHover(QToolButton* button, const QString& picture, bool hovered)
{
    // Hovering turns editar_modulos_%1_icon into editar_modulos_orange_icon; leaving brings back
    // the blue one. The text colour changes along with it.
    button->setIcon(CAppearance::Icon(picture.arg(hovered ? QStringLiteral("orange") : QStringLiteral("blue"))));
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-weight: bold; }")
                              .arg((hovered ? kOrange : kBlue).name()));
}

void TFrameListTools::btnEditModulesClick()
{
    if (editModulesRequested) {
        editModulesRequested();
    }
}

void TFrameListTools::btnEditModulesMouseEnter() { ShowHover(btnEditModules, kEditModulesPicture, true); }

void TFrameListTools::btnEditModulesMouseLeave() { ShowHover(btnEditModules, kEditModulesPicture, false); }

void TFrameListTools::btnRASToolClick()
{
    if (rampSoakRequested) {
        rampSoakRequested();
    }
}

void TFrameListTools::btnRASToolMouseEnter() { ShowHover(btnRASTool, kRampSoakPicture, true); }

void TFrameListTools::btnRASToolMouseLeave() { ShowHover(btnRASTool, kRampSoakPicture, false); }

// Returns true only for a release on the link, which ends that event here. Enter and leave events
// go on to the base class, so the buttons still handle them.
bool TFrameListTools::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        const bool entered = event->type() == QEvent::Enter;
        if (watched == btnEditModules) {
            entered ? btnEditModulesMouseEnter() : btnEditModulesMouseLeave();
        } else if (watched == btnRASTool) {
            entered ? btnRASToolMouseEnter() : btnRASToolMouseLeave();
        }
    }
    if (watched == lblLink && event->type() == QEvent::MouseButtonRelease) {
        lblLinkClick();
        return true;
    }
    if (event->type() == QEvent::Leave) {
        if (watched == btnCopyFacePlate || watched == btnCopyModule) {
            static_cast<QToolButton*>(watched)->setToolTip(CTranslationController::GetText(kTextCopy));
        }
    }
    return QFrame::eventFilter(watched, event);
}
