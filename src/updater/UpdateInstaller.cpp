#include "updater/UpdateInstaller.h"

#include <cstdio>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <unistd.h>

#include "services/UpdateInformation.h"

namespace {
constexpr char kNewSuffix[] = ".karvo-new";
constexpr char kOldSuffix[] = ".karvo-old";

bool Fail(QString* error, const QString& text)
{
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

bool IsInside(const QString& canonicalRoot, const QString& canonicalPath)
{
    return canonicalPath == canonicalRoot || canonicalPath.startsWith(canonicalRoot + QLatin1Char('/'));
}

bool Rename(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// One file being replaced: where its new content waits and where the old one was kept.
struct Replacement
{
    QString target;
    QString newFile;
    QString oldFile; // empty when the target did not exist
    bool replaced = false;
};
} // namespace

namespace UpdateInstaller {

bool ResolveTarget(const QString& root, const QString& relative, QString* absolute, QString* error)
{
    if (!UpdateInformation::IsSafeRelativePath(relative)) {
        return Fail(error, QStringLiteral("%1 leaves the program folder").arg(relative));
    }
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty()) {
        return Fail(error, QStringLiteral("the program folder %1 does not exist").arg(root));
    }
    const QString path = canonicalRoot + QLatin1Char('/') + relative;
    // Every folder that exists on the way must resolve inside the program folder.
    QString folder = QFileInfo(path).absolutePath();
    while (!QFileInfo::exists(folder) && folder.size() > canonicalRoot.size()) {
        folder = QFileInfo(folder).absolutePath();
    }
    if (!IsInside(canonicalRoot, QFileInfo(folder).canonicalFilePath())) {
        return Fail(error, QStringLiteral("%1 leads out of the program folder").arg(relative));
    }
    const QFileInfo file(path);
    if (file.isSymLink()) {
        return Fail(error, QStringLiteral("%1 is a link").arg(relative));
    }
    if (file.exists() && !file.isFile()) {
        return Fail(error, QStringLiteral("%1 is not a file").arg(relative));
    }
    *absolute = path;
    return true;
}

bool ExtractArchive(const QString& archive, const QString& targetFolder, const QString& stagingFolder,
                    QList<StagedFile>* files, QString* error)
{
    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdUnzip)) {
        return Fail(error, QStringLiteral("%1 is not a readable archive").arg(QFileInfo(archive).fileName()));
    }
    // Check every name before anything is unpacked: one bad entry refuses the archive.
    QStringList names;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QString name = zip.getCurrentFileName();
        if (name.endsWith(QLatin1Char('/'))) {
            if (!UpdateInformation::IsSafeRelativePath(name.chopped(1))) {
                return Fail(error,
                            QStringLiteral("the archive entry %1 leaves the program folder").arg(name));
            }
            continue; // folders are made as their files need them
        }
        if (!UpdateInformation::IsSafeRelativePath(name)) {
            return Fail(error, QStringLiteral("the archive entry %1 leaves the program folder").arg(name));
        }
        names.append(name);
    }
    int index = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QString name = zip.getCurrentFileName();
        if (name.endsWith(QLatin1Char('/'))) {
            continue;
        }
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly)) {
            return Fail(error, QStringLiteral("cannot read %1 from the archive").arg(name));
        }
        const QString staged = stagingFolder + QStringLiteral("/entry-%1").arg(index++);
        QFile out(staged);
        if (!out.open(QIODevice::WriteOnly)) {
            return Fail(error, QStringLiteral("cannot write %1").arg(staged));
        }
        char buffer[65536];
        qint64 read = 0;
        while ((read = entry.read(buffer, sizeof(buffer))) > 0) {
            if (out.write(buffer, read) != read) {
                return Fail(error, QStringLiteral("cannot write %1").arg(staged));
            }
        }
        entry.close();
        if (read < 0 || entry.getZipError() != UNZ_OK) {
            return Fail(error, QStringLiteral("the archive entry %1 is damaged").arg(name));
        }
        files->append({staged, targetFolder + QLatin1Char('/') + name});
    }
    return true;
}

