/*
 * Reads and edits the INI files that list devices, saved connections and groups. Device and group
 * files use sections numbered from 1 and counted up to the first gap, while connection files have
 * one section per connection, titled with its name. Most readers take values by their position in
 * the section, not by key, so the key lists and the reader indexes must stay in step. Writers
 * change an IniFile in memory and pass it to CommitFile for the result. Devices refer to their
 * group by name, so RenameGroup also has to update the device files.
 */
#include "services/CFilesController.h"

#include <utility>
#include <vector>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include "services/CConfigurationController.h"
#include "services/CFilesControllerWriting.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"
#include "services/IniFile.h"

namespace CFilesController {
namespace {
using Pairs = QList<std::pair<QString, QString>>;

// The value at a key position; a section shorter than its format reads as missing values.
QString At(const Pairs& pairs, qsizetype position)
{
    // Values are found by place alone, so the key names in the file play no part here.
    return position < pairs.size() ? pairs.at(position).second : QString();
}


// Counts the sections "1", "2" and so on, stopping at the first missing number or at the limit.
// With sections 1, 2 and 4 the result is 2, and section 4 stays out of the numbered lists.
int CountList(const IniFile& file, int limit)
{
    int n = 0;
    while (n < limit && file.SectionExists(QString::number(n + 1))) {
        ++n;
    }
    return n;
}

// The first description of that identifier whose firmware version agrees in all but the last digit.
// A value that is no number matches nothing.
Device MatchDescription(const SharedList<Device>& descriptions, const QString& deviceId,
                        const QString& firmware)
{
    bool idOk = false;
    const uint identifier = deviceId.trimmed().toUInt(&idOk);
    if (!idOk || descriptions == nullptr) {
        return Device();
    }
    // Null entries in the list are skipped, and a matching identifier alone is not enough: the
    // search goes on until the firmware agrees as well.
    for (const std::shared_ptr<Device>& description : *descriptions) {
        if (description == nullptr || description->GetIdentification().GetDeviceIdentifier() != identifier) {
            continue;
        }
        bool firmwareOk = false;
        const int version = firmware.trimmed().toInt(&firmwareOk);
        // Integer division drops the last digit: 1234 and 1239 both give 123 and match, while 1240
        // gives 124 and does not.
        if (firmwareOk && description->GetIdentification().GetFirmwareVersion() / 10 == version / 10) {
            return *description;
        }
    }
    return Device();
}

// Writes the values in order under the keys in order.
void WriteKeys(IniFile& file, const QString& section, const QStringList& keys, const QStringList& values)
{
    // Needs at least as many values as keys, since at() does not allow an index past the end.
    // Callers list their values in the order of the matching key list.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        file.WriteString(section, keys.at(i), values.at(i));
    }
}

// Two entries are the same device when identifier, connection name and Modbus address agree as
// text, so "1" and "01" count as different. addressPosition is the index of ModbusAddress, which
// differs between the formats: 4 for RS485 and 6 for TCP.
bool IsListed(const IniFile& file, const QString& deviceId, const QString& connectionName,
              const QString& address, qsizetype addressPosition)
{
    const int count = CountList(file, kMaxListedDevices);
    for (int k = 1; k <= count; ++k) {
        const Pairs pairs = file.ReadSectionPairs(QString::number(k));
        if (At(pairs, 0) == deviceId && At(pairs, 2) == connectionName &&
            At(pairs, addressPosition) == address) {
            return true;
        }
    }
    return false;
}

// A device already listed gives kFilesOk without a write, so its other values, such as name or
// timeout, are not updated.
int AddDevice(const QString& path, const QStringList& keys, const QStringList& values,
              qsizetype addressPosition)
{
    IniFile file(path);
    if (IsListed(file, values.at(0), values.at(2), values.at(addressPosition), addressPosition)) {
        return kFilesOk;
    }
    // Takes the number after the counted run: with sections 1 and 2 present the device becomes
    // section 3, where the readers will find it.
    WriteKeys(file, QString::number(CountList(file, kMaxListedDevices) + 1), keys, values);
    return CommitFile(file);
}

bool SetDeviceGroup(const QString& section, const QString& group, const QString& path)
{
    IniFile file(path);
    // Without this test, WriteString would create a section holding just Group, and the readers
    // would take that first value for the DeviceID.
    if (!file.SectionExists(section)) {
        return false;
    }
    file.WriteString(section, QStringLiteral("Group"), group);
    return CommitFile(file) == kFilesOk;
}

// previousName is the section to replace, or empty for a new connection. Removal and writing
// happen on the same IniFile, so one commit covers a rename.
int SaveConnection(const QString& previousName, const QString& path, const QString& name,
                   const QStringList& keys, const QStringList& values)
{
    // Checked before the old section is erased, so a refused name leaves the file untouched.
    if (!IsValidSectionName(name)) {
        return kFilesInvalidName;
    }
    IniFile file(path);
    if (!previousName.isEmpty() && file.SectionExists(previousName)) {
        // Done even when the name stays the same: the section is then built anew with its keys in
        // list order, which the positional readers depend on.
        file.EraseSection(previousName);
    }
    WriteKeys(file, name, keys, values);
    return CommitFile(file);
}

int DeleteConnection(const QString& name, const QString& path)
{
    IniFile file(path);
    // A connection that is not there counts as deleted, and the file is not rewritten.
    if (!file.SectionExists(name)) {
        return kFilesOk;
    }
    file.EraseSection(name);
    return CommitFile(file);
}

// The order is the file format. ReadRS485Devices expects ModbusAddress at index 4 and Timeout at
// index 11, so a key inserted in the middle shifts the later values, and existing files would be
// read wrongly. The other three lists are tied to their readers in the same way.
const QStringList kRS485DeviceKeys = {"DeviceID",      "FirmwareVersion", "ConnectionName", "COM",
                                      "ModbusAddress", "Baudrate",        "DataBits",       "Parity",
                                      "StopBits",      "Group",           "DeviceName",     "Timeout"};
const QStringList kTCPDeviceKeys = {"DeviceID", "FirmwareVersion", "ConnectionName", "Protocol",   "IP/URL",
                                    "Port",     "ModbusAddress",   "Group",          "DeviceName", "Timeout"};
const QStringList kRS485ConnectionKeys = {"ConnectionName", "COM",    "ModbusAddress", "Baudrate",
                                          "DataBits",       "Parity", "StopBits",      "Group",
                                          "ConnectionType", "Timeout"};
const QStringList kTCPConnectionKeys = {"ConnectionName", "Protocol", "IP/URL",         "Port",
                                        "ModbusAddress",  "Group",    "ConnectionType", "Timeout"};
const QString kName = QStringLiteral("Name");
} // namespace

