// The configuration screen built for each shipped sample device: its pages follow the interface
// description, every shown register gets the row and editor its description calls for, the pages
// switch through the tab buttons, and the catalogue's lists stay as they were.
#include "support/TextPrinter.h"

#include "ui/editor/TFrameConfigurationScreen.h"

#include <functional>

#include <QtCore/QSet>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include "ConfigurationFixture.h"
#include "ShownRows.h"
#include "logic/CConstraintChecks.h"
#include "logic/COptionLists.h"
#include "logic/CRegisterLookup.h"
#include "logic/CValueToText.h"
#include "services/CTranslationController.h"
#include "support/DialogAnswer.h"
#include "ui/pages/CRegisterRows.h"
#include "ui/pages/TFrameCyclesConfiguration.h"
#include "ui/pages/TFrameListConfiguration.h"
#include "ui/pages/TFrameRegisterList.h"
#include "ui/pages/TFrameResourcesConfiguration.h"

using namespace ConfigurationTest;
namespace RL = CRegistersLogicController;

namespace {
// Upper bound for each wait, in milliseconds. QTest::qWaitFor runs the event loop while it waits
// and returns as soon as its condition holds, so only a build that never finishes costs the whole
// minute.
constexpr int kBuildTimeoutMs = 60000;

/// A screen built for the current device as the main window builds it.
std::unique_ptr<TFrameConfigurationScreen> BuildScreen(bool offline, const QStringList& variantScreens = {})
{
    // The screen is shown because several tests ask isVisible(), which stays false while a parent
    // window is hidden. The list pages may still be unfinished on return, so callers wait for
    // AreListPagesBuilt() before they read rows.
    auto screen = std::make_unique<TFrameConfigurationScreen>(nullptr, variantScreens, offline);
    screen->LoadDevice();
    screen->SetPageEventsEnabled(true);
    screen->resize(1135, 600);
    screen->show();
    return screen;
}

/// The identifiers of a register list.
QStringList Names(const SharedList<RegisterIdentification>& list)
{
    // Keeps the list's order, which the callers rely on when they compare positions. The list
    // pointer is dereferenced at once, so it must not be null; an empty list gives an empty
    // result.
    QStringList names;
    for (const auto& entry : std::as_const(*list)) {
        names.append(entry->GetUniqueIdentifier());
    }
    return names;
}

/// What a row must show for its register: its editor kind and its value from the value cache.
void ExpectRowShowsRegister(const TFrameRegisterList& row)
{
    // Works out the expected look from the register's description and options, then takes one of
    // three paths: option list, hour editor or plain text editor. A failed ASSERT leaves only this
    // function, so the caller goes on with the next row.
    const QString id = row.registerId;
    SCOPED_TRACE(id.toStdString());
    const auto reg = RL::FindRegister(id);
    const SharedStringList options = RL::GetOptionList(id, true);
    const CRegisterRows::TRowSettings settings = CRegisterRows::ChooseRowSettings(
        *reg, !options->isEmpty(), CRegisterRows::IsSecretRegister(id, reg->GetInformation()));
    EXPECT_EQ(row.lblMnemonic->text(), reg->GetInformation()->GetMnemonic());
    EXPECT_EQ(row.lblName->text(),
              CTranslationController::Translate(reg->GetInformation()->GetExpandedName()));
    if (settings.hasOptions) {
        // isVisibleTo(&row) tells whether the editor would show if the row did, so the answer does
        // not depend on the row's parents being on screen.
        ASSERT_TRUE(row.cbbTeste->isVisibleTo(&row));
        EXPECT_FALSE(row.edtValue->isVisibleTo(&row));
        EXPECT_EQ(row.cbbTeste->count(), options->size());
        const int index = CRegisterRows::OptionIndexOfText(RL::GetDisplayText(id, false, true));
        // A display text may give an index outside the option range. The expected index is then
        // not checked, but the two checks below still hold: the applied index and the label must
        // agree with whatever the box has selected.
        if (CRegisterRows::IsOptionIndexInRange(index)) {
            EXPECT_EQ(row.cbbTeste->currentIndex(), index);
        }
        EXPECT_EQ(row.appliedIndex, row.cbbTeste->currentIndex());
        EXPECT_EQ(row.pnlCbb->text(), row.cbbTeste->currentText());
        return;
    }
    EXPECT_FALSE(row.cbbTeste->isVisibleTo(&row));
    const QString text = CTranslationController::Translate(RL::GetDisplayText(id, false, false));
    // For an hour register only the choice of editor is checked; its text is not compared.
    if (settings.valueType == CRegisterRows::kValueHour) {
        ASSERT_TRUE(row.edtTime->isVisibleTo(&row));
        EXPECT_FALSE(row.edtValue->isVisibleTo(&row));
        return;
    }
    ASSERT_TRUE(row.edtValue->isVisibleTo(&row));
    EXPECT_EQ(row.imgPassword->isVisibleTo(&row), settings.hideText);
    EXPECT_EQ(row.edtValue->echoMode() == QLineEdit::Password, settings.hideText);
    EXPECT_EQ(row.btnSearch->isVisibleTo(&row), settings.file);
    // An IPv4 value has its own fixed typing limit, which replaces the length from the row
    // settings.
    EXPECT_EQ(row.TypingLimit(), settings.valueType == CRegisterRows::kValueIpv4 ? CRegisterRows::kIpv4MaxLength
                                                                                 : settings.maxLength);
    // A file row is checked for its search button above, but not for its text or its read-only
    // state.
    if (!settings.file) {
        EXPECT_EQ(row.edtValue->text(), text) << "the whole value, whatever the typing limit";
        EXPECT_EQ(row.edtValue->isReadOnly(), !RL::IsWritable(id));
    }
}

// Selects the configuration page, then each visible tab in turn, and compares the page's rows with
// the registers displayable at that moment. One index k serves the pager's pages, the list pages
// and the tab buttons, so the three must stay in the same order.
void ExpectPagesShowTheirRegisters(TFrameConfigurationScreen& screen, TFrameScreenPager& pager,
                                   int configPage)
{
    screen.SelectConfigPage(configPage);
    for (int k = 0; k < pager.listPages.size(); ++k) {
        SCOPED_TRACE(k);
        // A hidden tab cannot be the current one for a user, so its page is passed over.
        if (!pager.Page(k).tabVisible) {
            continue;
        }
        screen.tabPagerButtons->setCurrentIndex(k);
        TFrameListConfiguration* page = pager.listPages.at(k);
        // DisplayableBasicRegisters() is static and is told nothing about the page, so the screen
        // must first have switched to this one. Without this check the rows could be compared with
        // another page's registers.
        ASSERT_EQ(screen.CurrentListPage(), page);
        const QString type = page->customProperties.GetCustomScreenType();
        // Pages of these two types are only checked for becoming current; their rows are not
        // compared with the register list.
        if (type == QLatin1String("MQTTCHANNELS") || type == QLatin1String("RTS")) {
            continue;
        }
        const QStringList shown = Names(TFrameConfigurationScreen::DisplayableBasicRegisters());
        ASSERT_EQ(page->RowCount(), shown.size());
        for (int i = 0; i < page->RowCount(); ++i) {
            // Rows follow the list one to one: row 0 shows the first register and is named
            // Frame_Register_0. The size check above keeps shown.at(i) in range.
            EXPECT_EQ(page->Row(i)->registerId, shown.at(i));
            EXPECT_EQ(page->Row(i)->objectName(), QStringLiteral("Frame_Register_%1").arg(i));
            ExpectRowShowsRegister(*page->Row(i));
        }
    }
}
} // namespace

