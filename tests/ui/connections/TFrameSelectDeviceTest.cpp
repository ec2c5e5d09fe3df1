// The model selection screen in the main window: tiles, variants, search, and the offline build that
// opens the configuration screen without a device.

#include "ui/connections/TFrameSelectDevice.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

#include "ConnectionsFixture.h"
#include "model/CRegisterValueCache.h"
#include "services/CTranslationController.h"
#include "services/IniFile.h"
#include "services/MemoryPasswordStore.h"
#include "support/DialogAnswer.h"
#include "ui/main/TFormMain.h"
#include "ui/tools/TFExternalModules.h"

using namespace ConnectionsFixture;
namespace RL = CRegistersLogicController;

namespace {
// Takes the real main window from the choice of a tile to a built offline configuration, with four
// invented descriptions in place of the shipped ones. SetUp installs the loaders, opens the
// window, waits for its descriptions and enters the selection screen. A test then picks a tile or
// variant, queues answers for the dialogs it expects and presses the main window's select button.
// The result is read from the screen state and the register value cache, where NoValue shows that
// nothing was built. Configuration, catalogue, screen factory and cache are static, so TearDown
// puts them back for the next test.
constexpr int kSelectDevice = 2;
constexpr int kConfiguration = 4;

// HR_SETPOINT has a default, 250, that no variant touches. The other two registers start at 0, so
// a different number there after a build can only have come from the chosen variant.
TModel Controller()
{
    TModel m;
    m.identifier = 10;
    m.product = QStringLiteral("K10");
    m.commercial = QStringLiteral("K10 Controller");
    m.registers = {Physical(QStringLiteral("HR_SETPOINT"), 1, QStringLiteral("250")),
                   Physical(QStringLiteral("HR_HW_SET_LO"), 2, QStringLiteral("0")),
                   Physical(QStringLiteral("HR_HW_SET_HI"), 3, QStringLiteral("0"))};
    return m;
}

// The compatible entry is the identifier of IoModule(), 200, so the two must change together. The
// 7 in HR_RACK is the mark by which the tests see that this model was built.
TModel RackController()
{
    TModel m;
    m.identifier = 40;
    m.product = QStringLiteral("K40");
    m.commercial = QStringLiteral("K40 Rack");
    m.registers = {Physical(QStringLiteral("HR_RACK"), 1, QStringLiteral("7"))};
    m.rackRows = 4;
    m.rackColumns = 2;
    m.compatible = {QStringLiteral("200")};
    return m;
}

// Cannot be built, because of the 1.5 in HR_BAD. HR_OK stands before it and is valid by itself, so
// a build that stored values as it went along would leave a 1 behind for the failure test to find.
TModel Broken()
{
    TModel m;
    m.identifier = 60;
    m.product = QStringLiteral("K60");
    m.commercial = QStringLiteral("K60 Logger");
    m.tag = QStringLiteral("K60"); // as the shipped descriptions tag their models
    m.registers = {Physical(QStringLiteral("HR_OK"), 1, QStringLiteral("1")),
                   Physical(QStringLiteral("HR_BAD"), 2, QStringLiteral("1.5"))};
    return m;
}

// Lies in the catalogue like the others but gets no tile; it is offered in the modules window of
// the K40 instead. Its default, 5, shows after a build that the placed module's registers were
// loaded too.
TModel IoModule()
{
    TModel m;
    m.identifier = 200;
    m.product = QStringLiteral("IO8");
    m.commercial = QStringLiteral("IO8 module");
    m.moduleType = QStringLiteral("3");
    m.moduleSize = QStringLiteral("1");
    m.registers = {Physical(QStringLiteral("HR_IN"), 4, QStringLiteral("5"))};
    return m;
}

// GoogleTest makes a new fixture object for each test, so the window and the folder are fresh each
// time and only static state can carry over.
class TFrameSelectDeviceTest : public ::testing::Test
{
protected:
    // The order matters: the roots point into the temporary folder before the preferences file
    // name is asked for, and the preferences are on disk before the main window is made.
    void SetUp() override
    {
        CConfigurationController::ResetState();
        CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
        CConfigurationController::SetDataRoot(m_folder.path() + QStringLiteral("/appdata"));
        CConfigurationController::SetDocumentsRoot(m_folder.path() + QStringLiteral("/documents"));
        QDir().mkpath(CConfigurationController::GetUserDataFolder());
        IniFile ini(CConfigurationController::GetPreferencesFileName());
        ini.WriteInteger(QStringLiteral("PREFERENCES"), QStringLiteral("MESSAGECLOUD"), 1);
        ini.WriteInteger(QStringLiteral("PREFERENCES"), QStringLiteral("LANGUAGE"), 1);
        ASSERT_TRUE(ini.UpdateFile());
        RL::ClearValues();
        m_devices = {Model(Controller()), Model(RackController()), Model(Broken()), Model(IoModule())};
        // Both K10 variants give one number for HR_HW_SET_HI, and it may be wider than a register:
        // 65538 is 1 * 65536 + 2 and does not fit in 16 bits. A build spreads the number over the
        // HI and LO registers, which is why the offline test finds the 3 of PA-2 as LO 3 and HI 0.
        const QList<std::shared_ptr<InterfaceStructure>> interfaces = {
            Interface(Controller(),
                      {{"PA-1", "Analog", "HR_HW_SET_HI", "65538"}, {"PA-2", "Relay", "HR_HW_SET_HI", "3"}}),
            Interface(RackController(), {}, QStringLiteral("4")), Interface(Broken()), Interface(IoModule())};
        // The loaders capture lists by value, so they hold their own references and need neither
        // the locals of this function nor the fixture when they are called later.
        const QList<std::shared_ptr<Device>> devices = m_devices;
        CDescriptionsController::SetDeviceLoader([devices] {
            auto list = MakeSharedList<Device>();
            list->append(devices);
            return list;
        });
        CDescriptionsController::SetInterfaceLoader([interfaces] {
            auto list = MakeSharedList<InterfaceStructure>();
            list->append(interfaces);
            return list;
        });
        // Must come before the selection screen is opened, as the form gets that screen from the
        // registered factory.
        TFrameSelectDevice::RegisterScreen();
        m_form = std::make_unique<TFormMain>();
        m_form->show();
        // The wait keeps the event loop running while the descriptions load. The selection is
        // opened only after it, so the tiles are there when the tests look for them.
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_form->IsDescriptionsLoaded(); }, 30000));
        // The test program does not lie beside the shipped texts.
        CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
        m_form->btnCreateConfigurationClick();
        ASSERT_EQ(m_form->ScreenState(), kSelectDevice);
        // The cast gives null for a screen of another class, so the assertion below also shows
        // that the registered screen is the one in use.
        m_screen = dynamic_cast<TFrameSelectDevice*>(m_form->SelectDeviceScreen());
        ASSERT_NE(m_screen, nullptr);
    }

    // The form goes first, while the loaders and folders it was built on are still in place.
    // Answers that a failed test left queued are cancelled, or they could answer a dialog of the
    // next test.
    void TearDown() override
    {
        m_form.reset();
        TestSupport::CancelDialogAnswers();
        TScreenFrames::SetFactory(kSelectDevice, {});
        ResetCatalogue();
        RL::ClearValues();
        CConfigurationController::SetDataRoot({});
        CConfigurationController::SetDocumentsRoot({});
        CConfigurationController::ResetState();
    }

    // Searches the whole main window and not the selection screen, so it can also be asked once
    // the configuration screen is open.
    QString Caption() const { return m_form->findChild<QLabel*>(QStringLiteral("lbSelectDevice"))->text(); }

    // isHidden() tells whether the tile itself was hidden; isVisible() would also be false when a
    // parent is not shown. The names keep the order of ModelTiles(), and the tests compare that
    // order too.
    QStringList TileNames(bool visibleOnly) const
    {
        QStringList names;
        for (const TFrameDeviceImage* tile : m_screen->ModelTiles()) {
            if (!visibleOnly || !tile->isHidden()) {
                names << tile->pnlDevice->text();
            }
        }
        return names;
    }

    // Compares the exact title and gives null when no tile has it.
    TFrameDeviceImage* Tile(const QString& name) const
    {
        for (TFrameDeviceImage* tile : m_screen->ModelTiles()) {
            if (tile->pnlDevice->text() == name) {
                return tile;
            }
        }
        return nullptr;
    }

    // Declared first and so destroyed last: the folder outlives the other members.
    QTemporaryDir m_folder;
    QList<std::shared_ptr<Device>> m_devices;
    std::unique_ptr<TFormMain> m_form;
    // Not owned. The main window releases the screen after a configuration has opened; from then
    // on this pointer is stale and the form has to be asked for its current screen.
    TFrameSelectDevice* m_screen = nullptr;
};
} // namespace

