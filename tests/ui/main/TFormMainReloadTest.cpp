// The log window's hidden reload button: the descriptions load again on the loader's worker, only in
// the home layout with no screen open; otherwise the log says why not.

#include <QtCore/QScopeGuard>
#include <QtWidgets/QPushButton>

#include "MainWindowFixture.h"
#include "services/CTranslationController.h"
#include "ui/dialogs/TFormLog.h"

namespace {
class TFormMainReloadTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
        CDescriptionsController::SetDeviceLoader([this] {
            ++m_loads;
            m_onMainThread = m_onMainThread || QThread::currentThread() == qApp->thread();
            return MakeSharedList<Device>();
        });
    }
    void TearDown() override
    {
        CTranslationController::ClearTranslations();
        MainWindowFixture::TearDown();
    }

    /// The window, its log in English (it takes the language of its preferences when it starts).
    TFormMain& EnglishForm()
    {
        TFormMain& form = Form();
        CConfigurationController::SetLanguage(1);
        return form;
    }

    QPushButton* ReloadButton(TFormMain& form)
    {
        return form.FormLog()
                   ? form.FormLog()->findChild<QPushButton*>(QStringLiteral("btnReloadDescriptors"))
                   : nullptr;
    }

    std::atomic<int> m_loads{0};
    std::atomic<bool> m_onMainThread{false};
};

TEST_F(TFormMainReloadTest, AtHomeTheButtonLoadsTheDescriptionsAgainOnTheWorker)
{
    TFormMain& form = EnglishForm();
    ASSERT_EQ(m_loads, 1);
    QPushButton* button = ReloadButton(form);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isVisibleTo(form.FormLog())); // nothing shows it
    button->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_loads == 2 && form.IsDescriptionsLoaded(); }, 30000));
    EXPECT_FALSE(m_onMainThread);
    EXPECT_TRUE(form.FormLog()->Lines().contains(QStringLiteral("Reloading the descriptions.")))
        << form.FormLog()->Lines().join(u'\n').toStdString();
    // Once loaded it may be pressed again.
    button->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_loads == 3 && form.IsDescriptionsLoaded(); }, 30000));
}

TEST_F(TFormMainReloadTest, WithAScreenOpenTheLogSaysWhyNothingIsLoaded)
{
    TFormMain& form = EnglishForm();
    form.btnDiagnosticClick();
    QPushButton* button = ReloadButton(form);
    ASSERT_NE(button, nullptr);
    button->click();
    form.btnHomeClick();
    form.HostConfigurationScreen(new TRecordingFrame(QStringLiteral("TFrameConfigurationScreen")));
    button->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_loads, 1);
    EXPECT_TRUE(form.IsDescriptionsLoaded());
    EXPECT_EQ(form.FormLog()->Lines().count(QStringLiteral(
                  "The descriptions are reloaded only from the home screen with no screen open.")),
              2);
}
} // namespace
