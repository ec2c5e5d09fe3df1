// Converting the open configuration from the main window's convert-model action: the pop-up frame is
// answered as a user would, and the main window reopens the configuration of the converted model.
#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include "ConfigurationFixture.h"
#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "ShownRows.h"
#include "SimLink.h"
#include "SimulatedLine.h"
#include "comm/CCommunicationController.h"
#include "services/IniFile.h"
#include "session/CToolBarLayout.h"
#include "support/DialogAnswer.h"
#include "ui/editor/TFrameChangeModel.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/main/TFormMain.h"

using namespace ConfigurationTest;

namespace {
namespace RL = CRegistersLogicController;
// An upper limit in milliseconds. qWaitFor returns as soon as its condition holds, so the full
// minute is spent only when something fails.
constexpr int kTimeoutMs = 60000;
// Position of the convert-model action in the list that UsageCounters returns.
constexpr int kUsageConvertModel = 19;

// Gives an empty text when the file cannot be opened. The caller finds out by asserting on the
// content.
QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Replaces the whole file. Writing nothing counts as a failure too, so an empty text gives false.
bool WriteText(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) > 0;
}

// Drives a real main window. OpenOffline loads the descriptions and opens a configuration, an
// armed answer works the pop-up, btnChangeModelClick converts, and BuiltScreen gives the screen
// shown afterwards. Folders, factory, current device and values are static, so what a test sets
// here has to be undone in TearDown.
class ChangeModelInMainWindowTest : public ConfigurationFixture
{
protected:
    void SetUp() override
    {
        ConfigurationFixture::SetUp();
        // The folder of user data need not exist yet, and the preferences can be written only into
        // an existing one.
        QDir().mkpath(CConfigurationController::GetUserDataFolder());
        IniFile ini(CConfigurationController::GetPreferencesFileName());
        ini.WriteInteger(QStringLiteral("PREFERENCES"), QStringLiteral("MESSAGECLOUD"),
                         1); // no first-run notice
        ASSERT_TRUE(ini.UpdateFile());
        (void)Catalogue();
        // Gives the main window the means to make a configuration screen. TearDown takes the
        // factory away again.
        TFrameConfigurationScreen::RegisterFactory();
        // The tables shipped beside the program (the tests run from another folder).
        TFrameChangeModel::SetConversionFolder(QStringLiteral(ORVALIS_SHIPPED_DESCRIPTORS "/../conversion"));
    }

    // Pending answers go first, so that none waits for a dialog of a later test. Then the window
    // goes, then the line it may have used, then the static settings. The base fixture comes last
    // because its SetUp ran first.
    void TearDown() override
    {
        TestSupport::CancelDialogAnswers();
        m_form.reset();
        CCommunicationController::CloseTcp();
        // The link was started on m_simulator, which is declared after m_link and so destroyed
        // before it. Resetting the link here ends it while the simulator still exists.
        m_link.reset();
        TScreenFrames::SetConfigurationFactory({});
        CDeviceDescriptionController::SetDescriptorsFolder(QString());
        TFrameChangeModel::SetConversionFolder(QString());
        RestoreShippedCatalogue();
        ConfigurationFixture::TearDown();
    }

