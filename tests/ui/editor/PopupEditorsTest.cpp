// The configuration screen's pop-up editors: on the shipped MQTT gateway the channel page's add and edit
// buttons open the editor in the pop-up host, its Apply reaches the page's rows and the value cache, its
// Cancel leaves both as they were; on the authored time-program controller a program added through the
// host arrives in the cache with its minutes as seconds.
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QScopeGuard>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include "ConfigurationFixture.h"
#include "logic/CNumberText.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "services/CTranslationController.h"
#include "session/CMqttChannels.h"
#include "support/DialogAnswer.h"
#include "support/TestSupport.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/pages/TFrameAddOrDeleteChannel.h"
#include "ui/pages/TFrameAddProgram.h"
#include "ui/pages/TFrameListConfiguration.h"
#include "ui/pages/TFrameMQTTChannel.h"
#include "ui/pages/TFrameMQTTChannelList.h"
#include "ui/pages/TFrameProgramList.h"
#include "ui/pages/TFrameProgramOrStep.h"
#include "ui/pages/TFrameResourcesConfiguration.h"

using namespace ConfigurationTest;
namespace RL = CRegistersLogicController;

namespace {
// Upper bound in milliseconds on the wait for the list pages. The wait ends as soon as they are
// built, so the full minute is spent only by a run that is going to fail.
constexpr int kBuildTimeoutMs = 60000;

// A test calls one of the two Open helpers, which fills `screen` and returns a page of it. The
// returned pointer is good only while that screen lives, so it must not be kept past TearDown.
class PopupEditorsTest : public ConfigurationFixture
{
protected:
    void TearDown() override
    {
        // The screen goes before the catalogue is restored and before the base fixture is torn
        // down, so no widget outlives the descriptions it was built from.
        screen.reset();
        // A test that read its own descriptions leaves the shipped catalogue for the next ones.
        RestoreShippedCatalogue();
        ConfigurationFixture::TearDown();
    }

    /// The gateway's screen on its channel page.
    TFrameListConfiguration* OpenChannelPage()
    {
        // EXPECT and not ASSERT: the fatal form returns without a value, which does not compile in
        // a helper that returns a pointer.
        EXPECT_TRUE(UseDevice(QStringLiteral("KG100")));
        screen = std::make_unique<TFrameConfigurationScreen>(nullptr, QStringList(), true);
        screen->LoadDevice();
        screen->SetPageEventsEnabled(true);
        screen->resize(1135, 600);
        screen->show();
        // The wait runs the event loop until the pages report themselves built. The search below
        // walks the pager's list of pages and would find nothing to choose from before that.
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->AreListPagesBuilt(); }, kBuildTimeoutMs));
        screen->SelectConfigPage(TFrameConfigurationScreen::kResourcesPage);
        TFrameScreenPager* pager = screen->ResourcesPage();
        for (int k = 0; k < pager->listPages.size(); ++k) {
            // The page is found by what it carries, not by a fixed position. Its index in the list
            // is also used as its tab index, so tabs and list pages have to stay in the same
            // order.
            if (pager->listPages.at(k)->channelList != nullptr) {
                screen->tabPagerButtons->setCurrentIndex(k);
                return pager->listPages.at(k);
            }
        }
        // This records the failure but does not stop the test. The null makes the caller's
        // ASSERT_NE end it before the pointer is used.
        ADD_FAILURE() << "no channel page";
        return nullptr;
    }

    /// The authored time-program controller's screen on its program page.
    TFrameListConfiguration* OpenProgramPage()
    {
        DescriptionDevice::InstallProgramReaders();
        // The folder is set before the catalogue is built and changed again right after, as only
        // the build is meant to see the fixture descriptions. The catalogue built here stays in
        // place until TearDown.
        CDeviceDescriptionController::SetDescriptorsFolder(
            TestSupport::FixturePath(QStringLiteral("programs")));
        CDescriptionsController::BuildCatalogue();
        CDeviceDescriptionController::SetDescriptorsFolder(QString());
        const SharedList<Device> devices = CDescriptionsController::GetDeviceList();
        EXPECT_EQ(devices->size(), 1);
        // The size is tested again because the EXPECT above lets the code run on. The short
        // circuit keeps first() from being called on an empty list.
        if (devices->size() != 1 || CConfigurationController::SetCurrentDevice(*devices->first()) !=
                                        CConfigurationController::kConfigOk) {
            ADD_FAILURE() << "no program device";
            return nullptr;
        }
        // No device is read in this test, so the registers are filled here, before the screen
        // loads them.
        FillDefaults(*devices->first());
        screen = std::make_unique<TFrameConfigurationScreen>(nullptr, QStringList(), true);
        screen->LoadDevice();
        screen->SetPageEventsEnabled(true);
        screen->resize(1135, 600);
        screen->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->AreListPagesBuilt(); }, kBuildTimeoutMs));
        screen->SelectConfigPage(TFrameConfigurationScreen::kResourcesPage);
        TFrameListConfiguration* page = screen->CurrentListPage();
        // Null also when the page shown has no program list. No failure is recorded here for that
        // case; the caller's ASSERT_NE reports it.
        return page != nullptr && page->programList != nullptr ? page : nullptr;
    }

    std::unique_ptr<TFrameConfigurationScreen> screen;
};
} // namespace

