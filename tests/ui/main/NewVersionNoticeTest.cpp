/*
 * Runs the check for a new program version, with its dialogs, against a local server that
 * publishes a signed check file. The fixture supplies the keys and settings, records links instead
 * of opening them, and uses a timer to play the person at the dialogs. CheckForNewVersion blocks
 * until its dialogs are done, so Answer() has to be called before it; StartCheckForNewVersion
 * returns at once and reports through a callback. The tests then compare the result, the text
 * shown, the log line and the links recorded.
 */
#include "ui/main/NewVersionNotice.h"

#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QPlainTextEdit>

#include "UpdatePublisher.h"
#include "services/UpdateFailureTexts.h"
#include "services/UpdateInformation.h"
#include "support/UpdateServer.h"
#include "ui/dialogs/DialogsFixture.h"

class NewVersionNoticeTest : public DialogsFixture
{
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        // A new pair for each test: the public half goes into the settings and the secret half
        // signs the check file below, so the two must come from the same call.
        UpdatePublisher::GenerateKeyPair(&m_publicKey, &m_secretKey);
        m_settings.server = m_server.BaseUrl();
        m_settings.publicKey = m_publicKey;
        m_settings.timeoutMs = 5000;
        // Returning true tells the notice that the link was opened. The function captures the
        // fixture, so TearDown has to remove it.
        NewVersionNotice::SetUrlOpener([this](const QUrl& url) {
            m_opened.append(url);
            return true;
        });
        const QByteArray text = UpdateInformation::Format(
            {QStringLiteral("2.1.6.01"), {}, QStringLiteral("orvalis"), UpdateInformation::Role::Check});
        m_server.Put(QStringLiteral("003/HasUpdate.INF"), text);
        // The signature covers the exact bytes published above. A test that changes the text must
        // sign it again.
        m_server.Put(QStringLiteral("003/HasUpdate.INF.sig"), UpdatePublisher::Sign(text, m_secretKey));
        m_server.Put(QStringLiteral("003/WhatsnewEN.txt"), "First\nSecond\nThird\n");
    }
    void TearDown() override
    {
        // The timer goes first, since its handler uses the fixture's members and must not run
        // while they are being taken down.
        m_watcher.reset();
        m_ownAnswers.reset();
        NewVersionNotice::SetUrlOpener({});
        DialogsFixture::TearDown();
    }
    /// What a person does while a check runs: the message that the check is looking is left to close
    /// by itself (or pressed, with waitButton), the next dialog gets a press of button.
    struct Answered
    {
        // Stays false while just the waiting message has been seen; it turns true when another
        // dialog gets its press.
        bool Finished() const { return finished; }
        bool finished = false;
        int waitShown = 0; // times the waiting message was seen
        QString waitText;
    };
    // The test and the timer's handler share the returned state, so it stays valid whichever goes
    // first. A second call replaces the timer, and with it the earlier answer.
    std::shared_ptr<const Answered> Answer(const QString& button, const QString& waitButton = {})
    {
        auto answered = std::make_shared<Answered>();
        // Without this the general dialog helper would report and dismiss these dialogs, as no
        // script is armed for them.
        m_ownAnswers = std::make_unique<TestSupport::ScopedOwnDialogAnswers>();
        m_watcher = std::make_unique<QTimer>();
        QObject::connect(m_watcher.get(), &QTimer::timeout, [this, answered, button, waitButton] {
            QWidget* dialog = QApplication::activeModalWidget();
            // The waiting message stays open over many 5 ms ticks. Remembering it makes it count
            // once in waitShown instead of once per tick.
            if (dialog == nullptr || dialog == m_lastWait) {
                return;
            }
            // Once the answer is used up, a further dialog other than the waiting message is a
            // failure. It is rejected as well, or the blocking check would not return.
            if (answered->finished && dialog->objectName() != QLatin1String("UpdateCheckWait")) {
                ADD_FAILURE() << "a dialog nobody expected: " << dialog->objectName().toStdString();
                static_cast<QDialog*>(dialog)->reject();
                return;
            }
            if (dialog->objectName() == QLatin1String("UpdateCheckWait")) {
                m_lastWait = dialog;
                ++answered->waitShown;
                answered->waitText =
                    dialog->findChild<QPlainTextEdit*>(QStringLiteral("LabelText"))->toPlainText();
                if (!waitButton.isEmpty()) {
                    dialog->findChild<QAbstractButton*>(waitButton)->click();
                }
                return;
            }
            // Text and caption are read before the click, which closes the dialog. The finished
            // flag is also set first, so a dialog opened by the click itself would count as
            // unexpected.
            m_shown = dialog->findChild<QPlainTextEdit*>(QStringLiteral("LabelText"))->toPlainText();
            m_caption = dialog->windowTitle();
            answered->finished = true;
            dialog->findChild<QAbstractButton*>(button)->click();
        });
        m_watcher->start(5);
        return answered;
    }

    std::unique_ptr<TestSupport::ScopedOwnDialogAnswers> m_ownAnswers;
    std::unique_ptr<QTimer> m_watcher;
    // A QPointer turns null when the message is destroyed, so a later one at the same address is
    // not mistaken for it.
    QPointer<QWidget> m_lastWait;
    UpdateServer m_server;
    QByteArray m_publicKey;
    QByteArray m_secretKey;
    CUpdateCheck::Settings m_settings;
    QList<QUrl> m_opened;
    QString m_shown;
    QString m_caption;
};

