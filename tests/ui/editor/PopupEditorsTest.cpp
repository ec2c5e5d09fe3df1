// The configuration screen's pop-up editors on the shipped MQTT gateway: the channel page's add and edit
// buttons open the editor in the pop-up host, its Apply reaches the page's rows and the value cache, its
// Cancel leaves both as they were.
#include "ui/editor/TFrameConfigurationScreen.h"

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include "ConfigurationFixture.h"
#include "model/CRegisterValueCache.h"
#include "session/CMqttChannels.h"
#include "support/DialogAnswer.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/pages/TFrameAddOrDeleteChannel.h"
#include "ui/pages/TFrameListConfiguration.h"
#include "ui/pages/TFrameMQTTChannel.h"
#include "ui/pages/TFrameMQTTChannelList.h"
#include "ui/pages/TFrameResourcesConfiguration.h"

using namespace ConfigurationTest;
namespace RL = CRegistersLogicController;

namespace {
constexpr int kBuildTimeoutMs = 60000;

class PopupEditorsTest : public ConfigurationFixture
{
protected:
    /// The gateway's screen on its channel page.
    TFrameListConfiguration* OpenChannelPage()
    {
        EXPECT_TRUE(UseDevice(QStringLiteral("KG100")));
        screen = std::make_unique<TFrameConfigurationScreen>(nullptr, QStringList(), true);
        screen->LoadDevice();
        screen->SetPageEventsEnabled(true);
        screen->resize(1135, 600);
        screen->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->AreListPagesBuilt(); }, kBuildTimeoutMs));
        screen->SelectConfigPage(TFrameConfigurationScreen::kResourcesPage);
        TFrameScreenPager* pager = screen->ResourcesPage();
        for (int k = 0; k < pager->listPages.size(); ++k) {
            if (pager->listPages.at(k)->channelList != nullptr) {
                screen->tabPagerButtons->setCurrentIndex(k);
                return pager->listPages.at(k);
            }
        }
        ADD_FAILURE() << "no channel page";
        return nullptr;
    }

    std::unique_ptr<TFrameConfigurationScreen> screen;
};
} // namespace

TEST_F(PopupEditorsTest, AChannelAddedInTheHostReachesRowsAndCache)
{
    TFrameListConfiguration* page = OpenChannelPage();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(screen->CurrentListPage(), page);
    TFrameMQTTChannelList& channels = *page->channelList;
    ASSERT_EQ(channels.ChannelCount(), 0);

    auto answer = TestSupport::AnswerNextDialog({
        TestSupport::Inspect([](QWidget* host) { EXPECT_EQ(host, FormAux); }),
        TestSupport::Type(QStringLiteral("boiler"), QStringLiteral("edtTag")),
        TestSupport::Press(QStringLiteral("btnApply")),
    });
    channels.addRow->btnAdd->click();
    EXPECT_TRUE(answer->Finished());
    EXPECT_EQ(FormAux, nullptr);
    ASSERT_EQ(channels.ChannelCount(), 1);
    EXPECT_EQ(channels.channelRows[0]->lblTag->text(), QStringLiteral("boiler"));
    const CustomProperties& properties = page->customProperties;
    const MQTT_Channel stored = CMqttChannels::ReadChannel(properties, 0, 0);
    EXPECT_EQ(stored.Tag, QStringLiteral("boiler"));
    EXPECT_EQ(stored.Source, 1);
    EXPECT_EQ(RL::GetValue(CMqttChannels::CountRegister(properties, 0)), 1);
    EXPECT_TRUE(page->pnlMQTTChannels->isVisibleTo(page));

    // Cancel in the editor of the existing channel changes nothing.
    auto cancel = TestSupport::AnswerNextDialog({
        TestSupport::Type(QStringLiteral("other"), QStringLiteral("edtTag")),
        TestSupport::Press(QStringLiteral("btnCancel")),
    });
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
    EXPECT_EQ(channels.ChannelCount(), 1);
    EXPECT_EQ(CMqttChannels::ReadChannel(properties, 0, 0).Tag, QStringLiteral("boiler2"));
    EXPECT_EQ(channels.channelRows[0]->lblTag->text(), QStringLiteral("boiler2"));
}
