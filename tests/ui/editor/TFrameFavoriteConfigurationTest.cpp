// The Favorites page over a scratch user data folder: favourites made from two register trees, renamed,
// reordered, deleted and exported, the seven-tab limit, and the file read again by a new screen.
#include "ui/editor/TFrameFavoriteConfiguration.h"

#include <cerrno>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

#include "ConfigurationFixture.h"
#include "logic/CStatementEvaluation.h"
#include "services/CConfigurationController.h"
#include "services/CFilesControllerFavorites.h"
#include "services/CTranslationController.h"
#include "services/FileWriter.h"
#include "services/IniFile.h"
#include "session/CFavoriteExport.h"
#include "session/CFavoriteFileReader.h"
#include "support/DialogAnswer.h"
#include "support/FileSizeLimit.h"
#include "support/ProgramTexts.h"
#include "ui/dialogs/TDialog.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/editor/TFrameFavorite.h"
#include "ui/editor/TFrameFavoriteRegister.h"
#include "ui/pages/TFrameListConfiguration.h"
#include "ui/pages/TFrameRegisterList.h"

using namespace ConfigurationTest;
namespace RL = CRegistersLogicController;

namespace {
// The three numbers are resolved through GetText at the moment of comparison, so no wording is
// fixed here. 2120 and 2121 are only the beginning of a message: the export dialog shows the text
// with the file path directly behind it.
constexpr int kTextNameTaken = 251;
constexpr int kTextExported = 2120;
constexpr int kTextNotExported = 2121;

// Each test drives one configuration screen, held in m_screen, and borrows the Favorites page and
// its editors through it. Those pointers belong to the screen's side, so they end with it: at the
// next OpenScreen, in TearDown, or when a favourite is deleted or its creation cancelled.
class TFrameFavoriteConfigurationTest : public ConfigurationFixture
{
protected:
    void SetUp() override
    {
        ConfigurationFixture::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // device that could not be selected.
        ASSERT_TRUE(UseDevice(QStringLiteral("KC480")));
    }

    void TearDown() override
    {
        // The reverse order of the set-up: the screen is destroyed while the base fixture still
        // stands, and dialog answers that a failed test never used are cancelled before the next
        // test starts.
        m_screen.reset();
        TestSupport::CancelDialogAnswers();
        ConfigurationFixture::TearDown();
    }

    /// An offline screen for the current device, its favourites loaded and the Favorites page shown.
    TFrameFavoriteConfiguration* OpenScreen()
    {
        // The assignment builds the new screen before it destroys the old one. Whatever a test
        // still needs from the old editors has to be copied before it calls OpenScreen again.
        m_screen = std::make_unique<TFrameConfigurationScreen>(nullptr, QStringList(), true);
        m_screen->LoadDevice();
        m_screen->SetPageEventsEnabled(true);
        m_screen->resize(1135, 600);
        // Shown for real, because QWidget::isVisible, which the cancel test asks of a button, is
        // true only when every parent is shown too.
        m_screen->show();
        m_screen->LoadFavorites();
        m_screen->SelectConfigPage(TFrameConfigurationScreen::kFavoritesPage);
        return m_screen->FavoritesPage();
    }

    /// Picks the first register node of tree t of the editor.
    static void PickFirstRegister(TFrameFavorite& editor, int tree, int screenNode = 0)
    {
        // imgRightClick takes no argument, so the tree tab and the tree's current item are set
        // first and serve as its input.
        editor.tabPagerRegisters->setCurrentIndex(tree);
        QTreeWidget* widget = tree == 0 ? editor.treeRegistersRecursos : editor.treeRegistersCiclos;
        // The top level holds screens and the children are their registers. A screen without
        // children is passed over, and if none has any the test is marked failed but goes on, as
        // ADD_FAILURE does not return from the caller.
        for (int n = screenNode; n < widget->topLevelItemCount(); ++n) {
            if (widget->topLevelItem(n)->childCount() > 0) {
                widget->setCurrentItem(widget->topLevelItem(n)->child(0));
                editor.imgRightClick();
                return;
            }
        }
        ADD_FAILURE() << "tree " << tree << " has no register";
    }

