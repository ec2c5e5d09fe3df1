/*
 * Writes a favourite's register values to an ini file and takes such values back into the value
 * cache. Export narrows each value to a signed 32-bit number, and import undoes this for unsigned
 * registers before it checks limits. ReadExportValues returns raw text pairs, and
 * StoreImportedValues filters, converts and stores them one by one, so a bad entry does not stop
 * the others.
 */
#include "session/CFavoriteExport.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include "logic/CRegisterLookup.h"
#include "logic/CStatementEvaluation.h"
#include "model/CRegisterValueCache.h"
#include "model/Register.h"
#include "model/RegisterInformation.h"
#include "services/IniFile.h"

namespace CFavoriteExport {
namespace {
const QString kIdentification = QStringLiteral("FAVORITE IDENTIFICATION");
const QString kDevice = QStringLiteral("DEVICE");
const QString kRegisters = QStringLiteral("REGISTERS");
} // namespace

// Bits above the low 32 are dropped: 4294967295 goes out as -1, and 4294967301 as 5.
int32_t Low32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value & 0xFFFFFFFF)); }

int64_t ImportedValue(int64_t fileValue, bool isSigned)
{
    // For an unsigned register -1 becomes 4294967295 again. Numbers below INT32_MIN cannot come
    // from Low32 and pass unchanged, to be judged by the limits.
    if (!isSigned && fileValue < 0 && fileValue >= INT32_MIN) {
        return static_cast<int64_t>(static_cast<uint32_t>(fileValue));
    }
    return fileValue;
}

bool WriteExport(const QString& path, const QString& name, const DeviceIdentification& device,
                 const QList<TExportValue>& values, QString* error)
{
    IniFile file(path);
    file.WriteString(kIdentification, QStringLiteral("NAME"), name);
    file.WriteInteger(kDevice, QStringLiteral("ID"), device.GetDeviceIdentifier());
    file.WriteInteger(kDevice, QStringLiteral("FIRMWARE"), device.GetFirmwareVersion());
    file.WriteInteger(kDevice, QStringLiteral("HARDWARE"), device.GetHardwareVersion());
    file.WriteInteger(kDevice, QStringLiteral("VERSION"), device.GetVersion());
    // Clears keys of an earlier export first; registers written before but absent now would
    // otherwise stay in the file.
    file.EraseSection(kRegisters);
    for (const TExportValue& entry : values) {
        // An entry with no value, or with the cache's NoValue marker, gets no key, so an import
        // leaves that register alone.
        if (entry.value && *entry.value != CRegistersLogicController::NoValue) {
            file.WriteInteger(kRegisters, entry.uniqueIdentifier, Low32(*entry.value));
        }
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!file.UpdateFile()) {
        if (error != nullptr) {
            *error = file.ErrorString();
        }
        return false;
    }
    return true;
}

QList<std::pair<QString, QString>> ReadExportValues(const QString& path)
{
    return IniFile(path).ReadSectionPairs(kRegisters);
}

int StoreImportedValues(const QList<std::pair<QString, QString>>& values, const QStringList* allowed,
                        QStringList* logLines)
{
    const auto log = [logLines](const QString& line) {
        if (logLines != nullptr) {
            logLines->append(line);
        }
    };
    int stored = 0;
    for (const auto& [key, text] : values) {
        if (allowed != nullptr && !allowed->contains(key)) {
            log(QStringLiteral("Favourite values: %1 is not a register of the favourite; left out.")
                    .arg(key));
            continue;
        }
        const std::shared_ptr<CRegister> reg = CRegistersLogicController::FindRegister(key);
        const auto information = reg ? reg->GetInformation() : nullptr;
        if (!information || information->GetUniqueIdentifier().isEmpty()) {
            log(QStringLiteral("Favourite values: %1 is not a register of this model; left out.").arg(key));
            continue;
        }
        bool ok = false;
        const qlonglong read = text.trimmed().toLongLong(&ok);
        if (!ok) {
            log(QStringLiteral("Favourite values: the value \"%1\" of %2 is not a number; left out.")
                    .arg(text, key));
            continue;
        }
        // Conversion must come before the limits check: an unsigned 4294967295 stored as -1 would
        // otherwise be tested as a negative number.
        const int64_t value = ImportedValue(read, CRegistersLogicController::IsSigned(*reg));
        if (!CRegistersLogicController::IsWithinLimits(key, value)) {
            log(QStringLiteral("Favourite values: the value %1 of %2 is out of its limits; left out.")
                    .arg(value)
                    .arg(key));
            continue;
        }
        // The count covers real changes, so importing the same file again with an unchanged cache
        // returns 0.
        if (CRegistersLogicController::GetValue(key) != value) {
            CRegistersLogicController::SetValue(key, value);
            ++stored;
        }
    }
    return stored;
}
} // namespace CFavoriteExport
