// An exported favourite opened through the main window lands on its favourite with its values.
#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

#include "MainWindowFixture.h"
#include "logic/CConstraintChecks.h"
#include "logic/CRegisterLookup.h"
#include "logic/CStatementEvaluation.h"
#include "model/Category.h"
#include "services/CFilesControllerFavorites.h"
#include "services/IniFile.h"
#include "session/CSlots.h"
#include "support/DialogAnswer.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/editor/TFrameFavorite.h"
#include "ui/editor/TFrameFavoriteConfiguration.h"
#include "ui/main/TFormMain.h"
#include "ui/pages/TFrameListConfiguration.h"
#include "ui/tools/TFExternalModules.h"

using namespace ConfigurationTest;
namespace RL = CRegistersLogicController;

namespace {
// Upper limit of a wait in milliseconds; qWaitFor returns as soon as its condition holds, so the
// full minute passes only before a failure.
constexpr int kTimeoutMs = 60000;

class FavoriteFileInMainWindowTest : public MainWindowFixture
{
};

/// Two writable registers of the model's third category and a value within limits other than the
/// default for each.
QList<std::pair<QString, int64_t>> ChooseRegisters(const Device& device)
{
    // May come back with fewer than two entries, so the caller has to check the size before
    // relying on it.
    QList<std::pair<QString, int64_t>> chosen;
    // Index 2 is the third category, so the model needs at least three of them.
    const auto categories = CDescriptionsController::GetInterfaceStructure(device).GetCategories();
    for (const auto& screen : std::as_const(*categories->at(2)->GetScreens())) {
        for (const auto& entry : std::as_const(*screen->GetRegisters())) {
            const QString id = entry->GetUniqueIdentifier();
            bool ok = false;
            // A default that is no whole number leaves ok false, and the register is skipped
            // rather than judged by a base of 0.
            const int64_t base = RL::FindRegister(id)->GetInformation()->GetDefaultValue().toLongLong(&ok);
            if (!ok || !RL::IsWritable(id) || !RL::IsDisplayable(id)) {
                continue;
            }
            // One above the default is tried first, then one below: with a default of 100 at an
            // upper limit of 100, 101 is refused and 99 is taken. A value equal to the default
            // would not show whether it came from the file.
            for (const int64_t candidate : {base + 1, base - 1}) {
                // The size test stands inside the loops, so the walk runs on after two finds
                // without adding more. The break leaves only the candidate loop and keeps a
                // register from being taken twice.
                if (RL::IsWithinLimits(id, candidate) && chosen.size() < 2) {
                    chosen.append({id, candidate});
                    break;
                }
            }
        }
    }
    return chosen;
}
} // namespace

TEST_F(FavoriteFileInMainWindowTest, OpenedFavouriteShowsWithItsValues)
{
    m_form = std::make_unique<TFormMain>();
    m_form->show();
    // The wait keeps the event loop running so that loading can finish; a device is picked by name
    // only after that.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_form->IsDescriptionsLoaded(); }, kTimeoutMs));
    ASSERT_TRUE(UseDevice(QStringLiteral("KC480")));
    const Device device = CConfigurationController::GetCurrentDevice();
    const auto chosen = ChooseRegisters(device);
    ASSERT_EQ(chosen.size(), 2);
    const QString path = m_folder.filePath(QStringLiteral("tanks.orvf"));
    {
        // The block ends the life of the IniFile before the window opens the same path.
        IniFile file(path);
        file.WriteString("FAVORITE IDENTIFICATION", "NAME", "Tanks");
        // Identifier and versions are copied from the device in use, so the file names a model
        // this program has.
        file.WriteInteger("DEVICE", "ID", device.GetIdentification().GetDeviceIdentifier());
        file.WriteInteger("DEVICE", "FIRMWARE", device.GetIdentification().GetFirmwareVersion());
        file.WriteInteger("DEVICE", "HARDWARE", device.GetIdentification().GetHardwareVersion());
        file.WriteInteger("DEVICE", "VERSION", device.GetIdentification().GetVersion());
        for (const auto& [id, value] : chosen) {
            file.WriteInteger("REGISTERS", id, static_cast<int>(value));
        }
        ASSERT_TRUE(file.UpdateFile());
    }
    // With the cache emptied here, and the chosen values differing from the defaults, the values
    // checked below have to come from the opened file.
    RL::ClearValues();
    // The answer is prepared before the call because the dialog appears inside LoadFavoriteFile,
    // which has to get its answer before it can return.
    auto answer = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    m_form->LoadFavoriteFile(path);
    EXPECT_TRUE(answer->Finished());
    auto* screen = dynamic_cast<TFrameConfigurationScreen*>(m_form->ConfigurationScreen());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->CurrentConfigPage(), TFrameConfigurationScreen::kFavoritesPage);
    TFrameFavoriteConfiguration* page = screen->FavoritesPage();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->Editors().size(), 1);
    EXPECT_EQ(page->ActiveIndex(), 0);
    TFrameFavorite* editor = page->Editors().first();
    EXPECT_EQ(editor->edtName->text(), QStringLiteral("Tanks"));
    ASSERT_EQ(editor->favoriteRegisters->size(), 2);
    ASSERT_NE(editor->listPage, nullptr);
    // Comparing pointers shows that the visible list is this favourite's own page, not another
    // page with the same registers.
    EXPECT_EQ(screen->CurrentListPage(), editor->listPage);
    for (const auto& [id, value] : chosen) {
        EXPECT_EQ(RL::GetValue(id), value) << id.toStdString();
        // The cache and the visible row are checked separately, since a value could be loaded
        // without being shown. An empty optional also fails this comparison.
        EXPECT_EQ(TFrameFavoriteConfiguration::ShownValue(*editor->listPage, id),
                  std::optional<int64_t>(value))
            << id.toStdString();
    }
}

