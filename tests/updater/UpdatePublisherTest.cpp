// An update made by the publishing tool from a folder is found by the program's check and installed by
// the updater, with its verification.
#include "UpdatePublisher.h"

#include <csignal>
#include <optional>

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtTest/QTest>

#include "services/CUpdateCheck.h"
#include "updater/TWebUpdate.h"
#include "updater/UpdateInstaller.h"
#include "updater/UpdaterFixture.h"

class UpdatePublisherTest : public UpdaterFixture
{
protected:
    /// The shipped program, the updater and the files they read, in the program folder.
    void CopyShippedProgram() const;
    /// A user of the program's own, whose program reports what it shows to probe.
    QProcessEnvironment UserEnvironment(const QString& probe) const;
    /// Serves every file below root from the loopback server.
    void Serve(const QString& root)
    {
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            m_server.Put(QDir(root).relativeFilePath(path), file.readAll());
        }
    }
};

TEST_F(UpdatePublisherTest, PublishedFolderIsFoundAndInstalled)
{
    const QString from = m_temp.filePath(QStringLiteral("new"));
    const QString root = m_temp.filePath(QStringLiteral("server"));
    QDir().mkpath(from + QStringLiteral("/data/strings"));
    for (const auto& [name, content] :
         {std::pair{QStringLiteral("data/strings/demo.ksl"), QByteArray("texts")},
          std::pair{QStringLiteral("notes.txt"), QByteArray("notes")}}) {
        QFile file(from + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QString error;
    ASSERT_TRUE(UpdatePublisher::PublishFolder(from, root, QStringLiteral("orvalis"),
                                               QStringLiteral("9.1.0.3"), m_secretKey, &error))
        << error.toStdString();
    Serve(root);

    CUpdateCheck::Settings settings;
    settings.server = m_server.BaseUrl();
    settings.publicKey = m_publicKey;
    EXPECT_EQ(CUpdateCheck::CheckForNewVersion(settings, QStringLiteral("9.1.0.02")),
              CUpdateCheck::Result::NewVersion);

    TWebUpdate update;
    update.URL = QUrl(m_server.BaseUrl() + QStringLiteral("orvalis/orvalis.INF"));
    update.PublicKey = m_publicKey;
    update.ProgramFolder = m_program;
    update.AppName = QStringLiteral("orvalis");
    ASSERT_EQ(update.Check(&error), TWebUpdate::CheckResult::NewVersion) << error.toStdString();
    ASSERT_TRUE(update.Update(&error)) << error.toStdString();
    EXPECT_EQ(Snapshot().value(QStringLiteral("data/strings/demo.ksl")), "texts");
    EXPECT_EQ(Snapshot().value(QStringLiteral("notes.txt")), "notes");

    // Signed with another key, the same update is refused.
    QByteArray otherPublic;
    QByteArray otherSecret;
    UpdatePublisher::GenerateKeyPair(&otherPublic, &otherSecret);
    update.PublicKey = otherPublic;
    EXPECT_EQ(update.Check(&error), TWebUpdate::CheckResult::Failed);
}

TEST_F(UpdatePublisherTest, PublishesFromARelativeFolder)
{
    QDir().mkpath(m_temp.filePath(QStringLiteral("new/data")));
    QFile file(m_temp.filePath(QStringLiteral("new/data/demo.ksl")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("texts");
    file.close();
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_temp.path()));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    QString error;
    ASSERT_TRUE(UpdatePublisher::PublishFolder(QStringLiteral("new"), QStringLiteral("server"),
                                               QStringLiteral("orvalis"), QStringLiteral("9.1.0.3"),
                                               m_secretKey, &error))
        << error.toStdString();
    QFile information(m_temp.filePath(QStringLiteral("server/orvalis/orvalis.INF")));
    ASSERT_TRUE(information.open(QIODevice::ReadOnly));
    UpdateInformation::Information info;
    ASSERT_TRUE(UpdateInformation::Parse(information.readAll(), QStringLiteral("orvalis"),
                                         UpdateInformation::Role::Update, &info, &error))
        << error.toStdString();
    ASSERT_EQ(info.files.size(), 1);
    EXPECT_EQ(info.files[0].target, QStringLiteral("data/demo.ksl"));
    EXPECT_TRUE(QFile::exists(m_temp.filePath(QStringLiteral("server/orvalis/files/data/demo.ksl"))));
}

namespace {
QString WriteText(const QString& fileName, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        return {};
    }
    return fileName;
}

struct TWhatsNewCase
{
    const char* name;
    const char* language;
    const char* text; // UTF-8
    int preference;   // the program's LANGUAGE that reads it
    bool published;
};

void PrintTo(const TWhatsNewCase& row, std::ostream* out) { *out << row.name; }

const TWhatsNewCase kWhatsNewCases[] = {
    {"Portuguese", "PT", "Correções de comunicação\nNovo relatório", 0, true},
    {"EnglishInLowerCase", "en", "Communication fixes\nNew report", 1, true},
    {"French", "FR", "Corrections de la communication", 3, true},
    {"OutsideTheProgramsEncoding", "ES", "Precio: 10 €", 2, false},
    {"LanguageTheProgramNeverReads", "GE", "Neue Berichte", 1, false},
};

class UpdatePublisherWhatsNewTest : public UpdatePublisherTest,
                                    public ::testing::WithParamInterface<TWhatsNewCase>
{
};
} // namespace

TEST_P(UpdatePublisherWhatsNewTest, NoticeShowsThePublishedText)
{
    const TWhatsNewCase& row = GetParam();
    const QString root = m_temp.filePath(QStringLiteral("server"));
    QString error;
    EXPECT_EQ(UpdatePublisher::PublishWhatsNew(root, QLatin1String(row.language), QString::fromUtf8(row.text),
                                               &error),
              row.published)
        << error.toStdString();
    Serve(root);
    CUpdateCheck::Settings settings;
    settings.server = m_server.BaseUrl();
    settings.publicKey = m_publicKey;
    QStringList expected{QStringLiteral("\n")};
    if (row.published) {
        expected += QString::fromUtf8(row.text).split(QLatin1Char('\n'));
    }
    EXPECT_EQ(CUpdateCheck::LoadWhatsNew(settings, row.preference), expected);
}

INSTANTIATE_TEST_SUITE_P(Languages, UpdatePublisherWhatsNewTest, ::testing::ValuesIn(kWhatsNewCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The publishing tool refuses a what's-new text it cannot publish before it writes anything: the new
// version never goes live beside the old version's text.
TEST_F(UpdatePublisherTest, ToolRefusingAnInputPublishesNothing)
{
    const QString from = m_temp.filePath(QStringLiteral("new"));
    ASSERT_FALSE(WriteText(from + QStringLiteral("/notes.txt"), "notes").isEmpty());
    const QString good = WriteText(m_temp.filePath(QStringLiteral("en.txt")), "Faster start");
    const QString bad = WriteText(m_temp.filePath(QStringLiteral("es.txt")), "Precio: 10 \xe2\x82\xac");
    const QString keys = m_temp.filePath(QStringLiteral("keys"));
    const QString root = m_temp.filePath(QStringLiteral("server"));
    const auto run = [&](const QStringList& arguments) {
        QProcess tool;
        tool.start(QStringLiteral(ORVALIS_BIN_DIR "/karvo-update-publish"), arguments);
        EXPECT_TRUE(tool.waitForFinished(60000));
        return tool.exitCode();
    };
    ASSERT_EQ(run({QStringLiteral("keygen"), keys}), 0);
    for (const QStringList& texts : {QStringList{QStringLiteral("--whatsnew"), QStringLiteral("EN=") + good,
                                                 QStringLiteral("--whatsnew"), QStringLiteral("ES=") + bad},
                                     QStringList{QStringLiteral("--whatsnew"), QStringLiteral("GE=") + good},
                                     QStringList{QStringLiteral("--whatsnew"),
                                                 QStringLiteral("EN=") + m_temp.filePath("missing.txt")}}) {
        EXPECT_EQ(
            run(texts + QStringList{QStringLiteral("publish"), keys, from, root, QStringLiteral("9.0.0")}), 1)
            << texts.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(QFileInfo::exists(root)) << texts.join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_EQ(run({QStringLiteral("--whatsnew"), QStringLiteral("EN=") + good, QStringLiteral("publish"),
                   keys, from, root, QStringLiteral("9.0.0")}),
              0);
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/orvalis/orvalis.INF")));
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/003/WhatsnewEN.txt")));
}

// The whole road with the real program: the shipped build runs and announces the update; the same
// program built at the next version, published with the project's script, is installed by the real
// updater started as the about dialog starts it; the program started again is the new version, in its
// about dialog and at its start-up check, and nothing more is announced.
namespace {
// Follows the probe file that the tests' build of the program writes.
struct TProbe
{
    QString fileName;
    QStringList Lines() const
    {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList Starting(const QString& prefix) const
    {
        return Lines().filter(QRegularExpression(QLatin1Char('^') + prefix));
    }
};

// A process that ended but was not yet reaped (the updater starts the program detached) counts as ended.
bool ProcessRuns(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray text = stat.readAll();
    const qsizetype state = text.lastIndexOf(')') + 2;
    return state < text.size() && text.at(state) != 'Z';
}
} // namespace

void UpdatePublisherTest::CopyShippedProgram() const
{
    for (const char* file : {"karvo-updater", "orvalis.qss"}) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORVALIS_BIN_DIR "/") + QLatin1String(file),
                                ProgramPath(QLatin1String(file))));
    }
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVALIS_PROGRAM), ProgramPath(QStringLiteral("orvalis"))));
    for (const char* folder : {"strings", "images"}) {
        QDirIterator it(QStringLiteral(ORVALIS_BIN_DIR "/") + QLatin1String(folder), QDir::Files);
        ASSERT_TRUE(QDir().mkpath(ProgramPath(QLatin1String(folder))));
        while (it.hasNext()) {
            it.next();
            ASSERT_TRUE(QFile::copy(it.filePath(),
                                    ProgramPath(QLatin1String(folder) + QLatin1Char('/') + it.fileName())));
        }
    }
}

