// The main window's links: support, the maker link and the manuals either open or say why they could
// not, in the user's language.

#include <QtCore/QUrl>
#include <QtWidgets/QToolButton>

#include "MainWindowFixture.h"
#include "services/CTranslationController.h"
#include "ui/dialogs/TDialogAbout.h"
#include "ui/dialogs/TFManual.h"

namespace {
// Numbers of translated texts, looked up through CTranslationController::GetText.
constexpr int kTextNoProgramStarted = 2107;
constexpr int kTextNoManualListed = 2108;

// Replaces the function that opens links, so no browser starts during the tests. Each address
// asked for is recorded in opened, and m_opens is the success or failure reported back to the
// window.
class TFormMainHelpTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        TFManual::SetUrlOpener([this](const QUrl& url) {
            opened << url;
            return m_opens;
        });
    }
    void TearDown() override
    {
        // The opener captures this fixture, so it must be taken out before the fixture is
        // destroyed.
        TFManual::SetUrlOpener({});
        MainWindowFixture::TearDown();
    }

    // Makes the window, then loads the texts and picks language 1, so messages can be compared
    // with GetText.
    TFormMain& EnglishForm()
    {
        TFormMain& form = Form();
        CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
        CConfigurationController::SetLanguage(1);
        return form;
    }

    /// Arms an answer that records the message of a generic dialog and presses its button.
    std::shared_ptr<const TestSupport::DialogAnswer> ReadMessage(QString* message)
    {
        // The message is copied before the button press closes the dialog. The string behind the
        // pointer must live until the answer has run.
        return TestSupport::AnswerNextDialog(
            {TestSupport::Inspect([message](QWidget* dialog) {
                 if (auto* text = dialog->findChild<QWidget*>(QStringLiteral("LabelText"))) {
                     *message = text->property("plainText").toString();
                 }
             }),
             TestSupport::Press(QStringLiteral("ButtonPositive"))});
    }

    QList<QUrl> opened;
    bool m_opens = true;
};

TEST_F(TFormMainHelpTest, SupportAndMakerLinkOpenOrSayThatNoBrowserCouldBeStarted)
{
    TFormMain& form = EnglishForm();
    const struct
    {
        const char* name;
        // A member function pointer lets one loop run both links through the same checks.
        void (TFormMain::*handler)();
        const char* address;
    } kLinks[] = {
        {"support", &TFormMain::btnSendKarvoClick, "https://international.karvo.example/en/support"},
        {"maker link", &TFormMain::lnkKarvoLinkClick,
         "https://www.karvo.example/site/setidioma.asp?Idioma=1"},
    };
    // Each link is clicked twice: first the opener succeeds and only the address is checked, then
    // it fails and the message must name that same address.
    for (const auto& link : kLinks) {
        SCOPED_TRACE(link.name);
        m_opens = true;
        opened.clear();
        (form.*link.handler)();
        EXPECT_EQ(opened, QList<QUrl>{QUrl(QString::fromLatin1(link.address))});

        m_opens = false;
        QString message;
        auto answer = ReadMessage(&message);
        (form.*link.handler)();
        EXPECT_TRUE(answer->Finished());
        EXPECT_EQ(
            message,
            CTranslationController::GetText(kTextNoProgramStarted).arg(QString::fromLatin1(link.address)));
        // The number in brackets would mean that the text itself was not found.
        EXPECT_FALSE(message.contains(QStringLiteral("(2107)")));
    }
}

TEST_F(TFormMainHelpTest, ManualWithoutAnIndexSaysThatNoManualIsListed)
{
    // No manual index beside the test program: no device manual (the home page stands for it) and
    // no program manual.
    TFormMain& form = EnglishForm();
    QString message;
    // Two dialogs follow each other: the manual chooser, then the notice, so the answers are armed
    // in that order.
    auto chooser = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("btnDownload"))});
    auto notice = ReadMessage(&message);
    form.btnManualClick();
    EXPECT_TRUE(chooser->Finished());
    EXPECT_TRUE(notice->Finished());
    EXPECT_EQ(message, CTranslationController::GetText(kTextNoManualListed));
    // The opener reports success here, so the notice is about the missing program manual and not
    // about a browser.
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://www.karvo.example/site/default.asp"))});
    EXPECT_EQ(form.UsageCounters()[12], 1);
}

TEST_F(TFormMainHelpTest, TheAboutDialogsSupportButtonAndClosingActOnTheWindow)
{
    TFormMain& form = EnglishForm();
    TDialogAbout* about = form.AboutDialog();
    ASSERT_NE(about, nullptr);
    about->btnSendKarvo->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://international.karvo.example/en/support"))});

    // Closing the dialog only hides it and lifts the window's busy overlay.
    form.ShowBusyOverlay(true);
    ASSERT_TRUE(form.IsBusyOverlayShown());
    about->show();
    about->close();
    EXPECT_FALSE(about->isVisible());
    EXPECT_FALSE(form.IsBusyOverlayShown());
    // The same object must still be there, so the dialog can be shown again after it was closed.
    EXPECT_EQ(form.AboutDialog(), about);
}
} // namespace