// The parameter is a model name. Each TEST_P below runs once for each model that ShippedModels()
// returns.
class ShippedScreenTest : public ConfigurationFixture, public ::testing::WithParamInterface<QString>
{
};

TEST_P(ShippedScreenTest, PagesFollowTheInterfaceDescription)
{
    ASSERT_TRUE(UseDevice(GetParam()));
    const auto screen = BuildScreen(true);
    const InterfaceStructure ui =
        CDescriptionsController::GetInterfaceStructure(CConfigurationController::GetCurrentDevice());
    const auto categories = ui.GetCategories();
    ASSERT_EQ(screen->Tabs().size(), static_cast<size_t>(categories->size()));
    EXPECT_EQ(screen->BasicConfiguration->text(), screen->Tabs().at(0).caption);
    // Finished pages and register presence are reported separately, so both are awaited before any
    // row is compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->AreListPagesBuilt(); }, kBuildTimeoutMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->IsRegisterPresenceReady(); }, kBuildTimeoutMs));
    // Category 2 holds the cycle screens and category 1 the resource screens. A device with two
    // categories therefore skips this block and runs only the next one.
    if (categories->size() > 2) {
        const int screens = static_cast<int>(categories->at(2)->GetScreens()->size());
        // Cycles may end up with fewer pages than the description has screens, whereas resources
        // below must match their number exactly.
        EXPECT_LE(screen->CyclesPage()->listPages.size(), screens);
        ExpectPagesShowTheirRegisters(*screen, *screen->CyclesPage(), TFrameConfigurationScreen::kCyclesPage);
    }
    if (categories->size() > 1) {
        EXPECT_EQ(screen->ResourcesPage()->listPages.size(), categories->at(1)->GetScreens()->size());
        EXPECT_EQ(screen->ResourceScreenIds().size(), categories->at(1)->GetScreens()->size());
        ExpectPagesShowTheirRegisters(*screen, *screen->ResourcesPage(),
                                      TFrameConfigurationScreen::kResourcesPage);
    }
}

