// The saved networks of one medium as the scan screen keeps them: the list in file order and its
// connections file. Applying an edited or new scan network replaces its entry and its section (a new
// name moves the network to a section of that name); removing one erases its section and reads the
// list again. Plain functions over a list the caller owns; main thread.
#pragma once

#include <vector>

#include <QtCore/QString>

#include "services/DeviceRS485.h"
#include "services/DeviceTCP.h"

namespace CSavedNetworks {
/// Steps of applying a scan-type network to the saved list: when index (1-based) names an entry of
/// the list, that entry leaves it and its name is the old name; with save, the connections file
/// loses the old section and gains the record's; the record is appended at the end. Returns the
/// file's result code (CFilesController); on a failure the list is left as it was.
[[nodiscard]] int ApplyRs485(std::vector<DeviceRS485>& saved, int index, bool save, const DeviceRS485& record,
                             const QString& connectionsPath);
[[nodiscard]] int ApplyTcp(std::vector<DeviceTCP>& saved, int index, bool save, const DeviceTCP& record,
                           const QString& connectionsPath);

/// Erases the section of that name and refills the list from the file.
[[nodiscard]] int RemoveRs485(std::vector<DeviceRS485>& saved, const QString& name,
                              const QString& connectionsPath);
[[nodiscard]] int RemoveTcp(std::vector<DeviceTCP>& saved, const QString& name,
                            const QString& connectionsPath);

/// The names of the list, in order.
QStringList Names(const std::vector<DeviceRS485>& saved);
QStringList Names(const std::vector<DeviceTCP>& saved);
} // namespace CSavedNetworks