QProcessEnvironment UpdatePublisherTest::UserEnvironment(const QString& probe) const
{
    // The user's own folders, and preferences that check for updates at the start and have shown the first
    // start's notice already.
    const QString home = m_temp.filePath(QStringLiteral("home"));
    EXPECT_TRUE(QDir().mkpath(home + QStringLiteral("/data/Orvalis")));
    EXPECT_TRUE(QDir().mkpath(home + QStringLiteral("/run")));
    QFile::setPermissions(home + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(WriteText(home + QStringLiteral("/data/Orvalis/default.ini"),
                           "[PREFERENCES]\nUPDATE=1\nMESSAGECLOUD=1\nLANGUAGE=1\n")
                     .isEmpty());
    QProcessEnvironment user = QProcessEnvironment::systemEnvironment();
    user.insert(QStringLiteral("HOME"), home);
    user.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    user.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    user.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    // A user of its own: a program that runs for another test or person takes no hand-over from this one.
    user.insert(QStringLiteral("USER"),
                QStringLiteral("update-test-%1").arg(QCoreApplication::applicationPid()));
    user.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    user.insert(QStringLiteral("ORVALIS_PROGRAM_PROBE"), probe);
    return user;
}

TEST_F(UpdatePublisherTest, PublishedProgramIsInstalledAndStartedAsTheNewVersion)
{
    const QString program = m_program;
    CopyShippedProgram();
    const TProbe probe{m_temp.filePath(QStringLiteral("probe.txt"))};
    const QProcessEnvironment user = UserEnvironment(probe.fileName);

    const QString from = m_temp.filePath(QStringLiteral("new"));
    ASSERT_TRUE(QDir().mkpath(from));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVALIS_NEXT_PROGRAM), from + QStringLiteral("/orvalis")));
    const QString notes = WriteText(m_temp.filePath(QStringLiteral("notes-en.txt")), "Faster start");
    const QString root = m_temp.filePath(QStringLiteral("server"));
    QProcess publish;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KARVO_UPDATE_KEYS"), m_temp.filePath(QStringLiteral("keys")));
    environment.insert(QStringLiteral("KARVO_UPDATE_PUBLISH"),
                       QStringLiteral(ORVALIS_BIN_DIR "/karvo-update-publish"));
    publish.setProcessEnvironment(environment);
    publish.start(QStringLiteral(ORVALIS_FIXTURES_DIR "/../../tools/make-update.sh"),
                  {QStringLiteral("--whatsnew"), QStringLiteral("EN=") + notes, from, root,
                   QStringLiteral(ORVALIS_NEXT_VERSION), program, m_server.BaseUrl()});
    ASSERT_TRUE(publish.waitForFinished(60000));
    ASSERT_EQ(publish.exitCode(), 0) << publish.readAllStandardError().toStdString();
    Serve(root);

    // The shipped program runs and finds the update at its start.
    QProcess shipped;
    shipped.setProcessEnvironment(user);
    shipped.setWorkingDirectory(program);
    shipped.start(ProgramPath(QStringLiteral("orvalis")), {});
    const auto stopShipped = qScopeGuard([&] {
        if (shipped.state() != QProcess::NotRunning) {
            shipped.kill();
            shipped.waitForFinished(10000);
        }
    });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_server.Requests().contains(QStringLiteral("003/WhatsnewEN.txt")); }, 30000))
        << m_server.Requests().join(QLatin1Char(' ')).toStdString();

    const auto runUpdater = [&](QString* output) {
        QProcess updater;
        QProcessEnvironment updaterEnvironment = user;
        updaterEnvironment.insert(QStringLiteral("KARVO_UPDATER_ANSWER"), QStringLiteral("ok"));
        updater.setProcessEnvironment(updaterEnvironment);
        updater.setWorkingDirectory(program);
        // As the about dialog starts it.
        updater.start(program + QStringLiteral("/karvo-updater"),
                      {QStringLiteral("orvalis"), QStringLiteral("en"), QStringLiteral("force")});
        // The loopback server answers while this thread's events run.
        EXPECT_TRUE(QTest::qWaitFor([&] { return updater.state() == QProcess::NotRunning; }, 120000));
        *output = QString::fromUtf8(updater.readAllStandardOutput());
        EXPECT_EQ(updater.exitCode(), 0) << output->toStdString();
    };
    QString output;
    runUpdater(&output);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shipped.state() == QProcess::NotRunning; }, 10000))
        << "the updater ends the running program";
    QFile next(QStringLiteral(ORVALIS_NEXT_PROGRAM));
    ASSERT_TRUE(next.open(QIODevice::ReadOnly));
    EXPECT_TRUE(Snapshot().value(QStringLiteral("orvalis")) == next.readAll()) << output.toStdString();

    // The program started again by the updater: its about dialog and its check know the new version.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !probe.Starting(QStringLiteral("check\\|done")).isEmpty(); }, 60000))
        << probe.Lines().join(QLatin1Char('\n')).toStdString() << output.toStdString();
    const QStringList pid = probe.Starting(QStringLiteral("pid\\|"));
    ASSERT_EQ(pid.size(), 1);
    const qint64 restarted = pid.first().section(QLatin1Char('|'), 1).toLongLong();
    const auto endRestarted = [restarted] {
        if (ProcessRuns(restarted)) {
            ::kill(static_cast<pid_t>(restarted), SIGTERM);
            if (!QTest::qWaitFor([&] { return !ProcessRuns(restarted); }, 20000)) {
                ::kill(static_cast<pid_t>(restarted), SIGKILL);
            }
        }
    };
    const auto endRestartedAnyway = qScopeGuard(endRestarted);
    EXPECT_EQ(probe.Starting(QStringLiteral("about\\|")),
              QStringList{QStringLiteral("about|Orvalis " ORVALIS_NEXT_VERSION ".00")});
    EXPECT_EQ(probe.Starting(QStringLiteral("dialog\\|")), QStringList{}) << "no notice after the restart";

    // Nor does the updater find anything new afterwards.
    endRestarted();
    EXPECT_FALSE(ProcessRuns(restarted)) << "the new program ends at the system's request";
    runUpdater(&output);
    EXPECT_TRUE(output.isEmpty()) << output.toStdString();
    EXPECT_EQ(ReadSetting(QStringLiteral("HASNEWUPDATE")), QStringLiteral("0"));
    EXPECT_EQ(probe.Starting(QStringLiteral("pid\\|")).size(), 1) << "nothing is started again";
}