TEST_P(ShippedScreenTest, CatalogueListsStayAsTheyWere)
{
    ASSERT_TRUE(UseDevice(GetParam()));
    const InterfaceStructure ui =
        CDescriptionsController::GetInterfaceStructure(CConfigurationController::GetCurrentDevice());
    // The identifiers are copied out as strings, so a later change to the shared lists cannot
    // alter this record.
    QList<QStringList> before;
    for (const auto& category : std::as_const(*ui.GetCategories())) {
        for (const auto& interfaceScreen : std::as_const(*category->GetScreens())) {
            before.append(Names(interfaceScreen->GetRegisters()));
        }
    }
    {
        // The inner block destroys the screen before the lists are read again, so changes made
        // while building, switching pages, leaving or destroying it would all show up.
        const auto screen = BuildScreen(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->AreListPagesBuilt(); }, kBuildTimeoutMs));
        screen->SelectConfigPage(TFrameConfigurationScreen::kResourcesPage);
        screen->SelectConfigPage(TFrameConfigurationScreen::kCyclesPage);
        screen->FrameExit();
    }
    QList<QStringList> after;
    for (const auto& category : std::as_const(*ui.GetCategories())) {
        for (const auto& interfaceScreen : std::as_const(*category->GetScreens())) {
            after.append(Names(interfaceScreen->GetRegisters()));
        }
    }
    // Compares names and order, screen by screen: a register added, removed or moved within a list
    // fails the test.
    EXPECT_EQ(after, before);
}

