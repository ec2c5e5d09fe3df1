// Device groups: committed names, Groups.ini through add, rename and removal, the kind a tab
// re-applies, and the group menu of a tile with its stop-the-worker-first rule.

#include "ui/connections/CDeviceGroups.h"

#include <gtest/gtest.h>

#include "ConnectionsFixture.h"
#include "services/CFilesController.h"
#include "services/IniFile.h"
#include "support/FileSizeLimit.h"

using namespace ConnectionsFixture;
namespace DG = CDeviceGroups;

namespace {
// One row drives two checks on the same typed text: the name that gets committed and whether Enter
// refuses it.
struct TNameCase
{
    const char* name;
    QStringList groups;
    // Position in groups of the tab being named. A value equal to the size of groups means a tab
    // not yet in the list, as 2 with All and Plant; a smaller one means a rename, as 1 there,
    // where the tab's own name does not count as a duplicate.
    int activeTab;
    const char* typed;
    const char* committed;
    // True where the typed text is not empty and another tab has exactly that name. Empty text is
    // not refused, because it leads to a default name.
    bool refusedOnEnter;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TNameCase& row, std::ostream* os) { *os << row.name; }

// Worked rows: with Default and Default_2 both taken, empty text counts on to Default_3. A typed
// Plant beside an existing Plant becomes Plant_2, while plant is kept as typed because the
// comparison respects case.
const TNameCase kNameCases[] = {
    {"TypedNameKept", {"All", "Plant"}, 2, "Line", "Line", false},
    {"EmptyGivesDefault", {"All", "Plant"}, 2, "", "Default", false},
    {"SecondEmptyGivesDefault2", {"All", "Default"}, 2, "", "Default_2", false},
    {"DefaultsCountUp", {"All", "Default", "Default_2"}, 3, "", "Default_3", false},
    {"EarlierLaterCandidateNotCaught", {"All", "Default_2", "Default"}, 3, "", "Default_2", false},
    {"DuplicateGetsSuffixOnce", {"All", "Plant"}, 2, "Plant", "Plant_2", true},
    {"OwnNameOnRenameKept", {"All", "Plant"}, 1, "Plant", "Plant", false},
    {"CaseCounts", {"All", "Plant"}, 2, "plant", "plant", false},
    {"FirstTabNameIsADuplicate", {"All", "Plant"}, 2, "All", "All_2", true},
};

class CDeviceGroupsNameTest : public ::testing::TestWithParam<TNameCase>
{
};
} // namespace

TEST_P(CDeviceGroupsNameTest, CommitsAUniqueName)
{
    const TNameCase& c = GetParam();
    EXPECT_EQ(DG::ResolveCommittedName(c.groups, c.activeTab, QString::fromLatin1(c.typed)),
              QString::fromLatin1(c.committed));
    // The two functions answer separately: Plant is refused on Enter, yet committing the same text
    // still gives the usable name Plant_2.
    EXPECT_EQ(DG::IsDuplicateOnEnter(c.groups, c.activeTab, QString::fromLatin1(c.typed)), c.refusedOnEnter);
}

// GoogleTest builds the test names from these strings, so each row name has to be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Names, CDeviceGroupsNameTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& row) { return std::string(row.param.name); });

namespace {
// Records differ in id, address and group alone; connection name and port are fixed. Without a
// group argument the record belongs to no group, which the menu tests rely on as their starting
// state.
DeviceRS485 Remembered(const QString& id, const QString& address, const QString& group = QString())
{
    DeviceRS485 d;
    d.DeviceID = id;
    d.ConnectionName = QStringLiteral("Line");
    d.COM = QStringLiteral("/dev/ttyUSB0");
    d.ModbusAddress = address;
    d.Group = group;
    d.DeviceName = QStringLiteral("K") + id;
    return d;
}

class CDeviceGroupsFileTest : public ::testing::Test
{
protected:
    TUserData m_data;
    // Has to stay above m_names, whose initialiser reads it: members are initialised in the order
    // of their declaration.
    DG::TGroupFiles m_files = DG::DefaultFiles();
    // Entry 0 is the first tab, which is no named group. That is why the tests compare from
    // position 1 on and why the first added group has position 1.
    QStringList m_names = CFilesController::GetGroupList(m_files.groups);
    // Stands for the records behind the tiles. They are separate copies of what the device files
    // hold, so a test has to check both sides after a change.
    std::vector<DeviceRS485> m_shownRs485;
    std::vector<DeviceTCP> m_shownTcp;

