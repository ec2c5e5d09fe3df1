/*
 * Drives the update wizard page by page against a local test server and checks what the pages
 * show, what ends up in the program folder and whether the updater ends. The tests of the first
 * fixture reach the wizard through TUpdateForm, with its message boxes, exit and wizard run
 * replaced by callbacks. The second fixture builds the wizard directly over a TWebUpdate, so that
 * a test can act from inside its status reports. Installs are awaited with qWaitFor, which keeps
 * events running meanwhile, and a snapshot of the program folder taken beforehand shows whether a
 * failed or cancelled run changed it.
 */
#include "updater/TWebUpdateWizard.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include "services/CUpdateCheck.h"
#include "updater/TUpdateForm.h"
#include "updater/TWebUpdate.h"
#include "updater/UpdaterFixture.h"

// The callbacks handed to the form capture this fixture and append to its lists, so a form from
// RunWizard must not outlive the test. The tests hold it in a local variable, which goes first.
class TWebUpdateWizardTest : public UpdaterFixture
{
protected:
    void SetUp() override
    {
        UpdaterFixture::SetUp();
        ConfigureUpdater();
        // The update replaces one installed file and adds one that is missing, so a single run
        // covers both kinds of change.
        WriteInstalled(QStringLiteral("data/a.txt"), "old a");
        Publish(QStringLiteral("app"),
                {{QStringLiteral("data/a.txt"), "new a"}, {QStringLiteral("data/b.txt"), "b"}},
                QStringLiteral("2.1.6.01"));
    }

    /// Starts the updater forced for "app" and presses the begin button; step drives the wizard.
    std::unique_ptr<TUpdateForm> RunWizard(const QString& language,
                                           const std::function<bool(TWebUpdateWizard&)>& step)
    {
        TUpdateForm::Environment environment;
        environment.programFolder = m_program;
        environment.exit = [this](int code) { m_exitCodes.append(code); };
        // Answering at once keeps a message box from blocking the test; the text is kept in
        // m_messages.
        environment.message = [this](const QString& text, const QString&, QMessageBox::StandardButtons) {
            m_messages.append(text);
            return QMessageBox::Ok;
        };
        environment.openUrl = [](const QUrl&) { return true; };
        // step takes the place of the wizard's own run: it has to show the wizard, move through
        // the pages and close it. Its result tells the form whether a restart was chosen.
        environment.runWizard = step;
        // Shorter than the 20 s the tests wait, so a stalled download can fail with a message
        // before the wait gives up.
        environment.downloadTimeoutMs = 5000;
        // Read here, so a test that wants what's-new texts must set m_shippedApp before it calls
        // RunWizard.
        environment.shippedApp = m_shippedApp;
        auto form =
            std::make_unique<TUpdateForm>(QStringList{QStringLiteral("karvo-updater"), QStringLiteral("app"),
                                                      language, QStringLiteral("force")},
                                          environment);
        EXPECT_TRUE(form->isVisible());
        // The tests read what step captured as soon as RunWizard returns, so the wizard has to run
        // within this click.
        QTest::mouseClick(form->button_begin, Qt::LeftButton);
        return form;
    }

    QList<int> m_exitCodes;
    QStringList m_messages;
    QString m_shippedApp; // the application released with the updater, whose what's-new texts are published
};

