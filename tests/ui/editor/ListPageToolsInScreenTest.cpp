// The tools column of the list pages on the configuration screen of a main window: the ramp/soak button
// only on the programs page, opening the ramp/soak editor with the page's shown edits applied, the
// edit-modules button only on a rack device, opening the module edit, and the faceplate previewing
// what a row shows.
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include "MainWindowFixture.h"
#include "logic/CRegisterLookup.h"
#include "logic/CValueToText.h"
#include "services/CTranslationController.h"
#include "services/IniFile.h"
#include "session/CSlots.h"
#include "session/CToolBarLayout.h"
#include "support/DialogAnswer.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/main/TFormMain.h"
#include "ui/pages/CEditApplication.h"
#include "ui/pages/TFrameCyclesConfiguration.h"
#include "ui/pages/TFrameListConfiguration.h"
#include "ui/pages/TFrameListTools.h"
#include "ui/pages/TFrameRegisterList.h"
#include "ui/pages/TFrameResourcesConfiguration.h"
#include "ui/pages/TFrameScreenPager.h"

using namespace ConfigurationTest;
namespace RL = CRegistersLogicController;

namespace {
// Upper limit in milliseconds for each wait. qWaitFor keeps processing events and returns as soon
// as its condition holds, so a large value costs time only when a wait fails.
constexpr int kTimeoutMs = 60000;

// The helpers return raw pointers and null on failure, so each test asserts the result before
// using it. The screen comes from m_form, which has to stay alive while the test works with it.
class ListPageToolsInScreenTest : public MainWindowFixture
{
protected:
    /// The offline configuration screen of the product, its pages built.
    TFrameConfigurationScreen* OpenOffline(const QString& product)
    {
        m_form = std::make_unique<TFormMain>();
        m_form->show();
        // The order matters: the device is chosen only after the descriptions have loaded, because
        // || skips UseDevice when the wait times out. Either failure reports the same message,
        // such as "no KC480".
        if (!QTest::qWaitFor([this] { return m_form->IsDescriptionsLoaded(); }, kTimeoutMs) ||
            !UseDevice(product)) {
            // ADD_FAILURE records the failure and lets the function return null. The ASSERT macros
            // cannot be used here, since they need a function returning void.
            ADD_FAILURE() << "no " << product.toStdString();
            return nullptr;
        }
        const Device device = CConfigurationController::GetCurrentDevice();
        // The rack is filled before the configuration screen is shown, so the module and its
        // registers exist when the pages are built. A device without a rack skips this step.
        if (device.HasRack()) {
            (void)m_form->LoadCompatibleModules(device);
            // KM4AI (identifier 302, version 11) in slot 1.
            EXPECT_EQ(m_form->InsertModule(302, 11, 1), CSlots::kModuleInserted);
            (void)m_form->CreateModuleRegisters(device);
        }
        m_form->ShowConfigurationScreen(false, true, 0, QString());
        auto* screen = dynamic_cast<TFrameConfigurationScreen*>(m_form->ConfigurationScreen());
        // The cast gives null both for a missing screen and for one of another type. The null test
        // comes first because the wait dereferences the pointer.
        if (screen == nullptr ||
            !QTest::qWaitFor([screen] { return screen->AreListPagesBuilt(); }, kTimeoutMs)) {
            ADD_FAILURE() << "the configuration screen was not built";
            return nullptr;
        }
        return screen;
    }

    /// Shows the page of the screen whose interface screen has this identifier; null when none has.
    static TFrameListConfiguration* ShowPage(TFrameConfigurationScreen& screen, const QString& screenId)
    {
        // The resources pages are searched before the cycles pages. The search really switches the
        // screen, so a failed one leaves the cycles page selected.
        for (const int configPage :
             {TFrameConfigurationScreen::kResourcesPage, TFrameConfigurationScreen::kCyclesPage}) {
            screen.SelectConfigPage(configPage);
            // The casts bring both branches to the common base type; the conditional operator
            // could not combine two different derived pointer types.
            TFrameScreenPager* pager = configPage == TFrameConfigurationScreen::kResourcesPage
                                           ? static_cast<TFrameScreenPager*>(screen.ResourcesPage())
                                           : static_cast<TFrameScreenPager*>(screen.CyclesPage());
            for (int k = 0; k < pager->listPages.size(); ++k) {
                if (pager->screens.at(k)->GetScreenInformation().GetUniqueIdentifier() == screenId) {
                    // One index serves listPages, screens and the tab bar, so the three must keep
                    // the same order. With a match at k = 2, tab 2 is selected and the current
                    // page is then read back from the screen.
                    screen.tabPagerButtons->setCurrentIndex(k);
                    return screen.CurrentListPage();
                }
            }
        }
        return nullptr;
    }

    static TFrameRegisterList* RowOf(TFrameListConfiguration& page, const QString& id)
    {
        // Finds the row by register identifier rather than by position, so a changed row order
        // does not affect the tests. The first match wins, and null means the page has no such
        // row.
        for (int i = 0; i < page.RowCount(); ++i) {
            if (page.RowRegisterId(i) == id) {
                return page.Row(i);
            }
        }
        return nullptr;
    }

};
} // namespace

