/*
 * Keeps the favourites of the current device on a fixed set of tab pages, each holding at most one
 * editor, and mirrors them to a favourites file named after the product. ReloadFavorites builds
 * editors from that file; storing, deleting and cancelling go back to it and then match the
 * editors to its lists again, because a list is addressed by its position there. An editor's place
 * in `editors`, its Tag and its tab page are the same number, and the methods here index by it.
 * The plus button and the tabs are disabled while a favourite is being created or edited, and are
 * armed again once it is stored, cancelled or deleted. Register values go from the list page shown
 * into the value cache or an export file.
 */
#include "ui/editor/TFrameFavoriteConfiguration.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include "logic/CRegisterLookup.h"
#include "logic/CStatementEvaluation.h"
#include "logic/CTextToValue.h"
#include "model/CRegisterValueCache.h"
#include "model/Register.h"
#include "model/RegisterInformation.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "services/CFilesControllerFavorites.h"
#include "services/CFilesControllerWriting.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"
#include "session/CFavoriteExport.h"
#include "session/CSlots.h"
#include "ui/dialogs/TDialog.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/editor/TFrameFavorite.h"
#include "ui/editor/TFrameFavoriteRegister.h"
#include "ui/pages/TFrameListConfiguration.h"

namespace {
// Text numbers for CTranslationController::GetText. Where a comment names %1 and %2, the caller
// fills both with arg().
constexpr int kTextNameTaken = 251;
constexpr int kTextApplyCaption = 1447;
constexpr int kTextApplyQuestion = 1448;
constexpr int kTextExported = 2120;
constexpr int kTextNotExported = 2121;
constexpr int kTextFavoriteFiles = 3883;
constexpr int kTextNotStored = 3839;  // %1 favourite, %2 reason
constexpr int kTextNotRemoved = 3840; // %1 favourite, %2 reason

// Default names of new favourites, numbered over the whole run.
int s_createdCount = 0;
// Counts only the names given by OpenNewFavoriteEditor, separately from s_createdCount.
int s_reopenedCount = 0;

} // namespace

// Starts both counters again, so that the next default name from either of them is "Fav 0".
void TFrameFavoriteConfiguration::ResetDefaultNames()
{
    s_createdCount = 0;
    s_reopenedCount = 0;
}

