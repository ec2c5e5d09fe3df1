// Screen states of the main window: the transitions of the home actions, Home and Back, and what each
// state shows.

#include <QtCore/QScopeGuard>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QToolButton>

#include "MainWindowFixture.h"
#include "services/CConfigurationController.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"
#include "session/CToolBarLayout.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/monitor/TFrameMonitoring.h"
#include "ui/rampsoak/TFrameRampSoak.h"
#include "ui/tools/TFExternalModules.h"

namespace {
// Scripts user actions on the main window and checks the screen state, shown frame, tool bar,
// captions and usage counters they lead to. Table rows become parameterised tests: navigation rows
// are lists of steps that Play turns into calls on the window, and one test body compares the end
// state. The other scenarios mostly put recording frames where the real screens would be, so that
// starts, stops, exits and sends can be counted. Dialogs block the click that opens them, so their
// scripted answer is queued before that click. The state numbers used throughout are 0 home, 1
// scan, 2 model selection, 4 configuration, 5 ramp/soak and 6 monitoring.
enum class Step
{
    ReadDevice,
    CreateConfiguration,
    Diagnostic,
    Home,
    Back,
    ShowConfiguration, // a configuration screen is opened (read device, file, model)
    ShowMonitoring,    // a device is opened for diagnostics
    RAS,
    RealRAS, // the RAS button with the real editor registered
    ApplyRAS,
    SendToDevice,
};

// One script and what must hold after its last step. States passed through on the way are not
// compared, so a row that needs an intermediate state checked has to be split into a shorter row
// of its own.
struct TNavigationCase
{
    const char* name;
    std::vector<Step> steps;
    int state;
    // The state Back would lead to, not the one last left: after ReadDevice, ShowConfiguration,
    // Back it is 0 and not 4, which is why a second Back goes home.
    int previous;
    const char* shownFrame; // empty: the home layout
    const char* toolBar;    // the holder panels shown, joined by blanks
};

// googletest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// TNavigationCase.
void PrintTo(const TNavigationCase& row, std::ostream* out) { *out << row.name; }

// Rows that share their first steps show what the last one adds. ApplyRampSoak and
// BackFromRampSoak differ only in the last step, and only applying puts pnlBtnRAS on the
// configuration's tool bar. ApplyRealRampSoakWithoutConfiguration hosts no configuration screen in
// its steps, yet must end in state 4 with one shown.
const TNavigationCase kNavigationCases[] = {
    {"ReadDevice",
     {Step::ReadDevice},
     1,
     0,
     "TFrameDeviceScanScreen",
     "pnlBtnHome pnlBtnBack pnlBtnRestartScan"},
    {"Diagnostic",
     {Step::Diagnostic},
     1,
     0,
     "TFrameDeviceScanScreen",
     "pnlBtnHome pnlBtnBack pnlBtnRestartScan"},
    {"CreateConfiguration",
     {Step::CreateConfiguration},
     2,
     0,
     "TFrameSelectDevice",
     "pnlBtnHome pnlBtnBack pnlBtnSelectNewDevice"},
    {"HomeFromScan", {Step::ReadDevice, Step::Home}, 0, 0, "", ""},
    {"BackFromScan", {Step::ReadDevice, Step::Back}, 0, 0, "", ""},
    {"BackFromModelSelection", {Step::CreateConfiguration, Step::Back}, 0, 0, "", ""},
    {"ConfigurationFromScan",
     {Step::ReadDevice, Step::ShowConfiguration},
     4,
     1,
     "TFrameConfigurationScreen",
     "pnlBtnHome pnlBtnBack pnlBtnManual pnlBtnSendKarvo pnlBtnSendBatch pnlBtnConfigReport pnlBtnSendDevice "
     "pnlBtnSaveFile"},
    {"BackFromConfigurationToScan",
     {Step::ReadDevice, Step::ShowConfiguration, Step::Back},
     1,
     0,
     "TFrameDeviceScanScreen",
     "pnlBtnHome pnlBtnBack pnlBtnRestartScan"},
    {"SecondBackGoesHome", {Step::ReadDevice, Step::ShowConfiguration, Step::Back, Step::Back}, 0, 0, "", ""},
    {"HomeFromConfiguration", {Step::ReadDevice, Step::ShowConfiguration, Step::Home}, 0, 0, "", ""},
    {"SendOfflineConfiguration",
     {Step::CreateConfiguration, Step::ShowConfiguration, Step::SendToDevice},
     1,
     4,
     "TFrameDeviceScanScreen",
     "pnlBtnHome pnlBtnBack pnlBtnRestartScan"},
    {"BackFromSendScan",
     {Step::CreateConfiguration, Step::ShowConfiguration, Step::SendToDevice, Step::Back},
     4,
     0,
     "TFrameConfigurationScreen",
     "pnlBtnHome pnlBtnBack pnlBtnManual pnlBtnSendKarvo pnlBtnSendBatch pnlBtnConfigReport pnlBtnSendDevice "
     "pnlBtnSaveFile"},
    {"RampSoak",
     {Step::CreateConfiguration, Step::ShowConfiguration, Step::RAS},
     5,
     4,
     "TFrameRampSoak",
     "pnlBtnHome pnlBtnBack pnlBtnManual pnlBtnSendKarvo pnlBtnRASModel pnlBtnResetRAS pnlBtnApplyRAS"},
    {"ApplyRampSoak",
     {Step::CreateConfiguration, Step::ShowConfiguration, Step::RAS, Step::ApplyRAS},
     4,
     0,
     "TFrameConfigurationScreen",
     "pnlBtnHome pnlBtnBack pnlBtnManual pnlBtnSendKarvo pnlBtnSendBatch pnlBtnConfigReport pnlBtnRAS "
     "pnlBtnSendDevice pnlBtnSaveFile"},
    {"BackFromRampSoak",
     {Step::CreateConfiguration, Step::ShowConfiguration, Step::RAS, Step::Back},
     4,
     0,
     "TFrameConfigurationScreen",
     "pnlBtnHome pnlBtnBack pnlBtnManual pnlBtnSendKarvo pnlBtnSendBatch pnlBtnConfigReport pnlBtnSendDevice "
     "pnlBtnSaveFile"},
    {"RealRampSoak",
     {Step::CreateConfiguration, Step::ShowConfiguration, Step::RealRAS},
     5,
     4,
     "TFrameRampSoak",
     "pnlBtnHome pnlBtnBack pnlBtnManual pnlBtnSendKarvo pnlBtnRASModel pnlBtnResetRAS pnlBtnApplyRAS"},
    {"ApplyRealRampSoak",
     {Step::CreateConfiguration, Step::ShowConfiguration, Step::RealRAS, Step::ApplyRAS},
     4,
     0,
     "TFrameConfigurationScreen",
     "pnlBtnHome pnlBtnBack pnlBtnManual pnlBtnSendKarvo pnlBtnSendBatch pnlBtnConfigReport pnlBtnRAS "
     "pnlBtnSendDevice pnlBtnSaveFile"},
    {"BackFromRealRampSoak",
     {Step::CreateConfiguration, Step::ShowConfiguration, Step::RealRAS, Step::Back},
     4,
     0,
     "TFrameConfigurationScreen",
     "pnlBtnHome pnlBtnBack pnlBtnManual pnlBtnSendKarvo pnlBtnSendBatch pnlBtnConfigReport pnlBtnSendDevice "
     "pnlBtnSaveFile"},
    {"HomeFromRealRampSoak", {Step::CreateConfiguration, Step::ShowConfiguration, Step::RealRAS, Step::Home}, 0, 0, "", ""},
    {"ApplyRealRampSoakWithoutConfiguration",
     {Step::CreateConfiguration, Step::RealRAS, Step::ApplyRAS},
     4,
     0,
     "TFrameConfigurationScreen",
     "pnlBtnHome pnlBtnBack pnlBtnManual pnlBtnSendKarvo pnlBtnSendBatch pnlBtnConfigReport pnlBtnRAS "
     "pnlBtnSendDevice pnlBtnSaveFile"},
    {"Monitoring",
     {Step::Diagnostic, Step::ShowMonitoring},
     6,
     1,
     "TFrameMonitoring",
     "pnlBtnHome pnlBtnBack pnlBtnManual pnlBtnLog"},
    {"BackFromMonitoring",
     {Step::Diagnostic, Step::ShowMonitoring, Step::Back},
     1,
     0,
     "TFrameDeviceScanScreen",
     "pnlBtnHome pnlBtnBack pnlBtnRestartScan"},
    {"HomeFromMonitoring", {Step::Diagnostic, Step::ShowMonitoring, Step::Home}, 0, 0, "", ""},
    {"MonitoringAgainAfterBack",
     {Step::Diagnostic, Step::ShowMonitoring, Step::Back, Step::ShowMonitoring},
     6,
     1,
     "TFrameMonitoring",
     "pnlBtnHome pnlBtnBack pnlBtnManual pnlBtnLog"},
    {"DiagnosticAfterHomeFromMonitoring",
     {Step::Diagnostic, Step::ShowMonitoring, Step::Home, Step::Diagnostic},
     1,
     0,
     "TFrameDeviceScanScreen",
     "pnlBtnHome pnlBtnBack pnlBtnRestartScan"},
    {"BackTwiceFromMonitoringGoesHome",
     {Step::Diagnostic, Step::ShowMonitoring, Step::Back, Step::Back},
     0,
     0,
     "",
     ""},
};

// Runs the navigation table with the real monitoring screen, so that its polling can be checked
// along with the state; the configuration screens hosted by Play are recording frames.
class TFormMainNavigationTest : public MainWindowFixture,
                                public ::testing::WithParamInterface<TNavigationCase>
{
protected:
    void SetUp() override
    {
        // The base set-up goes first, so that the registration after it decides which screen Play
        // gets when it asks for screen 6.
        MainWindowFixture::SetUp();
        // The real monitoring screen; without a monitored description it polls nothing.
        TFrameMonitoring::RegisterScreen();
    }

    // Performs one step by calling the handler of the button directly. A step therefore works
    // whether or not the tool bar offers that button in the current state, and the rows must be
    // written with a sensible order themselves.
    void Play(TFormMain& form, Step step)
    {
        // There is no default branch, so a compiler that checks enum switches can point out a Step
        // that was added without an action.
        switch (step) {
        case Step::ReadDevice:
            form.btnReadDeviceClick();
            break;
        case Step::CreateConfiguration:
            form.btnCreateConfigurationClick();
            break;
        case Step::Diagnostic:
            form.btnDiagnosticClick();
            break;
        case Step::Home:
            form.btnHomeClick();
            break;
        case Step::Back:
            form.btnBackClick();
            break;
        case Step::ShowConfiguration:
            // The frame carries the real screen's name because the test compares the object name
            // of the shown frame. It is handed to the window and not deleted here.
            form.HostConfigurationScreen(new TRecordingFrame(QStringLiteral("TFrameConfigurationScreen")));
            break;
        case Step::ShowMonitoring:
            // Built through the registered factory, unlike the configuration frame above, which
            // makes it the real monitoring screen.
            form.HostMonitoringScreen(TScreenFrames::Create(6, form));
            break;
        case Step::RAS:
            form.btnRASClick();
            break;
        case Step::RealRAS:
            // Must come before the click: the click is what shows the ramp/soak screen, so a later
            // registration would be too late for it.
            TFrameRampSoak::RegisterScreen();
            form.btnRASClick();
            // Without this check a recording frame of the same name would let the RealRAS rows
            // pass without ever touching the real editor.
            EXPECT_NE(dynamic_cast<TFrameRampSoak*>(form.RampSoakScreen()), nullptr);
            break;
        case Step::ApplyRAS:
            form.btnApplyRASClick();
            break;
        case Step::SendToDevice:
            form.btnSendDeviceClick();
            break;
        }
    }
};

TEST_P(TFormMainNavigationTest, MovesBetweenScreenStates)
{
    TFormMain& form = Form();
    for (const Step step : GetParam().steps) {
        Play(form, step);
    }
    EXPECT_EQ(form.ScreenState(), GetParam().state);
    EXPECT_EQ(form.PreviousScreenState(), GetParam().previous);
    QWidget* shown = form.ShownFrame();
    // With no frame shown the pointer is null, which is compared as an empty name instead of being
    // dereferenced.
    EXPECT_EQ(shown != nullptr ? shown->objectName() : QString(), QString::fromLatin1(GetParam().shownFrame));
    // The panels are compared as one joined string, so their order counts as well as their
    // presence.
    EXPECT_EQ(form.VisibleToolBarPanels().join(QLatin1Char(' ')), QString::fromLatin1(GetParam().toolBar));
    // A monitoring screen polls only while it is the one shown.
    if (auto* monitoring = dynamic_cast<TFrameMonitoring*>(form.MonitoringFrame())) {
        // Both conditions are needed: after Back from monitoring the frame may still exist while
        // the state is 1, and it must then be idle. If the window holds no monitoring frame, the
        // cast gives null and the check is skipped.
        EXPECT_EQ(monitoring->IsPolling(), form.ScreenState() == 6 && shown == monitoring);
    }
}

// The row names become part of the test names, so googletest needs them unique and free of blanks
// and punctuation.
INSTANTIATE_TEST_SUITE_P(Transitions, TFormMainNavigationTest, ::testing::ValuesIn(kNavigationCases),
                         [](const auto& row) { return std::string(row.param.name); });

using TFormMainScreensTest = MainWindowFixture;

// The window keeps one scan frame: the first showing starts it, and a later showing restarts the
// same frame instead of building another.
TEST_F(TFormMainScreensTest, ScanScreenIsReusedAndRestarted)
{
    TFormMain& form = Form();
    form.btnReadDeviceClick();
    TRecordingFrame* scan = Recording(form.DeviceScanScreen());
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(scan->starts, 1);
    form.btnHomeClick();
    // Only a lower bound, since leaving may stop the scan more than once; what matters is that it
    // was stopped at all.
    EXPECT_GE(scan->stops, 1); // Home stops the scan workers
    form.btnReadDeviceClick();
    EXPECT_EQ(form.DeviceScanScreen(), scan);
    EXPECT_EQ(scan->restarts, 1);
    // The target is given as a screen state: 4 after reading a device, because a configuration
    // follows, and 6 after Diagnostic, because monitoring follows. The same scan frame serves
    // both, so the target has to change with the button pressed.
    EXPECT_EQ(form.ScanTarget(), 4);
    form.btnHomeClick();
    form.btnDiagnosticClick();
    EXPECT_EQ(form.ScanTarget(), 6);
}

TEST_F(TFormMainScreensTest, ScanScreenScansAgainOnceThePreferencesClose)
{
    TFormMain& form = Form();
    form.btnReadDeviceClick();
    TRecordingFrame* scan = Recording(form.DeviceScanScreen());
    ASSERT_NE(scan, nullptr);
    // -1 means the dialog was never inspected. Both checks on these values, at least 1 and exactly
    // 0, then fail instead of passing by accident.
    int stopsWhileOpen = -1;
    int restartsWhileOpen = -1;
    // Two scripted steps: the first reads the counters while the dialog is open, the second closes
    // it. Reading them after the click would be too late, because the scan has been restarted by
    // then.
    auto answer = TestSupport::AnswerNextDialog({TestSupport::Inspect([&](QWidget*) {
                                                     stopsWhileOpen = scan->stops;
                                                     restartsWhileOpen = scan->restarts;
                                                 }),
                                                 TestSupport::Press(QStringLiteral("btnCancel"))});
    form.btnOptionsClick();
    ASSERT_TRUE(answer->Finished());
    EXPECT_GE(stopsWhileOpen, 1); // nothing scans while the preferences are open
    EXPECT_EQ(restartsWhileOpen, 0);
    EXPECT_EQ(scan->restarts, 1); // and the scan is not left stopped for good
    EXPECT_EQ(form.ScreenState(), CToolBarLayout::kStateScan);

    // Behind another screen the scan screen stays stopped: it is restarted when shown again.
    form.HostConfigurationScreen(new TRecordingFrame(QStringLiteral("TFrameConfigurationScreen")));
    answer = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("btnCancel"))});
    form.btnOptionsClick();
    ASSERT_TRUE(answer->Finished());
    // Still the one restart from the first time the preferences closed: the second closing
    // happened behind a configuration screen and must not add another.
    EXPECT_EQ(scan->restarts, 1);
}