TEST_F(ListPageToolsInScreenTest, TheRampSoakButtonIsOnTheProgramsPageAndOpensTheEditorWithTheShownEdits)
{
    TFrameConfigurationScreen* screen = OpenOffline(QStringLiteral("KC480"));
    ASSERT_NE(screen, nullptr);
    TFrameListConfiguration* other = ShowPage(*screen, QStringLiteral("SCR_COMM"));
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other->tools, nullptr);
    // isVisibleTo asks whether the button would show if the page did, so the result does not
    // depend on the window really being on screen.
    EXPECT_FALSE(other->tools->pnlRASButton->isVisibleTo(other));
    // No rack: no module tiles and no edit-modules button.
    EXPECT_FALSE(other->tools->btnEditModules->isVisibleTo(other));

    TFrameListConfiguration* programs = ShowPage(*screen, QStringLiteral("SCR_PROGRAMS"));
    ASSERT_NE(programs, nullptr);
    EXPECT_TRUE(programs->tools->pnlRASButton->isVisibleTo(programs));
    const QString tolerance = QStringLiteral("HR_PROG_TOLERANCE");
    TFrameRegisterList* row = RowOf(*programs, tolerance);
    ASSERT_NE(row, nullptr);
    const int64_t before = RL::GetValue(tolerance);
    // Typed but not left: only shown in the row.
    row->edtValue->setFocus();
    // Selecting the old text makes the typed digit replace it. Otherwise a field showing 5 could
    // end up as 57 instead of 7.
    row->edtValue->selectAll();
    QTest::keyClicks(row->edtValue, QStringLiteral("7"));
    const int64_t typed = CEditApplication::ValueOfNumberText(tolerance, QStringLiteral("7"));
    // If the register already held the typed value, the check after the click would pass even with
    // nothing applied.
    ASSERT_NE(typed, before);
    // Proves that typing alone has not written the register, so the change seen later comes from
    // the button click.
    ASSERT_EQ(RL::GetValue(tolerance), before);

    QTest::mouseClick(programs->tools->btnRASTool, Qt::LeftButton);
    EXPECT_EQ(RL::GetValue(tolerance), typed);
    EXPECT_EQ(m_form->ScreenState(), CToolBarLayout::kStateRampSoak);
}

TEST_F(ListPageToolsInScreenTest, TheEditModulesButtonOfARackOpensTheModuleEdit)
{
    TFrameConfigurationScreen* screen = OpenOffline(QStringLiteral("KR800"));
    ASSERT_NE(screen, nullptr);
    // Any list page with tools will do here, so the current page is taken without searching for a
    // screen identifier.
    screen->SelectConfigPage(TFrameConfigurationScreen::kCyclesPage);
    TFrameListConfiguration* page = screen->CurrentListPage();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->tools, nullptr);
    ASSERT_TRUE(page->tools->btnEditModules->isVisibleTo(page));
    EXPECT_EQ(page->tools->btnEditModules->text(), CTranslationController::GetText(3879));

    // The answer is set up before the click, so it is ready when the dialog opens. The returned
    // object is kept to check afterwards that a dialog was answered and which one it was.
    const auto window = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("btnProceed"))});
    QTest::mouseClick(page->tools->btnEditModules, Qt::LeftButton);
    EXPECT_TRUE(window->Finished());
    EXPECT_EQ(window->DialogObjectName(), QStringLiteral("TFExternalModules"));
}

TEST_F(ListPageToolsInScreenTest, TheFaceplatePreviewsWhatTheRowShowsAndLeavesTheCache)
{
    TFrameConfigurationScreen* screen = OpenOffline(QStringLiteral("KC480"));
    ASSERT_NE(screen, nullptr);
    TFrameListConfiguration* programs = ShowPage(*screen, QStringLiteral("SCR_PROGRAMS"));
    ASSERT_NE(programs, nullptr);
    const QString tolerance = QStringLiteral("HR_PROG_TOLERANCE");
    TFrameRegisterList* row = RowOf(*programs, tolerance);
    ASSERT_NE(row, nullptr);
    QLabel* lower = programs->tools->faceplateLowerLabel;
    ASSERT_NE(lower, nullptr);
    const int64_t before = RL::GetValue(tolerance);

    row->edtValue->setFocus();
    row->edtValue->selectAll();
    // Sent as two key presses, so the row passes through 1 before reaching 12. Only the final
    // preview is compared.
    QTest::keyClicks(row->edtValue, QStringLiteral("12"));
    // Each typed number is previewed as the device would show it; the cache keeps its value.
    RL::SetValue(tolerance, CEditApplication::ValueOfNumberText(tolerance, QStringLiteral("12")));
    // The expected text is obtained by writing the value for 12 to the register briefly, reading
    // its display text and then putting the starting value back. The read has to stay between the
    // two writes.
    const QString expected = RL::GetDisplayText(tolerance, false, false);
    RL::SetValue(tolerance, before);
    EXPECT_EQ(lower->text(), expected);
    EXPECT_EQ(RL::GetValue(tolerance), before);
    // The upper label is optional and its check is skipped when absent, while the lower label is
    // required above.
    if (programs->tools->faceplateUpperLabel != nullptr) {
        EXPECT_EQ(programs->tools->faceplateUpperLabel->text(), row->lblMnemonic->text());
    }
}