TEST_F(TWebUpdateWizardTest, InstallsThroughItsPagesAndRestarts)
{
    QStringList pageFiles;
    auto form = RunWizard(QStringLiteral("en"), [&](TWebUpdateWizard& wizard) {
        wizard.show();
        EXPECT_EQ(wizard.currentId(), TWebUpdateWizard::WelcomePage);
        wizard.next();
        EXPECT_EQ(wizard.currentId(), TWebUpdateWizard::WhatsNewPage);
        // The labels are gathered together, which leaves open which of them names the version.
        for (QLabel* label : wizard.currentPage()->findChildren<QLabel*>()) {
            pageFiles.append(label->text());
        }
        wizard.next();
        EXPECT_EQ(wizard.currentId(), TWebUpdateWizard::InstallPage);
        // Entering the page starts the install; Next is pressed once it has succeeded.
        EXPECT_TRUE(QTest::qWaitFor([&] { return wizard.Installed(); }, 20000));
        wizard.next();
        EXPECT_EQ(wizard.currentId(), TWebUpdateWizard::FinishPage);
        wizard.button(QWizard::FinishButton)->click();
        return wizard.RestartChosen();
    });
    EXPECT_TRUE(pageFiles.join(QLatin1Char(' ')).contains(QLatin1String("2.1.6.01")));
    EXPECT_EQ(Snapshot().value(QStringLiteral("data/a.txt")), "new a");
    EXPECT_EQ(Snapshot().value(QStringLiteral("data/b.txt")), "b");
    // The restart ends the updater (here the application file is missing, which it says).
    EXPECT_EQ(m_exitCodes, QList<int>{0});
    EXPECT_TRUE(form->Ended());
}

