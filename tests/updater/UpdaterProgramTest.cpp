// The command line of the real karvo-updater program, run offscreen with its messages answered on the
// standard output.
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtTest/QTest>

#include "updater/UpdateInstaller.h"
#include "updater/UpdaterFixture.h"

namespace {
struct TCommandLineCase
{
    const char* name;
    QStringList arguments;
    const char* message; // part of the first message
    bool settingsWritten;
};

void PrintTo(const TCommandLineCase& row, std::ostream* out) { *out << row.name; }

const QString k30 = QString(30, QLatin1Char('a'));
const QString k31 = QString(31, QLatin1Char('a'));

const TCommandLineCase kCommandLineCases[] = {
    // Without a server setting the accepted command lines end at the check, which says why.
    {"NoArgumentsWorksForTessant", {}, "The update server address is not set", true},
    {"OneArgumentIsAMiscount", {QStringLiteral("app")}, "Parameter miscount", false},
    {"FourArgumentsAreAMiscount",
     {QStringLiteral("a"), QStringLiteral("en"), QStringLiteral("force"), QStringLiteral("d")},
     "Parameter miscount",
     false},
    {"NameOf30IsAccepted", {k30, QStringLiteral("en")}, "The update server address is not set", true},
    {"NameOf31IsRefused", {k31, QStringLiteral("en")}, "Some of the parameters are too long.", false},
    {"LanguageOf5IsAccepted",
     {QStringLiteral("app"), QStringLiteral("enenx")},
     "no text in the language \"ENENX\"",
     false},
    {"LanguageOf6IsRefused",
     {QStringLiteral("app"), QStringLiteral("enenxx")},
     "Some of the parameters are too long.",
     false},
    {"ForceOf30IsAccepted",
     {QStringLiteral("app"), QStringLiteral("en"), k30},
     "The update server address is not set",
     true},
    {"ForceOf31IsRefused",
     {QStringLiteral("app"), QStringLiteral("en"), k31},
     "Some of the parameters are too long.",
     false},
    {"LanguageInAnyCase",
     {QStringLiteral("app"), QStringLiteral("PtBr"), QStringLiteral("no")},
     "The update server address is not set",
     true},
};
} // namespace

class UpdaterProgramTest : public UpdaterFixture, public ::testing::WithParamInterface<TCommandLineCase>
{
};

TEST_P(UpdaterProgramTest, ChecksItsCommandLine)
{
    const QString program = ProgramPath(QStringLiteral("karvo-updater"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVALIS_BIN_DIR "/karvo-updater"), program));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("KARVO_UPDATER_ANSWER"), QStringLiteral("ok"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_temp.path()); // not the program folder: it must find its files itself
    process.start(program, GetParam().arguments);
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    ASSERT_TRUE(output.startsWith(QLatin1String("KARVO Updater|"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String(GetParam().message))) << output.toStdString();
    EXPECT_EQ(QFile::exists(IniPath()), GetParam().settingsWritten);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, UpdaterProgramTest, ::testing::ValuesIn(kCommandLineCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The real updater started as the about dialog starts it, in a program folder holding the shipped
// program's files, against a loopback server signed with the trusted key.
class UpdaterRunTest : public UpdaterFixture
{
protected:
    void SetUp() override
    {
        UpdaterFixture::SetUp();
        PrepareFolder(QStringLiteral("program"));
    }
    void PrepareFolder(const QString& name)
    {
        m_program = m_temp.filePath(name);
        ASSERT_TRUE(QDir().mkpath(ProgramPath(QStringLiteral("updater"))));
        QFile::copy(QStringLiteral(ORVALIS_FIXTURES_DIR "/../../src/updater/KarvoUpdaterLocalization.xml"),
                    ProgramPath(QStringLiteral("updater/KarvoUpdaterLocalization.xml")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORVALIS_BIN_DIR "/karvo-updater"),
                                ProgramPath(QStringLiteral("karvo-updater"))));
        ConfigureUpdater();
        WriteInstalled(QStringLiteral("orvalis"), "shipped program");
        WriteInstalled(QStringLiteral("data/texts.ksl"), "shipped texts");
    }
    /// Runs the updater with every question answered "ok"; its messages, one a line.
    QString RunUpdater()
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("KARVO_UPDATER_ANSWER"), QStringLiteral("ok"));
        process.setProcessEnvironment(environment);
        process.start(ProgramPath(QStringLiteral("karvo-updater")),
                      {QStringLiteral("orvalis"), QStringLiteral("en"), QStringLiteral("force")});
        // The loopback server answers while this thread's events run.
        EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 120000));
        EXPECT_EQ(process.exitCode(), 0);
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    QString InstalledVersion() const
    {
        return IniFile(IniPath()).ReadString(QStringLiteral("INSTALLED:orvalis"), QStringLiteral("VERSION"),
                                             {});
    }
    /// Publishes a release of the program's two files, their contents named after it.
    void PublishRelease(const QString& version, const QByteArray& label)
    {
        Publish(QStringLiteral("orvalis"),
                {{QStringLiteral("orvalis"), label + " program"},
                 {QStringLiteral("data/texts.ksl"), label + " texts"}},
                version);
    }
    QByteArray Installed(const QString& relative) const { return Snapshot().value(relative); }
};