    /// A new favourite with the first register of each tree, applied under the name.
    TFrameFavorite* CreateFavorite(TFrameFavoriteConfiguration& page, const QString& name)
    {
        // Works only while no other new favourite is pending and a tab is still free; otherwise
        // the click adds nothing, and last() would be an older editor, or invalid on an empty
        // list.
        QTest::mouseClick(m_screen->btnPlus, Qt::LeftButton);
        TFrameFavorite* editor = page.Editors().last();
        PickFirstRegister(*editor, 0);
        PickFirstRegister(*editor, 1);
        editor->edtName->setText(name);
        // Applying is what stores the favourite and ends the edit; it also enables btnPlus again,
        // so calls can follow one another directly.
        editor->ApplyFavorite();
        return editor;
    }

    QString FilePath() const { return m_screen->FavoritesPage()->FavoritesFilePath(); }

    QStringList StoredNames() const
    {
        QStringList names;
        // Read from the file at each call, so a comparison with Captions or with an editor tells
        // apart what is stored and what is merely shown.
        for (const strFavorite& favorite : CFilesController::ReadFavorites(FilePath())) {
            names << favorite.Name;
        }
        return names;
    }

    QStringList Captions() const
    {
        QStringList captions;
        for (int i = 0; i < TFrameFavoriteConfiguration::kTabCount; ++i) {
            // An unused tab counts as absent because it is not visible, so an empty list means
            // that no favourite has a tab. The position in the result equals the tab index as long
            // as the visible tabs have no gap.
            if (m_screen->tabPagerFavorites->isTabVisible(i)) {
                captions << m_screen->tabPagerFavorites->tabText(i);
            }
        }
        return captions;
    }

    static QStringList Ids(const TFrameFavorite& editor)
    {
        QStringList ids;
        // Taken from the editor's own list in its present order, so it includes moves and removals
        // that are not applied yet.
        for (const auto& entry : std::as_const(*editor.favoriteRegisters)) {
            ids << entry->GetUniqueIdentifier();
        }
        return ids;
    }

    std::unique_ptr<TFrameConfigurationScreen> m_screen;
};
} // namespace

// Follows one favourite from the plus button through picking, naming and applying to a second
// screen that knows it only from the file.
TEST_F(TFrameFavoriteConfigurationTest, NewFavouriteFromTwoTreesIsStoredAndShown)
{
    TFrameFavoriteConfiguration* page = OpenScreen();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->Editors().isEmpty());
    EXPECT_TRUE(Captions().isEmpty());

    QTest::mouseClick(m_screen->btnPlus, Qt::LeftButton);
    ASSERT_EQ(page->Editors().size(), 1);
    TFrameFavorite* editor = page->Editors().first();
    EXPECT_TRUE(editor->edtName->text().startsWith(QStringLiteral("Fav ")));
    EXPECT_TRUE(editor->IsEditing());
    EXPECT_TRUE(page->GetNewFavoritePending());
    // The button stays disabled until the new favourite is applied or cancelled, which keeps it to
    // one pending favourite at a time.
    EXPECT_FALSE(m_screen->btnPlus->isEnabled());
    // The tab already carries the suggested name although nothing has been stored.
    EXPECT_EQ(Captions(), QStringList{editor->edtName->text()});

    PickFirstRegister(*editor, 0);
    PickFirstRegister(*editor, 1);
    PickFirstRegister(*editor, 1); // the same register twice gives one row
    // Three picks, two rows: one from the first tree and one from the second, whose repeat was
    // ignored. ASSERT is needed because the next line indexes row 1.
    ASSERT_EQ(editor->favoriteRegisters->size(), 2);
    // Row object names carry the zero-based row index, so the second row is "Frame_1".
    EXPECT_EQ(editor->registerRows.at(1)->objectName(), QStringLiteral("Frame_1"));
    // A screen node adds nothing.
    editor->treeRegistersRecursos->setCurrentItem(editor->treeRegistersRecursos->topLevelItem(0));
    editor->tabPagerRegisters->setCurrentIndex(0);
    editor->imgRightClick();
    EXPECT_EQ(editor->favoriteRegisters->size(), 2);

    editor->edtName->setText(QStringLiteral("Tanks"));
    editor->ApplyFavorite();
    EXPECT_FALSE(editor->IsEditing());
    EXPECT_FALSE(page->GetNewFavoritePending());
    EXPECT_TRUE(m_screen->btnPlus->isEnabled());
    const auto stored = CFilesController::ReadFavorites(FilePath());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front().Name, QStringLiteral("Tanks"));
    EXPECT_EQ(stored.front().Registers.size(), 2);
    EXPECT_EQ(Captions(), QStringList{"Tanks"});
    // Applying gives the editor its list page, with one row per register, and the screen shows
    // that page at once.
    ASSERT_NE(editor->listPage, nullptr);
    EXPECT_EQ(m_screen->CurrentListPage(), editor->listPage);
    EXPECT_EQ(editor->listPage->RowCount(), 2);

    // A new screen reads the favourite back with the same registers.
    const QStringList ids = Ids(*editor);
    page = OpenScreen();
    ASSERT_EQ(page->Editors().size(), 1);
    EXPECT_EQ(Ids(*page->Editors().first()), ids);
    EXPECT_EQ(Captions(), QStringList{"Tanks"});
}

