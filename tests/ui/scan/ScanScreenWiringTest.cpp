// The pieces the scan screen reaches from its pages, driven as a person does: the plus tile opens the
// network editor, answered by the dialog helper, and the network applied there is scanned against
// devsim; the group bar switches the page between the networks of its groups and the group menu of a
// tile puts the device into a group.

#include <functional>

#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTabBar>

#include <gtest/gtest.h>

#include "ScanScreenFixture.h"
#include "services/CFilesController.h"
#include "services/IniFile.h"
#include "services/CTranslationController.h"
#include "support/DialogAnswer.h"
#include "ui/connections/TGroupBar.h"
#include "ui/connections/TGroupMenu.h"

using TestSupport::AnswerNextDialog;
using TestSupport::Press;
using TestSupport::Type;

namespace {
// Drives a scan screen built by the inherited fixture and checks the outcome on its tiles, in its
// device and network lists and in the ini files behind them. A test serves a simulated device
// where it needs one, makes the screen, then acts through tile presses, tabs or dialog steps.
// Dialog answers are queued before the press that opens the dialog, because that press returns
// only after the dialog closed. Worker results arrive later, so lists and tiles are polled with
// WaitUntil before they are read in detail. The cases that close the group menu share one
// parameterised test built on the group fixture.
constexpr int kTcp = TFrameDeviceScanScreen::kTcp;

class ScanScreenEditorTest : public ScanScreenFixture
{
protected:
    void TearDown() override
    {
        // Drops answers still waiting when a test failed before its dialog opened, so that they
        // cannot act on a dialog of a later test.
        TestSupport::CancelDialogAnswers();
        ScanScreenFixture::TearDown();
    }

    /// Clicks the plus tile of the TCP/IP page once the page shows it; returns when the editor closed.
    void ClickTcpPlusTile()
    {
        // The null check comes first because the page may have no tile yet. A failed assertion
        // here leaves only this helper; the caller notices through its own check that the editor
        // finished.
        ASSERT_TRUE(WaitUntil([&] { return Tile(kTcp, 0) != nullptr && Tile(kTcp, 0)->IsPlusTile(); }));
        Tile(kTcp, 0)->btnImageMouseDown(Qt::LeftButton);
    }
};

// Builds a network without the editor. Port and timeout are text, and the addresses use the form
// the editor saves: minimum 1 and maximum 3 become "1-3".
DeviceTCP TcpNetwork(uint16_t port, const QString& addresses)
{
    DeviceTCP network;
    network.ConnectionName = QStringLiteral("Loopback");
    network.Protocol = QStringLiteral("0");
    network.IpUrl = QStringLiteral("127.0.0.1");
    network.Port = QString::number(port);
    network.ModbusAddress = addresses;
    network.ConnectionType = QStringLiteral("1");
    network.Timeout = QStringLiteral("300");
    return network;
}

// Adds groups to the fixture's screen. Tab 0 of the bar is the tab without a group, so a group's
// menu index is one less than its tab index.
class ScanScreenGroupTest : public ScanScreenFixture
{
protected:
    /// The screen with the named groups read into its bar.
    void MakeScreenWithGroups(const QStringList& names)
    {
        // The screen comes first because the path of the groups file is derived from its devices
        // path.
        MakeScreen();
        for (const QString& name : names) {
            // section() with 0 and -2 cuts off the last path part, so "/tmp/a/devices.ini" gives
            // "/tmp/a" and the groups land in "/tmp/a/Groups.ini", beside the devices file.
            ASSERT_EQ(
                CFilesController::AddGroup(name, screen->TcpDevicesPath().section(QLatin1Char('/'), 0, -2) +
                                                     QStringLiteral("/Groups.ini")),
                0);
        }
        // The names were written to the file after the screen was made, so it has to read them
        // now.
        screen->LoadGroups();
    }

    // Finds the tab bar by its object name; a renamed widget would give null here.
    QTabBar* GroupTabs() const
    {
        return screen->GroupBar()->findChild<QTabBar*>(QStringLiteral("tabPagerGroups"));
    }

