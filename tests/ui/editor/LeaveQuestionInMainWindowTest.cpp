// Leaving the configuration screen asks to save or send whatever kind of edit the configuration holds:
// a typed number, an address, a text, a channel changed in its editor, a ramp/soak program applied from
// its editor, a value changed on a favourite. Home, Back and closing the window all ask; nothing is
// written on the way; a configuration left as it was read, or typed back to what was read, asks nothing.
// The devices are the shipped KG100 (its Wi-Fi variant with fixed addresses) and KC480 (ramp/soak
// programs) and the authored time-program controller KTP10, served by the simulated device; an offline
// configuration, never read, asks in the same way about what was changed since it opened.
// The time-program controller's programs are also read, edited in their editor and sent, and what the
// device then holds is checked against what it held and what was typed.
#include <QtCore/QHash>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "MainWindowFixture.h"
#include "ShownRows.h"
#include "SimLink.h"
#include "SimulatedLine.h"
#include "comm/CCommunicationController.h"
#include "logic/CNumberText.h"
#include "logic/CRegisterLookup.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "services/CTranslationController.h"
#include "session/CToolBarLayout.h"
#include "support/DialogAnswer.h"
#include "support/TestSupport.h"
#include "ui/editor/CFavoriteEntries.h"
#include "ui/editor/TFrameFavorite.h"
#include "ui/editor/TFrameFavoriteConfiguration.h"
#include "ui/pages/TFrameAddProgram.h"
#include "ui/pages/TFrameAddProgramScreen.h"
#include "ui/pages/TFrameAddStep.h"
#include "ui/pages/TFrameMQTTChannel.h"
#include "ui/pages/TFrameMQTTChannelList.h"
#include "ui/pages/TFrameProgramList.h"
#include "ui/pages/TFrameProgramOrStep.h"
#include "ui/rampsoak/TFrameRampSoak.h"

using namespace ConfigurationTest;
namespace RL = CRegistersLogicController;

namespace {
constexpr int kTimeoutMs = 60000;
const QString kProgramModel = QStringLiteral("KTP10");

enum class TEdit
{
    None,             ///< the configuration as read
    Number,           ///< a number typed into a list row
    Address,          ///< an IP address typed into a list row
    Text,             ///< a host name typed into a list row
    ChannelEditor,    ///< a channel's tag changed and applied in the channel editor
    TimeProgram,      ///< a time program added in the program editor and applied
    RampSoak,         ///< a segment's set point changed in the ramp/soak editor and applied
    Favorite,         ///< a number typed into a row of a favourite made on the Favorites page
    TypedBack,        ///< an address typed, then typed back to the value read
    RampSoakBack,     ///< a set point changed in the ramp/soak editor, typed back, then applied
    RampSoakAsRead,   ///< the ramp/soak editor opened and applied with nothing changed
    ProgramCancelled, ///< a time program typed in the program editor, then cancelled
    FavoriteOnly,     ///< a favourite made on the Favorites page, no value changed
};

/// Whether the edit leaves a value other than the one read.
bool Changes(TEdit edit)
{
    switch (edit) {
    case TEdit::None:
    case TEdit::TypedBack:
    case TEdit::RampSoakBack:
    case TEdit::RampSoakAsRead:
    case TEdit::ProgramCancelled:
    case TEdit::FavoriteOnly:
        return false;
    default:
        return true;
    }
}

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
    const char* model = "KG100";
    bool offline = false; ///< the model's offline configuration instead of one read from the device
};