// The steps build on each other. The stored names go from Tanks to Tanks, Pumps; then Tanks 2,
// Pumps; then Valves joins as the third; deleting the first leaves Pumps, Valves, and the last two
// deletions empty the list.
TEST_F(TFrameFavoriteConfigurationTest, TakenNameIsRefusedRenameReorderAndDelete)
{
    TFrameFavoriteConfiguration* page = OpenScreen();
    ASSERT_NE(page, nullptr);
    CreateFavorite(*page, QStringLiteral("Tanks"));

    // Applying a second favourite under a taken name is refused with text 251.
    QTest::mouseClick(m_screen->btnPlus, Qt::LeftButton);
    TFrameFavorite* second = page->Editors().last();
    PickFirstRegister(*second, 0);
    second->edtName->setText(QStringLiteral("Tanks"));
    QString shown;
    // Queued before ApplyFavorite, because the message opens inside that call and has to be
    // answered there for it to return. The text of every label is collected, so the check does not
    // depend on which label holds the message.
    auto answer =
        TestSupport::AnswerNextDialog({TestSupport::Inspect([&shown](QWidget* dialog) {
                                           for (const QLabel* label : dialog->findChildren<QLabel*>()) {
                                               shown += label->text();
                                           }
                                       }),
                                       TestSupport::Press(QStringLiteral("ButtonPositive"))});
    second->ApplyFavorite();
    EXPECT_TRUE(answer->Finished());
    EXPECT_TRUE(shown.contains(CTranslationController::GetText(kTextNameTaken)));
    // A refusal leaves the editor open and the file as it was, so the same editor can be applied
    // again under a free name.
    EXPECT_TRUE(second->IsEditing());
    EXPECT_EQ(StoredNames(), QStringList{"Tanks"});
    second->edtName->setText(QStringLiteral("Pumps"));
    second->ApplyFavorite();
    EXPECT_EQ(StoredNames(), (QStringList{"Tanks", "Pumps"}));

    // Renaming tab 1 to tab 0's name fails; to its own name it succeeds.
    answer = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    page->RenameFavoriteTab(1, QStringLiteral("Tanks"));
    EXPECT_TRUE(answer->Finished());
    EXPECT_EQ(Captions(), (QStringList{"Tanks", "Pumps"}));
    // A tab's own name does not count as taken, so no message is expected here and no answer is
    // queued.
    page->RenameFavoriteTab(1, QStringLiteral("Pumps"));
    EXPECT_EQ(Captions(), (QStringList{"Tanks", "Pumps"}));

    // Renaming a stored favourite rewrites its own list, not a new one.
    TFrameFavorite* first = page->Editors().first();
    first->imgEditClick();
    // With the registers [a, b], moving row 1 up gives [b, a] and the selection follows to row 0.
    // The second click changes nothing, so the expected order is before.at(1), before.at(0).
    const QStringList before = Ids(*first);
    first->RowClick(1);
    first->imgUpClick();
    EXPECT_EQ(first->SelectedRow(), 0);
    first->imgUpClick(); // the first row goes no higher
    first->edtName->setText(QStringLiteral("Tanks 2"));
    first->ApplyFavorite();
    EXPECT_EQ(Ids(*first), (QStringList{before.at(1), before.at(0)}));
    EXPECT_EQ(StoredNames(), (QStringList{"Tanks 2", "Pumps"}));
    // The file lists a register by the text its row shows, so comparing the first entry with the
    // first row's label proves that the new order was written too.
    EXPECT_EQ(CFilesController::ReadFavorites(FilePath()).front().Registers.first(),
              first->registerRows.first()->lblParameter->text());

    // Deleting the first of three leaves the others on tabs 0 and 1, and a later save meets their own
    // lists.
    CreateFavorite(*page, QStringLiteral("Valves"));
    // The delete button asks first; the positive button confirms it.
    answer = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    page->Editors().first()->imgDeleteClick();
    EXPECT_TRUE(answer->Finished());
    QCoreApplication::processEvents();
    ASSERT_EQ(page->Editors().size(), 2);
    EXPECT_EQ(StoredNames(), (QStringList{"Pumps", "Valves"}));
    EXPECT_EQ(Captions(), (QStringList{"Pumps", "Valves"}));
    // Tag and listIndex both have to close up after a deletion. Valves was on index 2 of three and
    // is now on 1; with the old index its next apply would miss its own list.
    EXPECT_EQ(page->Editors().at(1)->Tag(), 1);
    EXPECT_EQ(page->Editors().at(1)->listIndex, 1);
    TFrameFavorite* valves = page->Editors().at(1);
    valves->imgEditClick();
    valves->RemoveRegister(0);
    valves->ApplyFavorite();
    const auto stored = CFilesController::ReadFavorites(FilePath());
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored.at(1).Name, QStringLiteral("Valves"));
    EXPECT_EQ(stored.at(1).Registers.size(), 1);
    // Pumps was made from a single register and Valves from two. Removing one from Valves leaves
    // one in each, and Pumps is untouched by the save of Valves.
    EXPECT_EQ(stored.at(0).Registers.size(), 1);

    // Deleting the last selects the one before it; deleting the only one selects index 6.
    page->DeleteFavorite(1, QStringLiteral("Valves"));
    EXPECT_EQ(page->ActiveIndex(), 0);
    EXPECT_EQ(m_screen->tabPagerFavorites->currentIndex(), 0);
    page->DeleteFavorite(0, QStringLiteral("Pumps"));
    EXPECT_TRUE(page->Editors().isEmpty());
    // With no editor left the active index rests on the last tab, 7 - 1 = 6. It is no valid index
    // into Editors() then, so check for an empty list before using it as one.
    EXPECT_EQ(page->ActiveIndex(), 6);
    EXPECT_TRUE(Captions().isEmpty());
    EXPECT_TRUE(StoredNames().isEmpty());
}

