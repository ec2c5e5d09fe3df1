/*
 * Replaces a set of files as one unit by driving each through two side copies, target.karvo-new
 * and target.karvo-old, under a journal that names the current state. Archives are first unpacked
 * into a staging folder, and Install then resolves the targets, writes the journal, makes the
 * copies, switches the journal to COMMIT and renames the new copies into place. Settle is the
 * shared finisher: Install's scope guard runs it on failure, its success path runs it to clear the
 * old copies, and Recover runs it from the journal read back from disk. Callers of Install hold
 * the InstallLock, while Recover takes it itself. The step hook and its counter are file-wide
 * state without locking.
 */
#include "updater/UpdateInstaller.h"

#include <cerrno>
#include <cstdio>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>

#include <fcntl.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "services/FileWriter.h"
#include "services/IniFile.h"
#include "services/UpdateFailureTexts.h"
#include "services/UpdateInformation.h"

namespace {
// ReadJournal compares the whole first line with this, so changing it makes journals already on
// disk unreadable.
constexpr char kJournalHeader[] = "KARVO-INSTALL 1";
constexpr char kStatePrepare[] = "PREPARE";   // new and old copies being made: roll back
constexpr char kStateCommit[] = "COMMIT";     // every new copy is complete: roll forward
constexpr char kStateRollBack[] = "ROLLBACK"; // a replacement failed: put the old files back

std::function<void(int)> s_stepHook;
// Only SetStepHook resets this; without a reset the count runs on from one install into the next.
int s_step = 0;

// Returns false in every case so that a caller can set the reason and leave in one statement;
// error may be null.
bool Fail(QString* error, const QString& text)
{
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

// The added slash keeps siblings out: with root /opt/app, /opt/app/bin is inside but /opt/app2 is
// not. Both paths must already be canonical, because only text is compared.
bool IsInside(const QString& canonicalRoot, const QString& canonicalPath)
{
    return canonicalPath == canonicalRoot || canonicalPath.startsWith(canonicalRoot + QLatin1Char('/'));
}

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// Uses the POSIX call because it replaces an existing target in one step, where QFile::rename
// refuses to overwrite. Both names must be on the same file system.
bool Rename(const QString& from, const QString& to)
{
    return std::rename(Native(from).constData(), Native(to).constData()) == 0;
}

// lstat does not follow links, so a dangling link counts as existing. A failure of any kind reads
// as absent.
bool Exists(const QString& path)
{
    struct stat info = {};
    return ::lstat(Native(path).constData(), &info) == 0;
}

// The result is ignored on purpose: callers also use this on names that may not exist, which lets
// Settle run again over work already done.
void Remove(const QString& path) { ::unlink(Native(path).constData()); }

// Works for folders too, which is its main use here: syncing a folder makes the renames and new
// names in it durable. It is best effort, and a failure is not reported.
void SyncPath(const QString& path)
{
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Writes data durably: a kill or power loss leaves the file complete or the old one in place. *code,
// when given, tells why it failed (an errno code).
bool WriteDurably(const QString& fileName, const QByteArray& data, int* code = nullptr)
{
    int ignored = 0;
    int& reason = code != nullptr ? *code : ignored;
    // The temporary file lies in the same folder, so the final rename stays within one file
    // system. Recover deletes the journal's one if a kill leaves it behind.
    const QString temporary = fileName + QStringLiteral(".tmp");
    const int fd = ::open(Native(temporary).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        reason = errno;
        return false;
    }
    qsizetype written = 0;
    // write may take fewer bytes than asked, so the loop continues from the offset reached.
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, static_cast<size_t>(data.size() - written));
        if (n <= 0) {
            // A write of zero bytes sets no errno; it is reported as a full disk, and leaving here
            // also prevents an endless loop.
            reason = n < 0 ? errno : ENOSPC;
            ::close(fd);
            Remove(temporary);
            return false;
        }
        written += n;
    }
    // The data must reach the disk before the rename, or a power loss could leave the final name
    // pointing at incomplete content.
    const bool synced = ::fsync(fd) == 0;
    reason = synced ? 0 : errno;
    ::close(fd);
    if (!synced || !Rename(temporary, fileName)) {
        // Keeps the fsync error if there was one; otherwise the rename failed and errno holds its
        // reason.
        reason = reason != 0 ? reason : errno;
        Remove(temporary);
        return false;
    }
    // The rename itself is an entry in the folder and becomes durable only once the folder is
    // synced.
    SyncPath(QFileInfo(fileName).absolutePath());
    return true;
}

// Copies source to destination and syncs it; a partial destination is removed. *code tells why it
// failed (an errno code).
bool CopyDurably(const QString& source, const QString& destination, int* code)
{
    const int in = ::open(Native(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *code = errno;
        return false;
    }
    // O_TRUNC overwrites a leftover copy from an earlier attempt. The mode stays owner-only during
    // the copy; Install sets the permissions of new files afterwards.
    const int fd = ::open(Native(destination).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        *code = errno;
        ::close(in);
        return false;
    }
    *code = 0;
    char buffer[65536];
    ssize_t read = 0;
    // Ends at end of file (0), on a read error (-1) or once a write has set *code; the checks
    // after the loop tell these cases apart.
    while (*code == 0 && (read = ::read(in, buffer, sizeof(buffer))) > 0) {
        ssize_t written = 0;
        while (written < read) {
            const ssize_t n = ::write(fd, buffer + written, static_cast<size_t>(read - written));
            if (n <= 0) {
                *code = n < 0 ? errno : ENOSPC;
                break;
            }
            written += n;
        }
    }
    if (*code == 0 && read < 0) {
        *code = errno;
    }
    if (*code == 0 && ::fsync(fd) != 0) {
        *code = errno;
    }
    ::close(fd);
    ::close(in);
    // A partial copy must not stay, because Settle takes the mere existence of a .karvo-new file
    // as meaningful.
    if (*code != 0) {
        Remove(destination);
    }
    return *code == 0;
}

// Passes the number of the step just finished and then counts on, with or without a hook.
void Step()
{
    if (s_stepHook) {
        s_stepHook(s_step);
    }
    ++s_step;
}

// What the journal holds: the install's state, the folders it creates and each target with whether it
// existed before.
struct Journal
{
    QString state;
    QStringList folders;                   // relative, in creation order
    QList<std::pair<bool, QString>> files; // (had an old file, relative target)
    UpdateInstaller::Record record;
};

QString JournalPath(const QString& root)
{
    return root + QLatin1Char('/') + QLatin1String(UpdateInstaller::kJournalName);
}

// Rewrites the whole journal through WriteDurably, so a reader finds either the previous state or
// the new one. Replacing bin/app and adding data/new/x gives, after the header, the lines "STATE
// PREPARE", "DIR data/new", "FILE 1 bin/app" and "FILE 0 data/new/x". The record's lines follow
// only when it names a file.
bool WriteJournal(const QString& root, const Journal& journal, int* code = nullptr)
{
    QByteArray text = QByteArray(kJournalHeader) + '\n' + "STATE " + journal.state.toUtf8() + '\n';
    for (const QString& folder : journal.folders) {
        text += "DIR " + folder.toUtf8() + '\n';
    }
    for (const auto& [hadOld, target] : journal.files) {
        text += QByteArray("FILE ") + (hadOld ? '1' : '0') + ' ' + target.toUtf8() + '\n';
    }
    if (!journal.record.file.isEmpty()) {
        text += "RECORD " + journal.record.file.toUtf8() + '\n';
        text += "SECTION " + journal.record.section.toUtf8() + '\n';
        for (const auto& [key, value] : journal.record.values) {
            text += "SET " + key.toUtf8() + '\t' + value.toUtf8() + '\n';
        }
    }
    return WriteDurably(JournalPath(root), text, code);
}

// Appends to the lists in journal, so the caller passes a fresh one. A line that fits no known
// form refuses the whole journal, since acting on half of it could leave the folder mixed.
bool ReadJournal(const QString& root, Journal* journal, QString* error)
{
    QFile file(JournalPath(root));
    if (!file.open(QIODevice::ReadOnly)) {
        return Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextDamaged).arg(file.fileName()));
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.isEmpty() || lines.first() != kJournalHeader) {
        return Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextDamaged).arg(file.fileName()));
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]);
        // The text ends with a newline, so the split yields an empty last element.
        if (line.isEmpty()) {
            continue;
        }
        if (line.startsWith(QLatin1String("STATE "))) {
            journal->state = line.mid(6);
        } else if (line.startsWith(QLatin1String("DIR ")) &&
                   UpdateInformation::IsSafeRelativePath(line.mid(4))) {
            journal->folders.append(line.mid(4));
        } else if ((line.startsWith(QLatin1String("FILE 0 ")) || line.startsWith(QLatin1String("FILE 1 "))) &&
                   UpdateInformation::IsSafeRelativePath(line.mid(7))) {
            // In "FILE 1 bin/app" the flag is the character at index 5 and the path starts at
            // index 7. Paths are checked again on reading because Settle renames and deletes by
            // them.
            journal->files.append({line.at(5) == QLatin1Char('1'), line.mid(7)});
        } else if (line.startsWith(QLatin1String("RECORD ")) && line.size() > 7) {
            journal->record.file = line.mid(7);
        } else if (line.startsWith(QLatin1String("SECTION "))) {
            journal->record.section = line.mid(8);
        } else if (line.startsWith(QLatin1String("SET ")) && line.indexOf(QLatin1Char('\t')) > 4) {
            // The first tab ends the key, so a value may hold tabs but a key may not. A tab index
            // above 4 means that the key is not empty.
            const qsizetype tab = line.indexOf(QLatin1Char('\t'));
            journal->record.values.append({line.mid(4, tab - 4), line.mid(tab + 1)});
        } else {
            return Fail(error,
                        UpdateFailureTexts::Text(UpdateFailureTexts::kTextDamaged).arg(file.fileName()));
        }
    }
    // This also catches a journal without a STATE line, whose state is still empty.
    if (journal->state != QLatin1String(kStatePrepare) && journal->state != QLatin1String(kStateCommit) &&
        journal->state != QLatin1String(kStateRollBack)) {
        return Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextDamaged).arg(file.fileName()));
    }
    return true;
}