    /// The TCP/IP page with one remembered device's tile (served at address 1) and its group menu open.
    void OpenMenuOnRememberedTile(const QStringList& groups)
    {
        SimLink& link = Serve(kc480, 1, SimLink::Medium::ModbusTcp);
        MakeScreenWithGroups(groups);
        ShowRememberedKc480(link, QStringLiteral("Bench"));
        // A failed ASSERT in a helper returns from that helper only. Without this check the next
        // line could use a tile that was never made.
        ASSERT_FALSE(HasFatalFailure());
        // Tile 0 is the plus tile, so the remembered device stands at index 1.
        Tile(kTcp, 1)->btnImageMouseDown(Qt::RightButton);
    }
};
} // namespace

TEST_F(ScanScreenEditorTest, NetworkAppliedFromThePlusTileIsSavedAndScanned)
{
    // Address 2 lies inside the range 1 to 3 typed below. Three addresses are walked and one
    // answers, which gives two tiles: the plus tile and the device.
    SimLink& link = Serve(kc480, 2, SimLink::Medium::ModbusTcp);
    MakeScreen();
    screen->SetActivePage(kTcp);
    // The steps name the editor's fields by object name, and the press on Apply has to come last
    // as it ends the dialog.
    const auto editor =
        AnswerNextDialog({Type(QStringLiteral("Loopback"), QStringLiteral("edtConnectionName")),
                          Type(QStringLiteral("1"), QStringLiteral("edtScanMin")),
                          Type(QStringLiteral("3"), QStringLiteral("edtScanMax")),
                          Type(QStringLiteral("127.0.0.1"), QStringLiteral("edtEnderecoIP")),
                          Type(QString::number(link.Port()), QStringLiteral("edtPorta")),
                          Type(QStringLiteral("300"), QStringLiteral("edtTimeoutEthernet")),
                          Press(QStringLiteral("btnApply"))});
    ClickTcpPlusTile();
    ASSERT_TRUE(editor->Finished()) << editor->Errors().join(QLatin1Char('\n')).toStdString();

    // The network is stored under its name and the page's worker walks its addresses.
    const IniFile saved(screen->TcpConnectionsPath());
    EXPECT_EQ(saved.ReadString(QStringLiteral("Loopback"), QStringLiteral("ModbusAddress"), {}),
              QStringLiteral("1-3"));
    ASSERT_EQ(screen->GetTcpNetworks().size(), size_t{1});
    EXPECT_EQ(screen->GetTcpNetworks().front().ConnectionName, QStringLiteral("Loopback"));
    ASSERT_TRUE(WaitUntil([&] { return screen->Tiles(kTcp).size() == size_t{2}; }));
    // The tile can appear while address 3 is still to be asked. Waiting for the worker's end makes
    // the list checked below the final one.
    ASSERT_TRUE(WaitUntil([&] { return !screen->IsWorkerRunning(kTcp); }));
    ASSERT_EQ(screen->TcpViewList().size(), size_t{1});
    EXPECT_EQ(screen->TcpViewList().front().DeviceName, QStringLiteral("KC480"));
    EXPECT_EQ(screen->TcpViewList().front().Parameters.Address, 2);
    EXPECT_EQ(Tile(kTcp, 1)->BottomText(), QStringLiteral("Loopback"));
}