bool Install(const QString& root, const QList<StagedFile>& files, QString* error)
{
    QList<Replacement> replacements;
    QStringList createdFolders;
    bool done = false;
    auto rollBack = qScopeGuard([&] {
        if (done) {
            return;
        }
        for (auto it = replacements.rbegin(); it != replacements.rend(); ++it) {
            if (it->replaced) {
                if (it->oldFile.isEmpty()) {
                    QFile::remove(it->target);
                } else {
                    Rename(it->oldFile, it->target);
                }
            } else if (!it->oldFile.isEmpty()) {
                QFile::remove(it->oldFile);
            }
            QFile::remove(it->newFile);
        }
        for (auto it = createdFolders.rbegin(); it != createdFolders.rend(); ++it) {
            QDir().rmdir(*it);
        }
    });

    // Resolve everything first: one target outside the folder refuses the update before any write.
    QStringList targets;
    for (const StagedFile& file : files) {
        QString target;
        if (!ResolveTarget(root, file.target, &target, error)) {
            return false;
        }
        // A target named twice would share one kept copy, which the rollback removes before it could
        // put the file back; a target named like the kept copy or the new file of another would be
        // overwritten by it, or removed once everything is in place.
        if (targets.contains(target)) {
            return Fail(error, QStringLiteral("the update names %1 twice").arg(file.target));
        }
        if (target.endsWith(QLatin1String(kNewSuffix)) || target.endsWith(QLatin1String(kOldSuffix))) {
            return Fail(error,
                        QStringLiteral("%1 has the name of a file the installer writes").arg(file.target));
        }
        targets.append(target);
    }

    // Write each new file beside its target, on the same file system, so that the rename is atomic.
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& target = targets[i];
        const QString folder = QFileInfo(target).absolutePath();
        QString missing = folder;
        QStringList toCreate;
        while (!QFileInfo::exists(missing)) {
            toCreate.prepend(missing);
            missing = QFileInfo(missing).absolutePath();
        }
        for (const QString& path : toCreate) {
            if (!QDir().mkdir(path)) {
                return Fail(error, QStringLiteral("cannot create the folder %1").arg(path));
            }
            createdFolders.append(path);
        }
        Replacement replacement;
        replacement.target = target;
        replacement.newFile = target + QLatin1String(kNewSuffix);
        QFile::remove(replacement.newFile);
        replacements.append(replacement);
        if (!QFile::copy(files[i].source, replacement.newFile)) {
            return Fail(error, QStringLiteral("cannot write %1").arg(replacement.newFile));
        }
        const QFileInfo old(target);
        QFile::setPermissions(replacement.newFile, old.exists() ? old.permissions()
                                                                : QFile::ReadOwner | QFile::WriteOwner |
                                                                      QFile::ReadGroup | QFile::ReadOther);
        if (old.exists()) {
            // Keep the old content under a second name until every file is in place.
            replacements.last().oldFile = target + QLatin1String(kOldSuffix);
            QFile::remove(replacements.last().oldFile);
            if (::link(QFile::encodeName(target).constData(),
                       QFile::encodeName(replacements.last().oldFile).constData()) != 0 &&
                !QFile::copy(target, replacements.last().oldFile)) {
                replacements.last().oldFile.clear();
                return Fail(error, QStringLiteral("cannot keep a copy of %1").arg(target));
            }
        }
    }

    for (Replacement& replacement : replacements) {
        if (!Rename(replacement.newFile, replacement.target)) {
            return Fail(error, QStringLiteral("cannot replace %1").arg(replacement.target));
        }
        replacement.replaced = true;
    }
    done = true;
    for (const Replacement& replacement : replacements) {
        if (!replacement.oldFile.isEmpty()) {
            QFile::remove(replacement.oldFile);
        }
    }
    return true;
}

} // namespace UpdateInstaller
