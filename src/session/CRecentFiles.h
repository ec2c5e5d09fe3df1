// The list of the ten configuration files opened last: "filespath.ini" in the "filespath" folder of
// the user data, section FILES, keys "0" (the latest) to "9". No state of its own; main thread.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace CRecentFiles {
inline constexpr int kEntryCount = 10;

/// <user data folder>/filespath/filespath.ini
QString ListFileName();
/// The keys of FILES in file order; empty when the file or the section is missing.
QStringList ReadKeys(const QString& listFile);
/// The non-empty values of the keys, in key order as they stand in the file.
QStringList ReadPaths(const QString& listFile);
/// Writes the ten keys "0" to "9" with empty values. False when the file cannot be written (the
/// reason in CFilesController::LastWriteFailure).
bool Clean(const QString& listFile);
/// Makes path entry "0": an entry equal to it (letter case included) leaves the list as it is; else
/// the first entry equal to it in other letter case, or the last entry, gives up its place and the
/// entries before it move one place down. False when the file cannot be written (as Clean).
bool Record(const QString& listFile, const QString& path);
/// The path shown in the list: the text between the first and the last folder separator becomes
/// "..." (C:\Work\Line 2\press.orvc shows as C:\...\press.orvc); fewer than two separators: unchanged.
QString DisplayName(const QString& path);
} // namespace CRecentFiles