// Ends with a slash, unlike GetUserDataFolder, so a file name can be appended directly. It follows
// SetDataRoot and does not create the folder.
QString GetDevicesFolder()
{
    return CConfigurationController::GetUserDataFolder() + QStringLiteral("/Devices_Files/");
}

// The device at index i comes from section i + 1, the number to pass as section to
// SetRS485DeviceGroup. Values absent at the end of a section come out as empty text.
std::vector<DeviceRS485> ReadRS485Devices(const QString& path, const SharedList<Device>& descriptions)
{
    const IniFile file(path);
    std::vector<DeviceRS485> devices;
    const int count = CountList(file, kMaxListedDevices);
    for (int k = 1; k <= count; ++k) {
        const Pairs p = file.ReadSectionPairs(QString::number(k));
        DeviceRS485 device;
        device.DeviceID = At(p, 0);
        device.ConnectionName = At(p, 2);
        device.COM = At(p, 3);
        device.ModbusAddress = At(p, 4);
        device.Baudrate = At(p, 5);
        device.DataBits = At(p, 6);
        device.Parity = At(p, 7);
        device.StopBits = At(p, 8);
        device.Group = At(p, 9);
        device.DeviceName = At(p, 10);
        device.Timeout = At(p, 11);
        // The firmware text at index 1 is used just for this match and has no field of its own. If
        // no description fits, the entry is still listed, with a default Device.
        device.Device = MatchDescription(descriptions, At(p, 0), At(p, 1));
        devices.push_back(std::move(device));
    }
    return devices;
}

// Same numbering as ReadRS485Devices, but with the TCP layout: ModbusAddress is at index 6 and
// Timeout at index 9.
std::vector<DeviceTCP> ReadTCPDevices(const QString& path, const SharedList<Device>& descriptions)
{
    const IniFile file(path);
    std::vector<DeviceTCP> devices;
    const int count = CountList(file, kMaxListedDevices);
    for (int k = 1; k <= count; ++k) {
        const Pairs p = file.ReadSectionPairs(QString::number(k));
        DeviceTCP device;
        device.DeviceID = At(p, 0);
        device.ConnectionName = At(p, 2);
        device.Protocol = At(p, 3);
        device.IpUrl = At(p, 4);
        device.Port = At(p, 5);
        device.ModbusAddress = At(p, 6);
        device.Group = At(p, 7);
        device.DeviceName = At(p, 8);
        device.Timeout = At(p, 9);
        device.Device = MatchDescription(descriptions, At(p, 0), At(p, 1));
        devices.push_back(std::move(device));
    }
    return devices;
}