    // Sections are numbered from 1 in the order the devices were added. The file is opened anew on
    // each call, so the answer does not come from an object kept since before the change. A
    // missing key and an empty value both give an empty string here.
    QString GroupOfSection(int section) const
    {
        return IniFile(m_files.rs485Devices)
            .ReadString(QString::number(section), QStringLiteral("Group"), {});
    }
};
} // namespace

TEST_F(CDeviceGroupsFileTest, GroupsSurviveAReadOfTheFile)
{
    ASSERT_EQ(DG::AddGroup(m_names, QStringLiteral("Plant"), m_files), 0);
    ASSERT_EQ(DG::AddGroup(m_names, QStringLiteral("Lab"), m_files), 0);
    EXPECT_EQ(m_names.mid(1), (QStringList{"Plant", "Lab"}));
    // Reading the list again shows that the groups reached the file and not just m_names.
    EXPECT_EQ(CFilesController::GetGroupList(m_files.groups).mid(1), (QStringList{"Plant", "Lab"}));
    EXPECT_EQ(DG::MenuItems(m_names), (QStringList{"Plant", "Lab"}));
}

TEST_F(CDeviceGroupsFileTest, ASeventhNamedGroupIsRefused)
{
    for (int i = 1; i <= 6; ++i) {
        ASSERT_EQ(DG::AddGroup(m_names, QStringLiteral("G%1").arg(i), m_files), 0);
    }
    // The first tab counts towards kMaxTabs, so six named groups already fill the bar, while the
    // menu leaves that tab out.
    EXPECT_EQ(m_names.size(), DG::kMaxTabs);
    // The file layer takes a seventh section; the bar shows seven tabs at most.
    EXPECT_EQ(DG::MenuItems(m_names).size(), 6);
}

TEST_F(CDeviceGroupsFileTest, RenameReachesTheDeviceFileAndTheShownRecords)
{
    ASSERT_EQ(DG::AddGroup(m_names, QStringLiteral("Plant"), m_files), 0);
    // The first device added to the empty file becomes section 1, the one read back below.
    ASSERT_EQ(CFilesController::AddRS485Device(
                  Remembered(QStringLiteral("10"), QStringLiteral("1"), QStringLiteral("Plant")),
                  m_files.rs485Devices),
              0);
    m_shownRs485 = {Remembered(QStringLiteral("10"), QStringLiteral("1"), QStringLiteral("Plant"))};
    // A rename has to reach four places: the list of names, the shown record, the device file and
    // the groups file. Missing one would leave a device in a group that no longer exists, so each
    // is checked.
    ASSERT_EQ(DG::RenameGroup(m_names, 1, QStringLiteral("Factory"), m_files, m_shownRs485, m_shownTcp),
              CFilesController::kFilesOk);
    EXPECT_EQ(m_names.at(1), QStringLiteral("Factory"));
    EXPECT_EQ(m_shownRs485.at(0).Group, QStringLiteral("Factory"));
    EXPECT_EQ(GroupOfSection(1), QStringLiteral("Factory"));
    EXPECT_EQ(CFilesController::GetGroupList(m_files.groups).at(1), QStringLiteral("Factory"));
}

TEST_F(CDeviceGroupsFileTest, RenameOfAMissingGroupChangesNothing)
{
    // The name goes into the list in memory but not into the groups file, so the rename finds no
    // section to change.
    m_names << QStringLiteral("Ghost");
    EXPECT_EQ(DG::RenameGroup(m_names, 1, QStringLiteral("New"), m_files, m_shownRs485, m_shownTcp),
              CFilesController::kFilesNotFound);
    EXPECT_EQ(m_names.at(1), QStringLiteral("Ghost"));
    // A failed rename must not leave a newly created groups file behind either.
    EXPECT_FALSE(QFileInfo::exists(m_files.groups));
}

