/*
 * Keeps a row of tabs in step with the group names read from the groups file, and turns clicks and
 * typed names into the DG calls that add, rename or remove a group. A tab's index is the index of
 * its name in groupNames, with entry 0 standing for the devices without a group. Adding and
 * renaming share the floating name edit: the button handlers set renameMode and m_editing, and
 * edtNameExit commits the result. A change of tab stops the scan before the groupEntered hook
 * runs. The shown lists are borrowed, so that a rename or removal can also be applied to them.
 */
#include "ui/connections/TGroupBar.h"

#include <QtCore/QEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

#include "services/CFilesController.h"
#include "services/CFilesControllerWriting.h"
#include "services/CTranslationController.h"
#include "ui/connections/CConnectionNotices.h"
#include "ui/connections/TGroupMenu.h"

namespace DG = CDeviceGroups;

namespace {
constexpr int kMaxNameLength = 20;
constexpr int kTextGroupNotAdded = 3640;   // %1 group, %2 reason
constexpr int kTextGroupNotRenamed = 3641; // %1 old name, %2 new name, %3 reason
constexpr int kTextGroupNotRemoved = 3642; // %1 group, %2 reason
} // namespace

TGroupBar::TGroupBar(QWidget* parent, DG::TGroupFiles files)
    : QFrame(parent)
    , m_files(std::move(files))
{
    // The selector in the style sheet below finds the bar by this name; the two must change
    // together.
    setObjectName(QStringLiteral("pnlTabButtons"));
    setAttribute(Qt::WA_StyledBackground, true);
    // The 150px tab width here has to stay equal to kTabWidth, from which PlaceNameEdit derives
    // the width of the name edit.
    setStyleSheet(QStringLiteral(
        "#pnlTabButtons { background: #FFFFFF; }"
        // The tabs' colours are the program's style sheet's; here only their size.
        "QTabBar::tab { min-width: 150px; max-width: 150px; height: 30px; margin-right: 1px; }"
        "QToolButton { border: none; color: #0070BD; font-size: 18px; font-weight: bold; min-width: 28px; }"
        "QToolButton:hover { color: #F8961E; }"
        "QLineEdit#edtName { border: none; border-radius: 0px; background: #FFF7EC; }"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 0);
    layout->setSpacing(2);
    btnPlus = new QToolButton(this);
    btnPlus->setObjectName(QStringLiteral("btnPlus"));
    btnPlus->setText(QStringLiteral("+"));
    tabPagerGroups = new QTabBar(this);
    tabPagerGroups->setObjectName(QStringLiteral("tabPagerGroups"));
    tabPagerGroups->setExpanding(false);
    tabPagerGroups->setDrawBase(false);
    tabPagerGroups->setElideMode(Qt::ElideRight);
    // All tabs are created once and hidden; later code only shows, hides and renames them, which
    // keeps tab index and group index equal. The signal is connected further down, so the
    // selection of the first tab added here calls no hook.
    for (int i = 0; i < DG::kMaxTabs; ++i) {
        tabPagerGroups->addTab(QString());
        tabPagerGroups->setTabVisible(i, false);
    }
    btnEdit = new QToolButton(this);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnEdit->setText(QStringLiteral("\u270E"));
    btnRemove = new QToolButton(this);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    btnRemove->setText(QStringLiteral("\u2212"));
    layout->addWidget(btnPlus);
    layout->addWidget(tabPagerGroups);
    layout->addWidget(btnEdit);
    layout->addWidget(btnRemove);
    layout->addStretch(1);
    // Left out of the layout on purpose of floating: PlaceNameEdit sets its geometry by hand over
    // whichever tab is being named.
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(kMaxNameLength);
    edtName->setAlignment(Qt::AlignCenter);
    edtName->hide();
    edtName->installEventFilter(this);

    connect(btnPlus, &QToolButton::clicked, this, &TGroupBar::btnPlusClick);
    connect(btnEdit, &QToolButton::clicked, this, &TGroupBar::btnEditClick);
    connect(btnRemove, &QToolButton::clicked, this, &TGroupBar::btnRemoveClick);
    connect(tabPagerGroups, &QTabBar::currentChanged, this, [this](int tab) {
        if (!m_switching) {
            tabPagerGroupsChanging(tab);
        }
    });
}

// The bar keeps the bare pointers and does not own the lists, so they must outlive their use here
// or be replaced. With a null pointer the bar's own m_noRs485 or m_noTcp is passed on instead.
void TGroupBar::SetShownLists(std::vector<DeviceRS485>* rs485, std::vector<DeviceTCP>* tcp)
{
    m_shownRs485 = rs485;
    m_shownTcp = tcp;
}

void TGroupBar::StopScan()
{
    if (m_hooks.stopScan) {
        (void)m_hooks.stopScan();
    }
}

// The file decides what is shown: with three names read, tabs 0 to 2 are visible and the others
// are hidden and emptied. That also clears the temporary tabs of btnPlusClick.
void TGroupBar::LoadGroups()
{
    groupNames = CFilesController::GetGroupList(m_files.groups);
    // Hiding the current tab makes QTabBar select another one. Without the blocker that change
    // would stop the scan and call groupEntered in the middle of the reload.
    const QSignalBlocker blocker(tabPagerGroups);
    for (int i = 0; i < DG::kMaxTabs; ++i) {
        const bool shown = i < groupNames.size();
        tabPagerGroups->setTabVisible(i, shown);
        tabPagerGroups->setTabText(i, shown ? groupNames.at(i) : QString());
    }
    if (m_menu != nullptr) {
        m_menu->SetGroups(groupNames);
    }
}

// An empty list gets its entry 0 here, so the caption has a place even before LoadGroups has run.
// The tab's visibility is left to LoadGroups, and the menu needs no rebuild because entry 0 is no
// item of it.
void TGroupBar::TranslateCaptions()
{
    const QString caption = CTranslationController::GetText(CFilesController::kTextNoGroup);
    if (groupNames.isEmpty()) {
        groupNames << caption;
    } else {
        groupNames[0] = caption;
    }
    tabPagerGroups->setTabText(0, caption);
}

QStringList TGroupBar::TabCaptions() const
{
    QStringList captions;
    for (int i = 0; i < tabPagerGroups->count(); ++i) {
        if (tabPagerGroups->isTabVisible(i)) {
            captions << tabPagerGroups->tabText(i);
        }
    }
    return captions;
}

void TGroupBar::PlaceNameEdit(int tab, int offset)
{
    // tabRect is in the pager's coordinates while the edit is a child of the bar, hence the
    // mapping. The edit is inset in the tab: 148 wide, and 26 high for a tab rectangle 30 high.
    const QRect rect = tabPagerGroups->tabRect(tab);
    const QPoint at = tabPagerGroups->mapTo(this, rect.topLeft());
    edtName->setGeometry(at.x() + offset, at.y() + 2, kTabWidth - 2, rect.height() - 4);
    edtName->show();
    edtName->raise();
    // The edit must hold the focus, because Return and the loss of focus are what end the naming.
    edtName->setFocus(Qt::OtherFocusReason);
}

// Only prepares the naming; groupNames and the file stay as they are until edtNameExit. With three
// names n is 3, the index the new group will get: tab 3 appears empty, tab 4 is the first one
// still hidden and is shown beside it, and tab 3 becomes the current one. That selection goes
// through tabPagerGroupsChanging like a click on a tab.
void TGroupBar::btnPlusClick()
{
    const int n = static_cast<int>(groupNames.size());
    if (n >= DG::kMaxTabs) {
        return;
    }
    StopScan();
    renameMode = false;
    tabPagerGroups->setTabVisible(n, true);
    tabPagerGroups->setTabText(n, QString());
    edtName->clear();
    m_editing = true;
    // An empty tab beside the one being named, which is made the active one.
    for (int j = 0; j < DG::kMaxTabs; ++j) {
        if (!tabPagerGroups->isTabVisible(j)) {
            tabPagerGroups->setTabVisible(j, true);
            tabPagerGroups->setCurrentIndex(j - 1);
            break;
        }
    }
    PlaceNameEdit(n, 1);
}

void TGroupBar::btnEditClick()
{
    const int active = tabPagerGroups->currentIndex();
    // Index 0 is the no-group tab and -1 means no current tab; neither has a name to edit. The
    // upper bound leaves out the temporary tabs, which have no entry in groupNames.
    if (active <= 0 || active >= groupNames.size()) {
        return;
    }
    renameMode = true;
    m_editing = true;
    edtName->setText(groupNames.at(active));
    PlaceNameEdit(active, 0);
}

void TGroupBar::btnRemoveClick()
{
    const int active = tabPagerGroups->currentIndex();
    if (active <= 0 || active >= groupNames.size()) {
        return;
    }
    StopScan();
    // Copied before RemoveGroup is handed the list, since the notice needs the name afterwards.
    const QString name = groupNames.at(active);
    const int result = DG::RemoveGroup(groupNames, active, m_files, m_shownRs485 ? *m_shownRs485 : m_noRs485,
                                       m_shownTcp ? *m_shownTcp : m_noTcp);
    // Only a successful removal reloads the tabs and only a write failure gives a notice; with
    // another result the tabs stay as they were. The no-group tab is selected in each case.
    if (result == CFilesController::kFilesOk) {
        LoadGroups();
    } else if (result == CFilesController::kFilesWriteFailed) {
        CConnectionNotices::ShowNotice(this, CTranslationController::GetText(kTextGroupNotRemoved)
                           .arg(name, CFilesController::LastWriteFailure()));
    }
    tabPagerGroups->setCurrentIndex(0);
}

void TGroupBar::tabPagerGroupsChanging(int tab)
{
    // Set before the hooks run, so that a hook asking CurrentGroup gets the tab being entered.
    currentGroup = tab;
    StopScan();
    if (m_hooks.groupEntered) {
        m_hooks.groupEntered(tab);
    }
}

// Ends the naming on Return or when the focus goes to another control. Events outside an edit fall
// through to the base class, and a handled Return is swallowed.
bool TGroupBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtName && m_editing) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // A new group is checked under the first index without a name, for example 3 with
                // three names; a rename is checked under its own index. A duplicate leaves the
                // edit open with the focus, so that the user can correct it.
                const int active =
                    renameMode ? tabPagerGroups->currentIndex() : static_cast<int>(groupNames.size());
                if (DG::IsDuplicateOnEnter(groupNames, active, edtName->text())) {
                    CConnectionNotices::ShowNotice(this,
                                                   CTranslationController::GetText(DG::kTextDuplicateName));
                    edtName->setFocus(Qt::OtherFocusReason);
                    return true;
                }
                edtNameExit();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // A message over the window takes the focus for a while; only a focus given to another
            // control ends the edit.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                edtNameExit();
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TGroupBar::edtNameExit()
{
    if (!m_editing) {
        return;
    }
    // Cleared before the edit is hidden: hiding takes the focus away, and the resulting FocusOut
    // would otherwise commit the same name a second time.
    m_editing = false;
    const int n = static_cast<int>(groupNames.size());
    const int active = renameMode ? tabPagerGroups->currentIndex() : n;
    // What gets stored is the name this call returns, which need not be the text typed; the edit
    // and the tab are given that same name.
    const QString name = DG::ResolveCommittedName(groupNames, active, edtName->text());
    edtName->setText(name);
    edtName->hide();
    if (renameMode) {
        // Kept as a copy, because RenameGroup works on groupNames and the old name is needed to
        // restore the tab and to word the notice.
        const QString oldName = groupNames.at(active);
        tabPagerGroups->setTabText(active, name);
        const int result = DG::RenameGroup(groupNames, active, name, m_files,
                                           m_shownRs485 ? *m_shownRs485 : m_noRs485,
                                           m_shownTcp ? *m_shownTcp : m_noTcp);
        renameMode = false;
        if (result != CFilesController::kFilesOk) {
            // The tab shows the name the files keep.
            tabPagerGroups->setTabText(active, oldName);
        }
        if (result == CFilesController::kFilesWriteFailed) {
            CConnectionNotices::ShowNotice(this, CTranslationController::GetText(kTextGroupNotRenamed)
                               .arg(oldName, name, CFilesController::LastWriteFailure()));
        }
        // This branch does not go through LoadGroups, so the menu has to be given the names here.
        if (m_menu != nullptr) {
            m_menu->SetGroups(groupNames);
        }
        return;
    }
    tabPagerGroups->setTabText(n, name);
    const int result = DG::AddGroup(groupNames, name, m_files);
    // Runs whatever AddGroup returned, so the tabs follow the file again and a name that was not
    // stored disappears with its tab.
    LoadGroups();
    if (result == CFilesController::kFilesWriteFailed) {
        CConnectionNotices::ShowNotice(this, CTranslationController::GetText(kTextGroupNotAdded)
                           .arg(name, CFilesController::LastWriteFailure()));
    }
    // btnPlusClick stopped the scan for the naming, so the end of an add asks for the worker
    // again, even after a failed write. A rename returns earlier because btnEditClick stops
    // nothing.
    if (m_hooks.startWorker) {
        m_hooks.startWorker();
    }
}
