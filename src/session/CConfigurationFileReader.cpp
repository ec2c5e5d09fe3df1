/*
 * Checks a saved configuration file against the catalogue of known models and loads its values
 * into the register value cache. CheckFile holds the refusals for both CheckConfiguration and
 * LoadConfiguration, and it runs before the cache is cleared, so a refused file leaves the earlier
 * values in place. A load also sorts the file's entries into a LoadedConfiguration: stored, not
 * taken, repeated, and those of the rack slots. SlotValuesNotTaken and RefusedValues work from
 * that record afterwards, and RefusedValues compares it with what the cache holds at the time of
 * its call.
 */
#include "session/CConfigurationFileReader.h"

#include <algorithm>
#include <limits>

#include <QtCore/QFile>
#include <QtCore/QSet>

#include "logic/CConstraintChecks.h"
#include "logic/COptionLists.h"
#include "logic/CStatementEvaluation.h"
#include "logic/CTextToValue.h"
#include "model/CRegisterValueCache.h"
#include "services/CTranslationController.h"
#include "services/IniFile.h"
#include "session/CConfigurationFileWriter.h"

namespace CConfigurationFileReader {
namespace {
const QString kDevice = QStringLiteral("DEVICE");
const QString kRegisters = QStringLiteral("REGISTERS");
const QString kWritable = QStringLiteral("REGISTERS_WRITABLE");
const QString kNotWritable = QStringLiteral("REGISTERS_NOT_WRITABLE");
const QString kHardwareType = QStringLiteral("HARDWARE TYPE");
const QString kHardwareTypeRegister = QStringLiteral("HR_HTYP");
const QString kModuleIdKey = QStringLiteral("MOD_ID_EXT_MOD_");
const QString kModuleVersionKey = QStringLiteral("MOD_FW_VERSION_EXT_MOD_");
const QString kModuleMark = QStringLiteral("_EXT_MOD_");
const QString kRackIdKey = QStringLiteral("HR_ID_EXT_MOD_");
const QString kRackVersionKey = QStringLiteral("HR_FW_VERSION_EXT_MOD_");
constexpr int kTextFileForModel = 3713;        // %1 model, %2 firmware, %3 hardware
constexpr int kTextFileForUnknownModel = 3714; // %1 identifier, %2 firmware, %3 hardware
constexpr int kTextKnownVersions = 3715;       // %1 model, %2 the versions (3716 each)
constexpr int kTextKnownVersion = 3716;        // %1 firmware, %2 hardware
// Names shown in the log line of a file refused for missing registers.
constexpr qsizetype kMissingNamesLogged = 5;

void LogLine(QStringList* logLines, const QString& line)
{
    if (logLines != nullptr) {
        *logLines << line;
    }
}

void NotANumber(const QString& section, const QString& key, QStringList* logLines)
{
    if (logLines != nullptr) {
        *logLines << QStringLiteral("Configuration file: [%1] %2 is not a number; the register is left "
                                    "without a value.")
                         .arg(section, key);
    }
}

/// Whether the key is the first of its name in the section (names are compared without regard to case);
/// the file's reading takes the first of them.
bool Unseen(QSet<QString>& seen, const QString& key)
{
    const QString folded = key.toCaseFolded();
    if (seen.contains(folded)) {
        return false;
    }
    seen.insert(folded);
    return true;
}

/// Stores one value of a register section; returns it, or nothing when it is not a number.
std::optional<int32_t> StoreValue(const IniFile& file, const QString& section, const QString& key,
                                  bool asReadValue, QStringList* logLines)
{
    // The number is looked up by name and not parsed from the pair's text, so a repeated name
    // could not be told from its first entry here; callers drop repeats with Unseen first.
    const std::optional<int32_t> value = ReadNumber(file, section, key);
    if (!value) {
        NotANumber(section, key, logLines);
        return std::nullopt;
    }
    CRegistersLogicController::SetValue(key, *value);
    // The sections REGISTERS, REGISTERS_WRITABLE and SM1 onwards also count as values read from a
    // device; REGISTERS_NOT_WRITABLE sets the current value only.
    if (asReadValue) {
        CRegistersLogicController::SetReadValue(key, *value);
    }
    return value;
}

/// Stores the values of a register section of the description's own; what it cannot take goes to
/// `loaded`.
void StoreSection(const IniFile& file, const QString& section, bool asReadValue,
                  const QSet<QString>& described, LoadedConfiguration* loaded, QStringList* logLines)
{
    // Repeats are tracked within one section. A name that stands in both the writable and the not
    // writable section is stored by each call, and the later call sets the current value.
    QSet<QString> seen;
    for (const auto& [key, text] : file.ReadSectionPairs(section)) {
        if (!Unseen(seen, key)) {
            loaded->repeated.push_back({section, key, text});
            continue;
        }
        // The value is stored before the description is asked about the name. An unknown name with
        // a valid number therefore goes to the cache and is also listed in `notTaken`, while
        // `stored` holds described names only.
        const std::optional<int32_t> number = StoreValue(file, section, key, asReadValue, logLines);
        if (!number || !described.contains(key.toCaseFolded())) {
            loaded->notTaken.push_back({section, key, text});
        } else {
            loaded->stored.emplace_back(key, *number);
        }
    }
}

// Stores the values of each slot's section and works out which module the slot held. Slots count
// from 1, so a rack of three slots reads SM1, SM2 and SM3; a slot without a section is passed
// over.
void ReadModuleSections(const IniFile& file, const Device& model, LoadedConfiguration* loaded,
                        QStringList* logLines)
{
    const uint32_t slotCount = model.GetRackDimensions().GetSlotCount();
    for (uint32_t slot = 1; slot <= slotCount; ++slot) {
        const QString section = QStringLiteral("SM%1").arg(slot);
        if (!file.SectionExists(section)) {
            continue;
        }
        // 0 stands for "not found" in both numbers, the same as the 0 that is written for an empty
        // slot.
        int32_t identifier = 0;
        int32_t version = 0;
        QSet<QString> seen;
        for (const auto& [key, text] : file.ReadSectionPairs(section)) {
            if (!Unseen(seen, key)) {
                loaded->repeated.push_back({section, key, text});
                continue;
            }
            const std::optional<int32_t> value = StoreValue(file, section, key, true, logLines);
            // Kept even without a number, so that SlotValuesNotTaken can later report the entry
            // with its original text.
            loaded->slotValues.push_back({{section, key, text}, value});
            if (!value) {
                continue;
            }
            // The rack reads a plugged module's identity from HR_ID and HR_FW_VERSION of its slot, and
            // this writer saves them under those names.
            if (key.contains(kModuleIdKey) ||
                key.compare(kRackIdKey + QString::number(slot), Qt::CaseInsensitive) == 0) {
                // The HR_ID form counts only with the slot's own number: in SM3, HR_ID_EXT_MOD_3
                // is taken and HR_ID_EXT_MOD_4 is not. When several keys of a section match, the
                // last one decides.
                identifier = *value;
            } else if (key.contains(kModuleVersionKey) ||
                       key.compare(kRackVersionKey + QString::number(slot), Qt::CaseInsensitive) == 0) {
                version = *value;
            }
        }
        // A module needs both an identifier and a version. A slot with only one of them adds no
        // module, though its values are already stored and listed in `slotValues`.
        if (identifier != 0 && version != 0) {
            // The version is kept without its last digit, so 123 becomes 12. MatchDescription
            // compares device firmware in the same tens.
            FileModule module{static_cast<uint32_t>(identifier),
                              static_cast<uint32_t>(version) / 10,
                              static_cast<int>(slot),
                              {}};
            // The section is read a second time so that the module carries all its entries,
            // including repeats and texts that are no number.
            for (const auto& [key, text] : file.ReadSectionPairs(section)) {
                module.values.push_back({section, key, text});
            }
            loaded->modules.push_back(std::move(module));
        }
    }
}
} // namespace

std::optional<int32_t> ReadNumber(const IniFile& file, const QString& section, const QString& key)
{
    // Two reads with different fallbacks tell a stored number from a fallback.
    const int low = file.ReadInteger(section, key, std::numeric_limits<int>::min());
    const int high = file.ReadInteger(section, key, std::numeric_limits<int>::max());
    // A key without a number returns each fallback in turn, so the two differ. A stored 42 comes
    // back as 42 both times, and a stored number equal to one of the fallbacks is still accepted,
    // since both reads return it.
    if (low != high) {
        return std::nullopt;
    }
    return low;
}

// Asks only whether the names are there: the DEVICE section with its four keys and at least one
// register section. Whether the four hold numbers is left to ReadIdentity.
bool IsReadableLayout(const IniFile& file)
{
    if (!file.SectionExists(kDevice)) {
        return false;
    }
    for (const char* key : {"ID", "FIRMWARE", "HARDWARE", "VERSION"}) {
        if (!file.ValueExists(kDevice, QLatin1String(key))) {
            return false;
        }
    }
    return file.SectionExists(kRegisters) || file.SectionExists(kWritable) ||
           file.SectionExists(kNotWritable);
}

FileIdentity ReadIdentity(const IniFile& file)
{
    FileIdentity identity;
    // A field that is missing or no number becomes -1 and raises no error here; the comparisons
    // with the catalogue decide what comes of it.
    identity.version = ReadNumber(file, kDevice, QStringLiteral("VERSION")).value_or(-1);
    identity.hardware = ReadNumber(file, kDevice, QStringLiteral("HARDWARE")).value_or(-1);
    identity.firmware = ReadNumber(file, kDevice, QStringLiteral("FIRMWARE")).value_or(-1);
    identity.id = ReadNumber(file, kDevice, QStringLiteral("ID")).value_or(-1);
    return identity;
}

// Finds the description a file was made for. Identifier and hardware must be equal, while firmware
// is compared without its last digit: 123 and 127 both give 12 and match, 123 and 130 do not. The
// first match in catalogue order is returned as a copy; a null catalogue matches nothing.
std::optional<Device> MatchDescription(const SharedList<Device>& catalogue, int32_t id, int32_t firmware,
                                       int32_t hardware)
{
    if (!catalogue) {
        return std::nullopt;
    }
    const auto fileId = static_cast<uint16_t>(id);
    const auto fileFirmware = static_cast<uint16_t>(firmware);
    const auto fileHardware = static_cast<uint16_t>(hardware);
    for (const std::shared_ptr<Device>& device : *catalogue) {
        const DeviceIdentification identification = device->GetIdentification();
        if (identification.GetDeviceIdentifier() == fileId &&
            identification.GetFirmwareVersion() / 10 == fileFirmware / 10 &&
            identification.GetHardwareVersion() == fileHardware) {
            return *device;
        }
    }
    return std::nullopt;
}

// Builds the message for a file MatchDescription found no model for. If the identifier itself is
// unknown, the text gives the bare numbers; otherwise it names the model and lists the versions
// the catalogue has for it.
QString NoModelText(const FileIdentity& identity, const SharedList<Device>& catalogue)
{
    const std::optional<Device> model = FindByIdentifier(catalogue, identity.id);
    if (!model) {
        return CTranslationController::GetText(kTextFileForUnknownModel)
            .arg(identity.id)
            .arg(identity.firmware)
            .arg(identity.hardware);
    }
    // A model was found, so the catalogue is not null and the loop below may dereference it. The
    // name comes from the first description with this identifier.
    const QString name = model->GetAbout().GetProductName();
    QStringList known;
    for (const std::shared_ptr<Device>& device : *catalogue) {
        const DeviceIdentification identification = device->GetIdentification();
        if (identification.GetDeviceIdentifier() == static_cast<uint16_t>(identity.id)) {
            known << CTranslationController::GetText(kTextKnownVersion)
                         .arg(identification.GetFirmwareVersion())
                         .arg(identification.GetHardwareVersion());
        }
    }
    // The first line tells what the file asks for, the second which firmware and hardware pairs
    // are known, separated by "; ".
    return CTranslationController::GetText(kTextFileForModel)
               .arg(name)
               .arg(identity.firmware)
               .arg(identity.hardware) +
           QLatin1Char('\n') +
           CTranslationController::GetText(kTextKnownVersions).arg(name, known.join(QStringLiteral("; ")));
}

// Looks at the identifier alone, so the result can be of another firmware or hardware than the one
// MatchDescription returns for the same file. The first entry in catalogue order wins.
std::optional<Device> FindByIdentifier(const SharedList<Device>& catalogue, int32_t id)
{
    if (!catalogue) {
        return std::nullopt;
    }
    for (const std::shared_ptr<Device>& device : *catalogue) {
        if (device->GetIdentification().GetDeviceIdentifier() == static_cast<uint16_t>(id)) {
            return *device;
        }
    }
    return std::nullopt;
}

// Judges from the raw bytes whether a file was cut short, by any zero byte or by its last line
// that is not blank. An empty file is not reported as cut.
bool EndsInsideALine(const QByteArray& bytes)
{
    if (bytes.isEmpty()) {
        return false;
    }
    // A file cut where its blocks were not yet written reads back as zeros.
    if (bytes.contains('\0')) {
        return true;
    }
    // A lone CR still closes a whole line.
    const bool lineEnded = bytes.endsWith('\n') || bytes.endsWith('\r');
    QByteArray text = bytes;
    while (!text.isEmpty() && (text.endsWith('\n') || text.endsWith('\r'))) {
        text.chop(1);
    }
    // When no line end is left, both searches give -1 and the start becomes 0, so a text of one
    // line is examined whole.
    const qsizetype lineStart = std::max(text.lastIndexOf('\n'), text.lastIndexOf('\r')) + 1;
    const QByteArray last = text.mid(lineStart).trimmed();
    if (last.isEmpty() || last.startsWith(';')) {
        return false;
    }
    // "[REGIST" is a header that lost its end; "[REGISTERS]" is whole even without a line end
    // after it.
    if (last.startsWith('[')) {
        return !last.contains(']');
    }
    // No "=" gives -1 and an empty name gives 0. Either way the line is no entry and counts as
    // cut, even when a line end follows it.
    const qsizetype equals = last.indexOf('=');
    if (equals <= 0) {
        return true;
    }
    // Editors and other writers may leave the last line without its end; cut right after "=" it has
    // lost its value.
    return !lineEnded && last.mid(equals + 1).trimmed().isEmpty();
}

// Names the registers that a complete file for this description would hold and this one lacks. An
// empty list also means that no judgement was possible: the file has a REGISTERS section, its
// identity differs, or the description has no register list.
QStringList MissingWrittenRegisters(const IniFile& file, const Device& description)
{
    if (file.SectionExists(kRegisters)) {
        return {};
    }
    const DeviceIdentification identification = description.GetIdentification();
    const FileIdentity identity = ReadIdentity(file);
    // Stricter than MatchDescription: the last firmware digit and the version must agree too. A
    // neighbouring version may have other registers, and their absence would wrongly look like a
    // cut file.
    if (identity.id != identification.GetDeviceIdentifier() ||
        identity.firmware != identification.GetFirmwareVersion() ||
        identity.hardware != identification.GetHardwareVersion() ||
        identity.version != identification.GetVersion()) {
        return {};
    }
    const SharedList<CRegister> registers = description.GetDeviceRegisters().GetRegisters();
    if (!registers) {
        return {};
    }
    // With both sections present, the ordinary registers are not checked one by one; only the
    // rack's slot registers below still are.
    const bool bothSections = file.SectionExists(kWritable) && file.SectionExists(kNotWritable);
    const QString password = description.GetDeviceRegisters().GetProtectionRegisters().GetAutentication();
    QStringList missing;
    QSet<QString> described;
    for (const std::shared_ptr<CRegister>& reg : *registers) {
        const QString identifier = reg->GetInformation()->GetUniqueIdentifier();
        // Inserted before the skip below, because the slot loop looks up the very registers that
        // the skip passes over. Names are kept in their exact case here, unlike the folded set of
        // LoadConfiguration.
        described.insert(identifier);
        // The password register and the module registers are not expected in the two general
        // sections, so their absence is no sign of a cut.
        if (bothSections || identifier.isEmpty() || identifier == password ||
            identifier.contains(kModuleMark)) {
            continue;
        }
        if (!file.ValueExists(kWritable, identifier) && !file.ValueExists(kNotWritable, identifier)) {
            missing << identifier;
        }
    }
    if (!description.HasRack()) {
        return missing;
    }
    // Every slot's identity registers are written, an empty slot's as 0, each into its slot's section.
    const uint32_t slotCount = description.GetRackDimensions().GetSlotCount();
    for (uint32_t slot = 1; slot <= slotCount; ++slot) {
        const QString section = QStringLiteral("SM%1").arg(slot);
        for (const QString& key : {kRackIdKey, kRackVersionKey}) {
            const QString identifier = key + QString::number(slot);
            // Only slot registers the description has are expected, and only in their own section:
            // HR_ID_EXT_MOD_2 must stand in SM2.
            if (described.contains(identifier) && !file.ValueExists(section, identifier)) {
                missing << identifier;
            }
        }
    }
    return missing;
}

namespace {
/// The checks of CheckConfiguration over the read file; the matching description on success.
int CheckFile(const QString& path, const IniFile& file, const SharedList<Device>& catalogue,
              std::optional<Device>* matched, QStringList* logLines)
{
    // Comes first because the later steps rely on the DEVICE keys being there.
    if (!IsReadableLayout(file)) {
        return kReadLayoutRefused;
    }
    // The bytes are read apart from IniFile, whose parsed entries do not show how the last line
    // ended. Standing before the model lookup, this check reports a cut file as cut and not as an
    // unknown model. If the file cannot be opened here, only this check is skipped.
    QFile raw(path);
    if (raw.open(QIODevice::ReadOnly) && EndsInsideALine(raw.readAll())) {
        LogLine(logLines, QStringLiteral("Configuration file: %1 ends inside a line; it was cut short and "
                                         "is not opened.")
                              .arg(path));
        return kReadCutShort;
    }
    const FileIdentity identity = ReadIdentity(file);
    std::optional<Device> device =
        MatchDescription(catalogue, identity.id, identity.firmware, identity.hardware);
    if (!device) {
        if (logLines != nullptr) {
            *logLines << QStringLiteral("Configuration file: no known model has identifier %1, firmware "
                                        "%2 and hardware %3.")
                             .arg(identity.id)
                             .arg(identity.firmware)
                             .arg(identity.hardware);
        }
        return kReadNoModel;
    }
    const QStringList missing = MissingWrittenRegisters(file, *device);
    if (!missing.isEmpty()) {
        // At most five names go into the log line: with seven missing, it shows five and then "…",
        // while the count given is still seven.
        QString names = missing.mid(0, kMissingNamesLogged).join(QStringLiteral(", "));
        if (missing.size() > kMissingNamesLogged) {
            names += QStringLiteral(", …");
        }
        LogLine(logLines, QStringLiteral("Configuration file: %1 lacks %2 registers its writer always writes "
                                         "(%3); it was cut short and is not opened.")
                              .arg(path)
                              .arg(missing.size())
                              .arg(names));
        return kReadCutShort;
    }
    *matched = std::move(device);
    // `matched` is set on this way out only; after a refusal it stays as the caller passed it.
    return kReadOk;
}
} // namespace

// Gives the verdict LoadConfiguration would give, without storing any register value; the
// description found is dropped.
int CheckConfiguration(const QString& path, const SharedList<Device>& catalogue, QStringList* logLines)
{
    std::optional<Device> device;
    return CheckFile(path, IniFile(path), catalogue, &device, logLines);
}

// Loads the file into the cache and, when `loaded` is not null, describes what was loaded. A
// refusal returns before anything is changed, in the cache or in `loaded`; once the values are
// cleared, no later step refuses the file.
int LoadConfiguration(const QString& path, const SharedList<Device>& catalogue, LoadedConfiguration* loaded,
                      QStringList* logLines)
{
    const IniFile file(path);
    std::optional<Device> device;
    if (const int refused = CheckFile(path, file, catalogue, &device, logLines); refused != kReadOk) {
        return refused;
    }
    const FileIdentity identity = ReadIdentity(file);
    LoadedConfiguration result;
    result.device = *device;

    // Folded, because keys in the file are matched without regard to case.
    QSet<QString> described;
    if (const SharedList<CRegister> registers = device->GetDeviceRegisters().GetRegisters()) {
        for (const std::shared_ptr<CRegister>& reg : *registers) {
            described.insert(reg->GetInformation()->GetUniqueIdentifier().toCaseFolded());
        }
    }

    // Values of an earlier configuration must not mix with the file's.
    CRegistersLogicController::ClearValues();
    // A REGISTERS section is taken alone: the writable, not writable and slot sections are then
    // not read, and `moduleModel` stays unset.
    if (file.SectionExists(kRegisters)) {
        StoreSection(file, kRegisters, true, described, &result, logLines);
    } else {
        StoreSection(file, kWritable, true, described, &result, logLines);
        StoreSection(file, kNotWritable, false, described, &result, logLines);
        // The modules follow the first description with the file's identifier.
        const std::optional<Device> model = FindByIdentifier(catalogue, identity.id);
        // The slot count comes from this description and not from the matched one, which may be a
        // different catalogue entry with the same identifier.
        if (model && model->HasRack()) {
            result.moduleModel = model;
            ReadModuleSections(file, *model, &result, logLines);
        }
    }
    // Files of a rack model without the hardware-set registers took HARDWARE TYPE from those absent
    // registers (-1); HR_HTYP of the register section is the model's own.
    const bool keepSectionType =
        device->HasRack() && !CConfigurationFileWriter::HasHardwareSetRegisters(*device) &&
        CRegistersLogicController::GetValue(kHardwareTypeRegister) != CRegistersLogicController::NoValue;
    // HR_HTYP may have come from REGISTERS_NOT_WRITABLE, which sets no read value, so the current
    // value is copied to the read value here.
    if (keepSectionType) {
        CRegistersLogicController::SetReadValue(kHardwareTypeRegister,
                                                CRegistersLogicController::GetValue(kHardwareTypeRegister));
    } else if (file.ValueExists(kDevice, kHardwareType)) {
        // A valid HARDWARE TYPE replaces whatever the register section stored for HR_HTYP, as
        // current and as read value.
        if (const std::optional<int32_t> hardwareType = ReadNumber(file, kDevice, kHardwareType)) {
            CRegistersLogicController::SetValue(kHardwareTypeRegister, *hardwareType);
            CRegistersLogicController::SetReadValue(kHardwareTypeRegister, *hardwareType);
        } else {
            NotANumber(kDevice, kHardwareType, logLines);
            // Only the read value is emptied; a current value from the register section stays.
            CRegistersLogicController::SetReadValue(kHardwareTypeRegister,
                                                    CRegistersLogicController::NoValue);
        }
    }
    if (loaded != nullptr) {
        *loaded = std::move(result);
    }
    return kReadOk;
}

// Sorts the slot entries of a load against the registers of `device`. Entries it does not
// describe, or that hold no number, are returned; the others are appended to `stored` when that is
// given. It changes nothing in the cache.
std::vector<CConfigurationFileWriter::FileValue>
SlotValuesNotTaken(const LoadedConfiguration& loaded, const Device& device,
                   const std::vector<int>& skippedSlots, std::vector<std::pair<QString, int32_t>>* stored)
{
    // Built from the `device` passed in and not from `loaded.device`, so the same load can be
    // sorted against another register list.
    QSet<QString> described;
    if (const SharedList<CRegister> registers = device.GetDeviceRegisters().GetRegisters()) {
        for (const std::shared_ptr<CRegister>& reg : *registers) {
            described.insert(reg->GetInformation()->GetUniqueIdentifier().toCaseFolded());
        }
    }
    std::vector<CConfigurationFileWriter::FileValue> notTaken;
    for (const auto& [value, number] : loaded.slotValues) {
        // The slot number follows the two letters of the section name: "SM12" gives 12.
        const int slot = value.section.mid(2).toInt();
        // Entries of a skipped slot appear in neither result.
        if (std::find(skippedSlots.begin(), skippedSlots.end(), slot) != skippedSlots.end()) {
            continue;
        }
        if (!number || !described.contains(value.key.toCaseFolded())) {
            notTaken.push_back(value);
        } else if (stored != nullptr) {
            stored->emplace_back(value.key, *number);
        }
    }
    return notTaken;
}

// Lists the loaded values that the model does not accept, for writable registers only. It reads
// the cache as it is now, so what happened to the values between the load and this call changes
// the answer.
std::vector<RefusedValue> RefusedValues(const LoadedConfiguration& loaded)
{
    namespace RL = CRegistersLogicController;
    std::vector<RefusedValue> refused;
    for (const auto& [key, value] : loaded.stored) {
        if (!RL::IsWritable(key)) {
            continue;
        }
        const bool shown = RL::IsDisplayable(key);
        const SharedStringList options = RL::GetOptionList(key, false);
        // A register with options is judged by its options alone, never by limits. When it is not
        // displayable, a value outside the options is not reported.
        if (options && !options->isEmpty()) {
            // The list row shows the model's default in place of a value none of its options has.
            if (shown && RL::OptionIndexOfValue(key, value) < 0) {
                refused.push_back({key, value, true, false});
            }
        } else if ((!RL::IsWithinLimits(key, value) || !RL::FitsItsWord(key, value)) &&
                   RL::GetViolatedLimit(key, value) != RL::NoValue) {
            // A number the register's word cannot hold counts as outside its limits: a send refuses it.
            // A limit named by a register the file left without a value is the screen's to settle.
            const int64_t now = RL::GetValue(key);
            // With limits 0 to 100 and 150 in the file, a cache that still holds 150 gives a
            // refused value, marked when the register is not shown. A cache that now holds 20
            // means the value was replaced, and the entry carries the last flag instead.
            if (now == value) {
                refused.push_back({key, value, false, !shown});
            } else if (now != RL::NoValue && RL::IsWithinLimits(key, now)) {
                // The opening of a rack's configuration puts the default in place of such a value.
                refused.push_back({key, value, false, false, true});
            }
        }
    }
    return refused;
}
} // namespace CConfigurationFileReader