// Three passes over one channel: added, edited but cancelled, then edited and applied. After the
// passes both the row's label and the stored channel are compared, so a change that reaches only
// one of them fails.
TEST_F(PopupEditorsTest, AChannelAddedInTheHostReachesRowsAndCache)
{
    TFrameListConfiguration* page = OpenChannelPage();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(screen->CurrentListPage(), page);
    TFrameMQTTChannelList& channels = *page->channelList;
    // The list has to start empty, because the checks below take row 0 and stored channel 0 as the
    // one added here.
    ASSERT_EQ(channels.ChannelCount(), 0);

    // The answers are prepared before the click. The host is already gone when click() returns, so
    // there is no later moment in this function at which they could be given.
    auto answer = TestSupport::AnswerNextDialog({
        TestSupport::Inspect([](QWidget* host) { EXPECT_EQ(host, FormAux); }),
        TestSupport::Type(QStringLiteral("boiler"), QStringLiteral("edtTag")),
        TestSupport::Press(QStringLiteral("btnApply")),
    });
    channels.addRow->btnAdd->click();
    EXPECT_TRUE(answer->Finished());
    // The first answer found FormAux to be the open host; null here shows that it was let go when
    // the editor closed.
    EXPECT_EQ(FormAux, nullptr);
    ASSERT_EQ(channels.ChannelCount(), 1);
    EXPECT_EQ(channels.channelRows[0]->lblTag->text(), QStringLiteral("boiler"));
    const CustomProperties& properties = page->customProperties;
    // Read through CMqttChannels and not from a widget, so this checks what was stored and not
    // what the row displays.
    const MQTT_Channel stored = CMqttChannels::ReadChannel(properties, 0, 0);
    EXPECT_EQ(stored.Tag, QStringLiteral("boiler"));
    EXPECT_EQ(stored.Source, 1);
    // The stored count must agree with the number of rows, here one, or the channel would be in
    // the cache without being counted.
    EXPECT_EQ(RL::GetValue(CMqttChannels::CountRegister(properties, 0)), 1);
    EXPECT_TRUE(page->pnlMQTTChannels->isVisibleTo(page));

    // Cancel in the editor of the existing channel changes nothing.
    auto cancel = TestSupport::AnswerNextDialog({
        TestSupport::Type(QStringLiteral("other"), QStringLiteral("edtTag")),
        TestSupport::Press(QStringLiteral("btnCancel")),
    });
    // The row is looked up again at every use, so the test does not depend on whether an Apply
    // keeps the row's widgets or makes new ones.
    channels.channelRows[0]->editButton->click();
    EXPECT_TRUE(cancel->Finished());
    EXPECT_EQ(CMqttChannels::ReadChannel(properties, 0, 0).Tag, QStringLiteral("boiler"));
    EXPECT_EQ(channels.channelRows[0]->lblTag->text(), QStringLiteral("boiler"));

    auto edit = TestSupport::AnswerNextDialog({
        TestSupport::Type(QStringLiteral("boiler2"), QStringLiteral("edtTag")),
        TestSupport::Press(QStringLiteral("btnApply")),
    });
    channels.channelRows[0]->editButton->click();
    EXPECT_TRUE(edit->Finished());
    // Still one channel: applying an edit replaces the existing entry and does not append a
    // second.
    EXPECT_EQ(channels.ChannelCount(), 1);
    EXPECT_EQ(CMqttChannels::ReadChannel(properties, 0, 0).Tag, QStringLiteral("boiler2"));
    EXPECT_EQ(channels.channelRows[0]->lblTag->text(), QStringLiteral("boiler2"));
}

