/*
 * Runs the web updater against a local test server and a throwaway program folder, and compares
 * that folder before and after. A test publishes an update, calls Check and, when a new version is
 * found, Update, which installs the files that Check left pending. The server, the program folder
 * and the record of installed versions come from the shared fixture, so publishing and spoiling
 * have to come before Check, and the snapshot to compare with has to be taken after them. Two
 * table-driven suites cover refused updates and targets named twice; single tests cover records,
 * older releases, deadlines, cancelling and lack of room.
 */
#include "updater/TWebUpdate.h"

#include <cerrno>
#include <functional>

#include "services/FileWriter.h"
#include "support/FileSizeLimit.h"
#include "updater/UpdaterFixture.h"

class TWebUpdateTest : public UpdaterFixture
{
protected:
    // The fixture's own set-up has to run first, because the lines after it read its server
    // address, public key and program folder.
    void SetUp() override
    {
        UpdaterFixture::SetUp();
        m_update.URL = QUrl(m_server.BaseUrl() + QStringLiteral("app/app.INF"));
        m_update.PublicKey = m_publicKey;
        m_update.ProgramFolder = m_program;
        m_update.AppName = QStringLiteral("app");
        // This is the same file that the record test fills beforehand and reads back afterwards,
        // so both sides have to use IniPath().
        m_update.RecordFile = IniPath();
        m_update.TimeoutMs = 3000;
        // These two files are the starting state for the tests. The first test publishes
        // data/b.txt again as "old b", so it must not become pending, while a.txt differs.
        WriteInstalled(QStringLiteral("a.txt"), "old a");
        WriteInstalled(QStringLiteral("data/b.txt"), "old b");
    }

    TWebUpdate m_update;
};

TEST_F(TWebUpdateTest, InstallsChangedFilesAndThenFindsNothingNew)
{
    Publish(QStringLiteral("app"), {{QStringLiteral("a.txt"), "new a"},
                                    {QStringLiteral("data/b.txt"), "old b"},
                                    {QStringLiteral("data/new/c.txt"), "c"}});
    QString error;
    ASSERT_EQ(m_update.Check(&error), TWebUpdate::CheckResult::NewVersion) << error.toStdString();
    ASSERT_EQ(m_update.PendingFiles().size(), 2); // b.txt is already the published one
    EXPECT_EQ(m_update.Information().version, QStringLiteral("2.0.0.1"));

    ASSERT_TRUE(m_update.Update(&error)) << error.toStdString();
    // The localization file's expected content is read from the snapshot itself, so its presence
    // is checked but not its text. If it were missing, value() would give an empty array here, yet
    // the key would exist only in the expected map and the comparison would still fail.
    const QMap<QString, QByteArray> expected{
        {QStringLiteral("a.txt"), "new a"},
        {QStringLiteral("data/b.txt"), "old b"},
        {QStringLiteral("data/new/c.txt"), "c"},
        {QStringLiteral("updater/KarvoUpdaterLocalization.xml"),
         Snapshot().value(QStringLiteral("updater/KarvoUpdaterLocalization.xml"))}};
    EXPECT_EQ(Snapshot(), expected); // nothing left beside the files
    EXPECT_EQ(m_update.Check(&error), TWebUpdate::CheckResult::NoNewVersion);
}

TEST_F(TWebUpdateTest, InstallsArchiveEntriesBelowItsTargetOnce)
{
    const QByteArray archive = Zip({{QStringLiteral("x.txt"), "x"}, {QStringLiteral("sub/y.txt"), "y"}});
    UpdateInformation::Information info;
    info.version = QStringLiteral("3");
    info.files.append(Entry(QStringLiteral("pack"), archive, true));
    // The file is stored under the name that its entry carries, next to app.INF, so that the
    // download path built from the published information leads to it.
    m_server.Put(QStringLiteral("app/") + info.files[0].name, archive);
    PublishInformation(QStringLiteral("app"), info);

    QString error;
    ASSERT_EQ(m_update.Check(&error), TWebUpdate::CheckResult::NewVersion) << error.toStdString();
    ASSERT_TRUE(m_update.Update(&error)) << error.toStdString();
    EXPECT_EQ(Snapshot().value(QStringLiteral("pack/x.txt")), "x");
    EXPECT_EQ(Snapshot().value(QStringLiteral("pack/sub/y.txt")), "y");
    // The target "pack" is by now a folder holding x.txt and sub/y.txt, not a copy of the archive,
    // and the check still has to recognise the archive as installed.
    EXPECT_EQ(m_update.Check(&error), TWebUpdate::CheckResult::NoNewVersion);
}

