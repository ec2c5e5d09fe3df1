// The main window opens this screen for the current device: the registered screen is built, placed
// and reachable through the window's configuration actions.
#include <QtTest/QTest>
#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include "ConfigurationFixture.h"
#include "services/CTranslationController.h"
#include "services/IniFile.h"
#include "support/DialogAnswer.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/main/TFormMain.h"
#include "ui/pages/TFrameListConfiguration.h"
#include "ui/pages/TFrameResourcesConfiguration.h"

using namespace ConfigurationTest;

namespace {
// Upper limit for each wait on the window or its screen. qWaitFor returns as soon as its condition
// holds, so only a load that never completes costs the full minute.
constexpr int kTimeoutMs = 60000;

// Runs the real main window over the shipped descriptions. The window lives in m_form so that
// TearDown can destroy it while the settings it was built with are still in place.
class ConfigurationInMainWindowTest : public ConfigurationFixture
{
protected:
    // The base set-up runs first because it resets the configuration controller and moves the data
    // root into the scratch folder; the preferences written below must come after that. A failed
    // assertion here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        ConfigurationFixture::SetUp();
        // No first-run notice.
        QDir().mkpath(CConfigurationController::GetUserDataFolder());
        IniFile ini(CConfigurationController::GetPreferencesFileName());
        ini.WriteInteger(QStringLiteral("PREFERENCES"), QStringLiteral("MESSAGECLOUD"), 1);
        ASSERT_TRUE(ini.UpdateFile());
        // The window loads the shipped samples as the catalogue the screen reads.
        (void)Catalogue();
        // Must follow Catalogue(): building the catalogue leaves the descriptors folder set to an
        // empty string, and the window created later loads from this folder.
        CDeviceDescriptionController::SetDescriptorsFolder(ShippedFolder());
        TFrameConfigurationScreen::RegisterFactory();
    }

    void TearDown() override
    {
        // The window goes first, before the screen factory, the descriptors folder and the base's
        // state are reset. Left to the fixture's destructor, it would outlive all of them.
        m_form.reset();
        TScreenFrames::SetConfigurationFactory({});
        CDeviceDescriptionController::SetDescriptorsFolder(QString());
        ConfigurationFixture::TearDown();
    }

    /// A main window showing the offline configuration of a KC480 with its list pages built; null on
    /// failure (the failure is reported).
    TFrameConfigurationScreen* OpenOfflineKc480()
    {
        m_form = std::make_unique<TFormMain>();
        m_form->show();
        // The order matters: UseDevice runs only once the window has finished loading, because the
        // window's start-up replaces the program's catalogue and the current device has to be
        // chosen after that.
        if (!QTest::qWaitFor([this] { return m_form->IsDescriptionsLoaded(); }, kTimeoutMs) ||
            !UseDevice(QStringLiteral("KC480"))) {
            ADD_FAILURE() << "the KC480 description was not loaded";
            return nullptr;
        }
        m_form->ShowConfigurationScreen(false, true, 0, QString());
        auto* screen = dynamic_cast<TFrameConfigurationScreen*>(m_form->ConfigurationScreen());
        // The cast gives null when the window holds no screen or one of another type, so null is
        // tested before the wait calls into the screen.
        if (screen == nullptr || !QTest::qWaitFor([screen] { return screen->AreListPagesBuilt(); }, kTimeoutMs)) {
            ADD_FAILURE() << "the configuration screen was not built";
            return nullptr;
        }
        return screen;
    }

    std::unique_ptr<TFormMain> m_form;
};
} // namespace

