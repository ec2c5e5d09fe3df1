// Writing a configuration file (".orvc"): the identity of the current device and the cached value of
// every register of a list, by section. The configuration screen calls it when it saves; the file
// dialog, the read of missing values and the confirmation belong to the screen. No state; main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QtCore/QString>

#include "model/RegisterIdentification.h"
#include "model/SharedList.h"

class Device;

namespace CConfigurationFileWriter {
inline constexpr int kWriteOk = 0;
inline constexpr int kWriteFailed = 1; // the file could not be written; the message says why

/// A value of a configuration file as the file holds it, by section and key.
struct FileValue
{
    QString section;
    QString key;
    QString text;
};

/// The value written for a register: unchanged when it fits the format's signed 32 bits; nothing (no
/// key) for a register without a value or a value the format cannot hold.
std::optional<int32_t> RangeValue(int64_t value);
/// Whether the description has both registers HR_HW_SET_HI and HR_HW_SET_LO.
bool HasHardwareSetRegisters(const Device& device);
/// HARDWARE TYPE: (HR_HW_SET_HI << 16) | HR_HW_SET_LO for a rack model that has those two registers,
/// else HR_HTYP, from the cache.
int32_t HardwareTypeNumber(const Device& device);
/// The section a register goes to: "SM" and the slot number after "_EXT_MOD_" of a module register of
/// a rack model, else REGISTERS_WRITABLE or REGISTERS_NOT_WRITABLE by the register's writability now.
QString SectionFor(const QString& uniqueIdentifier, bool hasRack);
/// The file of a save without a dialog: <work folder>/<product name>.orvc.
QString AutomaticPath(const Device& device);

/// Writes INFO, DEVICE and the register sections of the device's registers in the list (the password
/// register left out) into path, keeping other sections of an existing file. Both register sections
/// are always present, so that the file can be read back whatever the registers' writability. The whole file
/// is written at once; on failure nothing changes and error receives "Unable to write to <path>: <reason>".
/// Logs the save. `kept` are values of the opened file that the description could not take (registers it
/// lacks, texts that are not numbers): each is written back as the file had it unless its key was written
/// from the list; a key of the older section REGISTERS goes to REGISTERS_WRITABLE.
[[nodiscard]] int WriteConfigurationFile(const QString& path, const Device& device,
                                         const SharedList<RegisterIdentification>& registers,
                                         const QString& hardwareVariantText, const QString& versionText,
                                         QString* error, const std::vector<FileValue>& kept = {});
} // namespace CConfigurationFileWriter
