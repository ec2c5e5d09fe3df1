/*
 * Stores file paths under numbered keys in one ini section and shortens a path for display.
 * Nothing is held between calls: each function that touches the list opens the file whose name it
 * is given, and Clean and Record finish a change through Commit and return its result. Record
 * works on keys 0 to 9, whereas ReadPaths follows whatever keys the section holds.
 */
#include "session/CRecentFiles.h"

#include <QtCore/QDir>

#include "services/CConfigurationController.h"
#include "services/CFilesControllerResults.h"
#include "services/CFilesControllerWriting.h"
#include "services/IniFile.h"

namespace CRecentFiles {
namespace {
const QString kSection = QStringLiteral("FILES");

QString Key(int index) { return QString::number(index); }

// The ten keys in order, so that the list reads newest first.
void WriteEmptyEntries(IniFile& file)
{
    // Erasing first drops keys outside 0 to 9 and lets the order start afresh at key 0.
    file.EraseSection(kSection);
    for (int index = 0; index < kEntryCount; ++index) {
        file.WriteString(kSection, Key(index), QString());
    }
}

bool Commit(IniFile& file) { return CFilesController::CommitFile(file) == CFilesController::kFilesOk; }
} // namespace

QString ListFileName()
{
    return QDir(CConfigurationController::GetUserDataFolder())
        .filePath(QStringLiteral("filespath/filespath.ini"));
}

QStringList ReadKeys(const QString& listFile) { return IniFile(listFile).ReadSection(kSection); }

QStringList ReadPaths(const QString& listFile)
{
    const IniFile file(listFile);
    QStringList paths;
    for (const QString& key : file.ReadSection(kSection)) {
        const QString value = file.ReadString(kSection, key, QString());
        if (!value.isEmpty()) {
            paths << value;
        }
    }
    return paths;
}

bool Clean(const QString& listFile)
{
    IniFile file(listFile);
    WriteEmptyEntries(file);
    return Commit(file);
}

bool Record(const QString& listFile, const QString& path)
{
    IniFile file(listFile);
    // The writes further down go from the freed key down to 0; without the ten keys in place
    // first, a new section would get its keys in reverse order.
    if (file.ReadSection(kSection).isEmpty()) {
        WriteEmptyEntries(file);
    }
    QStringList values;
    for (int index = 0; index < kEntryCount; ++index) {
        values << file.ReadString(kSection, Key(index), QString());
    }
    if (values.contains(path, Qt::CaseSensitive)) {
        return true;
    }
    // With no match the last entry is dropped. If entry 3 matches in other letter case, entries 2,
    // 1 and 0 move to 3, 2 and 1, and 4 to 9 stay.
    int freed = kEntryCount - 1;
    for (int index = 0; index < kEntryCount; ++index) {
        if (values.at(index).compare(path, Qt::CaseInsensitive) == 0) {
            freed = index;
            break;
        }
    }
    for (int index = freed; index >= 1; --index) {
        file.WriteString(kSection, Key(index), values.at(index - 1));
    }
    file.WriteString(kSection, Key(0), path);
    return Commit(file);
}

QString DisplayName(const QString& path)
{
    const QChar separator = path.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\');
    const qsizetype first = path.indexOf(separator);
    const qsizetype last = path.lastIndexOf(separator);
    if (first < 0 || first == last) {
        return path;
    }
    // Two adjacent separators have no folder text between them to replace.
    if (last - first <= 1) {
        return path;
    }
    // Only the folders go: the same text elsewhere in the path (the file's own name) stays.
    return path.left(first + 1) + QStringLiteral("...") + path.mid(last);
}
} // namespace CRecentFiles