// Each way an update can be wrong: the check or the installation refuses it, the reason is told and
// the installed files stay exactly as they were.
struct TRefusalCase
{
    // Also becomes the last part of the test's name, so it has to be unique and made of letters,
    // digits or underscores.
    const char* name;
    // Runs after a good update has been published and before the snapshot and the check. It may
    // change the server, the updater's settings or the program folder.
    std::function<void(TWebUpdateTest&, UpdateServer&, TWebUpdate&)> spoil;
    // True means Check itself must return Failed. False means Check must still return NewVersion
    // and Update must then refuse.
    bool refusedAtCheck;
    // A case-sensitive part of the error text, which shows that the refusal came from the intended
    // rule and not from some other failure.
    const char* reason;
};

// GoogleTest finds this by argument type and prints the row's name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const TRefusalCase& row, std::ostream* os) { *os << row.name; }

// The helpers are public because the lambdas in kRefusalCases call them from outside the class.
class TWebUpdateRefusalTest : public TWebUpdateTest, public ::testing::WithParamInterface<TRefusalCase>
{
public:
    // Replaces the published update with one that has a good file and a good archive entry ahead
    // of the bad entry, so the refusal must also leave nothing behind from the parts that precede
    // it. The archive is installed below "pack".
    void PublishArchiveWith(const QString& entryName)
    {
        const QByteArray archive = Zip({{QStringLiteral("fine.txt"), "fine"}, {entryName, "evil"}});
        UpdateInformation::Information info;
        info.version = QStringLiteral("3");
        info.files.append(Entry(QStringLiteral("a.txt"), "new a"));
        info.files.append(Entry(QStringLiteral("pack"), archive, true));
        m_server.Put(QStringLiteral("app/") + info.files[0].name, "new a");
        m_server.Put(QStringLiteral("app/") + info.files[1].name, archive);
        PublishInformation(QStringLiteral("app"), info);
    }
    // Publishes a changed file list without storing any file contents: the rows that use it are
    // refused at the check. The change is applied before publishing, and index 0 is a.txt and
    // index 1 is data/b.txt.
    void Republish(const std::function<void(UpdateInformation::Information&)>& change)
    {
        UpdateInformation::Information info;
        info.version = QStringLiteral("3");
        info.files.append(Entry(QStringLiteral("a.txt"), "new a"));
        info.files.append(Entry(QStringLiteral("data/b.txt"), "new b"));
        change(info);
        PublishInformation(QStringLiteral("app"), info);
    }
};