// Asking for a new configuration twice must give a fresh selection screen and clear the modules
// placed in the rack the first time.
TEST_F(TFormMainScreensTest, ModelSelectionIsNewEachTimeWithAnEmptyRack)
{
    TFormMain& form = Form();
    form.btnCreateConfigurationClick();
    // A QPointer turns null when its object is deleted. With a raw pointer, a new screen allocated
    // at the old address would compare equal and fail the test for no reason.
    const QPointer<TScreenFrame> first = form.SelectDeviceScreen();
    ASSERT_NE(form.FormExternalModules(), nullptr);
    CModule module;
    ASSERT_EQ(module.SetSize(1), 1);
    // Dirties the rack on purpose, with a module of size 1 in slot 0. Without it the later check
    // that slot 0 starts no module would hold even if nothing had been reset.
    ASSERT_EQ(form.FormExternalModules()->Rack().InsertModule(module, 0), 7);
    form.btnCreateConfigurationClick();
    EXPECT_NE(form.SelectDeviceScreen(), first.data());
    EXPECT_EQ(form.FormExternalModules()->Rack().GetSlotCount(), 8);
    EXPECT_FALSE(form.FormExternalModules()->Rack().GetSlot(0).IsModuleStart());
    // The counter belongs to the new frame, so 1 means that its tiles were built once, not that
    // they were built once for both screens.
    EXPECT_EQ(Recording(form.SelectDeviceScreen())->tileBuilds, 1);
}