// Brings every file of the journal to its end state; false when a file could not be restored.
bool Settle(const QString& root, const Journal& journal, QString* error)
{
    const QString prefix = root + QLatin1Char('/');
    bool ok = true;
    // A file that cannot be handled does not stop the loop: the others are still settled, and
    // error holds the last failure. Each branch decides by which side copies exist, so a second
    // run after an interruption picks up where the first stopped.
    for (auto it = journal.files.rbegin(); it != journal.files.rend(); ++it) {
        const QString target = prefix + it->second;
        const QString newFile = target + QLatin1String(UpdateInstaller::kNewSuffix);
        const QString oldFile = target + QLatin1String(UpdateInstaller::kOldSuffix);
        if (journal.state == QLatin1String(kStateCommit)) {
            // Every new copy was complete: finish the replacements still missing.
            if (Exists(newFile) && !Rename(newFile, target)) {
                ok =
                    Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextCannotReplace).arg(target));
                continue;
            }
            // With the new copy gone the target is already the new file, whether renamed just now
            // or before an interruption, so the old copy is no longer needed.
            Remove(oldFile);
        } else if (journal.state == QLatin1String(kStatePrepare)) {
            // Nothing was replaced yet: the copies go, the targets are untouched.
            Remove(newFile);
            Remove(oldFile);
        } else {
            if (it->first) {
                // The rename consumes the new copy: while it is there, the target was never replaced and
                // still is the old file, which may be one that cannot be renamed at all.
                if (Exists(newFile)) {
                    // The new copy goes first. If a kill falls between these two removals, the
                    // next run finds only the old copy and renames it onto the target, which gives
                    // the same old content.
                    Remove(newFile);
                    Remove(oldFile);
                    continue;
                }
                if (Exists(oldFile) && !Rename(oldFile, target)) {
                    ok = Fail(error,
                              UpdateFailureTexts::Text(UpdateFailureTexts::kTextCannotRestore).arg(target));
                    continue;
                }
                Remove(oldFile); // a link to the same file stays after the rename
                Remove(newFile);
            } else if (Exists(newFile)) {
                Remove(newFile);
            } else {
                // There was no file before and the new copy has been consumed, so the target is
                // the installed file and must go. If an earlier run already removed it, this does
                // nothing.
                Remove(target);
            }
        }
    }
    if (ok && journal.state != QLatin1String(kStateCommit)) {
        // Runs backwards so that subfolders go before their parents. rmdir removes only empty
        // folders, so one that has gained other content stays.
        for (auto it = journal.folders.rbegin(); it != journal.folders.rend(); ++it) {
            QDir().rmdir(prefix + *it);
        }
    }
    return ok;
}

