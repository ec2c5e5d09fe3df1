// The main window opening a device against the simulated device: the device read and shown on the
// configuration screen, the password asked in a password-rule country and refused, a read failure
// back on the scan screen with the message, and an opening without a device.

#include <QtWidgets/QPlainTextEdit>

#include "MainWindowFixture.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "services/CTranslationController.h"
#include "session/CDevicePassword.h"
#include "session/ServedDevice.h"
#include "ui/dialogs/TFormLog.h"

using namespace ServedDescription;

namespace {
/// The configuration screen as the main window sets it up.
class TConfigurationRecorder : public TRecordingFrame
{
public:
    // Takes the frame name of screen 4, the state the tests expect after a successful opening, and
    // keeps the arguments the window passed to the factory.
    TConfigurationRecorder(const QStringList& screens, bool offlineOpening)
        : TRecordingFrame(TScreenFrames::FrameName(4))
        , variantScreens(screens)
        , openedOffline(offlineOpening)
    {
    }

    // Only counts the call, so a test can tell that the window asked for the load exactly once.
    void LoadDevice() override { ++loads; }
    void SetPageEventsEnabled(bool enabled) override { pagesReady = enabled; }
    void SetHardwareVariantText(const QString& text) override { hardwareVariantText = text; }
    void SetOpenMode(int mode) override { openMode = mode; }

    QStringList variantScreens;
    bool openedOffline = false;
    int loads = 0;
    bool pagesReady = false;
    QString hardwareVariantText;
    // Starts at -1 so that a mode never set is not mistaken for mode 0, which some tests pass.
    int openMode = -1;
};

// Runs the real main window with the shipped descriptions but puts a TConfigurationRecorder in
// place of the configuration screen. The factory, the country provider and the descriptions folder
// are set through static functions and so hold beyond one test, which is why TearDown puts them
// back.
class TFormMainDeviceTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The window loads the shipped descriptions, as the program does.
        DescriptionDevice::InstallProgramReaders();
        CDeviceDescriptionController::SetDescriptorsFolder(ShippedFolder());
        // Empty functions take the place of a loader set earlier, so the lists come from the
        // shipped folder.
        CDescriptionsController::SetDeviceLoader({});
        CDescriptionsController::SetInterfaceLoader({});
        TScreenFrames::SetConfigurationFactory(
            [](TFormMain&, const QStringList& screens, bool offline) -> TScreenFrame* {
                // Handed over as a raw pointer; the tests fetch it again through Configuration()
                // and do not delete it.
                return new TConfigurationRecorder(screens, offline);
            });
        // With this country the opening asks for no password. Tests that need the password rules
        // switch to PT, GB or FR before they open the device.
        SetCountry(QStringLiteral("BR"));
    }

    void TearDown() override
    {
        TScreenFrames::SetConfigurationFactory({});
        CDevicePassword::SetCountryProvider({});
        MainWindowFixture::TearDown();
        CDeviceDescriptionController::SetDescriptorsFolder(QString());
    }

    static void SetCountry(const QString& code)
    {
        // The code is captured by value because the provider is called long after the argument has
        // gone.
        CDevicePassword::SetCountryProvider([code] { return code; });
    }

    /// A shown window on the scan screen with the served device current.
    TFormMain& OnScanScreen(const QString& productName)
    {
        TFormMain& form = Form();
        // Goes through the button's own handler, so the window reaches state 1 the way a user
        // brings it there.
        form.btnReadDeviceClick();
        EXPECT_EQ(form.ScreenState(), 1);
        // Kept in a local so that the list lives through the loop. Looping over the dereferenced
        // result of the call would leave the range pointing into a list already released.
        const SharedList<Device> devices = CDescriptionsController::GetDeviceList(); // a new list each call
        for (const auto& device : std::as_const(*devices)) {
            if (device->GetAbout().GetProductName() == productName) {
                EXPECT_EQ(CConfigurationController::SetCurrentDevice(*device),
                          CConfigurationController::kConfigOk);
                form.SetCurrentDeviceCopy(*device);
            }
        }
        // Emptied after the device is chosen and before the opening, so register values checked
        // later were not left by an earlier test.
        CRegistersLogicController::ClearValues();
        return form;
    }

    static TConfigurationRecorder* Configuration(TFormMain& form)
    {
        // Gives nullptr both when there is no configuration screen and when the screen is not the
        // recorder, so tests compare the result with nullptr before using it.
        return dynamic_cast<TConfigurationRecorder*>(form.ConfigurationScreen());
    }

    static QStringList LogLines(TFormMain& form)
    {
        // Before the window has a log form the result is an empty list, not a null access.
        return form.FormLog() ? form.FormLog()->Lines() : QStringList();
    }
};
} // namespace

