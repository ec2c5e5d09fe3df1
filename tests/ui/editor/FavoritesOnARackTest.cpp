// Favourites of a rack model remember the modules they were stored with: after a module moves, the
// favourites stored with the other layout are shown read-only behind the matching ones.
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

#include "MainWindowFixture.h"
#include "services/CFilesControllerFavorites.h"
#include "services/IniFile.h"
#include "session/CSlots.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/editor/TFrameFavorite.h"
#include "ui/editor/TFrameFavoriteConfiguration.h"
#include "ui/main/TFormMain.h"
#include "ui/tools/TFExternalModules.h"

using namespace ConfigurationTest;

namespace {
constexpr int kTimeoutMs = 60000;

// Builds a module one slot wide, named for example M12, without needing a shipped description.
// EXPECT is used because a function returning a value cannot use ASSERT.
CModule Module(uint32_t id)
{
    CModule module;
    EXPECT_EQ(module.SetSize(1), CModule::kSizeAccepted);
    EXPECT_EQ(module.SetId(id), CModule::kValueAccepted);
    EXPECT_EQ(module.SetName(QStringLiteral("M%1").arg(id)), CModule::kValueAccepted);
    return module;
}

class FavoritesOnARackTest : public MainWindowFixture
{
protected:
    /// Module 12 in slot 1 and module 20 in slot `slotOf20` (both counted from 1).
    void PlaceModules(int slotOf20)
    {
        CSlots& rack = m_form->FormExternalModules()->Rack();
        // Clearing first keeps module 20 from staying in its old slot when it moves, for example
        // from 3 to 4.
        rack.Clear();
        ASSERT_EQ(rack.SetSlotCount(8), CSlots::kSlotCountSet);
        ASSERT_EQ(rack.InsertModule(Module(12), 0), CSlots::kModuleInserted);
        // The rack counts positions from 0, so slot 3 becomes index 2. A failed ASSERT ends only
        // this helper, not the test that called it.
        ASSERT_EQ(rack.InsertModule(Module(20), slotOf20 - 1), CSlots::kModuleInserted);
    }

    // Shows the configuration screen anew on each call, so pointers taken from an earlier screen
    // or its pages should be replaced by the returned one.
    TFrameConfigurationScreen* OpenScreen()
    {
        m_form->ShowConfigurationScreen(false, true, 0, QString());
        auto* screen = dynamic_cast<TFrameConfigurationScreen*>(m_form->ConfigurationScreen());
        if (screen == nullptr ||
            !QTest::qWaitFor([screen] { return screen->AreListPagesBuilt(); }, kTimeoutMs)) {
            ADD_FAILURE() << "the configuration screen was not built";
            return nullptr;
        }
        screen->SelectConfigPage(TFrameConfigurationScreen::kFavoritesPage);
        return screen;
    }

    static void CreateFavorite(TFrameConfigurationScreen& screen, const QString& name)
    {
        QTest::mouseClick(screen.btnPlus, Qt::LeftButton);
        // The plus button appends its editor, so the new favourite is the last one at this moment,
        // even if it is sorted elsewhere later.
        TFrameFavorite* editor = screen.FavoritesPage()->Editors().last();
        editor->tabPagerRegisters->setCurrentIndex(0);
        QTreeWidget* tree = editor->treeRegistersRecursos;
        for (int n = 0; n < tree->topLevelItemCount(); ++n) {
            if (tree->topLevelItem(n)->childCount() > 0) {
                // Each favourite gets the first register found in the same tree; what tells them
                // apart is the name and the rack layout.
                tree->setCurrentItem(tree->topLevelItem(n)->child(0));
                break;
            }
        }
        editor->imgRightClick();
        editor->edtName->setText(name);
        // The layout is recorded when the favourite is applied, so the modules must be placed
        // before this helper is called.
        editor->ApplyFavorite();
    }

    static QStringList Names(const TFrameFavoriteConfiguration& page)
    {
        QStringList names;
        for (const TFrameFavorite* editor : page.Editors()) {
            names << editor->edtName->text();
        }
        return names;
    }

};
} // namespace

TEST_F(FavoritesOnARackTest, MovedModuleLeavesAFavouriteReadOnlyAndBehind)
{
    m_form = std::make_unique<TFormMain>();
    m_form->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_form->IsDescriptionsLoaded(); }, kTimeoutMs));
    ASSERT_TRUE(UseDevice(QStringLiteral("KR800")));
    PlaceModules(3);
    TFrameConfigurationScreen* screen = OpenScreen();
    ASSERT_NE(screen, nullptr);
    TFrameFavoriteConfiguration* page = screen->FavoritesPage();
    ASSERT_NE(page, nullptr);

    CreateFavorite(*screen, QStringLiteral("A"));
    // B is the only favourite made with module 20 in slot 4; A and C share the layout with it in
    // slot 3, which is also the final one.
    PlaceModules(4);
    CreateFavorite(*screen, QStringLiteral("B"));
    PlaceModules(3);
    CreateFavorite(*screen, QStringLiteral("C"));

    // Keyed by name, so these checks do not depend on the order of favourites in the file.
    std::map<QString, QString> modules;
    for (const strFavorite& favorite : CFilesController::ReadFavorites(page->FavoritesFilePath())) {
        modules[favorite.Name] = favorite.Module;
    }
    EXPECT_EQ(modules["A"], QStringLiteral("12(1),20(3),"));
    EXPECT_EQ(modules["B"], QStringLiteral("12(1),20(4),"));

    // Creation order was A, B, C. The matching A and C keep their order and B moves behind them.
    EXPECT_EQ(Names(*page), (QStringList{"A", "C", "B"}));
    EXPECT_EQ(page->UnmatchedFavorites(), QStringList{"B"});
    for (int i = 0; i < 3; ++i) {
        // After the reordering, tags and tab captions must follow the new positions, or a tab
        // would stand for another favourite's editor.
        EXPECT_EQ(page->Editors().at(i)->Tag(), i);
        EXPECT_EQ(screen->tabPagerFavorites->tabText(i), Names(*page).at(i));
    }
    EXPECT_FALSE(screen->tabPagerFavorites->isTabEnabled(2));
    EXPECT_TRUE(page->Editors().at(2)->btnEdit->isHidden());
    EXPECT_TRUE(page->Editors().at(2)->btnDelete->isHidden());
    page->SelectFavorite(2);
    EXPECT_FALSE(page->IsFavoriteEditable());
    // Selecting C after B shows that being editable follows the selected favourite and is not lost
    // once a read-only one was chosen.
    page->SelectFavorite(1);
    EXPECT_TRUE(page->IsFavoriteEditable());

    // Opened again with the same rack, the favourites come back in the same order.
    screen = OpenScreen();
    ASSERT_NE(screen, nullptr);
    // A newly opened screen has to work out the order from the stored layouts, so this does not
    // rest on the sorting done while the modules moved.
    EXPECT_EQ(Names(*screen->FavoritesPage()), (QStringList{"A", "C", "B"}));
    EXPECT_EQ(screen->FavoritesPage()->UnmatchedFavorites(), QStringList{"B"});
}
