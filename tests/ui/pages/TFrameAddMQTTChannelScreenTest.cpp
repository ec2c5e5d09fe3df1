// The MQTT channel editor and the channel rows on the shipped gateway: the editor's choices and apply,
// and the rows' add, edit and delete through the value cache.
#include "ui/pages/TFrameAddMQTTChannelScreen.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtGui/QEnterEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include "DescriptionDevice.h"
#include "logic/CRegisterLookup.h"
#include "model/CRegisterValueCache.h"
#include "model/Register.h"
#include "model/RegisterInformation.h"
#include "model/readers/CDescriptionsController.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "services/MemoryPasswordStore.h"
#include "support/DialogAnswer.h"
#include "ui/pages/TFrameAddOrDeleteChannel.h"
#include "ui/pages/TFrameMQTTChannel.h"
#include "ui/pages/TFrameMQTTChannelList.h"
#include "ui/pages/TPopupEditorOwner.h"

namespace RL = CRegistersLogicController;

namespace {
/// Every register of the current device holds its default value, as after reading a fresh device.
inline void FillDefaults()
{
    // The device is kept in a named local for the whole loop, so the register list being walked
    // does not hang on a temporary of the range expression.
    const Device device = CConfigurationController::GetCurrentDevice();
    for (const auto& reg : std::as_const(*device.GetDeviceRegisters().GetRegisters())) {
        bool ok = false;
        const qint64 value = reg->GetInformation()->GetDefaultValue().toLongLong(&ok);
        // A default that does not convert to an integer is skipped, so such a register gets no
        // value here and stays as the preceding ClearValues left it.
        if (ok) {
            CRegistersLogicController::SetValue(reg->GetInformation()->GetUniqueIdentifier(), value);
        }
    }
}
} // namespace

namespace {
// Stands in for the configuration screen: it records what the editor and the channel list hand
// over and writes nothing to the value cache, so a cache change seen in a test comes from the list
// or the editor itself.
class TChannelOwner : public TPopupEditorOwner
{
public:
    void UpdateProgram(int, const QString&, const QList<Step_Info>&) override {}
    void UpdateMqttChannel(int channelIndex, const MQTT_Channel& channel) override
    {
        // Shared with ShowMqttChannelEditor, so index tells the row of the latest of the two
        // calls, whichever it was.
        index = channelIndex;
        applied.append(channel);
    }
    void CloseAuxForm() override { ++closes; }
    void ShowMqttChannelEditor(int channelIndex, const MQTT_Channel& channel) override
    {
        index = channelIndex;
        edited = channel;
    }
    void ShowNewMqttChannelEditor(int channelIndex, const CustomProperties&) override
    {
        // Appends instead of overwriting, so a test can prove that a second press made no call:
        // the list stays at {3} rather than becoming {3, 3}.
        newAt.append(channelIndex);
    }

    // -1 means that no call has come yet; 0 would look like the first row.
    int index = -1;
    int closes = 0;
    // A list rather than the last channel: empty proves that an apply was refused, and size 1 that
    // it was handed over exactly once.
    QList<MQTT_Channel> applied;
    MQTT_Channel edited;
    QList<int> newAt;
};

/// The gateway's channel screen: two sources, the first with four registers, the second with one.
class TFrameAddMQTTChannelScreenTest : public ::testing::Test
{
protected:
    // The order matters: the global state is reset first, the catalogue is built before a device
    // can be chosen from it, and the values are filled last because FillDefaults walks the current
    // device's registers. A fatal failure here keeps the test body from running.
    void SetUp() override
    {
        CConfigurationController::ResetState();
        CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
        DescriptionDevice::InstallProgramReaders();
        // The shipped folder is set just for building the catalogue and replaced right after it,
        // so the setting does not stay behind in global state.
        CDeviceDescriptionController::SetDescriptorsFolder(QStringLiteral(ORVALIS_SHIPPED_DESCRIPTORS));
        CDescriptionsController::BuildCatalogue();
        CDeviceDescriptionController::SetDescriptorsFolder(QString());
        const SharedList<Device> devices = CDescriptionsController::GetDeviceList();
        for (const auto& device : std::as_const(*devices)) {
            if (device->GetAbout().GetProductName() != QLatin1String("KG100")) {
                continue;
            }
            ASSERT_EQ(CConfigurationController::SetCurrentDevice(*device),
                      CConfigurationController::kConfigOk);
            const auto categories = CDescriptionsController::GetInterfaceStructure(*device).GetCategories();
            for (const auto& category : std::as_const(*categories)) {
                for (const auto& screen : std::as_const(*category->GetScreens())) {
                    // The screen is found by its type, not by its position, so reordering the
                    // categories does not matter. The loops do not stop at a match; with several
                    // such screens the last would win.
                    if (screen->GetCustomProperties().GetCustomScreenType() ==
                        QLatin1String("MQTTCHANNELS")) {
                        properties = screen->GetCustomProperties();
                    }
                }
            }
        }
        // The cache is shared by all tests in the process. Without the clearing, a value written
        // by an earlier test would survive in the registers that FillDefaults skips.
        RL::ClearValues();
        FillDefaults();
        // The tests use source indexes 0 and 1 and expect a new channel on index 1, which makes
        // sense with exactly these two sources.
        ASSERT_EQ(properties.GetSources()->size(), 2);
    }