TEST_F(TFormMainScreensTest, CancelledLeaveCheckKeepsTheConfigurationScreen)
{
    TFormMain& form = Form();
    form.btnReadDeviceClick();
    auto* configuration = new TRecordingFrame(QStringLiteral("TFrameConfigurationScreen"));
    // Makes the frame refuse to be left, as when the user cancels the question asked on leaving.
    configuration->cancelOnExit = true;
    form.HostConfigurationScreen(configuration);
    // Home and Back are tried in turn on the same frame, so the second attempt also shows that the
    // first refusal left the window in a usable state.
    for (const bool home : {true, false}) {
        if (home) {
            form.btnHomeClick();
        } else {
            form.btnBackClick();
        }
        EXPECT_EQ(form.ScreenState(), 4);
        EXPECT_EQ(form.ShownFrame(), configuration);
        EXPECT_FALSE(configuration->cancelled); // the next attempt asks again
    }
    // One leave check for each attempt; a higher number would mean that a single click asked
    // twice.
    EXPECT_EQ(configuration->exits, 2);
}

TEST_F(TFormMainScreensTest, SendFromAConfigurationReadFromADeviceSendsAtOnce)
{
    TFormMain& form = Form();
    auto* configuration = new TRecordingFrame(QStringLiteral("TFrameConfigurationScreen"));
    // Marks the configuration as read from a connected device. Send then goes straight to the
    // screen and the state stays 4, whereas the SendOfflineConfiguration row, with the flag
    // untouched, moves to the scan in state 1.
    configuration->offline = false;
    form.HostConfigurationScreen(configuration);
    form.btnSendDeviceClick();
    EXPECT_EQ(configuration->sends, 1);
    EXPECT_EQ(form.ScreenState(), 4);
}

