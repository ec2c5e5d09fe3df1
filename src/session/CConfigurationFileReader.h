// Reading a configuration file (".orvc") back: the layout check, the catalogued description that
// matches the file's identity, and the register values it puts into the value cache. The main window
// places the modules it names and shows the configuration screen. No state; main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "model/Device.h"
#include "model/SharedList.h"
#include "session/CConfigurationFileWriter.h"

class IniFile;

namespace CConfigurationFileReader {
inline constexpr int kReadOk = 0;
inline constexpr int kReadLayoutRefused = 1; // DEVICE keys or register sections missing
inline constexpr int kReadNoModel = 2;       // no catalogued description matches the identity
inline constexpr int kReadCutShort = 3;      // the file shows that it ends before its writer finished it

/// The identity of the DEVICE section; a key that is missing or not a number reads as -1.
struct FileIdentity
{
    int32_t id = -1;
    int32_t firmware = -1;
    int32_t hardware = -1;
    int32_t version = -1;
};

/// A module a slot section names: identifier, firmware version divided by 10, slot from 1.
struct FileModule
{
    uint32_t identifier = 0;
    uint32_t version = 0;
    int slotNumber = 0;
    /// The slot section as the file holds it, for a module that cannot be placed.
    std::vector<CConfigurationFileWriter::FileValue> values;
};

/// A value of a slot section as the file holds it, with its number (nothing for a text that is not one).
struct SlotValue
{
    CConfigurationFileWriter::FileValue value;
    std::optional<int32_t> number;
};

struct LoadedConfiguration
{
    Device device;                     ///< the matching description
    std::optional<Device> moduleModel; ///< first description with the file's identifier, when it has a rack
    std::vector<FileModule> modules;   ///< modules to place, in slot order
    /// Values of the register sections that the description cannot take, as the file holds them:
    /// registers it does not have (stored in the cache all the same) and texts that are not numbers
    /// (their registers left without a value). A save writes them back.
    std::vector<CConfigurationFileWriter::FileValue> notTaken;
    /// Keys a register section names again, with the later text; the first value is the one used.
    std::vector<CConfigurationFileWriter::FileValue> repeated;
    /// The description's registers that a register section gave a number, with it, in file order.
    std::vector<std::pair<QString, int32_t>> stored;
    /// Every value of the slot sections read (the first of a key named twice), in file order: whether
    /// the configuration takes them is known only once the modules are placed (SlotValuesNotTaken).
    std::vector<SlotValue> slotValues;
};

/// What the slot sections hold that the configuration does not take, with its modules placed: values
/// of keys that name none of the device's registers now (a module's description that no longer has
/// the register) and texts that are not numbers, as the file holds them; the values of the slots in
/// `skippedSlots` are left out (the caller keeps their sections whole). `stored` receives the
/// registers given a number, as LoadedConfiguration::stored has them.
std::vector<CConfigurationFileWriter::FileValue>
SlotValuesNotTaken(const LoadedConfiguration& loaded, const Device& device,
                   const std::vector<int>& skippedSlots, std::vector<std::pair<QString, int32_t>>* stored);

/// A number of the file that the description does not take as it stands.
struct RefusedValue
{
    QString key;
    int64_t value = 0;
    bool noOption = false; ///< none of its options has the value (else: outside its limits)
    bool hidden = false;   ///< not shown now: a send writes its default in its place
    bool replaced = false; ///< the screen put a value within the limits in its place (a rack's repair)
};
/// The stored registers, shown and writable now, whose number from the file has no option of the
/// register's list, and the writable ones, shown or not, that still hold the file's number and it lies
/// outside their limits, as the
/// register logic sees them with the loaded description as the current device (a number its one word
/// cannot hold counts as outside them; a limit that names a
/// register without a value does not count), and those outside their limits that the screen gave a
/// value within them in place of the file's (`replaced`).
std::vector<RefusedValue> RefusedValues(const LoadedConfiguration& loaded);

/// A number of the file as the reader takes it: a 32-bit integer, or nothing for a key that is
/// missing, empty or not a number.
std::optional<int32_t> ReadNumber(const IniFile& file, const QString& section, const QString& key);

/// Whether the file has the DEVICE keys ID, FIRMWARE, HARDWARE and VERSION and register values in the
/// older section REGISTERS or in at least one of REGISTERS_WRITABLE and REGISTERS_NOT_WRITABLE (a
/// configuration whose registers are all writable, or none, has only one of them).
bool IsReadableLayout(const IniFile& file);
FileIdentity ReadIdentity(const IniFile& file);

/// The first description of the list whose identifier and hardware version equal the given ones and
/// whose firmware version divided by 10 equals firmware divided by 10 (all as 16-bit numbers).
std::optional<Device> MatchDescription(const SharedList<Device>& catalogue, int32_t id, int32_t firmware,
                                       int32_t hardware);
/// What a file whose identity matches no description is for, to tell beside the refusal: its model
/// (by the first description with its identifier, else its identifier alone), firmware and hardware
/// versions, and the versions of that model the catalogue has.
QString NoModelText(const FileIdentity& identity, const SharedList<Device>& catalogue);

/// The first description of the list with that identifier (16-bit), whatever its versions.
std::optional<Device> FindByIdentifier(const SharedList<Device>& catalogue, int32_t id);

/// Whether the text shows that it was cut: it holds a NUL byte, or its last line is neither blank, a
/// section line, a comment nor a key line with "=", or that last line has no line end and is a key
/// line without a value.
bool EndsInsideALine(const QByteArray& bytes);
/// The registers of the description that a file of the current layout names in none of its register
/// sections, when that file cannot have left them out. It must have the description's very identity
/// (ID, FIRMWARE, HARDWARE and VERSION, so it was written from this register list). With only one of
/// the two register sections, every register of the list is counted: writers that leave a section
/// out write every register of the list, and this writer always writes both sections. On a rack
/// model, the slot identity registers HR_ID_EXT_MOD_n and HR_FW_VERSION_EXT_MOD_n of every slot are
/// counted in their section "SMn". The password register and the registers of fitted modules are
/// not counted. Empty for any other file.
QStringList MissingWrittenRegisters(const IniFile& file, const Device& description);

/// The checks of LoadConfiguration alone: kReadOk when the file would open, else the code it would
/// be refused with (the same lines in logLines). Nothing is changed.
[[nodiscard]] int CheckConfiguration(const QString& path, const SharedList<Device>& catalogue,
                                     QStringList* logLines);

/// Reads the file: checks its layout and finds its description (a refused file changes nothing), then
/// empties the value cache and stores the file's values: REGISTERS and REGISTERS_WRITABLE as current
/// and read values, REGISTERS_NOT_WRITABLE as current values, the slot sections "SM1"… of a rack
/// model as current and read values, and HARDWARE TYPE as the value of HR_HTYP (but not over the
/// HR_HTYP of a register section for a rack model without the hardware-set registers, whose HARDWARE
/// TYPE older files took from registers it lacks). A value that is not a number leaves its register
/// without a value, with a line in logLines. A file that shows it was cut (EndsInsideALine,
/// MissingWrittenRegisters) is refused with kReadCutShort and a line in logLines, changing nothing.
/// The current device is not changed here.
[[nodiscard]] int LoadConfiguration(const QString& path, const SharedList<Device>& catalogue,
                                    LoadedConfiguration* loaded, QStringList* logLines);
} // namespace CConfigurationFileReader