TEST_P(ShippedScreenTest, EveryRegisterWithOptionsIsChosenFromTheirWholeTexts)
{
    ASSERT_TRUE(UseDevice(GetParam()));
    // The description gives each enumeration for both directions: texts to choose, values to keep.
    const Device device = CConfigurationController::GetCurrentDevice();
    // The lists are compared by content through the dereferenced pointers. Registers without
    // options pass as well, provided both directions are empty.
    for (const auto& reg : std::as_const(*device.GetDeviceRegisters().GetRegisters())) {
        const QString id = reg->GetInformation()->GetUniqueIdentifier();
        EXPECT_EQ(*RL::GetOptionList(id, true), *RL::GetOptionList(id, false)) << id.toStdString();
    }

    const auto screen = BuildScreen(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->AreListPagesBuilt(); }, kBuildTimeoutMs));
    int optionRows = 0;
    // The ASSERT inside the lambda returns from the lambda only, so one bad row does not stop the
    // check of the others.
    ForEachShownRow(*screen, [&](TFrameRegisterList& row) {
        const SharedStringList options = RL::GetOptionList(row.registerId, false);
        if (options->isEmpty()) {
            return;
        }
        SCOPED_TRACE(row.registerId.toStdString());
        ++optionRows;
        ASSERT_TRUE(row.cbbTeste->isVisible());
        EXPECT_FALSE(row.edtValue->isVisibleTo(&row));
        EXPECT_FALSE(row.cbbTeste->isEditable());
        QStringList texts;
        for (int i = 0; i < row.cbbTeste->count(); ++i) {
            texts.append(row.cbbTeste->itemText(i));
        }
        QStringList expected;
        // The box must hold the translated options in the order of the list, because an option is
        // identified by its index.
        for (const QString& option : std::as_const(*options)) {
            expected.append(CTranslationController::Translate(option));
        }
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(row.pnlCbb->text(), row.cbbTeste->currentText());

        // A non-editable QComboBox normally selects by typed letters and by the arrow keys. Both
        // are sent here, and neither the index nor the label beside it may move.
        const int before = row.cbbTeste->currentIndex();
        row.cbbTeste->setFocus();
        QTest::keyClicks(row.cbbTeste, QStringLiteral("Pt100"));
        QTest::keyClick(row.cbbTeste, Qt::Key_Down);
        EXPECT_EQ(row.cbbTeste->currentIndex(), before) << "the keyboard does not choose";
        EXPECT_EQ(row.pnlCbb->text(), row.cbbTeste->currentText());
    });
    // Without this count the test would pass on a screen where the lambda never met a row with
    // options.
    EXPECT_GT(optionRows, 0);
}

TEST_P(ShippedScreenTest, NoTwoRowsOfAPageLookAlike)
{
    ASSERT_TRUE(UseDevice(GetParam()));
    const auto screen = BuildScreen(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->AreListPagesBuilt(); }, kBuildTimeoutMs));
    ForEachShownPage(*screen, [](TFrameListConfiguration& page) {
        // The set is created anew for each page, so the same look on two different pages is
        // allowed.
        QSet<QString> seen;
        for (int i = 0; i < page.RowCount(); ++i) {
            const TFrameRegisterList& row = *page.Row(i);
            if (!row.isVisibleTo(&page)) {
                continue;
            }
            // What the user tells a row by: its mnemonic, its slot mark and its name.
            const QString looks =
                (row.pnlMnemonic->isVisibleTo(&row) ? row.lblMnemonic->text() : QString()) + u'|' +
                (row.lblSlot->isVisibleTo(&row) ? row.lblSlot->text() : QString()) + u'|' + row.lblName->text();
            EXPECT_FALSE(seen.contains(looks)) << page.objectName().toStdString() << ": " << looks.toStdString();
            seen.insert(looks);
        }
        return true;
    });
}

// The device password on a page is masked like a hidden text until the user asks to see it; the value
// itself is whole behind the mask.
TEST_P(ShippedScreenTest, TheDevicePasswordIsShownMaskedUntilTheEyeIsClicked)
{
    ASSERT_TRUE(UseDevice(GetParam()));
    // This is the identifier of the password register, not the password itself; the value is set
    // under it below.
    const QString password = CConfigurationController::GetCurrentDevice()
                                 .GetDeviceRegisters()
                                 .GetProtectionRegisters()
                                 .GetPersonalization();
    ASSERT_FALSE(password.isEmpty());
    // Set before the screen is built, so that the rows are filled with a known value.
    RL::SetValue(password, 4321);
    const auto screen = BuildScreen(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->AreListPagesBuilt(); }, kBuildTimeoutMs));
    int rows = 0;
    ForEachShownRow(*screen, [&](TFrameRegisterList& row) {
        if (row.registerId != password) {
            return;
        }
        ++rows;
        EXPECT_EQ(row.edtValue->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(row.imgPassword->isVisibleTo(&row));
        // text() returns the real content and displayText() what is drawn, so the pair proves that
        // the mask changes the display and not the value.
        EXPECT_EQ(row.edtValue->text(), QStringLiteral("4321"));
        EXPECT_NE(row.edtValue->displayText(), QStringLiteral("4321"));
        // The first click reveals the text and the second masks it again, so the button works as a
        // toggle.
        row.imgPassword->click();
        EXPECT_EQ(row.edtValue->echoMode(), QLineEdit::Normal);
        row.imgPassword->click();
        EXPECT_EQ(row.edtValue->echoMode(), QLineEdit::Password);
    });
    // Every device shows its password on its information page; an expansion module's only password is
    // its session password, which no page shows.
    const bool module = GetParam().startsWith(QLatin1String("KM"));
    // Compares two truth values: a model whose name starts with KM must have no such row, any
    // other at least one. The checks in the lambda alone would pass if no row matched.
    EXPECT_EQ(rows > 0, !module);
}

