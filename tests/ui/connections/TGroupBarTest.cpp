// The group bar as a person uses it: groups added, renamed and removed through its buttons and name
// edit, kept in Groups.ini across a new bar (a restart), the seven-tab limit and duplicate names.

#include "ui/connections/TGroupBar.h"

#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include "ConnectionsFixture.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "services/IniFile.h"
#include "support/DialogAnswer.h"
#include "support/FileSizeLimit.h"
#include "ui/connections/TGroupMenu.h"

using namespace ConnectionsFixture;

namespace {
// Presses the group bar's buttons and types into its name edit in a real window, then compares the
// places that have to agree: tab captions, group file, group menu and the devices in the shown
// lists. SetUp connects the bar to the menu, the lists and hooks that log into m_events, and loads
// the groups last. Add() is the usual path: plus button, typed name, Return. The edit also ends
// when it loses the focus, so the window has to be active and m_other is there to take the focus
// away.
class TGroupBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CConfigurationController::ResetState();
        CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
        CConfigurationController::SetLanguage(1);
        m_window.resize(1200, 120);
        // The window is the parent of the bar, the menu and the other edit and deletes them, so
        // TearDown does not.
        m_bar = new TGroupBar(&m_window);
        m_bar->setGeometry(0, 0, 1200, 60);
        m_menu = new TGroupMenu(&m_window);
        m_bar->SetGroupMenu(m_menu);
        m_bar->SetShownLists(&m_shownRs485, &m_shownTcp);
        // The log lets a test check the order around a change: stop comes first and start last.
        // The stop hook has to return a bool and returns true on each call here.
        m_bar->SetHooks({[this] {
                             m_events << QStringLiteral("stop");
                             return true;
                         },
                         [this] { m_events << QStringLiteral("start"); },
                         [this](int tab) { m_events << QStringLiteral("enter %1").arg(tab); }});
        m_other = new QLineEdit(&m_window);
        m_other->setGeometry(0, 80, 100, 30);
        m_window.show();
        // A widget gets the keyboard focus only in an active window; without this, leaving the
        // name edit could not be tested.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        m_window.activateWindow();
        m_bar->LoadGroups();
    }

    void TearDown() override
    {
        TestSupport::CancelDialogAnswers();
        CConfigurationController::ResetState();
    }

    QLineEdit* NameEdit() const { return m_bar->findChild<QLineEdit*>(QStringLiteral("edtName")); }
    QTabBar* Tabs() const { return m_bar->findChild<QTabBar*>(QStringLiteral("tabPagerGroups")); }

    // An empty name types nothing and just presses Return. A failed ASSERT ends this helper but
    // not the test that called it. The limit test presses the plus button itself, because there
    // the edit must stay closed.
    void Add(const QString& name)
    {
        m_bar->btnPlusClick();
        ASSERT_TRUE(NameEdit()->isVisible());
        QTest::keyClicks(NameEdit(), name);
        QTest::keyClick(NameEdit(), Qt::Key_Return);
    }

    // Reads the file anew on each call, so it shows what was saved and not what the bar remembers.
    // The first entry is dropped because it is not a named group.
    QStringList FileGroups() const { return CFilesController::GetGroupList(DefaultGroupsPath()).mid(1); }
    static QString DefaultGroupsPath() { return CDeviceGroups::DefaultFiles().groups; }

    // Declared first, so it is constructed before the window and destroyed after it.
    TUserData m_data;
    QWidget m_window;
    TGroupBar* m_bar = nullptr;
    TGroupMenu* m_menu = nullptr;
    QLineEdit* m_other = nullptr;
    // The bar was given the addresses of the two lists, so a test can fill them after SetUp and
    // see a rename arrive in the devices.
    std::vector<DeviceRS485> m_shownRs485;
    std::vector<DeviceTCP> m_shownTcp;
    QStringList m_events;
};
} // namespace