// The applied network points at the same port and address as the remembered device, so a new scan
// has to show up in the requests and not in the number of tiles.
TEST_F(ScanScreenEditorTest, SingleAddressAppliedAfterBackFromADeviceIsScannedAndShown)
{
    SimLink& link = Serve(kc480, 1, SimLink::Medium::ModbusTcp);
    MakeScreen();
    ShowRememberedKc480(link, QStringLiteral("Bench"));
    // The remembered device is opened, then Back restarts the page (as the main window does).
    QTest::mousePress(Tile(kTcp, 1)->btnImage, Qt::LeftButton);
    ASSERT_EQ(host.configurationOpened, 1);
    // The scan is stopped before the restart click, the order this test takes over for the way
    // back from an opened device.
    screen->StopScan();
    screen->btnRestartClick();
    ASSERT_TRUE(WaitUntil([&] { return screen->Tiles(kTcp).size() == size_t{2}; }));

    const auto editor = AnswerNextDialog(
        {TestSupport::Inspect([](QWidget* dialog) {
             // Switches the editor to a single address, which the next step fills in place of the
             // minimum and maximum used in the range test.
             dialog->findChild<QRadioButton*>(QStringLiteral("radioEndereco"))->click();
         }),
         Type(QStringLiteral("1"), QStringLiteral("edtEndereco")),
         Type(QStringLiteral("127.0.0.1"), QStringLiteral("edtEnderecoIP")),
         Type(QString::number(link.Port()), QStringLiteral("edtPorta")),
         Type(QStringLiteral("300"), QStringLiteral("edtTimeoutEthernet")), Press(QStringLiteral("btnApply"))});
    // Read before the editor opens, since applying the network starts the scan and a later reading
    // could already contain its requests.
    const int asked = simulators.back()->RequestCount();
    ClickTcpPlusTile();
    ASSERT_TRUE(editor->Finished()) << editor->Errors().join(QLatin1Char('\n')).toStdString();

    // Asked at once, found, and shown beside the plus tile.
    ASSERT_TRUE(WaitUntil([&] { return !screen->IsWorkerRunning(kTcp); }));
    // The device had a tile before the editor opened, so only a higher request count proves that
    // it was asked again.
    EXPECT_GT(simulators.back()->RequestCount(), asked);
    // The plus tile and one device tile: the device found at address 1 does not appear twice.
    ASSERT_EQ(screen->Tiles(kTcp).size(), size_t{2});
    EXPECT_EQ(Tile(kTcp, 1)->Title(), QStringLiteral("KC480"));
    EXPECT_TRUE(Tile(kTcp, 1)->ShowsColourPicture());
}

TEST_F(ScanScreenEditorTest, CancelAppliesNothingAndTheWorkerRunsAgain)
{
    MakeScreen();
    screen->SetActivePage(kTcp);
    const auto editor = AnswerNextDialog({Press(QStringLiteral("btnCancel"))});
    ClickTcpPlusTile();
    ASSERT_TRUE(editor->Finished());
    EXPECT_TRUE(screen->IsWorkerRunning(kTcp)) << "the tile stopped the scan; closing starts it again";
    EXPECT_TRUE(screen->GetTcpNetworks().empty());
    // No network was saved before in this test, so the missing file shows that Cancel does not
    // even write an empty one.
    EXPECT_FALSE(QFileInfo::exists(screen->TcpConnectionsPath()));
}

TEST_F(ScanScreenGroupTest, BarShowsTheGroupsOnTheNetworkPagesOnly)
{
    MakeScreenWithGroups({QStringLiteral("Plant"), QStringLiteral("Lab")});
    // mid(1) leaves out the caption of the tab without a group, whose text depends on the
    // language.
    EXPECT_EQ(screen->GroupBar()->TabCaptions().mid(1), (QStringList{"Plant", "Lab"}));
    // The menu has no entry for "no group": "Lab" is caption 2 in the bar but item 1 here.
    EXPECT_EQ(screen->GroupMenu()->Items(), (QStringList{"Plant", "Lab"}));
    screen->SetActivePage(kTcp);
    EXPECT_TRUE(screen->GroupBar()->isVisible());
    screen->SetActivePage(TFrameDeviceScanScreen::kUsb);
    EXPECT_FALSE(screen->GroupBar()->isVisible());
    // Going on from USB to another network page shows that the bar comes back after it was hidden.
    screen->SetActivePage(TFrameDeviceScanScreen::kRs485);
    EXPECT_TRUE(screen->GroupBar()->isVisible());
}