bool WriteRecord(const UpdateInstaller::Record& record, QString* error)
{
    if (record.file.isEmpty()) {
        return true;
    }
    IniFile file(record.file);
    for (const auto& [key, value] : record.values) {
        file.WriteString(record.section, key, value);
    }
    if (!file.UpdateFile()) {
        return Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextCannotWrite).arg(record.file) +
                               QLatin1Char(' ') + file.ErrorString());
    }
    return true;
}

// Must run under the InstallLock, or it would delete the staging folder of an update in progress.
// The names start with a dot, hence QDir::Hidden.
void RemoveStagingFolders(const QString& root)
{
    const QStringList folders =
        QDir(root).entryList({QLatin1String(UpdateInstaller::kStagingPrefix) + QLatin1Char('*')},
                             QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& folder : folders) {
        QDir(root + QLatin1Char('/') + folder).removeRecursively();
    }
}

// Keeps an update from overwriting the installer's journal, lock, staging folders and side copies.
// The prefix counts only for the first path part, the suffixes only at the end: .karvo-install and
// bin/app.karvo-new are reserved, data/.karvo-x is not.
bool IsReservedName(const QString& relative)
{
    const QString first = relative.section(QLatin1Char('/'), 0, 0);
    return first.startsWith(QLatin1String(".karvo-")) ||
           relative.endsWith(QLatin1String(UpdateInstaller::kNewSuffix)) ||
           relative.endsWith(QLatin1String(UpdateInstaller::kOldSuffix));
}
} // namespace

