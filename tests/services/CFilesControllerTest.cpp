/*
 * Exercises the device lists, the saved networks and the groups that CFilesController keeps in INI
 * files, for serial and TCP devices. Device and group sections are numbered from "1", while
 * network sections carry the network's name. A test writes a file through the controller or
 * through WriteSections, then reads it back through the controller or with IniFile to see the
 * sections themselves. Devices refer to their group by name, which is why renaming a group also
 * has to change both device lists.
 */
#include "services/CFilesController.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "services/CConfigurationController.h"
#include "services/CFilesControllerWriting.h"
#include "services/IniFile.h"
#include "support/FileSizeLimit.h"

namespace {
class CFilesControllerTest : public ::testing::Test
{
protected:
    // Only builds a name inside the test's own folder; nothing is created.
    QString Path(const char* name) const { return m_folder.path() + QLatin1Char('/') + QLatin1String(name); }

    // Writes a file without the controller, so a test can set up gaps, short sections or odd key
    // names that the add calls would not produce.
    static void WriteSections(const QString& path, const QList<QStringList>& sections)
    {
        IniFile file(path);
        for (const QStringList& row : sections) { // section, then key=value texts
            // Starts at 1 because entry 0 is the section name.
            for (qsizetype i = 1; i < row.size(); ++i) {
                const QString key = row.at(i).section(QLatin1Char('='), 0, 0);
                // Takes everything after the first '=', so a value may contain that sign itself:
                // "K=a=b" gives key K and value "a=b".
                file.WriteString(row.at(0), key, row.at(i).section(QLatin1Char('='), 1));
            }
        }
        ASSERT_TRUE(file.UpdateFile());
    }

    // Sets identifier and firmware, the two values that matching compares, and leaves the other
    // three at 0.
    static std::shared_ptr<Device> Description(uint16_t identifier, uint16_t firmware)
    {
        auto device = std::make_shared<Device>();
        device->SetIdentification(identifier, firmware, 0, 0, 0);
        return device;
    }

    // The fields are texts, as they stand in the file. Group is left empty here, yet the key is
    // still written when the device is added.
    static DeviceRS485 SerialDevice(const QString& id, const QString& network, const QString& address)
    {
        DeviceRS485 device;
        device.DeviceID = id;
        device.ConnectionName = network;
        device.COM = QStringLiteral("/dev/ttyUSB0");
        device.ModbusAddress = address;
        device.Baudrate = QStringLiteral("7");
        device.DataBits = QStringLiteral("3");
        device.Parity = QStringLiteral("2");
        device.StopBits = QStringLiteral("1");
        device.DeviceName = QStringLiteral("Oven");
        device.Timeout = QStringLiteral("3000");
        return device;
    }

