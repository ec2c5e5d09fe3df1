// Leaving the configuration screen asks to save or send whatever kind of edit the configuration holds:
// a typed number, an address, a text, a channel changed in its editor. Home, Back and closing the window
// all ask; nothing is written on the way; a configuration left as it was read asks nothing. The device
// is the shipped KG100 (its Wi-Fi variant with fixed addresses) served by the simulated device.
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "MainWindowFixture.h"
#include "ShownRows.h"
#include "SimLink.h"
#include "SimulatedLine.h"
#include "comm/CCommunicationController.h"
#include "model/CRegisterValueCache.h"
#include "services/CTranslationController.h"
#include "session/CToolBarLayout.h"
#include "support/DialogAnswer.h"
#include "ui/pages/TFrameMQTTChannel.h"
#include "ui/pages/TFrameMQTTChannelList.h"

using namespace ConfigurationTest;
namespace CC = CCommunicationController;
namespace RL = CRegistersLogicController;

namespace {
constexpr int kTimeoutMs = 60000;
constexpr int kEnglish = 1;

enum class TEdit
{
    None,          ///< the configuration as read
    Number,        ///< a number typed into a list row
    Address,       ///< an IP address typed into a list row
    Text,          ///< a host name typed into a list row
    ChannelEditor, ///< a channel's tag changed and applied in the channel editor
};

enum class TLeave
{
    Home,
    Back,
    CloseWindow,
};

struct TLeaveCase
{
    const char* name;
    TEdit edit;
    TLeave leave;
};

const TLeaveCase kLeaveCases[] = {
    {"NothingHome", TEdit::None, TLeave::Home},
    {"NothingBack", TEdit::None, TLeave::Back},
    {"NothingCloseWindow", TEdit::None, TLeave::CloseWindow},
    {"NumberHome", TEdit::Number, TLeave::Home},
    {"AddressHome", TEdit::Address, TLeave::Home},
    {"AddressBack", TEdit::Address, TLeave::Back},
    {"AddressCloseWindow", TEdit::Address, TLeave::CloseWindow},
    {"TextHome", TEdit::Text, TLeave::Home},
    {"TextBack", TEdit::Text, TLeave::Back},
    {"TextCloseWindow", TEdit::Text, TLeave::CloseWindow},
    {"ChannelEditorHome", TEdit::ChannelEditor, TLeave::Home},
    {"ChannelEditorBack", TEdit::ChannelEditor, TLeave::Back},
    {"ChannelEditorCloseWindow", TEdit::ChannelEditor, TLeave::CloseWindow},
};

class LeaveQuestionInMainWindowTest : public MainWindowFixture,
                                      public ::testing::WithParamInterface<TLeaveCase>
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
        CConfigurationController::SetLanguage(kEnglish);
        m_device = CatalogueDevice(QStringLiteral("KG100"));
        ASSERT_TRUE(m_device);
        DescriptionDevice::TOptions options;
        options.password = DescriptionDevice::DefaultPassword();
        options.seeds = {{QStringLiteral("HR_HTYP"), QStringLiteral("1")},
                         {QStringLiteral("WIFI"), QStringLiteral("1")},
                         {QStringLiteral("DHCP"), QStringLiteral("0")}};
        DescriptionDevice::TServedDevice served;
        QString error;
        ASSERT_TRUE(DescriptionDevice::Build(*m_device, options, &served, &error)) << error.toStdString();
        DescriptionDevice::Serve(m_simulator, served);
        m_link = SimLink::Start(m_simulator, SimLink::Medium::ModbusTcp, 0, &error);
        ASSERT_TRUE(m_link) << error.toStdString();
    }

    void TearDown() override
    {
        TestSupport::CancelDialogAnswers();
        m_form.reset();
        CC::CloseTcp();
        m_link.reset();
        CTranslationController::ClearTranslations();
        MainWindowFixture::TearDown();
    }

    /// The main window showing the device as read, as a click on its tile does.
    TFrameConfigurationScreen* ReadOntoScreen()
    {
        m_form = std::make_unique<TFormMain>();
        m_form->show();
        if (!QTest::qWaitFor([this] { return m_form->IsDescriptionsLoaded(); }, kTimeoutMs) ||
            !UseDevice(QStringLiteral("KG100"))) {
            ADD_FAILURE() << "the description was not loaded";
            return nullptr;
        }
        UseLine(*m_link, SimLink::Medium::ModbusTcp);
        CConfigurationController::SetAutoSave(0);
        m_form->SetCurrentDeviceCopy(*m_device);
        m_form->ShowConfigurationScreen(false, false, 0, QString());
        auto* screen = dynamic_cast<TFrameConfigurationScreen*>(m_form->ConfigurationScreen());
        if (screen == nullptr ||
            !QTest::qWaitFor([screen] { return screen->AreListPagesBuilt(); }, kTimeoutMs)) {
            ADD_FAILURE() << "the configuration screen was not built";
            return nullptr;
        }
        return screen;
    }

    /// Makes the edit as a user does; the register it changed must differ from the one read.
    void Edit(TFrameConfigurationScreen& screen, TEdit edit)
    {
        switch (edit) {
        case TEdit::None:
            return;
        case TEdit::Number:
            TypeInto(screen, QStringLiteral("HR_BROKER_PORT"), QStringLiteral("1884"));
            return;
        case TEdit::Address:
            TypeInto(screen, QStringLiteral("VR_IP"), QStringLiteral("10.20.30.40"));
            return;
        case TEdit::Text:
            TypeInto(screen, QStringLiteral("VR_BROKER"), QStringLiteral("broker-2.example"));
            return;
        case TEdit::ChannelEditor: {
            TFrameListConfiguration* page = nullptr;
            screen.SelectConfigPage(TFrameConfigurationScreen::kResourcesPage);
            TFrameScreenPager* pager = screen.ResourcesPage();
            for (int k = 0; k < pager->listPages.size() && page == nullptr; ++k) {
                if (pager->listPages.at(k)->channelList != nullptr) {
                    screen.tabPagerButtons->setCurrentIndex(k);
                    page = pager->listPages.at(k);
                }
            }
            ASSERT_NE(page, nullptr);
            ASSERT_GT(page->channelList->ChannelCount(), 0);
            auto applied = TestSupport::AnswerNextDialog(
                {TestSupport::Type(QStringLiteral("steam_flow"), QStringLiteral("edtTag")),
                 TestSupport::Press(QStringLiteral("btnApply"))});
            page->channelList->channelRows[0]->editButton->click();
            ASSERT_TRUE(applied->Finished());
            return;
        }
        }
    }

    static void TypeInto(TFrameConfigurationScreen& screen, const QString& id, const QString& text)
    {
        TFrameRegisterList* row = ShowRow(screen, id);
        ASSERT_NE(row, nullptr) << id.toStdString();
        ASSERT_FALSE(row->edtValue->isReadOnly()) << id.toStdString();
        TypeValue(*row, text);
        ASSERT_EQ(row->edtValue->text(), text) << id.toStdString();
    }

    /// Whether any register the device keeps no longer holds the value read.
    bool AnyValueEdited() const
    {
        for (const auto& reg : std::as_const(*m_device->GetDeviceRegisters().GetRegisters())) {
            const QString id = reg->GetInformation()->GetUniqueIdentifier();
            if (reg->GetInformation()->IsPhysical() && RL::GetValue(id) != RL::GetReadValue(id)) {
                return true;
            }
        }
        return false;
    }

    std::shared_ptr<Device> m_device;
    std::unique_ptr<SimLink> m_link;
    DeviceSimulator m_simulator{1};
};