namespace UpdateInstaller {

InstallLock::InstallLock(const QString& root, int waitMs)
    : m_lock(root + QLatin1Char('/') + QLatin1String(kLockName))
{
    m_lock.setStaleLockTime(0); // held for as long as an install runs; only a dead owner frees it
    m_locked = m_lock.tryLock(waitMs);
}

// Blocks for up to kInstallCheckWaitMs while another process holds the lock. If the lock is
// obtained, the temporary object releases it again at the end of the expression. A root that does
// not exist gives false.
bool InstallRunning(const QString& root)
{
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    return !canonicalRoot.isEmpty() && InstallLock(canonicalRoot, kInstallCheckWaitMs).HeldElsewhere();
}

void SetStepHook(std::function<void(int)> hook)
{
    s_stepHook = std::move(hook);
    s_step = 0;
}

// Resolves both paths the same way and compares the results. With root /opt/app, cfg a link to
// data, and guarded data, the path cfg/new/a.ini becomes /opt/app/data/new/a.ini and counts as
// below. A path that cannot be resolved gives false.
bool IsAtOrBelow(const QString& root, const QString& relative, const QString& guarded)
{
    // The real path of the longest part that exists, with the rest appended as written.
    const auto realPath = [&root](const QString& path) {
        QString existing = root + QLatin1Char('/') + path;
        QString rest;
        // Moves trailing parts into rest until something exists, at the latest the root, because
        // canonicalFilePath is empty for a missing path.
        while (!QFileInfo::exists(existing) && existing.size() > root.size()) {
            rest.prepend(QLatin1Char('/') + QFileInfo(existing).fileName());
            existing = QFileInfo(existing).absolutePath();
        }
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        return canonical.isEmpty() ? QString() : canonical + rest;
    };
    const QString target = realPath(relative);
    const QString folder = realPath(guarded);
    return !target.isEmpty() && !folder.isEmpty() &&
           (target == folder || target.startsWith(folder + QLatin1Char('/')));
}

QString CreateStagingFolder(const QString& root, QString* error)
{
    QTemporaryDir folder(root + QLatin1Char('/') + QLatin1String(kStagingPrefix) + QStringLiteral("XXXXXX"));
    if (!folder.isValid()) {
        Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextCannotWrite).arg(root) +
                        QLatin1Char(' ') + folder.errorString());
        return {};
    }
    // Without this the QTemporaryDir destructor would delete the folder on return. From here the
    // caller, or a later Recover, has to remove it.
    folder.setAutoRemove(false);
    return folder.path();
}

