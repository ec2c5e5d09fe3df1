// The installer against a kill at every step (a real SIGKILL of a process doing the install), a target
// named twice and the recovery at the next start.
#include "updater/UpdateInstaller.h"

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QScopeGuard>

#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>
#include <unistd.h>

#include "services/FileWriter.h"
#include "support/FileSizeLimit.h"
#include "updater/UpdaterFixture.h"

namespace {
using Files = QMap<QString, QByteArray>;

const Files kOldFiles{{QStringLiteral("a.txt"), "old a"},
                      {QStringLiteral("data/b.txt"), "old b"},
                      {QStringLiteral("keep.txt"), "not in the update"}};
const Files kNewFiles{{QStringLiteral("a.txt"), "new a"},
                      {QStringLiteral("data/b.txt"), "new b"},
                      {QStringLiteral("data/new/deep/c.txt"), "new c"},
                      {QStringLiteral("keep.txt"), "not in the update"}};
} // namespace

class UpdateInstallerTest : public UpdaterFixture
{
protected:
    /// A fresh program folder holding the old files, and a staging folder in it with the new ones.
    QList<UpdateInstaller::StagedFile> PrepareFolder(const QString& name)
    {
        m_program = m_temp.filePath(name);
        EXPECT_TRUE(QDir().mkpath(m_program));
        for (auto it = kOldFiles.begin(); it != kOldFiles.end(); ++it) {
            WriteInstalled(it.key(), it.value());
        }
        QString error;
        const QString staging = UpdateInstaller::CreateStagingFolder(m_program, &error);
        EXPECT_FALSE(staging.isEmpty()) << error.toStdString();
        QList<UpdateInstaller::StagedFile> staged;
        int index = 0;
        for (auto it = kNewFiles.begin(); it != kNewFiles.end(); ++it) {
            if (kOldFiles.value(it.key()) == it.value()) {
                continue;
            }
            const QString source = staging + QStringLiteral("/file-%1").arg(index++);
            QFile file(source);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(it.value());
            staged.append({source, it.key()});
        }
        return staged;
    }

    /// Every folder below the program folder.
    QStringList Folders() const
    {
        QStringList folders;
        QDirIterator it(m_program, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            folders.append(QDir(m_program).relativeFilePath(it.next()));
        }
        folders.sort();
        return folders;
    }