TEST_F(TFrameFavoriteConfigurationTest, WithSevenFavouritesPlusChangesNothing)
{
    TFrameFavoriteConfiguration* page = OpenScreen();
    ASSERT_NE(page, nullptr);
    for (int i = 0; i < TFrameFavoriteConfiguration::kTabCount; ++i) {
        // Makes F0 to F6. Each one is applied before the next click, as btnPlus is disabled while
        // a new favourite is pending.
        CreateFavorite(*page, QStringLiteral("F%1").arg(i));
    }
    ASSERT_EQ(page->Editors().size(), 7);
    QTest::mouseClick(m_screen->btnPlus, Qt::LeftButton);
    EXPECT_EQ(page->Editors().size(), 7);
    // The limit does not show in the button: it stays enabled and the eighth click is simply
    // ignored, leaving neither a pending favourite nor disabled tabs behind.
    EXPECT_TRUE(m_screen->btnPlus->isEnabled());
    EXPECT_TRUE(m_screen->tabPagerFavorites->isEnabled());
    EXPECT_FALSE(page->GetNewFavoritePending());
    EXPECT_EQ(StoredNames().size(), 7);
}

TEST_F(TFrameFavoriteConfigurationTest, ExportedFavouriteGivesTheSameValuesElsewhere)
{
    TFrameFavoriteConfiguration* page = OpenScreen();
    ASSERT_NE(page, nullptr);
    TFrameFavorite* editor = CreateFavorite(*page, QStringLiteral("Tanks"));
    // The two registers are swapped before the export, so the order in the file can be told from
    // the order in which they were picked.
    editor->imgEditClick();
    editor->RowClick(1);
    editor->imgUpClick();
    editor->ApplyFavorite();
    const QStringList ids = Ids(*editor);
    ASSERT_EQ(ids.size(), 2);
    const QString path = m_folder.filePath(QStringLiteral("export/tanks.orvf"));
    ASSERT_TRUE(page->ExportFavoriteTo(path));
    const IniFile file(path);
    EXPECT_EQ(file.ReadSections(), (QStringList{"FAVORITE IDENTIFICATION", "DEVICE", "REGISTERS"}));
    EXPECT_EQ(file.ReadString("FAVORITE IDENTIFICATION", "NAME", {}), QStringLiteral("Tanks"));
    const Device device = CConfigurationController::GetCurrentDevice();
    // The default of -1 is returned when the key is missing, so a missing ID does not pass for the
    // device's own.
    EXPECT_EQ(file.ReadInteger("DEVICE", "ID", -1), device.GetIdentification().GetDeviceIdentifier());
    // The registers in the favourite's order (after the reorder), each with the value it shows.
    const auto values = CFavoriteExport::ReadExportValues(path);
    ASSERT_EQ(values.size(), 2);
    // Keeps the full 64-bit values for the comparison after the import, while the file is checked
    // against the decimal text of what Low32 makes of them.
    std::vector<int64_t> exported;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(values.at(i).first, ids.at(i));
        exported.push_back(RL::GetValue(ids.at(i)));
        EXPECT_EQ(values.at(i).second, QString::number(CFavoriteExport::Low32(exported.back())));
    }

    // Another installation: the favourite joins its favourites and the value comes back.
    RL::ClearValues();
    // An empty folder of its own plays the other installation's user data, so the import does not
    // meet the favourites stored by this test. It is removed when the test ends.
    QTemporaryDir elsewhere;
    CFavoriteFileReader::ImportedFavorite imported;
    ASSERT_EQ(CFavoriteFileReader::OpenFavoriteFile(path, Catalogue(), elsewhere.path(), &imported, nullptr),
              CFavoriteFileReader::kFavoriteOk);
    EXPECT_EQ(RL::GetValue(ids.at(0)), exported.at(0));
    EXPECT_EQ(RL::GetValue(ids.at(1)), exported.at(1));
    EXPECT_EQ(imported.keys, ids);
}