// The model name becomes the last part of the test name, so it must be unique and, by GoogleTest's
// rules, hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Samples, ShippedScreenTest, ::testing::ValuesIn(ShippedModels()),
                         [](const auto& row) { return row.param.toStdString(); });

// For tests that name their own model. The parameterised fixture above cannot serve them, since
// TEST_F supplies no parameter.
class TFrameConfigurationScreenTest : public ConfigurationFixture
{
};

TEST_F(TFrameConfigurationScreenTest, OfflineRefillGivesRegistersWithoutValueTheirDefaults)
{
    ASSERT_TRUE(UseDevice(QStringLiteral("KC480"), false));
    const auto screen = BuildScreen(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->AreListPagesBuilt(); }, kBuildTimeoutMs));
    screen->SelectConfigPage(TFrameConfigurationScreen::kResourcesPage);
    const auto shown = TFrameConfigurationScreen::DisplayableBasicRegisters();
    ASSERT_FALSE(shown->isEmpty());
    for (const auto& entry : std::as_const(*shown)) {
        const QString id = entry->GetUniqueIdentifier();
        const auto information = RL::FindRegister(id)->GetInformation();
        bool ok = false;
        // ok stays false for an empty default or one that is not a whole number, such as "2.5".
        // Those registers are skipped, as are the ones that are not physical.
        const qint64 defaultValue = information->GetDefaultValue().toLongLong(&ok);
        if (ok && information->IsPhysical()) {
            EXPECT_EQ(RL::GetValue(id), defaultValue) << id.toStdString();
        }
    }
}

TEST_F(TFrameConfigurationScreenTest, ValuesLongerThanTheTypingLimitShowWhole)
{
    ASSERT_TRUE(UseDevice(QStringLiteral("KC480")));
    // The serial number's digits come from both registers: nine of them, in a row that takes four typed.
    RL::SetValue(QStringLiteral("HR_SERIAL_HI"), 30541);
    RL::SetValue(QStringLiteral("HR_SERIAL_LO"), 9896);
    const auto screen = BuildScreen(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->AreListPagesBuilt(); }, kBuildTimeoutMs));
    int seen = 0;
    ForEachShownRow(*screen, [&](TFrameRegisterList& row) {
        if (row.registerId == QLatin1String("VR_SERIAL")) {
            ++seen;
            // Checks both sides of the rule: the limit stays 4 for typing, yet the nine digits set
            // by the program are not cut.
            EXPECT_EQ(row.TypingLimit(), 4);
            EXPECT_EQ(row.edtValue->text(), QStringLiteral("305419896"));
        }
    });
    EXPECT_GT(seen, 0);
}