    /// A main window that loaded the descriptions of the folder, showing the offline configuration of
    /// the product (its defaults, then the given values) with its list pages built.
    TFrameConfigurationScreen* OpenOffline(const QString& folder, const QString& product,
                                           const QList<std::pair<const char*, int64_t>>& values)
    {
        // Set before the window is made, because the window loads its descriptions from this
        // folder.
        CDeviceDescriptionController::SetDescriptorsFolder(folder);
        m_form = std::make_unique<TFormMain>();
        m_form->show();
        // qWaitFor keeps the event loop running while it waits. ADD_FAILURE with a null return
        // takes the place of ASSERT, which GoogleTest allows only in functions returning void, so
        // callers have to check the pointer.
        if (!QTest::qWaitFor([this] { return m_form->IsDescriptionsLoaded(); }, kTimeoutMs)) {
            ADD_FAILURE() << "the descriptions were not loaded";
            return nullptr;
        }
        std::shared_ptr<Device> device;
        const SharedList<Device> loadedList = CDescriptionsController::GetDeviceList();
        // Takes the first description with the product's name. When a folder holds two firmware
        // versions of it, the order of the loaded list decides, so such a test has to check which
        // version it got.
        for (const auto& loaded : std::as_const(*loadedList)) {
            if (loaded->GetAbout().GetProductName() == product && !device) {
                device = loaded;
            }
        }
        if (!device ||
            CConfigurationController::SetCurrentDevice(*device) != CConfigurationController::kConfigOk) {
            ADD_FAILURE() << "no description of " << product.toStdString();
            return nullptr;
        }
        // The defaults come first and the test's values after them, or the defaults would
        // overwrite what the test set.
        FillDefaults(*device);
        for (const auto& [name, value] : values) {
            RL::SetValue(QLatin1String(name), value);
        }
        // The window keeps a device of its own beside the current one of CConfigurationController,
        // so both are set to the same device before the screen is shown.
        m_form->SetCurrentDeviceCopy(*device);
        m_form->ShowConfigurationScreen(false, true, 0, QString());
        return BuiltScreen();
    }

    /// The configuration screen the main window shows, once its list pages are built.
    TFrameConfigurationScreen* BuiltScreen()
    {
        // The cast gives null both when there is no screen and when the screen is of another type,
        // so one check covers the two cases.
        auto* screen = dynamic_cast<TFrameConfigurationScreen*>(m_form->ConfigurationScreen());
        if (screen == nullptr ||
            !QTest::qWaitFor([screen] { return screen->AreListPagesBuilt(); }, kTimeoutMs)) {
            ADD_FAILURE() << "the configuration screen was not built";
            return nullptr;
        }
        return screen;
    }

    /// Arms the answer to the conversion pop-up: the Q40M12 family chosen, Apply pressed.
    static std::shared_ptr<const TestSupport::DialogAnswer> ChooseTheConversionFamily()
    {
        // Has to be armed before btnChangeModelClick, because the pop-up opens and is answered
        // inside that call. The tests expect the answer to be finished as soon as the click
        // returns.
        return TestSupport::AnswerNextDialog({TestSupport::Inspect([](QWidget* host) {
                                                  auto* frame = host->findChild<TFrameChangeModel*>();
                                                  ASSERT_NE(frame, nullptr);
                                                  // QComboBox sends no activated signal when its index
                                                  // is set from code, so the click handler is called
                                                  // directly afterwards, as a user's choice would do.
                                                  frame->cbSelectFamily->setCurrentIndex(1);
                                                  frame->cbSelectFamilyClick();
                                              }),
                                              TestSupport::Press(QStringLiteral("btnApply"))});
    }

    // Gives the text a user would read for the register, or an empty text when no shown row has
    // it.
    static QString ShownText(TFrameConfigurationScreen& screen, const QString& registerId)
    {
        QString shown;
        ForEachShownRow(screen, [&](const TFrameRegisterList& row) {
            // The first text that is not empty wins, so further rows of the same register do not
            // replace it.
            if (row.registerId == registerId && shown.isEmpty()) {
                // isVisibleTo asks whether the combo box would show if its row did. That picks the
                // right editor even for a row on a page that is not in front.
                shown = row.cbbTeste->isVisibleTo(&row) ? row.cbbTeste->currentText() : row.edtValue->text();
            }
        });
        return shown;
    }

    std::unique_ptr<TFormMain> m_form;
    // Stays null in the tests that convert offline and send nothing.
    std::unique_ptr<SimLink> m_link;
    DeviceSimulator m_simulator{1};
};