TEST_F(TWebUpdateWizardTest, TellsWhyAnInstallationFailedAndChangesNothing)
{
    // These replace the served files after SetUp published them, so the published description
    // still belongs to the old contents. Both keep their length ("x" for "b", five bytes for "new
    // a"), so a comparison of sizes would pass and the checksum has to find the difference.
    m_server.Put(QStringLiteral("app/files/data/b.txt"), "x"); // one byte, but not the published one
    m_server.Put(QStringLiteral("app/files/data/a.txt"), "bad a");
    const QMap<QString, QByteArray> before = Snapshot();
    QString shown;
    auto form = RunWizard(QStringLiteral("ptbr"), [&](TWebUpdateWizard& wizard) {
        wizard.show();
        wizard.next();
        wizard.next();
        // A failure is told through LastMessage, so the wait ends on a text instead of on
        // Installed().
        EXPECT_TRUE(QTest::qWaitFor([&] { return !wizard.LastMessage().isEmpty(); }, 20000));
        shown = wizard.LastMessage();
        EXPECT_FALSE(wizard.button(QWizard::NextButton)->isEnabled());
        // Nothing was changed: no figure of the downloads stands beside that.
        for (const QProgressBar* bar : wizard.currentPage()->findChildren<QProgressBar*>()) {
            EXPECT_FALSE(bar->isVisible()) << bar->value();
        }
        wizard.reject();
        return wizard.RestartChosen();
    });
    EXPECT_TRUE(shown.startsWith(QString::fromUtf8("A atualização falhou"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QLatin1String("SHA-256"))) << shown.toStdString();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(form->Ended()); // back at the window, which can begin again
    EXPECT_TRUE(m_exitCodes.isEmpty());
}

// The What's new page shows the published what's-new text of the wizard's language (8-bit, as the
// publishing tool writes it) above the files it updates; without a published text only the files.
struct TWhatsNewPageCase
{
    const char* name;
    const char* language;
    // Null when the server gets no text; the page must then show no text field.
    const char* published; // server path
    const char* text;      // UTF-8
};

// GoogleTest finds this by argument type and prints the case's name instead of the bytes of the
// struct.
void PrintTo(const TWhatsNewPageCase& row, std::ostream* os) { *os << row.name; }

// The texts must stay within Latin-1, because the test converts them with toLatin1 before serving
// them. The German row expects the English file to be read.
const TWhatsNewPageCase kWhatsNewPageCases[] = {
    {"Portuguese", "ptbr", "003/WhatsnewPT.txt", "Correções na comunicação\nNovo relatório"},
    {"English", "en", "003/WhatsnewEN.txt", "Communication fixes\nNew report"},
    {"Spanish", "es", "003/WhatsnewES.txt", "Nuevo informe de configuración"},
    {"GermanReadsEnglish", "ge", "003/WhatsnewEN.txt", "Communication fixes"},
    {"NothingPublished", "en", nullptr, ""},
};

class TWebUpdateWizardWhatsNewTest : public TWebUpdateWizardTest,
                                     public ::testing::WithParamInterface<TWhatsNewPageCase>
{
};

TEST_P(TWebUpdateWizardWhatsNewTest, ShowsThePublishedText)
{
    const TWhatsNewPageCase& row = GetParam();
    if (row.published != nullptr) {
        // The row is UTF-8 but is served with one byte per character: the "ç" of "Correções" takes
        // two bytes here and one on the server.
        m_server.Put(QLatin1String(row.published), QString::fromUtf8(row.text).toLatin1());
    }
    m_shippedApp = QStringLiteral("app");
    // Stays in place when no text field is visible, which tells a hidden field from one shown
    // empty.
    QString notes = QStringLiteral("(not shown)");
    QString labels;
    auto form = RunWizard(QLatin1String(row.language), [&](TWebUpdateWizard& wizard) {
        wizard.show();
        wizard.next();
        EXPECT_EQ(wizard.currentId(), TWebUpdateWizard::WhatsNewPage);
        for (const QPlainTextEdit* edit : wizard.currentPage()->findChildren<QPlainTextEdit*>()) {
            if (edit->isVisible()) {
                notes = edit->toPlainText();
            }
        }
        for (const QLabel* label : wizard.currentPage()->findChildren<QLabel*>()) {
            labels += label->text();
        }
        wizard.reject();
        return false;
    });
    EXPECT_EQ(notes, row.published != nullptr ? QString::fromUtf8(row.text) : QStringLiteral("(not shown)"));
    EXPECT_TRUE(labels.contains(QLatin1String("2.1.6.01"))) << labels.toStdString();
}

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Languages, TWebUpdateWizardWhatsNewTest, ::testing::ValuesIn(kWhatsNewPageCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A published line without a blank is shown in pieces: laid out whole, one of a megabyte holds the window
// for half a minute. Nothing of it is left out.
TEST_F(TWebUpdateWizardTest, ALongPublishedLineIsShownInPieces)
{
    const QByteArray published = "Fixes\n" + QByteArray(2500, 'x') + "\nEnd";
    m_server.Put(QStringLiteral("003/WhatsnewEN.txt"), published);
    m_shippedApp = QStringLiteral("app");
    QString notes;
    auto form = RunWizard(QStringLiteral("en"), [&](TWebUpdateWizard& wizard) {
        wizard.show();
        wizard.next();
        for (const QPlainTextEdit* edit : wizard.currentPage()->findChildren<QPlainTextEdit*>()) {
            notes = edit->toPlainText();
        }
        wizard.reject();
        return false;
    });
    const QStringList lines = notes.split(QLatin1Char('\n'));
    // "Fixes", "End" and three pieces of the 2500 characters. With pieces filled to the limit,
    // three fit a limit from 834 to 1249; a limit outside that range needs another count here.
    EXPECT_EQ(lines.size(), 5) << notes.toStdString();
    for (const QString& line : lines) {
        EXPECT_LE(line.size(), CUpdateCheck::kMaxWhatsNewLineChars);
    }
    // Joining without separators ignores where the breaks fall, but a lost, repeated or reordered
    // character of the long line's surroundings would show.
    EXPECT_EQ(lines.join(QString()), QString::fromLatin1(published).remove(QLatin1Char('\n')));
}

TEST_F(TWebUpdateWizardTest, StaysOnTheFirstPageWhenThereIsNothingNew)
{
    auto form = RunWizard(QStringLiteral("en"), [&](TWebUpdateWizard& wizard) {
        wizard.show();
        // The folder is brought up to date after the wizard is open but before Next, so the check
        // made on leaving the first page must read the files as they are then.
        WriteInstalled(QStringLiteral("data/a.txt"), "new a");
        WriteInstalled(QStringLiteral("data/b.txt"), "b");
        wizard.next();
        EXPECT_EQ(wizard.currentId(), TWebUpdateWizard::WelcomePage);
        EXPECT_EQ(wizard.LastMessage(), QStringLiteral("There is no new update."));
        wizard.reject();
        return false;
    });
    EXPECT_FALSE(form->Ended());
}

// The wizard on its own, over a server that trickles the files.
class TWebUpdateWizardInstallTest : public UpdaterFixture
{
protected:
    void SetUp() override
    {
        UpdaterFixture::SetUp();
        WriteInstalled(QStringLiteral("data/a.txt"), "old a");
        // The length matters to the cancel test: trickled, 300 bytes keep the download running
        // long enough to be interrupted.
        Publish(QStringLiteral("app"), {{QStringLiteral("data/a.txt"), QByteArray(300, 'n')}});
        m_update.URL = QUrl(m_server.BaseUrl() + QStringLiteral("app/app.INF"));
        m_update.PublicKey = m_publicKey;
        m_update.ProgramFolder = m_program;
        m_update.AppName = QStringLiteral("app");
        m_update.RecordFile = IniPath();
        m_wizard =
            std::make_unique<TWebUpdateWizard>(&m_update, WizardTexts::ForLanguage(QStringLiteral("EN")),
                                               QStringLiteral("app"), QStringLiteral("KARVO Updater"));
        m_wizard->show();
        // Stops one page before the install, so a test can set OnStatus and the server's mode
        // first and then start the install with one more next().
        m_wizard->next();
        ASSERT_EQ(m_wizard->currentId(), TWebUpdateWizard::WhatsNewPage);
    }

    // The wizard keeps a pointer to this object. Members are destroyed in reverse order, so it
    // must stay declared before m_wizard.
    TWebUpdate m_update;
    std::unique_ptr<TWebUpdateWizard> m_wizard;
};

TEST_F(TWebUpdateWizardInstallTest, ClosingDuringTheDownloadCancelsItAndInstallsNothing)
{
    m_server.SetTrickleIntervalMs(100); // 30 s for the whole file
    m_server.SetMode(QStringLiteral("app/files/data/a.txt"), UpdateServer::Mode::Trickle);
    const QMap<QString, QByteArray> before = Snapshot();
    // Both start as the opposite of what is expected, so the test fails if the timer never fires.
    bool backEnabled = true;
    bool cancelEnabled = false;
    bool escapeSent = false;
    m_update.OnStatus = [&](const QString& text) {
        // Status texts can repeat during a download; the flag lets one Escape be scheduled.
        if (text.startsWith(QLatin1String("Downloading")) && !escapeSent) {
            escapeSent = true;
            // The wizard's own state while the download runs, then Escape as the user presses it.
            QTimer::singleShot(300, m_wizard.get(), [&] {
                backEnabled = m_wizard->button(QWizard::BackButton)->isEnabled();
                cancelEnabled = m_wizard->button(QWizard::CancelButton)->isEnabled();
                QTest::keyClick(m_wizard.get(), Qt::Key_Escape);
            });
        }
    };
    m_wizard->next();
    ASSERT_EQ(m_wizard->currentId(), TWebUpdateWizard::InstallPage);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_wizard->isVisible(); }, 20000));
    EXPECT_TRUE(escapeSent);
    EXPECT_FALSE(backEnabled);
    EXPECT_TRUE(cancelEnabled);
    EXPECT_FALSE(m_wizard->Installed());
    EXPECT_TRUE(m_update.Cancelled());
    EXPECT_EQ(Snapshot(), before);
    // The download really stopped: the update is not completed behind the user's back.
    QTest::qWait(500);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(TWebUpdateWizardInstallTest, ClosingWhileFilesAreReplacedIsRefused)
{
    bool visibleAfterClose = false;
    m_update.OnStatus = [&](const QString& text) {
        // Calls reject() from inside the status report, at the moment the replacing begins;
        // visibility is noted straight away, since later it could not tell a refusal from a wizard
        // shown again.
        if (text == QLatin1String("Installing")) {
            m_wizard->reject();
            visibleAfterClose = m_wizard->isVisible();
        }
    };
    m_wizard->next();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_wizard->Installed(); }, 20000));
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_TRUE(m_wizard->isVisible());
    // The refused close must not disturb the install either: the new content is wholly in place.
    EXPECT_EQ(Snapshot().value(QStringLiteral("data/a.txt")), QByteArray(300, 'n'));
    EXPECT_FALSE(m_wizard->button(QWizard::BackButton)->isEnabled());
}