// The network is applied while tab 0, the one without a group, is current. Tab 1 is "Plant" and
// starts without a network.
TEST_F(ScanScreenGroupTest, EachGroupTabScansTheNetworkAppliedInIt)
{
    SimLink& link = Serve(kc480, 2, SimLink::Medium::ModbusTcp);
    MakeScreenWithGroups({QStringLiteral("Plant")});
    screen->SetActivePage(kTcp);
    // Ends the scan of the page so that the network is applied with no worker running;
    // StartTcpScan then begins the walk.
    screen->StopScan();
    ASSERT_TRUE(screen->ApplyTcpNetwork(0, false, TcpNetwork(link.Port(), QStringLiteral("1-3"))));
    ASSERT_TRUE(screen->StartTcpScan());
    // Both conditions are polled together, because a stopped worker alone does not show that its
    // find has reached the list.
    ASSERT_TRUE(
        WaitUntil([&] { return !screen->IsWorkerRunning(kTcp) && screen->TcpViewList().size() == 1; }));

    // The second tab has no network: its page holds only the plus tile and nothing is asked.
    GroupTabs()->setCurrentIndex(1);
    EXPECT_EQ(screen->CurrentGroup(), 1);
    ASSERT_TRUE(WaitUntil([&] { return screen->Tiles(kTcp).size() == size_t{1}; }));
    EXPECT_TRUE(Tile(kTcp, 0)->IsPlusTile());
    EXPECT_TRUE(screen->TcpViewList().empty());
    // Taken after the page was emptied, as the base for the comparison once the first tab is back.
    const int requestsInPlant = simulators.back()->RequestCount();

    // Back on the first tab its network is applied again and walked again.
    GroupTabs()->setCurrentIndex(0);
    EXPECT_EQ(screen->CurrentGroup(), 0);
    ASSERT_TRUE(
        WaitUntil([&] { return !screen->IsWorkerRunning(kTcp) && screen->TcpViewList().size() == 1; }));
    // A list refilled from memory would satisfy the wait above; the higher count shows that the
    // device was really asked again.
    EXPECT_GT(simulators.back()->RequestCount(), requestsInPlant);
    EXPECT_EQ(screen->TcpViewList().front().Parameters.Address, 2);
}

// The choice is followed to each place that keeps it: the screen's device list, the devices file
// and the rebuilt tile.
TEST_F(ScanScreenGroupTest, GroupMenuPutsTheDeviceIntoTheGroupAndItsFile)
{
    SimLink& link = Serve(kc480, 1, SimLink::Medium::ModbusTcp);
    MakeScreenWithGroups({QStringLiteral("Plant"), QStringLiteral("Lab")});
    ShowRememberedKc480(link, QStringLiteral("Bench"));

    // The plus tile has no menu; the device's tile opens it with no item checked.
    Tile(kTcp, 0)->btnImageMouseDown(Qt::RightButton);
    EXPECT_FALSE(screen->GroupMenu()->isVisible());
    Tile(kTcp, 1)->btnImageMouseDown(Qt::RightButton);
    ASSERT_TRUE(screen->GroupMenu()->isVisible());
    EXPECT_EQ(screen->GroupMenu()->CheckedItem(), -1);
    QPushButton* lab = nullptr;
    // The menu's items are push buttons, so the one to click is picked by its caption.
    for (auto* button : screen->GroupMenu()->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Lab")) {
            lab = button;
        }
    }
    ASSERT_NE(lab, nullptr);
    lab->click();

    EXPECT_FALSE(screen->GroupMenu()->isVisible());
    ASSERT_EQ(screen->ShownTcpDevices().size(), size_t{1});
    EXPECT_EQ(screen->ShownTcpDevices().front().Group, QStringLiteral("Lab"));
    // Reads the file afresh, so the check does not depend on what the screen holds in memory.
    const std::vector<DeviceTCP> stored =
        CFilesController::ReadTCPDevices(screen->TcpDevicesPath(), descriptions);
    ASSERT_EQ(stored.size(), size_t{1});
    EXPECT_EQ(stored.front().Group, QStringLiteral("Lab"));
    // Polled because the tiles may be built anew after the group changed; tile 1 is looked up
    // again afterwards and no earlier pointer is kept.
    ASSERT_TRUE(WaitUntil([&] { return screen->Tiles(kTcp).size() == size_t{2}; }));
    EXPECT_EQ(Tile(kTcp, 1)->groupName, QStringLiteral("Lab"));

    // Opened again, the menu checks the device's group.
    Tile(kTcp, 1)->btnImageMouseDown(Qt::RightButton);
    // Items count from 0 in the order of the groups: "Plant" is 0 and "Lab" is 1.
    EXPECT_EQ(screen->GroupMenu()->CheckedItem(), 1);
}

// One way to close the open menu. The name becomes part of the test's name, so it must be unique
// and hold only characters googletest accepts there.
struct TMenuCloseCase
{
    const char* name;
    std::function<void(TFrameDeviceScanScreen&)> act;
};