// Headings and rows are laid out separately, so their columns line up only if both divide the
// width alike. The test compares the horizontal centre of a cell with that of its heading, with
// the program's own style sheet in force.
TEST_F(PopupEditorsTest, ChannelColumnsSitUnderTheirHeadingsUnderTheProgramsLook)
{
    QFile sheet(QStringLiteral(ORVALIS_BIN_DIR "/orvalis.qss"));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    // The style sheet belongs to the whole application. The guard takes it off on every way out, a
    // failed ASSERT included, so later tests are not laid out with it.
    const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    TFrameListConfiguration* page = OpenChannelPage();
    ASSERT_NE(page, nullptr);
    MQTT_Channel channel;
    channel.Tag = QStringLiteral("boiler_temp");
    channel.Register = 100;
    page->channelList->SetMqttChannel(0, channel);
    // Wider than the columns need: the tag column takes the rest in the headings and the rows alike.
    screen->resize(1500, 600);
    // Lets the pending resize and layout events run; the positions read below would otherwise be
    // those from before the resize.
    QCoreApplication::processEvents();
    ASSERT_TRUE(page->pnlMQTTChannels->isVisible());
    const TFrameMQTTChannel* row = page->channelList->channelRows.at(0);
    // Both centres are expressed in the page's coordinates, since cell and heading have different
    // parents. A widget 101 pixels wide whose left edge is at 40 on the page gives 40 + 50 = 90.
    const auto centre = [page](const QWidget* widget) {
        return widget->mapTo(page, widget->rect().center()).x();
    };
    // Pairs a heading's object name with the cell below it. For the tick image and the edit button
    // the cell is their parent widget, as it is the column's place that is compared and not the
    // picture in it.
    const struct
    {
        const char* heading;
        const QWidget* cell;
    } kColumns[] = {
        {"pnlTag", row->lblTag},
        {"pnlRegister", row->lblRegister},
        {"pnlType", row->lblType},
        {"pnlAllowWriting", row->checkImage->parentWidget()},
        {"pnlEdit", row->editButton->parentWidget()},
    };
    for (const auto& column : kColumns) {
        const auto* heading = page->pnlMQTTChannels->findChild<QLabel*>(QLatin1String(column.heading));
        ASSERT_NE(heading, nullptr) << column.heading;
        // Two pixels of difference are accepted, three are not: 90 against 92 passes, 90 against
        // 93 fails.
        EXPECT_NEAR(centre(column.cell), centre(heading), 2) << column.heading;
    }
}