void PrintTo(const TLeaveCase& row, std::ostream* out) { *out << row.name; }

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
    {"TimeProgramHome", TEdit::TimeProgram, TLeave::Home, "KTP10"},
    {"TimeProgramBack", TEdit::TimeProgram, TLeave::Back, "KTP10"},
    {"TimeProgramCloseWindow", TEdit::TimeProgram, TLeave::CloseWindow, "KTP10"},
    {"RampSoakHome", TEdit::RampSoak, TLeave::Home, "KC480"},
    {"RampSoakBack", TEdit::RampSoak, TLeave::Back, "KC480"},
    {"RampSoakCloseWindow", TEdit::RampSoak, TLeave::CloseWindow, "KC480"},
    {"FavoriteHome", TEdit::Favorite, TLeave::Home},
    {"FavoriteBack", TEdit::Favorite, TLeave::Back},
    {"FavoriteCloseWindow", TEdit::Favorite, TLeave::CloseWindow},
    {"TypedBackHome", TEdit::TypedBack, TLeave::Home},
    {"TypedBackBack", TEdit::TypedBack, TLeave::Back},
    {"TypedBackCloseWindow", TEdit::TypedBack, TLeave::CloseWindow},
    {"ProgramDeviceNothingHome", TEdit::None, TLeave::Home, "KTP10"},
    {"ProgramCancelledHome", TEdit::ProgramCancelled, TLeave::Home, "KTP10"},
    {"ProgramCancelledCloseWindow", TEdit::ProgramCancelled, TLeave::CloseWindow, "KTP10"},
    {"RampSoakDeviceNothingHome", TEdit::None, TLeave::Home, "KC480"},
    {"RampSoakAsReadHome", TEdit::RampSoakAsRead, TLeave::Home, "KC480"},
    {"RampSoakAsReadCloseWindow", TEdit::RampSoakAsRead, TLeave::CloseWindow, "KC480"},
    {"RampSoakTypedBackHome", TEdit::RampSoakBack, TLeave::Home, "KC480"},
    {"RampSoakTypedBackBack", TEdit::RampSoakBack, TLeave::Back, "KC480"},
    {"FavoriteOnlyHome", TEdit::FavoriteOnly, TLeave::Home},
    {"FavoriteOnlyCloseWindow", TEdit::FavoriteOnly, TLeave::CloseWindow},
    {"OfflineNothingHome", TEdit::None, TLeave::Home, "KG100", true},
    {"OfflineNumberHome", TEdit::Number, TLeave::Home, "KG100", true},
    {"OfflineTextHome", TEdit::Text, TLeave::Home, "KG100", true},
    {"OfflineTextCloseWindow", TEdit::Text, TLeave::CloseWindow, "KG100", true},
    {"OfflineFavoriteHome", TEdit::Favorite, TLeave::Home, "KG100", true},
};

/// The leave question over one served device: KG100 unless a row names another.
class LeaveQuestionFixture : public DeviceWindowFixture
{
protected:
    void Serve(const QString& model, const QList<QPair<QString, QString>>& seeds = {})
    {
        DeviceWindowFixture::SetUp();
        TFrameRampSoak::RegisterScreen();
        m_model = model;
        if (model == kProgramModel) {
            // The authored time-program controller is no shipped description: the window keeps the
            // catalogue built from its folder.
            DescriptionDevice::InstallProgramReaders();
            CDeviceDescriptionController::SetDescriptorsFolder(
                TestSupport::FixturePath(QStringLiteral("programs")));
            CDescriptionsController::BuildCatalogue();
            const SharedList<Device> devices = CDescriptionsController::GetDeviceList();
            ASSERT_EQ(devices->size(), 1);
            m_device = devices->first();
        } else {
            m_device = CatalogueDevice(model);
        }
        ASSERT_TRUE(m_device);
        DescriptionDevice::TOptions options;
        options.password = DescriptionDevice::DefaultPassword();
        if (model == QStringLiteral("KG100")) {
            options.seeds = {{QStringLiteral("HR_HTYP"), QStringLiteral("1")},
                             {QStringLiteral("WIFI"), QStringLiteral("1")},
                             {QStringLiteral("DHCP"), QStringLiteral("0")}};
        } else if (model == QStringLiteral("KC480")) {
            // Program 1 holds one segment of 30 minutes to 50.0.
            options.seeds = {{QStringLiteral("HR_PT1_PG1"), QStringLiteral("30")},
                             {QStringLiteral("HR_PS1_PG1"), QStringLiteral("500")}};
        }
        options.seeds += seeds;
        QString error;
        m_link = ServeOnLink(*m_device, options, m_simulator, SimLink::Medium::ModbusTcp, &error);
        ASSERT_TRUE(m_link) << error.toStdString();
    }