bool ResolveTarget(const QString& root, const QString& relative, QString* absolute, QString* error)
{
    if (!UpdateInformation::IsSafeRelativePath(relative)) {
        return Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextForbiddenTarget).arg(relative));
    }
    if (IsReservedName(relative)) {
        return Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextForbiddenTarget).arg(relative));
    }
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty()) {
        return Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextCannotWrite).arg(root));
    }
    const QString path = canonicalRoot + QLatin1Char('/') + relative;
    // Every folder that exists on the way must resolve inside the program folder.
    QString folder = QFileInfo(path).absolutePath();
    // Climbs to the nearest existing folder, because a new target may lie in folders still to be
    // created. The size check stops it at the root.
    while (!QFileInfo::exists(folder) && folder.size() > canonicalRoot.size()) {
        folder = QFileInfo(folder).absolutePath();
    }
    // For lnk/new/a with lnk a link to data, folder stops at /opt/app/lnk and resolves to
    // /opt/app/data; the missing rest /new/a is appended below, giving /opt/app/data/new/a.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (!IsInside(canonicalRoot, canonicalFolder)) {
        return Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextForbiddenTarget).arg(relative));
    }
    const QFileInfo file(path);
    // Tested before exists(), which follows links and would report a dangling link as absent.
    if (file.isSymLink()) {
        return Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextForbiddenTarget).arg(relative));
    }
    if (file.exists() && !file.isFile()) {
        return Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextForbiddenTarget).arg(relative));
    }
    // The real path, so that two names reaching one file through a folder link compare equal.
    *absolute = canonicalFolder + path.mid(folder.size());
    return true;
}

// Makes two passes: the first only checks names, the second unpacks. On a failure in the second
// pass, files already lists earlier entries and their staged copies remain, so the caller must
// discard both.
bool ExtractArchive(const QString& archive, const QString& targetFolder, const QString& stagingFolder,
                    QList<StagedFile>* files, QString* error)
{
    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdUnzip)) {
        return Fail(
            error,
            UpdateFailureTexts::Text(UpdateFailureTexts::kTextDamaged).arg(QFileInfo(archive).fileName()));
    }
    // Check every name before anything is unpacked: one bad entry refuses the archive.
    QSet<QString> names;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QString name = zip.getCurrentFileName();
        if (name.endsWith(QLatin1Char('/'))) {
            if (!UpdateInformation::IsSafeRelativePath(name.chopped(1))) {
                return Fail(error,
                            UpdateFailureTexts::Text(UpdateFailureTexts::kTextForbiddenTarget).arg(name));
            }
            continue; // folders are made as their files need them
        }
        if (!UpdateInformation::IsSafeRelativePath(name)) {
            return Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextForbiddenTarget).arg(name));
        }
        if (names.contains(name)) {
            return Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextNamedTwice).arg(name));
        }
        names.insert(name);
    }
    int index = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QString name = zip.getCurrentFileName();
        if (name.endsWith(QLatin1Char('/'))) {
            continue;
        }
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly)) {
            return Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextDamaged).arg(name));
        }
        // Staged files get flat numbered names, so entry names do not shape paths in the staging
        // folder. Numbering restarts at entry-0 with each call, so two archives unpacked into one
        // stagingFolder would use the same names.
        const QString staged = stagingFolder + QStringLiteral("/entry-%1").arg(index++);
        FileWriter out(staged);
        if (!out.Open()) {
            return Fail(error, out.ErrorString());
        }
        char buffer[65536];
        qint64 read = 0;
        while ((read = entry.read(buffer, sizeof(buffer))) > 0) {
            if (!out.Write(buffer, read)) {
                return Fail(error, out.ErrorString());
            }
        }
        // The archive's checksum is verified when the entry is closed, so the zip error has to be
        // read after this call.
        entry.close();
        if (read < 0 || entry.getZipError() != UNZ_OK) {
            return Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextDamaged).arg(name));
        }
        if (!out.Commit()) {
            return Fail(error, out.ErrorString());
        }
        files->append({staged, targetFolder + QLatin1Char('/') + name});
    }
    return true;
}