TEST_F(TFrameConfigurationScreenTest, TabButtonsMirrorThePagerAndSwitchItsPage)
{
    ASSERT_TRUE(UseDevice(QStringLiteral("KC480")));
    const auto screen = BuildScreen(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->AreListPagesBuilt(); }, kBuildTimeoutMs));
    // The screen opens without tab buttons; they appear only after the click on the resources
    // button.
    EXPECT_FALSE(screen->pnlTabButtons->isVisible());
    QTest::mouseClick(screen->ResourcesConfiguration, Qt::LeftButton);
    EXPECT_EQ(screen->CurrentConfigPage(), TFrameConfigurationScreen::kResourcesPage);
    ASSERT_TRUE(screen->pnlTabButtons->isVisible());
    TFrameResourcesConfiguration* pager = screen->ResourcesPage();
    ASSERT_GE(pager->listPages.size(), 2);
    // Runs over all the pager's places and not just the built pages, so a leftover tab without a
    // page would be noticed too. The tab text need only start with the caption.
    for (int i = 0; i < TFrameScreenPager::kPageCount; ++i) {
        EXPECT_EQ(screen->tabPagerButtons->isTabVisible(i), pager->Page(i).tabVisible) << i;
        if (pager->Page(i).tabVisible) {
            EXPECT_TRUE(screen->tabPagerButtons->tabText(i).startsWith(pager->Page(i).caption));
        }
    }
    // A real click at the centre of the second tab. It must move the pager, the current list page
    // and the static current interface screen together.
    QTest::mouseClick(screen->tabPagerButtons, Qt::LeftButton, {},
                      screen->tabPagerButtons->tabRect(1).center());
    EXPECT_EQ(pager->ActivePageIndex(), 1);
    EXPECT_EQ(screen->CurrentListPage(), pager->listPages.at(1));
    EXPECT_EQ(TFrameConfigurationScreen::CurrentInterfaceScreen(), pager->listPages.at(1)->interfaceScreen);

    // Going back to the basic page must hide each tab as well as the panel that holds them.
    QTest::mouseClick(screen->BasicConfiguration, Qt::LeftButton);
    EXPECT_FALSE(screen->pnlTabButtons->isVisible());
    for (int i = 0; i < TFrameScreenPager::kPageCount; ++i) {
        EXPECT_FALSE(screen->tabPagerButtons->isTabVisible(i));
    }
}

struct TTabStripCase
{
    // Serves as the suffix of the test name and in failure output, so it must be unique and a
    // valid GoogleTest name.
    const char* name;
    const char* device;
    // One of the screen's page constants, passed unchanged to SelectConfigPage.
    int page;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TTabStripCase& row, std::ostream* os) { *os << row.name; }
const TTabStripCase kTabStripCases[] = {
    {"KC480Resources", "KC480", TFrameConfigurationScreen::kResourcesPage},
    {"KL400Cycles", "KL400", TFrameConfigurationScreen::kCyclesPage},
    {"KM8DICycles", "KM8DI", TFrameConfigurationScreen::kCyclesPage},
};

class TabStripTest : public ConfigurationFixture, public ::testing::WithParamInterface<TTabStripCase>
{
};

TEST_P(TabStripTest, TabsSpanTheRegisterTableAndStopBeforeTheRightColumn)
{
    ASSERT_TRUE(UseDevice(QString::fromLatin1(GetParam().device)));
    const auto screen = BuildScreen(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->AreListPagesBuilt(); }, kBuildTimeoutMs));
    screen->SelectConfigPage(GetParam().page);
    // Lets pending layout events run after the page switch; positions read before that could be
    // out of date.
    QCoreApplication::processEvents();
    TFrameListConfiguration* page = screen->CurrentListPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->pnlRight->isVisible());
    // All positions are mapped to the screen's coordinates, because the page and the tab bar have
    // different parents. The table ends where the right column begins, less the spacing between
    // the columns.
    const int tableRight =
        page->pnlRight->mapTo(screen.get(), QPoint(0, 0)).x() - TFrameListConfiguration::kColumnSpacing;
    const int tableLeft = page->mapTo(screen.get(), QPoint(0, 0)).x();
    // Only visible tabs count, since the strip's edges are those of the first and last visible
    // ones. -1 means none found yet, and the check after the loop stops the test before tabRect is
    // asked for such an index.
    int first = -1;
    int last = -1;
    int visible = 0;
    for (int i = 0; i < screen->tabPagerButtons->count(); ++i) {
        if (screen->tabPagerButtons->isTabVisible(i)) {
            first = first < 0 ? i : first;
            last = i;
            ++visible;
        }
    }
    ASSERT_GE(visible, 1);
    const QRect firstTab = screen->tabPagerButtons->tabRect(first);
    const QRect lastTab = screen->tabPagerButtons->tabRect(last);
    const int stripLeft = screen->tabPagerButtons->mapTo(screen.get(), firstTab.topLeft()).x();
    // QRect's right edge is its last pixel inside, so stripRight still belongs to the tab.
    const int stripRight = screen->tabPagerButtons->mapTo(screen.get(), lastTab.topRight()).x();
    EXPECT_LE(stripRight, tableRight);
    // The tabs share the table's width: what is left over is the rounding of the division.
    EXPECT_GE(stripRight, tableRight - 8 * visible) << visible << " tabs";
    EXPECT_LE(std::abs(stripLeft - tableLeft), 2);
}

