/*
 * Runs the updater's main form against the fixture's update server and program folder, and checks
 * what it shows, stores, installs and starts. Everything the form would do to the outside world,
 * such as ending the process, showing a message box, opening a page or running the wizard, goes
 * through an Environment whose functions record the call instead. The form already checks for
 * updates while it is constructed, so each test prepares settings, installed files, published
 * files and answers first. After that a test either looks at the outcome of the start, calls Check
 * and then Update on the form's update object, or presses the begin button and steers the wizard
 * from the runWizard function. Tests with many variants take their rows from tables, and one group
 * runs real processes from the program folder to see how they are ended and started again.
 */
#include "updater/TUpdateForm.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include "services/UpdateFailureTexts.h"
#include "updater/ProcessTerminator.h"
#include "updater/TWebUpdate.h"
#include "updater/TWebUpdateWizard.h"
#include "updater/UpdaterFixture.h"

namespace {
// One message box the form asked for. The buttons offered are not kept.
struct TShownMessage
{
    QString text;
    QString caption;
};
} // namespace

// Holds what the form did through its environment. The functions handed out capture this fixture,
// so a form must be gone before the fixture is; the tests keep their forms as locals for that
// reason.
class TUpdateFormTest : public UpdaterFixture
{
protected:
    // Builds a new environment on each call, so a test can replace single functions or limits in
    // its copy before it constructs the form.
    TUpdateForm::Environment Environment()
    {
        TUpdateForm::Environment environment;
        environment.programFolder = m_program;
        // Only notes the code. The process goes on and the form stays alive, so a test can still
        // ask it whether it has ended.
        environment.exit = [this](int code) { m_exitCodes.append(code); };
        environment.message = [this](const QString& text, const QString& caption,
                                     QMessageBox::StandardButtons) {
            m_messages.append({text, caption});
            // Read when the box is asked for, not when the environment is built. The question
            // about a new version comes during construction, so m_answer has to be set before
            // Start.
            return m_answer;
        };
        environment.openUrl = [this](const QUrl& url) {
            m_opened.append(url);
            return true;
        };
        // Returns at once without showing anything, so pressing the begin button leaves just the
        // form's own work to observe. Tests that need the wizard put their own function here.
        environment.runWizard = [](TWebUpdateWizard&) { return false; };
        environment.downloadTimeoutMs = 5000;
        environment.processWaitMs = 5000;
        return environment;
    }
    // Arguments follow the order of a command line: the program name, which is added here, then
    // the application, the language and optionally "force". When this returns, the start and its
    // check are over.
    std::unique_ptr<TUpdateForm> Start(const QStringList& arguments)
    {
        return std::make_unique<TUpdateForm>(QStringList{QStringLiteral("karvo-updater")} + arguments,
                                             Environment());
    }
    // Joins all texts with '|', so a test can search them together and a failed expectation prints
    // what was shown.
    QString MessageTexts() const
    {
        QStringList texts;
        for (const TShownMessage& message : m_messages) {
            texts.append(message.text);
        }
        return texts.join(QLatin1Char('|'));
    }

    // A list rather than one value, so that ending twice would show as {0, 0} and fail the
    // comparison with {0}.
    QList<int> m_exitCodes;
    QList<TShownMessage> m_messages;
    QList<QUrl> m_opened;
    QMessageBox::StandardButton m_answer = QMessageBox::Ok;
};

// What the start does with the stored choice, the server's answer and force.
struct TCheckCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // characters GoogleTest accepts there, without spaces or hyphens.
    const char* name;
    const char* stored; // nullptr: no CHECKUPDATE
    enum Server
    {
        NewVersion,
        NothingNew,
        Untrusted,
        Unreachable
    } server;
    bool force;
    QMessageBox::StandardButton answer;
    // Also settles the rest of the outcome: a form without a window must have ended with exactly
    // one exit code 0, and a form with a window must not have ended.
    bool windowShown;
    const char* checkUpdateAfter;
    // "(none)" means that the start left the entry unwritten, which is different from "0", the
    // result of a check that found nothing.
    const char* hasNewUpdateAfter;
    const char* message; // part of the only message shown; nullptr: none
};

// GoogleTest finds this function through the parameter's type and prints the row's name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const TCheckCase& row, std::ostream* os) { *os << row.name; }

class TUpdateFormCheckTest : public TUpdateFormTest, public ::testing::WithParamInterface<TCheckCase>
{
};

// The rows show how the inputs combine. A stored "0" ends a forced start before any check, yet an
// unforced start still checks and reports "not signed". Force drops the question about a new
// version but not the error message. Declining leaves HASNEWUPDATE unwritten, while accepting
// stores "1". A missing or unreadable choice such as "yes" is replaced by "1".
const TCheckCase kCheckCases[] = {
    {"CheckErrorKeepsAutomaticSearchesOn", "1", TCheckCase::Untrusted, true, QMessageBox::Ok, false, "1",
     "(none)", "not signed"},
    {"CheckErrorKeepsAutomaticSearchesOff", "0", TCheckCase::Untrusted, false, QMessageBox::Ok, false, "0",
     "(none)", "not signed"},
    {"StoredOffEndsWithoutAsking", "0", TCheckCase::NewVersion, true, QMessageBox::Ok, false, "0", "(none)",
     nullptr},
    {"NewVersionUserDeclines", "1", TCheckCase::NewVersion, false, QMessageBox::No, false, "1", "(none)",
     "New update available"},
    {"NewVersionUserAccepts", "1", TCheckCase::NewVersion, false, QMessageBox::Yes, true, "1", "1",
     "New update available"},
    {"NewVersionForced", "1", TCheckCase::NewVersion, true, QMessageBox::Ok, true, "1", "1", nullptr},
    {"NothingNewForced", "1", TCheckCase::NothingNew, true, QMessageBox::Ok, false, "1", "0", nullptr},
    {"NothingNew", "1", TCheckCase::NothingNew, false, QMessageBox::Ok, false, "1", "0", nullptr},
    {"MissingChoiceBecomesOn", nullptr, TCheckCase::NothingNew, false, QMessageBox::Ok, false, "1", "0",
     nullptr},
    {"BadChoiceBecomesOn", "yes", TCheckCase::NewVersion, true, QMessageBox::Ok, true, "1", "1", nullptr},
    {"UnreachableServerIsNothingNew", "1", TCheckCase::Unreachable, true, QMessageBox::Ok, false, "1", "0",
     nullptr},
};