TEST_F(TFrameFavoriteConfigurationTest, LeavingWithUnappliedChangesAsksToApplyThem)
{
    TFrameFavoriteConfiguration* page = OpenScreen();
    ASSERT_NE(page, nullptr);
    TFrameFavorite* editor = CreateFavorite(*page, QStringLiteral("Tanks"));
    editor->imgEditClick();
    editor->RemoveRegister(0);

    // Declined: nothing is stored and the edit is cancelled, the stored registers back.
    auto answer = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonNegative"))});
    m_screen->SelectConfigPage(TFrameConfigurationScreen::kResourcesPage);
    EXPECT_TRUE(answer->Finished());
    EXPECT_FALSE(editor->IsEditing());
    EXPECT_EQ(editor->favoriteRegisters->size(), 2);
    EXPECT_TRUE(m_screen->btnPlus->isEnabled());
    EXPECT_EQ(CFilesController::ReadFavorites(FilePath()).front().Registers.size(), 2);

    // Accepted: the changes are applied.
    m_screen->SelectConfigPage(TFrameConfigurationScreen::kFavoritesPage);
    editor->imgEditClick();
    editor->RemoveRegister(0);
    answer = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    m_screen->SelectConfigPage(TFrameConfigurationScreen::kCyclesPage);
    EXPECT_TRUE(answer->Finished());
    EXPECT_FALSE(editor->IsEditing());
    // The declined removal left two registers in the file; the accepted one leaves one.
    EXPECT_EQ(CFilesController::ReadFavorites(FilePath()).front().Registers.size(), 1);

    // Without changes nothing is asked.
    m_screen->SelectConfigPage(TFrameConfigurationScreen::kFavoritesPage);
    m_screen->SelectConfigPage(TFrameConfigurationScreen::kBasicPage);
    EXPECT_EQ(TestSupport::PendingDialogAnswers(), 0);
}