    void TearDown() override
    {
        // The ramp/soak editor is this test's own: the tests after it find the state as it was.
        TScreenFrames::SetFactory(CToolBarLayout::kStateRampSoak, {});
        DeviceWindowFixture::TearDown();
        if (m_model == kProgramModel) {
            RestoreShippedCatalogue();
        }
    }

    /// The main window showing the device as read, as a click on its tile does.
    TFrameConfigurationScreen* ReadOntoScreen(bool offline = false)
    {
        m_form = std::make_unique<TFormMain>();
        m_form->show();
        if (!QTest::qWaitFor([this] { return m_form->IsDescriptionsLoaded(); }, kTimeoutMs) ||
            !(m_model == kProgramModel ? CConfigurationController::SetCurrentDevice(*m_device) ==
                                             CConfigurationController::kConfigOk
                                       : UseDevice(m_model))) {
            ADD_FAILURE() << "the description was not loaded";
            return nullptr;
        }
        UseLine(*m_link, SimLink::Medium::ModbusTcp);
        CConfigurationController::SetAutoSave(0);
        m_form->SetCurrentDeviceCopy(*m_device);
        if (offline) {
            m_form->ShowOfflineConfigurationScreen(m_model);
        } else {
            m_form->ShowConfigurationScreen(false, false, 0, QString());
        }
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
        case TEdit::TimeProgram:
            AddTimeProgram(screen, true);
            return;
        case TEdit::ProgramCancelled:
            AddTimeProgram(screen, false);
            return;
        case TEdit::RampSoak:
            EditRampSoak(1);
            return;
        case TEdit::RampSoakBack:
            EditRampSoak(2);
            return;
        case TEdit::RampSoakAsRead:
            EditRampSoak(0);
            return;
        case TEdit::Favorite:
            EditFavorite(screen, true);
            return;
        case TEdit::FavoriteOnly:
            EditFavorite(screen, false);
            return;
        case TEdit::TypedBack: {
            TFrameRegisterList* row = ShowRow(screen, QStringLiteral("VR_IP"));
            ASSERT_NE(row, nullptr);
            const QString read = row->edtValue->text();
            ASSERT_NE(read, QStringLiteral("10.20.30.40"));
            TypeValue(*row, QStringLiteral("10.20.30.40"));
            TypeValue(*row, read);
            return;
        }
        }
    }

    /// A program of one step typed on the program page in its editor, applied or cancelled.
    static void AddTimeProgram(TFrameConfigurationScreen& screen, bool apply)
    {
        screen.SelectConfigPage(TFrameConfigurationScreen::kResourcesPage);
        TFrameListConfiguration* page = screen.CurrentListPage();
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->programList, nullptr);
        const int before = page->programList->ProgramCount();
        const QString separator = CNumberText::DecimalSeparator();
        auto applied = TestSupport::AnswerNextDialog({
            TestSupport::Type(QStringLiteral("Soak"), QStringLiteral("edtName")),
            TestSupport::Press(QStringLiteral("btnAdd")),
            TestSupport::Type(QStringLiteral("2") + separator + QStringLiteral("5"),
                              QStringLiteral("edtRate")),
            TestSupport::Type(QStringLiteral("120"), QStringLiteral("edtSetpoint")),
            TestSupport::Type(QStringLiteral("1") + separator + QStringLiteral("5"),
                              QStringLiteral("edtTime")),
            TestSupport::Press(QStringLiteral("btnApply")),
            TestSupport::Press(apply ? QStringLiteral("btnApply") : QStringLiteral("btnCancel")),
        });
        page->programList->addRow->btnAdd->click();
        ASSERT_TRUE(applied->Finished());
        ASSERT_EQ(page->programList->ProgramCount(), before + (apply ? 1 : 0));
    }

    /// The ramp/soak editor opened and applied back to the screen after the first segment's set point
    /// was typed `changes` times: once is an edit, twice is the second time back to the value read.
    void EditRampSoak(int changes)
    {
        m_form->btnRASClick();
        auto* editor = dynamic_cast<TFrameRampSoak*>(m_form->RampSoakScreen());
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(m_form->ScreenState(), CToolBarLayout::kStateRampSoak);
        TFrameRampSoak::TSegmentRow& segment = editor->rows[0];
        ASSERT_TRUE(segment.enabled->isChecked());
        const QString read = segment.sp->text();
        const QString other =
            read == QStringLiteral("20.5") ? QStringLiteral("21.5") : QStringLiteral("20.5");
        for (int k = 0; k < changes; ++k) {
            segment.sp->setText(k % 2 == 0 ? other : read);
            segment.sp->setModified(true);
            editor->edtSP1Exit(1);
        }
        m_form->btnApplyRASClick();
        ASSERT_EQ(m_form->ScreenState(), CToolBarLayout::kStateConfiguration);
    }

    /// A favourite of the broker port, taken from the register tree as a user does and applied, and
    /// when `type` a new port typed into its row on the Favorites page.
    static void EditFavorite(TFrameConfigurationScreen& screen, bool type)
    {
        const QString id = QStringLiteral("HR_BROKER_PORT");
        screen.SelectConfigPage(TFrameConfigurationScreen::kFavoritesPage);
        QTest::mouseClick(screen.btnPlus, Qt::LeftButton);
        ASSERT_FALSE(screen.FavoritesPage()->Editors().isEmpty());
        TFrameFavorite& favorite = *screen.FavoritesPage()->Editors().last();
        favorite.tabPagerRegisters->setCurrentIndex(0);
        const QList<QTreeWidgetItem*> nodes = favorite.treeRegistersRecursos->findItems(
            CFavoriteEntries::EntryOf(id), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(nodes.size(), 1);
        favorite.treeRegistersRecursos->setCurrentItem(nodes.first());
        favorite.imgRightClick();
        favorite.edtName->setText(QStringLiteral("Broker"));
        favorite.ApplyFavorite();
        ASSERT_NE(favorite.listPage, nullptr);
        ASSERT_EQ(screen.CurrentListPage(), favorite.listPage);
        TFrameListConfiguration& page = *favorite.listPage;
        ASSERT_EQ(page.RowCount(), 1);
        ASSERT_EQ(page.RowRegisterId(0), id);
        TFrameRegisterList& row = *page.Row(0);
        ASSERT_FALSE(row.edtValue->isReadOnly());
        ASSERT_NE(row.edtValue->text(), QStringLiteral("1884"));
        if (type) {
            TypeValue(row, QStringLiteral("1884"));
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
            if (reg->GetInformation()->IsPhysical() && RL::GetValue(id) != m_opened.value(id, RL::NoValue)) {
                return true;
            }
        }
        return false;
    }

    /// Takes the values the screen opened with, read from the device or the offline defaults.
    void KeepOpenedValues()
    {
        m_opened.clear();
        for (const auto& reg : std::as_const(*m_device->GetDeviceRegisters().GetRegisters())) {
            const QString id = reg->GetInformation()->GetUniqueIdentifier();
            m_opened.insert(id, RL::GetValue(id));
        }
    }

    QHash<QString, int64_t> m_opened;

    QString m_model;
    std::shared_ptr<Device> m_device;
};