TEST_F(CDeviceGroupsFileTest, RemovingTheThirdOfFiveMovesTheLaterOnesDown)
{
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        ASSERT_EQ(DG::AddGroup(m_names, QString::fromLatin1(name), m_files), 0);
    }
    ASSERT_EQ(
        CFilesController::AddRS485Device(
            Remembered(QStringLiteral("10"), QStringLiteral("1"), QStringLiteral("C")), m_files.rs485Devices),
        0);
    m_shownRs485 = {Remembered(QStringLiteral("10"), QStringLiteral("1"), QStringLiteral("C"))};
    // Position 3 counts the first tab: A is 1, B is 2 and C is 3. Afterwards D and E move from 4
    // and 5 to 3 and 4.
    ASSERT_EQ(DG::RemoveGroup(m_names, 3, m_files, m_shownRs485, m_shownTcp), CFilesController::kFilesOk);
    EXPECT_EQ(m_names.mid(1), (QStringList{"A", "B", "D", "E"}));
    EXPECT_EQ(CFilesController::GetGroupList(m_files.groups).mid(1), (QStringList{"A", "B", "D", "E"}));
    // The shown record loses the group at once, although its section in the device file is left as
    // it was.
    EXPECT_TRUE(m_shownRs485.at(0).Group.isEmpty());
    EXPECT_EQ(GroupOfSection(1), QStringLiteral("C")) << "the device file keeps the removed name";
    EXPECT_EQ(DG::RemoveGroup(m_names, 0, m_files, m_shownRs485, m_shownTcp), CFilesController::kFilesNotFound)
        << "the first tab stays";
}

TEST(CDeviceGroupsKindTest, TheLastLineOfTheGroupDecides)
{
    // Each line reads as tab=kind. Tab 0 appears twice, first with 1 and later with 0, and the
    // later line wins. Tab 1 has no line: the whole number before the equals sign must match, or
    // 12=1 would answer for it.
    const QStringList lines = {"0=1", "2=0", "0=0", "12=1"};
    EXPECT_EQ(DG::GroupKind(lines, 0), 0);
    EXPECT_EQ(DG::GroupKind(lines, 2), 0);
    EXPECT_EQ(DG::GroupKind(lines, 1), DG::kNoKind);
    EXPECT_EQ(DG::GroupKind(lines, 12), 1);
}

namespace {
// The tiles, the remembered devices and the file sections are deliberately in different orders, so
// code that used a tile's position as a section number would fail here.
class CDeviceGroupsMenuTest : public CDeviceGroupsFileTest
{
protected:
    void SetUp() override
    {
        // Three remembered devices in file order; the tiles show them in another order.
        m_remembered = {Remembered(QStringLiteral("1"), QStringLiteral("1")),
                        Remembered(QStringLiteral("2"), QStringLiteral("2")),
                        Remembered(QStringLiteral("3"), QStringLiteral("3"))};
        for (const DeviceRS485& d : m_remembered) {
            ASSERT_EQ(CFilesController::AddRS485Device(d, m_files.rs485Devices), 0);
        }
        // Tile 0 is remembered device 2 and so section 3; tile 1 is remembered device 0 and so
        // section 1. Tile 2 has id 9, which is neither remembered nor in the file.
        m_shownRs485 = {m_remembered.at(2), m_remembered.at(0),
                        Remembered(QStringLiteral("9"), QStringLiteral("9"))};
        // The view has the same order as the tiles, so one index fits both lists.
        m_view = m_shownRs485;
    }

    // Hands out pointers to the fixture's own vectors, so a change made through the result is
    // visible in the members the tests check.
    DG::TDeviceLists<DeviceRS485> Lists()
    {
        return {&m_shownRs485, &m_remembered, &m_view, m_files.rs485Devices};
    }