TEST_F(TFrameFavoriteConfigurationTest, CommitTakesShownValuesWithinLimitsOnly)
{
    TFrameFavoriteConfiguration* page = OpenScreen();
    ASSERT_NE(page, nullptr);
    // The offset of the KC480's input takes a plain value.
    QTest::mouseClick(m_screen->btnPlus, Qt::LeftButton);
    TFrameFavorite* editor = page->Editors().last();
    // Registers are children of the screen nodes, so the search has to be recursive; without that
    // flag findItems looks at the top level only.
    const auto found = editor->treeRegistersRecursos->findItems(QStringLiteral("(OFFS)"),
                                                                Qt::MatchStartsWith | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty());
    editor->tabPagerRegisters->setCurrentIndex(0);
    editor->treeRegistersRecursos->setCurrentItem(found.first());
    editor->imgRightClick();
    // Applied under the suggested name, just to obtain the list page whose rows are edited below.
    editor->ApplyFavorite();
    TFrameListConfiguration* list = editor->listPage;
    ASSERT_NE(list, nullptr);
    // The first row with a plain value edit.
    TFrameRegisterList* row = nullptr;
    for (int i = 0; i < list->RowCount() && row == nullptr; ++i) {
        // isVisibleTo asks whether the edit is hidden within its row, regardless of whether the
        // page around it is on display. Rows with options are skipped because they take no free
        // number.
        if (!list->Row(i)->hasOptions && list->Row(i)->edtValue->isVisibleTo(list->Row(i))) {
            row = list->Row(i);
        }
    }
    ASSERT_NE(row, nullptr);
    const QString id = row->registerId;
    const int64_t before = RL::GetValue(id);
    // One step up, or one down where the value already sits at its upper limit: at a limit of 100,
    // 101 is refused and 99 is used. Either way the value differs from the present one, so the
    // commit can be seen.
    int64_t inside = before + 1;
    if (!RL::IsWithinLimits(id, inside)) {
        inside = before - 1;
    }
    ASSERT_TRUE(RL::IsWithinLimits(id, inside));
    // setText emits no editingFinished, so the value stays in the edit until CommitActiveFavorite
    // takes it over.
    row->edtValue->setText(QString::number(inside));
    page->CommitActiveFavorite();
    EXPECT_EQ(RL::GetValue(id), inside);
    row->edtValue->setText(QStringLiteral("999999999"));
    // Makes sure the number really lies outside this register's limits; the commit then has to
    // keep the value accepted before.
    ASSERT_FALSE(RL::IsWithinLimits(id, 999999999));
    page->CommitActiveFavorite();
    EXPECT_EQ(RL::GetValue(id), inside);
}

TEST_F(TFrameFavoriteConfigurationTest, CancelEndsAnEditWithoutStoringIt)
{
    TFrameFavoriteConfiguration* page = OpenScreen();
    ASSERT_NE(page, nullptr);

    // A new favourite as the only one: its tab goes and nothing is written.
    QTest::mouseClick(m_screen->btnPlus, Qt::LeftButton);
    TFrameFavorite* fresh = page->Editors().last();
    PickFirstRegister(*fresh, 0);
    ASSERT_TRUE(fresh->btnCancel->isVisible());
    QTest::mouseClick(fresh->btnCancel, Qt::LeftButton);
    // Cancelling removes the editor of a favourite that was never stored, so fresh must not be
    // used from here on.
    EXPECT_TRUE(page->Editors().isEmpty());
    EXPECT_TRUE(Captions().isEmpty());
    EXPECT_EQ(page->ActiveIndex(), TFrameFavoriteConfiguration::kTabCount - 1);
    EXPECT_FALSE(page->GetNewFavoritePending());
    EXPECT_TRUE(m_screen->btnPlus->isEnabled());
    EXPECT_TRUE(m_screen->tabPagerFavorites->isEnabled());
    // Nothing has been applied in this test so far, so the file must not even have been created.
    EXPECT_FALSE(QFile::exists(FilePath()));

    // A new favourite after two stored ones: the one before it is shown.
    CreateFavorite(*page, QStringLiteral("A"));
    TFrameFavorite* stored = CreateFavorite(*page, QStringLiteral("B"));
    const QStringList storedIds = Ids(*stored);
    QTest::mouseClick(m_screen->btnPlus, Qt::LeftButton);
    QTest::mouseClick(page->Editors().last()->btnCancel, Qt::LeftButton);
    EXPECT_EQ(Captions(), (QStringList{"A", "B"}));
    // The cancelled favourite was on index 2; the selection falls back to index 1, B, together
    // with its list page.
    EXPECT_EQ(page->ActiveIndex(), 1);
    EXPECT_EQ(m_screen->CurrentListPage(), stored->listPage);

    // A stored favourite: its name, tab and registers come back from the file, in view mode.
    stored->imgEditClick();
    stored->RemoveRegister(0);
    stored->edtName->setText(QStringLiteral("Renamed"));
    // Called by hand because setText moves no focus. Leaving the name field puts the name on the
    // tab before anything is stored, which is why cancel has to put the old caption back as well.
    stored->edtNameExit();
    ASSERT_EQ(Captions(), (QStringList{"A", "Renamed"}));
    QTest::mouseClick(stored->btnCancel, Qt::LeftButton);
    EXPECT_FALSE(stored->IsEditing());
    // isHidden tells that the button itself was hidden, while a false isVisible could also come
    // from a hidden parent.
    EXPECT_TRUE(stored->btnApply->isHidden());
    EXPECT_TRUE(stored->btnCancel->isHidden());
    EXPECT_EQ(stored->edtName->text(), QStringLiteral("B"));
    EXPECT_EQ(Captions(), (QStringList{"A", "B"}));
    EXPECT_EQ(Ids(*stored), storedIds);
    EXPECT_EQ(stored->registerRows.size(), storedIds.size());
    EXPECT_TRUE(m_screen->btnPlus->isEnabled());
    EXPECT_EQ(StoredNames(), (QStringList{"A", "B"}));
    EXPECT_EQ(CFilesController::ReadFavorites(FilePath()).at(1).Registers.size(), storedIds.size());
}