INSTANTIATE_TEST_SUITE_P(Shipped, TabStripTest, ::testing::ValuesIn(kTabStripCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(TFrameConfigurationScreenTest, ButtonsDoNothingBeforePageEventsAreEnabled)
{
    ASSERT_TRUE(UseDevice(QStringLiteral("KC480")));
    // Built by hand because BuildScreen would enable the page events, the very step this test
    // leaves out.
    auto screen = std::make_unique<TFrameConfigurationScreen>(nullptr, QStringList(), true);
    screen->LoadDevice();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->AreListPagesBuilt(); }, kBuildTimeoutMs));
    screen->SelectConfigPage(TFrameConfigurationScreen::kResourcesPage);
    TFrameListConfiguration* before = screen->CurrentListPage();
    // Calls the tab handler directly. With page events still off, both the current page and the
    // pager's index must stay on the first page.
    screen->tabButtonShow(1);
    EXPECT_EQ(screen->CurrentListPage(), before);
    EXPECT_EQ(screen->ResourcesPage()->ActivePageIndex(), 0);
}

TEST_F(TFrameConfigurationScreenTest, HardwareVariantShowsOnlyItsScreensInOrder)
{
    ASSERT_TRUE(UseDevice(QStringLiteral("KC480")));
    const InterfaceStructure ui =
        CDescriptionsController::GetInterfaceStructure(CConfigurationController::GetCurrentDevice());
    const auto resources = ui.GetCategories()->at(1)->GetScreens();
    ASSERT_GE(resources->size(), 3);
    const QString first = resources->at(0)->GetScreenInformation().GetUniqueIdentifier();
    const QString third = resources->at(2)->GetScreenInformation().GetUniqueIdentifier();
    // The second screen is left out on purpose: a pager that merely took the first two screens
    // would fail the check of page 1.
    const auto screen = BuildScreen(true, {first, third});
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->AreListPagesBuilt(); }, kBuildTimeoutMs));
    TFrameResourcesConfiguration* pager = screen->ResourcesPage();
    ASSERT_EQ(pager->listPages.size(), 2);
    EXPECT_EQ(pager->listPages.at(0)->interfaceScreen, resources->at(0));
    EXPECT_EQ(pager->listPages.at(1)->interfaceScreen, resources->at(2));
    EXPECT_TRUE(pager->Page(1).tabVisible);
    EXPECT_FALSE(pager->Page(2).tabVisible);
    // Pages are numbered by their place in the pager, not in the catalogue: the third catalogue
    // screen becomes page 1 and is named Frame_Resource_1.
    EXPECT_EQ(pager->listPages.at(1)->objectName(), QStringLiteral("Frame_Resource_1"));
}

TEST_F(TFrameConfigurationScreenTest, StopWorkersTwiceChangesNothing)
{
    ASSERT_TRUE(UseDevice(QStringLiteral("KC480")));
    const auto screen = BuildScreen(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->AreListPagesBuilt(); }, kBuildTimeoutMs));
    // The second call finds the workers already stopped and must simply return. The screen is
    // destroyed after that, so its destruction has to cope with stopped workers too.
    screen->StopWorkers();
    screen->StopWorkers();
    SUCCEED();
}