TEST_P(TUpdateFormCheckTest, DecidesWhetherTheWindowOpens)
{
    const TCheckCase& row = GetParam();
    ConfigureUpdater();
    // Rows with nullptr skip this, so the form meets settings without the entry.
    if (row.stored != nullptr) {
        WriteSettings(QStringLiteral("CHECKUPDATE"), QString::fromLatin1(row.stored));
    }
    // The same file is installed and published, and its content decides the result: equal bytes
    // "old" mean nothing new, and "new" against "old" means a new version.
    WriteInstalled(QStringLiteral("data.txt"), "old");
    Publish(QStringLiteral("app"),
            {{QStringLiteral("data.txt"),
              row.server == TCheckCase::NothingNew ? QByteArray("old") : QByteArray("new")}});
    if (row.server == TCheckCase::Untrusted) {
        // Publishing came first, so the information is still on the server and only its signature
        // is gone. That makes this a check error and not an unreachable server.
        m_server.Remove(QStringLiteral("app/app.INF.sig"));
    } else if (row.server == TCheckCase::Unreachable) {
        // Written after ConfigureUpdater so that this address is the one the form reads. Nothing
        // is expected to listen on port 1 of the local machine, so the connection is refused
        // quickly.
        WriteSettings(QStringLiteral("SERVER"), QStringLiteral("http://127.0.0.1:1/"));
    }
    m_answer = row.answer;

    QStringList arguments{QStringLiteral("app"), QStringLiteral("en")};
    if (row.force) {
        arguments.append(QStringLiteral("force"));
    }
    const auto form = Start(arguments);

    EXPECT_EQ(form->isVisible(), row.windowShown);
    EXPECT_EQ(form->Ended(), !row.windowShown);
    EXPECT_EQ(m_exitCodes, row.windowShown ? QList<int>{} : QList<int>{0});
    EXPECT_EQ(ReadSetting(QStringLiteral("CHECKUPDATE")), QString::fromLatin1(row.checkUpdateAfter));
    EXPECT_EQ(ReadSetting(QStringLiteral("HASNEWUPDATE")), QString::fromLatin1(row.hasNewUpdateAfter));
    if (row.message == nullptr) {
        EXPECT_TRUE(m_messages.isEmpty()) << MessageTexts().toStdString();
    } else {
        // Must be an ASSERT, because the next line reads the first element and an empty list has
        // none.
        ASSERT_EQ(m_messages.size(), 1) << MessageTexts().toStdString();
        EXPECT_TRUE(m_messages[0].text.contains(QLatin1String(row.message))) << MessageTexts().toStdString();
    }
}

// Joins suite and row names, for example
// Starts/TUpdateFormCheckTest.DecidesWhetherTheWindowOpens/NewVersionForced, which can be used to
// filter for one row.
INSTANTIATE_TEST_SUITE_P(Starts, TUpdateFormCheckTest, ::testing::ValuesIn(kCheckCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(TUpdateFormTest, TheWindowOpensInTheMiddleOfItsScreen)
{
    ConfigureUpdater();
    WriteInstalled(QStringLiteral("data.txt"), "old");
    Publish(QStringLiteral("app"), {{QStringLiteral("data.txt"), "new"}});
    const auto form = Start({QStringLiteral("app"), QStringLiteral("en"), QStringLiteral("force")});
    ASSERT_TRUE(form->isVisible());
    ASSERT_NE(form->screen(), nullptr);
    // The available geometry leaves out panels and docks, so the middle meant here can differ from
    // the middle of the whole screen.
    const QPoint middle = form->screen()->availableGeometry().center();
    const QPoint offset = form->frameGeometry().center() - middle;
    // Adds the distances in both directions and allows for rounding and window frames: an offset
    // of (3, -4) gives 7 and passes, (5, 4) gives 9 and fails.
    EXPECT_LE(offset.manhattanLength(), 8) << "window at " << form->x() << ',' << form->y();
}

TEST_F(TUpdateFormTest, ClosingStoresTheBoxAndEndsWithZero)
{
    ConfigureUpdater();
    WriteInstalled(QStringLiteral("data.txt"), "old");
    Publish(QStringLiteral("app"), {{QStringLiteral("data.txt"), "new"}});
    const auto form = Start({QStringLiteral("app"), QStringLiteral("en"), QStringLiteral("force")});
    ASSERT_TRUE(form->isVisible());
    form->box_check_automatically->setChecked(false);
    // A real click goes through the button's connection, so the test covers the wiring as well as
    // the handler.
    QTest::mouseClick(form->button_close, Qt::LeftButton);
    EXPECT_EQ(m_exitCodes, QList<int>{0});
    EXPECT_EQ(ReadSetting(QStringLiteral("CHECKUPDATE")), QStringLiteral("0"));
}

TEST_F(TUpdateFormTest, TextsFollowTheLanguageOrFallBackToEnglish)
{
    ConfigureUpdater();
    WriteInstalled(QStringLiteral("data.txt"), "old");
    Publish(QStringLiteral("app"), {{QStringLiteral("data.txt"), "new"}});
    {
        // Lives in its own block so that this form is destroyed before the text file is removed
        // and a second form starts in the same folder. The code "es" is expected back in upper
        // case.
        const auto form = Start({QStringLiteral("app"), QStringLiteral("es"), QStringLiteral("force")});
        EXPECT_EQ(form->Language(), QStringLiteral("ES"));
        EXPECT_EQ(form->button_close->text(), QStringLiteral("Cerrar"));
    }
    // Without the file even a known language code falls back: the second form asks for Spanish
    // again, reports the missing file and shows English texts.
    QFile::remove(ProgramPath(QStringLiteral("updater/KarvoUpdaterLocalization.xml")));
    const auto form = Start({QStringLiteral("app"), QStringLiteral("es"), QStringLiteral("force")});
    ASSERT_FALSE(m_messages.isEmpty());
    EXPECT_EQ(m_messages[0].text,
              QStringLiteral("Could not open locale file. The updater will start in english."));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("KARVO Updater"));
    EXPECT_EQ(form->button_begin->text(), QStringLiteral("Check Updates"));
}

// The text file is present but has nothing for FR. The form gives up before it touches the
// settings, so CHECKUPDATE stays unwritten, whereas a normal start without that entry would store
// "1".
TEST_F(TUpdateFormTest, LanguageWithoutTextsEndsWithoutStoring)
{
    ConfigureUpdater();
    const auto form = Start({QStringLiteral("app"), QStringLiteral("fr")});
    EXPECT_TRUE(form->Ended());
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].text.contains(QLatin1String("FR")));
    EXPECT_EQ(ReadSetting(QStringLiteral("CHECKUPDATE")), QStringLiteral("(none)"));
}