TEST_F(ConfigurationInMainWindowTest, OfflineConfigurationOpensTheScreenForTheCurrentDevice)
{
    TFrameConfigurationScreen* screen = OpenOfflineKc480();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->parentWidget() != nullptr, true);
    EXPECT_TRUE(screen->IsOffline());
    QTest::mouseClick(screen->ResourcesConfiguration, Qt::LeftButton);
    ASSERT_NE(screen->CurrentListPage(), nullptr);
    EXPECT_GT(screen->CurrentListPage()->RowCount(), 0);
    EXPECT_TRUE(screen->tabPagerButtons->isVisibleTo(screen));
    // The tool bar's save asks for the file and confirms it, in the user's language.
    constexpr int kEnglish = 1;
    // The confirmation is compared with an English literal below, so the tables are loaded first.
    // This bypasses UseEnglish, so m_english stays false and TearDown will not clear them; the
    // test does that itself at its end.
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    CConfigurationController::SetLanguage(kEnglish);
    const QString path = m_folder.filePath(QStringLiteral("kc480.orvc"));
    // Both answers are prepared before the save is triggered, since the dialogs open during
    // btnSaveFileClick and the results are checked as soon as it returns. The first serves the
    // file dialog, the second the confirmation.
    auto chosen = TestSupport::AnswerNextDialog(
        {TestSupport::Type(path, QStringLiteral("fileNameEdit")), TestSupport::Accept()});
    QString confirmation;
    auto confirmed = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([&confirmation](QWidget* dialog) {
             // The text is copied while the dialog is still open. If the label is not found,
             // confirmation stays empty and the comparison below fails.
             if (const auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("LabelText"))) {
                 confirmation = text->toPlainText();
             }
         }),
         TestSupport::Press(QStringLiteral("ButtonPositive"))});
    m_form->btnSaveFileClick();
    EXPECT_TRUE(chosen->Finished());
    EXPECT_TRUE(confirmed->Finished());
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(confirmation, QStringLiteral("Configuration saved to: ") + path);
    CTranslationController::ClearTranslations();
}

namespace {
/// Records the enabled state of a widget at each change of it.
class TEnabledRecorder : public QObject
{
public:
    explicit TEnabledRecorder(QWidget* watched)
        : m_watched(watched)
    {
        watched->installEventFilter(this);
    }
    // Qt sends EnabledChange after the state has changed, so isEnabled() already gives the new
    // value. Returning false lets the widget handle the event as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_watched && event->type() == QEvent::EnabledChange) {
            states << m_watched->isEnabled();
        }
        return false;
    }
    QList<bool> states;

private:
    QWidget* m_watched;
};
} // namespace

TEST_F(ConfigurationInMainWindowTest, ToolBarIsDisabledWhileAPageSwitchOrATabButtonRuns)
{
    TFrameConfigurationScreen* screen = OpenOfflineKc480();
    ASSERT_NE(screen, nullptr);
    auto* toolBar = m_form->findChild<QWidget*>(QStringLiteral("pnlButtons"));
    ASSERT_NE(toolBar, nullptr);
    TEnabledRecorder recorder(toolBar);

    QTest::mouseClick(screen->ResourcesConfiguration, Qt::LeftButton);
    // One disable followed by one enable, both finished by the time the click returns. Disabling a
    // bar that is already disabled sends no event, so the list holds real changes only.
    EXPECT_EQ(recorder.states, (QList<bool>{false, true}));

    // Another button of the strip.
    int other = -1;
    for (int index = 0; index < screen->tabPagerButtons->count(); ++index) {
        if (screen->tabPagerButtons->isTabVisible(index) &&
            index != screen->tabPagerButtons->currentIndex()) {
            other = index;
            break;
        }
    }
    ASSERT_GE(other, 0);
    recorder.states.clear();
    screen->tabPagerButtons->setCurrentIndex(other);
    EXPECT_EQ(recorder.states, (QList<bool>{false, true}));
    EXPECT_TRUE(toolBar->isEnabled());

    // A bar disabled by someone else stays disabled after the switch.
    toolBar->setEnabled(false);
    // Drops the false just recorded by the test's own setEnabled call, so that an empty list
    // afterwards means the page switch never turned the bar on.
    recorder.states.clear();
    QTest::mouseClick(screen->CyclesConfiguration, Qt::LeftButton);
    EXPECT_TRUE(recorder.states.isEmpty());
    EXPECT_FALSE(toolBar->isEnabled());
    toolBar->setEnabled(true);
}