TEST_F(TFrameConfigurationScreenTest, PageOfADisplayRegisterAtZeroIsHidden)
{
    ASSERT_TRUE(UseDevice(QStringLiteral("KG100")));
    const auto screen = BuildScreen(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->AreListPagesBuilt(); }, kBuildTimeoutMs));
    TFrameResourcesConfiguration* pager = screen->ResourcesPage();
    // The page is found by its screen identifier, so the test does not depend on its position. -1
    // means not found and stops the test before it is used as an index.
    int wifi = -1;
    for (int k = 0; k < pager->listPages.size(); ++k) {
        if (pager->listPages.at(k)->interfaceScreen->GetScreenInformation().GetUniqueIdentifier() ==
            QLatin1String("SCR_WIFI")) {
            wifi = k;
        }
    }
    ASSERT_GE(wifi, 0);
    screen->SelectConfigPage(TFrameConfigurationScreen::kResourcesPage);
    // A value of zero hides the page, but the result is read only after UpdateTabVisibility(). The
    // pager's flag and the tab button must change together.
    RL::SetValue(QStringLiteral("HR_HTYP"), 0);
    screen->UpdateTabVisibility(false);
    EXPECT_FALSE(pager->Page(wifi).tabVisible);
    EXPECT_FALSE(screen->tabPagerButtons->isTabVisible(wifi));
    // An unknown value is not the same as zero: with the NoValue marker the page comes back.
    RL::SetValue(QStringLiteral("HR_HTYP"), RL::NoValue);
    screen->UpdateTabVisibility(false);
    EXPECT_TRUE(pager->Page(wifi).tabVisible);
    EXPECT_TRUE(screen->tabPagerButtons->isTabVisible(wifi));
}

TEST_F(TFrameConfigurationScreenTest, SnapshotPutsBackEveryValueAndTheNoValueMarker)
{
    ASSERT_TRUE(UseDevice(QStringLiteral("KC480")));
    // No device is loaded into this screen and it is never shown; saving and restoring need only
    // the list and the value cache.
    TFrameConfigurationScreen screen(nullptr, {}, true);
    const auto list = MakeSharedList<RegisterIdentification>();
    for (const QString& name : {QStringLiteral("HR_A"), QStringLiteral("HR_B"), QStringLiteral("HR_C")}) {
        list->append(std::make_shared<RegisterIdentification>(name));
    }
    RL::SetValue(QStringLiteral("HR_A"), 5);
    RL::SetValue(QStringLiteral("HR_B"), -7);
    // HR_C has not been set, so its entry is the NoValue marker. Entries carry no names, so
    // restoring needs the same list in the same order.
    const std::vector<int64_t> snapshot = screen.SaveRegisterValues(list);
    RL::SetValue(QStringLiteral("HR_A"), 1);
    RL::SetValue(QStringLiteral("HR_B"), 2);
    RL::SetValue(QStringLiteral("HR_C"), 3);
    screen.RestoreRegisterValues(list, snapshot);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_A")), 5);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_B")), -7);
    // The 3 written in between must be replaced by the marker. Skipping registers without a saved
    // value would leave it behind.
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_C")), RL::NoValue);
}

TEST_F(TFrameConfigurationScreenTest, ResultCodesWithAMessageShowItInTheScreensDialog)
{
    ASSERT_TRUE(UseDevice(QStringLiteral("KC480")));
    TFrameConfigurationScreen screen(nullptr, {}, true);
    // Codes without a message return false. No answer has been prepared at this point, so a dialog
    // opened here would have nobody to close it.
    EXPECT_FALSE(screen.ShowResultMessage(0));
    EXPECT_FALSE(screen.ShowResultMessage(9));
    QString shown;
    // The answer must be prepared before ShowResultMessage() is called, as the dialog appears
    // during that call. The first step collects the label texts, the second presses the button.
    const auto answer =
        TestSupport::AnswerNextDialog({TestSupport::Inspect([&shown](QWidget* dialog) {
                                           for (const QLabel* label : dialog->findChildren<QLabel*>()) {
                                               shown += label->text() + QLatin1Char('\n');
                                           }
                                       }),
                                       TestSupport::Press(QStringLiteral("ButtonPositive"))});
    EXPECT_TRUE(screen.ShowResultMessage(7));
    // Confirms that the dialog really appeared and that the prepared steps were carried out.
    EXPECT_TRUE(answer->Finished());
    EXPECT_TRUE(shown.contains(CTranslationController::GetText(197))) << shown.toStdString();
}