    /// Runs the install in a child process killed after step; true when the kill came before its end.
    bool InstallKilledAfter(int step, const QList<UpdateInstaller::StagedFile>& staged)
    {
        QStringList arguments{m_program, QString::number(step)};
        for (const UpdateInstaller::StagedFile& file : staged) {
            arguments << file.source << file.target;
        }
        QProcess process;
        process.start(QStringLiteral(INSTALL_STEP_KILLER), arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        if (process.exitStatus() == QProcess::CrashExit) {
            return true;
        }
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return false;
    }

    /// The folder holds exactly the old or exactly the new files, with no folder or file left over.
    void ExpectWhollyOldOrNew(const std::string& where, bool* isNew)
    {
        const Files files = Snapshot();
        *isNew = files == kNewFiles;
        EXPECT_TRUE(*isNew || files == kOldFiles)
            << where << ": " << QStringList(files.keys()).join(' ').toStdString();
        const QStringList expectedFolders =
            *isNew ? QStringList{QStringLiteral("data"), QStringLiteral("data/new"),
                                 QStringLiteral("data/new/deep")}
                   : QStringList{QStringLiteral("data")};
        EXPECT_EQ(Folders(), expectedFolders) << where;
    }
};

TEST_F(UpdateInstallerTest, KillAtEveryStepEndsWhollyOldOrWhollyNewAfterRecovery)
{
    int oldOutcomes = 0;
    int newOutcomes = 0;
    bool finished = false;
    for (int step = 0; step < 100 && !finished; ++step) {
        const auto staged = PrepareFolder(QStringLiteral("step-%1").arg(step));
        finished = !InstallKilledAfter(step, staged);
        QString error;
        ASSERT_TRUE(UpdateInstaller::Recover(m_program, &error)) << error.toStdString();
        bool isNew = false;
        ExpectWhollyOldOrNew("kill after step " + std::to_string(step), &isNew);
        // Once the new files are committed, every later kill keeps them.
        EXPECT_FALSE(newOutcomes > 0 && !isNew) << "step " << step;
        (isNew ? newOutcomes : oldOutcomes) += 1;
    }
    EXPECT_TRUE(finished);
    EXPECT_GT(oldOutcomes, 3); // the journal, three new files, two old copies, a folder
    EXPECT_GT(newOutcomes, 3); // the commit, three renames, the clean-up
}

TEST_F(UpdateInstallerTest, UpdaterStartCompletesOrUndoesAKilledInstall)
{
    const QString updater = m_temp.filePath(QStringLiteral("karvo-updater"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVALIS_BIN_DIR "/karvo-updater"), updater));
    // The first step (journal written) rolls back; the step after the last rename rolls forward.
    struct Case
    {
        int step;
        bool expectNew;
    };
    for (const Case& row : {Case{1, false}, Case{12, true}}) {
        const auto staged = PrepareFolder(QStringLiteral("start-%1").arg(row.step));
        ASSERT_TRUE(QFile::copy(updater, ProgramPath(QStringLiteral("karvo-updater"))));
        QFile::setPermissions(ProgramPath(QStringLiteral("karvo-updater")),
                              QFile::ReadOwner | QFile::ExeOwner);
        ASSERT_TRUE(InstallKilledAfter(row.step, staged));
        ASSERT_TRUE(QFile::exists(ProgramPath(QLatin1String(UpdateInstaller::kJournalName))));
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("KARVO_UPDATER_ANSWER"), QStringLiteral("ok"));
        process.setProcessEnvironment(environment);
        process.start(ProgramPath(QStringLiteral("karvo-updater")), {QStringLiteral("app")}); // a miscount
        ASSERT_TRUE(process.waitForFinished(60000));
        QFile::remove(ProgramPath(QStringLiteral("karvo-updater")));
        bool isNew = false;
        ExpectWhollyOldOrNew("updater started after step " + std::to_string(row.step), &isNew);
        EXPECT_EQ(isNew, row.expectNew);
    }
}

TEST_F(UpdateInstallerTest, TargetNamedTwiceIsRefusedBeforeAnythingIsWritten)
{
    auto staged = PrepareFolder(QStringLiteral("twice"));
    staged.append({staged.first().source, staged.last().target});
    QString error;
    EXPECT_FALSE(UpdateInstaller::Install(m_program, staged, &error));
    EXPECT_TRUE(error.contains(QLatin1String("twice"))) << error.toStdString();
    ASSERT_TRUE(UpdateInstaller::Recover(m_program, &error)); // removes the staging folder
    bool isNew = true;
    ExpectWhollyOldOrNew("twice", &isNew);
    EXPECT_FALSE(isNew);
}

TEST_F(UpdateInstallerTest, TargetThatCannotBeReplacedLeavesTheFolderAsItWas)
{
    auto staged = PrepareFolder(QStringLiteral("unreplaceable"));
    // After the other targets, so that they are replaced first and must be put back.
    WriteInstalled(QStringLiteral("data/blob.bin"), "old blob");
    QFile blob(m_temp.filePath(QStringLiteral("blob-new")));
    ASSERT_TRUE(blob.open(QIODevice::WriteOnly));
    blob.write("new blob");
    blob.close();
    staged.append({blob.fileName(), QStringLiteral("data/blob.bin")});
    const QMap<QString, QByteArray> contents = Snapshot();
    const QStringList folders = Folders();
    // Once the first target is replaced, the last one's new copy goes: its rename fails, as for a file
    // that cannot be renamed over, whoever runs the test.
    const QString first = ProgramPath(staged.first().target);
    const QString blobCopy = ProgramPath(QStringLiteral("data/blob.bin")) + QLatin1String(UpdateInstaller::kNewSuffix);
    bool removed = false;
    UpdateInstaller::SetStepHook([&](int /*step*/) {
        QFile replaced(first);
        if (!removed && QFileInfo::exists(blobCopy) && replaced.open(QIODevice::ReadOnly) &&
            replaced.readAll() == kNewFiles.value(staged.first().target)) {
            removed = QFile::remove(blobCopy);
        }
    });
    const auto unhook = qScopeGuard([] { UpdateInstaller::SetStepHook({}); });

    QString error;
    EXPECT_FALSE(UpdateInstaller::Install(m_program, staged, &error));
    ASSERT_TRUE(removed);
    EXPECT_TRUE(error.contains(QLatin1String("data/blob.bin"))) << error.toStdString();
    // The staging folder is the caller's; everything else is exactly as before, journal and copies gone.
    EXPECT_EQ(Snapshot(), contents) << QStringList(Snapshot().keys()).join(' ').toStdString();
    EXPECT_EQ(Folders(), folders);
    EXPECT_FALSE(QFileInfo::exists(ProgramPath(QLatin1String(UpdateInstaller::kJournalName))));
}