TEST_F(TGroupBarTest, AddedGroupsAreThereAgainAfterARestart)
{
    EXPECT_EQ(m_bar->TabCaptions(), QStringList{"All"});
    Add(QStringLiteral("Plant"));
    EXPECT_FALSE(NameEdit()->isVisible());
    EXPECT_EQ(m_bar->TabCaptions(), (QStringList{"All", "Plant"})) << "the empty tab beside it is gone";
    EXPECT_EQ(FileGroups(), QStringList{"Plant"});
    EXPECT_EQ(m_menu->Items(), QStringList{"Plant"});
    EXPECT_EQ(m_events.first(), QStringLiteral("stop"));
    EXPECT_TRUE(m_events.contains(QStringLiteral("enter 1")));
    EXPECT_EQ(m_events.last(), QStringLiteral("start"));

    // A second bar shares nothing with the first but the file, so it stands for the program after
    // a restart. It has no hooks, menu or lists, and loading must work without them.
    TGroupBar later(nullptr);
    later.LoadGroups();
    EXPECT_EQ(later.TabCaptions(), (QStringList{"All", "Plant"}));
}

// The second empty name meets the Default that the first one left, so it gets a number, which
// starts at 2.
TEST_F(TGroupBarTest, AnEmptyNameGivesDefaultAndThenDefault2)
{
    Add(QString());
    Add(QString());
    EXPECT_EQ(FileGroups(), (QStringList{"Default", "Default_2"}));
}

// The device belongs to its group by name alone, so a rename that missed the shown lists would
// leave it in a group that no longer exists.
TEST_F(TGroupBarTest, RenameReachesTheFileTheTabAndTheShownDevices)
{
    Add(QStringLiteral("Plant"));
    DeviceRS485 device;
    device.Group = QStringLiteral("Plant");
    m_shownRs485 = {device};
    Tabs()->setCurrentIndex(1);
    m_bar->btnEditClick();
    ASSERT_TRUE(NameEdit()->isVisible());
    EXPECT_EQ(NameEdit()->text(), QStringLiteral("Plant"));
    // The edit opens with the old name in it; without the selection the typed text would be added
    // to it instead of replacing it.
    NameEdit()->selectAll();
    QTest::keyClicks(NameEdit(), QStringLiteral("Factory"));
    // Clicking elsewhere ends the edit as well.
    m_other->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(NameEdit()->isVisible());
    EXPECT_EQ(m_bar->TabCaptions(), (QStringList{"All", "Factory"}));
    EXPECT_EQ(FileGroups(), QStringList{"Factory"});
    EXPECT_EQ(m_shownRs485.at(0).Group, QStringLiteral("Factory"));
    EXPECT_EQ(m_menu->Items(), QStringList{"Factory"});
}

// The groups stand on tabs 1 to 3, so index 2 is B. Once it is gone, C moves from tab 3 to tab 2
// and the first tab becomes current.
TEST_F(TGroupBarTest, RemoveMovesTheLaterGroupsAndGoesToTheFirstTab)
{
    Add(QStringLiteral("A"));
    Add(QStringLiteral("B"));
    Add(QStringLiteral("C"));
    Tabs()->setCurrentIndex(2);
    // Drops what the three additions logged, so that the first entry below belongs to the removal.
    m_events.clear();
    m_bar->btnRemoveClick();
    EXPECT_EQ(FileGroups(), (QStringList{"A", "C"}));
    EXPECT_EQ(m_bar->TabCaptions(), (QStringList{"All", "A", "C"}));
    EXPECT_EQ(Tabs()->currentIndex(), 0);
    EXPECT_EQ(m_events.first(), QStringLiteral("stop"));
    Tabs()->setCurrentIndex(0);
    m_bar->btnRemoveClick();
    m_bar->btnEditClick();
    EXPECT_EQ(FileGroups(), (QStringList{"A", "C"})) << "the first tab is neither removed nor renamed";
    EXPECT_FALSE(NameEdit()->isVisible());
}