// Follows one conversion from the KC480 to the Q40M12 through all it has to change: the usage
// counter, the current device, the window's copy of it, the screen and the value shown there.
TEST_F(ChangeModelInMainWindowTest, ConvertedConfigurationOpensShowingTheConvertedValues)
{
    TFrameConfigurationScreen* before =
        OpenOffline(ShippedFolder(), QStringLiteral("KC480"), {{"HR_INPUT_TYPE", 6}});
    ASSERT_NE(before, nullptr);
    // QPointer turns null when its object is deleted, so the test can ask whether the old screen
    // is gone without touching a dangling pointer.
    const QPointer<TFrameConfigurationScreen> old(before);
    // Read before the click, because the counter need not start at 0.
    const uint16_t usageBefore = m_form->UsageCounters()[kUsageConvertModel];
    auto answer = ChooseTheConversionFamily();
    m_form->btnChangeModelClick();
    EXPECT_TRUE(answer->Finished());

    EXPECT_EQ(m_form->UsageCounters()[kUsageConvertModel], usageBefore + 1);
    EXPECT_EQ(CConfigurationController::GetCurrentDevice().GetAbout().GetProductName(),
              QStringLiteral("Q40M12"));
    // The window's copy has to follow the controller's current device, or the two would name
    // different models.
    EXPECT_EQ(m_form->CurrentDeviceCopy().GetAbout().GetProductName(), QStringLiteral("Q40M12"));
    QTest::qWait(0); // the replaced screen goes after the event that replaced it
    EXPECT_TRUE(old.isNull());
    // The screen is fetched again, as the pointer in before belongs to the replaced one.
    TFrameConfigurationScreen* screen = BuiltScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->IsOffline());
    // The text comes from the row on the screen, so this checks both that the type set as 6 on the
    // KC480 was carried over and that the new screen names it correctly.
    EXPECT_EQ(ShownText(*screen, QStringLiteral("HR_INPUT_TYPE")), QStringLiteral("Pt100"));
    EXPECT_TRUE(screen->GetValuesChanged()) << "the converted configuration is saved or sent nowhere yet";
}

// What the Q40M12 cannot hold as the KC480 held it is told once the converted configuration is on the
// screen: a set value with no register to go to, a value none of its options has, one outside its
// limits. Values left at their defaults (the seven programs here) lose nothing and are not listed.
TEST_F(ChangeModelInMainWindowTest, ValuesTheNewModelDoesNotTakeAreToldOnceItIsOnTheScreen)
{
    // One value for each kind of loss: 4 is no option of OUT1 on the new model, OUT3 has no
    // register to go to, and 0 lies outside the limits of PB.
    ASSERT_NE(OpenOffline(ShippedFolder(), QStringLiteral("KC480"),
                          {{"HR_OUT1_FUNC", 4}, {"HR_OUT3_FUNC", 5}, {"HR_PB", 0}}),
              nullptr);
    UseEnglish(); // after the window, which takes the language of the preferences
    // One click opens two dialogs, the pop-up and then the notice, so both answers are armed
    // before it.
    auto choose = ChooseTheConversionFamily();
    QString notice;
    auto told = TestSupport::AnswerNextDialog(
        {TestSupport::ReadMessage(&notice), TestSupport::Press(QStringLiteral("ButtonPositive"))});
    m_form->btnChangeModelClick();
    EXPECT_TRUE(choose->Finished());
    EXPECT_TRUE(told->Finished());
    EXPECT_EQ(CConfigurationController::GetCurrentDevice().GetAbout().GetProductName(),
              QStringLiteral("Q40M12"));
    const QStringList lines = notice.split(QLatin1Char('\n'));
    // One heading and three values. The count also proves that no value left at its default is
    // listed, and at(0) below needs a line to exist.
    ASSERT_EQ(lines.size(), 4) << notice.toStdString();
    EXPECT_EQ(lines.at(0), QStringLiteral("The configuration was converted to the Q40M12, but these values "
                                          "are not held as they were:"));
    // value(0) gives an empty text when no line matches, so a missing line fails the expectations
    // below instead of ending the program. Searching by content also leaves the order of the lines
    // free.
    const QString out3 = lines.filter(QStringLiteral("(OUT3) = ")).value(0);
    EXPECT_TRUE(out3.startsWith(QStringLiteral("• \"Output 3 function\" (OUT3) = "))) << notice.toStdString();
    EXPECT_TRUE(
        out3.endsWith(QStringLiteral(": the new model has no such register. The value is not carried over.")))
        << notice.toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("(OUT1): the value 4 is none of its options.")).size() == 1)
        << notice.toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("(PB): the value "))
                    .value(0)
                    .contains(QStringLiteral("is outside its limits.")))
        << notice.toStdString();
    TestSupport::CancelDialogAnswers();
}

