/*
 * Shows one favourite in two modes, a view panel and an editor, with one of the two panels visible
 * at a time. In the editor, entries picked from two trees are matched against allRegisters, which
 * must be filled first, and become rows. The register list, the row widgets and the row layout run
 * in parallel, so one index fits all three, and selectedRow is such an index or -1. Adding, moving
 * and removing rows keep them in step and set m_changed. Renaming, storing, deleting and
 * cancelling are passed to favoritePage, with the tag or the frame itself telling it which
 * favourite is meant.
 */
#include "ui/editor/TFrameFavorite.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include "logic/CRegisterLookup.h"
#include "model/Register.h"
#include "model/RegisterInformation.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"
#include "session/CFavoriteExport.h"
#include "ui/dialogs/CAppearance.h"
#include "ui/dialogs/TDialog.h"
#include "ui/editor/CFavoriteEntries.h"
#include "ui/editor/TFrameFavoriteConfiguration.h"
#include "ui/editor/TFrameFavoriteRegister.h"
#include "ui/pages/TFrameListConfiguration.h"

namespace {
constexpr int kTextCancel = 41;
constexpr int kTextResources = 94;
constexpr int kTextCycles = 95;
constexpr int kTextFavoriteName = 144;
constexpr int kTextDeleteFavorite = 272;
constexpr int kNameMaxLength = 15;
constexpr int kWheelNotch = 120;

// A picture button: the blue picture, orange while pressed.
QToolButton* PictureButton(QWidget* parent, const QString& name, const QString& picture, int size)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    const QIcon blue = CAppearance::Icon(picture);
    // The pressed picture is found by name: icon_edit_blue_22px.png gives
    // icon_edit_orange_22px.png. A name without "_blue_" would show the same picture in both
    // states.
    QString orangePicture = picture;
    orangePicture.replace(QStringLiteral("_blue_"), QStringLiteral("_orange_"));
    const QIcon orange = CAppearance::Icon(orangePicture);
    button->setIcon(blue);
    button->setIconSize(QSize(size, size));
    button->setAutoRaise(true);
    // The icons are captured by value, since the local ones are gone when the button is pressed.
    QObject::connect(button, &QToolButton::pressed, button, [button, orange] { button->setIcon(orange); });
    QObject::connect(button, &QToolButton::released, button, [button, blue] { button->setIcon(blue); });
    return button;
}

// Gives an empty text for an unknown register or one without information. AddRegisterRow hands
// this function to the entry matching.
QString MnemonicOf(const QString& uniqueIdentifier)
{
    const auto reg = CRegistersLogicController::FindRegister(uniqueIdentifier);
    const auto information = reg ? reg->GetInformation() : nullptr;
    return information ? information->GetMnemonic() : QString();
}
} // namespace