// Signed with the same key, another product's update information (its release 5.0.0, with a file of its
// own) or the program's check file, served in place of this program's update information.
struct TForeignCase
{
    const char* name;
    const char* application;
    UpdateInformation::Role role;
    const char* reason;
};

void PrintTo(const TForeignCase& row, std::ostream* out) { *out << row.name; }

const TForeignCase kForeignCases[] = {
    {"OtherProductsRelease", "tessant", UpdateInformation::Role::Update, "for the application \"tessant\""},
    {"CheckFileAsUpdateInformation", "orvalis", UpdateInformation::Role::Check, "check file"},
};

class UpdaterForeignInformationTest : public UpdaterRunTest,
                                      public ::testing::WithParamInterface<TForeignCase>
{
};

TEST_P(UpdaterForeignInformationTest, IsRefusedAndRecordsNothing)
{
    const TForeignCase& row = GetParam();
    UpdateInformation::Information info;
    info.version = QStringLiteral("5.0.0");
    info.application = QLatin1String(row.application);
    info.role = row.role;
    info.files.append(Entry(QStringLiteral("data/texts.ksl"), "the other product's texts"));
    info.files.append(Entry(QStringLiteral("tessant.cfg"), "a file of the other product"));
    for (const UpdateInformation::FileEntry& entry : info.files) {
        m_server.Put(QStringLiteral("orvalis/") + entry.name, entry.target == QLatin1String("tessant.cfg")
                                                                  ? "a file of the other product"
                                                                  : "the other product's texts");
    }
    PublishInformation(QStringLiteral("orvalis"), info);
    const QMap<QString, QByteArray> before = Snapshot();

    const QString output = RunUpdater();
    EXPECT_TRUE(output.contains(QLatin1String(row.reason))) << output.toStdString();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(InstalledVersion(), QString());
    EXPECT_FALSE(m_server.Requests().join(QLatin1Char(' ')).contains(QLatin1String("files/")));

    // The genuine next release still installs.
    PublishRelease(QStringLiteral(ORVALIS_NEXT_VERSION), "next");
    RunUpdater();
    EXPECT_EQ(Installed(QStringLiteral("data/texts.ksl")), "next texts");
    EXPECT_EQ(InstalledVersion(), QStringLiteral(ORVALIS_NEXT_VERSION));
}

INSTANTIATE_TEST_SUITE_P(Servers, UpdaterForeignInformationTest, ::testing::ValuesIn(kForeignCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The install of the next release is killed after each of its steps; the updater's next start recovers
// it and is then offered a validly signed release older than the next one (newer than the shipped one).
// Once the new files are in place they stay: the older release is refused.
TEST_F(UpdaterRunTest, KilledInstallThenOlderReleaseIsRefused)
{
    const QString older = QStringLiteral(ORVALIS_SHIPPED_VERSION ".05");
    int newOutcomes = 0;
    int oldOutcomes = 0;
    bool finished = false;
    for (int step = 0; step < 40 && !finished; ++step) {
        const std::string where = "kill after step " + std::to_string(step);
        PrepareFolder(QStringLiteral("step-%1").arg(step));
        PublishRelease(QStringLiteral(ORVALIS_NEXT_VERSION), "next");
        QProcess install;
        install.start(QStringLiteral(INSTALL_STEP_KILLER),
                      {QStringLiteral("update"), m_program, QString::number(step), QStringLiteral("orvalis"),
                       m_server.BaseUrl() + QStringLiteral("orvalis/orvalis.INF"),
                       QString::fromLatin1(m_publicKey.toHex())});
        ASSERT_TRUE(QTest::qWaitFor([&] { return install.state() == QProcess::NotRunning; }, 60000));
        finished = install.exitStatus() == QProcess::NormalExit;
        if (finished) {
            ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
        }

        PublishRelease(older, "older");
        const QString output = RunUpdater();
        const bool isNew = Installed(QStringLiteral("orvalis")) == "next program";
        if (isNew) {
            ++newOutcomes;
            EXPECT_EQ(Installed(QStringLiteral("data/texts.ksl")), "next texts") << where;
            EXPECT_EQ(InstalledVersion(), QStringLiteral(ORVALIS_NEXT_VERSION)) << where;
            EXPECT_TRUE(
                output.contains(QStringLiteral("older than the installed version " ORVALIS_NEXT_VERSION)))
                << where << ": " << output.toStdString();
        } else {
            // Rolled back: the older release is newer than the shipped program and installs.
            ++oldOutcomes;
            EXPECT_EQ(newOutcomes, 0) << where << ": the new files were committed, then lost";
            EXPECT_EQ(Installed(QStringLiteral("orvalis")), "older program") << where << output.toStdString();
            EXPECT_EQ(InstalledVersion(), older) << where;
        }
        EXPECT_FALSE(QFile::exists(ProgramPath(QLatin1String(UpdateInstaller::kJournalName)))) << where;
    }
    EXPECT_TRUE(finished);
    EXPECT_GT(oldOutcomes, 2); // the journal, the new copies, the old copies
    EXPECT_GT(newOutcomes, 3); // the commit, the renames, the record, the clean-up
}