TEST_F(TFormMainScreensTest, UnappliedRampSoakAsksBeforeHome)
{
    TFormMain& form = Form();
    form.HostConfigurationScreen(new TRecordingFrame(QStringLiteral("TFrameConfigurationScreen")));
    form.btnRASClick();
    // Stands for edits not yet applied; this is what makes Home ask.
    Recording(form.RampSoakScreen())->applied = false;

    // The negative button means stay, so the state remains 5. Each answer serves one dialog, which
    // is why the second Home below gets its own, with the positive button that lets the user
    // leave.
    auto stay = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonNegative"))});
    form.btnHomeClick();
    EXPECT_TRUE(stay->Finished());
    EXPECT_EQ(form.ScreenState(), 5);

    auto leave = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    form.btnHomeClick();
    EXPECT_TRUE(leave->Finished());
    EXPECT_EQ(form.ScreenState(), 0);
}

/// The device of an offline configuration: model 41.
Device OfflineDevice()
{
    Device device;
    device.SetIdentification(41, 12, 3, 1, 0);
    return device;
}

/// Builds an offline configuration of that device, on a recording frame, as the configuration screen.
TRecordingFrame* ShowOfflineConfiguration(TFormMain& form)
{
    form.btnCreateConfigurationClick();
    form.SetCurrentDeviceCopy(OfflineDevice());
    // The offline flag keeps its default here, so that Send looks for a device by scanning instead
    // of sending at once.
    auto* configuration = new TRecordingFrame(QStringLiteral("TFrameConfigurationScreen"));
    form.HostConfigurationScreen(configuration);
    // The pointer is only for reading the counters; the frame has been handed to the window.
    return configuration;
}