std::string CaseName(const ::testing::TestParamInfo<TLeaveCase>& info) { return info.param.name; }
} // namespace

TEST_P(LeaveQuestionInMainWindowTest, EveryKindOfEditBringsTheQuestionAndNothingIsWritten)
{
    const TLeaveCase& row = GetParam();
    TFrameConfigurationScreen* screen = ReadOntoScreen();
    ASSERT_NE(screen, nullptr);
    Edit(*screen, row.edit);
    ASSERT_EQ(AnyValueEdited(), row.edit != TEdit::None) << "the edit reached the cache";
    m_simulator.ClearRequests();
    const bool asks = row.edit != TEdit::None;

    QString asked;
    std::shared_ptr<const TestSupport::DialogAnswer> closing;
    std::shared_ptr<const TestSupport::DialogAnswer> question;
    const auto inspect = TestSupport::Inspect([&asked](QWidget* dialog) { asked = dialog->objectName(); });
    if (row.leave == TLeave::CloseWindow) {
        closing = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
        // Leaving without the changes: the window closes.
        question = TestSupport::AnswerNextDialog({inspect, TestSupport::Press(QStringLiteral("btnExit"))});
    } else {
        // Closed by its close box: the user stays with the change.
        question = TestSupport::AnswerNextDialog({inspect, TestSupport::CloseWindow()});
    }
    const QPointer<TFrameConfigurationScreen> watched(screen);
    bool closed = false;
    switch (row.leave) {
    case TLeave::Home:
        m_form->btnHomeClick();
        break;
    case TLeave::Back:
        m_form->btnBackClick();
        break;
    case TLeave::CloseWindow:
        closed = m_form->close();
        break;
    }
    QCoreApplication::processEvents();
    const bool questionCame = question->Found();
    TestSupport::CancelDialogAnswers();

    EXPECT_EQ(questionCame, asks);
    if (asks) {
        EXPECT_EQ(asked, QStringLiteral("TFSaveOrSend"));
    }
    EXPECT_TRUE(m_simulator.Writes().isEmpty()) << "leaving wrote to the device";
    if (row.leave == TLeave::CloseWindow) {
        EXPECT_TRUE(closing->Finished());
        EXPECT_TRUE(closed);
    } else if (asks) {
        // The question closed by its close box keeps the user on the screen with the edit.
        ASSERT_TRUE(watched);
        EXPECT_EQ(m_form->ConfigurationScreen(), screen);
        EXPECT_EQ(m_form->ScreenState(), CToolBarLayout::kStateConfiguration);
        EXPECT_TRUE(AnyValueEdited());
    } else {
        EXPECT_NE(m_form->ScreenState(), CToolBarLayout::kStateConfiguration);
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, LeaveQuestionInMainWindowTest, ::testing::ValuesIn(kLeaveCases), CaseName);

// A saved edit is no longer lost by leaving; an edit made after the save is.
TEST_F(LeaveQuestionInMainWindowTest, AnEditSavedToAFileIsNotAskedForAgainButTheNextOneIs)
{
    TFrameConfigurationScreen* screen = ReadOntoScreen();
    ASSERT_NE(screen, nullptr);
    TypeInto(*screen, QStringLiteral("VR_IP"), QStringLiteral("10.20.30.40"));
    ASSERT_TRUE(screen->GetValuesChanged());
    const QString path = m_folder.filePath(QStringLiteral("saved.orvc"));
    auto saved = TestSupport::AnswerNextDialog(
        {TestSupport::Type(path, QStringLiteral("fileNameEdit")), TestSupport::Accept()});
    auto told = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    m_form->btnSaveFileClick();
    ASSERT_TRUE(saved->Finished());
    ASSERT_TRUE(told->Finished());
    EXPECT_FALSE(screen->GetValuesChanged());

    TypeInto(*screen, QStringLiteral("VR_BROKER"), QStringLiteral("broker-2.example"));
    EXPECT_TRUE(screen->GetValuesChanged());
}