int AddRS485Device(DeviceRS485 d, const QString& path)
{
    // The version comes from the attached Device, not from a text field, so d.Device must be
    // filled in before the call. Reading the entry back uses this number to find the description.
    const QString firmware = QString::number(d.Device.GetIdentification().GetFirmwareVersion());
    return AddDevice(path, kRS485DeviceKeys,
                     {d.DeviceID, firmware, d.ConnectionName, d.COM, d.ModbusAddress, d.Baudrate, d.DataBits,
                      d.Parity, d.StopBits, d.Group, d.DeviceName, d.Timeout},
                     4);
}

int AddTCPDevice(DeviceTCP d, const QString& path)
{
    const QString firmware = QString::number(d.Device.GetIdentification().GetFirmwareVersion());
    return AddDevice(path, kTCPDeviceKeys,
                     {d.DeviceID, firmware, d.ConnectionName, d.Protocol, d.IpUrl, d.Port, d.ModbusAddress,
                      d.Group, d.DeviceName, d.Timeout},
                     6);
}

bool SetRS485DeviceGroup(const QString& section, const QString& group, const QString& path)
{
    return SetDeviceGroup(section, group, path);
}

bool SetTCPDeviceGroup(const QString& section, const QString& group, const QString& path)
{
    return SetDeviceGroup(section, group, path);
}

std::vector<DeviceRS485> ReadRS485Connections(const QString& path)
{
    const IniFile file(path);
    std::vector<DeviceRS485> connections;
    // Takes every section in the file, whatever its title, with no numbering and no limit. The
    // name comes from the first value, which SaveConnection writes to match the title.
    for (const QString& section : file.ReadSections()) {
        const Pairs p = file.ReadSectionPairs(section);
        DeviceRS485 connection;
        connection.ConnectionName = At(p, 0);
        connection.COM = At(p, 1);
        connection.ModbusAddress = At(p, 2);
        connection.Baudrate = At(p, 3);
        connection.DataBits = At(p, 4);
        connection.Parity = At(p, 5);
        connection.StopBits = At(p, 6);
        connection.Group = At(p, 7);
        connection.ConnectionType = At(p, 8);
        connection.Timeout = At(p, 9);
        // Marks the record as a saved connection; its Device stays at the default, as no
        // description is looked up.
        connection.IsConnection = true;
        connections.push_back(std::move(connection));
    }
    return connections;
}

std::vector<DeviceTCP> ReadTCPConnections(const QString& path)
{
    const IniFile file(path);
    std::vector<DeviceTCP> connections;
    // Walks the sections as ReadRS485Connections does, with the eight-value TCP layout.
    for (const QString& section : file.ReadSections()) {
        const Pairs p = file.ReadSectionPairs(section);
        DeviceTCP connection;
        connection.ConnectionName = At(p, 0);
        connection.Protocol = At(p, 1);
        connection.IpUrl = At(p, 2);
        connection.Port = At(p, 3);
        connection.ModbusAddress = At(p, 4);
        connection.Group = At(p, 5);
        connection.ConnectionType = At(p, 6);
        connection.Timeout = At(p, 7);
        connection.IsConnection = true;
        connections.push_back(std::move(connection));
    }
    return connections;
}

int SaveRS485Connection(const QString& previousName, const QString& path, DeviceRS485 c)
{
    return SaveConnection(previousName, path, c.ConnectionName, kRS485ConnectionKeys,
                          {c.ConnectionName, c.COM, c.ModbusAddress, c.Baudrate, c.DataBits, c.Parity,
                           c.StopBits, c.Group, c.ConnectionType, c.Timeout});
}

int SaveTCPConnection(const QString& previousName, const QString& path, DeviceTCP c)
{
    return SaveConnection(previousName, path, c.ConnectionName, kTCPConnectionKeys,
                          {c.ConnectionName, c.Protocol, c.IpUrl, c.Port, c.ModbusAddress, c.Group,
                           c.ConnectionType, c.Timeout});
}

int DeleteRS485Connection(const QString& name, const QString& path) { return DeleteConnection(name, path); }

int DeleteTCPConnection(const QString& name, const QString& path) { return DeleteConnection(name, path); }