// The journal always describes what is on disk before the next kind of change starts. Until COMMIT
// is written an interruption leads back to the old files; after it, Recover finishes the
// replacements instead. The entries of files, targets and journal.files share one index.
bool Install(const QString& root, const QList<StagedFile>& files, QString* error, const Record& record)
{
    // Resolve everything first: one target outside the folder, or one named twice, refuses the update
    // before any write.
    QStringList targets;
    QSet<QString> seen;
    Journal journal;
    journal.state = QLatin1String(kStatePrepare);
    journal.record = record;
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    for (const StagedFile& file : files) {
        QString target;
        if (!ResolveTarget(root, file.target, &target, error)) {
            return false;
        }
        if (seen.contains(target)) {
            return Fail(error,
                        UpdateFailureTexts::Text(UpdateFailureTexts::kTextNamedTwice).arg(file.target));
        }
        seen.insert(target);
        targets.append(target);
        // Stored relative to the root: for /opt/app/bin/app the cut is at 9, leaving bin/app.
        // Whether an old file exists must be noted now, since after the rename it could no longer
        // be told.
        journal.files.append({Exists(target), target.mid(canonicalRoot.size() + 1)});
        QStringList toCreate;
        // Collects the missing folders from the inside out and prepends each, so parents come
        // first: with only data present, data/a/b/x yields data/a, then data/a/b. mkdir and
        // Settle's reverse loop rely on that order.
        for (QString missing = QFileInfo(target).absolutePath(); !QFileInfo::exists(missing);
             missing = QFileInfo(missing).absolutePath()) {
            toCreate.prepend(missing.mid(canonicalRoot.size() + 1));
        }
        for (const QString& folder : toCreate) {
            if (!journal.folders.contains(folder)) {
                journal.folders.append(folder);
            }
        }
    }
    int code = 0;
    // The journal must be durable before the first folder or copy is made, otherwise a kill would
    // leave leftovers that nothing lists.
    if (!WriteJournal(canonicalRoot, journal, &code)) {
        return Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextCannotWriteFile)
                               .arg(JournalPath(canonicalRoot), FileWriter::ReasonOf(code)));
    }
    Step();
    bool settled = false;
    // Covers every return from here on and acts on the value journal.state has at that moment, so
    // each failure path sets the state before returning. Settle gets no error pointer, which keeps
    // the reason already reported. If something could not be restored the journal stays for
    // Recover.
    auto rollBack = qScopeGuard([&] {
        if (!settled && Settle(canonicalRoot, journal, nullptr)) {
            Remove(JournalPath(canonicalRoot));
        }
    });

    for (const QString& folder : journal.folders) {
        if (!QDir().mkdir(canonicalRoot + QLatin1Char('/') + folder)) {
            return Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextCannotWrite).arg(folder));
        }
        Step();
    }
    // Write each new file beside its target, on the same file system, so that the rename is atomic; keep
    // the old content under a second name until every file is in place.
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& target = targets[i];
        const QString newFile = target + QLatin1String(kNewSuffix);
        if (!CopyDurably(files[i].source, newFile, &code)) {
            return Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextCannotWriteFile)
                                   .arg(target, FileWriter::ReasonOf(code)));
        }
        // A replaced file passes its permissions on to the new copy; a file that is new gets read
        // and write for the owner and read for others.
        const QFileInfo old(target);
        QFile::setPermissions(newFile, journal.files[i].first ? old.permissions()
                                                              : QFile::ReadOwner | QFile::WriteOwner |
                                                                    QFile::ReadGroup | QFile::ReadOther);
        Step();
        if (journal.files[i].first) {
            const QString oldFile = target + QLatin1String(kOldSuffix);
            // link fails if the name is already taken, so a leftover old copy has to go first.
            Remove(oldFile);
            // A hard link keeps the old content without copying: the later rename moves the target
            // name to the new file, while the old data lives on under this second name. Where
            // linking fails, a real copy is made.
            if (::link(Native(target).constData(), Native(oldFile).constData()) != 0 &&
                !CopyDurably(target, oldFile, &code)) {
                return Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextCannotWriteFile)
                                       .arg(oldFile, FileWriter::ReasonOf(code)));
            }
            Step();
        }
    }
    for (const QString& folder : journal.folders) {
        SyncPath(canonicalRoot + QLatin1Char('/') + folder);
    }
    // The side copies' names must be on disk before COMMIT is, because a recovery from COMMIT
    // takes a missing new copy to mean that the replacement was done.
    for (const QString& target : targets) {
        SyncPath(QFileInfo(target).absolutePath());
    }

    journal.state = QLatin1String(kStateCommit);
    if (!WriteJournal(canonicalRoot, journal, &code)) {
        // The commit did not take place, so the guard has to treat this as preparation and remove
        // the copies rather than finish the replacements.
        journal.state = QLatin1String(kStatePrepare);
        return Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextCannotWriteFile)
                               .arg(JournalPath(canonicalRoot), FileWriter::ReasonOf(code)));
    }
    Step();
    for (const QString& target : targets) {
        if (!Rename(target + QLatin1String(kNewSuffix), target)) {
            // Back to the old files; the journal says so first, in case this is interrupted too.
            journal.state = QLatin1String(kStateRollBack);
            WriteJournal(canonicalRoot, journal);
            return Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextCannotReplace).arg(target));
        }
        Step();
    }
    for (const QString& target : targets) {
        SyncPath(QFileInfo(target).absolutePath());
    }
    // The record is part of the install: without it the guard against older releases would compare
    // with an older version than the one now installed.
    if (!WriteRecord(record, error)) {
        // Every new copy has been consumed by now, so ROLLBACK renames the old copies back and
        // deletes the targets that had no old file.
        journal.state = QLatin1String(kStateRollBack);
        WriteJournal(canonicalRoot, journal);
        return false;
    }
    Step();
    // From here the new files are in place; the old copies and the journal only need to go.
    settled = true;
    (void)Settle(canonicalRoot, journal, nullptr);
    Step();
    // Goes last: as long as old copies remain, the journal is what lets Recover find them. A kill
    // just before this makes Recover write the same record values again.
    Remove(JournalPath(canonicalRoot));
    SyncPath(canonicalRoot);
    Step();
    return true;
}