TEST_F(TFormMainDeviceTest, AReadDeviceOpensOnItsConfigurationScreen)
{
    TFormMain& form = OnScanScreen(QStringLiteral("KC480"));
    ServedDevice served;
    ASSERT_TRUE(
        served.Start(Shipped(QStringLiteral("KC480.kdd")), SimLink::Medium::ModbusTcp, {}, 4711, false));
    // The second argument is false to read a device and true to open without one. The third
    // reaches the screen as its open mode, here 1. The variant text is left empty, so the text
    // checked below was found by the window itself.
    form.ShowConfigurationScreen(true, false, 1, QString());

    EXPECT_EQ(form.ScreenState(), 4);
    EXPECT_EQ(form.PreviousScreenState(), 1);
    EXPECT_FALSE(form.IsBusyOverlayShown());
    TConfigurationRecorder* screen = Configuration(form);
    ASSERT_NE(screen, nullptr);
    // The screen must not only exist but also be the frame on view.
    EXPECT_EQ(form.ShownFrame(), screen);
    EXPECT_FALSE(screen->openedOffline);
    EXPECT_EQ(screen->loads, 1);
    EXPECT_TRUE(screen->pagesReady);
    EXPECT_EQ(screen->openMode, 1);
    EXPECT_EQ(screen->hardwareVariantText, QStringLiteral("KC480-R - KC480 relay outputs"));
    EXPECT_TRUE(screen->variantScreens.contains(QStringLiteral("SCR_OUTPUTS")));
    EXPECT_EQ(CRegistersLogicController::GetReadValue(QStringLiteral("HR_HTYP")), 0);
    EXPECT_TRUE(
        LogLines(form).contains(QStringLiteral("Firmware Version: %1")
                                    .arg(served.description.GetIdentification().GetFirmwareVersion())));
}

// Three dialogs follow each other inside one opening: the password prompt gets 1111, the refusal
// is accepted, and the prompt that returns is cancelled. Cancelling is what ends the opening, and
// the window must then be back on the scan screen with no configuration screen left.
TEST_F(TFormMainDeviceTest, AWrongPasswordIsRefusedInAPasswordRuleCountry)
{
    SetCountry(QStringLiteral("PT"));
    TFormMain& form = OnScanScreen(QStringLiteral("KC480"));
    ServedDevice served;
    ASSERT_TRUE(
        served.Start(Shipped(QStringLiteral("KC480.kdd")), SimLink::Medium::ModbusTcp, {}, 4711, false));
    // Differs from the 4711 the device is served with, so the stored password cannot open it and
    // the prompt appears.
    CConfigurationController::SetPassword(QStringLiteral("5820"));
    // All three answers are armed before the opening, because the dialogs come up during that
    // call, and they are used in the order they were armed.
    const auto wrong =
        TestSupport::AnswerNextDialog({TestSupport::Type(QStringLiteral("1111"), QStringLiteral("EditInput")),
                                       TestSupport::Press(QStringLiteral("ButtonPositive"))});
    const auto told = TestSupport::AnswerNextDialog({TestSupport::Accept()});
    const auto cancel = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonNegative"))});
    form.ShowConfigurationScreen(true, false, 1, QString());

    EXPECT_TRUE(wrong->Finished());
    EXPECT_TRUE(told->Finished());
    EXPECT_TRUE(cancel->Finished());
    EXPECT_FALSE(form.IsPasswordAccepted());
    EXPECT_EQ(form.ScreenState(), 1);
    EXPECT_EQ(form.ConfigurationScreen(), nullptr);
    EXPECT_EQ(form.ShownFrame(), form.DeviceScanScreen());
    EXPECT_FALSE(form.IsBusyOverlayShown());
}

