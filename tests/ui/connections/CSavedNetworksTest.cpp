// Saved networks through their connections files: new, edited, renamed, removed, read again.

#include "ui/connections/CSavedNetworks.h"

#include <gtest/gtest.h>

#include "ConnectionsFixture.h"
#include "services/CFilesController.h"
#include "services/IniFile.h"

using namespace ConnectionsFixture;

namespace {
// Checks that the list of saved networks in memory and its connections file change together. Each
// test applies or removes records through CSavedNetworks, then compares the names in the list with
// the sections read back from the file. The index given to an apply counts from 1, and 0 or a
// number past the list means a new entry. Files live in a private folder that exists as long as
// the fixture does.
DeviceRS485 Network(const QString& name, const QString& address = QStringLiteral("1-247"))
{
    DeviceRS485 r;
    // The name is also the section the record is stored under, so it decides which entry of the
    // file a save touches.
    r.ConnectionName = name;
    r.COM = QStringLiteral("/dev/ttyUSB0");
    r.ModbusAddress = address;
    r.Baudrate = QStringLiteral("4");
    r.DataBits = QStringLiteral("0");
    r.Parity = QStringLiteral("0");
    r.StopBits = QStringLiteral("0");
    r.ConnectionType = QStringLiteral("1");
    r.Timeout = QStringLiteral("3000");
    return r;
}

DeviceTCP TcpNetwork(const QString& name)
{
    DeviceTCP r;
    r.ConnectionName = name;
    r.Protocol = QStringLiteral("0");
    r.IpUrl = QStringLiteral("10.0.0.5");
    r.Port = QStringLiteral("502");
    r.ModbusAddress = QStringLiteral("1-10");
    r.ConnectionType = QStringLiteral("1");
    r.Timeout = QStringLiteral("1000");
    return r;
}

// Member order matters: m_data sets the data root in its constructor, and the two paths after it
// are worked out from that root. Declared earlier, they would point outside the private folder.
class CSavedNetworksTest : public ::testing::Test
{
protected:
    TUserData m_data;
    QString m_path = m_data.Devices(QStringLiteral("RS485_Connections.ini"));
    QString m_tcpPath = m_data.Devices(QStringLiteral("TCP_IP_Connections.ini"));
    // Starts empty and is changed by the calls under test, so it has to stay in step with the
    // file.
    std::vector<DeviceRS485> m_saved;

    // Index 0 appends. The ASSERT leaves only this helper, so a test goes on after a failed add,
    // although it is marked as failed.
    void Add(const QString& name)
    {
        ASSERT_EQ(CSavedNetworks::ApplyRs485(m_saved, 0, true, Network(name), m_path), 0);
    }
    // Opens the file anew each time, so it shows what was written and not what the list holds.
    QStringList Sections() const { return IniFile(m_path).ReadSections(); }
};
} // namespace

// Reading through CFilesController bypasses m_saved, so the second record must really have reached
// the file.
TEST_F(CSavedNetworksTest, NewNetworksSurviveAReadOfTheFile)
{
    Add(QStringLiteral("Line A"));
    Add(QStringLiteral("Line B"));
    EXPECT_EQ(CSavedNetworks::Names(m_saved), (QStringList{"Line A", "Line B"}));
    const std::vector<DeviceRS485> reread = CFilesController::ReadRS485Connections(m_path);
    ASSERT_EQ(reread.size(), 2u);
    EXPECT_EQ(reread.at(1).ConnectionName, QStringLiteral("Line B"));
    EXPECT_EQ(reread.at(1).ModbusAddress, QStringLiteral("1-247"));
    EXPECT_EQ(reread.at(1).COM, QStringLiteral("/dev/ttyUSB0"));
}

// Index 2 is the entry Two. It is taken out and the new name is appended, in the list and in the
// file alike, so One, Two, Three becomes One, Three, Second.
TEST_F(CSavedNetworksTest, RenamingTheSecondOfThreeMovesItToTheEnd)
{
    Add(QStringLiteral("One"));
    Add(QStringLiteral("Two"));
    Add(QStringLiteral("Three"));
    ASSERT_EQ(CSavedNetworks::ApplyRs485(m_saved, 2, true,
                                         Network(QStringLiteral("Second"), QStringLiteral("5-9")), m_path),
              0);
    EXPECT_EQ(CSavedNetworks::Names(m_saved), (QStringList{"One", "Three", "Second"}));
    EXPECT_EQ(Sections(), (QStringList{"One", "Three", "Second"}));
    EXPECT_EQ(IniFile(m_path).ReadString(QStringLiteral("Second"), QStringLiteral("ModbusAddress"), {}),
              QStringLiteral("5-9"));
}