// The variant's defaults replace the user's values once the user agreed; the configuration then counts
// as changed, so that leaving it asks to save or send.
TEST_F(ChangeModelInMainWindowTest, AVariantConversionIsConfirmedAndLeavingItAsks)
{
    // Both values have to change: HR_HTYP from 0 to 1 for the other variant, and HR_SP from 777 to
    // the default of 250.
    ASSERT_NE(OpenOffline(ShippedFolder(), QStringLiteral("KC480"), {{"HR_HTYP", 0}, {"HR_SP", 777}}),
              nullptr);
    // No family is chosen here, so Apply takes what the pop-up has preselected, and a second
    // dialog asks before the values are replaced.
    auto applied = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("btnApply"))});
    auto confirmed = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    m_form->btnChangeModelClick();
    EXPECT_TRUE(applied->Finished());
    EXPECT_TRUE(confirmed->Finished());
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_HTYP")), 1);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_SP")), 250);
    TFrameConfigurationScreen* screen = BuiltScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->GetValuesChanged());

    QString asked;
    // Closing the window picks neither save nor send. The dialog's name is copied while it is
    // open, because it can no longer be asked after the answer has closed it.
    auto stay = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([&asked](QWidget* dialog) { asked = dialog->objectName(); }),
         TestSupport::CloseWindow()});
    screen->FrameExit();
    EXPECT_TRUE(stay->Finished());
    EXPECT_EQ(asked.toStdString(), "TFSaveOrSend");
    // FrameExit returns in either case, and this flag tells that the user chose to stay.
    EXPECT_TRUE(screen->GetExitCancelled());
}

// Cancel must leave no trace. Comparing the screen's pointer shows that the window still has the
// same screen and not a rebuilt one with equal content.
TEST_F(ChangeModelInMainWindowTest, CancelKeepsTheOpenConfiguration)
{
    TFrameConfigurationScreen* before =
        OpenOffline(ShippedFolder(), QStringLiteral("KC480"), {{"HR_SP", 321}});
    ASSERT_NE(before, nullptr);
    auto answer = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("btnCancel"))});
    m_form->btnChangeModelClick();
    EXPECT_TRUE(answer->Finished());
    EXPECT_EQ(m_form->ConfigurationScreen(), before);
    EXPECT_EQ(CConfigurationController::GetCurrentDevice().GetAbout().GetProductName(),
              QStringLiteral("KC480"));
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_SP")), 321);
}