// Nothing has been pressed when the first checks run, so the choice of K10 and of its first
// variant is the screen's own. Variants count from 0: SelectVariant(1) gives PA-2, and an entry
// joins the variant's two texts with a dash.
TEST_F(TFrameSelectDeviceTest, OneTilePerModelAndTheFirstIsChosen)
{
    EXPECT_EQ(TileNames(false), (QStringList{"K10", "K40", "K60"})) << "the module gets no tile";
    EXPECT_TRUE(m_screen->ModelTiles().front()->IsSelected());
    EXPECT_EQ(CConfigurationController::GetCurrentDevice().GetIdentification().GetDeviceIdentifier(), 10);
    EXPECT_EQ(m_screen->VariantItems(), (QStringList{"PA-1 - Analog", "PA-2 - Relay"}));
    EXPECT_EQ(Caption(), QStringLiteral("PA-1 - Analog"));
    m_screen->SelectVariant(1);
    EXPECT_EQ(Caption(), QStringLiteral("PA-2 - Relay"));
    EXPECT_EQ(m_screen->TitleText(), QStringLiteral("PA-2 - Relay"));
}

// isVisibleTo() asks whether a widget would be seen if the given ancestor were shown, so the
// checks do not depend on the state of the window. The tag of K60 equals its title and is hidden,
// while the tag of K10 differs from its title and is shown.
TEST_F(TFrameSelectDeviceTest, ATileNamesItsModelOnceAndAModelWithoutVariantsShowsNoEmptyList)
{
    // A tag that only repeats the title (or is the blank of a description without one) is not shown.
    EXPECT_TRUE(Tile(QStringLiteral("K10"))->pnlTagName->isVisibleTo(Tile(QStringLiteral("K10"))));
    EXPECT_EQ(Tile(QStringLiteral("K10"))->pnlTagName->text(), QStringLiteral("TAG"));
    EXPECT_FALSE(Tile(QStringLiteral("K60"))->pnlTagName->isVisibleTo(Tile(QStringLiteral("K60"))));

    auto* models = m_screen->findChild<QWidget*>(QStringLiteral("pnlModel"));
    ASSERT_NE(models, nullptr);
    EXPECT_TRUE(models->isVisibleTo(m_screen));
    // Going to K60 and back to K10 shows that the panel follows each choice: hidden for no
    // variants, shown again for two.
    m_screen->SelectTile(Tile(QStringLiteral("K60")));
    EXPECT_TRUE(m_screen->VariantItems().isEmpty());
    EXPECT_FALSE(models->isVisibleTo(m_screen)) << "an empty list of variants under its caption";
    m_screen->SelectTile(Tile(QStringLiteral("K10")));
    EXPECT_TRUE(models->isVisibleTo(m_screen));
}