    static int AddressOf(const char* id)
    {
        // Expected addresses come from the descriptor instead of being typed into the tests. The
        // id has to name a register of the current device, since the result is dereferenced at
        // once.
        return RL::FindRegister(QString::fromLatin1(id))->GetInformation()->GetAddress();
    }

    CustomProperties properties;
    // Belongs to the fixture, so it outlives the editors and lists that are locals of the test
    // bodies and hold a plain pointer to it.
    TChannelOwner owner;
};
} // namespace

TEST_F(TFrameAddMQTTChannelScreenTest, ANewChannelStartsOnTheSecondSourcesFirstRegister)
{
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_SHIPPED_DESCRIPTORS "/../strings"));
    // Translations and language are global. The guard puts them back on every way out of the test,
    // so later tests do not meet Spanish texts.
    const auto clear = qScopeGuard([] {
        CTranslationController::ClearTranslations();
        CConfigurationController::SetLanguage(0);
    });
    // Set before the editor is built, because the item text below is compared without asking the
    // editor to refresh its texts.
    CConfigurationController::SetLanguage(2);
    TFrameAddMQTTChannelScreen editor(nullptr, properties);
    EXPECT_EQ(editor.cbSource->currentIndex(), 1);
    EXPECT_TRUE(editor.IsDefaultVariableRowShown());
    EXPECT_EQ(editor.edtRegister->text(), QString::number(AddressOf("HR_REMOTE_SLAVE")));
    EXPECT_FALSE(editor.edtRegister->isEnabled());
    // A register is already filled in, so what keeps Apply disabled is the empty tag;
    // TagKeysAndApplyAvailability shows it enabled once a tag is typed.
    EXPECT_FALSE(editor.btnApply->isEnabled());
    EXPECT_EQ(editor.cbRegsDefault->itemText(editor.cbRegsDefault->count() - 1),
              QStringLiteral("Personalizado"));
}

TEST_F(TFrameAddMQTTChannelScreenTest, ASingleSourceSelectsIt)
{
    // Changes the very list that properties hands to the editor, which is why the constructor
    // below sees a single source. SetUp fetches properties again for the next test.
    properties.GetSources()->removeLast();
    TFrameAddMQTTChannelScreen editor(nullptr, properties);
    EXPECT_EQ(editor.cbSource->currentIndex(), 0);
    EXPECT_FALSE(editor.IsDefaultVariableRowShown());
    EXPECT_TRUE(editor.edtRegister->isEnabled());
}