class LeaveQuestionInMainWindowTest : public LeaveQuestionFixture,
                                      public ::testing::WithParamInterface<TLeaveCase>
{
protected:
    void SetUp() override { Serve(QString::fromLatin1(GetParam().model)); }
};

class TimeProgramSendInMainWindowTest : public LeaveQuestionFixture
{
protected:
    void SetUp() override { Serve(kProgramModel); }
};

class LeaveQuestionAfterSaveTest : public LeaveQuestionFixture
{
protected:
    void SetUp() override { Serve(QStringLiteral("KG100")); }
};

std::string CaseName(const ::testing::TestParamInfo<TLeaveCase>& info) { return info.param.name; }
} // namespace

TEST_P(LeaveQuestionInMainWindowTest, EveryKindOfEditBringsTheQuestionAndNothingIsWritten)
{
    const TLeaveCase& row = GetParam();
    TFrameConfigurationScreen* screen = ReadOntoScreen(row.offline);
    ASSERT_NE(screen, nullptr);
    KeepOpenedValues();
    Edit(*screen, row.edit);
    const bool asks = Changes(row.edit);
    ASSERT_EQ(AnyValueEdited(), asks) << "the edit reached the cache";
    m_simulator.ClearRequests();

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
TEST_F(LeaveQuestionAfterSaveTest, AnEditSavedToAFileIsNotAskedForAgainButTheNextOneIs)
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

// The time-program controller allows multiple writes but names no register field: the program the user
// added must still reach the device before "written" is told.
TEST_F(TimeProgramSendInMainWindowTest, AnAddedProgramIsOnTheDeviceWhenWrittenIsTold)
{
    TFrameConfigurationScreen* screen = ReadOntoScreen();
    ASSERT_NE(screen, nullptr);
    AddTimeProgram(*screen, true);
    m_simulator.ClearRequests();
    QString told;
    auto written = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([&told](QWidget* dialog) {
             const auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("LabelText"));
             told = text != nullptr ? text->toPlainText() : QString();
         }),
         TestSupport::Press(QStringLiteral("ButtonPositive"))});
    m_form->btnSendDeviceClick();
    ASSERT_TRUE(written->Finished());
    EXPECT_EQ(told, CTranslationController::GetText(229));
    EXPECT_FALSE(m_simulator.Writes().isEmpty());
    const RegisterMap device = m_simulator.Registers();
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R1_T1")), 90); // 1.5 minutes
    for (const char* id : {"HR_R1_RATE1", "HR_R1_SP1", "HR_R1_T1"}) {
        const QString identifier = QString::fromLatin1(id);
        const int address = RL::FindRegister(identifier)->GetInformation()->GetAddress();
        EXPECT_EQ(device.Holding(static_cast<uint16_t>(address)), RL::GetValue(identifier)) << id;
    }
}