// Sends a mouse click instead of calling SelectTile(), and checks without waiting, so the change
// has to be complete when the click returns.
TEST_F(TFrameSelectDeviceTest, PressingATileChangesTheModelAtOnce)
{
    TFrameDeviceImage* tile = Tile(QStringLiteral("K60"));
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton);
    EXPECT_TRUE(tile->IsSelected());
    EXPECT_FALSE(m_screen->ModelTiles().front()->IsSelected());
    EXPECT_EQ(CConfigurationController::GetCurrentDevice().GetIdentification().GetDeviceIdentifier(), 60);
    EXPECT_EQ(Caption(), QStringLiteral("K60")) << "no variants: the model's name";
}

TEST_F(TFrameSelectDeviceTest, TheSearchBoxNarrowsTheTilesAfterAPause)
{
    // The title K40 does not contain this word, so the search has to look at more than the titles.
    m_screen->edtSearchChange(QStringLiteral("ramps"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return TileNames(true) == QStringList{"K40"}; }, 10000));
    // K10 was selected until now and has been filtered out, so the selection has to move to a tile
    // that is still shown.
    EXPECT_TRUE(Tile(QStringLiteral("K40"))->IsSelected());
    m_screen->edtSearchChange(QString());
    ASSERT_TRUE(QTest::qWaitFor([this] { return TileNames(true).size() == 3; }, 10000));
}