TEST_F(TFrameFavoriteConfigurationTest, WheelScrollsTheChosenRegistersFivePixelsANotch)
{
    TFrameFavoriteConfiguration* page = OpenScreen();
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(m_screen->btnPlus, Qt::LeftButton);
    TFrameFavorite* editor = page->Editors().last();
    // Adds every register of both trees, so that there are enough rows to scroll.
    for (int t = 0; t < 2; ++t) {
        QTreeWidget* tree = t == 0 ? editor->treeRegistersRecursos : editor->treeRegistersCiclos;
        editor->tabPagerRegisters->setCurrentIndex(t);
        for (int n = 0; n < tree->topLevelItemCount(); ++n) {
            for (int c = 0; c < tree->topLevelItem(n)->childCount(); ++c) {
                tree->setCurrentItem(tree->topLevelItem(n)->child(c));
                editor->imgRightClick();
            }
        }
    }
    // Short enough that the rows overflow whatever the screen's size.
    editor->pnlRegisters->setFixedHeight(80);
    // Lets the layout run, as the scroll bar gets its range only after the new height has taken
    // effect.
    QCoreApplication::processEvents();
    QScrollBar* bar = editor->pnlRegisters->verticalScrollBar();
    // Two notches down must not reach the end of the bar; a value clamped there would make the
    // sums below wrong.
    ASSERT_GT(bar->maximum(), 2 * TFrameFavorite::kWheelStep) << "too few rows to scroll";
    QWidget* viewport = editor->pnlRegisters->viewport();
    // An angle delta of 120 is one notch of a usual wheel in Qt, and a negative one scrolls down.
    // The pixel delta is left empty, so only the notches count. Two down and one up leave one
    // step.
    const auto notch = [viewport](int delta) {
        QWheelEvent wheel(QPointF(5, 5), viewport->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
    };
    notch(-120);
    notch(-120);
    EXPECT_EQ(bar->value(), 2 * TFrameFavorite::kWheelStep);
    notch(120);
    EXPECT_EQ(bar->value(), TFrameFavorite::kWheelStep);
}

// A disk that is full (here: a file-size limit) takes no favourite: the user is told why, the tab keeps
// the stored name, and the editor stays open with the changes to apply again or cancel.
TEST_F(TFrameFavoriteConfigurationTest, AFavouriteThatCannotBeStoredIsToldAndTheFileAndTabStay)
{
    // The program's texts, in English, for this case only: the other cases expect the tables empty.
    const TestSupport::ProgramTexts english;
    TFrameFavoriteConfiguration* page = OpenScreen();
    ASSERT_NE(page, nullptr);
    TFrameFavorite* stored = CreateFavorite(*page, QStringLiteral("Tanks"));
    QFile file(FilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray old = file.readAll();
    file.close();
    // EFBIG is the error a write gets when it exceeds the file-size limit, so the expected reason
    // comes from the same function as other write errors' texts.
    const QString reason = FileWriter::ReasonOf(EFBIG);

    const auto applyOnAFullDisk = [&](TFrameFavorite& editor) {
        QString shown;
        auto told = TestSupport::AnswerNextDialog(
            {TestSupport::Inspect([&shown](QWidget* dialog) { shown = MessageOf(dialog); }),
             TestSupport::Press(QStringLiteral("ButtonPositive"))});
        {
            // The limit is exactly the size of the present file, so any longer content fails:
            // "Tanks renamed" adds eight characters, a second favourite adds a whole entry. The
            // inner block lifts the limit before the checks run and before a later apply.
            const TestSupport::FileSizeLimit full(static_cast<long>(old.size()));
            editor.ApplyFavorite();
        }
        EXPECT_TRUE(told->Finished());
        return shown;
    };

    stored->imgEditClick();
    stored->edtName->setText(QStringLiteral("Tanks renamed"));
    const QString renamed = applyOnAFullDisk(*stored);
    EXPECT_TRUE(renamed.contains(QStringLiteral("Tanks renamed")) && renamed.contains(reason))
        << renamed.toStdString();
    EXPECT_EQ(Captions(), QStringList{"Tanks"});
    EXPECT_TRUE(stored->IsEditing());
    EXPECT_EQ(stored->edtName->text(), QStringLiteral("Tanks renamed"));
    EXPECT_EQ(StoredNames(), QStringList{"Tanks"});
    // Ends the failed edit, so that btnPlus can be used for the next case.
    QTest::mouseClick(stored->btnCancel, Qt::LeftButton);

    // A new favourite: told too, and still a new one to apply.
    QTest::mouseClick(m_screen->btnPlus, Qt::LeftButton);
    TFrameFavorite* fresh = page->Editors().last();
    PickFirstRegister(*fresh, 0);
    fresh->edtName->setText(QStringLiteral("Pumps"));
    const QString added = applyOnAFullDisk(*fresh);
    EXPECT_TRUE(added.contains(QStringLiteral("Pumps")) && added.contains(reason)) << added.toStdString();
    EXPECT_TRUE(fresh->IsEditing());
    // The editor still counts as new, so the later apply adds a second favourite and does not
    // replace a stored one.
    EXPECT_TRUE(fresh->isNew);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte for byte, so a truncated or half-written file would show as well.
    EXPECT_EQ(file.readAll(), old);
    file.close();
    // Room again: the same apply stores it.
    fresh->ApplyFavorite();
    EXPECT_EQ(StoredNames(), (QStringList{"Tanks", "Pumps"}));
}

TEST_F(TFrameFavoriteConfigurationTest, ExportOpensInTheWorkFolderAndTellsTheOutcome)
{
    TFrameFavoriteConfiguration* page = OpenScreen();
    ASSERT_NE(page, nullptr);
    CreateFavorite(*page, QStringLiteral("Tanks"));
    const QString savedDirectory = CConfigurationController::GetDirectory();
    // The work folder is a setting shared by the whole program. The guard puts it back on every
    // way out, also when an ASSERT returns early.
    const auto restore =
        qScopeGuard([savedDirectory] { CConfigurationController::SetDirectory(savedDirectory); });
    CConfigurationController::SetDirectory(m_folder.path());

    struct TOutcome
    {
        QString path;
        int textNumber;
        bool written;
    };
    // A file where the folder should be: no folder can be made there, also for root.
    QFile blocker(m_folder.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const TOutcome outcomes[] = {
        {m_folder.filePath(QStringLiteral("tanks.orvf")), kTextExported, true},
        {m_folder.filePath(QStringLiteral("blocker/tanks.orvf")), kTextNotExported, false}};
    for (const TOutcome& outcome : outcomes) {
        QString shownFolder;
        QString shown;
        // Two dialogs follow each other inside ExportFavorite, so both answers are queued
        // beforehand in that order: the first fills in the file dialog, the second confirms the
        // message. "fileNameEdit" is the name field of Qt's own file dialog.
        auto chosen = TestSupport::AnswerNextDialog(
            {TestSupport::Inspect([&shownFolder](QWidget* dialog) {
                 // If some other dialog opens, shownFolder stays empty and the comparison below
                 // fails. Both sides use the canonical path, because a temporary folder may be
                 // reached through a symbolic link.
                 if (auto* fileDialog = qobject_cast<QFileDialog*>(dialog)) {
                     shownFolder = fileDialog->directory().canonicalPath();
                 }
             }),
             TestSupport::Type(outcome.path, QStringLiteral("fileNameEdit")), TestSupport::Accept()});
        auto told = TestSupport::AnswerNextDialog(
            {TestSupport::Inspect([&shown](QWidget* dialog) { shown = MessageOf(dialog); }),
             TestSupport::Press(QStringLiteral("ButtonPositive"))});
        page->ExportFavorite();
        EXPECT_TRUE(chosen->Finished());
        EXPECT_TRUE(told->Finished());
        EXPECT_EQ(shownFolder, QDir(m_folder.path()).canonicalPath());
        EXPECT_EQ(shown, CTranslationController::GetText(outcome.textNumber) + outcome.path);
        EXPECT_EQ(QFile::exists(outcome.path), outcome.written);
    }
}