TEST_F(TFormMainScreensTest, BackFromSendScanRestoresTheConfigurationDevice)
{
    TFormMain& form = Form();
    ShowOfflineConfiguration(form);
    form.btnSendDeviceClick();
    Device other;
    // Plays the part of a device picked up during the scan. The current device is shared state, so
    // without a restore on Back the configuration of model 41 would go on with identifier 99.
    other.SetIdentification(99, 1, 1, 1, 0);
    (void)CConfigurationController::SetCurrentDevice(other);
    form.btnBackClick();
    EXPECT_EQ(CConfigurationController::GetCurrentDevice().GetIdentification().GetDeviceIdentifier(), 41);
}

// The two ways from the send scan back to the configuration; both have to bring its caption back.
struct TSendCaptionCase
{
    const char* name;
    bool deviceFound; // the scan found a suitable device, or the user went back
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TSendCaptionCase& row, std::ostream* os) { *os << row.name; }
const TSendCaptionCase kSendCaptionCases[] = {
    {"DeviceFound", true},
    {"Back", false},
};

// Adds nothing to the fixture but the row parameter.
class TFormMainSendCaptionTest : public MainWindowFixture,
                                 public ::testing::WithParamInterface<TSendCaptionCase>
{
};

TEST_P(TFormMainSendCaptionTest, TheConfigurationsCaptionComesBackAfterTheSendScan)
{
    TFormMain& form = Form();
    TRecordingFrame* configuration = ShowOfflineConfiguration(form);
    form.SetSelectDeviceCaption(QStringLiteral("KC480 offline"));
    const auto* caption = form.findChild<QLabel*>(QStringLiteral("lbSelectDevice"));
    ASSERT_NE(caption, nullptr);

    form.btnSendDeviceClick();
    ASSERT_EQ(form.ScreenState(), CToolBarLayout::kStateScan);
    // While scanning, the strip shows the program's own text instead of the device name, so the
    // configuration's caption must be kept somewhere to return.
    EXPECT_EQ(caption->text(), CTranslationController::GetText(79));
    if (GetParam().deviceFound) {
        (void)CConfigurationController::SetCurrentDevice(OfflineDevice());
        // Looks at the current device, so that has to be set first. It has the same identification
        // as the configuration's device; the window then sends once and returns to the
        // configuration.
        form.CheckFoundDeviceForSend();
        EXPECT_EQ(configuration->sends, 1);
    } else {
        form.btnBackClick();
    }
    EXPECT_EQ(form.ScreenState(), CToolBarLayout::kStateConfiguration);
    EXPECT_EQ(caption->text(), QStringLiteral("KC480 offline"));
}