TFrameFavoriteConfiguration::TFrameFavoriteConfiguration(QWidget* owner)
    : QFrame(owner)
{
    setObjectName(QStringLiteral("TFrameFavoriteConfiguration"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabPagerFavorites = new QStackedWidget(this);
    tabPagerFavorites->setObjectName(QStringLiteral("tabPagerFavorites"));
    // All pages exist from the start and are never removed. Adding or deleting a favourite only
    // puts an editor on a page or takes it off, so page numbers stay valid.
    for (int i = 0; i < kTabCount; ++i) {
        auto* page = new QWidget(tabPagerFavorites);
        page->setObjectName(QStringLiteral("Favorite%1").arg(i + 1));
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        tabPagerFavorites->addWidget(page);
    }
    layout->addWidget(tabPagerFavorites);
    const Device device = CConfigurationController::GetCurrentDevice();
    m_hasRack = device.HasRack();
    // The file name is the product name alone, so devices with the same product name share their
    // favourites.
    favoritesFilePath =
        CFilesController::GetFavoritesFolder() + device.GetAbout().GetProductName() + QStringLiteral(".orvf");
    LoadDeviceScreens();
}

TFrameFavoriteConfiguration::~TFrameFavoriteConfiguration() = default;

// May name a page without an editor: after the last favourite is gone the final page is current.
// Callers therefore compare the result with editors.size() before using it as an index.
int TFrameFavoriteConfiguration::ActiveIndex() const { return tabPagerFavorites->currentIndex(); }

void TFrameFavoriteConfiguration::LogLine(const QString& line) const { CLogController::Log(line); }

// Records a tab's visibility here and passes it to the tab bar of the configuration screen, if
// there is one. m_tabVisible is what AddFavoriteTab and ShowLastFavorite read, so change
// visibility through this method only. The index is not checked and must be from 0 to kTabCount -
// 1.
void TFrameFavoriteConfiguration::SetTab(int index, bool visible, const QString& caption)
{
    m_tabVisible[static_cast<size_t>(index)] = visible;
    if (configurationScreen != nullptr) {
        // Hiding a tab can make Qt select another one and emit a change signal. Blocking it keeps
        // the caller in charge of which favourite is shown.
        const QSignalBlocker blocker(configurationScreen->tabPagerFavorites);
        configurationScreen->tabPagerFavorites->setTabVisible(index, visible);
        configurationScreen->tabPagerFavorites->setTabText(index, caption);
    }
}

// Moves the page stack and the screen's tab bar together, with the tab bar's signals blocked. An
// index out of range is ignored. The list page is not touched; SelectFavorite does both.
void TFrameFavoriteConfiguration::SetActiveIndex(int index)
{
    if (index < 0 || index >= kTabCount) {
        return;
    }
    tabPagerFavorites->setCurrentIndex(index);
    if (configurationScreen != nullptr) {
        const QSignalBlocker blocker(configurationScreen->tabPagerFavorites);
        configurationScreen->tabPagerFavorites->setCurrentIndex(index);
    }
}

void TFrameFavoriteConfiguration::SelectFavorite(int index)
{
    SetActiveIndex(index);
    FavoriteShow(index);
}

// Disables the tabs along with the plus button, so the user can't switch to another favourite
// while one is being edited. Each path that ends an edit has to call this with true.
void TFrameFavoriteConfiguration::ArmPlus(bool armed)
{
    m_plusArmed = armed;
    if (configurationScreen != nullptr) {
        configurationScreen->btnPlus->setEnabled(armed);
        configurationScreen->tabPagerFavorites->setEnabled(armed);
    }
}

void TFrameFavoriteConfiguration::LockFavoriteTabs() { ArmPlus(false); }

// Adds one editor for each list in the file, up to kTabCount, and leaves them in view mode with
// the first tab active. It appends to `editors` and does not remove editors that are already
// there.
void TFrameFavoriteConfiguration::ReloadFavorites()
{
    favorites = CFilesController::ReadFavorites(favoritesFilePath);
    // While this is set, AddFavoriteTab ignores the disarmed plus button and opens no editor for
    // editing. Without it the second favourite would be refused, since adding the first one
    // disarms the button.
    reloading = true;
    for (int i = 0; i < static_cast<int>(favorites.size()) && i < kTabCount; ++i) {
        // A copy: reading the module positions reads the file into `favorites` again.
        const strFavorite favorite = favorites[static_cast<size_t>(i)];
        AddFavoriteTab();
        // The new editor is always the last one. `t` is its tab, while `i` is its list in the
        // file; the two are kept apart because they are different numberings.
        const int t = static_cast<int>(editors.size()) - 1;
        TFrameFavorite* editor = editors.at(t);
        if (HasRack()) {
            LoadFavoriteModules(t, i);
        }
        editor->edtName->setText(favorite.Name);
        editor->storedName = favorite.Name;
        SetTab(t, true, favorite.Name);
        for (const QString& entry : favorite.Registers) {
            if (!editor->AddRegisterRow(entry)) {
                LogLine(QStringLiteral("Favourite %1: the entry \"%2\" names no register of this model.")
                            .arg(favorite.Name, entry));
            }
        }
        // CreateFavoriteEditor marks every editor as new. Clearing the mark and setting the list's
        // position makes a later StoreFavorite overwrite this list rather than add a second one.
        editor->isNew = false;
        editor->listIndex = i;
        CreateListPage(*editor);
        editor->ShowViewMode();
    }
    if (favorites.size() > static_cast<size_t>(kTabCount)) {
        LogLine(
            QStringLiteral("The favourites file %1 holds more than seven lists; the first seven are shown.")
                .arg(favoritesFilePath));
    }
    reloading = false;
    ArmPlus(true);
    SetActiveIndex(0);
    QCoreApplication::processEvents();
}

// Takes the first hidden tab and puts a new editor on it. Tabs are hidden from the end, so the
// visible ones run without a gap from 0: with three favourites on tabs 0 to 2, the new one gets
// tab 3.
void TFrameFavoriteConfiguration::AddFavoriteTab()
{
    int free = -1;
    for (int i = 0; i < kTabCount && free < 0; ++i) {
        if (!m_tabVisible[static_cast<size_t>(i)]) {
            free = i;
        }
    }
    if (free < 0 || (!reloading && !m_plusArmed)) {
        return; // all seven in use, or a favourite is being edited: nothing changes
    }
    btnPlusClick = true;
    ArmPlus(false);
    SetTab(free, true, QString());
    SetActiveIndex(free);
    CreateFavoriteEditor(free, !reloading);
    // The caption can only be set now, because the default name is made with the editor. During a
    // reload the caller sets the stored name instead.
    if (!reloading) {
        SetTab(free, true, editors.last()->edtName->text());
    }
}

// Replaces the editor's candidates with new identifications, one for each device register that has
// information. Without device registers the list is empty but not null, so it can still be
// iterated.
void TFrameFavoriteConfiguration::FillRegisterCandidates(TFrameFavorite& editor)
{
    editor.allRegisters = MakeSharedList<RegisterIdentification>();
    const Device device = CConfigurationController::GetCurrentDevice();
    const auto registers = device.GetDeviceRegisters().GetRegisters();
    if (!registers) {
        return;
    }
    for (const auto& reg : std::as_const(*registers)) {
        const auto information = reg ? reg->GetInformation() : nullptr;
        if (information) {
            editor.allRegisters->append(
                std::make_shared<RegisterIdentification>(information->GetUniqueIdentifier()));
        }
    }
}

// Appends an editor for the given page and fills its candidates and trees before edit mode opens.
// `tabIndex` must equal editors.size() at the time of the call, or Tag and list position would no
// longer agree.
void TFrameFavoriteConfiguration::CreateFavoriteEditor(int tabIndex, bool openForEdit)
{
    if (openForEdit) {
        newFavoritePending = true;
    }
    QWidget* page = tabPagerFavorites->widget(tabIndex);
    auto* editor = new TFrameFavorite(page);
    page->layout()->addWidget(editor);
    editors.append(editor);
    editor->SetTag(tabIndex);
    editor->isNew = true;
    editor->SetFavoritePage(this);
    // The counter only goes up, so a deleted "Fav 2" does not give its number back. A favourite
    // loaded from the file also uses up a number if its name field starts empty, as its stored
    // name is set afterwards.
    if (editor->edtName->text().isEmpty()) {
        editor->edtName->setText(QStringLiteral("Fav ") + QString::number(s_createdCount++));
    }
    FillRegisterCandidates(*editor);
    FillTrees(*editor);
    if (openForEdit) {
        editor->imgEditClick();
    }
    QCoreApplication::processEvents();
}

// Refreshes the last editor instead of creating one: both trees are emptied before they are filled
// again, and a name already entered is kept.
void TFrameFavoriteConfiguration::OpenNewFavoriteEditor()
{
    if (editors.isEmpty()) {
        return;
    }
    TFrameFavorite* editor = editors.last();
    editor->treeRegistersRecursos->clear();
    editor->treeRegistersCiclos->clear();
    if (editor->edtName->text().isEmpty()) {
        editor->edtName->setText(QStringLiteral("Fav ") + QString::number(s_reopenedCount++));
    }
    FillRegisterCandidates(*editor);
    FillTrees(*editor);
    QCoreApplication::processEvents();
}

// Creates the list page once; later calls return at once, so StoreFavorite can call this after
// every store. The page is placed in the editor's own frame. Without a configuration screen the
// device family falls back to 2.
void TFrameFavoriteConfiguration::CreateListPage(TFrameFavorite& editor)
{
    if (editor.listPage != nullptr) {
        return;
    }
    auto* listPage = new TFrameListConfiguration(
        editor.pnlFrame, configurationScreen ? configurationScreen->DeviceFamily() : 2);
    listPage->setObjectName(QStringLiteral("Favorite_List_") + QString::number(editor.Tag()));
    listPage->interfaceScreen = homeScreen;
    listPage->keepWhole = true;
    listPage->pnlRight->hide();
    editor.pnlFrame->layout()->addWidget(listPage);
    editor.listPage = listPage;
}

// Makes the favourite's list page the current one of the configuration screen and fills it. Does
// nothing visible for a tag without an editor, or for an editor that has no list page yet, such as
// a new favourite before its first store.
void TFrameFavoriteConfiguration::FavoriteShow(int tag)
{
    favoriteEditable = true;
    if (tag < 0 || tag >= editors.size() || configurationScreen == nullptr) {
        return;
    }
    TFrameFavorite* editor = editors.at(tag);
    if (editor->listPage == nullptr) {
        return;
    }
    configurationScreen->SetCurrentListPage(editor->listPage, homeScreen);
    // On a device with a rack, a favourite listed in unmatchedFavorites is still shown, but its
    // registers are passed on as not editable.
    if (HasRack() && unmatchedFavorites.contains(editor->edtName->text())) {
        favoriteEditable = false;
    }
    // A favourite without registers leaves its list page as it is, with nothing to fill in.
    if (!editor->favoriteRegisters->isEmpty()) {
        editor->listPage->pageRegisters = editor->favoriteRegisters;
        configurationScreen->FillFavoriteRegisterList(editor->favoriteRegisters, favoriteEditable);
    }
}

// Compares with the text now in the other editors' name fields, so names not stored yet count as
// taken. The comparison is case-sensitive: "Fav 1" and "fav 1" can both exist. The editor on
// `tabIndex` is left out, so keeping its own name is allowed.
bool TFrameFavoriteConfiguration::IsFavoriteNameFree(int tabIndex, const QString& name) const
{
    for (const TFrameFavorite* editor : editors) {
        if (editor->Tag() != tabIndex && editor->edtName->text() == name) {
            return false;
        }
    }
    return true;
}

void TFrameFavoriteConfiguration::ShowNameTaken(QWidget* owner)
{
    TDialog dialog(owner, false, 3, 1);
    dialog.SetTexts(QStringLiteral("Orvalis"), CTranslationController::GetText(kTextNameTaken),
                    QStringLiteral("ok"));
    (void)dialog.exec();
}

// Changes only the caption. The name reaches the file with StoreFavorite, and a taken name leaves
// the old caption in place.
void TFrameFavoriteConfiguration::RenameFavoriteTab(int tabIndex, const QString& name)
{
    if (!IsFavoriteNameFree(tabIndex, name)) {
        ShowNameTaken(this);
        return;
    }
    SetTab(tabIndex, true, name);
}

// Keeps the order of the chosen registers, which is therefore the order written to the file.
QStringList TFrameFavoriteConfiguration::EntriesOf(const TFrameFavorite& editor) const
{
    QStringList entries;
    for (const auto& entry : std::as_const(*editor.favoriteRegisters)) {
        entries.append(CFavoriteEntries::EntryOf(entry->GetUniqueIdentifier()));
    }
    return entries;
}

// Reads the file again and finds each editor's list by name. Needed after every write, because
// positions shift: with lists A, B and C, deleting A moves B from 1 to 0 and C from 2 to 1. An
// editor that was never stored, or whose list is gone, ends with -1.
void TFrameFavoriteConfiguration::SyncWithFile()
{
    favorites = CFilesController::ReadFavorites(favoritesFilePath);
    for (TFrameFavorite* editor : std::as_const(editors)) {
        editor->listIndex = -1;
        if (editor->storedName.isEmpty()) {
            continue;
        }
        for (size_t k = 0; k < favorites.size(); ++k) {
            // Compares the stored name, not the name field, which may hold an edit that was not
            // applied. If two lists share a name, the first one is taken.
            if (favorites[k].Name == editor->storedName) {
                editor->listIndex = static_cast<int>(k);
                break;
            }
        }
    }
}

// Writes the name and registers, then updates the editor to match. The state below changes only
// after the write has succeeded.
void TFrameFavoriteConfiguration::StoreFavorite(TFrameFavorite* editor)
{
    const QString name = editor->edtName->text();
    const QStringList entries = EntriesOf(*editor);
    // A favourite that was stored before but whose list is no longer in the file has index -1, so
    // it is added again as a new list.
    const bool stored = !editor->isNew && editor->listIndex >= 0;
    const int result =
        stored ? CFilesController::SaveFavorite(favoritesFilePath, editor->listIndex, name, entries)
               : CFilesController::AddFavorite(favoritesFilePath, name, entries);
    if (result != CFilesController::kFilesOk) {
        // Told, and nothing pretends otherwise: the tab keeps the stored name, and the editor stays
        // open with the user's changes to apply again or cancel.
        LogLine(QStringLiteral("The favourite %1 could not be written to %2.").arg(name, favoritesFilePath));
        if (!editor->isNew && !editor->storedName.isEmpty()) {
            SetTab(editor->Tag(), true, editor->storedName);
        }
        editor->imgEditClick();
        ShowNotice(CTranslationController::GetText(kTextNotStored).arg(name, CFilesController::LastWriteFailure()));
        return;
    }
    // Must come before SyncWithFile, which searches by this name. After a rename from "A" to "B"
    // the file holds only "B", and a search for "A" would leave the index at -1.
    editor->storedName = name;
    editor->isNew = false;
    newFavoritePending = false;
    ArmPlus(true);
    SyncWithFile();
    if (HasRack()) {
        // The positions are taken from the current layout at each store and labelled with the new
        // name, so a rename carries over to them.
        editor->modulePositions.clear();
        const std::vector<Modules_Position> layout = CurrentLayout();
        for (Modules_Position position : layout) {
            position.favoriteName = name;
            editor->modulePositions.push_back(position);
        }
        UpdateModulePositions();
    }
    // Must come before FavoriteShow, which returns early for an editor without a list page.
    CreateListPage(*editor);
    FavoriteShow(editor->Tag());
}

// Removes the list from the file first and the editor second. If the file can't be written, it
// returns with editor and tab unchanged, so the screen still shows what the file holds.
void TFrameFavoriteConfiguration::DeleteFavorite(int tabIndex, const QString& name)
{
    (void)name;
    if (tabIndex < 0 || tabIndex >= editors.size()) {
        return;
    }
    TFrameFavorite* editor = editors.at(tabIndex);
    if (!editor->isNew && editor->listIndex >= 0) {
        if (CFilesController::DeleteFavorite(favoritesFilePath, editor->listIndex) !=
            CFilesController::kFilesOk) {
            LogLine(QStringLiteral("The favourite %1 could not be removed from %2.")
                        .arg(editor->edtName->text(), favoritesFilePath));
            ShowNotice(CTranslationController::GetText(kTextNotRemoved)
                           .arg(editor->edtName->text(), CFilesController::LastWriteFailure()));
            return;
        }
    } else {
        newFavoritePending = false;
        newFavoriteDiscarded = true;
    }
    RemoveEditor(tabIndex);
    // Closes the gap by moving the later editors down one page. With editors on tabs 0, 1 and 2,
    // deleting 1 hides tab 2; the editor from page 2 is now at position 1, so it moves to page 1
    // and gets Tag 1 and that caption.
    for (int j = 0; j < editors.size(); ++j) {
        TFrameFavorite* each = editors.at(j);
        QWidget* page = tabPagerFavorites->widget(j);
        if (each->parentWidget() != page) {
            each->parentWidget()->layout()->removeWidget(each);
            each->setParent(page);
            page->layout()->addWidget(each);
            // Qt hides a widget when its parent changes, so it has to be shown again.
            each->show();
        }
        each->SetTag(j);
        SetTab(j, true, each->edtName->text());
    }
    ArmPlus(true);
    SyncWithFile();
    if (HasRack()) {
        UpdateModulePositions();
    }
    if (editors.isEmpty()) {
        SetActiveIndex(kTabCount - 1);
    } else {
        // Selects the left neighbour: deleting tab 2 shows tab 1. Deleting tab 0 shows tab 0
        // again, which now holds the next favourite.
        SelectFavorite(std::max(tabIndex - 1, 0));
    }
    QCoreApplication::processEvents();
}

// Hides the last tab, not the one at `tabIndex`, since the remaining editors fill the tabs from 0.
// Unless the removed editor was the last, the caller must then move the later ones down as
// DeleteFavorite does.
void TFrameFavoriteConfiguration::RemoveEditor(int tabIndex)
{
    TFrameFavorite* editor = editors.at(tabIndex);
    SetTab(static_cast<int>(editors.size()) - 1, false, QString());
    editors.removeAt(tabIndex);
    // The list page goes with its editor, so the screen must let go of it first or it would keep a
    // pointer to a deleted page.
    if (configurationScreen != nullptr && configurationScreen->CurrentListPage() == editor->listPage) {
        configurationScreen->SetCurrentListPage(nullptr, nullptr);
    }
    editor->hide();
    // Deletion waits for the event loop, so a handler of this editor that led here can still
    // return through it.
    editor->deleteLater();
}

// Drops a new favourite, or puts a stored one back to what the file holds. For a stored one the
// file is read again, so the result does not depend on what was loaded earlier.
void TFrameFavoriteConfiguration::CancelFavoriteEdit(bool isNew, int tabIndex)
{
    if (tabIndex < 0 || tabIndex >= editors.size()) {
        return;
    }
    TFrameFavorite* editor = editors.at(tabIndex);
    if (isNew) {
        // Never stored: the tab goes as it came (a new favourite is always the last one).
        newFavoritePending = false;
        RemoveEditor(tabIndex);
        ArmPlus(true);
        if (editors.isEmpty()) {
            SetActiveIndex(kTabCount - 1);
        } else {
            SelectFavorite(std::max(tabIndex - 1, 0));
        }
        QCoreApplication::processEvents();
        return;
    }
    SyncWithFile();
    // If the file has no list for this favourite, its name and rows stay as they are and only the
    // mode changes.
    if (editor->listIndex >= 0 && editor->listIndex < static_cast<int>(favorites.size())) {
        const strFavorite stored = favorites[static_cast<size_t>(editor->listIndex)];
        editor->edtName->setText(stored.Name);
        SetTab(tabIndex, true, stored.Name);
        // The rows are rebuilt from nothing, since AddRegisterRow skips registers already chosen
        // and would otherwise keep the edited order.
        editor->ClearRegisters();
        for (const QString& entry : stored.Registers) {
            (void)editor->AddRegisterRow(entry);
        }
    }
    editor->ShowViewMode();
    ArmPlus(true);
    FavoriteShow(tabIndex);
    QCoreApplication::processEvents();
}

// Settles every open edit that has changes: a positive answer applies it, any other answer,
// including closing the dialog, cancels it. An edit without registers is passed over and stays
// open.
void TFrameFavoriteConfiguration::AskToApplyUnappliedEdit()
{
    // A copy: a cancelled new favourite leaves the list.
    const QList<TFrameFavorite*> shown = editors;
    for (TFrameFavorite* editor : shown) {
        if (!editor->HasUnappliedChanges() || editor->favoriteRegisters->isEmpty()) {
            continue;
        }
        TDialog dialog(configurationScreen != nullptr ? static_cast<QWidget*>(configurationScreen) : this,
                       false, 0, 1);
        dialog.SetTexts(CTranslationController::GetText(kTextApplyCaption),
                        CTranslationController::GetText(kTextApplyQuestion), QStringLiteral("ok"));
        if (dialog.exec() == TDialog::kResultPositive) {
            editor->ApplyFavorite();
        } else {
            // Tag is still the right index here: a cancelled new favourite is the last one, so
            // removing it moves no other editor.
            CancelFavoriteEdit(editor->isNew, editor->Tag());
        }
    }
}

// Returns the value the page shows for a register, or nothing if there is none. The cache stands
// in only for a row that has not been made yet; a made row without a readable value gives nothing,
// even if the cache holds one.
std::optional<int64_t> TFrameFavoriteConfiguration::ShownValue(const TFrameListConfiguration& page,
                                                               const QString& uniqueIdentifier)
{
    // The list page reads its rows as it does when it applies them: units, options and times alike.
    const int64_t shown = page.GetRegisterValue(uniqueIdentifier);
    if (shown != CRegistersLogicController::NoValue) {
        return shown;
    }
    for (int i = 0; i < page.RowCount(); ++i) {
        if (page.RowRegisterId(i) == uniqueIdentifier && page.MadeRow(i) == nullptr) {
            // A row not made yet shows the cache's value when it is made.
            const int64_t cached = CRegistersLogicController::GetValue(uniqueIdentifier);
            if (cached != CRegistersLogicController::NoValue) {
                return cached;
            }
        }
    }
    return std::nullopt;
}

// Copies the values shown in the active favourite into the value cache. Each register is handled
// alone: one without a value or out of its limits is skipped, and the others are still taken.
void TFrameFavoriteConfiguration::CommitActiveFavorite()
{
    const int active = ActiveIndex();
    if (active < 0 || active >= editors.size() || editors.at(active)->listPage == nullptr) {
        return;
    }
    const TFrameFavorite* editor = editors.at(active);
    for (const auto& entry : std::as_const(*editor->favoriteRegisters)) {
        const QString id = entry->GetUniqueIdentifier();
        const std::optional<int64_t> shown = ShownValue(*editor->listPage, id);
        if (!shown) {
            continue;
        }
        if (!CRegistersLogicController::IsWithinLimits(id, *shown)) {
            LogLine(QStringLiteral("%1: the value %2 is out of its limits and is not taken.")
                        .arg(id)
                        .arg(*shown));
            continue;
        }
        // Writes only real changes: if the cache holds 10 and the page shows 10, SetValue is not
        // called.
        if (CRegistersLogicController::GetValue(id) != *shown) {
            CRegistersLogicController::SetValue(id, *shown);
        }
    }
}

// Writes the active favourite to `path`. For each register the value shown wins, then the cached
// one; if neither exists, the register is still passed on, without a value. Shown values are
// exported without being put into the cache.
bool TFrameFavoriteConfiguration::ExportFavoriteTo(const QString& path)
{
    const int active = ActiveIndex();
    if (active < 0 || active >= editors.size()) {
        return false;
    }
    const TFrameFavorite* editor = editors.at(active);
    QList<CFavoriteExport::TExportValue> values;
    for (const auto& entry : std::as_const(*editor->favoriteRegisters)) {
        const QString id = entry->GetUniqueIdentifier();
        std::optional<int64_t> value =
            editor->listPage != nullptr ? ShownValue(*editor->listPage, id) : std::nullopt;
        if (!value) {
            const int64_t cached = CRegistersLogicController::GetValue(id);
            if (cached != CRegistersLogicController::NoValue) {
                value = cached;
            }
        }
        values.append({id, value});
    }
    QString error;
    const Device device = CConfigurationController::GetCurrentDevice();
    if (!CFavoriteExport::WriteExport(path, editor->edtName->text(), device.GetIdentification(), values,
                                      &error)) {
        LogLine(QStringLiteral("The favourite could not be exported to %1: %2").arg(path, error));
        return false;
    }
    return true;
}

// Asks for a file and reports the result with its path. Cancelling the dialog ends without a
// notice.
void TFrameFavoriteConfiguration::ExportFavorite()
{
    const int active = ActiveIndex();
    if (active < 0 || active >= editors.size()) {
        return;
    }
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("ExportFavoriteDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(CTranslationController::GetText(kTextFavoriteFiles).arg(QStringLiteral("*.orvf")));
    // Qt adds this suffix when the user types a name without one.
    dialog.setDefaultSuffix(QStringLiteral("orvf"));
    // As the configuration's save dialog: in the work folder, not wherever the program was started.
    const QString workFolder = CConfigurationController::GetDirectory();
    if (!workFolder.isEmpty() && QDir(workFolder).exists()) {
        dialog.setDirectory(workFolder);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    const QString path = dialog.selectedFiles().first();
    const bool written = ExportFavoriteTo(path);
    ShowNotice(CTranslationController::GetText(written ? kTextExported : kTextNotExported) + path);
}

// Uses the configuration screen's message if there is a screen, otherwise a modal dialog that
// blocks until it is closed.
void TFrameFavoriteConfiguration::ShowNotice(const QString& text)
{
    if (configurationScreen != nullptr) {
        configurationScreen->ShowMessage(text, QString());
    } else {
        TDialog message(this, false, 3, 1);
        message.SetTexts(QStringLiteral("Orvalis"), text, QStringLiteral("ok"));
        (void)message.exec();
    }
}

void TFrameFavoriteConfiguration::ShowLastFavorite()
{
    int n = 0;
    // Counts the visible tabs up to the first hidden one. With tabs 0 to 2 visible, n is 3 and tab
    // 2 is selected; with none, the favourites page still opens but no tab is selected.
    while (n < kTabCount && m_tabVisible[static_cast<size_t>(n)]) {
        ++n;
    }
    if (configurationScreen != nullptr) {
        configurationScreen->SelectConfigPage(TFrameConfigurationScreen::kFavoritesPage);
    }
    if (n > 0) {
        SelectFavorite(n - 1);
    }
}

// Passes imported values to the active editor, then shows the favourite again so that its list
// page is filled anew. `values` and `keys` belong together by position.
void TFrameFavoriteConfiguration::SetActiveFavoriteValues(const QStringList& values, const QStringList& keys)
{
    const int active = ActiveIndex();
    if (active < 0 || active >= editors.size()) {
        return;
    }
    editors.at(active)->SetValues(values, keys);
    FavoriteShow(active);
}