namespace {
/// A descriptors folder of the shipped descriptions in which the KL400 has no third category.
QString DescriptorsWithTwoCategoryKl400(const QString& folder)
{
    QDir().mkpath(folder);
    for (const QString& name : QDir(ShippedFolder()).entryList(QDir::Files)) {
        if (!QFile::copy(ShippedFolder() + QLatin1Char('/') + name, folder + QLatin1Char('/') + name)) {
            return {};
        }
    }
    QFile kid(folder + QStringLiteral("/KL400.kid"));
    if (!kid.open(QIODevice::ReadOnly)) {
        return {};
    }
    QString text = QString::fromUtf8(kid.readAll());
    kid.close();
    // The inner search finds the resources category, and the next opening tag after it starts the
    // third. If CAT_RESOURCES is missing, the search starts from -1, the last character, finds
    // nothing and the function returns an empty string.
    const qsizetype third =
        text.indexOf(QStringLiteral("<Category>"), text.indexOf(QStringLiteral("CAT_RESOURCES")));
    const qsizetype end = text.indexOf(QStringLiteral("</Categories>"));
    // The test end < third also covers a missing closing tag, where end is -1. The file is removed
    // and created anew because QFile::copy carries over the source's permissions, which may forbid
    // writing.
    if (third < 0 || end < third || !kid.remove() || !kid.open(QIODevice::WriteOnly)) {
        return {};
    }
    text.remove(third, end - third);
    kid.write(text.toUtf8());
    return folder;
}
} // namespace

TEST_F(ConfigurationInMainWindowTest, AModelWithoutTheCategoryOfItsFirstPageOpensOnTheBasicPage)
{
    const QString folder = DescriptorsWithTwoCategoryKl400(m_folder.filePath(QStringLiteral("descriptors")));
    ASSERT_FALSE(folder.isEmpty());
    CDeviceDescriptionController::SetDescriptorsFolder(folder);
    // The guard also runs when a failed assertion leaves the test early, so the shortened KL400
    // does not stay in the program's catalogue.
    const auto restore = qScopeGuard([] {
        CDeviceDescriptionController::SetDescriptorsFolder(ShippedFolder());
        RestoreShippedCatalogue();
    });
    m_form = std::make_unique<TFormMain>();
    m_form->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_form->IsDescriptionsLoaded(); }, kTimeoutMs));
    // Pages count from 0, so a default of 2 needs a third category. KL400 has two left and falls
    // back to page 0; KT210 has three and opens on page 2.
    const struct
    {
        const char* model;
        qsizetype categories;
        int firstPage;
    } kCases[] = {
        // Both without a view mode: its default first page is the third category's.
        {"KL400", 2, 0},
        {"KT210", 3, 2},
    };
    for (const auto& item : kCases) {
        SCOPED_TRACE(item.model);
        std::shared_ptr<Device> device;
        // Searches the catalogue the window has just loaded. UseDevice would take the device from
        // the cached shipped catalogue, where KL400 still has its third category.
        const SharedList<Device> devices = CDescriptionsController::GetDeviceList();
        for (const auto& candidate : std::as_const(*devices)) {
            if (candidate->GetAbout().GetProductName() == QLatin1String(item.model)) {
                device = candidate;
            }
        }
        ASSERT_TRUE(device);
        const InterfaceStructure interfaceStructure = CDescriptionsController::GetInterfaceStructure(*device);
        // These two checks confirm the starting conditions: the edited description was really
        // loaded, and the view mode really defaults to page 2.
        ASSERT_EQ(interfaceStructure.GetCategories()->size(), item.categories);
        ASSERT_EQ(interfaceStructure.GetViewMode().GetViewModeDefault(), 2);
        ASSERT_EQ(CConfigurationController::SetCurrentDevice(*device), CConfigurationController::kConfigOk);
        m_form->ShowConfigurationScreen(false, true, 0, QString());
        auto* screen = dynamic_cast<TFrameConfigurationScreen*>(m_form->ConfigurationScreen());
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([screen] { return screen->AreListPagesBuilt(); }, kTimeoutMs));
        EXPECT_EQ(screen->CurrentConfigPage(), item.firstPage);
        EXPECT_EQ(screen->tabPagerConfig->currentIndex(), item.firstPage);
        // Only the categories the model has get a tab, each with its caption; the marker follows the
        // tabs shown.
        EXPECT_EQ(screen->CyclesConfiguration->isVisible(), item.categories > 2);
        for (const QToolButton* tab :
             {screen->BasicConfiguration, screen->ResourcesConfiguration, screen->CyclesConfiguration}) {
            if (tab->isVisible()) {
                EXPECT_FALSE(tab->text().isEmpty()) << tab->objectName().toStdString();
            }
        }
        screen->SelectConfigPage(3);
        // Compared with the button's actual position, not a fixed number, so the check holds
        // whether or not the cycles tab is shown.
        EXPECT_EQ(screen->pnlSelectedConfigurationPage->y(), screen->FavoriteConfiguration->y() + 1);
        m_form->btnHomeClick();
    }
}