// Same start as the refusal test, with a stored 5820 against a served 4711, but the prompt gets
// the device's password at once. It also runs over the Pty medium instead of ModbusTcp.
TEST_F(TFormMainDeviceTest, TheRightPasswordOpensTheDevice)
{
    SetCountry(QStringLiteral("GB"));
    TFormMain& form = OnScanScreen(QStringLiteral("KC480"));
    ServedDevice served;
    ASSERT_TRUE(served.Start(Shipped(QStringLiteral("KC480.kdd")), SimLink::Medium::Pty, {}, 4711, false));
    CConfigurationController::SetPassword(QStringLiteral("5820"));
    const auto right =
        TestSupport::AnswerNextDialog({TestSupport::Type(QStringLiteral("4711"), QStringLiteral("EditInput")),
                                       TestSupport::Press(QStringLiteral("ButtonPositive"))});
    form.ShowConfigurationScreen(true, false, 0, QString());
    EXPECT_TRUE(right->Finished());
    EXPECT_TRUE(form.IsPasswordAccepted());
    EXPECT_EQ(form.ScreenState(), 4);
    EXPECT_NE(Configuration(form), nullptr);
}

// SetUp's country stays in place and no dialog answer is armed. The stored 5820 does not match the
// served 4711, yet the opening must go through and count the password as accepted.
TEST_F(TFormMainDeviceTest, OutsideThePasswordRuleCountriesNoPasswordIsAsked)
{
    TFormMain& form = OnScanScreen(QStringLiteral("KC480"));
    ServedDevice served;
    ASSERT_TRUE(
        served.Start(Shipped(QStringLiteral("KC480.kdd")), SimLink::Medium::ModbusTcp, {}, 4711, false));
    CConfigurationController::SetPassword(QStringLiteral("5820"));
    form.ShowConfigurationScreen(true, false, 0, QString());
    EXPECT_TRUE(form.IsPasswordAccepted());
    EXPECT_NE(Configuration(form), nullptr);
}

TEST_F(TFormMainDeviceTest, AReadFailureReturnsToTheScanScreenWithTheMessage)
{
    // Needed because the message is compared with a translated text below.
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    TFormMain& form = OnScanScreen(QStringLiteral("KC480"));
    ServedDevice served;
    ASSERT_TRUE(served.Start(Shipped(QStringLiteral("KC480.kdd")), SimLink::Medium::ModbusTcp, {},
                             std::nullopt, false));
    SimFaultPlan fault;
    fault.kind = SimFault::Exception;
    // Set only after Start has succeeded, so the fault hits the window's requests and not the
    // setting up of the device.
    served.simulator.SetFault(fault);
    // Declared before the answer, which writes to it through a reference while the opening runs.
    QString message;
    const auto failure = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([&message](QWidget* dialog) {
             if (const auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("LabelText"))) {
                 message = text->toPlainText();
             }
         }),
         TestSupport::Accept()});
    form.ShowConfigurationScreen(true, false, 1, QString());

    EXPECT_TRUE(failure->Finished());
    // Said in words, not as the read's block: the device answered every request with an exception, so
    // it is told as refusing, and the parameters of the request it refused are named.
    const QString refused = CTranslationController::GetText(3696);
    // An empty text would make the startsWith check below pass for whatever message came up.
    EXPECT_FALSE(refused.isEmpty());
    EXPECT_TRUE(message.startsWith(refused)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("(ID)"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("block"))) << message.toStdString();
    EXPECT_EQ(form.ScreenState(), 1);
    EXPECT_EQ(form.ConfigurationScreen(), nullptr);
    EXPECT_EQ(form.ShownFrame(), form.DeviceScanScreen());
    EXPECT_FALSE(form.IsBusyOverlayShown());
}