// A row spoils one thing in an otherwise good update. The rows that cast the fixture rely on being
// run by TWebUpdateRefusalTest alone; with another fixture type the static_cast would be undefined
// behaviour.
const TRefusalCase kRefusalCases[] = {
    {"WrongHash",
     [](TWebUpdateTest&, UpdateServer& server, TWebUpdate&) {
         // "bad b" is five bytes long, just like the published "new b", so the size cannot give it
         // away and the hash has to.
         server.Put(QStringLiteral("app/files/data/b.txt"), "bad b");
     },
     false, "SHA-256"},
    {"WrongSignature",
     [](TWebUpdateTest&, UpdateServer& server, TWebUpdate&) {
         QByteArray otherPublic;
         QByteArray otherSecret;
         UpdatePublisher::GenerateKeyPair(&otherPublic, &otherSecret);
         server.Put(QStringLiteral("app/app.INF.sig"), UpdatePublisher::Sign("something else", otherSecret));
     },
     true, "not signed"},
    {"MissingSignature",
     [](TWebUpdateTest&, UpdateServer& server, TWebUpdate&) {
         server.Remove(QStringLiteral("app/app.INF.sig"));
     },
     true, "not signed"},
    {"InformationChangedAfterSigning",
     [](TWebUpdateTest&, UpdateServer& server, TWebUpdate&) {
         // The new text is well formed, but the signature on the server still belongs to the text
         // published before it.
         server.Put(QStringLiteral("app/app.INF"),
                    UpdateInformation::Format({QStringLiteral("9"), {}, QStringLiteral("app")}));
     },
     true, "not signed"},
    {"NoTrustedKey", [](TWebUpdateTest&, UpdateServer&, TWebUpdate& update) { update.PublicKey.clear(); },
     true, "No trusted"},
    {"TruncatedDownload",
     [](TWebUpdateTest&, UpdateServer& server, TWebUpdate&) {
         server.SetMode(QStringLiteral("app/files/data/b.txt"), UpdateServer::Mode::Truncate);
     },
     false, "b.txt"},
    {"LongerThanAnnounced",
     [](TWebUpdateTest&, UpdateServer& server, TWebUpdate&) {
         // The server now sends 14 bytes for a file that was published with 5.
         server.Put(QStringLiteral("app/files/data/b.txt"), "new b and more");
     },
     false, "larger"},
    {"ArchiveEntryLeavesFolder",
     [](TWebUpdateTest& test, UpdateServer&, TWebUpdate&) {
         // Below "pack" the first ".." leads back to the program folder and the second to its
         // parent, so the file would land beside the program folder, where the test looks for it.
         static_cast<TWebUpdateRefusalTest&>(test).PublishArchiveWith(QStringLiteral("../../evil.txt"));
     },
     false, "outside the program folder"},
    {"ArchiveEntryAbsolute",
     [](TWebUpdateTest& test, UpdateServer&, TWebUpdate&) {
         static_cast<TWebUpdateRefusalTest&>(test).PublishArchiveWith(QStringLiteral("/tmp/evil.txt"));
     },
     false, "outside the program folder"},
    {"TargetLeavesFolder",
     [](TWebUpdateTest& test, UpdateServer&, TWebUpdate&) {
         static_cast<TWebUpdateRefusalTest&>(test).Republish([](UpdateInformation::Information& info) {
             // The first ".." cancels "data" and the second leaves the program folder, so a path
             // that starts inside still ends outside.
             info.files[1].target = QStringLiteral("data/../../x");
         });
     },
     true, "leaves"},
    {"TargetThroughLinkOut",
     [](TWebUpdateTest& test, UpdateServer&, TWebUpdate& update) {
         // The target "linked/x" has no ".." and looks like a path inside the program folder. Only
         // following the link shows that it ends in the sibling folder "outside".
         const QString outside = QFileInfo(update.ProgramFolder).absolutePath() + QStringLiteral("/outside");
         QDir().mkpath(outside);
         QFile::link(outside, update.ProgramFolder + QStringLiteral("/linked"));
         static_cast<TWebUpdateRefusalTest&>(test).Republish(
             [](UpdateInformation::Information& info) { info.files[1].target = QStringLiteral("linked/x"); });
     },
     true, "outside the program folder"},
    {"SameFileThroughLinkInside",
     [](TWebUpdateTest& test, UpdateServer&, TWebUpdate& update) {
         // "alias" leads to "data", so alias/b.txt and data/b.txt are one file under two different
         // names. Comparing the target texts alone would miss it.
         QFile::link(update.ProgramFolder + QStringLiteral("/data"),
                     update.ProgramFolder + QStringLiteral("/alias"));
         static_cast<TWebUpdateRefusalTest&>(test).Republish([](UpdateInformation::Information& info) {
             info.files[0].target = QStringLiteral("alias/b.txt");
         });
     },
     true, "twice"},
    {"ServerSilentOnFile",
     [](TWebUpdateTest&, UpdateServer& server, TWebUpdate&) {
         // Only this file gets no answer. The information and its signature still arrive, so the
         // check succeeds and the failure belongs to Update.
         server.SetMode(QStringLiteral("app/files/data/b.txt"), UpdateServer::Mode::Silent);
     },
     false, "b.txt"},
};

TEST_P(TWebUpdateRefusalTest, LeavesInstalledFilesUntouched)
{
    Publish(QStringLiteral("app"),
            {{QStringLiteral("a.txt"), "new a"}, {QStringLiteral("data/b.txt"), "new b"}});
    GetParam().spoil(*this, m_server, m_update);
    // Taken after spoiling, because two rows put links into the program folder and those are not
    // the updater's doing.
    const QMap<QString, QByteArray> before = Snapshot();

    QString error;
    const TWebUpdate::CheckResult result = m_update.Check(&error);
    if (GetParam().refusedAtCheck) {
        EXPECT_EQ(result, TWebUpdate::CheckResult::Failed);
    } else {
        ASSERT_EQ(result, TWebUpdate::CheckResult::NewVersion) << error.toStdString();
        EXPECT_FALSE(m_update.Update(&error));
    }
    // The text comes from Check or from Update, whichever had to refuse.
    EXPECT_TRUE(error.contains(QLatin1String(GetParam().reason))) << error.toStdString();
    EXPECT_EQ(Snapshot(), before);
    // Both places lie beside the program folder: evil.txt is where "../../evil.txt" leads from
    // "pack", and outside/x is the file behind the link.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(m_program).absolutePath() + QStringLiteral("/evil.txt")));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(m_program).absolutePath() + QStringLiteral("/outside/x")));
}