    // Fits calls where tile 0 has no group yet, since the callback checks exactly that to prove
    // the stop comes before the change. It reads m_stopSucceeds when it runs, not when it is made.
    DG::StopScan Stopper()
    {
        return [this] {
            m_events << QStringLiteral("stop");
            // Nothing may have changed before the worker stopped.
            EXPECT_TRUE(m_shownRs485.at(0).Group.isEmpty());
            return m_stopSucceeds;
        };
    }

    std::vector<DeviceRS485> m_remembered;
    std::vector<DeviceRS485> m_view;
    // Gets one entry for each call of the stopper, so a test can tell a single stop from none or
    // several.
    QStringList m_events;
    bool m_stopSucceeds = true;
};
} // namespace

TEST_F(CDeviceGroupsMenuTest, WritesOnlyTheSectionOfTheChosenDevice)
{
    ASSERT_EQ(DG::SetRs485DeviceGroup(Lists(), 0, QStringLiteral("Plant"), Stopper()), DG::kGroupWritten);
    EXPECT_EQ(m_events, QStringList{"stop"});
    EXPECT_EQ(m_shownRs485.at(0).Group, QStringLiteral("Plant"));
    // The first tile is the third remembered device: section 3, not section 1.
    EXPECT_EQ(GroupOfSection(3), QStringLiteral("Plant"));
    EXPECT_TRUE(GroupOfSection(1).isEmpty());
    EXPECT_TRUE(GroupOfSection(2).isEmpty());
    // The remembered record is found by device, not by tile position: tile 0 changes entry 2 and
    // leaves entry 0 alone.
    EXPECT_EQ(m_remembered.at(2).Group, QStringLiteral("Plant"));
    EXPECT_TRUE(m_remembered.at(0).Group.isEmpty());
}

TEST_F(CDeviceGroupsMenuTest, ChoosingTheCheckedGroupTakesTheDeviceOut)
{
    ASSERT_EQ(DG::SetRs485DeviceGroup(Lists(), 1, QStringLiteral("Plant"), [] { return true; }),
              DG::kGroupWritten);
    // The same call a second time is the toggle: the device is already in Plant, so choosing Plant
    // again clears its group.
    ASSERT_EQ(DG::SetRs485DeviceGroup(Lists(), 1, QStringLiteral("Plant"), [] { return true; }),
              DG::kGroupWritten);
    EXPECT_TRUE(m_shownRs485.at(1).Group.isEmpty());
    EXPECT_TRUE(GroupOfSection(1).isEmpty());
    // The key stays in the section with an empty value. GroupOfSection cannot tell that from a
    // missing key, hence the separate check.
    EXPECT_TRUE(IniFile(m_files.rs485Devices).ValueExists(QStringLiteral("1"), QStringLiteral("Group")));
}

