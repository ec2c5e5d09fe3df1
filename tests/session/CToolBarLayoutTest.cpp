/*
 * Compares the toolbar layout computed for a program state with a table of expected results. Each
 * row of the table becomes one run of the parameterized test, which passes the row's state and two
 * option values to LayoutFor and checks every field of the returned layout. A separate test
 * without parameters checks the panel lists against each other, so that a name in the switched
 * list is also found on one side of the toolbar.
 */
#include "session/CToolBarLayout.h"

#include <gtest/gtest.h>

namespace {
// The rows are filled by position: a name, then the three inputs of LayoutFor, then the expected
// layout. A field added in the middle shifts the values of every row.
struct TLayoutCase
{
    const char* name;
    int state;
    bool changeModelAvailable;
    int firmwareUpdateAllowed;
    bool buttons;
    bool iniButtons;
    bool deviceInformation;
    bool search;
    int title;
    // Compared as a whole list, so the order of the names counts as well as their presence.
    QStringList panels;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TLayoutCase. A failure then prints the row's name.
void PrintTo(const TLayoutCase& row, std::ostream* out) { *out << row.name; }

// Must stay above kLayoutCases, whose rows copy it while the file's constants are initialized in
// order of definition.
const QStringList kConfigurationPanels = {"pnlBtnConfigReport", "pnlBtnSendBatch", "pnlBtnSendDevice",
                                          "pnlBtnSaveFile",     "pnlBtnSendKarvo", "pnlBtnManual"};

// Home, Unused and Monitoring pass true and 1 yet expect neither pnlBtnChangeModel nor
// pnlBtnFirmwareUpdate; the rows that expect those panels are both of state 4.
const TLayoutCase kLayoutCases[] = {
    {"Home", 0, true, 1, false, true, false, false, 0, {}},
    {"Scan", 1, false, 0, true, false, true, true, 79, {"pnlBtnRestartScan"}},
    {"ModelSelection", 2, false, 0, true, false, true, true, 0, {"pnlBtnSelectNewDevice"}},
    {"Unused", 3, true, 1, false, false, false, false, 0, {}},
    {"Configuration", 4, false, 0, true, false, true, false, 0, kConfigurationPanels},
    {"ConfigurationConvert", 4, true, 0, true, false, true, false, 0,
     kConfigurationPanels + QStringList{"pnlBtnChangeModel"}},
    {"ConfigurationFirmware", 4, false, 2, true, false, true, false, 0,
     kConfigurationPanels + QStringList{"pnlBtnFirmwareUpdate"}},
    {"RampSoak",
     5,
     false,
     0,
     true,
     false,
     true,
     false,
     0,
     {"pnlBtnApplyRAS", "pnlBtnResetRAS", "pnlBtnRASModel", "pnlBtnSendKarvo", "pnlBtnManual"}},
    {"Monitoring", 6, true, 1, true, false, true, false, 0, {"pnlBtnLog", "pnlBtnManual"}},
};

class CToolBarLayoutTest : public ::testing::TestWithParam<TLayoutCase>
{
};

TEST_P(CToolBarLayoutTest, ShowsThePanelsOfTheState)
{
    const TLayoutCase& row = GetParam();
    const CToolBarLayout::Layout layout =
        CToolBarLayout::LayoutFor(row.state, row.changeModelAvailable, row.firmwareUpdateAllowed);
    EXPECT_EQ(layout.buttonsShown, row.buttons);
    EXPECT_EQ(layout.iniButtonsShown, row.iniButtons);
    EXPECT_EQ(layout.deviceInformationShown, row.deviceInformation);
    EXPECT_EQ(layout.searchShown, row.search);
    EXPECT_EQ(layout.deviceInformationText, row.title);
    EXPECT_EQ(layout.shownPanels, row.panels);
    // Every panel a state shows is one the layout hides first, so states never leave panels behind.
    for (const QString& panel : layout.shownPanels) {
        EXPECT_TRUE(CToolBarLayout::SwitchedPanels().contains(panel)) << panel.toStdString();
    }
}

// The row's name becomes the end of the test's name, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(States, CToolBarLayoutTest, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CToolBarLayoutPanelsTest, EverySwitchedPanelIsOnTheToolBar)
{
    const QStringList all = CToolBarLayout::LeftPanels() + CToolBarLayout::RightPanels();
    for (const QString& panel : CToolBarLayout::SwitchedPanels()) {
        EXPECT_TRUE(all.contains(panel)) << panel.toStdString();
    }
    // Home and Back stay out of the switched list, so hiding the switched panels does not touch
    // them.
    EXPECT_FALSE(CToolBarLayout::SwitchedPanels().contains(QStringLiteral("pnlBtnHome")));
    EXPECT_FALSE(CToolBarLayout::SwitchedPanels().contains(QStringLiteral("pnlBtnBack")));
}
} // namespace