// A new copy that cannot be written beside its target: the folder stays as it was and the reason names
// the file and the system's answer.
struct TCopyRefusedCase
{
    const char* name;
    const char* target;   // written last, after the other files' copies, which must go again
    qsizetype size;       // of its new content
    long fileSizeLimit;   // 0: none; else stands for a disk that fills up (the staged files are written)
    int code;             // the errno code whose reason is told
};

void PrintTo(const TCopyRefusedCase& row, std::ostream* out) { *out << row.name; }

// 250 bytes are a valid name, but not once the copy's suffix is added.
const std::string kLongName = "data/" + std::string(250, 'n');

const TCopyRefusedCase kCopyRefusedCases[] = {
    {"TheDiskFillsUp", "data/blob.bin", 64 * 1024, 4096, EFBIG},
    {"NameTooLongForTheCopy", kLongName.c_str(), 16, 0, ENAMETOOLONG},
};

class UpdateInstallerCopyRefusedTest : public UpdateInstallerTest,
                                       public ::testing::WithParamInterface<TCopyRefusedCase>
{
};

TEST_P(UpdateInstallerCopyRefusedTest, LeavesTheFolderAsItWasAndSaysWhy)
{
    const TCopyRefusedCase& row = GetParam();
    auto staged = PrepareFolder(QStringLiteral("refused"));
    QFile last(m_temp.filePath(QStringLiteral("last-new")));
    ASSERT_TRUE(last.open(QIODevice::WriteOnly));
    last.write(QByteArray(row.size, 'n'));
    last.close();
    staged.append({last.fileName(), QString::fromLatin1(row.target)});
    const QMap<QString, QByteArray> contents = Snapshot();
    const QStringList folders = Folders();

    QString error;
    bool installed = true;
    {
        std::optional<TestSupport::FileSizeLimit> full;
        if (row.fileSizeLimit > 0) {
            full.emplace(row.fileSizeLimit);
        }
        installed = UpdateInstaller::Install(m_program, staged, &error);
    }
    EXPECT_FALSE(installed);
    EXPECT_TRUE(error.contains(ProgramPath(QString::fromLatin1(row.target)))) << error.toStdString();
    EXPECT_TRUE(error.contains(FileWriter::ReasonOf(row.code))) << error.toStdString();
    EXPECT_EQ(Snapshot(), contents) << QStringList(Snapshot().keys()).join(' ').toStdString();
    EXPECT_EQ(Folders(), folders);
    EXPECT_FALSE(QFileInfo::exists(ProgramPath(QLatin1String(UpdateInstaller::kJournalName))));
}

