// Puts verified files into the program folder: every target is resolved inside the folder (no link
// followed out of it), archives are unpacked into a staging folder first, and the files are replaced
// each by a rename over the old one; when any step fails, every file already replaced is put back, so
// the installed program stays exactly as it was. GUI thread or any one thread.
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

namespace UpdateInstaller {

struct StagedFile
{
    QString source; // absolute path of the verified file in the staging folder
    QString target; // path relative to the program folder
};

/// The absolute path of relative inside root, when it stays there: a safe relative path whose existing
/// folders resolve inside root and whose final file, when present, is not a link.
[[nodiscard]] bool ResolveTarget(const QString& root, const QString& relative, QString* absolute,
                                 QString* error);

/// Unpacks every file of the zip archive into stagingFolder and lists it with its target below
/// targetFolder. An entry whose name is not a safe relative path refuses the whole archive.
[[nodiscard]] bool ExtractArchive(const QString& archive, const QString& targetFolder,
                                  const QString& stagingFolder, QList<StagedFile>* files, QString* error);

/// Installs files into root; on failure root is left as it was and error says why.
[[nodiscard]] bool Install(const QString& root, const QList<StagedFile>& files, QString* error);

} // namespace UpdateInstaller