TEST_F(NewVersionNoticeTest, NoticeShowsTheSentenceABlankLineAndTheNewsThenOpensTheSetup)
{
    const auto answer = Answer(QStringLiteral("ButtonPositive"));
    QStringList lines;
    EXPECT_EQ(NewVersionNotice::CheckForNewVersion(nullptr, false, m_settings, QStringLiteral("2.1.5.12"),
                                                   kEnglish, &lines),
              CUpdateCheck::Result::NewVersion);
    EXPECT_TRUE(answer->Finished());
    // The sentence, a separating line and three lines of news make five. ASSERT stops the test
    // here because the indexing below needs them.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], CTranslationController::GetText(268));
    EXPECT_EQ(lines.mid(2),
              (QStringList{QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")}));
    EXPECT_TRUE(m_shown.startsWith(CTranslationController::GetText(268))) << m_shown.toStdString();
    EXPECT_TRUE(m_shown.contains(QLatin1String("Third")));
    EXPECT_EQ(m_caption, CTranslationController::GetText(84));
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(m_opened[0].path(), QStringLiteral("/003/orvalissetup.exe"));
}

TEST_F(NewVersionNoticeTest, NegativeAnswerOpensNothing)
{
    const auto answer = Answer(QStringLiteral("ButtonNegative"));
    NewVersionNotice::CheckForNewVersion(nullptr, false, m_settings, QStringLiteral("1.0"), kEnglish,
                                         nullptr);
    EXPECT_TRUE(answer->Finished());
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(NewVersionNoticeTest, NoConnectionIsAlwaysShownNothingNewOnlyWhenAsked)
{
    // Normally nothing listens on this local port, so the connection is refused at once and the
    // time-out is not waited for.
    m_settings.server = QStringLiteral("http://127.0.0.1:1/");
    auto answer = Answer(QStringLiteral("ButtonPositive"));
    QString logged;
    EXPECT_EQ(NewVersionNotice::CheckForNewVersion(nullptr, false, m_settings, QStringLiteral("1.0"),
                                                   kEnglish, nullptr,
                                                   [&](const QString& line) { logged = line; }),
              CUpdateCheck::Result::NotConnected);
    EXPECT_TRUE(answer->Finished());
    EXPECT_EQ(m_shown, CTranslationController::GetText(269));
    EXPECT_FALSE(logged.isEmpty());

    // The timer of the first answer still runs and its answer is used up, so a dialog during this
    // quiet check would be reported as unexpected. That is what proves nothing is shown.
    m_settings.server = m_server.BaseUrl();
    EXPECT_EQ(NewVersionNotice::CheckForNewVersion(nullptr, false, m_settings, QStringLiteral("2.1.6.01"),
                                                   kEnglish, nullptr),
              CUpdateCheck::Result::NoNewVersion); // no dialog
    // A new answer is needed because the same version is now checked with true, and then the
    // nothing-new message does come.
    answer = Answer(QStringLiteral("ButtonPositive"));
    NewVersionNotice::CheckForNewVersion(nullptr, true, m_settings, QStringLiteral("2.1.6.01"), kEnglish,
                                         nullptr);
    EXPECT_TRUE(answer->Finished());
    EXPECT_EQ(m_shown, CTranslationController::GetText(270));
}

TEST_F(NewVersionNoticeTest, CheckOnAWorkerLeavesTheWindowAnsweringAndShowsTheNoticeLater)
{
    // A server that stalls after its headers: the window keeps answering meanwhile.
    m_server.SetMode(QStringLiteral("003/HasUpdate.INF"), UpdateServer::Mode::Stall);
    // Both limits lie far beyond the waits below, so a check that ends early was stopped and did
    // not time out.
    m_settings.timeoutMs = 60000;
    m_settings.deadlineMs = 60000;
    auto owner = std::make_unique<QWidget>();
    bool finished = false;
    NewVersionNotice::StartCheckForNewVersion(owner.get(), false, m_settings, QStringLiteral("1.0"), kEnglish,
                                              nullptr, {}, [&](CUpdateCheck::Result) { finished = true; });
    bool answered = false;
    // A zero timer fires from the event loop, so it shows that the window's thread is free while
    // the worker waits.
    QTimer::singleShot(0, owner.get(), [&] { answered = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 10000));
    // Closing the window before the request has arrived might stop a check that had not really
    // begun, which would prove less.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return m_server.Requests().contains(QStringLiteral("003/HasUpdate.INF")); }, 10000));
    EXPECT_FALSE(finished);
    owner.reset(); // closing the window stops the check; nothing is shown afterwards
    // Gives a late callback time to arrive. It must not: finished stays false once the owner is
    // gone.
    QTest::qWait(100);
    EXPECT_FALSE(finished);

    // With a server that answers, the notice comes once the worker is done.
    m_server.SetMode(QStringLiteral("003/HasUpdate.INF"), UpdateServer::Mode::Normal);
    owner = std::make_unique<QWidget>();
    const auto answer = Answer(QStringLiteral("ButtonPositive"));
    QStringList lines;
    // Starts at a value other than the expected one, so NewVersion can have come just from the
    // callback.
    CUpdateCheck::Result result = CUpdateCheck::Result::NotConnected;
    // The callback and the list refer to locals of this test, so the wait below has to see the
    // check end before they go out of scope.
    NewVersionNotice::StartCheckForNewVersion(owner.get(), false, m_settings, QStringLiteral("1.0"), kEnglish,
                                              &lines, {}, [&](CUpdateCheck::Result outcome) {
                                                  result = outcome;
                                                  finished = true;
                                              });
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 20000));
    EXPECT_EQ(result, CUpdateCheck::Result::NewVersion);
    EXPECT_TRUE(answer->Finished());
    // value() gives an empty string for an empty list where an index would be invalid, so a
    // missing line shows up as a plain mismatch.
    EXPECT_EQ(lines.value(0), CTranslationController::GetText(268));
    ASSERT_EQ(m_opened.size(), 1);
}

TEST_F(NewVersionNoticeTest, AFailedCheckIsLoggedInTheProgramsLanguage)
{
    constexpr int kFrench = 3;
    CConfigurationController::SetLanguage(kFrench);
    UpdateFailureTexts::LoadOrEnglish(QStringLiteral(ORVALIS_BIN_DIR "/strings"), kFrench);
    // Language and failure texts are shared by the whole program. The guard puts English back
    // however the test is left, so later tests find their expected texts.
    const auto english = qScopeGuard([] {
        UpdateFailureTexts::Reset();
        CConfigurationController::SetLanguage(kEnglish);
    });
    // With no server set the check fails before any connection, which gives a known reason to look
    // for in the log.
    m_settings.server.clear();
    const auto answer = Answer(QStringLiteral("ButtonPositive"));
    QString logged;
    EXPECT_EQ(NewVersionNotice::CheckForNewVersion(nullptr, false, m_settings, QStringLiteral("1.0"), kFrench,
                                                   nullptr, [&](const QString& line) { logged = line; }),
              CUpdateCheck::Result::NotConnected);
    EXPECT_TRUE(answer->Finished());
    const QString reason = UpdateFailureTexts::Text(UpdateFailureTexts::kTextServerNotSet);
    // Without this check a missing French file would go unnoticed here: the reason would fall back
    // to English and the comparison below would still hold.
    EXPECT_NE(reason, UpdateFailureTexts::BuiltInText(UpdateFailureTexts::kTextServerNotSet));
    EXPECT_EQ(logged, CTranslationController::GetText(2290).arg(reason));
    EXPECT_TRUE(logged.startsWith(QStringLiteral("Recherche de mise à jour"))) << logged.toStdString();
}

TEST_F(NewVersionNoticeTest, ASilentServerLeavesTheWindowAnsweringAndCancelEndsTheCheckAtOnce)
{
    // Accepts the request for the check file and never answers; without a cancel the check would wait
    // for the whole deadline.
    m_server.SetMode(QStringLiteral("003/HasUpdate.INF"), UpdateServer::Mode::Silent);
    // With two minutes for either limit, a prompt return can be put down to the cancel.
    m_settings.timeoutMs = 120000;
    m_settings.deadlineMs = 120000;
    auto owner = std::make_unique<QWidget>();
    int ownerTurns = 0;
    // The timer is a local with a parent, so it has to be declared after the owner. It is then
    // destroyed first and detaches itself; the other way round the owner would delete an object on
    // the stack.
    QTimer ownerTimer(owner.get());
    QObject::connect(&ownerTimer, &QTimer::timeout, [&] { ++ownerTurns; });
    ownerTimer.start(10);
    // No waitButton is given, so this watcher just notes the waiting message and leaves the press
    // to the canceller below. The positive press is meant for a dialog that must not come.
    const auto answered = Answer(QStringLiteral("ButtonPositive"));
    // The wait is cancelled once the server holds the request and the window has gone on answering.
    bool cancelled = false;
    QTimer canceller;
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        auto* wait = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // More than 20 turns of a 10 ms timer mean that the window kept running for about 0.2
        // seconds during the wait. The cancelled flag keeps the button from being pressed twice on
        // later ticks.
        if (!cancelled && wait != nullptr && wait->objectName() == QLatin1String("UpdateCheckWait") &&
            m_server.Requests().contains(QStringLiteral("003/HasUpdate.INF")) && ownerTurns > 20) {
            cancelled = true;
            wait->findChild<QAbstractButton*>(QStringLiteral("ButtonNegative"))->click();
        }
    });
    canceller.start(5);
    QString logged;
    // An empty optional stands for a cancelled check, as distinct from NotConnected, which would
    // bring up a message.
    const std::optional<CUpdateCheck::Result> result =
        NewVersionNotice::CheckForNewVersion(owner.get(), true, m_settings, QStringLiteral("1.0"), kEnglish,
                                             nullptr, [&](const QString& line) { logged = line; });
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(answered->waitShown, 1);
    EXPECT_EQ(answered->waitText.toStdString(), CTranslationController::GetText(3657).toStdString());
    EXPECT_FALSE(answered->Finished()) << "nothing is shown after a cancel: " << m_shown.toStdString();
    // A cancel shows no dialog but is still logged, in the same sentence as a failure and with the
    // cancel text as its reason.
    EXPECT_EQ(logged.toStdString(), CTranslationController::GetText(2290)
                                        .arg(UpdateFailureTexts::Text(UpdateFailureTexts::kTextCancelled))
                                        .toStdString());
}
