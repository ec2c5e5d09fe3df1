/*
 * Turns the register cache and the device's identity into the sections of a configuration file.
 * WriteConfigurationFile opens the target as an IniFile, erases the sections it owns and refills
 * them, so that foreign sections survive while no old register value does. Each cached number
 * passes through RangeValue, which decides whether it can be stored, and SectionFor, which decides
 * where. Values handed over by the caller come last because they must give way to what the list
 * wrote. Only UpdateFile at the end commits the result.
 */
#include "session/CConfigurationFileWriter.h"

#include <limits>

#include <QtCore/QDir>
#include <QtCore/QFile>

#include "logic/CConstraintChecks.h"
#include "model/CRegisterValueCache.h"
#include "model/Device.h"
#include "services/CConfigurationController.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"
#include "services/IniFile.h"

namespace CConfigurationFileWriter {
namespace {
constexpr int kTextSaving = 210;
constexpr int kTextWritingValues = 211;
constexpr int kTextSavedTo = 213;
constexpr int kTextUnableToWrite = 3837; // %1 file, %2 reason
// The reader takes module sections up to the rack's slot count; no rack has more slots than this.
constexpr int kHighestSlot = 16;
const QString kDevice = QStringLiteral("DEVICE");
const QString kWritable = QStringLiteral("REGISTERS_WRITABLE");
const QString kNotWritable = QStringLiteral("REGISTERS_NOT_WRITABLE");
const QString kModuleMark = QStringLiteral("_EXT_MOD_");

// A file that is missing or cannot be opened counts as having no zeros, so a first save to a new
// path goes on normally. One zero byte anywhere is enough for the caller to drop the whole old
// content, foreign sections included.
bool HoldsZeroBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains('\0');
}
} // namespace