bool Recover(const QString& root, QString* error, bool* completed)
{
    if (completed != nullptr) {
        *completed = false;
    }
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty()) {
        // Without a program folder there is nothing to recover, which counts as success.
        return true;
    }
    // Does not wait for a holder, and stays locked until the function returns, so no install can
    // start during the recovery.
    const InstallLock lock(canonicalRoot);
    if (!lock.Locked()) {
        return true; // another process installs now
    }
    Remove(JournalPath(canonicalRoot) + QStringLiteral(".tmp"));
    if (Exists(JournalPath(canonicalRoot))) {
        Journal journal;
        // On failure the journal is left in place, so the next call repeats the attempt.
        if (!ReadJournal(canonicalRoot, &journal, error) || !Settle(canonicalRoot, journal, error)) {
            return false;
        }
        const bool rolledForward = journal.state == QLatin1String(kStateCommit);
        // Written only after Settle has put the files in place, and only for a completed install;
        // after a rollback the old record still applies.
        if (rolledForward && !WriteRecord(journal.record, error)) {
            return false;
        }
        Remove(JournalPath(canonicalRoot));
        SyncPath(canonicalRoot);
        if (completed != nullptr) {
            *completed = rolledForward;
        }
    }
    // Also reached without a journal, since a kill during download or unpacking leaves only a
    // staging folder.
    RemoveStagingFolders(canonicalRoot);
    return true;
}

} // namespace UpdateInstaller