INSTANTIATE_TEST_SUITE_P(Returns, TFormMainSendCaptionTest, ::testing::ValuesIn(kSendCaptionCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(TFormMainScreensTest, ALanguageChangeKeepsTheDeviceNamedInTheStrip)
{
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    // Translations are shared by the whole test program. The guard clears them even when an ASSERT
    // leaves the test early.
    const auto clear = qScopeGuard([] { CTranslationController::ClearTranslations(); });
    TFormMain& form = Form();
    ShowOfflineConfiguration(form);
    form.SetSelectDeviceCaption(QStringLiteral("KC480 offline"));
    const auto* caption = form.findChild<QLabel*>(QStringLiteral("lbSelectDevice"));
    ASSERT_NE(caption, nullptr);

    form.TranslateCaptions();
    EXPECT_EQ(caption->text(), QStringLiteral("KC480 offline"));

    // The scan's strip caption is a text of the program: it follows the language.
    form.btnSendDeviceClick();
    ASSERT_EQ(form.ScreenState(), CToolBarLayout::kStateScan);
    // Plants a wrong caption, so that a TranslateCaptions which leaves the strip alone during a
    // scan is noticed.
    form.SetSelectDeviceCaption(QStringLiteral("stale"));
    form.TranslateCaptions();
    // Protects the comparison below: if the text were missing, two empty strings would match and
    // prove nothing.
    ASSERT_FALSE(CTranslationController::GetText(79).isEmpty());
    EXPECT_EQ(caption->text(), CTranslationController::GetText(79));
}

TEST_F(TFormMainScreensTest, ConfigurationStateShowsConvertAndFirmwareOnlyWhenAllowed)
{
    TFormMain& form = Form();
    form.HostConfigurationScreen(new TRecordingFrame(QStringLiteral("TFrameConfigurationScreen")));
    EXPECT_FALSE(form.VisibleToolBarPanels().contains(QStringLiteral("pnlBtnChangeModel")));
    form.SetChangeModelAvailable(true);
    // The tool bar is laid out again after the flag changes, so that the check sees the new flag.
    form.UpdateToolBar();
    EXPECT_TRUE(form.VisibleToolBarPanels().contains(QStringLiteral("pnlBtnChangeModel")));
    // Allowing the conversion must not bring the firmware button along; the two are decided
    // separately.
    EXPECT_FALSE(form.VisibleToolBarPanels().contains(QStringLiteral("pnlBtnFirmwareUpdate")));
}

TEST_F(TFormMainScreensTest, SearchBoxFiltersTheScreenShownAndClears)
{
    // Keeps every text passed to the screen's filter, in order, so that repeated or lost
    // notifications show up.
    struct TSearching : TRecordingFrame
    {
        using TRecordingFrame::TRecordingFrame;
        void edtSearchChange(const QString& text) override { searched << text; }
        QStringList searched;
    };
    // Installed before the scan button is pressed, because that click creates the frame. It also
    // makes the static_cast at the end of the test valid.
    TScreenFrames::SetFactory(
        1, [](TFormMain&) { return new TSearching(QStringLiteral("TFrameDeviceScanScreen")); });
    TFormMain& form = Form();
    form.btnReadDeviceClick();
    auto* search = form.findChild<QLineEdit*>(QStringLiteral("edtSearch"));
    ASSERT_NE(search, nullptr);
    // isVisibleTo asks whether the box would be visible if the window were, so the answer does not
    // depend on the window itself being on screen.
    EXPECT_TRUE(search->isVisibleTo(&form));
    search->setText(QStringLiteral("KC"));
    form.lbClearFilterClick();
    // Clearing has to reach the screen too: the filter gets KC first and then an empty text, not
    // merely an emptied edit box.
    EXPECT_EQ(static_cast<TSearching*>(form.DeviceScanScreen())->searched,
              (QStringList{QStringLiteral("KC"), QString()}));
}
} // namespace

namespace {
// A configuration screen whose batch send puts a frame into the pop-up host, as the batch screen does.
struct THostingFrame : TRecordingFrame
{
    using TRecordingFrame::TRecordingFrame;
    bool ShowBatchConfiguration() override
    {
        // FormAux is the shared pointer to the pop-up host and may be null, so it is tested before
        // a frame is put into it.
        if (hostsFrame && FormAux != nullptr) {
            FormAux->HostFrame(new QWidget);
        }
        // Counted whether or not a frame is hosted, which lets a test prove that the click reached
        // the screen even when no window opens.
        ++batches;
        // Reports the action as offered; with a plain recording frame the same button leads to the
        // notice that it is not available yet.
        return true;
    }
    bool hostsFrame = true;
    int batches = 0;
};

// Follows the life of the pop-up host: it is there with the busy overlay while it holds a frame,
// and both are gone once the click returns.
TEST_F(TFormMainScreensTest, ToolsOpenInThePopUpHostAndItClosesWhenEmpty)
{
    TFormMain& form = Form();
    auto* configuration = new THostingFrame(QStringLiteral("TFrameConfigurationScreen"));
    form.HostConfigurationScreen(configuration);
    bool overlayWhileOpen = false;
    // The overlay has to be sampled from inside the dialog script, because it is hidden again by
    // the time the click returns.
    auto answer = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([&](QWidget*) { overlayWhileOpen = form.IsBusyOverlayShown(); }),
         TestSupport::Reject()});
    form.btnSendBatchClick();
    EXPECT_TRUE(answer->Finished());
    EXPECT_TRUE(overlayWhileOpen);
    EXPECT_FALSE(form.IsBusyOverlayShown());
    EXPECT_EQ(FormAux, nullptr);

    // A screen that hosts nothing leaves no empty window behind.
    configuration->hostsFrame = false;
    // No answer is queued this time: no dialog is expected, and the click should come straight
    // back.
    form.btnSendBatchClick();
    EXPECT_EQ(configuration->batches, 2);
    EXPECT_FALSE(form.IsBusyOverlayShown());
    EXPECT_EQ(FormAux, nullptr);
}
} // namespace

