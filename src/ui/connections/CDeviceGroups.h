// Device groups without a window: the names the group bar commits, adding, renaming and removing a
// group in Groups.ini and in the scan screen's lists, the network kind a group tab re-applies, and the
// group menu of a device tile. Plain functions over lists the scan screen owns; main thread.
//
// The group menu changes the lists the scan worker reads, so it must only run while the worker is
// stopped: SetRs485DeviceGroup and SetTcpDeviceGroup take the caller's stop operation and call it
// before anything changes, refusing when there is none or it reports failure.
#pragma once

#include <functional>
#include <vector>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "services/DeviceRS485.h"
#include "services/DeviceTCP.h"

namespace CDeviceGroups {
/// Tabs of the group bar: the first (no group) and six named groups.
inline constexpr int kMaxTabs = 7;
/// Kind of a group tab in which no network was applied.
inline constexpr int kNoKind = 99;
/// "A group of this name exists", shown when Enter commits a duplicate.
inline constexpr int kTextDuplicateName = 248;
inline constexpr char kDefaultName[] = "Default";

/// Files of the groups and of the remembered devices.
struct TGroupFiles
{
    QString groups;
    QString rs485Devices;
    QString tcpDevices;
};
/// Groups.ini, RS485_Devices.ini and TCP_IP_Devices.ini in the user's devices folder.
TGroupFiles DefaultFiles();

/// Enter in the name edit: true when the name is refused (not empty and equal to the entry of a
/// tab other than the active one).
bool IsDuplicateOnEnter(const QStringList& groupNames, int activeTab, const QString& text);
/// The name the edit commits when it loses the focus: "Default" for an empty text, made unique as
/// "Default_2", "Default_3"… in one pass over the list; a typed duplicate gets "_2" once.
QString ResolveCommittedName(const QStringList& groupNames, int activeTab, const QString& text);

/// Adds the group to Groups.ini and reads the list again (text 266 first). The file's result code.
[[nodiscard]] int AddGroup(QStringList& groupNames, const QString& name, const TGroupFiles& files);
/// Renames the group of tab `tab` (>= 1) in Groups.ini and the device files; when that succeeded,
/// the shown records of the old name and the list entry take the new name. The file layer's code:
/// kFilesNotFound when the group does not exist, kFilesWriteFailed when the files could not be written
/// (they and the lists keep the old name).
[[nodiscard]] int RenameGroup(QStringList& groupNames, int tab, const QString& name, const TGroupFiles& files,
                              std::vector<DeviceRS485>& shownRs485, std::vector<DeviceTCP>& shownTcp);
/// Removes the group of tab `tab` (>= 1) from Groups.ini (later groups move down); when that
/// succeeded, the shown records of its name lose their group and the list is read again. The device
/// files keep the name. The file layer's code, as RenameGroup.
[[nodiscard]] int RemoveGroup(QStringList& groupNames, int tab, const TGroupFiles& files,
                              std::vector<DeviceRS485>& shownRs485, std::vector<DeviceTCP>& shownTcp);

/// The kind recorded last for the group in the "group=kind" lines of a medium; kNoKind without one.
int GroupKind(const QStringList& networkNames, int group);

/// The lists of one medium that the group menu changes.
template <class TRecord> struct TDeviceLists
{
    std::vector<TRecord>* shown = nullptr;      // records behind the drawn tiles, in drawing order
    std::vector<TRecord>* remembered = nullptr; // remembered devices, read from the devices file
    std::vector<TRecord>* viewList = nullptr;   // records the tile drawing draws
    QString devicesPath;
};

/// Results of the group menu.
inline constexpr int kGroupWritten = 0;     // the device's own section of the devices file was written
inline constexpr int kGroupInMemory = 1;    // the device is not remembered: only the lists changed
inline constexpr int kGroupNoDevice = 2;    // the tile stands for no record: nothing changed
inline constexpr int kGroupScanRunning = 3; // the worker could not be stopped: nothing changed
inline constexpr int kGroupWriteFailed = 4; // the file could not be written: nothing changed
/// A remembered device its file no longer lists: only the lists changed, as for a device not remembered.
inline constexpr int kGroupNotInFile = 5;

/// Stops the scan worker of the page and returns once it has ended; false when it could not.
using StopScan = std::function<bool()>;

/// The group menu's choice for tile `tile` (its index in the shown list). Choosing the group the device
/// already has takes it out of the group. The devices file is written only in the chosen device's own
/// section (found by device id, network name and Modbus address), and the remembered record of that
/// device takes the name.
[[nodiscard]] int SetRs485DeviceGroup(const TDeviceLists<DeviceRS485>& lists, int tile, const QString& name,
                                      const StopScan& stopScan);
[[nodiscard]] int SetTcpDeviceGroup(const TDeviceLists<DeviceTCP>& lists, int tile, const QString& name,
                                    const StopScan& stopScan);

/// Items of the group menu: the named groups (entries 1 to 6 of the list).
QStringList MenuItems(const QStringList& groupNames);
} // namespace CDeviceGroups