TFrameFavorite::TFrameFavorite(QWidget* owner)
    : QFrame(owner)
{
    setObjectName(QStringLiteral("TFrameFavorite"));
    allRegisters = MakeSharedList<RegisterIdentification>();
    favoriteRegisters = MakeSharedList<RegisterIdentification>();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pnlScreen = new QFrame(this);
    pnlScreen->setObjectName(QStringLiteral("pnlScreen"));
    outer->addWidget(pnlScreen);
    auto* screenLayout = new QVBoxLayout(pnlScreen);
    screenLayout->setContentsMargins(0, 0, 0, 0);
    screenLayout->setSpacing(0);

    auto* topBar = new QHBoxLayout();
    topBar->setContentsMargins(0, 4, 6, 0);
    topBar->addStretch(1);
    btnDelete = PictureButton(pnlScreen, QStringLiteral("btnDelete"),
                              QStringLiteral("icon_remove_blue_22px.png"), 22);
    btnEdit =
        PictureButton(pnlScreen, QStringLiteral("btnEdit"), QStringLiteral("icon_edit_blue_22px.png"), 22);
    topBar->addWidget(btnDelete);
    topBar->addWidget(btnEdit);
    screenLayout->addLayout(topBar);

    pnlFrame = new QFrame(pnlScreen);
    pnlFrame->setObjectName(QStringLiteral("pnlFrame"));
    auto* frameLayout = new QVBoxLayout(pnlFrame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    screenLayout->addWidget(pnlFrame, 1);

    pnlEdit = new QFrame(pnlScreen);
    pnlEdit->setObjectName(QStringLiteral("pnlEdit"));
    auto* editLayout = new QHBoxLayout(pnlEdit);
    editLayout->setContentsMargins(6, 0, 6, 6);
    tabPagerRegisters = new QTabWidget(pnlEdit);
    tabPagerRegisters->setObjectName(QStringLiteral("tabPagerRegisters"));
    treeRegistersRecursos = new QTreeWidget(tabPagerRegisters);
    treeRegistersRecursos->setObjectName(QStringLiteral("treeRegistersRecursos"));
    treeRegistersCiclos = new QTreeWidget(tabPagerRegisters);
    treeRegistersCiclos->setObjectName(QStringLiteral("treeRegistersCiclos"));
    for (QTreeWidget* tree : {treeRegistersRecursos, treeRegistersCiclos}) {
        tree->setHeaderHidden(true);
        // A double click adds the entry just as btnRight does, so it must not open an inline
        // editor as well.
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(tree, &QTreeWidget::itemDoubleClicked, this, [this] { imgRightClick(); });
    }
    // The tab order is fixed: imgRightClick and SetTexts take index 0 as the resources tree and 1
    // as the cycles tree. The captions given here are replaced by SetTexts at the end of the
    // constructor.
    tabPagerRegisters->addTab(treeRegistersRecursos, QStringLiteral("Recursos"));
    tabPagerRegisters->addTab(treeRegistersCiclos, QStringLiteral("Ciclos"));
    tabPagerRegisters->setMinimumWidth(300);
    editLayout->addWidget(tabPagerRegisters, 1);

    btnRight = new QToolButton(pnlEdit);
    btnRight->setObjectName(QStringLiteral("btnRight"));
    btnRight->setIcon(CAppearance::Icon(QStringLiteral("icon_arrow_right_white.png")));
    btnRight->setIconSize(QSize(24, 24));
    btnRight->setStyleSheet(QStringLiteral("QToolButton { background: #bd7000; border: none; padding: 6px; }"
                                           "QToolButton:pressed { background: #f89518; }"));
    editLayout->addWidget(btnRight, 0, Qt::AlignVCenter);

    pnlRegisterList = new QFrame(pnlEdit);
    pnlRegisterList->setObjectName(QStringLiteral("pnlRegisterList"));
    pnlRegisterList->setMinimumWidth(380);
    auto* listLayout = new QVBoxLayout(pnlRegisterList);
    listLayout->setContentsMargins(0, 0, 0, 0);
    auto* nameBar = new QHBoxLayout();
    lblName = new QLabel(pnlRegisterList);
    lblName->setObjectName(QStringLiteral("lblName"));
    edtName = new QLineEdit(pnlRegisterList);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(kNameMaxLength);
    btnApply = PictureButton(pnlRegisterList, QStringLiteral("btnApply"),
                             QStringLiteral("icon_apply_blue_22px.png"), 22);
    btnDelete2 = PictureButton(pnlRegisterList, QStringLiteral("btnDelete2"),
                               QStringLiteral("icon_remove_blue_22px.png"), 22);
    btnUp =
        PictureButton(pnlRegisterList, QStringLiteral("btnUp"), QStringLiteral("icon_up_blue_10px.png"), 14);
    btnDown = PictureButton(pnlRegisterList, QStringLiteral("btnDown"),
                            QStringLiteral("icon_down_blue_10px.png"), 14);
    nameBar->addWidget(lblName);
    nameBar->addWidget(edtName, 1);
    nameBar->addWidget(btnUp);
    nameBar->addWidget(btnDown);
    btnCancel = new QToolButton(pnlRegisterList);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoRaise(true);
    nameBar->addWidget(btnDelete2);
    nameBar->addWidget(btnCancel);
    nameBar->addWidget(btnApply);
    listLayout->addLayout(nameBar);
    pnlRegisters = new QScrollArea(pnlRegisterList);
    pnlRegisters->setObjectName(QStringLiteral("pnlRegisters"));
    pnlRegisters->setWidgetResizable(true);
    auto* rowArea = new QWidget(pnlRegisters);
    m_rowLayout = new QVBoxLayout(rowArea);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    // The stretch stays the last item and keeps the rows at the top. Rows are inserted before it:
    // with three rows it sits at 3, and a row inserted at 3 pushes it to 4.
    m_rowLayout->addStretch(1);
    pnlRegisters->setWidget(rowArea);
    // Wheel events reach the viewport, not the scroll area's frame, so eventFilter has to watch
    // the viewport.
    pnlRegisters->viewport()->installEventFilter(this);
    listLayout->addWidget(pnlRegisters, 1);
    editLayout->addWidget(pnlRegisterList, 1);
    screenLayout->addWidget(pnlEdit, 1);
    // The frame starts in view mode, with the editor panel and its Apply and Cancel buttons
    // hidden, as ShowViewMode leaves them.
    pnlEdit->hide();
    btnApply->hide();
    btnCancel->hide();

    connect(btnRight, &QToolButton::clicked, this, &TFrameFavorite::imgRightClick);
    connect(btnEdit, &QToolButton::clicked, this, &TFrameFavorite::imgEditClick);
    connect(btnDelete, &QToolButton::clicked, this, &TFrameFavorite::imgDeleteClick);
    connect(btnDelete2, &QToolButton::clicked, this, &TFrameFavorite::imgDeleteClick);
    connect(btnUp, &QToolButton::clicked, this, &TFrameFavorite::imgUpClick);
    connect(btnDown, &QToolButton::clicked, this, &TFrameFavorite::imgDownClick);
    connect(btnApply, &QToolButton::clicked, this, &TFrameFavorite::ApplyFavorite);
    connect(btnCancel, &QToolButton::clicked, this, &TFrameFavorite::btnCancelClick);
    connect(edtName, &QLineEdit::editingFinished, this, &TFrameFavorite::edtNameExit);
    // textEdited reports typing by the user; a name set by the program does not count as a change.
    connect(edtName, &QLineEdit::textEdited, this, [this] { m_changed = true; });
    // Must come after the widgets are built, because it writes to the tabs, the label and the
    // Cancel button.
    SetTexts();
}

void TFrameFavorite::SetTexts()
{
    tabPagerRegisters->setTabText(0, CTranslationController::GetText(kTextResources));
    tabPagerRegisters->setTabText(1, CTranslationController::GetText(kTextCycles));
    lblName->setText(CTranslationController::GetText(kTextFavoriteName));
    btnCancel->setText(CTranslationController::GetText(kTextCancel));
}

// The tag identifies this favourite in the calls to favoritePage, and the object names follow it.
// The list page may still be absent.
void TFrameFavorite::SetTag(int tag)
{
    m_tag = tag;
    setObjectName(QStringLiteral("Frame_Favorite_") + QString::number(tag));
    if (listPage != nullptr) {
        listPage->setObjectName(QStringLiteral("Favorite_List_") + QString::number(tag));
    }
}

// isHidden() tells whether the panel itself was hidden. isVisible() would also be false while the
// whole frame is out of sight, for example on an inactive tab.
bool TFrameFavorite::IsEditing() const { return !pnlEdit->isHidden(); }

// Adds the register that the entry text stands for. Returns false and changes nothing if no
// register matches or the favourite already holds it.
bool TFrameFavorite::AddRegisterRow(const QString& entry)
{
    QStringList candidates;
    candidates.reserve(allRegisters->size());
    for (const auto& candidate : std::as_const(*allRegisters)) {
        candidates.append(candidate->GetUniqueIdentifier());
    }
    // The candidates are in the order of allRegisters, so the match is an index into that list
    // too.
    const int match = CFavoriteEntries::MatchEntry(entry, candidates, MnemonicOf, CFavoriteEntries::EntryOf);
    if (match < 0) {
        return false;
    }
    const std::shared_ptr<RegisterIdentification>& chosen = allRegisters->at(match);
    // Duplicates are judged by unique identifier, not by the entry text, so a differently written
    // entry cannot bring the same register in twice.
    for (const auto& present : std::as_const(*favoriteRegisters)) {
        if (present->GetUniqueIdentifier() == chosen->GetUniqueIdentifier()) {
            return false;
        }
    }
    auto* row = new TFrameFavoriteRegister(pnlRegisters->widget());
    // The count before the append is the new row's index: with rows 0 to 2 it is 3, used for the
    // tag, the name and the layout position.
    const int k = static_cast<int>(registerRows.size());
    row->setObjectName(QStringLiteral("Frame_") + QString::number(k));
    row->SetTag(k);
    row->lblParameter->setText(entry);
    row->SetInteractive(IsEditing());
    connect(row, &TFrameFavoriteRegister::Clicked, this, &TFrameFavorite::RowClick);
    connect(row, &TFrameFavoriteRegister::RemoveRequested, this, &TFrameFavorite::RemoveRegister);
    m_rowLayout->insertWidget(k, row);
    registerRows.append(row);
    favoriteRegisters->append(chosen);
    m_changed = true;
    return true;
}

// Starts a new register list instead of emptying the old one, so a holder of the shared list keeps
// its contents. The rows are hidden at once because deleteLater frees them only when control is
// back in the event loop.
void TFrameFavorite::ClearRegisters()
{
    for (TFrameFavoriteRegister* row : std::as_const(registerRows)) {
        row->hide();
        row->deleteLater();
    }
    registerRows.clear();
    favoriteRegisters = MakeSharedList<RegisterIdentification>();
    selectedRow = -1;
}

void TFrameFavorite::imgRightClick()
{
    QTreeWidget* tree = tabPagerRegisters->currentIndex() == 0 ? treeRegistersRecursos : treeRegistersCiclos;
    const QTreeWidgetItem* node = tree->currentItem();
    // Nodes at the top level are group headings; an entry is built from a child's text together
    // with its parent's.
    if (node == nullptr || node->parent() == nullptr) {
        return;
    }
    (void)AddRegisterRow(CFavoriteEntries::TreeNodeEntry(node->text(0), node->parent()->text(0)));
}

void TFrameFavorite::RowClick(int row) { SelectRow(row); }

void TFrameFavorite::SelectRow(int row)
{
    for (TFrameFavoriteRegister* each : std::as_const(registerRows)) {
        each->SetSelected(false);
    }
    // An index out of range means no selection; RemoveRegister passes -1 for this purpose.
    selectedRow = row >= 0 && row < registerRows.size() ? row : -1;
    if (selectedRow >= 0) {
        registerRows.at(selectedRow)->SetSelected(true);
    }
}

// Takes the row out of all three parallel lists. The request comes from a signal of the row
// itself, so the widget may not be deleted before its handler has returned.
void TFrameFavorite::RemoveRegister(int row)
{
    if (row < 0 || row >= registerRows.size()) {
        return;
    }
    favoriteRegisters->removeAt(row);
    TFrameFavoriteRegister* removed = registerRows.takeAt(row);
    m_rowLayout->removeWidget(removed);
    removed->hide();
    removed->deleteLater();
    // Removing row 1 of three moves row 2 to index 1; with its old tag it would name a place past
    // the end.
    RenumberRows();
    SelectRow(-1);
    m_changed = true;
}

void TFrameFavorite::RenumberRows()
{
    for (int i = 0; i < registerRows.size(); ++i) {
        registerRows.at(i)->SetTag(i);
        registerRows.at(i)->setObjectName(QStringLiteral("Frame_") + QString::number(i));
    }
}

// Both indexes must be valid, which the up and down handlers check. The row leaves the layout
// before it is inserted again: moving A in A B C from 0 to 1 leaves B C, and inserting at 1 gives
// B A C.
void TFrameFavorite::MoveRow(int from, int to)
{
    favoriteRegisters->move(from, to);
    registerRows.move(from, to);
    TFrameFavoriteRegister* row = registerRows.at(to);
    m_rowLayout->removeWidget(row);
    m_rowLayout->insertWidget(to, row);
    RenumberRows();
    SelectRow(to);
    m_changed = true;
}

void TFrameFavorite::imgUpClick()
{
    // Covers both cases without a move: no selection (-1) and the first row (0).
    if (selectedRow > 0) {
        MoveRow(selectedRow, selectedRow - 1);
    }
}

void TFrameFavorite::imgDownClick()
{
    if (selectedRow >= 0 && selectedRow < registerRows.size() - 1) {
        MoveRow(selectedRow, selectedRow + 1);
    }
}

// A change of mode also drops the selection, so the up and down buttons do nothing until a row is
// chosen again.
void TFrameFavorite::SetRowsInteractive(bool interactive)
{
    for (TFrameFavoriteRegister* row : std::as_const(registerRows)) {
        row->SetInteractive(interactive);
        row->SetSelected(false);
    }
    selectedRow = -1;
}

// Switches the panels and forgets the change mark, but does not undo edits to the rows or the
// name.
void TFrameFavorite::ShowViewMode()
{
    pnlEdit->hide();
    pnlFrame->show();
    SetRowsInteractive(false);
    btnApply->hide();
    btnCancel->hide();
    m_changed = false;
}

// The page is asked to lock its tabs once the editor is open.
void TFrameFavorite::imgEditClick()
{
    pnlFrame->hide();
    pnlEdit->show();
    SetRowsInteractive(true);
    btnApply->show();
    btnCancel->show();
    if (favoritePage != nullptr) {
        favoritePage->LockFavoriteTabs();
    }
}

void TFrameFavorite::edtNameExit()
{
    // A dialog taking the focus (Apply's own refusal) is no renaming by the user.
    if (QApplication::activeModalWidget() != nullptr) {
        return;
    }
    // An empty name is not passed on, so the tab keeps its previous caption.
    if (favoritePage != nullptr && !edtName->text().isEmpty()) {
        favoritePage->RenameFavoriteTab(m_tag, edtName->text());
    }
}

// A missing or taken name sends the focus back to the name field. Without a register or a page
// nothing is applied, and the editor stays open.
void TFrameFavorite::ApplyFavorite()
{
    const QString name = edtName->text();
    if (name.isEmpty()) {
        edtName->setFocus();
        return;
    }
    if (favoriteRegisters->isEmpty() || favoritePage == nullptr) {
        return;
    }
    if (!favoritePage->IsFavoriteNameFree(m_tag, name)) {
        favoritePage->ShowNameTaken(this);
        edtName->setFocus();
        return;
    }
    // The refusals all lie above, so the editor closes only with a free name and at least one
    // register. The tab gets its name before the page stores the favourite.
    ShowViewMode();
    favoritePage->RenameFavoriteTab(m_tag, name);
    favoritePage->StoreFavorite(this);
}

// Serves the delete buttons of both modes. The question shows the text in the name field, and that
// text goes to the page along with the tag.
void TFrameFavorite::imgDeleteClick()
{
    if (favoritePage == nullptr) {
        return;
    }
    TDialog dialog(this, false, 0, 1);
    dialog.SetTexts(edtName->text(), CTranslationController::GetText(kTextDeleteFavorite),
                    QStringLiteral("ok"));
    if (dialog.exec() == TDialog::kResultPositive) {
        favoritePage->DeleteFavorite(m_tag, edtName->text());
    }
}

// Values and keys belong together by position, and a surplus in the longer list is ignored: three
// values with two keys give two pairs. The favourite's own registers are passed along as the
// allowed ones.
void TFrameFavorite::SetValues(const QStringList& values, const QStringList& keys)
{
    QStringList allowed;
    for (const auto& entry : std::as_const(*favoriteRegisters)) {
        allowed.append(entry->GetUniqueIdentifier());
    }
    QList<std::pair<QString, QString>> pairs;
    for (qsizetype i = 0; i < values.size() && i < keys.size(); ++i) {
        pairs.append({keys.at(i), values.at(i)});
    }
    QStringList logLines;
    (void)CFavoriteExport::StoreImportedValues(pairs, &allowed, &logLines);
    for (const QString& line : std::as_const(logLines)) {
        CLogController::Log(line);
    }
}

// Restores nothing here; the page is told whether the favourite is new and handles the cancelling.
void TFrameFavorite::btnCancelClick()
{
    if (favoritePage != nullptr) {
        favoritePage->CancelFavoriteEdit(isNew, m_tag);
    }
}

void TFrameFavorite::pnlRegistersMouseWheel(int notches)
{
    QScrollBar* bar = pnlRegisters->verticalScrollBar();
    // Turning the wheel up gives positive notches and lowers the bar's value, which scrolls
    // towards the top. The scroll bar itself keeps the value within its range.
    bar->setValue(bar->value() - notches * kWheelStep);
}

bool TFrameFavorite::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && watched == pnlRegisters->viewport()) {
        // Qt reports 120 for one notch of a usual wheel, so 240 becomes 2 and -120 becomes -1.
        // Returning true keeps the scroll area from scrolling a second time for the same event.
        pnlRegistersMouseWheel(static_cast<QWheelEvent*>(event)->angleDelta().y() / kWheelNotch);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