namespace {
/// Program 1 of the time-program controller held by the device as the test seeds it, read onto the
/// configuration screen, edited in its editor and sent: what the device then holds is compared with
/// what it held and what was typed.
class TimeProgramEditorOnTheWireTest : public LeaveQuestionFixture
{
protected:
    // Each test serves the device with the program it needs.
    void SetUp() override {}

    static TFrameProgramList* ProgramList(TFrameConfigurationScreen& screen)
    {
        screen.SelectConfigPage(TFrameConfigurationScreen::kResourcesPage);
        TFrameListConfiguration* page = screen.CurrentListPage();
        return page != nullptr ? page->programList : nullptr;
    }

    static TFrameAddProgramScreen* Editor(QWidget* dialog)
    {
        auto* editor = dialog->findChild<TFrameAddProgramScreen*>();
        if (editor == nullptr) {
            ADD_FAILURE() << "the pop-up window holds no program editor";
        }
        return editor;
    }

    /// The caption of the row of step n, in the program's language.
    static QString StepName(int n)
    {
        return CTranslationController::GetText(2230) + QStringLiteral(" %1").arg(n);
    }

    static QStringList StepRowTexts(const TFrameAddProgramScreen& editor)
    {
        QStringList texts;
        for (const TFrameProgramOrStep* row : editor.stepRows) {
            texts.append(row->lblTag->text());
        }
        return texts;
    }

    /// Clicks the edit or delete image of the row showing `text`.
    static TestSupport::DialogStep ClickRow(const QString& text, bool remove)
    {
        return TestSupport::Inspect([text, remove](QWidget* dialog) {
            TFrameAddProgramScreen* editor = Editor(dialog);
            ASSERT_NE(editor, nullptr);
            for (TFrameProgramOrStep* row : editor->stepRows) {
                if (row->lblTag->text() == text) {
                    (remove ? row->deleteButton : row->editButton)->click();
                    return;
                }
            }
            ADD_FAILURE() << "no row " << text.toStdString() << " among "
                          << StepRowTexts(*editor).join(QStringLiteral(", ")).toStdString();
        });
    }