// The program started after an install of the next release was killed between its renames completes the
// install, records its version and runs as the new version (it is the new executable that starts); a
// validly signed release older than that is then refused.
TEST_F(UpdatePublisherTest, ProgramCompletingAKilledInstallRunsTheNewVersion)
{
    CopyShippedProgram();
    ConfigureUpdater();
    const TProbe probe{m_temp.filePath(QStringLiteral("probe.txt"))};
    const QProcessEnvironment user = UserEnvironment(probe.fileName);
    QFile next(QStringLiteral(ORVALIS_NEXT_PROGRAM));
    ASSERT_TRUE(next.open(QIODevice::ReadOnly));
    const QByteArray nextProgram = next.readAll();
    Publish(QStringLiteral("orvalis"),
            {{QStringLiteral("orvalis"), nextProgram}, {QStringLiteral("orvalis.qss"), "/* next */"}},
            QStringLiteral(ORVALIS_NEXT_VERSION));
    // Steps: the journal, a new and an old copy of each of the two files, the commit: killed before the
    // first rename.
    QProcess install;
    install.start(QStringLiteral(INSTALL_STEP_KILLER),
                  {QStringLiteral("update"), m_program, QStringLiteral("5"), QStringLiteral("orvalis"),
                   m_server.BaseUrl() + QStringLiteral("orvalis/orvalis.INF"),
                   QString::fromLatin1(m_publicKey.toHex())});
    ASSERT_TRUE(QTest::qWaitFor([&] { return install.state() == QProcess::NotRunning; }, 60000));
    ASSERT_EQ(install.exitStatus(), QProcess::CrashExit);
    ASSERT_TRUE(QFile::exists(ProgramPath(QLatin1String(UpdateInstaller::kJournalName))));
    ASSERT_NE(Snapshot().value(QStringLiteral("orvalis")), nextProgram);

    QProcess shipped;
    shipped.setProcessEnvironment(user);
    shipped.setWorkingDirectory(m_program);
    shipped.start(ProgramPath(QStringLiteral("orvalis")), {});
    const auto stopShipped = qScopeGuard([&] {
        if (shipped.state() != QProcess::NotRunning) {
            shipped.terminate();
            if (!shipped.waitForFinished(20000)) {
                shipped.kill();
                shipped.waitForFinished(10000);
            }
        }
    });
    // Only the next version's build has the probe: its first line names the process started above.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !probe.Starting(QStringLiteral("pid\\|")).isEmpty(); }, 60000))
        << "the program runs on as the old version";
    EXPECT_EQ(probe.Starting(QStringLiteral("pid\\|")),
              QStringList{QStringLiteral("pid|%1").arg(shipped.processId())});
    EXPECT_EQ(Snapshot().value(QStringLiteral("orvalis")), nextProgram);
    EXPECT_EQ(
        IniFile(IniPath()).ReadString(QStringLiteral("INSTALLED:orvalis"), QStringLiteral("VERSION"), {}),
        QStringLiteral(ORVALIS_NEXT_VERSION));
    shipped.terminate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shipped.state() == QProcess::NotRunning; }, 20000));

    // A replayed release between the shipped and the next version.
    Publish(QStringLiteral("orvalis"), {{QStringLiteral("orvalis"), "older program"}},
            QStringLiteral(ORVALIS_SHIPPED_VERSION ".05"));
    TWebUpdate update;
    update.URL = QUrl(m_server.BaseUrl() + QStringLiteral("orvalis/orvalis.INF"));
    update.PublicKey = m_publicKey;
    update.ProgramFolder = m_program;
    update.AppName = QStringLiteral("orvalis");
    update.RecordFile = IniPath();
    QString error;
    EXPECT_EQ(update.Check(&error), TWebUpdate::CheckResult::Failed);
    EXPECT_TRUE(error.contains(QLatin1String("older than the installed version " ORVALIS_NEXT_VERSION)))
        << error.toStdString();
}

