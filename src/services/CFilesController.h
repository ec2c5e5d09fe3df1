// Known devices, saved networks and device groups: INI files in Devices_Files of the user data folder.
// Free functions without state; each call opens its file anew. A damaged file reads as far as it can
// (short sections give empty values) and never throws.
#pragma once

#include <vector>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "model/Device.h"
#include "model/SharedList.h"
#include "services/CFilesControllerResults.h"
#include "services/DeviceRS485.h"
#include "services/DeviceTCP.h"

namespace CFilesController {
inline constexpr int kMaxGroups = 7;
inline constexpr int kMaxListedDevices = 10001;
/// Text number of the first entry of the group list (the tab of devices without a group).
inline constexpr int kTextNoGroup = 266;

/// <user data folder>/Devices_Files/
QString GetDevicesFolder();

std::vector<DeviceRS485> ReadRS485Devices(const QString& path, const SharedList<Device>& descriptions);
std::vector<DeviceTCP> ReadTCPDevices(const QString& path, const SharedList<Device>& descriptions);
/// Appends the device unless one with the same DeviceID, ConnectionName and ModbusAddress is listed.
[[nodiscard]] int AddRS485Device(DeviceRS485 device, const QString& path);
[[nodiscard]] int AddTCPDevice(DeviceTCP device, const QString& path);
/// Sets Group of an existing section; false when the section does not exist or cannot be written.
bool SetRS485DeviceGroup(const QString& section, const QString& group, const QString& path);
bool SetTCPDeviceGroup(const QString& section, const QString& group, const QString& path);

std::vector<DeviceRS485> ReadRS485Connections(const QString& path);
std::vector<DeviceTCP> ReadTCPConnections(const QString& path);
/// Stores (or, with another previous name, renames) a saved network. A connection name that cannot be
/// a section name is refused with kFilesInvalidName and nothing changes.
[[nodiscard]] int SaveRS485Connection(const QString& previousName, const QString& path,
                                      DeviceRS485 connection);
[[nodiscard]] int SaveTCPConnection(const QString& previousName, const QString& path, DeviceTCP connection);
[[nodiscard]] int DeleteRS485Connection(const QString& name, const QString& path);
[[nodiscard]] int DeleteTCPConnection(const QString& name, const QString& path);

/// Adds a group in the first free section "1" to "7"; kFilesListFull when seven exist (nothing written).
[[nodiscard]] int AddGroup(const QString& name, const QString& path);
/// Removes group k (1 to 7) and moves the later ones down: kFilesOk, kFilesNotFound when it does not
/// exist, kFilesWriteFailed (nothing changed).
[[nodiscard]] int DeleteGroup(int group, const QString& path);
/// Renames group k in Groups.ini and in both device lists (not in the networks files): kFilesOk,
/// kFilesNotFound when the group does not exist, kFilesWriteFailed when one of the files could not be
/// written; the files already written then get their old text back, so that the group and its devices
/// keep one name.
[[nodiscard]] int RenameGroup(int group, const QString& name, const QString& groupsPath,
                              const QString& rs485DevicesPath, const QString& tcpDevicesPath);
/// Text 266 in the current language, then the names of the consecutive groups from "1".
QStringList GetGroupList(const QString& path);
int CountGroups(const QString& path);
} // namespace CFilesController