namespace {
// Identifier and version (firmware / 10) of two shipped modules.
constexpr uint32_t kKm4ai = 302;
constexpr uint32_t kKm4ro = 303;

// Returns null after recording a failure, as ASSERT macros cannot be used in a function that
// returns a value; callers therefore assert on the pointer. The list pages are finished later than
// the screen itself, hence the wait.
TFrameConfigurationScreen* BuiltScreen(TFormMain& form)
{
    auto* screen = dynamic_cast<TFrameConfigurationScreen*>(form.ConfigurationScreen());
    if (screen == nullptr || !QTest::qWaitFor([screen] { return screen->AreListPagesBuilt(); }, kTimeoutMs)) {
        ADD_FAILURE() << "the configuration screen was not built";
        return nullptr;
    }
    return screen;
}

/// Takes the first register under the first node of a tree whose caption ends with `suffix`.
void TakeRegisterUnder(TFrameFavorite& editor, int treeIndex, const QString& suffix)
{
    // The tab and the current item are set before imgRightClick, which takes no argument and so
    // depends on the state of the editor. Index 0 means the resources tree, any other index the
    // cycles tree.
    editor.tabPagerRegisters->setCurrentIndex(treeIndex);
    QTreeWidget* tree = treeIndex == 0 ? editor.treeRegistersRecursos : editor.treeRegistersCiclos;
    for (int n = 0; n < tree->topLevelItemCount(); ++n) {
        QTreeWidgetItem* node = tree->topLevelItem(n);
        if (node->childCount() > 0 && node->text(0).endsWith(suffix)) {
            tree->setCurrentItem(node->child(0));
            editor.imgRightClick();
            return;
        }
    }
    // This failure does not stop the caller; the count of registers checked after ApplyFavorite
    // does.
    ADD_FAILURE() << "no tree node ends with " << suffix.toStdString();
}

// Keeps the order of the favourite, so comparing two of these lists checks the order of the
// registers as well.
QStringList Identifiers(const TFrameFavorite& editor)
{
    QStringList ids;
    for (const auto& entry : std::as_const(*editor.favoriteRegisters)) {
        ids << entry->GetUniqueIdentifier();
    }
    return ids;
}
} // namespace