    /// Sends the configuration and returns what the program told.
    QString Send()
    {
        QString told;
        auto answer = TestSupport::AnswerNextDialog(
            {TestSupport::ReadMessage(&told), TestSupport::Press(QStringLiteral("ButtonPositive"))});
        m_form->btnSendDeviceClick();
        EXPECT_TRUE(answer->Finished());
        return told;
    }

    uint16_t Held(const char* id) const
    {
        const int address = RL::FindRegister(QString::fromLatin1(id))->GetInformation()->GetAddress();
        return m_simulator.Registers().Holding(static_cast<uint16_t>(address)).value_or(0xFFFF);
    }
};
} // namespace

// A program the device holds with a step of time 0 between two steps that have one: every step up to
// the last one is shown where the device holds it, and deleting the last step deletes it on the device.
TEST_F(TimeProgramEditorOnTheWireTest, AStepHeldAfterAStepWithoutTimeIsShownInItsPlaceAndCanBeDeleted)
{
    ASSERT_NO_FATAL_FAILURE(Serve(kProgramModel, {{QStringLiteral("HR_R1_T1"), QStringLiteral("60")},
                                                  {QStringLiteral("HR_R1_SP1"), QStringLiteral("250")},
                                                  {QStringLiteral("HR_R1_T3"), QStringLiteral("120")},
                                                  {QStringLiteral("HR_R1_SP3"), QStringLiteral("400")}}));
    TFrameConfigurationScreen* screen = ReadOntoScreen();
    ASSERT_NE(screen, nullptr);
    TFrameProgramList* list = ProgramList(*screen);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->programRows.contains(0));

    QStringList shown;
    QString counter;
    QStringList afterDelete;
    const auto rows = [](QStringList* texts, QString* count) {
        return TestSupport::Inspect([texts, count](QWidget* dialog) {
            if (TFrameAddProgramScreen* editor = Editor(dialog)) {
                *texts = StepRowTexts(*editor);
                if (count != nullptr) {
                    *count = editor->addStepRow->lblTotalSteps->text();
                }
            }
        });
    };
    auto edited = TestSupport::AnswerNextDialog({rows(&shown, &counter), ClickRow(StepName(3), true),
                                                 rows(&afterDelete, nullptr),
                                                 TestSupport::Press(QStringLiteral("btnApply"))});
    auto confirmed =
        TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))}, 2000);
    list->programRows.value(0)->editButton->click();
    EXPECT_TRUE(edited->Finished());
    EXPECT_TRUE(confirmed->Finished()) << "deleting the last step asked nothing";
    TestSupport::CancelDialogAnswers();
    EXPECT_EQ(shown, (QStringList{StepName(1), StepName(2), StepName(3)}));
    EXPECT_EQ(counter, QStringLiteral("3/9"));
    EXPECT_EQ(afterDelete, (QStringList{StepName(1), StepName(2)}));

    m_simulator.ClearRequests();
    EXPECT_EQ(Send(), CTranslationController::GetText(229));
    EXPECT_EQ(Held("HR_R1_T1"), 60);
    EXPECT_EQ(Held("HR_R1_SP1"), 250);
    EXPECT_EQ(Held("HR_R1_T2"), 0);
    EXPECT_EQ(Held("HR_R1_T3"), 0) << "the deleted step is still on the device";
    EXPECT_EQ(Held("HR_R1_SP3"), 0);
}