TEST_F(TFrameAddMQTTChannelScreenTest, TakesTheRegisterPickedInTheMergedList)
{
    TFrameAddMQTTChannelScreen editor(nullptr, properties);
    // Item 2 is the first source's third register, whatever source is selected.
    editor.cbRegsDefault->setCurrentIndex(2);
    // Setting a combo's index in code does not emit activated, which Qt keeps for a choice by the
    // user. The handler is therefore called by hand after each setCurrentIndex.
    editor.cbRegsDefaultItemClick(2);
    EXPECT_EQ(editor.edtRegister->text(), QString::number(AddressOf("HR_DI_STATUS")));
    editor.cbRegsDefault->setCurrentIndex(editor.cbRegsDefault->count() - 1);
    // The last item is the custom one. It unlocks the register field but leaves the address picked
    // before as a starting value, hence the same number is expected again.
    editor.cbRegsDefaultItemClick(editor.cbRegsDefault->count() - 1);
    EXPECT_TRUE(editor.edtRegister->isEnabled());
    EXPECT_EQ(editor.edtRegister->text(), QString::number(AddressOf("HR_DI_STATUS")));
    editor.cbSource->setCurrentIndex(0);
    editor.cbSourceItemClick(0);
    EXPECT_FALSE(editor.IsDefaultVariableRowShown());
    EXPECT_TRUE(editor.edtRegister->isEnabled());
}

TEST_F(TFrameAddMQTTChannelScreenTest, ShowsDecimalsForFloatOnlyWhenAllowed)
{
    TFrameAddMQTTChannelScreen editor(nullptr, properties);
    const struct
    {
        int format;
        bool shown;
    } cases[] = {{2, true}, {0, false}, {4, false}, {2, true}, {3, false}};
    // All rows run on one editor, so each starts from the state the row before left. Format 2
    // comes twice to show that the decimals row returns after it was hidden.
    for (const auto& row : cases) {
        editor.cbOutputFormatItemClick(row.format);
        EXPECT_EQ(editor.IsDecimalsRowShown(), row.shown) << row.format;
    }
    MQTT_Channel channel;
    channel.OutputFormat = 2;
    // Format 2 alone would show the row; the channel's own flag has to win over it.
    channel.DecimalsAllowed = false;
    TFrameAddMQTTChannelScreen existing(nullptr, channel, properties.GetSources());
    EXPECT_FALSE(existing.IsDecimalsRowShown());
}