// The limits are compared in 64 bits before narrowing: 2147483648 yields nothing, where a bare
// cast would turn it into -2147483648.
std::optional<int32_t> RangeValue(int64_t value)
{
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

// One register of the pair is not enough, and a device without a register list gives false, so
// HardwareTypeNumber never combines half a pair.
bool HasHardwareSetRegisters(const Device& device)
{
    bool high = false;
    bool low = false;
    if (const SharedList<CRegister> registers = device.GetDeviceRegisters().GetRegisters()) {
        for (const std::shared_ptr<CRegister>& reg : *registers) {
            const QString identifier = reg->GetInformation()->GetUniqueIdentifier();
            high = high || identifier == QLatin1String("HR_HW_SET_HI");
            low = low || identifier == QLatin1String("HR_HW_SET_LO");
        }
    }
    return high && low;
}

// The parts are joined as unsigned numbers so that a high word with its top bit set can be shifted
// cleanly. High 1 and low 2 give 65538; high 0x8000 and low 0 come out as a negative number.
int32_t HardwareTypeNumber(const Device& device)
{
    const auto value = [](const char* name) {
        return static_cast<uint32_t>(CRegistersLogicController::GetValue(QLatin1String(name)));
    };
    // A rack without the two set registers (KR800) is told apart by HR_HTYP like any other model.
    if (device.HasRack() && HasHardwareSetRegisters(device)) {
        return static_cast<int32_t>((value("HR_HW_SET_HI") << 16) | value("HR_HW_SET_LO"));
    }
    return static_cast<int32_t>(value("HR_HTYP"));
}

// The text after the last mark is taken as it stands: on a rack, HR_ID_EXT_MOD_3 gives "SM3".
// Without a rack the same name is sorted by writability, which can change between two saves.
QString SectionFor(const QString& uniqueIdentifier, bool hasRack)
{
    const qsizetype mark = uniqueIdentifier.lastIndexOf(kModuleMark);
    if (hasRack && mark >= 0) {
        return QStringLiteral("SM") + uniqueIdentifier.mid(mark + kModuleMark.size());
    }
    return CRegistersLogicController::IsWritable(uniqueIdentifier) ? kWritable : kNotWritable;
}

QString AutomaticPath(const Device& device)
{
    return QDir(CConfigurationController::GetDirectory())
        .filePath(device.GetAbout().GetProductName() + QStringLiteral(".orvc"));
}

int WriteConfigurationFile(const QString& path, const Device& device,
                           const SharedList<RegisterIdentification>& registers,
                           const QString& hardwareVariantText, const QString& versionText, QString* error,
                           const std::vector<FileValue>& kept)
{
    const bool hasRack = device.HasRack();
    const int32_t hardwareType = HardwareTypeNumber(device);
    IniFile file(path);
    if (HoldsZeroBytes(path)) {
        // What a crash left filled with zeros: kept in lines no section claims, the zeros would make the
        // reader refuse the new file as cut short. Nothing of such a file is worth keeping.
        file.Clear();
    }
    CLogController::LogSeparator();
    CLogController::Log(CTranslationController::GetText(kTextSaving));
    CLogController::Log(CTranslationController::GetText(kTextWritingValues));

    file.EraseSection(QStringLiteral("INFO"));
    file.WriteString(QStringLiteral("INFO"), QStringLiteral("APPLICATION"),
                     QStringLiteral("Orvalis Windows"));
    file.WriteString(QStringLiteral("INFO"), QStringLiteral("VERSION"), versionText);

    const DeviceIdentification identification = device.GetIdentification();
    file.EraseSection(kDevice);
    file.WriteInteger(kDevice, QStringLiteral("ID"), identification.GetDeviceIdentifier());
    file.WriteInteger(kDevice, QStringLiteral("FIRMWARE"), identification.GetFirmwareVersion());
    file.WriteInteger(kDevice, QStringLiteral("HARDWARE"), identification.GetHardwareVersion());
    file.WriteInteger(kDevice, QStringLiteral("VERSION"), identification.GetVersion());
    // DEVICE was erased above, so an empty text also removes a PA key left by an earlier save.
    if (!hardwareVariantText.isEmpty()) {
        file.WriteString(kDevice, QStringLiteral("PA"), hardwareVariantText);
    }

    for (const QString& section : {QStringLiteral("REGISTERS"), kWritable, kNotWritable}) {
        file.EraseSection(section);
    }
    // Done for models without a rack too; otherwise saving over a rack's file would leave its
    // modules behind.
    for (int slot = 1; slot <= kHighestSlot; ++slot) {
        file.EraseSection(QStringLiteral("SM%1").arg(slot));
    }
    // The reader refuses a file without both register sections, even when one of them has no key.
    file.AddSection(kWritable);
    file.AddSection(kNotWritable);

    const QString password = device.GetDeviceRegisters().GetProtectionRegisters().GetAutentication();
    if (registers) {
        for (const std::shared_ptr<RegisterIdentification>& entry : *registers) {
            const QString identifier = entry->GetUniqueIdentifier();
            if (identifier == password) {
                continue;
            }
            const int64_t cached = CRegistersLogicController::GetValue(identifier);
            // The key appears only when HR_HTYP is in the list, even where its number comes from
            // the two set registers.
            if (identifier == QStringLiteral("HR_HTYP")) {
                file.WriteInteger(kDevice, QStringLiteral("HARDWARE TYPE"), hardwareType);
            }
            const std::optional<int32_t> value = RangeValue(cached);
            // There are three outcomes: a fitting number is written, a register without a value is
            // skipped silently, and a number such as 4294967295 is left out with a log line.
            if (value) {
                file.WriteInteger(SectionFor(identifier, hasRack), identifier, *value);
            } else if (cached != CRegistersLogicController::NoValue) {
                // Written as anything else it would come back as another value.
                CLogController::Log(QStringLiteral("%1 = %2 does not fit a configuration file; not saved.")
                                        .arg(identifier)
                                        .arg(cached));
            }
        }
    }
    for (const FileValue& value : kept) {
        // The reader takes REGISTERS only from files of the older layout, which this one no longer is.
        const QString section = value.section.compare(QStringLiteral("REGISTERS"), Qt::CaseInsensitive) == 0
                                    ? kWritable
                                    : value.section;
        // Both register sections are searched besides the value's own, because a register may have
        // changed writability since the file was opened. A key now written under
        // REGISTERS_NOT_WRITABLE must not return under REGISTERS_WRITABLE with its old text.
        if (!file.ValueExists(section, value.key) && !file.ValueExists(kNotWritable, value.key) &&
            !file.ValueExists(kWritable, value.key)) {
            file.WriteString(section, value.key, value.text);
        }
    }
    if (!file.UpdateFile()) {
        QString message = CTranslationController::GetText(kTextUnableToWrite);
        if (message.isEmpty()) { // no tables loaded (tools)
            message = QStringLiteral("Unable to write to %1: %2");
        }
        // Both places are filled in one call, so a path that itself contains "%2" is not mistaken
        // for the place of the reason.
        message = message.arg(path, file.Reason());
        CLogController::Log(message);
        if (error != nullptr) {
            *error = message;
        }
        return kWriteFailed;
    }
    CLogController::Log(CTranslationController::GetText(kTextSavedTo) + path);
    return kWriteOk;
}
} // namespace CConfigurationFileWriter