// Names the runs after their rows, for example
// Updates/TWebUpdateRefusalTest.LeavesInstalledFilesUntouched/WrongHash.
INSTANTIATE_TEST_SUITE_P(Updates, TWebUpdateRefusalTest, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(TWebUpdateTest, SilentServerCountsAsUnreachable)
{
    Publish(QStringLiteral("app"), {{QStringLiteral("a.txt"), "new a"}});
    m_server.SetSilent(true);
    const QMap<QString, QByteArray> before = Snapshot();
    QString error;
    // A server that gives no answer has its own result, distinct from Failed, which the refusal
    // rows expect for an update that was received but is not acceptable.
    EXPECT_EQ(m_update.Check(&error), TWebUpdate::CheckResult::Unreachable);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(TWebUpdateTest, FailureAfterSomeFilesWereWrittenRemovesThem)
{
    // "f" is a file, so nothing can be written below it: the second file fails after the first was
    // staged beside its target.
    WriteInstalled(QStringLiteral("f"), "a plain file");
    Publish(QStringLiteral("app"), {{QStringLiteral("a.txt"), "new a"}, {QStringLiteral("f/b.txt"), "b"}});
    const QMap<QString, QByteArray> before = Snapshot();
    QString error;
    // The check does not notice that "f" is a file where a folder is needed, so the conflict comes
    // up only while installing.
    ASSERT_EQ(m_update.Check(&error), TWebUpdate::CheckResult::NewVersion) << error.toStdString();
    EXPECT_FALSE(m_update.Update(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Snapshot(), before);
}

// Without its record the next check would compare with an older version than the one installed: an
// install whose record cannot be written fails and puts every file back.
TEST_F(TWebUpdateTest, InstallThatCannotRecordItsVersionFailsAndChangesNothing)
{
    // One target exists and the other is new, so undoing the install means both restoring a.txt
    // and removing data/c.txt.
    Publish(QStringLiteral("app"), {{QStringLiteral("a.txt"), "new a"}, {QStringLiteral("data/c.txt"), "c"}});
    const QString blocked = m_temp.filePath(QStringLiteral("record-is-a-folder"));
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/x"))); // a folder cannot be written as a file
    m_update.RecordFile = blocked;
    const QMap<QString, QByteArray> before = Snapshot();
    QString error;
    // A folder in place of the record holds no installed version to compare with, so the check
    // still offers the update and the failure is left to the writing of the record.
    ASSERT_EQ(m_update.Check(&error), TWebUpdate::CheckResult::NewVersion) << error.toStdString();
    EXPECT_FALSE(m_update.Update(&error));
    EXPECT_TRUE(error.contains(blocked)) << error.toStdString();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(QFile::exists(ProgramPath(QStringLiteral("data/c.txt"))));
}

// What is recorded for one application says nothing about another: a release recorded for "other" does
// not make this application's releases older.
TEST_F(TWebUpdateTest, InstalledVersionIsRecordedForItsApplicationOnly)
{
    // Both sections hold 5.0.0, which is higher than the published 2.0.0.1. If the updater took
    // either of them for this application, it would refuse the release as older.
    IniFile record(IniPath());
    record.WriteString(QStringLiteral("INSTALLED:other"), QStringLiteral("VERSION"), QStringLiteral("5.0.0"));
    record.WriteString(QStringLiteral("INSTALLED"), QStringLiteral("VERSION"), QStringLiteral("5.0.0"));
    ASSERT_TRUE(record.UpdateFile());
    Publish(QStringLiteral("app"), {{QStringLiteral("a.txt"), "new a"}}, QStringLiteral("2.0.0.1"));
    QString error;
    ASSERT_EQ(m_update.Check(&error), TWebUpdate::CheckResult::NewVersion) << error.toStdString();
    ASSERT_TRUE(m_update.Update(&error)) << error.toStdString();
    // Opened anew after the update, to read what was written to disk. The section of "other" must
    // have survived the write.
    const IniFile after(IniPath());
    EXPECT_EQ(after.ReadString(QStringLiteral("INSTALLED:app"), QStringLiteral("VERSION"), {}),
              QStringLiteral("2.0.0.1"));
    EXPECT_EQ(after.ReadString(QStringLiteral("INSTALLED:other"), QStringLiteral("VERSION"), {}),
              QStringLiteral("5.0.0"));
}

TEST_F(TWebUpdateTest, RefusesAnOlderReleaseNamingBothVersions)
{
    Publish(QStringLiteral("app"), {{QStringLiteral("a.txt"), "2.2 a"}}, QStringLiteral("2.2.0.01"));
    QString error;
    ASSERT_EQ(m_update.Check(&error), TWebUpdate::CheckResult::NewVersion) << error.toStdString();
    ASSERT_TRUE(m_update.Update(&error)) << error.toStdString();

    // A validly signed older release, replayed.
    Publish(QStringLiteral("app"), {{QStringLiteral("a.txt"), "2.1 a"}}, QStringLiteral("2.1.0.01"));
    const QMap<QString, QByteArray> before = Snapshot();
    EXPECT_EQ(m_update.Check(&error), TWebUpdate::CheckResult::Failed);
    EXPECT_TRUE(error.contains(QLatin1String("2.1.0.01")) && error.contains(QLatin1String("2.2.0.01")))
        << error.toStdString();
    // The earlier successful check had a.txt pending. A refused check must not leave such a list
    // behind, or Update could still install from it.
    EXPECT_TRUE(m_update.PendingFiles().isEmpty());
    EXPECT_FALSE(m_update.Update(&error));
    EXPECT_EQ(Snapshot(), before);

    // The same version again repairs a changed file.
    Publish(QStringLiteral("app"), {{QStringLiteral("a.txt"), "2.2 a"}}, QStringLiteral("2.2.0.01"));
    WriteInstalled(QStringLiteral("a.txt"), "damaged");
    // The versions are equal here, so NewVersion is the result of the differing file content
    // alone.
    ASSERT_EQ(m_update.Check(&error), TWebUpdate::CheckResult::NewVersion) << error.toStdString();
    ASSERT_TRUE(m_update.Update(&error)) << error.toStdString();
    EXPECT_EQ(Snapshot().value(QStringLiteral("a.txt")), "2.2 a");
}

// An update that names one target twice is refused before anything is staged, whatever the two are.
struct TTwiceCase
{
    const char* name;
    bool fileToo;                              // a FILE entry for data/b.txt beside the archive
    QList<std::pair<QString, QByteArray>> zip; // the archive, installed below "data"
};

void PrintTo(const TTwiceCase& row, std::ostream* out) { *out << row.name; }

// Adds no members; it gives these rows a suite of their own, since a parameterized fixture takes
// one parameter type.
class TWebUpdateTwiceTest : public TWebUpdateTest, public ::testing::WithParamInterface<TTwiceCase>
{
};

TEST_P(TWebUpdateTwiceTest, RefusesTheUpdateAndChangesNothing)
{
    UpdateInformation::Information info;
    info.version = QStringLiteral("3");
    // With the file entry, data/b.txt is named once directly and once as b.txt in the archive
    // below "data". Without it, the archive alone has to supply the duplicate.
    if (GetParam().fileToo) {
        info.files.append(Entry(QStringLiteral("data/b.txt"), "from the file"));
        m_server.Put(QStringLiteral("app/") + info.files.last().name, "from the file");
    }
    const QByteArray archive = Zip(GetParam().zip);
    info.files.append(Entry(QStringLiteral("data"), archive, true));
    m_server.Put(QStringLiteral("app/") + info.files.last().name, archive);
    PublishInformation(QStringLiteral("app"), info);
    const QMap<QString, QByteArray> before = Snapshot();

    QString error;
    // The check passes for both rows: the clash involves names inside the archive, and it is
    // Update that refuses it.
    ASSERT_EQ(m_update.Check(&error), TWebUpdate::CheckResult::NewVersion) << error.toStdString();
    EXPECT_FALSE(m_update.Update(&error));
    EXPECT_TRUE(error.contains(QLatin1String("twice"))) << error.toStdString();
    EXPECT_EQ(Snapshot(), before); // no staging folder, journal or copy left either
}

// The two versions of b.txt differ in content, so picking either one would be arbitrary. In the
// second row x.txt stands between them, so comparing neighbouring entries would not be enough.
const TTwiceCase kTwiceCases[] = {
    {"FileAndArchiveEntry", true, {{QStringLiteral("b.txt"), "from the archive"}}},
    {"TwiceInTheArchive",
     false,
     {{QStringLiteral("b.txt"), "first"},
      {QStringLiteral("x.txt"), "x"},
      {QStringLiteral("b.txt"), "second"}}},
};

INSTANTIATE_TEST_SUITE_P(Targets, TWebUpdateTwiceTest, ::testing::ValuesIn(kTwiceCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(TWebUpdateTest, TricklingServerIsBoundedAndCancelWorks)
{
    Publish(QStringLiteral("app"), {{QStringLiteral("a.txt"), QByteArray(200, 'n')}});
    m_server.SetTrickleIntervalMs(100); // the whole file would take 20 s
    // Only the file trickles; the information is served normally, so the check does not use up the
    // time being tested.
    m_server.SetMode(QStringLiteral("app/files/a.txt"), UpdateServer::Mode::Trickle);
    QString error;
    ASSERT_EQ(m_update.Check(&error), TWebUpdate::CheckResult::NewVersion) << error.toStdString();
    const QMap<QString, QByteArray> before = Snapshot();

    // The deadline ends it, with a message that does not blame the user.
    m_update.DeadlineMs = 500;
    // Kept well above the 500 ms deadline, so that the deadline is the limit that ends the
    // download.
    m_update.TimeoutMs = 5000;
    EXPECT_FALSE(m_update.Update(&error));
    EXPECT_TRUE(error.contains(QLatin1String("did not end within"))) << error.toStdString();
    EXPECT_FALSE(m_update.Cancelled());
    EXPECT_EQ(Snapshot(), before);

    // A cancel ends it long before the deadline.
    m_update.DeadlineMs = 60000;
    int progressCalls = 0;
    // Returns true on each call, since the counter is raised before the comparison, and leaves
    // stopping to CancelRequested, which asks for it from the second call on. Both lambdas hold a
    // reference to the local counter and must not be called after this test ends.
    m_update.OnProgress = [&](int, qint64, qint64) { return ++progressCalls > 0; };
    m_update.CancelRequested = [&] { return progressCalls >= 2; };
    EXPECT_FALSE(m_update.Update(&error));
    EXPECT_TRUE(m_update.Cancelled());
    // The full download would take 200 steps of 100 ms, so a count below 100 shows that it stopped
    // early.
    EXPECT_LT(progressCalls, 100);
    EXPECT_EQ(Snapshot(), before);
}

// A program folder with no room (a file-size limit stands for a full disk): the download or its
// staging fails, every installed file stays as it was, no staging folder is left and the reason is
// the disk's.
TEST_F(TWebUpdateTest, AProgramFolderWithNoRoomChangesNothingAndSaysWhy)
{
    Publish(QStringLiteral("app"),
            {{QStringLiteral("a.txt"), QByteArray(64 * 1024, 'n')}, {QStringLiteral("data/c.txt"), "c"}});
    const QMap<QString, QByteArray> before = Snapshot();
    // Snapshot maps file paths to contents, so the top-level folders are compared separately,
    // hidden ones included, to catch a leftover folder even when it is empty.
    const auto folders = [this] {
        return QDir(m_program).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    const QStringList foldersBefore = folders();
    QString error;
    ASSERT_EQ(m_update.Check(&error), TWebUpdate::CheckResult::NewVersion) << error.toStdString();
    // Declared outside the block so that the result outlives the limit.
    bool updated = true;
    {
        // The limit lasts only for this block, so the comparisons afterwards run without it. At
        // 4096 bytes, the 65536 bytes of a.txt cannot be written, while the single byte of
        // data/c.txt would fit.
        const TestSupport::FileSizeLimit full(4096);
        updated = m_update.Update(&error);
    }
    EXPECT_FALSE(updated);
    // Writing past a file-size limit gives EFBIG, not the ENOSPC of a really full disk, so that is
    // the reason to look for.
    EXPECT_TRUE(error.contains(FileWriter::ReasonOf(EFBIG))) << error.toStdString();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(folders(), foldersBefore);
}