// The typed 1.5 minutes must be stored as 1.5 x 60 = 90. Rate and setpoint go in with one decimal
// place, so 2.5 becomes 25 and 120 becomes 1200.
TEST_F(PopupEditorsTest, AProgramAddedInTheHostArrivesAsMinutesTimesSixty)
{
    TFrameListConfiguration* page = OpenProgramPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->programList->ProgramCount(), 0);

    // The numbers are typed with the separator the program itself uses, so the test also holds
    // where that is a comma.
    const QString separator = CNumberText::DecimalSeparator();
    // btnAdd inside the program's editor leads on to the step's fields. That is why btnApply is
    // pressed twice: first for the step, then for the program around it.
    auto answer = TestSupport::AnswerNextDialog({
        TestSupport::Type(QStringLiteral("Soak"), QStringLiteral("edtName")),
        TestSupport::Press(QStringLiteral("btnAdd")),
        TestSupport::Type(QStringLiteral("2") + separator + QStringLiteral("5"), QStringLiteral("edtRate")),
        TestSupport::Type(QStringLiteral("120"), QStringLiteral("edtSetpoint")),
        TestSupport::Type(QStringLiteral("1") + separator + QStringLiteral("5"), QStringLiteral("edtTime")),
        TestSupport::Press(QStringLiteral("btnApply")),
        TestSupport::Press(QStringLiteral("btnApply")),
    });
    page->programList->addRow->btnAdd->click();
    EXPECT_TRUE(answer->Finished());
    EXPECT_EQ(FormAux, nullptr);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R1_T1")), 90);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R1_RATE1")), 25);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R1_SP1")), 1200);
    // Only one step was entered, so the time of the second must remain zero.
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R1_T2")), 0);
    ASSERT_EQ(page->programList->ProgramCount(), 1);
    EXPECT_EQ(page->programList->programRows.value(0)->lblTag->text(), QStringLiteral("Soak"));
}

TEST_F(PopupEditorsTest, TheEditorOfAStoredProgramIsTitledAsAnEdit)
{
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    // The language is chosen after the texts are loaded and before the page is opened, so the
    // editors are titled from the loaded texts.
    CConfigurationController::SetLanguage(1);
    const auto unload = qScopeGuard([] { CTranslationController::ClearTranslations(); });
    TFrameListConfiguration* page = OpenProgramPage();
    ASSERT_NE(page, nullptr);
    // A host without the label gives an empty title, which then fails the comparison instead of
    // crashing on a null pointer.
    const auto titleOf = [](QWidget* host) {
        const auto* title = host->findChild<QLabel*>(QStringLiteral("lblTitle"));
        return title != nullptr ? title->text() : QString();
    };
    const QString addTitle = QLocale().toUpper(CTranslationController::GetText(172));
    const QString editTitle = QLocale().toUpper(CTranslationController::GetText(2250));
    // If the two texts were the same, for instance because they were not loaded, the checks below
    // could not tell an add from an edit.
    ASSERT_NE(addTitle, editTitle);

    // Both scripts write the title they saw into this string by reference, so it is declared ahead
    // of them and read after each click.
    QString shown;
    // A whole program is entered because the second half needs a stored one to open. Whole numbers
    // make the decimal separator irrelevant here.
    auto add = TestSupport::AnswerNextDialog({
        TestSupport::Inspect([&](QWidget* host) { shown = titleOf(host); }),
        TestSupport::Type(QStringLiteral("Soak"), QStringLiteral("edtName")),
        TestSupport::Press(QStringLiteral("btnAdd")),
        TestSupport::Type(QStringLiteral("2"), QStringLiteral("edtRate")),
        TestSupport::Type(QStringLiteral("120"), QStringLiteral("edtSetpoint")),
        TestSupport::Type(QStringLiteral("3"), QStringLiteral("edtTime")),
        TestSupport::Press(QStringLiteral("btnApply")),
        TestSupport::Press(QStringLiteral("btnApply")),
    });
    page->programList->addRow->btnAdd->click();
    ASSERT_TRUE(add->Finished());
    EXPECT_EQ(shown, addTitle);
    ASSERT_EQ(page->programList->ProgramCount(), 1);

    // Cancel is enough, since only the title the editor opened with is of interest.
    auto edit = TestSupport::AnswerNextDialog({
        TestSupport::Inspect([&](QWidget* host) { shown = titleOf(host); }),
        TestSupport::Press(QStringLiteral("btnCancel")),
    });
    page->programList->programRows.value(0)->editButton->click();
    ASSERT_TRUE(edit->Finished());
    EXPECT_EQ(shown, editTitle);
}