// While an update is being installed (the updater holds the install lock from before its first download
// until its files are in place), a program started from the folder would run the old executable over
// files being replaced, and the updater's restart would then hand over to it. It says so, and the program
// the updater starts once the install is over runs, even while that message is still open.
TEST_F(UpdatePublisherTest, ProgramStartedWhileAnUpdateInstallsSaysSoAndRunsNothing)
{
    CopyShippedProgram();
    // Only the next version's build has the probe.
    ASSERT_TRUE(QFile::remove(ProgramPath(QStringLiteral("orvalis"))));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVALIS_NEXT_PROGRAM), ProgramPath(QStringLiteral("orvalis"))));
    const TProbe probe{m_temp.filePath(QStringLiteral("probe.txt"))};
    std::optional<UpdateInstaller::InstallLock> installing(std::in_place, m_program);
    ASSERT_TRUE(installing->Locked());

    QProcess program;
    QProcess restarted;
    for (QProcess* process : {&program, &restarted}) {
        process->setProcessEnvironment(UserEnvironment(probe.fileName));
        process->setWorkingDirectory(m_program);
    }
    const auto stop = qScopeGuard([&] {
        for (QProcess* process : {&program, &restarted}) {
            process->kill();
            process->waitForFinished(10000);
        }
    });
    program.start(ProgramPath(QStringLiteral("orvalis")), {});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !probe.Starting(QStringLiteral("dialog\\|")).isEmpty() ||
                   !probe.Starting(QStringLiteral("check\\|")).isEmpty();
        },
        30000))
        << "the program runs on while its files are replaced: " << probe.Lines().join(' ').toStdString();
    const QStringList shown = probe.Starting(QStringLiteral("dialog\\|"));
    ASSERT_EQ(shown.size(), 1) << probe.Lines().join(' ').toStdString();
    EXPECT_TRUE(shown.first().contains(QLatin1String("An update of Orvalis is being installed")))
        << shown.first().toStdString();
    EXPECT_TRUE(probe.Starting(QStringLiteral("check\\|")).isEmpty()) << "no main window";

    installing.reset();
    restarted.start(ProgramPath(QStringLiteral("orvalis")), {});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !probe.Starting(QStringLiteral("check\\|")).isEmpty(); }, 60000))
        << "the program started after the install handed over to the one saying it runs: "
        << probe.Lines().join(' ').toStdString();
    EXPECT_EQ(restarted.state(), QProcess::Running);
    EXPECT_EQ(program.state(), QProcess::Running) << "the message stays until it is answered";
}