    QTemporaryDir m_folder;
};

TEST_F(CFilesControllerTest, DeviceListEndsAtTheFirstGapAndTheNextDeviceFillsIt)
{
    const QString path = Path("RS485_Devices.ini");
    const QStringList keys = {"DeviceID=1", "FirmwareVersion=10", "ConnectionName=N", "COM=c",
                              "ModbusAddress=1"};
    // Section "3" is missing, so reading stops after "2" and the device in "4" is not seen.
    WriteSections(path, {QStringList{"1"} + keys, QStringList{"2"} + keys, QStringList{"4"} + keys});
    EXPECT_EQ(CFilesController::ReadRS485Devices(path, nullptr).size(), 2U);

    DeviceRS485 added = SerialDevice(QStringLiteral("9"), QStringLiteral("Line"), QStringLiteral("5"));
    // The firmware number 123 appears only in this description, so the FirmwareVersion found in
    // the file below must come from it.
    added.Device = *Description(9, 123);
    ASSERT_EQ(CFilesController::AddRS485Device(added, path), CFilesController::kFilesOk);
    const std::vector<DeviceRS485> devices = CFilesController::ReadRS485Devices(path, nullptr);
    // The new device took the free number 3, which joins "4" to the list again: 2 + 1 + 1 = 4.
    ASSERT_EQ(devices.size(), 4U);
    EXPECT_EQ(devices.at(2).DeviceName, QStringLiteral("Oven"));
    // The order of the keys matters as much as their names, because the lists are read by
    // position.
    EXPECT_EQ(IniFile(path).ReadSection(QStringLiteral("3")),
              (QStringList{"DeviceID", "FirmwareVersion", "ConnectionName", "COM", "ModbusAddress",
                           "Baudrate", "DataBits", "Parity", "StopBits", "Group", "DeviceName", "Timeout"}));
    EXPECT_EQ(IniFile(path).ReadString(QStringLiteral("3"), QStringLiteral("FirmwareVersion"), {}),
              QStringLiteral("123"));
}

TEST_F(CFilesControllerTest, KnownDeviceIsNotAddedTwice)
{
    const QString path = Path("RS485_Devices.ini");
    ASSERT_EQ(CFilesController::AddRS485Device(SerialDevice("9", "Line", "5"), path),
              CFilesController::kFilesOk);
    DeviceRS485 same = SerialDevice("9", "Line", "5");
    // A different baud rate does not make it another device. The call still returns kFilesOk, so
    // only the size of the list shows that nothing was added.
    same.Baudrate = QStringLiteral("3");
    ASSERT_EQ(CFilesController::AddRS485Device(same, path), CFilesController::kFilesOk);
    // Same identifier and network but another Modbus address, which does count as a new device.
    ASSERT_EQ(CFilesController::AddRS485Device(SerialDevice("9", "Line", "6"), path),
              CFilesController::kFilesOk);
    EXPECT_EQ(CFilesController::ReadRS485Devices(path, nullptr).size(), 2U);
}

TEST_F(CFilesControllerTest, KnownTcpDeviceIsNotAddedTwice)
{
    // Its address is the seventh key of a TCP section, not the fifth as in the serial list.
    const QString path = Path("TCP_IP_Devices.ini");
    // Address and timeout vary between the calls: the address decides whether the device is known,
    // the timeout must not.
    const auto device = [](const QString& address, const QString& timeout) {
        DeviceTCP tcp;
        tcp.DeviceID = QStringLiteral("9");
        tcp.ConnectionName = QStringLiteral("Plant");
        tcp.Protocol = QStringLiteral("0");
        tcp.IpUrl = QStringLiteral("10.0.0.7");
        tcp.Port = QStringLiteral("502");
        tcp.ModbusAddress = address;
        tcp.Timeout = timeout;
        return tcp;
    };
    for (int opening = 0; opening < 3; ++opening) {
        ASSERT_EQ(CFilesController::AddTCPDevice(device(QStringLiteral("5"), QString::number(opening)), path),
                  CFilesController::kFilesOk);
    }
    ASSERT_EQ(CFilesController::AddTCPDevice(device(QStringLiteral("6"), QStringLiteral("0")), path),
              CFilesController::kFilesOk);
    EXPECT_EQ(CFilesController::ReadTCPDevices(path, nullptr).size(), 2U);
}

// One row of the matching test. The name also becomes part of the test name, so it must be unique
// and made of letters, digits or underscores.
struct TMatchCase
{
    const char* name;
    const char* deviceId;
    const char* firmware;
    uint16_t matchedIdentifier; // 0: no description matched
};

// GoogleTest finds this by argument type, so it must stay in the same namespace as TMatchCase.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const TMatchCase& row, std::ostream* os) { *os << row.name; }

// Firmware is compared without its last digit: 123 and the described 120 and 129 all give 12,
// while 133 gives 13 and does not match. A text that is not a number matches nothing and must not
// stop the reading.
const TMatchCase kMatchCases[] = {
    {"SameTens", "12", "123", 12},     {"OtherTens", "12", "133", 0},         {"OtherModel", "13", "123", 0},
    {"IdNotANumber", "x12", "123", 0}, {"FirmwareNotANumber", "12", "v1", 0},
};

class CFilesControllerMatchTest : public CFilesControllerTest,
                                  public ::testing::WithParamInterface<TMatchCase>
{
};

TEST_P(CFilesControllerMatchTest, MatchesByIdentifierAndFirmwareTens)
{
    const QString path = Path("TCP_IP_Devices.ini");
    // Keys in another order and under other names: they are read by position.
    WriteSections(
        path, {{"1", QStringLiteral("A=") + GetParam().deviceId, QStringLiteral("B=") + GetParam().firmware,
                "C=Plant", "D=0", "E=10.0.0.7", "F=502", "G=3", "H=Line 1"}});
    auto descriptions = MakeSharedList<Device>();
    // Both descriptions have identifier 12 and the same firmware tens, so a match gives 12
    // whichever of them is taken.
    descriptions->append(Description(12, 120));
    descriptions->append(Description(12, 129));
    const std::vector<DeviceTCP> devices = CFilesController::ReadTCPDevices(path, descriptions);
    ASSERT_EQ(devices.size(), 1U); // a short section reads as missing values, never an error
    EXPECT_EQ(devices.at(0).Device.GetIdentification().GetDeviceIdentifier(), GetParam().matchedIdentifier);
    EXPECT_EQ(devices.at(0).IpUrl, QStringLiteral("10.0.0.7"));
    EXPECT_EQ(devices.at(0).Group, QStringLiteral("Line 1"));
    EXPECT_TRUE(devices.at(0).DeviceName.isEmpty());
    // Entries of a device list are not marked as connections; those read from a network file are.
    EXPECT_FALSE(devices.at(0).IsConnection);
}

INSTANTIATE_TEST_SUITE_P(Descriptions, CFilesControllerMatchTest, ::testing::ValuesIn(kMatchCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CFilesControllerTest, SavingANetworkUnderANewNameRenamesIt)
{
    const QString path = Path("RS485_Connections.ini");
    DeviceRS485 network = SerialDevice({}, QStringLiteral("A"), QStringLiteral("1"));
    // An empty old name saves a new network.
    ASSERT_EQ(CFilesController::SaveRS485Connection(QString(), path, network), CFilesController::kFilesOk);
    network.ConnectionName = QStringLiteral("Z");
    // No network is called "Other", so there is nothing to replace and "Z" is simply added.
    ASSERT_EQ(CFilesController::SaveRS485Connection(QStringLiteral("Other"), path, network),
              CFilesController::kFilesOk);
    network.ConnectionName = QStringLiteral("B");
    // "A" exists, so it gives way to "B". The renamed network stands after "Z", not in its former
    // first place.
    ASSERT_EQ(CFilesController::SaveRS485Connection(QStringLiteral("A"), path, network),
              CFilesController::kFilesOk);
    EXPECT_EQ(IniFile(path).ReadSections(), (QStringList{"Z", "B"}));
    const std::vector<DeviceRS485> networks = CFilesController::ReadRS485Connections(path);
    ASSERT_EQ(networks.size(), 2U);
    EXPECT_TRUE(networks.at(1).IsConnection);
    EXPECT_EQ(networks.at(1).ConnectionName, QStringLiteral("B"));
    EXPECT_EQ(CFilesController::DeleteRS485Connection(QStringLiteral("Z"), path), CFilesController::kFilesOk);
    EXPECT_EQ(CFilesController::ReadRS485Connections(path).size(), 1U);
}

TEST_F(CFilesControllerTest, NetworkNameThatWouldBreakTheFileIsRefused)
{
    const QString path = Path("TCP_IP_Connections.ini");
    DeviceTCP network;
    // The name becomes a section header. A ']' would end the header early, a line break would let
    // "[1]" start a section of its own, and an empty name would leave nothing to look up. A
    // trailing space is refused as well.
    for (const QString& name : {
             QStringLiteral("a]b"),
             QStringLiteral("x\n[1]"),
             QString(),
             QStringLiteral("pad "),
         }) {
        network.ConnectionName = name;
        EXPECT_EQ(CFilesController::SaveTCPConnection(QString(), path, network),
                  CFilesController::kFilesInvalidName);
    }
    // The name is checked before anything is written, so a refused save does not even create the
    // file.
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(CFilesControllerTest, EighthGroupIsRefused)
{
    const QString path = Path("Groups.ini");
    for (int i = 1; i <= 7; ++i) {
        ASSERT_EQ(CFilesController::AddGroup(QStringLiteral("G%1").arg(i), path), CFilesController::kFilesOk);
    }
    EXPECT_EQ(CFilesController::AddGroup(QStringLiteral("G8"), path), CFilesController::kFilesListFull);
    EXPECT_FALSE(IniFile(path).SectionExists(QStringLiteral("8")));
    EXPECT_EQ(CFilesController::CountGroups(path), 7);
    // The list has one fixed entry in front of the groups, so seven groups give eight entries and
    // group n stands at index n.
    EXPECT_EQ(CFilesController::GetGroupList(path).size(), 8); // text 266 first
}

TEST_F(CFilesControllerTest, DeletingAGroupClosesTheGap)
{
    const QString path = Path("Groups.ini");
    for (int i = 1; i <= 7; ++i) {
        ASSERT_EQ(CFilesController::AddGroup(QStringLiteral("G%1").arg(i), path), CFilesController::kFilesOk);
    }
    // Groups are numbered from 1, so with seven groups 8 is the first number that does not exist.
    EXPECT_EQ(CFilesController::DeleteGroup(8, path), CFilesController::kFilesNotFound);
    EXPECT_EQ(CFilesController::DeleteGroup(3, path), CFilesController::kFilesOk);
    // mid(1) drops the fixed first entry. G4 to G7 have moved to numbers 3 to 6.
    EXPECT_EQ(CFilesController::GetGroupList(path).mid(1), (QStringList{"G1", "G2", "G4", "G5", "G6", "G7"}));
    EXPECT_FALSE(IniFile(path).SectionExists(QStringLiteral("7")));
    // Number 7 was valid before the deletion, but the last group is now number 6.
    EXPECT_EQ(CFilesController::DeleteGroup(7, path), CFilesController::kFilesNotFound);
}

TEST_F(CFilesControllerTest, RenamingAGroupReachesBothDeviceListsOnly)
{
    const QString groups = Path("Groups.ini");
    ASSERT_EQ(CFilesController::AddGroup(QStringLiteral("Old"), groups), CFilesController::kFilesOk);
    // Section "2" is missing on purpose: the rename has to reach "3" beyond the gap, although
    // reading the list would stop there. "old" differs in case and is another group.
    WriteSections(Path("RS485_Devices.ini"), {{"1", "Group=Old"}, {"3", "Group=Old"}, {"4", "Group=old"}});
    WriteSections(Path("TCP_IP_Devices.ini"), {{"2", "Group=Old"}});
    // This file is not passed to RenameGroup, so its Group key must keep the old name.
    WriteSections(Path("RS485_Connections.ini"), {{"Net", "Group=Old"}});
    ASSERT_EQ(CFilesController::RenameGroup(1, QStringLiteral("New"), groups, Path("RS485_Devices.ini"),
                                            Path("TCP_IP_Devices.ini")),
              CFilesController::kFilesOk);
    const IniFile serial(Path("RS485_Devices.ini"));
    EXPECT_EQ(serial.ReadString("1", "Group", {}), QStringLiteral("New"));
    EXPECT_EQ(serial.ReadString("3", "Group", {}), QStringLiteral("New"));
    EXPECT_EQ(serial.ReadString("4", "Group", {}), QStringLiteral("old"));
    EXPECT_EQ(IniFile(Path("TCP_IP_Devices.ini")).ReadString("2", "Group", {}), QStringLiteral("New"));
    EXPECT_EQ(IniFile(Path("RS485_Connections.ini")).ReadString("Net", "Group", {}), QStringLiteral("Old"));
    EXPECT_EQ(CFilesController::RenameGroup(2, QStringLiteral("X"), groups, Path("a"), Path("b")),
              CFilesController::kFilesNotFound);
}

// The devices find their group by its name: a rename that reaches Groups.ini but not a device list
// would take those devices out of the group. Every file keeps the old name and the failure is told.
TEST_F(CFilesControllerTest, ARenameThatCannotReachADeviceListLeavesEveryFileAsItWas)
{
    const QString groups = Path("Groups.ini");
    ASSERT_EQ(CFilesController::AddGroup(QStringLiteral("Old"), groups), CFilesController::kFilesOk);
    WriteSections(Path("RS485_Devices.ini"), {{"1", "Group=Old"}});
    // The TCP list is larger than the limit below, Groups.ini and the RS485 list are not.
    WriteSections(Path("TCP_IP_Devices.ini"),
                  {{"1", "Group=Old", "ConnectionName=Boiler house line one", "IpUrl=192.168.100.200"},
                   {"2", "Group=Old", "ConnectionName=Boiler house line two", "IpUrl=192.168.100.201"}});
    // Returns the raw bytes, so the comparison also catches a change in layout or key order that
    // reading through IniFile would hide.
    const auto read = [this](const char* name) {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray groupsBefore = read("Groups.ini");
    const QByteArray serialBefore = read("RS485_Devices.ini");
    const QByteArray tcpBefore = read("TCP_IP_Devices.ini");
    // These two checks guard the setup: with a limit of 80, the serial list must fit and the TCP
    // list must not, or the write would not fail at the intended file.
    ASSERT_LT(serialBefore.size(), 60);
    ASSERT_GT(tcpBefore.size(), 100);
    {
        // Bound to this block, so the limit is gone before the files are read and compared.
        const TestSupport::FileSizeLimit full(80);
        EXPECT_EQ(CFilesController::RenameGroup(1, QStringLiteral("New"), groups, Path("RS485_Devices.ini"),
                                                Path("TCP_IP_Devices.ini")),
                  CFilesController::kFilesWriteFailed);
    }
    // Groups.ini and the serial list are small enough to be written under the limit, so finding
    // them unchanged shows that the failure at the TCP list left no half-finished rename.
    EXPECT_EQ(read("Groups.ini"), groupsBefore);
    EXPECT_EQ(read("RS485_Devices.ini"), serialBefore);
    EXPECT_EQ(read("TCP_IP_Devices.ini"), tcpBefore);
    EXPECT_FALSE(CFilesController::LastWriteFailure().isEmpty());
}

TEST_F(CFilesControllerTest, DeviceGroupIsSetOnlyOnAnExistingSection)
{
    const QString path = Path("RS485_Devices.ini");
    ASSERT_EQ(CFilesController::AddRS485Device(SerialDevice("9", "Line", "5"), path),
              CFilesController::kFilesOk);
    // The device is addressed by its section name. The first device added to an empty list gets
    // "1".
    EXPECT_TRUE(CFilesController::SetRS485DeviceGroup(QStringLiteral("1"), QStringLiteral("Boilers"), path));
    EXPECT_FALSE(CFilesController::SetRS485DeviceGroup(QStringLiteral("2"), QStringLiteral("Boilers"), path));
    EXPECT_EQ(CFilesController::ReadRS485Devices(path, nullptr).at(0).Group, QStringLiteral("Boilers"));
    // A section created by the refused call would directly follow "1" and would then be read as a
    // second device.
    EXPECT_FALSE(IniFile(path).SectionExists(QStringLiteral("2")));
}
} // namespace