// Runs real programs out of the program folder. ProcessTerminator is asked for processes by the
// path of an executable, so a copy of a system program stored as "dummyapp" counts as the
// application being updated.
class TUpdateFormRunningAppTest : public TUpdateFormTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the calls after it write into its program folder
        // and publish on its server.
        TUpdateFormTest::SetUp();
        ConfigureUpdater();
        WriteInstalled(QStringLiteral("data.txt"), "old");
        Publish(QStringLiteral("dummyapp"), {{QStringLiteral("data.txt"), "new"}});
    }
    void TearDown() override
    {
        for (QProcess* process : {&m_app, &m_second, &m_otherName}) {
            if (process->state() != QProcess::NotRunning) {
                // Killed rather than asked to end, since some tests run a script that ignores the
                // polite request. A process may also be left over on purpose or after an assertion
                // stopped the test early.
                process->kill();
                process->waitForFinished(10000);
            }
        }
    }
    /// Copies a system program into the program folder under name and runs it.
    void Run(QProcess& process, const QString& systemProgram, const QString& name,
             const QStringList& arguments)
    {
        const QString executable = ProgramPath(name);
        // QFile::copy does not overwrite, so a second process under the same name reuses the copy
        // already there. A test that wants another program under that name has to remove the file
        // first.
        if (!QFile::exists(executable)) {
            ASSERT_TRUE(QFile::copy(systemProgram, executable));
            QFile::setPermissions(executable, QFile::permissions(executable) | QFile::ExeOwner);
        }
        process.start(executable, arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    void StartApplication(const QString& systemProgram, const QStringList& arguments)
    {
        Run(m_app, systemProgram, QStringLiteral("dummyapp"), arguments);
        // A started process is not enough: the test goes on once the lookup the updater relies on
        // reports exactly one match. Otherwise the form could look too early and find nothing to
        // end.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return (ProcessTerminator::FindProcesses(ProgramPath(QStringLiteral("dummyapp"))).size()) ==
                       (1);
            },
            10000));
    }
    /// Starts the updater forced for the application and presses the begin button (the wizard runs).
    void Begin(const TUpdateForm::Environment& environment)
    {
        // The form is local and the click returns after the wizard function has finished, so when
        // Begin returns both are over and a test can check the final state. The assertion below
        // leaves only this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        TUpdateForm form({QStringLiteral("karvo-updater"), QStringLiteral("dummyapp"), QStringLiteral("en"),
                          QStringLiteral("force")},
                         environment);
        ASSERT_TRUE(form.isVisible()) << MessageTexts().toStdString();
        QTest::mouseClick(form.button_begin, Qt::LeftButton);
    }
    // Members rather than locals, so that TearDown can end the processes however the test
    // finished.
    QProcess m_app;
    QProcess m_second;
    QProcess m_otherName;
};

TEST_F(TUpdateFormRunningAppTest, EndsTheApplicationBeforeTheFirstDownload)
{
    StartApplication(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
    Run(m_second, QStringLiteral("/bin/sleep"), QStringLiteral("dummyapp"), {QStringLiteral("600")});
    // Another program whose name differs only in case is not the application.
    Run(m_otherName, QStringLiteral("/bin/sleep"), QStringLiteral("DummyApp"), {QStringLiteral("600")});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return (ProcessTerminator::FindProcesses(ProgramPath(QStringLiteral("dummyapp"))).size()) == (2);
        },
        10000));
    // -1 means no download has been requested yet. Only the first one is measured, so 0 proves
    // that both copies were gone before any file was fetched, and a value left at -1 fails the
    // test too.
    int runningAtDownload = -1;
    m_server.OnRequest = [&](const QString& path) {
        // Requests for the information file and its signature do not contain "files/", so the
        // checks leave the counter alone.
        if (path.contains(QLatin1String("files/")) && runningAtDownload < 0) {
            runningAtDownload = static_cast<int>(
                ProcessTerminator::FindProcesses(ProgramPath(QStringLiteral("dummyapp"))).size());
        }
    };
    const auto form = Start({QStringLiteral("dummyapp"), QStringLiteral("en"), QStringLiteral("force")});
    ASSERT_TRUE(form->isVisible()) << MessageTexts().toStdString();
    EXPECT_EQ(m_app.state(), QProcess::Running); // the check alone ends nothing

    QString error;
    // Update is called on the form's own object, so the form's handlers for ending the application
    // take part although no wizard runs.
    ASSERT_EQ(form->update->Check(&error), TWebUpdate::CheckResult::NewVersion);
    ASSERT_TRUE(form->update->Update(&error)) << error.toStdString();
    EXPECT_EQ(runningAtDownload, 0);
    // QProcess notices the end of its child while events are processed, so the state is waited for
    // instead of read once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (m_app.state()) == (QProcess::NotRunning); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return (m_second.state()) == (QProcess::NotRunning); }, 10000));
    // Same folder and same program, but the name "DummyApp" is a different path on a
    // case-sensitive file system.
    EXPECT_EQ(m_otherName.state(), QProcess::Running);
    EXPECT_EQ(Snapshot().value(QStringLiteral("data.txt")), "new");
}

TEST_F(TUpdateFormRunningAppTest, AnApplicationThatWillNotEndStopsTheUpdate)
{
    // The empty trap makes the shell ignore the termination signal, and the loop keeps it alive.
    // The environment allows 5000 ms, after which the updater has to give up.
    StartApplication(QStringLiteral("/bin/bash"),
                     {QStringLiteral("-c"), QStringLiteral("trap '' TERM; while :; do sleep 1; done")});
    const auto form = Start({QStringLiteral("dummyapp"), QStringLiteral("en"), QStringLiteral("force")});
    ASSERT_TRUE(form->isVisible()) << MessageTexts().toStdString();
    // Taken after the start, so the comparison at the end covers only what the update itself
    // changed.
    const QMap<QString, QByteArray> before = Snapshot();
    QString error;
    ASSERT_EQ(form->update->Check(&error), TWebUpdate::CheckResult::NewVersion);
    EXPECT_FALSE(form->update->Update(&error));
    EXPECT_EQ(error, QStringLiteral("Could not terminate all the application processes."));
    EXPECT_TRUE(MessageTexts().contains(QLatin1String("Could not terminate")));
    EXPECT_EQ(Snapshot(), before);
    // Giving up must come before the first download, not merely before the install.
    EXPECT_FALSE(m_server.Requests().join(QLatin1Char(' ')).contains(QLatin1String("files/")));
}