// Index 1 is the entry One. Its address text changes from 1-247 to 7-8, and no second entry
// appears.
TEST_F(CSavedNetworksTest, EditUnderTheSameNameRewritesItsSection)
{
    Add(QStringLiteral("One"));
    ASSERT_EQ(CSavedNetworks::ApplyRs485(m_saved, 1, true,
                                         Network(QStringLiteral("One"), QStringLiteral("7-8")), m_path),
              0);
    EXPECT_EQ(CSavedNetworks::Names(m_saved), QStringList{"One"});
    EXPECT_EQ(IniFile(m_path).ReadString(QStringLiteral("One"), QStringLiteral("ModbusAddress"), {}),
              QStringLiteral("7-8"));
}

TEST_F(CSavedNetworksTest, IndexZeroOrPastTheListReplacesNothing)
{
    Add(QStringLiteral("One"));
    // The list has one entry, so index 5 points at nothing and the record is appended.
    ASSERT_EQ(CSavedNetworks::ApplyRs485(m_saved, 5, true, Network(QStringLiteral("Two")), m_path), 0);
    ASSERT_EQ(CSavedNetworks::ApplyRs485(m_saved, 0, false, Network(QStringLiteral("One")), m_path), 0);
    EXPECT_EQ(CSavedNetworks::Names(m_saved), (QStringList{"One", "Two", "One"}))
        << "a re-apply appends a copy";
    // The list can hold One twice, but the file has a single section for a name.
    EXPECT_EQ(Sections(), (QStringList{"One", "Two"}));
}

// The bracket would end the section header too early. The refusal must come before the old entry
// is taken out, or the edit would lose it.
TEST_F(CSavedNetworksTest, ANameThatCannotBeStoredLeavesListAndFileAlone)
{
    Add(QStringLiteral("One"));
    EXPECT_EQ(CSavedNetworks::ApplyRs485(m_saved, 1, true, Network(QStringLiteral("Bad]Name")), m_path),
              CFilesController::kFilesInvalidName);
    EXPECT_EQ(CSavedNetworks::Names(m_saved), QStringList{"One"});
    EXPECT_EQ(Sections(), QStringList{"One"});
}

TEST_F(CSavedNetworksTest, RemovalErasesTheSectionAndRereadsTheList)
{
    Add(QStringLiteral("One"));
    Add(QStringLiteral("Two"));
    ASSERT_EQ(CSavedNetworks::RemoveRs485(m_saved, QStringLiteral("One"), m_path), 0);
    EXPECT_EQ(CSavedNetworks::Names(m_saved), QStringList{"Two"});
    // Removing a name that is not there counts as success and leaves the rest alone.
    ASSERT_EQ(CSavedNetworks::RemoveRs485(m_saved, QStringLiteral("Missing"), m_path), 0);
    EXPECT_EQ(Sections(), QStringList{"Two"});
}

// Index 0 adds Plant, then index 1 replaces it by Plant 2, so one record is left to read back.
TEST_F(CSavedNetworksTest, TcpNetworksTakeTheirOwnFile)
{
    std::vector<DeviceTCP> saved;
    ASSERT_EQ(CSavedNetworks::ApplyTcp(saved, 0, true, TcpNetwork(QStringLiteral("Plant")), m_tcpPath), 0);
    ASSERT_EQ(CSavedNetworks::ApplyTcp(saved, 1, true, TcpNetwork(QStringLiteral("Plant 2")), m_tcpPath), 0);
    const std::vector<DeviceTCP> reread = CFilesController::ReadTCPConnections(m_tcpPath);
    ASSERT_EQ(reread.size(), 1u);
    EXPECT_EQ(reread.at(0).ConnectionName, QStringLiteral("Plant 2"));
    EXPECT_EQ(reread.at(0).IpUrl, QStringLiteral("10.0.0.5"));
    ASSERT_EQ(CSavedNetworks::RemoveTcp(saved, QStringLiteral("Plant 2"), m_tcpPath), 0);
    EXPECT_TRUE(saved.empty());
    // Nothing in this test wrote a serial network, so that file must not even have been created.
    EXPECT_FALSE(QFileInfo(m_path).exists()) << "the serial file is not touched";
}