namespace {
using Counters = CUsageCounters::Counters;

/// The entries that differ between two readings, as "entry:+n".
QStringList CountedEntries(const Counters& before, const Counters& after)
{
    QStringList counted;
    // Starts at 1, so entry 0 is left out of every comparison. The index runs over the second
    // reading, so the first must be at least as long. If entry 15 goes from 4 to 5, the result
    // holds "15:+1"; entries come out in ascending order.
    for (size_t entry = 1; entry < after.size(); ++entry) {
        if (after[entry] != before[entry]) {
            counted << QStringLiteral("%1:+%2").arg(entry).arg(after[entry] - before[entry]);
        }
    }
    return counted;
}

TEST_F(TFormMainScreensTest, HomeAndBackCountOnlyWhenTheUserReallyLeaves)
{
    TFormMain& form = Form();
    form.btnReadDeviceClick();
    auto* configuration = new TRecordingFrame(QStringLiteral("TFrameConfigurationScreen"));
    configuration->cancelOnExit = true;
    form.HostConfigurationScreen(configuration);
    // Read after the configuration is shown, so that whatever the steps before it counted stays
    // out of the difference.
    Counters before = form.UsageCounters();
    form.btnHomeClick();
    form.btnBackClick();
    EXPECT_EQ(form.ScreenState(), 4);
    EXPECT_EQ(CountedEntries(before, form.UsageCounters()), QStringList());

    // An unapplied ramp/soak program kept by answering "stay".
    configuration->cancelOnExit = false;
    form.btnRASClick();
    Recording(form.RampSoakScreen())->applied = false;
    // A new reading is needed, because opening ramp/soak counts an entry of its own.
    before = form.UsageCounters();
    auto stay = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonNegative"))});
    form.btnHomeClick();
    EXPECT_TRUE(stay->Finished());
    auto stayAgain = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonNegative"))});
    form.btnBackClick();
    EXPECT_TRUE(stayAgain->Finished());
    EXPECT_EQ(form.ScreenState(), 5);
    EXPECT_EQ(CountedEntries(before, form.UsageCounters()), QStringList());

    // Left for real: each counts once.
    Recording(form.RampSoakScreen())->applied = true;
    form.btnBackClick();
    EXPECT_EQ(form.ScreenState(), 4);
    form.btnHomeClick();
    EXPECT_EQ(form.ScreenState(), 0);
    // One reading spans both clicks. The list is in entry order, not in click order, and also
    // proves that no other counter moved.
    EXPECT_EQ(CountedEntries(before, form.UsageCounters()),
              (QStringList{QStringLiteral("15:+1"), QStringLiteral("16:+1")}));
}

TEST_F(TFormMainScreensTest, BackFromMonitoringCountsAsADiagnosticNotAsBack)
{
    TFormMain& form = Form();
    form.btnDiagnosticClick();
    form.HostMonitoringScreen(new TRecordingFrame(QStringLiteral("TFrameMonitoring")));
    // Taken after Diagnostic was pressed, so the single entry found is the one caused by Back: 4,
    // rather than 15 or 16 as when leaving the other screens.
    const Counters before = form.UsageCounters();
    form.btnBackClick();
    EXPECT_EQ(form.ScreenState(), 1);
    EXPECT_EQ(CountedEntries(before, form.UsageCounters()), QStringList{QStringLiteral("4:+1")});
}

struct TCountedAction
{
    const char* name;
    // Called directly on the window, so an action can be tested on the configuration screen even
    // where its button belongs to another screen, as with the log.
    void (TFormMain::*handler)();
    int entry;
    // True where the handler waits in a modal dialog; without a queued answer the test would not
    // get past the call.
    bool opensDialog;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TCountedAction& row, std::ostream* os) { *os << row.name; }

// ConfigurationReport and ConvertModel are counted although a plain recording frame does not offer
// them and the click ends in a notice.
const TCountedAction kCountedActions[] = {
    {"RampSoak", &TFormMain::btnRASClick, 5, false},
    {"Preferences", &TFormMain::btnOptionsClick, 6, true},
    {"FirmwareUpdate", &TFormMain::btnFirmwareUpdateClick, 7, false},
    {"Status", &TFormMain::btnStatusClick, 13, false},
    {"Log", &TFormMain::btnLogClick, 14, false},
    {"ConfigurationReport", &TFormMain::btnConfigReportClick, 17, false},
    {"ConvertModel", &TFormMain::btnChangeModelClick, 19, false},
};

class TFormMainCountedActionTest : public MainWindowFixture,
                                   public ::testing::WithParamInterface<TCountedAction>
{
};

TEST_P(TFormMainCountedActionTest, ToolBarActionCountsItsEntryOnce)
{
    TFormMain& form = Form();
    form.HostConfigurationScreen(new TRecordingFrame(QStringLiteral("TFrameConfigurationScreen")));
    const Counters before = form.UsageCounters();
    // Stays null for actions without a dialog, which is what the check after the call relies on.
    std::shared_ptr<const TestSupport::DialogAnswer> answer;
    if (GetParam().opensDialog) {
        answer = TestSupport::AnswerNextDialog({TestSupport::Reject()});
    }
    (form.*GetParam().handler)();
    if (answer) {
        EXPECT_TRUE(answer->Finished());
    }
    // The whole list is compared, so the action must add exactly one to its own entry and leave
    // the others from 1 up unchanged.
    EXPECT_EQ(CountedEntries(before, form.UsageCounters()),
              QStringList{QStringLiteral("%1:+1").arg(GetParam().entry)});
}

INSTANTIATE_TEST_SUITE_P(Actions, TFormMainCountedActionTest, ::testing::ValuesIn(kCountedActions),
                         [](const auto& row) { return std::string(row.param.name); });

// The same entries reached by pressing the window's own buttons, in the screen where each is offered.
struct TClickedAction
{
    const char* name;
    int screen; // 4 a configuration screen, 6 the monitoring screen
    // Object name of the button, looked up among the window's children; renaming the widget breaks
    // the row at the null check.
    const char* button;
    bool opensDialog;
    const char* counted;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TClickedAction& row, std::ostream* os) { *os << row.name; }

const TClickedAction kClickedActions[] = {
    {"BackFromMonitoring", 6, "btnBack", false, "4:+1"},
    {"RampSoak", 4, "btnRAS", false, "5:+1"},
    {"Preferences", 4, "btnOptions", true, "6:+1"},
    {"Status", 6, "btnStatus", false, "13:+1"},
    {"Log", 6, "btnLog", false, "14:+1"},
};

class TFormMainClickedActionTest : public MainWindowFixture,
                                   public ::testing::WithParamInterface<TClickedAction>
{
};

// Complements the handler table: here the signal connection of the button is part of what is
// tested, so a button that is wired twice or not at all fails.
TEST_P(TFormMainClickedActionTest, ButtonCountsItsEntryOnce)
{
    TFormMain& form = Form();
    // Monitoring is reached through Diagnostic, so that Back has the scan to return to.
    if (GetParam().screen == 6) {
        form.btnDiagnosticClick();
        form.HostMonitoringScreen(new TRecordingFrame(QStringLiteral("TFrameMonitoring")));
    } else {
        form.HostConfigurationScreen(new TRecordingFrame(QStringLiteral("TFrameConfigurationScreen")));
    }
    auto* button = form.findChild<QToolButton*>(QString::fromLatin1(GetParam().button));
    ASSERT_NE(button, nullptr);
    const Counters before = form.UsageCounters();
    std::shared_ptr<const TestSupport::DialogAnswer> answer;
    if (GetParam().opensDialog) {
        answer = TestSupport::AnswerNextDialog({TestSupport::Reject()});
    }
    // Unlike a call of the handler, click() does nothing on a disabled button, so this also
    // requires the button to be enabled on the screen chosen.
    button->click();
    if (answer) {
        EXPECT_TRUE(answer->Finished());
    }
    EXPECT_EQ(CountedEntries(before, form.UsageCounters()),
              QStringList{QString::fromLatin1(GetParam().counted)});
}

INSTANTIATE_TEST_SUITE_P(Buttons, TFormMainClickedActionTest, ::testing::ValuesIn(kClickedActions),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(TFormMainScreensTest, ActionsAConfigurationScreenDoesNotOfferSayTheyAreNotAvailableYet)
{
    TFormMain& form = Form();
    QStringList logged;
    // The sink refers to the local list, so it must be removed before that list goes away. The
    // guard below is declared later than the list and therefore runs first.
    CLogController::SetLogSink([&logged](const QString& line) { logged << line; });
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    const int language = CConfigurationController::GetLanguage();
    // The expected notices are written out in this language, so it is set explicitly instead of
    // relying on the current setting, which the guard restores.
    CConfigurationController::SetLanguage(1);
    const auto restore = qScopeGuard([language] {
        CLogController::SetLogSink({});
        CConfigurationController::SetLanguage(language);
        CTranslationController::ClearTranslations();
    });
    form.HostConfigurationScreen(new TRecordingFrame(QStringLiteral("TFrameConfigurationScreen")));
    const struct
    {
        void (TFormMain::*handler)();
        const char* notice;
    } kActions[] = {
        {&TFormMain::btnSendBatchClick, "Sending in batch is not available yet."},
        {&TFormMain::btnChangeModelClick, "Converting the model is not available yet."},
        {&TFormMain::btnConfigReportClick, "The configuration report is not available yet."},
    };
    for (const auto& action : kActions) {
        // Counted anew for each action, because the boxes of earlier rounds may still be children
        // of the window.
        const qsizetype boxes = form.findChildren<QMessageBox*>().size();
        const qsizetype lines = logged.size();
        (form.*action.handler)();
        // The handler has returned with the box still visible and without a scripted answer, so
        // the notice does not block the user.
        const QList<QMessageBox*> shown = form.findChildren<QMessageBox*>();
        ASSERT_EQ(shown.size(), boxes + 1);
        EXPECT_TRUE(shown.constLast()->isVisible());
        EXPECT_EQ(shown.constLast()->text(), QString::fromUtf8(action.notice));
        EXPECT_EQ(logged.size(), lines + 1); // and a line in the log
        EXPECT_EQ(FormAux, nullptr);
        EXPECT_FALSE(form.IsBusyOverlayShown());
    }

    // A screen that offers the action shows its frame and no notice.
    form.HostConfigurationScreen(new THostingFrame(QStringLiteral("TFrameConfigurationScreen")));
    const qsizetype boxes = form.findChildren<QMessageBox*>().size();
    auto answer = TestSupport::AnswerNextDialog({TestSupport::Reject()});
    form.btnSendBatchClick();
    EXPECT_TRUE(answer->Finished());
    // The box count is unchanged: the dialog answered above was the hosted frame, not one more
    // notice.
    EXPECT_EQ(form.findChildren<QMessageBox*>().size(), boxes);
}
} // namespace