TEST_F(TUpdateFormRunningAppTest, FailedDownloadStartsTheEndedApplicationAgain)
{
    StartApplication(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
    TUpdateForm::Environment environment = Environment();
    int starts = 0;
    // Starts a real replacement, so the second attempt below has a running program to end. It uses
    // m_second because m_app may still count as running until its end has been processed.
    environment.startApplication = [&] {
        ++starts;
        Run(m_second, QStringLiteral("/bin/sleep"), QStringLiteral("dummyapp"), {QStringLiteral("600")});
        return true;
    };
    const TUpdateForm form({QStringLiteral("karvo-updater"), QStringLiteral("dummyapp"), QStringLiteral("en"),
                            QStringLiteral("force")},
                           environment);
    ASSERT_TRUE(form.isVisible()) << MessageTexts().toStdString();
    // Removed once the form is open, and only the file itself: the signed information still lists
    // it, so the check finds a new version and the failure comes during the download.
    m_server.Remove(QStringLiteral("dummyapp/files/data.txt"));
    const QMap<QString, QByteArray> before = Snapshot();
    QString error;
    ASSERT_EQ(form.update->Check(&error), TWebUpdate::CheckResult::NewVersion);
    EXPECT_FALSE(form.update->Update(&error));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_app.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(Snapshot(), before);

    // The next try ends the program started again before its download, and installs.
    m_server.Put(QStringLiteral("dummyapp/files/data.txt"), "new");
    ASSERT_EQ(form.update->Check(&error), TWebUpdate::CheckResult::NewVersion);
    EXPECT_TRUE(form.update->Update(&error)) << error.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_second.state() == QProcess::NotRunning; }, 10000));
    // Still 1: the successful update did not use this function to start the program again.
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(Snapshot().value(QStringLiteral("data.txt")), "new");
}

// The counterpart to the restart after a failure: the program was not running before the update,
// so the failure must not launch it.
TEST_F(TUpdateFormTest, FailedUpdateWithoutRunningApplicationStartsNothing)
{
    ConfigureUpdater();
    WriteInstalled(QStringLiteral("data.txt"), "old");
    Publish(QStringLiteral("app"), {{QStringLiteral("data.txt"), "new"}});
    m_server.Remove(QStringLiteral("app/files/data.txt"));
    TUpdateForm::Environment environment = Environment();
    int starts = 0;
    // Counts the call and answers true in one expression, since the counter is at least 1 after
    // the increment.
    environment.startApplication = [&] { return ++starts > 0; };
    const TUpdateForm form({QStringLiteral("karvo-updater"), QStringLiteral("app"), QStringLiteral("en"),
                            QStringLiteral("force")},
                           environment);
    QString error;
    ASSERT_EQ(form.update->Check(&error), TWebUpdate::CheckResult::NewVersion);
    EXPECT_FALSE(form.update->Update(&error));
    EXPECT_EQ(starts, 0);
}

TEST_F(TUpdateFormTest, NewUpdaterSendsTheUserToTheWebPage)
{
    ConfigureUpdater();
    // The address carries a query, but the test compares only the path of what was opened.
    WriteSettings(QStringLiteral("DOWNLOADPAGE"),
                  QStringLiteral("http://example.invalid/site/default.asp?TroncoID=1&SecaoID=2"));
    WriteInstalled(QStringLiteral("app"), "old program");
    WriteInstalled(QStringLiteral("karvo-updater"), "old updater");
    // The published set mixes the application with the updater's own executable. One own file is
    // enough to stop the whole update, so even the new "app" is not installed and the snapshot
    // stays equal.
    Publish(QStringLiteral("app"),
            {{QStringLiteral("app"), "new program"}, {QStringLiteral("karvo-updater"), "new updater"}});
    const auto form = Start({QStringLiteral("app"), QStringLiteral("en"), QStringLiteral("force")});
    ASSERT_TRUE(form->isVisible());
    const QMap<QString, QByteArray> before = Snapshot();
    QString error;
    ASSERT_EQ(form->update->Check(&error), TWebUpdate::CheckResult::NewVersion);
    EXPECT_FALSE(form->update->Update(&error));
    EXPECT_TRUE(form->Ended());
    EXPECT_TRUE(MessageTexts().contains(QLatin1String("new application update")));
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(m_opened[0].path(), QStringLiteral("/site/default.asp"));
    EXPECT_EQ(Snapshot(), before);
}

// A text file in the "updater" folder counts as the updater's own just like its executable. With
// no page configured nothing can be opened, so the message has to say so.
TEST_F(TUpdateFormTest, NewUpdaterTextsWithoutDownloadPageSaysSo)
{
    ConfigureUpdater();
    Publish(QStringLiteral("app"), {{QStringLiteral("updater/KarvoUpdaterLocalization.xml"), "<new/>"}});
    const auto form = Start({QStringLiteral("app"), QStringLiteral("en"), QStringLiteral("force")});
    ASSERT_TRUE(form->isVisible());
    QString error;
    ASSERT_EQ(form->update->Check(&error), TWebUpdate::CheckResult::NewVersion);
    EXPECT_FALSE(form->update->Update(&error));
    EXPECT_TRUE(form->Ended());
    EXPECT_TRUE(m_opened.isEmpty());
    EXPECT_TRUE(MessageTexts().contains(QLatin1String("No download page is set")))
        << MessageTexts().toStdString();
}