TEST_F(CDeviceGroupsMenuTest, ADeviceNotRememberedChangesOnlyTheLists)
{
    // Takes the bytes inside a lambda so that the file is closed again before the group is set.
    const QByteArray before = [this] {
        QFile file(m_files.rs485Devices);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_EQ(DG::SetRs485DeviceGroup(Lists(), 2, QStringLiteral("Lab"), [] { return true; }),
              DG::kGroupInMemory);
    EXPECT_EQ(m_shownRs485.at(2).Group, QStringLiteral("Lab"));
    EXPECT_EQ(m_view.at(2).Group, QStringLiteral("Lab"));
    QFile file(m_files.rs485Devices);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

// The devices file lost the device since it was read (emptied, cut short, or written by another run):
// its group can only be kept in memory, and that is not the same as a device never remembered.
TEST_F(CDeviceGroupsMenuTest, ARememberedDeviceGoneFromItsFileKeepsTheGroupOnlyInMemoryAndSaysSo)
{
    QFile file(m_files.rs485Devices);
    // Empties the file while m_remembered still holds the device. That mismatch is what separates
    // kGroupNotInFile from kGroupInMemory, which is the answer for a device that is not remembered
    // at all.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.close();
    ASSERT_EQ(DG::SetRs485DeviceGroup(Lists(), 0, QStringLiteral("Plant"), [] { return true; }),
              DG::kGroupNotInFile);
    EXPECT_EQ(m_shownRs485.at(0).Group, QStringLiteral("Plant"));
    EXPECT_EQ(m_view.at(0).Group, QStringLiteral("Plant"));
    EXPECT_EQ(QFileInfo(m_files.rs485Devices).size(), 0) << "nothing is written for a device the file lacks";
}

TEST_F(CDeviceGroupsMenuTest, WithoutAStoppedWorkerNothingChanges)
{
    m_stopSucceeds = false;
    EXPECT_EQ(DG::SetRs485DeviceGroup(Lists(), 0, QStringLiteral("Plant"), Stopper()), DG::kGroupScanRunning);
    // An empty callback counts as a worker that did not stop, so a caller that forgets to pass one
    // cannot change a group.
    EXPECT_EQ(DG::SetRs485DeviceGroup(Lists(), 0, QStringLiteral("Plant"), DG::StopScan()),
              DG::kGroupScanRunning);
    EXPECT_TRUE(m_shownRs485.at(0).Group.isEmpty());
    EXPECT_TRUE(GroupOfSection(3).isEmpty());
}

TEST_F(CDeviceGroupsMenuTest, ATileWithoutARecordChangesNothing)
{
    // With three tiles, 3 is the first position past the end; -1 stands for no tile.
    EXPECT_EQ(DG::SetRs485DeviceGroup(Lists(), 3, QStringLiteral("Plant"), [] { return true; }),
              DG::kGroupNoDevice);
    EXPECT_EQ(DG::SetRs485DeviceGroup(Lists(), -1, QStringLiteral("Plant"), [] { return true; }),
              DG::kGroupNoDevice);
}

TEST_F(CDeviceGroupsMenuTest, AGroupThatCannotBeWrittenLeavesTheDeviceWhereItWas)
{
    ASSERT_EQ(DG::SetRs485DeviceGroup(Lists(), 0, QStringLiteral("Plant"), [] { return true; }),
              DG::kGroupWritten);
    {
        // The object lives for this block alone, so the first write above and the checks below run
        // without it.
        const TestSupport::FileSizeLimit full(1);
        EXPECT_EQ(DG::SetRs485DeviceGroup(Lists(), 0, QStringLiteral("Lab"), [] { return true; }),
                  DG::kGroupWriteFailed);
    }
    EXPECT_EQ(GroupOfSection(3), QStringLiteral("Plant"));
    // File, tile and remembered record must still agree on Plant. Changing the lists before the
    // write had succeeded would leave them showing Lab.
    EXPECT_EQ(m_shownRs485.at(0).Group, QStringLiteral("Plant")) << "the tile stays in the group its file gives";
    EXPECT_EQ(m_remembered.at(2).Group, QStringLiteral("Plant"));
}

TEST_F(CDeviceGroupsMenuTest, TcpDevicesUseTheirOwnFile)
{
    DeviceTCP device;
    device.DeviceID = QStringLiteral("5");
    device.ConnectionName = QStringLiteral("Net");
    device.ModbusAddress = QStringLiteral("4");
    device.IpUrl = QStringLiteral("10.0.0.1");
    ASSERT_EQ(CFilesController::AddTCPDevice(device, m_files.tcpDevices), 0);
    std::vector<DeviceTCP> shown = {device};
    std::vector<DeviceTCP> remembered = {device};
    // The null third list shows that the view is optional; the shown and remembered lists are
    // still updated.
    ASSERT_EQ(DG::SetTcpDeviceGroup({&shown, &remembered, nullptr, m_files.tcpDevices}, 0,
                                    QStringLiteral("Plant"), [] { return true; }),
              DG::kGroupWritten);
    EXPECT_EQ(IniFile(m_files.tcpDevices).ReadString(QStringLiteral("1"), QStringLiteral("Group"), {}),
              QStringLiteral("Plant"));
    EXPECT_EQ(remembered.at(0).Group, QStringLiteral("Plant"));
}
