// Feeds arbitrary files to the recent-files list ("filespath.ini", which anything may have written).
// Every listed path is shortened for display, keeping what comes before the first and after the last
// folder separator. Then a new path and then a listed path in other letter case are recorded: each
// becomes entry "0" and the entries before the place it took move one down, nothing else changes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzInputFile.h"
#include "services/IniFile.h"
#include "session/CRecentFiles.h"

namespace {
QStringList Entries(const QString& listFile)
{
    const IniFile file(listFile);
    QStringList values;
    for (int index = 0; index < CRecentFiles::kEntryCount; ++index) {
        values << file.ReadString(QStringLiteral("FILES"), QString::number(index), QString());
    }
    return values;
}

// The entries as the list can hold them: a value is one line of the file, so a line break character
// read inside one (a lone carriage return) is written back as a space.
QStringList AsStored(QStringList entries)
{
    for (QString& entry : entries) {
        entry.replace(QLatin1Char('\r'), QLatin1Char(' '));
    }
    return entries;
}

void CheckDisplayName(const QString& path)
{
    const QString shown = CRecentFiles::DisplayName(path);
    const QChar separator = path.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\');
    const qsizetype first = path.indexOf(separator);
    const qsizetype last = path.lastIndexOf(separator);
    if (first < 0 || last - first <= 1) {
        if (shown != path) {
            std::abort();
        }
        return;
    }
    if (shown != path.left(first + 1) + QStringLiteral("...") + path.mid(last)) {
        std::abort();
    }
}

void CheckRecord(const QString& listFile, const QString& path)
{
    const QStringList before = Entries(listFile);
    if (!CRecentFiles::Record(listFile, path)) {
        return;
    }
    QStringList expected = before;
    if (!before.contains(path, Qt::CaseSensitive)) {
        qsizetype freed = CRecentFiles::kEntryCount - 1;
        for (qsizetype index = 0; index < before.size(); ++index) {
            if (before.at(index).compare(path, Qt::CaseInsensitive) == 0) {
                freed = index;
                break;
            }
        }
        expected.removeAt(freed);
        expected.prepend(path);
    }
    if (AsStored(Entries(listFile)) != AsStored(expected)) {
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile input(QStringLiteral("filespath.ini"));
    input.Write(data, size);
    (void)CRecentFiles::ReadKeys(input.Path());
    const QStringList paths = CRecentFiles::ReadPaths(input.Path());
    for (const QString& path : paths) {
        CheckDisplayName(path);
    }
    CheckRecord(input.Path(), QStringLiteral("/w/Line 2/opened.orvc"));
    if (!paths.isEmpty()) {
        CheckRecord(input.Path(),
                    paths.last().toUpper() == paths.last() ? paths.last().toLower() : paths.last().toUpper());
    }
    return 0;
}