TEST_F(TUpdateFormTest, ApplicationExecutableIsReplacedLikeAnyFile)
{
    ConfigureUpdater();
    WriteInstalled(QStringLiteral("app"), "old program");
    // The owner's right to execute is set on the old file because the replacement must carry it
    // over; the last permission check depends on it.
    QFile::setPermissions(ProgramPath(QStringLiteral("app")),
                          QFile::permissions(ProgramPath(QStringLiteral("app"))) | QFile::ExeOwner);
    // Shares its first letters with the application's name but is an ordinary file, and it must
    // not be mistaken for one that needs special treatment.
    WriteInstalled(QStringLiteral("application-notes.txt"), "old");
    Publish(QStringLiteral("app"),
            {{QStringLiteral("app"), "new program"}, {QStringLiteral("application-notes.txt"), "new"}});
    const auto form = Start({QStringLiteral("app"), QStringLiteral("en"), QStringLiteral("force")});
    QString error;
    ASSERT_EQ(form->update->Check(&error), TWebUpdate::CheckResult::NewVersion);
    EXPECT_TRUE(form->update->Update(&error)) << error.toStdString();
    // In contrast to an update of the updater itself, replacing the application neither ends the
    // form nor opens a page.
    EXPECT_FALSE(form->Ended());
    EXPECT_TRUE(m_opened.isEmpty());
    EXPECT_EQ(Snapshot().value(QStringLiteral("app")), "new program");
    EXPECT_TRUE(QFile::permissions(ProgramPath(QStringLiteral("app"))) & QFile::ExeOwner);
    // No version was passed to Publish, so this is the one it uses by default, recorded in the
    // application's own section.
    EXPECT_EQ(IniFile(IniPath()).ReadString(QStringLiteral("INSTALLED:app"), QStringLiteral("VERSION"), {}),
              QStringLiteral("2.0.0.1"));
}

// The reason inside the wizard's sentence is in the wizard's language: Portuguese for "ptbr", English for
// every other code, each kind of failure alike.
struct TFailureLanguageCase
{
    const char* name;
    const char* language;
    enum Fault
    {
        Unsigned,      // the check fails
        MissingFile,   // a download fails (the network's own reason stays as Qt gives it)
        BlockedFolder, // the install fails
        OtherProduct   // the check finds another product's signed information
    } fault;
    int reason; // the text number of the reason shown
    int table;  // the translation table it comes from
    // Selects the sentence around the reason. It is separate from the table number, so each row
    // states both halves of the expected message.
    bool portugueseWizard;
};

void PrintTo(const TFailureLanguageCase& row, std::ostream* os) { *os << row.name; }

// The code is accepted in either case, "ptbr" or "PTBR". The Spanish row expects English although
// the form itself has Spanish texts, because the wizard distinguishes only Portuguese from the
// rest.
const TFailureLanguageCase kFailureLanguageCases[] = {
    {"CheckInPortuguese", "ptbr", TFailureLanguageCase::Unsigned, UpdateFailureTexts::kTextNotSigned, 0,
     true},
    {"DownloadInPortuguese", "PTBR", TFailureLanguageCase::MissingFile,
     UpdateFailureTexts::kTextCannotDownload, 0, true},
    {"InstallInPortuguese", "ptbr", TFailureLanguageCase::BlockedFolder, UpdateFailureTexts::kTextCannotWrite,
     0, true},
    {"OtherProductInPortuguese", "ptbr", TFailureLanguageCase::OtherProduct,
     UpdateFailureTexts::kTextOtherApplication, 0, true},
    {"DownloadInEnglish", "en", TFailureLanguageCase::MissingFile, UpdateFailureTexts::kTextCannotDownload, 1,
     false},
    {"SpanishCodeHasTheEnglishWizard", "es", TFailureLanguageCase::BlockedFolder,
     UpdateFailureTexts::kTextCannotWrite, 1, false},
};

class TUpdateFormFailureLanguageTest : public TUpdateFormTest,
                                       public ::testing::WithParamInterface<TFailureLanguageCase>
{
};

