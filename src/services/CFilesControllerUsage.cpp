/*
 * Keeps program names per device and queues usage records, in INI files of the user data folder.
 * Both queue functions go through Queue and differ in the file and in the key that holds the
 * number. Writers open the file, change it and hand it to CommitFile, whose result reaches the
 * caller. The section name check for the user data files is here too.
 */
#include "services/CFilesControllerUsage.h"

#include <algorithm>

#include "services/CConfigurationController.h"
#include "services/CFilesControllerWriting.h"
#include "services/IniFile.h"

namespace CFilesController {
namespace {
QString UserDataFile(const QString& name)
{
    return CConfigurationController::GetUserDataFolder() + QLatin1Char('/') + name;
}

// Takes the lowest free number: with "1" and "3" present the record goes to "2", so section
// numbers do not tell the age of records. A full queue returns without writing the file.
int Queue(const QString& fileName, const QString& numberKey, uint16_t number, const QString& data)
{
    IniFile file(fileName);
    for (int section = 1; section <= kUsageQueueCapacity; ++section) {
        const QString name = QString::number(section);
        if (file.SectionExists(name)) {
            continue;
        }
        file.WriteString(name, numberKey, QString::number(number));
        file.WriteString(name, QStringLiteral("DATA"), data);
        return CommitFile(file);
    }
    return kFilesQueueFull;
}
} // namespace

// A "]" would end the header early and a line break would split it; blanks at either end are
// refused because they might not be read back.
bool IsValidSectionName(const QString& name)
{
    if (name.isEmpty() || name.trimmed() != name) {
        return false;
    }
    for (const QChar c : name) {
        if (c == QLatin1Char(']') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            return false;
        }
    }
    return true;
}

QString GetProgramNamesFileName() { return UserDataFile(QStringLiteral("program_names.ini")); }

QString GetUsageQueueFileName() { return UserDataFile(QStringLiteral("orvalisData.ini")); }

QString GetDeviceUsageQueueFileName() { return UserDataFile(QStringLiteral("deviceData.ini")); }

int SaveProgramNames(const QString& deviceKey, const QStringList& names)
{
    if (!IsValidSectionName(deviceKey)) {
        return kFilesInvalidName;
    }
    IniFile file(GetProgramNamesFileName());
    // Names past the tenth are ignored. With seven names, PROG1 to PROG7 are written and any
    // stored PROG8 to PROG10 keep their old text.
    const int count = static_cast<int>(std::min<qsizetype>(names.size(), kProgramNameCount));
    for (int i = 0; i < count; ++i) {
        file.WriteString(deviceKey, QStringLiteral("PROG%1").arg(i + 1), names.at(i));
    }
    const int written = CommitFile(file);
    // A failed write takes precedence over too few names, so kFilesTooFewNames also means that the
    // given names are on disk.
    if (written != kFilesOk) {
        return written;
    }
    return count < kProgramNameCount ? kFilesTooFewNames : kFilesOk;
}

QStringList LoadProgramNames(const QString& deviceKey)
{
    const IniFile file(GetProgramNamesFileName());
    QStringList names;
    for (int i = 1; i <= kProgramNameCount; ++i) {
        names << file.ReadString(deviceKey, QStringLiteral("PROG%1").arg(i),
                                 QStringLiteral("Prog %1").arg(i));
    }
    return names;
}

int QueueUsageRecord(const QString& data, uint16_t version)
{
    return Queue(GetUsageQueueFileName(), QStringLiteral("VERSION"), version, data);
}

int QueueDeviceUsageRecord(const QString& data, uint16_t deviceTypeCode)
{
    return Queue(GetDeviceUsageQueueFileName(), QStringLiteral("ID"), deviceTypeCode, data);
}
} // namespace CFilesController