// An alarm the device holds beyond the alarms offered shows no alarm chosen; a step edited without
// choosing one keeps the alarm held, never the first alarm in its place.
TEST_F(TimeProgramEditorOnTheWireTest, AnAlarmHeldBeyondTheAlarmsOfferedIsNotReplacedByAnEditOfItsStep)
{
    ASSERT_NO_FATAL_FAILURE(Serve(kProgramModel, {{QStringLiteral("HR_R1_T1"), QStringLiteral("60")},
                                                  {QStringLiteral("HR_R1_E1"), QStringLiteral("3")},
                                                  {QStringLiteral("HR_R1_T2"), QStringLiteral("30")},
                                                  {QStringLiteral("HR_R1_E2"), QStringLiteral("2")}}));
    TFrameConfigurationScreen* screen = ReadOntoScreen();
    ASSERT_NE(screen, nullptr);
    TFrameProgramList* list = ProgramList(*screen);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->programRows.contains(0));
    int alarmShown = 0;
    auto edited = TestSupport::AnswerNextDialog(
        {ClickRow(StepName(1), false), TestSupport::Inspect([&alarmShown](QWidget* dialog) {
             if (TFrameAddProgramScreen* editor = Editor(dialog)) {
                 alarmShown = editor->cbAlarm->currentIndex();
             }
         }),
         TestSupport::Type(QStringLiteral("5"), QStringLiteral("edtRate")),
         TestSupport::Press(QStringLiteral("btnApply")), TestSupport::Press(QStringLiteral("btnApply"))});
    list->programRows.value(0)->editButton->click();
    ASSERT_TRUE(edited->Finished());
    EXPECT_EQ(alarmShown, -1);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R1_RATE1")), 50);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R1_E1")), 3) << "the edit replaced the alarm the device holds";
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R1_E2")), 2);
    EXPECT_EQ(Send(), CTranslationController::GetText(229));
    EXPECT_EQ(Held("HR_R1_RATE1"), 50);
    EXPECT_EQ(Held("HR_R1_E1"), 3);
}

// Escape in the step panel closes the panel as its cancel does: the program typed so far stays in the
// editor and is applied afterwards.
TEST_F(TimeProgramEditorOnTheWireTest, EscapeInTheStepPanelClosesThePanelAndKeepsTheProgramTyped)
{
    ASSERT_NO_FATAL_FAILURE(Serve(kProgramModel));
    TFrameConfigurationScreen* screen = ReadOntoScreen();
    ASSERT_NE(screen, nullptr);
    TFrameProgramList* list = ProgramList(*screen);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->ProgramCount(), 0);
    bool panelOpen = true;
    QStringList rowsAfter;
    auto applied = TestSupport::AnswerNextDialog({
        TestSupport::Type(QStringLiteral("Soak"), QStringLiteral("edtName")),
        TestSupport::Press(QStringLiteral("btnAdd")),
        TestSupport::Type(QStringLiteral("120"), QStringLiteral("edtSetpoint")),
        TestSupport::Type(QStringLiteral("15"), QStringLiteral("edtTime")),
        TestSupport::Press(QStringLiteral("btnApply")),
        TestSupport::Press(QStringLiteral("btnAdd")),
        TestSupport::Type(QStringLiteral("7"), QStringLiteral("edtTime")),
        TestSupport::Inspect([](QWidget* dialog) {
            if (TFrameAddProgramScreen* editor = Editor(dialog)) {
                QTest::keyClick(editor->edtTime, Qt::Key_Escape);
            }
        }),
        TestSupport::Inspect([&panelOpen, &rowsAfter](QWidget* dialog) {
            if (TFrameAddProgramScreen* editor = Editor(dialog)) {
                panelOpen = editor->IsStepEditorOpen();
                rowsAfter = StepRowTexts(*editor);
            }
        }),
        TestSupport::Press(QStringLiteral("btnApply")),
    });
    list->addRow->btnAdd->click();
    EXPECT_TRUE(applied->Finished()) << "Escape closed the whole editor";
    TestSupport::CancelDialogAnswers();
    EXPECT_FALSE(panelOpen);
    EXPECT_EQ(rowsAfter, QStringList{StepName(1)});
    ASSERT_EQ(list->ProgramCount(), 1);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R1_T1")), 900);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R1_SP1")), 1200);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R1_T2")), 0);
    EXPECT_EQ(Send(), CTranslationController::GetText(229));
    EXPECT_EQ(Held("HR_R1_T1"), 900);
    EXPECT_EQ(Held("HR_R1_T2"), 0);
}