TEST_P(TUpdateFormFailureLanguageTest, WizardShowsTheReasonInItsLanguage)
{
    const TFailureLanguageCase& row = GetParam();
    // The reasons come from string tables in the program folder, so the tables are copied there
    // before the form starts.
    ASSERT_TRUE(QDir().mkpath(ProgramPath(QStringLiteral("strings"))));
    for (const char* table : {"portugues.ksl", "english.ksl", "espanol.ksl", "francais.ksl"}) {
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(ORVALIS_FIXTURES_DIR "/../../data/strings/") + QLatin1String(table),
                        ProgramPath(QStringLiteral("strings/") + QLatin1String(table))));
    }
    ConfigureUpdater();
    WriteInstalled(QStringLiteral("notes.txt"), "old");
    Publish(QStringLiteral("app"),
            {{QStringLiteral("notes.txt"), "new"}, {QStringLiteral("data/x.txt"), "x"}});
    // Two ways to fail after a good check: the file is absent from the server, or a plain file
    // called "data" occupies the place where the folder for data/x.txt is needed. The rows that
    // fail in the check get the plain file as well, but they never reach the install.
    if (row.fault == TFailureLanguageCase::MissingFile) {
        m_server.Remove(QStringLiteral("app/files/data/x.txt"));
    } else {
        WriteInstalled(QStringLiteral("data"), "a file where the update needs a folder");
    }
    TUpdateForm::Environment environment = Environment();
    QString shown;
    environment.runWizard = [&shown](TWebUpdateWizard& wizard) {
        wizard.show();
        wizard.next(); // the check
        // If the check failed, the wizard is not on this page and its message is already set.
        // Otherwise the next step starts the downloads, which run through the event loop, so the
        // message has to be waited for.
        if (wizard.currentId() == TWebUpdateWizard::WhatsNewPage) {
            wizard.next(); // the install page starts the downloads
            EXPECT_TRUE(QTest::qWaitFor([&] { return !wizard.LastMessage().isEmpty(); }, 20000));
        }
        // Copied before the wizard is closed, because the expectations run after the form has
        // finished with it.
        shown = wizard.LastMessage();
        wizard.Close();
        return false;
    };
    TUpdateForm form({QStringLiteral("karvo-updater"), QStringLiteral("app"), QLatin1String(row.language),
                      QStringLiteral("force")},
                     environment);
    ASSERT_TRUE(form.isVisible()) << MessageTexts().toStdString();
    // Done only now, because the start runs a check too: with the signature missing earlier, the
    // form would have ended without a window and the wizard would never appear.
    if (row.fault == TFailureLanguageCase::Unsigned) {
        m_server.Remove(QStringLiteral("app/app.INF.sig"));
    }
    if (row.fault == TFailureLanguageCase::OtherProduct) {
        UpdateInformation::Information other;
        other.version = QStringLiteral("5.0.0");
        // The information is published at the address of "app" but names another product, so the
        // check must fail on the name it carries and not on its signature.
        other.application = QStringLiteral("tessant");
        PublishInformation(QStringLiteral("app"), other);
    }
    form.ButtonBeginOnClick();

    const WizardTexts wizardTexts =
        WizardTexts::ForLanguage(row.portugueseWizard ? QStringLiteral("PTBR") : QStringLiteral("EN"));
    // Faults found by the check use a different sentence from those found while downloading or
    // installing.
    const QString frame =
        row.fault == TFailureLanguageCase::Unsigned || row.fault == TFailureLanguageCase::OtherProduct
            ? wizardTexts.checkFailed
            : wizardTexts.installFailed;
    // The sentence holds the reason at %1, so only the text in front of that mark is fixed and can
    // be compared.
    EXPECT_TRUE(shown.startsWith(frame.section(QStringLiteral("%1"), 0, 0))) << shown.toStdString();
    // Loaded after the wizard has closed, so what was shown came from the table the form had
    // chosen, while the expected text comes from the table named in the row.
    ASSERT_TRUE(
        UpdateFailureTexts::Load(QStringLiteral(ORVALIS_FIXTURES_DIR "/../../data/strings"), row.table));
    const QString reason = UpdateFailureTexts::Text(row.reason);
    // Placeholders are filled with paths or details the test does not predict, so the text is cut
    // at them: "A %1 B" gives "A " and " B", and each piece must appear. Empty pieces are dropped
    // because they would match anything.
    for (const QString& part : reason.split(QRegularExpression(QStringLiteral("%\\d")), Qt::SkipEmptyParts)) {
        EXPECT_TRUE(shown.contains(part)) << shown.toStdString() << " lacks " << part.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, TUpdateFormFailureLanguageTest, ::testing::ValuesIn(kFailureLanguageCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Until an update is recorded, the program released with the updater is the installed version.
struct TBaseVersionCase
{
    const char* name;
    const char* app;
    const char* published;
    // True when the start must end with a message instead of opening the window.
    bool refused;
};

void PrintTo(const TBaseVersionCase& row, std::ostream* os) { *os << row.name; }

const TBaseVersionCase kBaseVersionCases[] = {
    {"OlderReleaseOfTheShippedProgram", "orvalis", "2.1.0.09", true},
    {"SameReleaseRepairs", "orvalis", "2.1.1.00", false},
    {"NewerRelease", "orvalis", "2.2.0.00", false},
    {"OtherApplicationHasNoBase", "other", "0.0.1", false},
};

class TUpdateFormBaseVersionTest : public TUpdateFormTest,
                                   public ::testing::WithParamInterface<TBaseVersionCase>
{
};

TEST_P(TUpdateFormBaseVersionTest, OlderReleaseIsRefusedOnAFreshInstall)
{
    const TBaseVersionCase& row = GetParam();
    ConfigureUpdater();
    WriteInstalled(QStringLiteral("data.txt"), "old");
    // Nothing has been recorded as installed at this point, so the shipped version set below is
    // the only one the published version can be compared with.
    Publish(QLatin1String(row.app), {{QStringLiteral("data.txt"), "new"}}, QLatin1String(row.published));
    TUpdateForm::Environment environment = Environment();
    environment.shippedApp = QStringLiteral("orvalis");
    environment.shippedVersion = QStringLiteral("2.1.1");
    const TUpdateForm form({QStringLiteral("karvo-updater"), QLatin1String(row.app), QStringLiteral("en"),
                            QStringLiteral("force")},
                           environment);
    EXPECT_EQ(form.isVisible(), !row.refused) << MessageTexts().toStdString();
    // Compares two truth values, so the message must appear for a refused release and must be
    // absent for the others.
    EXPECT_EQ(MessageTexts().contains(QLatin1String("older than the installed version 2.1.1")), row.refused)
        << MessageTexts().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Releases, TUpdateFormBaseVersionTest, ::testing::ValuesIn(kBaseVersionCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct TLanguageCase
{
    const char* name;
    const char* code;
    const char* written; // nullptr: nothing written
};

void PrintTo(const TLanguageCase& row, std::ostream* os) { *os << row.name; }

class TUpdateFormLanguageTest : public TUpdateFormTest, public ::testing::WithParamInterface<TLanguageCase>
{
};

// The code is accepted in either case, and the number is stored as text. A code that is not known,
// such as "po", leaves the entry out instead of writing a default.
const TLanguageCase kLanguageCases[] = {
    {"Portuguese", "ptbr", "0"}, {"English", "EN", "1"},     {"German", "ge", "3"},
    {"Polish", "pl", "4"},       {"Unknown", "po", nullptr},
};

TEST_P(TUpdateFormLanguageTest, SuccessfulUpdateOfTessantWritesTheLanguage)
{
    // Without a server the start ends at the check; the success handler does not depend on it.
    const auto form = Start({QStringLiteral("Tessant"), QString::fromLatin1(GetParam().code)});
    form->UpdateOnSuccess();
    // The fallback "-" is no valid number here, so it shows that the entry or the whole file is
    // missing.
    const QString written =
        IniFile(ProgramPath(QStringLiteral("default.ini")))
            .ReadString(QStringLiteral("INTERFACE"), QStringLiteral("LANGUAGE"), QStringLiteral("-"));
    EXPECT_EQ(written,
              GetParam().written == nullptr ? QStringLiteral("-") : QString::fromLatin1(GetParam().written));
}

INSTANTIATE_TEST_SUITE_P(Codes, TUpdateFormLanguageTest, ::testing::ValuesIn(kLanguageCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(TUpdateFormTest, OtherApplicationsGetNoLanguageWritten)
{
    const auto form = Start({QStringLiteral("app"), QStringLiteral("en")});
    form->UpdateOnSuccess();
    // Checks for the file itself, so creating it without a language entry would fail as well.
    EXPECT_FALSE(QFile::exists(ProgramPath(QStringLiteral("default.ini"))));
}

TEST_F(TUpdateFormTest, BeginMakesReadOnlyFilesWritableAndStoresTheBox)
{
    ConfigureUpdater();
    // Two folders deep, so the test passes only if the form goes through the whole tree and not
    // just the top folder.
    WriteInstalled(QStringLiteral("sub/deeper/locked.txt"), "x");
    QFile::setPermissions(ProgramPath(QStringLiteral("sub/deeper/locked.txt")),
                          QFile::ReadOwner | QFile::ReadGroup);
    WriteInstalled(QStringLiteral("data.txt"), "old");
    Publish(QStringLiteral("app"), {{QStringLiteral("data.txt"), "new"}});
    const auto form = Start({QStringLiteral("app"), QStringLiteral("en"), QStringLiteral("force")});
    ASSERT_TRUE(form->isVisible());
    form->box_check_automatically->setChecked(false);
    // The default wizard function does nothing, so the changed permissions and the stored choice
    // come from the form's begin handler.
    QTest::mouseClick(form->button_begin, Qt::LeftButton);
    EXPECT_TRUE(QFile::permissions(ProgramPath(QStringLiteral("sub/deeper/locked.txt"))) & QFile::WriteOwner);
    EXPECT_EQ(ReadSetting(QStringLiteral("CHECKUPDATE")), QStringLiteral("0"));
    EXPECT_TRUE(m_messages.isEmpty()) << MessageTexts().toStdString();
}

TEST_F(TUpdateFormTest, TricklingServerDelaysTheStartOnlyUntilTheDeadline)
{
    ConfigureUpdater();
    WriteInstalled(QStringLiteral("a.txt"), "old");
    Publish(QStringLiteral("app"), {{QStringLiteral("a.txt"), "new"}});
    m_server.SetTrickleIntervalMs(200); // the information file would take minutes
    // Only the information file is slow; other requests are answered normally.
    m_server.SetMode(QStringLiteral("app/app.INF"), UpdateServer::Mode::Trickle);
    TUpdateForm::Environment environment = Environment();
    // Data keeps arriving every 200 ms, far more often than the 5000 ms download timeout, so a
    // limit on silence alone would not stop it. The deadline limits the whole transfer.
    environment.downloadDeadlineMs = 500;
    QElapsedTimer elapsed;
    elapsed.start();
    const TUpdateForm form({QStringLiteral("karvo-updater"), QStringLiteral("app"), QStringLiteral("en")},
                           environment);
    // Deliberately wide for a slow machine, yet well below the minutes a complete transfer would
    // take.
    EXPECT_LT(elapsed.elapsed(), 30000);
    // An unreachable server is no new version: the updater ends without a window.
    EXPECT_TRUE(form.Ended());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(ReadSetting(QStringLiteral("HASNEWUPDATE")), QStringLiteral("0"));
}

// The updater's own files (its executable and everything in the folder "updater": texts, server and
// trusted key) are never installed by an update, whatever name or link reaches them.
struct TOwnFilesCase
{
    const char* name;
    const char* link;       // a link made in the program folder first, or nullptr
    const char* linkTarget; // what it points to, relative to the link's folder
    const char* target;     // of the published file, or the folder of the published archive
    // Decides how the row is published: with entries the data is an archive unpacked into the
    // target folder, without them it is a single file stored at the target.
    QList<std::pair<QString, QByteArray>> entries; // the archive's entries; empty: a single file
    bool beforeDownload;                           // refused from the list of targets (download page)
};

void PrintTo(const TOwnFilesCase& row, std::ostream* os) { *os << row.name; }

// Each row reaches an own file by a different route. "tools" points to ".", so tools/karvo-updater
// is the updater itself. "data/u" points to "../updater", so the entry u/updater.ini unpacked into
// "data" lands in updater/updater.ini. That last target names only "data", so it cannot be refused
// before the archive's entries are known.
const TOwnFilesCase kOwnFilesCases[] = {
    {"ArchiveIntoTheUpdaterFolder",
     nullptr,
     nullptr,
     "updater",
     {{QStringLiteral("updater.ini"), "[UPDATE]\nSERVER=http://127.0.0.1:1/\n"}},
     true},
    {"FileThroughALinkToTheUpdaterFolder", "settings", "updater", "settings/updater.ini", {}, true},
    {"UpdaterThroughALinkToTheProgramFolder", "tools", ".", "tools/karvo-updater", {}, true},
    {"ArchiveEntryThroughALinkInItsFolder",
     "data/u",
     "../updater",
     "data",
     {{QStringLiteral("u/updater.ini"), "[UPDATE]\nSERVER=http://127.0.0.1:1/\n"}},
     false},
};

class TUpdateFormOwnFilesTest : public TUpdateFormTest, public ::testing::WithParamInterface<TOwnFilesCase>
{
};

TEST_P(TUpdateFormOwnFilesTest, AreNeverInstalled)
{
    const TOwnFilesCase& row = GetParam();
    ConfigureUpdater();
    WriteInstalled(QStringLiteral("karvo-updater"), "the updater");
    // Also creates the folder "data", which must exist before the link data/u can be made in it.
    WriteInstalled(QStringLiteral("data/texts.ksl"), "texts");
    if (row.link != nullptr) {
        // The target is stored as given and resolved from the folder of the link, which is why the
        // row spells it relative to that folder.
        ASSERT_TRUE(QFile::link(QLatin1String(row.linkTarget), ProgramPath(QLatin1String(row.link))));
    }
    UpdateInformation::Information info;
    info.version = QStringLiteral("3");
    const QByteArray data =
        row.entries.isEmpty() ? QByteArray("[UPDATE]\nSERVER=http://127.0.0.1:1/\n") : Zip(row.entries);
    info.files.append(Entry(QLatin1String(row.target), data, !row.entries.isEmpty()));
    // Stored under the name the entry carries, since that is where the updater will look for it.
    // The information is published last, when its list of files is complete.
    m_server.Put(QStringLiteral("app/") + info.files[0].name, data);
    PublishInformation(QStringLiteral("app"), info);
    const QMap<QString, QByteArray> before = Snapshot();
    // The server entry is compared separately at the end, because it is what the published
    // updater.ini tries to replace.
    const QString settings = ReadSetting(QStringLiteral("SERVER"));

    const auto form = Start({QStringLiteral("app"), QStringLiteral("en"), QStringLiteral("force")});
    ASSERT_TRUE(form->isVisible()) << MessageTexts().toStdString();
    QString error;
    ASSERT_EQ(form->update->Check(&error), TWebUpdate::CheckResult::NewVersion) << error.toStdString();
    EXPECT_FALSE(form->update->Update(&error));
    // An own file recognised in the list of targets sends the user to the download page and ends
    // the form. One found inside the archive fails like any other install error and leaves the
    // form open.
    EXPECT_EQ(form->Ended(), row.beforeDownload);
    if (row.beforeDownload) {
        EXPECT_TRUE(MessageTexts().contains(QLatin1String("new application update")))
            << MessageTexts().toStdString();
    } else {
        EXPECT_TRUE(error.contains(QLatin1String("one of the updater's own files"))) << error.toStdString();
    }
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(ReadSetting(QStringLiteral("SERVER")), settings);
}

INSTANTIATE_TEST_SUITE_P(Targets, TUpdateFormOwnFilesTest, ::testing::ValuesIn(kOwnFilesCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The program finishes a running send before it ends (a long send over a serial line takes about 33 s):
// the updater waits for it, says so in the wizard, and installs once it has ended. Here the program ends
// 40 s after the request, by the updater's clock, which the test runs fast.
TEST_F(TUpdateFormRunningAppTest, WaitsForAnApplicationThatTakes40sToEnd)
{
    // The existence of this file is the signal between the clock below and the script: on the
    // termination request the script waits for it and then exits with 0.
    const QString ended = m_temp.filePath(QStringLiteral("may-end"));
    StartApplication(
        QStringLiteral("/bin/bash"),
        {QStringLiteral("-c"), QStringLiteral("trap 'while [ ! -e %1 ]; do sleep 0.02; done; exit 0' TERM; "
                                              "while :; do sleep 0.05; done")
                                   .arg(ended)});
    TUpdateForm::Environment environment = Environment();
    // Uses the real default instead of the fixture's 5000 ms, since the test is about that limit
    // being long enough.
    environment.processWaitMs = ProcessTerminator::kDefaultWaitMs;
    qint64 now = 0;
    QString shownWhileWaiting;
    TWebUpdateWizard* shown = nullptr;
    environment.clock = [&] {
        // Each reading moves the time on by one second, so the 40th reading reports 40000 and lets
        // the program end. The real wait is much shorter.
        now += 1000;
        if (now >= 40000 && !QFile::exists(ended)) {
            QFile(ended).open(QIODevice::WriteOnly);
        }
        // The clock is read while the updater waits, which makes this the moment to see what the
        // install page says. The first non-empty text is kept.
        if (shown != nullptr && shownWhileWaiting.isEmpty()) {
            for (const QLabel* label : shown->page(TWebUpdateWizard::InstallPage)->findChildren<QLabel*>()) {
                shownWhileWaiting += label->text();
            }
        }
        return now;
    };
    int starts = 0;
    environment.startApplication = [&] { return ++starts > 0; };
    bool installed = false;
    environment.runWizard = [&](TWebUpdateWizard& wizard) {
        shown = &wizard;
        wizard.show();
        // The first step runs the check and the second enters the install page, where ending the
        // program and downloading begin.
        wizard.next();
        wizard.next();
        // Stops on success or on a message, so a failure shows at once instead of after 30
        // seconds. The second condition then tells the two apart.
        installed =
            QTest::qWaitFor([&] { return wizard.Installed() || !wizard.LastMessage().isEmpty(); }, 30000) &&
            wizard.Installed();
        EXPECT_TRUE(installed) << wizard.LastMessage().toStdString();
        // The clock may be read again after this function returns, when the wizard can no longer
        // be relied on.
        shown = nullptr;
        wizard.Close();
        return false;
    };
    ASSERT_NO_FATAL_FAILURE(Begin(environment));
    EXPECT_TRUE(installed);
    // Shows that the program really outlasted the request by 40 s on this clock, so the install
    // did not come early.
    EXPECT_GE(now, 40000);
    EXPECT_TRUE(shownWhileWaiting.contains(QLatin1String("Waiting for dummyapp to end")))
        << shownWhileWaiting.toStdString();
    EXPECT_EQ(m_app.state(), QProcess::NotRunning);
    EXPECT_EQ(starts, 0) << "no copy is started beside the one that is ending";
    EXPECT_EQ(Snapshot().value(QStringLiteral("data.txt")), "new");
}

// After a failed update the ended program is started again only once the wizard, which says why the
// update failed, is closed: the program's window would cover it. One that is still ending is not
// started a second time.
TEST_F(TUpdateFormRunningAppTest, FailureStaysReadableAndNoCopyStartsBesideARunningOne)
{
    for (const bool stillEnding : {false, true}) {
        // The copy from the first round is the sleep program. Left in place it would be reused,
        // and the script of the second round would never run.
        QFile::remove(ProgramPath(QStringLiteral("dummyapp")));
        if (stillEnding) {
            StartApplication(
                QStringLiteral("/bin/bash"),
                {QStringLiteral("-c"), QStringLiteral("trap '' TERM; while :; do sleep 0.05; done")});
        } else {
            StartApplication(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
            // In this round the program ends as asked and the missing file makes the update fail.
            // In the other round the program itself is the obstacle, so the failure comes before
            // any download.
            m_server.Remove(QStringLiteral("dummyapp/files/data.txt"));
        }
        TUpdateForm::Environment environment = Environment();
        qint64 now = 0;
        // The 5000 ms allowed for ending the program pass after a few readings, so the second
        // round does not wait in real time.
        environment.clock = [&] { return now += 1000; };
        int starts = 0;
        // Stays at -1 if the wizard function never runs, which then fails the comparison with 0.
        int startsWhileShown = -1;
        environment.startApplication = [&] { return ++starts > 0; };
        environment.runWizard = [&](TWebUpdateWizard& wizard) {
            wizard.show();
            wizard.next();
            wizard.next();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !wizard.LastMessage().isEmpty(); }, 30000));
            // Sampled while the message is on screen and before the wizard is closed. A start at
            // this point would put the program's window over it.
            startsWhileShown = starts;
            EXPECT_TRUE(wizard.isVisible());
            wizard.reject();
            return false;
        };
        ASSERT_NO_FATAL_FAILURE(Begin(environment));
        EXPECT_EQ(startsWhileShown, 0) << stillEnding;
        // Closing the wizard allows one start in the first round, where the program has ended. In
        // the second round it is still running, so none may follow.
        EXPECT_EQ(starts, stillEnding ? 0 : 1) << stillEnding;
        if (m_app.state() != QProcess::NotRunning) {
            // The script of the second round ignores a polite request, so it has to be killed.
            m_app.kill();
            m_app.waitForFinished(10000);
        }
        // The next round needs an empty start: StartApplication waits for exactly one process, and
        // a leftover would make two.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return ProcessTerminator::FindProcesses(ProgramPath(QStringLiteral("dummyapp"))).isEmpty();
            },
            10000));
    }
}