INSTANTIATE_TEST_SUITE_P(Copies, UpdateInstallerCopyRefusedTest, ::testing::ValuesIn(kCopyRefusedCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(UpdateInstallerTest, RecoveryLeavesAFolderToAnInstallThatRuns)
{
    PrepareFolder(QStringLiteral("busy"));
    const UpdateInstaller::InstallLock lock(m_program);
    ASSERT_TRUE(lock.Locked());
    QString error;
    EXPECT_TRUE(UpdateInstaller::Recover(m_program, &error));
    // The running install's staging folder is still there.
    EXPECT_EQ(Folders().filter(QLatin1String(UpdateInstaller::kStagingPrefix)).size(), 1);
}

// Programs started together each hold the lock for a moment while they check: none of them takes the
// other for an install.
TEST_F(UpdateInstallerTest, ALockLetGoAtOnceIsNoInstallButOneHeldOnIs)
{
    PrepareFolder(QStringLiteral("busy"));
    std::optional<UpdateInstaller::InstallLock> checking(std::in_place, m_program);
    ASSERT_TRUE(checking->Locked());
    std::thread other([&checking] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        checking.reset();
    });
    EXPECT_FALSE(UpdateInstaller::InstallRunning(m_program)) << "a check beside it is no install";
    other.join();

    const UpdateInstaller::InstallLock installing(m_program);
    ASSERT_TRUE(installing.Locked());
    EXPECT_TRUE(UpdateInstaller::InstallRunning(m_program));
}

// An update naming one target twice, or a target named like the installer's own files, is refused
// before anything in the program folder changes.
namespace {
struct TStaged
{
    const char* target;                            // a single file, or the folder of an archive
    QList<std::pair<QString, QByteArray>> entries; // an archive's entries; empty for a single file
    QByteArray content;                            // a single file's content
};

struct TRefusedCase
{
    const char* name;
    QList<TStaged> update;
    const char* reason;
};

void PrintTo(const TRefusedCase& row, std::ostream* out) { *out << row.name; }

const TRefusedCase kRefusedCases[] = {
    // An archive naming a new file twice: the second rename found no new file, and the rollback had
    // already removed the kept copy of the first target, so it stayed new.
    {"NewFileTwiceInOneArchive",
     {{"data", {{"english.ksl", "one"}, {"espanol.ksl", "uno"}, {"espanol.ksl", "dos"}}, {}}},
     "twice"},
    {"InstalledFileTwiceInOneArchive",
     {{"data", {{"english.ksl", "one"}, {"english.ksl", "two"}}, {}}, {"orvalis", {}, "new program"}},
     "twice"},
    {"FileAndArchiveEntryWithOneTarget",
     {{"data/english.ksl", {}, "one"}, {"data", {{"english.ksl", "two"}}, {}}},
     "twice"},
    // The kept copy of "orvalis" is "orvalis.karvo-old": installing a file of that name overwrote the
    // copy, and the cleanup after success removed the file installed.
    {"TargetNamedLikeAKeptCopy",
     {{"orvalis.karvo-old", {}, "not a copy"}, {"orvalis", {}, "new program"}},
     "one of the updater's own files"},
    {"TargetNamedLikeANewFile",
     {{"orvalis", {}, "new program"}, {"orvalis.karvo-new", {}, "not the new file"}},
     "one of the updater's own files"},
};

class UpdateInstallerRefusedTest : public UpdaterFixture, public ::testing::WithParamInterface<TRefusedCase>
{
};

TEST_P(UpdateInstallerRefusedTest, RefusesBeforeAnythingChanges)
{
    WriteInstalled(QStringLiteral("orvalis"), "old program");
    WriteInstalled(QStringLiteral("data/english.ksl"), "old texts");
    const QMap<QString, QByteArray> before = Snapshot();
    QTemporaryDir staging;
    ASSERT_TRUE(staging.isValid());
    QList<UpdateInstaller::StagedFile> staged;
    QString error;
    bool refused = false;
    int index = 0;
    for (const TStaged& item : GetParam().update) {
        const QString file = staging.filePath(QStringLiteral("file-%1").arg(index));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(item.entries.isEmpty() ? item.content : Zip(item.entries));
        out.close();
        if (item.entries.isEmpty()) {
            staged.append({file, QLatin1String(item.target)});
        } else {
            const QString folder = staging.filePath(QStringLiteral("archive-%1").arg(index));
            ASSERT_TRUE(QDir().mkdir(folder));
            // An archive naming one entry twice may already be refused while it is unpacked.
            if (!UpdateInstaller::ExtractArchive(file, QLatin1String(item.target), folder, &staged, &error)) {
                refused = true;
                break;
            }
        }
        ++index;
    }
    if (!refused) {
        EXPECT_FALSE(UpdateInstaller::Install(m_program, staged, &error));
    }
    EXPECT_TRUE(error.contains(QLatin1String(GetParam().reason))) << error.toStdString();
    EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Updates, UpdateInstallerRefusedTest, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