// Uses the first free number, so a gap is filled before the list grows. When all numbers up to
// kMaxGroups are taken, nothing is written and the result is kFilesListFull.
int AddGroup(const QString& name, const QString& path)
{
    IniFile file(path);
    for (int k = 1; k <= kMaxGroups; ++k) {
        const QString section = QString::number(k);
        if (!file.SectionExists(section)) {
            file.WriteString(section, kName, name);
            return CommitFile(file);
        }
    }
    return kFilesListFull;
}

// Closes the gap it makes, because CountList would otherwise hide the groups after it. Device
// files are not touched here.
int DeleteGroup(int group, const QString& path)
{
    IniFile file(path);
    if (group < 1 || group > kMaxGroups || !file.SectionExists(QString::number(group))) {
        return kFilesNotFound;
    }
    file.EraseSection(QString::number(group));
    // Moves each later name down by one and erases its old section. With 1 A, 2 B, 3 C, deleting 2
    // writes C to section 2 and removes section 3, leaving 1 A, 2 C.
    for (int i = group + 1; i <= kMaxGroups && file.SectionExists(QString::number(i)); ++i) {
        file.WriteString(QString::number(i - 1), kName,
                         file.ReadString(QString::number(i), kName, QString()));
        file.EraseSection(QString::number(i));
    }
    return CommitFile(file);
}

// Changes the name in the groups file first, then in both device files, committing each
// separately. If a commit fails, the files already written are restored from copies and the first
// error is returned.
int RenameGroup(int group, const QString& name, const QString& groupsPath, const QString& rs485DevicesPath,
                const QString& tcpDevicesPath)
{
    IniFile groups(groupsPath);
    const QString section = QString::number(group);
    if (!groups.SectionExists(section)) {
        return kFilesNotFound;
    }
    // The devices find their group by its name: a file left with the old name would take them out of it.
    std::vector<IniFile> written; // each file written, as it was before
    // Copied before the change, so that calling UpdateFile on the copy writes the old contents
    // back.
    const IniFile groupsBefore = groups;
    const QString oldName = groups.ReadString(section, kName, QString());
    groups.WriteString(section, kName, name);
    int result = CommitFile(groups);
    if (result == kFilesOk) {
        // Recorded only after a successful commit, so the restore step deals just with files that
        // were really changed.
        written.push_back(groupsBefore);
    }
    for (const QString& devicesPath : {rs485DevicesPath, tcpDevicesPath}) {
        // Stops at the first failure, including that of the groups file, in which case no device
        // file is opened.
        if (result != kFilesOk) {
            break;
        }
        IniFile devices(devicesPath);
        const IniFile before = devices;
        bool changed = false;
        // Gaps are passed over here: every listed number is looked at.
        for (const QString& entry : devices.ReadSections()) {
            bool isNumber = false;
            const int number = entry.toInt(&isNumber);
            // Accepts plain numbers only: "01" parses as 1 but differs from "1", so it is passed
            // over.
            if (!isNumber || number < 1 || number > kMaxListedDevices - 1 ||
                entry != QString::number(number)) {
                continue;
            }
            // The existence test matters when the old name is empty: a device without a Group key
            // would otherwise read as empty, match, and gain a key.
            if (devices.ValueExists(entry, QStringLiteral("Group")) &&
                devices.ReadString(entry, QStringLiteral("Group"), QString()) == oldName) {
                devices.WriteString(entry, QStringLiteral("Group"), name);
                changed = true;
            }
        }
        // A device file with no member of the group is neither rewritten nor restored.
        if (changed) {
            result = CommitFile(devices);
            if (result == kFilesOk) {
                written.push_back(before);
            }
        }
    }
    if (result != kFilesOk) {
        // The Groups.ini written first is put back last; a file that cannot be put back is logged.
        for (auto it = written.rbegin(); it != written.rend(); ++it) {
            if (!it->UpdateFile()) {
                CLogController::Log(it->ErrorString());
            }
        }
    }
    return result;
}

QStringList GetGroupList(const QString& path)
{
    const IniFile file(path);
    // The "no group" text takes index 0, so index k in the list is the group in section k.
    QStringList list{CTranslationController::GetText(kTextNoGroup)};
    const int count = CountList(file, kMaxGroups);
    for (int k = 1; k <= count; ++k) {
        list << file.ReadString(QString::number(k), kName, QString());
    }
    return list;
}

// Does not count the "no group" entry, so the result is one less than the length of GetGroupList.
int CountGroups(const QString& path) { return CountList(IniFile(path), kMaxGroups); }
} // namespace CFilesController