// Variant 1 replaces the defaults of 0 in the two HR_HW_SET registers. HR_SETPOINT is checked as
// value and as read value, because the build has to fill both with no device to read from.
TEST_F(TFrameSelectDeviceTest, AModelChosenWithoutADeviceOpensItsOfflineConfiguration)
{
    m_screen->SelectVariant(1);
    m_form->btnSelectNewDeviceClick();
    EXPECT_EQ(m_form->ScreenState(), kConfiguration);
    ASSERT_NE(m_form->ConfigurationScreen(), nullptr);
    EXPECT_EQ(m_form->ConfigurationScreen()->objectName(), QStringLiteral("TFrameConfigurationScreen"));
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_SETPOINT")), 250);
    EXPECT_EQ(RL::GetReadValue(QStringLiteral("HR_SETPOINT")), 250);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_HW_SET_LO")), 3);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_HW_SET_HI")), 0);
    EXPECT_EQ(Caption(), QStringLiteral("PA-2 - Relay"));
    // The selection screen is released once the click has returned; Back makes a new one.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_form->SelectDeviceScreen() == nullptr; }, 10000));
    m_form->btnBackClick();
    EXPECT_EQ(m_form->ScreenState(), kSelectDevice);
    EXPECT_NE(dynamic_cast<TFrameSelectDevice*>(m_form->SelectDeviceScreen()), nullptr);
}

// The question opens and is answered inside the click, so its answer has to be queued before. No
// still builds the model: HR_RACK gets its 7.
TEST_F(TFrameSelectDeviceTest, ARackModelAnsweredNoIsBuiltWithAnEmptyRack)
{
    QTest::mouseClick(Tile(QStringLiteral("K40")), Qt::LeftButton);
    const auto answer = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonNegative"))});
    m_form->btnSelectNewDeviceClick();
    EXPECT_TRUE(answer->Finished());
    EXPECT_EQ(m_form->ScreenState(), kConfiguration);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_RACK")), 7);
}

// Two answers are queued and used in that order: the first says yes to the rack question, the
// second works in the modules window that follows.
TEST_F(TFrameSelectDeviceTest, ARackModelAnsweredYesBuildsWithTheModulesPlacedInTheModulesWindow)
{
    QTest::mouseClick(Tile(QStringLiteral("K40")), Qt::LeftButton);
    const auto question = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    QStringList offered;
    const auto window = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([&offered](QWidget* dialog) {
             // The steps of an answer run in order, so the module is placed before btnProceed is
             // pressed. A failed ASSERT leaves only this lambda; the checks after the click still
             // run.
             auto* modules = qobject_cast<TFExternalModules*>(dialog);
             ASSERT_NE(modules, nullptr);
             for (const STModuleInfo& entry : modules->ModuleList()) {
                 offered.append(entry.Name);
             }
             // List entry 1 is IO8, as entry 0 is the one that mid(1) skips below. It goes to
             // position 2, where GetModule(2) is expected to find identifier 200.
             modules->ChooseModule(2, 1);
         }),
         TestSupport::Press(QStringLiteral("btnProceed"))});
    m_form->btnSelectNewDeviceClick();
    EXPECT_TRUE(question->Finished());
    EXPECT_TRUE(window->Finished());
    EXPECT_EQ(window->DialogObjectName(), QStringLiteral("TFExternalModules"));
    EXPECT_EQ(offered.mid(1), QStringList({QStringLiteral("IO8")}));
    EXPECT_EQ(m_form->ScreenState(), kConfiguration);
    EXPECT_EQ(m_form->FormExternalModules()->Rack().GetModule(2).GetId(), 200u);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_RACK")), 7);
    // The module's HR_IN is kept under a name extended for the placed module, with the default of
    // 5 from IoModule().
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_IN_EXT_MOD_3")), 5);
}

