/*
 * Manages device groups across the ini files and the lists on screen. Group changes go to the file
 * first, and the lists in memory follow according to the result. Device changes set the shown
 * record first and take it back if the write fails. Tab 0 is not a group that can be renamed or
 * removed, so those functions accept tabs from 1 up. The RS485 and TCP variants share one template
 * and differ only in the read and write functions they pass.
 */
#include "ui/connections/CDeviceGroups.h"

#include "services/CFilesController.h"

namespace CDeviceGroups {
namespace {
// Group is left out of the comparison on purpose: SetDeviceGroup changes it before it looks the
// device up, and the record must still be found.
template <class TRecord> bool SameDevice(const TRecord& a, const TRecord& b)
{
    return a.DeviceID == b.DeviceID && a.ConnectionName == b.ConnectionName &&
           a.ModbusAddress == b.ModbusAddress;
}

// The section number (1-based) of the device in its file; 0 when it is not listed.
template <class TRecord> int SectionOf(const std::vector<TRecord>& listed, const TRecord& device)
{
    for (size_t k = 0; k < listed.size(); ++k) {
        if (SameDevice(listed.at(k), device)) {
            // Sections count from 1, so the record at index 0 is section 1 and 0 remains free for
            // "not listed".
            return static_cast<int>(k) + 1;
        }
    }
    return 0;
}

template <class TRecord> void SetNamed(std::vector<TRecord>* list, const TRecord& device, const QString& name)
{
    if (list == nullptr) {
        return;
    }
    for (TRecord& record : *list) {
        if (SameDevice(record, device)) {
            record.Group = name;
        }
    }
}

template <class TRecord, class TRead, class TWrite>
int SetDeviceGroup(const TDeviceLists<TRecord>& lists, int tile, QString name, const StopScan& stopScan,
                   TRead readDevices, TWrite writeGroup)
{
    // The scan has to be stopped before the lists are touched. A missing callback is treated like
    // a refusal, and nothing is changed.
    if (!stopScan || !stopScan()) {
        return kGroupScanRunning;
    }
    if (lists.shown == nullptr || tile < 0 || tile >= static_cast<int>(lists.shown->size())) {
        return kGroupNoDevice;
    }
    TRecord& chosen = (*lists.shown)[static_cast<size_t>(tile)];
    // Choosing the group that the device is already in takes it out: a device in "Pumps" given
    // "Pumps" ends with an empty group.
    if (chosen.Group == name) {
        name.clear();
    }
    const QString previous = chosen.Group;
    chosen.Group = name;
    const int section = SectionOf(readDevices(lists.devicesPath, SharedList<Device>()), chosen);
    // The file has no such device, so the group lives in memory only and is copied to the view
    // list. The result tells whether the device was among the remembered ones (kGroupNotInFile) or
    // not (kGroupInMemory).
    if (section == 0) {
        SetNamed(lists.viewList, chosen, name);
        const bool wasRemembered = lists.remembered != nullptr && SectionOf(*lists.remembered, chosen) != 0;
        return wasRemembered ? kGroupNotInFile : kGroupInMemory;
    }
    if (!writeGroup(QString::number(section), name, lists.devicesPath)) {
        // A remembered device is shown in the group its file gives it, as it will be after a restart.
        chosen.Group = previous;
        return kGroupWriteFailed;
    }
    // Reached only after a successful write, so the remembered list does not get ahead of the
    // file.
    SetNamed(lists.remembered, chosen, name);
    return kGroupWritten;
}

template <class TRecord> void RenameShown(std::vector<TRecord>& shown, const QString& from, const QString& to)
{
    for (TRecord& record : shown) {
        if (record.Group == from) {
            record.Group = to;
        }
    }
}
} // namespace

TGroupFiles DefaultFiles()
{
    const QString folder = CFilesController::GetDevicesFolder();
    return {folder + QStringLiteral("Groups.ini"), folder + QStringLiteral("RS485_Devices.ini"),
            folder + QStringLiteral("TCP_IP_Devices.ini")};
}

bool IsDuplicateOnEnter(const QStringList& groupNames, int activeTab, const QString& text)
{
    if (text.isEmpty()) {
        return false;
    }
    for (qsizetype i = 0; i < groupNames.size(); ++i) {
        // The active tab is skipped, so confirming a name unchanged is no duplicate. The
        // comparison is exact, including case.
        if (i != activeTab && groupNames.at(i) == text) {
            return true;
        }
    }
    return false;
}

QString ResolveCommittedName(const QStringList& groupNames, int activeTab, const QString& text)
{
    if (text.isEmpty()) {
        QString name = QString::fromLatin1(kDefaultName);
        int counter = 2;
        // One pass in tab order, moving to the next suffix at each clash. If D stands for the
        // default name and other tabs hold D and then D_2, the candidate goes from D to D_2 to
        // D_3.
        for (qsizetype i = 0; i < groupNames.size(); ++i) {
            if (i != activeTab && groupNames.at(i) == name) {
                name = QString::fromLatin1(kDefaultName) + QLatin1Char('_') + QString::number(counter++);
            }
        }
        return name;
    }
    if (IsDuplicateOnEnter(groupNames, activeTab, text)) {
        return text + QStringLiteral("_2");
    }
    return text;
}

int AddGroup(QStringList& groupNames, const QString& name, const TGroupFiles& files)
{
    const int result = CFilesController::AddGroup(name, files.groups);
    // Read back even when adding failed, so the tabs show what the file holds.
    groupNames = CFilesController::GetGroupList(files.groups);
    return result;
}

int RenameGroup(QStringList& groupNames, int tab, const QString& name, const TGroupFiles& files,
                std::vector<DeviceRS485>& shownRs485, std::vector<DeviceTCP>& shownTcp)
{
    if (tab < 1 || tab >= groupNames.size()) {
        return CFilesController::kFilesNotFound;
    }
    const int result =
        CFilesController::RenameGroup(tab, name, files.groups, files.rs485Devices, files.tcpDevices);
    // On failure the files' result is passed on and neither the names nor the shown devices
    // change.
    if (result != CFilesController::kFilesOk) {
        return result;
    }
    const QString oldName = groupNames.at(tab);
    RenameShown(shownRs485, oldName, name);
    RenameShown(shownTcp, oldName, name);
    groupNames[tab] = name;
    return result;
}

int RemoveGroup(QStringList& groupNames, int tab, const TGroupFiles& files, std::vector<DeviceRS485>& shownRs485,
                std::vector<DeviceTCP>& shownTcp)
{
    if (tab < 1 || tab >= groupNames.size()) {
        return CFilesController::kFilesNotFound;
    }
    // A copy is needed because groupNames is replaced below. Devices of the removed group get an
    // empty group name, and tab numbers held from before the call may no longer fit the new list.
    const QString name = groupNames.at(tab);
    const int result = CFilesController::DeleteGroup(tab, files.groups);
    if (result != CFilesController::kFilesOk) {
        return result;
    }
    RenameShown(shownRs485, name, QString());
    RenameShown(shownTcp, name, QString());
    groupNames = CFilesController::GetGroupList(files.groups);
    return result;
}

// Looks for lines of the form "group=kind". The last one with a valid number wins: for group 3,
// the lines "3=1", "3=x" and "3=2" give 2. The key must match exactly, so "03=1" is passed over,
// and kNoKind is returned when no line fits.
int GroupKind(const QStringList& networkNames, int group)
{
    int kind = kNoKind;
    const QString key = QString::number(group);
    for (const QString& line : networkNames) {
        const qsizetype separator = line.indexOf(QLatin1Char('='));
        if (separator < 0 || line.left(separator) != key) {
            continue;
        }
        bool ok = false;
        const int value = line.mid(separator + 1).toInt(&ok);
        if (ok) {
            kind = value;
        }
    }
    return kind;
}

int SetRs485DeviceGroup(const TDeviceLists<DeviceRS485>& lists, int tile, const QString& name,
                        const StopScan& stopScan)
{
    return SetDeviceGroup(lists, tile, name, stopScan, &CFilesController::ReadRS485Devices,
                          &CFilesController::SetRS485DeviceGroup);
}

int SetTcpDeviceGroup(const TDeviceLists<DeviceTCP>& lists, int tile, const QString& name,
                      const StopScan& stopScan)
{
    return SetDeviceGroup(lists, tile, name, stopScan, &CFilesController::ReadTCPDevices,
                          &CFilesController::SetTCPDeviceGroup);
}

// Leaves out tab 0 and stops after kMaxTabs - 1 names; a shorter list gives what it has.
QStringList MenuItems(const QStringList& groupNames) { return groupNames.mid(1, kMaxTabs - 1); }
} // namespace CDeviceGroups