TEST_F(TFormMainDeviceTest, AConfigurationWithoutADeviceReadsNothing)
{
    TFormMain& form = OnScanScreen(QStringLiteral("KC480"));
    // Cleared first, so that finding it set afterwards proves the opening without a device did it.
    form.SetPasswordAccepted(false);
    form.ShowConfigurationScreen(true, true, 0, QStringLiteral("KC480-RA - Relay and analog output"));
    EXPECT_TRUE(form.IsPasswordAccepted());
    TConfigurationRecorder* screen = Configuration(form);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->openedOffline);
    EXPECT_EQ(screen->hardwareVariantText, QStringLiteral("KC480-RA - Relay and analog output"));
    EXPECT_FALSE(LogLines(form).contains(QStringLiteral("PA HardwareTypeValue not match")));
    EXPECT_FALSE(form.IsBusyOverlayShown());
}

// Skips OnScanScreen, so the window goes from state 0 straight to the configuration screen and
// must remember 0, not 1, as the previous state.
TEST_F(TFormMainDeviceTest, AConfigurationOpenedFromHomeIsShown)
{
    TFormMain& form = Form();
    ASSERT_EQ(form.ScreenState(), 0);
    const SharedList<Device> devices = CDescriptionsController::GetDeviceList(); // a new list each call
    for (const auto& device : std::as_const(*devices)) {
        if (device->GetAbout().GetProductName() == QLatin1String("KG100")) {
            ASSERT_EQ(CConfigurationController::SetCurrentDevice(*device),
                      CConfigurationController::kConfigOk);
        }
    }
    form.ShowConfigurationScreen(true, true, 0, QString());
    ASSERT_NE(Configuration(form), nullptr);
    EXPECT_EQ(form.ShownFrame(), Configuration(form));
    EXPECT_EQ(form.PreviousScreenState(), 0);
}

// The stored password equals the device's, so nothing is wrong with the match. But 1234 holds the
// ascending run 1, 2, 3, and in a password-rule country the change dialog must come up all the
// same; cancelling it leaves the password not accepted and the device unopened.
TEST_F(TFormMainDeviceTest, APasswordBreakingTheRulesMustBeChangedEvenWhenStored)
{
    SetCountry(QStringLiteral("FR"));
    TFormMain& form = OnScanScreen(QStringLiteral("KC480"));
    ServedDevice served;
    ASSERT_TRUE(
        served.Start(Shipped(QStringLiteral("KC480.kdd")), SimLink::Medium::ModbusTcp, {}, 1234, false));
    CConfigurationController::SetPassword(QStringLiteral("1234"));
    QString hosted;
    const auto change = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([&hosted](QWidget* host) {
             if (host->findChild<QWidget*>(QStringLiteral("TFPassChange")) != nullptr) {
                 hosted = QStringLiteral("TFPassChange");
             }
         }),
         TestSupport::Press(QStringLiteral("btnCancel"))});
    form.ShowConfigurationScreen(true, false, 1, QString());

    EXPECT_TRUE(change->Finished());
    EXPECT_EQ(hosted, QStringLiteral("TFPassChange"));
    EXPECT_FALSE(form.IsPasswordAccepted());
    EXPECT_EQ(form.ScreenState(), 1);
    EXPECT_EQ(form.ConfigurationScreen(), nullptr);
    EXPECT_FALSE(form.IsBusyOverlayShown());
}