TEST_F(ChangeModelInMainWindowTest, NewestFirmwareIsShownChosenAndKeepsTheCurrentVariant)
{
    // The Q40M12 in two firmware versions, both with two variants told by the radio power register;
    // the configuration is of the older one in its second variant.
    const QString kdd = ReadText(ShippedFolder() + QStringLiteral("/Q40M12.kdd"));
    QString kid = ReadText(ShippedFolder() + QStringLiteral("/Q40M12.kid"));
    // replace does nothing when there is no match, so the empty element is required first.
    // Otherwise the variants would be missing without notice.
    ASSERT_TRUE(kid.contains(QStringLiteral("<PAS></PAS>")));
    // The first call fills %1 and %2, the description landing in both of its elements, and the
    // second fills %3. A variant is recognised by HR_BLE_POWER holding its value.
    const auto variant = [](const char* code, const char* description, int value) {
        return QStringLiteral(
                   "<Variant><Information><Identification>%1</Identification><Description>%2</Description>"
                   "<Descriptionfull>%2</Descriptionfull><HardwareTypeAddress>HR_BLE_POWER"
                   "</HardwareTypeAddress><HardwareTypeValue>%3</HardwareTypeValue></Information>"
                   "<HiddenRegisters></HiddenRegisters><Screens></Screens></Variant>")
            .arg(QLatin1String(code), QLatin1String(description))
            .arg(value);
    };
    kid.replace(QStringLiteral("<PAS></PAS>"),
                QStringLiteral("<PAS>") + variant("Q40M12-L", "Q40M12 low power", 0) +
                    variant("Q40M12-H", "Q40M12 high power", 1) + QStringLiteral("</PAS>"));
    const QString folder = m_folder.filePath(QStringLiteral("descriptors"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString older = QStringLiteral("<FirmwareVersion>105</FirmwareVersion>");
    const QString olderInterface = QStringLiteral("<DeviceFirmwareVersion>105</DeviceFirmwareVersion>");
    // Checked for the same reason as the empty element: without these texts the second pair of
    // files would stay at version 105 like the first.
    ASSERT_TRUE(kdd.contains(older) && kid.contains(olderInterface));
    ASSERT_TRUE(WriteText(folder + QStringLiteral("/Q40M12.kdd"), kdd));
    ASSERT_TRUE(WriteText(folder + QStringLiteral("/Q40M12.kid"), kid));
    // replace changes the string it is called on, so it works on a copy and the text of version
    // 105 stays as it is.
    ASSERT_TRUE(
        WriteText(folder + QStringLiteral("/Q40M12_115.kdd"),
                  QString(kdd).replace(older, QStringLiteral("<FirmwareVersion>115</FirmwareVersion>"))));
    ASSERT_TRUE(
        WriteText(folder + QStringLiteral("/Q40M12_115.kid"),
                  QString(kid).replace(
                      olderInterface, QStringLiteral("<DeviceFirmwareVersion>115</DeviceFirmwareVersion>"))));

    // HR_BLE_POWER 1 makes this the high power variant, and 321 is a value of the user's whose
    // fate is checked at the end.
    TFrameConfigurationScreen* before =
        OpenOffline(folder, QStringLiteral("Q40M12"), {{"HR_BLE_POWER", 1}, {"HR_SP", 321}});
    ASSERT_NE(before, nullptr);
    // OpenOffline takes the first description of the product, so the test makes sure that it got
    // the older firmware before it expects a newer one.
    ASSERT_EQ(CConfigurationController::GetCurrentDevice().GetIdentification().GetFirmwareVersion(), 105);
    ASSERT_TRUE(m_form->IsNewerFirmwareAvailable());
    ASSERT_TRUE(m_form->VisibleToolBarPanels().contains(QStringLiteral("pnlBtnChangeModel")));

    // The message's answer is armed ahead of the pop-up's, the other way round than in the variant
    // test above.
    auto confirmed = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    QStringList offered;
    // The list is read while the pop-up is open and before Apply is pressed. Row 0 must already be
    // selected, since nothing here chooses a row. A failing ASSERT leaves just this lambda, not
    // the test.
    auto applied = TestSupport::AnswerNextDialog({TestSupport::Inspect([&offered](QWidget* host) {
                                                      auto* frame = host->findChild<TFrameChangeModel*>();
                                                      ASSERT_NE(frame, nullptr);
                                                      for (int i = 0; i < frame->lsbNewModel->count(); ++i) {
                                                          offered << frame->lsbNewModel->item(i)->text();
                                                      }
                                                      EXPECT_EQ(frame->lsbNewModel->currentRow(), 0);
                                                  }),
                                                  TestSupport::Press(QStringLiteral("btnApply"))});
    m_form->btnChangeModelClick();
    EXPECT_TRUE(confirmed->Finished());
    EXPECT_TRUE(applied->Finished());
    // One of the two variants is offered. The low power one is missing because the configuration
    // holds HR_BLE_POWER 1.
    EXPECT_EQ(offered, QStringList{QStringLiteral("Q40M12-H - Q40M12 high power")});
    EXPECT_EQ(CConfigurationController::GetCurrentDevice().GetIdentification().GetFirmwareVersion(), 115);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_BLE_POWER")), 1);
    // The user's 321 survives the change of firmware, whereas in the variant test the defaults
    // replace the values.
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_SP")), 321);
    ASSERT_NE(BuiltScreen(), nullptr);
    EXPECT_FALSE(m_form->IsNewerFirmwareAvailable()); // the newest is open now
}
} // namespace

namespace {
// One way of leaving the screen. It decides which button is clicked and which state is expected at
// the end.
struct TLeaveAfterSendCase
{
    const char* name;
    bool home; ///< Home, else Back
};

void PrintTo(const TLeaveAfterSendCase& row, std::ostream* out) { *out << row.name; }
const TLeaveAfterSendCase kLeaveAfterSendCases[] = {{"Home", true}, {"Back", false}};

// Adds a parameter to the plain fixture, so the TEST_P test can use its helpers while the TEST_F
// tests above run without a parameter.
class ConvertedLeaveSendTest : public ChangeModelInMainWindowTest,
                               public ::testing::WithParamInterface<TLeaveAfterSendCase>
{
};
} // namespace

// A converted configuration exists nowhere but on the screen: "Send" in the leave question looks for the
// device, and once the device took the values the user is where Home or Back was going.
TEST_P(ConvertedLeaveSendTest, SendInTheLeaveQuestionGoesWhereTheUserWasGoing)
{
    const auto kc480 = CatalogueDevice(QStringLiteral("KC480"));
    ASSERT_TRUE(kc480);
    DescriptionDevice::TOptions options;
    options.password = DescriptionDevice::DefaultPassword();
    DescriptionDevice::TServedDevice served;
    QString error;
    // The simulated device is built from the same KC480 description that the configuration is
    // opened with, so the registers sent are ones the device has.
    ASSERT_TRUE(DescriptionDevice::Build(*kc480, options, &served, &error)) << error.toStdString();
    DescriptionDevice::Serve(m_simulator, served);
    m_link = SimLink::Start(m_simulator, SimLink::Medium::ModbusTcp, 0, &error);
    ASSERT_TRUE(m_link) << error.toStdString();

    ASSERT_NE(OpenOffline(ShippedFolder(), QStringLiteral("KC480"), {{"HR_HTYP", 0}, {"HR_SP", 777}}),
              nullptr);
    UseLine(*m_link, SimLink::Medium::ModbusTcp);
    CConfigurationController::SetAutoSave(0);
    // Read before the conversion replaces the screen, because Back has to lead to this state in
    // the end.
    const int cameFrom = m_form->PreviousScreenState();
    auto applied = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("btnApply"))});
    auto confirmed = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    m_form->btnChangeModelClick();
    ASSERT_TRUE(applied->Finished());
    ASSERT_TRUE(confirmed->Finished());
    TFrameConfigurationScreen* screen = BuiltScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->IsOffline());

    // The leave question opens inside the click on Home or Back, so its answer is armed first.
    // Send delays the leaving: the window goes to the scan and has to remember where the user was
    // heading.
    auto send = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("btnSend"))});
    if (GetParam().home) {
        m_form->btnHomeClick();
    } else {
        m_form->btnBackClick();
    }
    ASSERT_TRUE(send->Finished());
    ASSERT_EQ(m_form->ScreenState(), CToolBarLayout::kStateScan) << "the send looks for the device first";

    // The scan in send mode found the device: its description is current.
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(*kc480), CConfigurationController::kConfigOk);
    // Drops the requests received so far, so the writes checked below come from this send.
    m_simulator.ClearRequests();
    auto written = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    // Called directly in place of a running scan, with the found device already made current. The
    // dialog it opens is answered by the answer armed just before.
    m_form->CheckFoundDeviceForSend();
    ASSERT_TRUE(written->Finished());
    EXPECT_FALSE(m_simulator.Writes().isEmpty());
    // The screen may be left some time after the call has returned, so the state is waited for
    // instead of read once.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return m_form->ScreenState() != CToolBarLayout::kStateConfiguration; }, kTimeoutMs))
        << "the screen stayed after the send";
    // Home ends in the home state, and Back in the state noted before the conversion, not in the
    // scan the send passed through.
    EXPECT_EQ(m_form->ScreenState(), GetParam().home ? CToolBarLayout::kStateHome : cameFrom);
}

// Names the two runs Home and Back in the test output instead of numbering them.
INSTANTIATE_TEST_SUITE_P(Leaves, ConvertedLeaveSendTest, ::testing::ValuesIn(kLeaveAfterSendCases),
                         [](const auto& row) { return std::string(row.param.name); });