// Six named groups and the All tab make seven. The next press of the plus button then opens no
// edit and leaves the file alone.
TEST_F(TGroupBarTest, SixNamedGroupsAreTheLimit)
{
    for (int i = 1; i <= 6; ++i) {
        Add(QStringLiteral("G%1").arg(i));
    }
    EXPECT_EQ(m_bar->TabCaptions().size(), 7);
    m_bar->btnPlusClick();
    EXPECT_FALSE(NameEdit()->isVisible());
    EXPECT_EQ(FileGroups().size(), 6);
}

// Two ways of ending the edit treat a duplicate differently: Return refuses it and keeps the edit
// open, while losing the focus adds it as Plant_2. The answer is queued before the key press,
// since the message opens during it.
TEST_F(TGroupBarTest, EnterOnADuplicateNameIsRefusedWithAMessage)
{
    Add(QStringLiteral("Plant"));
    m_bar->btnPlusClick();
    QTest::keyClicks(NameEdit(), QStringLiteral("Plant"));
    const auto notice = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    QTest::keyClick(NameEdit(), Qt::Key_Return);
    EXPECT_TRUE(notice->Finished());
    EXPECT_TRUE(NameEdit()->isVisible()) << "the edit stays open";
    EXPECT_EQ(FileGroups(), QStringList{"Plant"});
    // Leaving the edit instead adds the name made unique.
    m_window.activateWindow();
    // The message took the activation away from the window. Until the edit has the focus again,
    // moving it to m_other would not count as leaving the edit.
    ASSERT_TRUE(QTest::qWaitFor([this] { return NameEdit()->hasFocus(); }, 10000));
    m_other->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(FileGroups(), (QStringList{"Plant", "Plant_2"}));
}

// On a full disk (here a file-size limit smaller than Groups.ini) an added, renamed or removed group is
// told with the reason, and the tabs show what Groups.ini holds.
TEST_F(TGroupBarTest, AGroupChangeThatCannotBeWrittenIsToldAndTheTabsShowTheFile)
{
    Add(QStringLiteral("Plant"));
    Add(QStringLiteral("Lab"));
    const auto read = [] {
        QFile file(DefaultGroupsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The whole content is kept, not just the names, so a file cut short by the failed write would
    // be noticed as well.
    const QByteArray before = read();
    ASSERT_FALSE(before.isEmpty());
    // Makes one change under the size limit, checks that file, tabs and menu are as before, and
    // returns the message shown. As each failed change leaves Plant and Lab in place, the three
    // cases can follow one another: tab 1 is still Plant and tab 2 still Lab.
    const auto toldOnAFullDisk = [&](const std::function<void()>& change) {
        const QString shown = TestSupport::MessageOnAFullDisk(change);
        EXPECT_EQ(read(), before);
        EXPECT_EQ(m_bar->TabCaptions(), (QStringList{"All", "Plant", "Lab"}));
        EXPECT_EQ(m_menu->Items(), (QStringList{"Plant", "Lab"}));
        return shown;
    };

    EXPECT_EQ(
        toldOnAFullDisk([this] { Add(QStringLiteral("Store")); }),
        QStringLiteral("The group \"Store\" could not be added: the file would be larger than the system "
                       "allows."));

    EXPECT_EQ(toldOnAFullDisk([this] {
                  Tabs()->setCurrentIndex(1);
                  m_bar->btnEditClick();
                  NameEdit()->selectAll();
                  QTest::keyClicks(NameEdit(), QStringLiteral("Factory"));
                  QTest::keyClick(NameEdit(), Qt::Key_Return);
              }),
              QStringLiteral("The group \"Plant\" could not be renamed \"Factory\": the file would be larger "
                             "than the system allows. It keeps its name."));

    EXPECT_EQ(
        toldOnAFullDisk([this] {
            Tabs()->setCurrentIndex(2);
            m_bar->btnRemoveClick();
        }),
        QStringLiteral("The group \"Lab\" could not be removed: the file would be larger than the system "
                       "allows."));
}