// The modules window comes before the build, so cancelling leaves the cache as SetUp cleared it:
// HR_RACK has NoValue and not 7.
TEST_F(TFrameSelectDeviceTest, CancellingTheModulesWindowStaysOnTheSelection)
{
    QTest::mouseClick(Tile(QStringLiteral("K40")), Qt::LeftButton);
    const auto question = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    const auto window = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("btnCancel"))});
    m_form->btnSelectNewDeviceClick();
    EXPECT_TRUE(question->Finished());
    EXPECT_TRUE(window->Finished());
    EXPECT_EQ(window->DialogObjectName(), QStringLiteral("TFExternalModules"));
    EXPECT_EQ(m_form->ScreenState(), kSelectDevice);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_RACK")), RL::NoValue);
}

// Closing the question is a third outcome beside yes and no. It must not be taken for no, which
// would build the model with an empty rack.
TEST_F(TFrameSelectDeviceTest, ClosingTheRackQuestionStaysOnTheSelection)
{
    QTest::mouseClick(Tile(QStringLiteral("K40")), Qt::LeftButton);
    const auto answer = TestSupport::AnswerNextDialog({TestSupport::CloseWindow()});
    m_form->btnSelectNewDeviceClick();
    EXPECT_TRUE(answer->Found());
    EXPECT_EQ(m_form->ScreenState(), kSelectDevice);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_RACK")), RL::NoValue);
}

TEST_F(TFrameSelectDeviceTest, AFailedBuildIsReportedAndChangesNothing)
{
    QTest::mouseClick(Tile(QStringLiteral("K60")), Qt::LeftButton);
    QString message;
    const auto notice = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([&message](QWidget* dialog) {
             // The text is read as a property, so the test need not know the class of the label.
             // If there is no such label, the message stays empty and the check for 1.5 fails.
             if (auto* text = dialog->findChild<QWidget*>(QStringLiteral("LabelText"))) {
                 message = text->property("plainText").toString();
             }
         }),
         TestSupport::Press(QStringLiteral("ButtonPositive"))});
    m_form->btnSelectNewDeviceClick();
    EXPECT_TRUE(notice->Finished());
    EXPECT_TRUE(message.contains(QStringLiteral("1.5"))) << message.toStdString();
    EXPECT_EQ(m_form->ScreenState(), kSelectDevice);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_OK")), RL::NoValue);
}

// The descriptions of every module the model takes are gone: the user who asked to place modules is
// told that the rack stays empty, and the configuration opens with it.
TEST_F(TFrameSelectDeviceTest, ARackModelWhoseModulesHaveNoDescriptionTellsTheRackStaysEmpty)
{
    // The module's description is gone from the catalogue since the selection was shown.
    SetCatalogue(
        {m_devices.at(0), m_devices.at(1), m_devices.at(2)},
        {Interface(Controller()), Interface(RackController(), {}, QStringLiteral("4")), Interface(Broken())});
    // The tiles were made in SetUp, so the K40 can still be pressed although the catalogue has
    // been replaced since.
    QTest::mouseClick(Tile(QStringLiteral("K40")), Qt::LeftButton);
    const auto question =
        TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    QString message;
    const auto notice = TestSupport::AnswerNextDialog(
        {TestSupport::ReadMessage(&message), TestSupport::Press(QStringLiteral("ButtonPositive"))});
    m_form->btnSelectNewDeviceClick();
    EXPECT_TRUE(question->Finished());
    EXPECT_TRUE(notice->Finished()) << "nobody was told";
    EXPECT_EQ(message,
              QStringLiteral("The program has no description of the expansion modules this model takes, "
                             "so none can be placed. The configuration is made with an empty rack."))
        << message.toStdString();
    EXPECT_EQ(m_form->ScreenState(), kConfiguration);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_RACK")), 7);
}