TEST_F(TFrameAddMQTTChannelScreenTest, AValuePanelShowsItsBorderWhileTheMouseIsOverIt)
{
    TFrameAddMQTTChannelScreen editor(nullptr, properties);
    // Sends one of the two events straight to the panel and returns its hovered property
    // afterwards. sendEvent is synchronous and does not take ownership, so events on the stack
    // will do and no event loop has to run.
    const auto hover = [](QFrame* panel, bool enter) {
        QEnterEvent entered(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
        QEvent left(QEvent::Leave);
        QCoreApplication::sendEvent(panel, enter ? static_cast<QEvent*>(&entered) : &left);
        return panel->property("hovered").toBool();
    };
    for (QFrame* panel :
         {editor.pnlValue, editor.pnlSource, editor.pnlRegsDefault, editor.pnlType, editor.pnlOutputFormat}) {
        EXPECT_TRUE(hover(panel, true)) << panel->objectName().toStdString();
        EXPECT_FALSE(hover(panel, false)) << panel->objectName().toStdString();
    }
    // The register's panel only while the register can be typed: picked from the list, it cannot be.
    ASSERT_FALSE(editor.edtRegister->isEnabled());
    // The enter must have no effect while the field is locked. The leave sent after it brings the
    // panel back to a neutral state before the second half of the test.
    EXPECT_FALSE(hover(editor.pnlRegister, true));
    (void)hover(editor.pnlRegister, false);
    editor.cbSource->setCurrentIndex(0);
    editor.cbSourceItemClick(0);
    ASSERT_TRUE(editor.edtRegister->isEnabled());
    EXPECT_TRUE(hover(editor.pnlRegister, true));
    EXPECT_FALSE(hover(editor.pnlRegister, false));
}

TEST_F(TFrameAddMQTTChannelScreenTest, TagKeysAndApplyAvailability)
{
    TFrameAddMQTTChannelScreen editor(nullptr, properties);
    editor.show();
    editor.edtTag->setFocus();
    // Lower-case letters, digits, underscore and hyphen pass. The capital B, the space and the dot
    // are dropped key by key, which leaves oilertemp1_a-b.
    QTest::keyClicks(editor.edtTag, QStringLiteral("Boiler temp.1_a-b"));
    EXPECT_EQ(editor.edtTag->text(), QStringLiteral("oilertemp1_a-b"));
    EXPECT_TRUE(editor.btnApply->isEnabled());
    editor.cbSource->setCurrentIndex(0);
    editor.cbSourceItemClick(0);
    // The tag is still filled in, so this shows that an empty register alone is enough to disable
    // Apply.
    editor.edtRegister->clear();
    EXPECT_FALSE(editor.btnApply->isEnabled());
    // The letter is dropped and the remaining digits 123456 are cut to five, giving 12345.
    QTest::keyClicks(editor.edtRegister, QStringLiteral("12a3456"));
    EXPECT_EQ(editor.edtRegister->text(), QStringLiteral("12345"));
}

TEST_F(TFrameAddMQTTChannelScreenTest, ApplyHandsTheChannelOverAndRefusesAddressesAbove65535)
{
    TFrameAddMQTTChannelScreen editor(nullptr, properties);
    editor.SetConfigurationScreen(&owner);
    // The tag is the channel index the editor reports back; it returns below as owner.index 3.
    editor.SetTag(3);
    editor.edtTag->setText(QStringLiteral("temp"));
    editor.cbSource->setCurrentIndex(0);
    editor.cbSourceItemClick(0);
    // 70000 has five digits, so it fits the field's length and must be caught by the range check
    // on Apply. 65535, used below, is the highest address accepted.
    editor.edtRegister->setText(QStringLiteral("70000"));
    // Prepared before the click, because the refusal's dialog comes up while click() is still
    // running and the answer has to be waiting for it.
    auto answer = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    editor.btnApply->click();
    EXPECT_TRUE(answer->Finished());
    EXPECT_TRUE(owner.applied.isEmpty());
    EXPECT_EQ(owner.closes, 0);

    editor.edtRegister->setText(QStringLiteral("65535"));
    editor.cbType->setCurrentIndex(1);
    editor.cbOutputFormat->setCurrentIndex(2);
    // Item indexes start at 0 but stand for one decimal upwards, so item 1 is expected as Decimals
    // 2 in the channel handed over.
    editor.cbOutputDppo->setCurrentIndex(1);
    editor.btnApply->click();
    ASSERT_EQ(owner.applied.size(), 1);
    EXPECT_EQ(owner.index, 3);
    EXPECT_EQ(owner.closes, 1);
    const MQTT_Channel& channel = owner.applied.first();
    EXPECT_EQ(channel.Tag, QStringLiteral("temp"));
    EXPECT_EQ(channel.Source, 0);
    EXPECT_EQ(channel.Register, 65535);
    EXPECT_EQ(channel.SendingType, 1);
    EXPECT_EQ(channel.OutputFormat, 2);
    EXPECT_EQ(channel.Decimals, 2);
    // Nothing reaches the cache from the editor.
    EXPECT_EQ(RL::GetValue(CMqttChannels::ChannelRegister(properties.GetMQTTVarScr(), 4, 0)), 0);
}

TEST_F(TFrameAddMQTTChannelScreenTest, AnExistingChannelKeepsTheDecimalsItsFormatDoesNotShow)
{
    const struct
    {
        int format;
        int decimals;
        int chosenFormat; ///< -1: left as it was
        int chosenDecimalsItem;
        int applied;
    } rows[] = {
        {0, 0, -1, -1, 0}, // an Int16 channel whose tag is edited keeps decimals 0
        {1, 3, -1, -1, 3}, // and a Uint16 one its 3
        {2, 2, -1, -1, 2}, // a Float shows its decimals and sends them
        {2, 2, -1, 2, 3},  // a Float whose decimals were chosen sends the choice
        {0, 0, 2, 0, 1},   // an Int16 turned Float sends the decimals it now shows
    };
    // Each row builds its own channel and editor, so a format or decimals choice made in one row
    // cannot carry over into the next.
    for (const auto& row : rows) {
        MQTT_Channel channel;
        channel.Tag = QStringLiteral("line_pressure");
        channel.Source = 0;
        channel.Register = 12;
        channel.OutputFormat = row.format;
        channel.Decimals = row.decimals;
        // With decimals allowed throughout, whether the decimals row is shown depends on the
        // format alone.
        channel.DecimalsAllowed = true;
        TFrameAddMQTTChannelScreen editor(nullptr, channel, properties.GetSources());
        editor.SetConfigurationScreen(&owner);
        editor.edtTag->setText(QStringLiteral("line_pressure_2"));
        if (row.chosenFormat >= 0) {
            editor.cbOutputFormat->setCurrentIndex(row.chosenFormat);
            editor.cbOutputFormatItemClick(row.chosenFormat);
        }
        if (row.chosenDecimalsItem >= 0) {
            editor.cbOutputDppo->setCurrentIndex(row.chosenDecimalsItem);
        }
        // The owner is shared by all rows; without clearing, size 1 would hold for the first row
        // only and first() would keep returning its channel.
        owner.applied.clear();
        editor.btnApply->click();
        ASSERT_EQ(owner.applied.size(), 1) << row.format << '/' << row.decimals;
        EXPECT_EQ(owner.applied.first().Decimals, row.applied) << row.format << '/' << row.decimals;
        EXPECT_EQ(owner.applied.first().Tag, QStringLiteral("line_pressure_2"));
    }
}

TEST_F(TFrameAddMQTTChannelScreenTest, AnExistingChannelOutsideTheSourcesListIsCustom)
{
    MQTT_Channel channel;
    channel.Tag = QStringLiteral("x");
    channel.Source = 1;
    // No register of the source has this address, so no list item matches: the editor falls back
    // to the last, custom item and leaves the number editable.
    channel.Register = 4321;
    TFrameAddMQTTChannelScreen editor(nullptr, channel, properties.GetSources());
    EXPECT_EQ(editor.cbRegsDefault->currentIndex(), editor.cbRegsDefault->count() - 1);
    EXPECT_TRUE(editor.edtRegister->isEnabled());
    EXPECT_EQ(editor.edtRegister->text(), QStringLiteral("4321"));
    EXPECT_TRUE(editor.btnApply->isEnabled());
}

TEST_F(TFrameAddMQTTChannelScreenTest, RowsAddThreeChannelsAndDeleteTheSecond)
{
    TFrameMQTTChannelList list(nullptr, &owner, properties, 0);
    list.Build();
    EXPECT_EQ(list.ChannelCount(), 0);
    // The button just asks the owner for a new editor at index 0. A channel enters the list later,
    // through SetMqttChannel.
    list.addRow->btnAdd->click();
    EXPECT_EQ(owner.newAt, QList<int>({0}));
    const char* const tags[] = {"alpha", "beta", "gamma"};
    for (int i = 0; i < 3; ++i) {
        MQTT_Channel channel;
        channel.Tag = QString::fromLatin1(tags[i]);
        channel.Source = 1;
        channel.Register = 100 * (i + 1);
        channel.SendingType = i % 2;
        channel.OutputFormat = 2;
        channel.Decimals = i + 1;
        // An index equal to the current count appends a row, so the three calls grow the list from
        // 0 to 3 and update the count register with it.
        list.SetMqttChannel(i, channel);
    }
    ASSERT_EQ(list.ChannelCount(), 3);
    EXPECT_EQ(list.addRow->lblTotalChannels->text(), QStringLiteral("3/100"));
    EXPECT_EQ(RL::GetValue(CMqttChannels::CountRegister(properties, 0)), 3);

    // Deleting the middle row makes gamma move up from index 2 to 1, both on the screen and in the
    // registers.
    list.channelRows[1]->deleteButton->click();
    ASSERT_EQ(list.ChannelCount(), 2);
    EXPECT_EQ(list.channelRows[1]->lblTag->text(), QStringLiteral("gamma"));
    EXPECT_EQ(list.addRow->lblTotalChannels->text(), QStringLiteral("2/100"));
    EXPECT_EQ(RL::GetValue(CMqttChannels::CountRegister(properties, 0)), 2);
    // Takes a channel number counted from 1, so channel 2 is the row at index 1.
    const auto value = [&](const QString& base, int channel) {
        return RL::GetValue(CMqttChannels::ChannelRegister(base, channel, 0));
    };
    EXPECT_EQ(value(properties.GetMQTTVarScr(), 2), 300);
    EXPECT_EQ(value(properties.GetMQTTVarCtrl(), 2), 257);
    // 770 is 3 * 256 + 2, matching gamma's Decimals 3 and OutputFormat 2; beta's 2 and 2 would
    // give 514.
    EXPECT_EQ(value(properties.GetMQTTVarFormatOut(), 2), 770);
    // The place gamma moved out of must be emptied, or its register 300 would be stored twice.
    EXPECT_EQ(value(properties.GetMQTTVarScr(), 3), 0);
    EXPECT_EQ(CMqttChannels::CountChannels(properties, 0), 2);

    list.channelRows[1]->editButton->click();
    // The edit button reports the row's present index, 1, not the index 2 at which gamma was
    // added.
    EXPECT_EQ(owner.index, 1);
    EXPECT_EQ(owner.edited.Tag, QStringLiteral("gamma"));
    EXPECT_EQ(owner.edited.Decimals, 3);

    list.DeleteAllMqttChannels();
    EXPECT_EQ(list.ChannelCount(), 0);
    EXPECT_EQ(CMqttChannels::CountChannels(properties, 0), 0);
    EXPECT_EQ(RL::GetValue(CMqttChannels::CountRegister(properties, 0)), 0);
}

TEST_F(TFrameAddMQTTChannelScreenTest, TheAddButtonOpensANewChannelOnlyBelowTheMaximum)
{
    // Copies the shipped properties but lowers the maximum to four channels, so the limit is
    // reached with a few calls.
    const CustomProperties four(properties.GetCustomScreenType(), 4, true, true, properties.GetNumChannels(),
                                true, properties.GetSources(), properties.GetMQTTVarTags(),
                                properties.GetMQTTVarCtrl(), properties.GetMQTTVarScr(),
                                properties.GetMQTTVarFormatIn(), properties.GetMQTTVarFormatOut(), true);
    TFrameMQTTChannelList list(nullptr, &owner, four, 0);
    list.Build();
    MQTT_Channel channel;
    for (int i = 0; i < 3; ++i) {
        channel.Tag = QStringLiteral("c%1").arg(i);
        list.SetMqttChannel(i, channel);
    }
    list.btnAddChannelClick();
    EXPECT_EQ(owner.newAt, QList<int>({3}));
    // The channel still carries the tag c2 of the last loop pass; the list accepts the duplicate.
    list.SetMqttChannel(3, channel);
    // The handler is called directly because click() does nothing on a disabled button. The
    // unchanged list below thus proves the handler's own check of the maximum.
    list.btnAddChannelClick();
    EXPECT_EQ(owner.newAt, QList<int>({3}));
    EXPECT_FALSE(list.addRow->btnAdd->isEnabled());
    // An index past the end is no channel.
    list.SetMqttChannel(6, channel);
    EXPECT_EQ(list.ChannelCount(), 4);
}

TEST_F(TFrameAddMQTTChannelScreenTest, TitleIsLargerThanTheBodyUnderTheProgramsLook)
{
    // The program's font is pixel-sized; a title scaled by points would keep the body's size.
    QFile sheet(QStringLiteral(ORVALIS_BIN_DIR "/orvalis.qss"));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    TFrameAddMQTTChannelScreen editor(nullptr, properties);
    editor.show();
    // The sheet's fonts have to be applied to the shown widgets before they are measured; fontInfo
    // reports the font really in use.
    QCoreApplication::processEvents();
    const int body = editor.lblTag->fontInfo().pixelSize();
    // At least 1.3 times the body's size, in whole pixels: a body of 13 needs a title of 16, since
    // 169 / 10 is cut to 16.
    EXPECT_GE(editor.pnlTitle->fontInfo().pixelSize(), body * 13 / 10) << body;
}
