// Puts verified files into the program folder: every target is resolved inside the folder (no link
// followed out of it), archives are unpacked into a staging folder first, and the files are replaced
// each by a rename over the old one. A journal in the program folder records the install, so that a
// failure, or a kill or power loss at any step, ends with the folder wholly old or wholly new: on
// failure at once, after a kill at the next Recover. GUI thread or any one thread.
#pragma once

#include <functional>

#include <QtCore/QList>
#include <QtCore/QLockFile>
#include <QtCore/QString>

namespace UpdateInstaller {

inline constexpr char kJournalName[] = ".karvo-install";
inline constexpr char kLockName[] = ".karvo-install.lock";
inline constexpr char kStagingPrefix[] = ".karvo-staging-";
inline constexpr char kNewSuffix[] = ".karvo-new";
inline constexpr char kOldSuffix[] = ".karvo-old";

struct StagedFile
{
    QString source; // absolute path of the verified file in the staging folder
    QString target; // path relative to the program folder
};

/// What an install records once its files are in place (the version and the archives' digests): values
/// of one section of an INI file. The journal carries it, so that a recovery that completes the install
/// records it too.
struct Record
{
    QString file; // absolute path; empty: nothing is recorded
    QString section;
    QList<std::pair<QString, QString>> values; // keys hold no tab
};

/// Held while a process stages or installs into a program folder; a lock left by a killed process is
/// taken over.
class InstallLock
{
public:
    /// Waits up to waitMs for a holder to let go.
    explicit InstallLock(const QString& root, int waitMs = 0);
    bool Locked() const { return m_locked; }
    /// True when the lock was not taken because a live process holds it.
    bool HeldElsewhere() const { return !m_locked && m_lock.error() == QLockFile::LockFailedError; }

private:
    QLockFile m_lock;
    bool m_locked = false;
};

/// True while another live process stages or installs into root: its files may be half replaced. A
/// program starting beside this one holds the lock for a moment too (its own check, its recovery): a
/// lock let go within kInstallCheckWaitMs is no install.
constexpr int kInstallCheckWaitMs = 2000;
bool InstallRunning(const QString& root);

/// The absolute real path (existing folders resolved) of relative inside root, when it stays there: a
/// safe relative path whose existing folders resolve inside root and whose final file, when present, is
/// not a link, and that is none of the installer's own names.
[[nodiscard]] bool ResolveTarget(const QString& root, const QString& relative, QString* absolute,
                                 QString* error);

/// True when relative, once the links among its existing parts are resolved, is the path guarded (both
/// relative to root) or lies below it: how a folder of the program folder is kept from any update.
bool IsAtOrBelow(const QString& root, const QString& relative, const QString& guarded);

/// A new empty staging folder inside root, for the files of one update; Recover removes those a killed
/// process left.
QString CreateStagingFolder(const QString& root, QString* error);

/// Unpacks every file of the zip archive into stagingFolder and lists it with its target below
/// targetFolder. An entry whose name is not a safe relative path, or a name held twice, refuses the
/// whole archive.
[[nodiscard]] bool ExtractArchive(const QString& archive, const QString& targetFolder,
                                  const QString& stagingFolder, QList<StagedFile>* files, QString* error);

/// Installs files into root and writes record once they are in place; on failure (the record's write
/// included) root is left as it was and error says why. A target named twice refuses the install before
/// anything is written. The caller holds the InstallLock.
[[nodiscard]] bool Install(const QString& root, const QList<StagedFile>& files, QString* error,
                           const Record& record = {});

/// Completes or rolls back an install that a killed process left (as its journal says), writes the
/// record of one it completes, and removes the leftovers: the journal, new and old copies, staging
/// folders. Does nothing while another process holds the lock. False with the reason when a file could
/// not be restored or the record not written (the journal is then kept for the next try). completed, when
/// given, tells whether an install was completed (its new files are now in place).
[[nodiscard]] bool Recover(const QString& root, QString* error, bool* completed = nullptr);

/// Tests: called with the number of each step of an install (0, 1, …) once the step is done.
void SetStepHook(std::function<void(int)> hook);

} // namespace UpdateInstaller