const TMenuCloseCase kMenuCloseCases[] = {
    {"PageChange", [](TFrameDeviceScanScreen& s) { s.SetActivePage(TFrameDeviceScanScreen::kRs485); }},
    {"ClickOnTheTilesArea",
     [](TFrameDeviceScanScreen& s) {
         // Aims 5 pixels inside the bottom right corner, to hit the area itself and not a tile.
         QWidget* canvas = s.scrollBoxes[kTcp]->widget();
         QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(canvas->width() - 5, canvas->height() - 5));
     }},
    {"ClickOnARow",
     [](TFrameDeviceScanScreen& s) {
         auto* row = s.scrollBoxes[kTcp]->widget()->findChild<QWidget*>(QStringLiteral("Panel_TCP_Device_0"));
         // Leaves only this lambda when it fails. The failure is still recorded, and the test goes
         // on to its own check of the menu.
         ASSERT_NE(row, nullptr);
         // The point is near the row's top right corner, 5 pixels from both edges, away from the
         // tile's picture.
         QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 5, 5));
     }},
    {"MouseLeavesTheTilesArea",
     [](TFrameDeviceScanScreen& s) {
         QEvent leave(QEvent::Leave);
         QCoreApplication::sendEvent(s.scrollBoxes[kTcp], &leave);
         // Lets the event loop run before the menu is looked at, so that work put off until after
         // the leave event gets done.
         QTest::qWait(20);
     }},
    {"Restart", [](TFrameDeviceScanScreen& s) { s.btnRestartClick(); }},
};

// Googletest finds this by the type's namespace and prints the case name instead of the raw bytes
// of the struct.
void PrintTo(const TMenuCloseCase& row, std::ostream* out) { *out << row.name; }

class ScanScreenGroupMenuTest : public ScanScreenGroupTest, public ::testing::WithParamInterface<TMenuCloseCase>
{
};

TEST_P(ScanScreenGroupMenuTest, Closes)
{
    OpenMenuOnRememberedTile({QStringLiteral("Plant")});
    ASSERT_TRUE(screen->GroupMenu()->isVisible());
    // The menu was asserted open just before, so a case cannot pass on a menu that never opened.
    GetParam().act(*screen);
    EXPECT_FALSE(screen->GroupMenu()->isVisible());
}

// The generator turns the case name into the last part of the test name, as in
// Closing/ScanScreenGroupMenuTest.Closes/Restart.
INSTANTIATE_TEST_SUITE_P(Closing, ScanScreenGroupMenuTest, ::testing::ValuesIn(kMenuCloseCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ScanScreenGroupTest, MenuStaysOpenWhileTheMouseMovesOntoIt)
{
    OpenMenuOnRememberedTile({QStringLiteral("Plant")});
    ASSERT_TRUE(screen->GroupMenu()->isVisible());
    // Leaving the tiles' area for the menu itself: the menu is under the mouse once the move is done.
    screen->GroupMenu()->setAttribute(Qt::WA_UnderMouse, true);
    // This is the event that closes the menu in the MouseLeavesTheTilesArea case; here only the
    // under-mouse attribute, set by hand, is different.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(screen->scrollBoxes[kTcp], &leave);
    // As long as the wait in the closing case. Without it the menu could be checked before a
    // delayed close had its chance.
    QTest::qWait(20);
    EXPECT_TRUE(screen->GroupMenu()->isVisible());
}

// With an empty list the helper adds no group, so the right click falls on a proper device tile
// and still shows nothing.
TEST_F(ScanScreenGroupTest, WithoutGroupsATileOpensNoMenu)
{
    OpenMenuOnRememberedTile({});
    EXPECT_FALSE(screen->GroupMenu()->isVisible());
}

TEST_F(ScanScreenGroupTest, TheNoGroupTabFollowsTheLanguage)
{
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    // Set before the screen is made, so the first caption is built in language 1 and can be
    // compared later.
    CConfigurationController::SetLanguage(1);
    MakeScreenWithGroups({QStringLiteral("Plant")});
    const QString english = screen->GroupBar()->TabCaptions().front();
    CConfigurationController::SetLanguage(2);
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers the event before it returns, so the captions can be read at once.
    QCoreApplication::sendEvent(screen.get(), &change);
    // Only the first caption is translated; "Plant" is a name given by the user and stays as it
    // is.
    EXPECT_EQ(screen->GroupBar()->TabCaptions(),
              (QStringList{CTranslationController::GetTextInLanguage(CFilesController::kTextNoGroup, 2), "Plant"}));
    // Guards against a text that is the same in both languages, with which the check above would
    // pass without any change.
    EXPECT_NE(screen->GroupBar()->TabCaptions().front(), english);
}