TEST_F(FavoriteFileInMainWindowTest, FavouriteExportedOnARackComesBackWithItsModules)
{
    m_form = std::make_unique<TFormMain>();
    m_form->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_form->IsDescriptionsLoaded(); }, kTimeoutMs));
    ASSERT_TRUE(UseDevice(QStringLiteral("KR800")));
    const Device device = CConfigurationController::GetCurrentDevice();
    (void)m_form->LoadCompatibleModules(device);
    // The arguments are identifier, version and slot counted from 1, giving 302 in slot 1 and 303
    // in slot 3. The favourites file later holds this layout as "302(1),303(3),".
    ASSERT_EQ(m_form->InsertModule(kKm4ai, 11, 1), CSlots::kModuleInserted);
    ASSERT_EQ(m_form->InsertModule(kKm4ro, 10, 3), CSlots::kModuleInserted);
    (void)m_form->CreateModuleRegisters(device);
    // The screen follows the module registers, because the editor's cycles tree must offer a node
    // for slot 3.
    m_form->ShowConfigurationScreen(false, true, 0, QString());
    TFrameConfigurationScreen* screen = BuiltScreen(*m_form);
    ASSERT_NE(screen, nullptr);
    screen->SelectConfigPage(TFrameConfigurationScreen::kFavoritesPage);

    // Favourite A: a register of the module in slot 3 and one of the head itself.
    QTest::mouseClick(screen->btnPlus, Qt::LeftButton);
    TFrameFavorite* stored = screen->FavoritesPage()->Editors().last();
    // The module's register is taken first, which is why ids.first() is the one expected to end
    // with the slot 3 suffix.
    TakeRegisterUnder(*stored, 1, QStringLiteral("(Slot 3)"));
    TakeRegisterUnder(*stored, 0, QString());
    stored->edtName->setText(QStringLiteral("A"));
    stored->ApplyFavorite();
    const QStringList ids = Identifiers(*stored);
    ASSERT_EQ(ids.size(), 2);
    ASSERT_TRUE(ids.first().endsWith(QStringLiteral("_EXT_MOD_3"))) << ids.first().toStdString();
    const QString path = m_folder.filePath(QStringLiteral("a.orvf"));
    ASSERT_TRUE(screen->FavoritesPage()->ExportFavoriteTo(path));

    // Handed over by a second start: the screen is left first, as the user would leave it.
    auto answer = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    // The path travels as encoded bytes, the form in which HandOverReceived takes it.
    m_form->HandOverReceived(QFile::encodeName(path));
    EXPECT_TRUE(answer->Finished());
    // The screen is fetched again because the earlier one was left during the handover; the old
    // screen and editor pointers must not be used from here on.
    screen = BuiltScreen(*m_form);
    ASSERT_NE(screen, nullptr);
    TFrameFavoriteConfiguration* page = screen->FavoritesPage();
    ASSERT_EQ(page->Editors().size(), 2);
    TFrameFavorite* imported = page->Editors().at(1);
    // The name A is already taken by the stored favourite, so the imported one gets a number.
    EXPECT_EQ(imported->edtName->text(), QStringLiteral("A(2)"));
    EXPECT_EQ(Identifiers(*imported), ids);
    EXPECT_EQ(page->ActiveIndex(), 1);
    EXPECT_TRUE(screen->tabPagerFavorites->isTabEnabled(1));
    // isHidden looks at the button's own hide flag, so the result does not depend on whether its
    // page is on view, as isVisible would.
    EXPECT_FALSE(imported->btnEdit->isHidden());
    EXPECT_FALSE(imported->btnDelete->isHidden());
    EXPECT_TRUE(page->IsFavoriteEditable());
    EXPECT_TRUE(page->UnmatchedFavorites().isEmpty());
    const std::vector<strFavorite> favorites = CFilesController::ReadFavorites(page->FavoritesFilePath());
    ASSERT_EQ(favorites.size(), 2U);
    EXPECT_EQ(favorites.at(1).Module, QStringLiteral("302(1),303(3),"));
    // The file names a module register by its slot caption, while the editor holds an identifier
    // ending in _EXT_MOD_3.
    EXPECT_TRUE(favorites.at(1).Registers.first().endsWith(QStringLiteral("(Slot 3)")))
        << favorites.at(1).Registers.first().toStdString();

    // With the module of slot 3 gone, the imported favourite is read-only behind, as the stored one.
    CSlots& rack = m_form->FormExternalModules()->Rack();
    ASSERT_EQ(rack.SetSlotCount(8), CSlots::kSlotCountSet);
    ASSERT_EQ(m_form->InsertModule(kKm4ai, 11, 1), CSlots::kModuleInserted);
    // The rack was changed outside the page, so the page is told to compare the layouts again. The
    // rack now holds 302 in slot 1 only, which matches neither favourite.
    page->UpdateModulePositions();
    EXPECT_EQ(page->UnmatchedFavorites(), (QStringList{"A", "A(2)"}));
    EXPECT_FALSE(screen->tabPagerFavorites->isTabEnabled(1));
    page->SelectFavorite(1);
    EXPECT_FALSE(page->IsFavoriteEditable());
}
