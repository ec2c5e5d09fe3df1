// Sending from the main window to a device served by the simulated device: the password gate (a wrong
// typed password is refused, a right one writes, the stored password stays), and an offline
// configuration reaching the device the scan found in send mode, or refused for another model; the
// names given to the programs kept for the device written, or the failure to keep them told.
#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QPlainTextEdit>

#include <gtest/gtest.h>

#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "MainWindowFixture.h"
#include "SimLink.h"
#include "SimulatedLine.h"
#include "comm/CCommunicationController.h"
#include "comm/CCommunicationOperations.h"
#include "logic/CComposedRegisters.h"
#include "logic/CRegisterLookup.h"
#include "services/CFilesControllerUsage.h"
#include "services/CFilesControllerWriting.h"
#include "services/CTranslationController.h"
#include "session/CDevicePassword.h"
#include "session/CToolBarLayout.h"
#include "support/DialogAnswer.h"
#include "support/FileSizeLimit.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/main/TFormMain.h"

using namespace ConfigurationTest;
namespace CC = CCommunicationController;
namespace RL = CRegistersLogicController;

namespace {
// Drives a real main window against a simulated device and checks what a send leaves on both
// sides. A test that needs a device calls ServeKc480 first, because OpenKc480 connects the window
// only to a link that already exists. The test then edits register values, queues its dialog
// answers and sends, either through the screen's SendToDevice or, for an offline configuration,
// through the form's CheckFoundDeviceForSend. Answers must be queued before the send, which
// returns only after its dialogs are closed. The simulator's record of writes, the register values
// and the stored password are then compared with what the send was meant to change.
constexpr int kTimeoutMs = 60000;
// Must differ from the password in the preferences, so that a send has to ask for it. Tests that
// serve DefaultPassword() instead queue no password answer.
constexpr uint16_t kDevicePassword = 4321;

class SendInMainWindowTest : public DeviceWindowFixture
{
protected:
    void SetUp() override
    {
        DeviceWindowFixture::SetUp();
        // Outside the countries with password rules: the screen's own password check applies.
        CDevicePassword::SetCountryProvider([] { return QStringLiteral("US"); });
        m_kc480 = CatalogueDevice(QStringLiteral("KC480"));
        // A fatal failure in SetUp keeps the test body from running, so the tests and helpers
        // dereference m_kc480 without checking it again.
        ASSERT_TRUE(m_kc480);
    }

    /// A KC480 with the given password on a TCP line.
    void ServeKc480(uint16_t password)
    {
        DescriptionDevice::TOptions options;
        options.password = password;
        QString error;
        m_link = ServeOnLink(*m_kc480, options, m_simulator, SimLink::Medium::ModbusTcp, &error);
        // A failed ASSERT leaves only this helper and the calling test goes on; OpenKc480 then
        // finds no link and leaves the line unset.
        ASSERT_TRUE(m_link) << error.toStdString();
    }

    // Creates a new main window and brings it to a finished configuration screen. With `offline`
    // false the device's registers are read first, so the values start as the device's own; with
    // it true nothing is read here, even when a device is served. Failures are reported with
    // ADD_FAILURE and a null return, since ASSERT macros need a void function; callers must check
    // the pointer.
    TFrameConfigurationScreen* OpenKc480(bool offline)
    {
        m_form = std::make_unique<TFormMain>();
        m_form->show();
        // The order matters: UseDevice is tried only once the descriptions are loaded, and the
        // wait runs the event loop that lets the loading finish.
        if (!QTest::qWaitFor([this] { return m_form->IsDescriptionsLoaded(); }, kTimeoutMs) ||
            !UseDevice(QStringLiteral("KC480"))) {
            ADD_FAILURE() << "the KC480 description was not loaded";
            return nullptr;
        }
        // The window's start-up loaded its own preferences: the connection to the served device again.
        if (m_link) {
            UseLine(*m_link, SimLink::Medium::ModbusTcp, kLineReplyTimeoutMs);
        }
        if (!offline) {
            EXPECT_EQ(CC::ReadRegisterList(AllRegisters(*m_kc480), 0, 65535, false), CC::kResultOk);
        }
        // As the model selection or the scan leaves it.
        m_form->SetCurrentDeviceCopy(*m_kc480);
        m_form->ShowConfigurationScreen(false, offline, 0, QString());
        auto* screen = dynamic_cast<TFrameConfigurationScreen*>(m_form->ConfigurationScreen());
        // The null test comes first because the wait's lambda dereferences the screen. The list
        // pages may still be unfinished when ShowConfigurationScreen returns, so the screen is
        // handed out only once they are built.
        if (screen == nullptr ||
            !QTest::qWaitFor([screen] { return screen->AreListPagesBuilt(); }, kTimeoutMs)) {
            ADD_FAILURE() << "the configuration screen was not built";
            return nullptr;
        }
        return screen;
    }

    /// The words written to the device outside the session register, by address.
    QMap<int, int> WrittenInSession() const
    {
        // One write can carry several consecutive words: a write at address 100 with values {7, 8}
        // gives 100 -> 7 and 101 -> 8. If an address is written twice, the later value replaces
        // the earlier one.
        QMap<int, int> words;
        const int openSession = AddressOf(QStringLiteral("HR_OPEN_SESSION"));
        for (const SimWrite& write : m_simulator.Writes()) {
            // The session's own traffic is left out, function 71 being the write that ends it, so
            // tests can compare the map with configuration values alone.
            if (write.address == openSession || write.function == 71) {
                continue;
            }
            // Checked here for each remaining write, so a test that calls this method also
            // verifies that no configuration word was sent outside a session.
            EXPECT_TRUE(write.sessionOpen) << DeviceSimulator::DescribeWrite(write).toStdString();
            for (int i = 0; i < write.values.size(); ++i) {
                words.insert(write.address + i, write.values.at(i));
            }
        }
        return words;
    }

    // The one description behind both sides: the simulator is built from it and the window gets it
    // as its current device, so their register addresses agree.
    std::shared_ptr<Device> m_kc480;
};
} // namespace

TEST_F(SendInMainWindowTest, AWrongTypedPasswordIsRefusedAndTheRightOneWrites)
{
    ServeKc480(kDevicePassword);
    TFrameConfigurationScreen* screen = OpenKc480(false);
    ASSERT_NE(screen, nullptr);
    const QString stored = CConfigurationController::GetPassword();
    // With equal passwords the gate would have no reason to ask, and the later check that the
    // stored one stayed would prove nothing.
    ASSERT_NE(stored, QString::number(kDevicePassword));
    RL::SetValue(QStringLiteral("HR_FILTER"), 9);

    // Forgets the traffic of the opening read, so whatever is recorded from here on comes from the
    // sends.
    m_simulator.ClearRequests();
    // The three answers are used in order: the wrong password is typed, the refusal is
    // acknowledged, and the password dialog that comes back is cancelled, which ends the send.
    auto wrong = TestSupport::AnswerNextDialog(
        {TestSupport::Type(QStringLiteral("1111")), TestSupport::Press(QStringLiteral("ButtonPositive"))});
    auto told = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    auto cancelled = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonNegative"))});
    screen->SendToDevice();
    EXPECT_TRUE(wrong->Finished());
    EXPECT_TRUE(told->Finished());
    EXPECT_TRUE(cancelled->Finished());
    EXPECT_TRUE(m_simulator.Writes().isEmpty());
    EXPECT_FALSE(screen->GetWrittenToDevice());

    // HR_FILTER is not set again: the refused send must have kept the edit for this second attempt
    // to write it.
    auto right = TestSupport::AnswerNextDialog({TestSupport::Type(QString::number(kDevicePassword)),
                                                TestSupport::Press(QStringLiteral("ButtonPositive"))});
    QString result;
    // The message is read before the button is pressed, while the dialog is still open.
    auto written = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([&](QWidget* dialog) { result = MessageOf(dialog); }),
         TestSupport::Press(QStringLiteral("ButtonPositive"))});
    screen->SendToDevice();
    EXPECT_TRUE(right->Finished());
    EXPECT_TRUE(written->Finished());
    EXPECT_EQ(result, CTranslationController::GetText(229));
    ASSERT_FALSE(m_simulator.Writes().isEmpty());
    // The session opened with the typed password; the preference keeps its own.
    EXPECT_EQ(m_simulator.Writes().first().address, AddressOf(QStringLiteral("HR_OPEN_SESSION")));
    EXPECT_EQ(m_simulator.Writes().first().values, QList<uint16_t>({kDevicePassword}));
    // The whole map is compared, so one extra word fails the test. The device was read first,
    // which leaves HR_FILTER as the only value that differs from it.
    EXPECT_EQ(WrittenInSession(), (QMap<int, int>{{AddressOf(QStringLiteral("HR_FILTER")), 9}}));
    EXPECT_EQ(m_simulator.Password(), kDevicePassword);
    EXPECT_EQ(CConfigurationController::GetPassword(), stored);
    EXPECT_TRUE(screen->GetWrittenToDevice());
}

// No device is served, so the refusal has to come from comparing models. Making KR800 the current
// device plays the result of a scan that found the wrong model.
TEST_F(SendInMainWindowTest, AFoundDeviceOfAnotherModelIsRefused)
{
    TFrameConfigurationScreen* screen = OpenKc480(true);
    ASSERT_NE(screen, nullptr);
    RL::SetValue(QStringLiteral("HR_FILTER"), 9);
    const auto kr800 = CatalogueDevice(QStringLiteral("KR800"));
    ASSERT_TRUE(kr800);
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(*kr800), CConfigurationController::kConfigOk);
    QString shown;
    auto refused = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([&](QWidget* dialog) { shown = MessageOf(dialog); }),
         TestSupport::Press(QStringLiteral("ButtonPositive"))});
    m_form->CheckFoundDeviceForSend();
    EXPECT_TRUE(refused->Finished());
    EXPECT_EQ(shown, CTranslationController::GetText(240));
    // After the refusal the configuration's own model is current again and the edited value is
    // still there, so the user loses no work.
    EXPECT_EQ(CConfigurationController::GetCurrentDevice().GetAbout().GetProductName(),
              QStringLiteral("KC480"));
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_FILTER")), 9);
    EXPECT_FALSE(m_form->IsBusyOverlayShown());
    EXPECT_FALSE(screen->GetWrittenToDevice());
}

TEST_F(SendInMainWindowTest, AnOfflineConfigurationReachesTheFoundDevice)
{
    ServeKc480(DescriptionDevice::DefaultPassword());
    TFrameConfigurationScreen* screen = OpenKc480(true);
    ASSERT_NE(screen, nullptr);
    RL::SetValue(QStringLiteral("HR_FILTER"), 9);
    RL::SetValue(QStringLiteral("HR_PB"), 123);
    // The scan in send mode made the found device's description current.
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(*m_kc480), CConfigurationController::kConfigOk);
    m_simulator.ClearRequests();
    auto written = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    m_form->CheckFoundDeviceForSend();
    EXPECT_TRUE(written->Finished());
    EXPECT_TRUE(screen->GetWrittenToDevice());
    EXPECT_EQ(m_form->ScreenState(), CToolBarLayout::kStateConfiguration);
    const QMap<int, int> words = WrittenInSession();
    // Words are 16-bit and unsigned, so the default of -1 can only mean that the address was never
    // written.
    EXPECT_EQ(words.value(AddressOf(QStringLiteral("HR_FILTER")), -1), 9);
    EXPECT_EQ(words.value(AddressOf(QStringLiteral("HR_PB")), -1), 123);
    // Looks at the register itself: the value was not only sent but also taken by the device.
    EXPECT_EQ(m_simulator.Registers().Holding(static_cast<uint16_t>(AddressOf(QStringLiteral("HR_FILTER")))),
              9);
    EXPECT_EQ(m_simulator.Password(), DescriptionDevice::DefaultPassword());
}

TEST_F(SendInMainWindowTest, AnOfflineSendKeepsTheDevicesOwnPassword)
{
    // The configuration's password register holds the stored password; the device has another one,
    // typed by the user: the send must not give the device the stored one.
    ServeKc480(kDevicePassword);
    TFrameConfigurationScreen* screen = OpenKc480(true);
    ASSERT_NE(screen, nullptr);
    const QString stored = CConfigurationController::GetPassword();
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(*m_kc480), CConfigurationController::kConfigOk);
    // The password dialog comes before the written message, so its answer is queued first.
    auto typed = TestSupport::AnswerNextDialog({TestSupport::Type(QString::number(kDevicePassword)),
                                                TestSupport::Press(QStringLiteral("ButtonPositive"))});
    auto written = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    m_form->CheckFoundDeviceForSend();
    EXPECT_TRUE(typed->Finished());
    EXPECT_TRUE(written->Finished());
    EXPECT_TRUE(screen->GetWrittenToDevice());
    EXPECT_EQ(m_simulator.Password(), kDevicePassword);
    EXPECT_EQ(CConfigurationController::GetPassword(), stored);
}

TEST_F(SendInMainWindowTest, TheCloseConfigurationRegisterLeavesTheScreenOnlyAfterAWriteThatSucceeded)
{
    ServeKc480(kDevicePassword);
    TFrameConfigurationScreen* screen = OpenKc480(false);
    ASSERT_NE(screen, nullptr);
    const QString closeConfig = m_kc480->GetDeviceRegisters().GetCloseConfig();
    ASSERT_FALSE(closeConfig.isEmpty());
    // Both sends below use this value, so the only difference between them is whether the write
    // succeeds.
    RL::SetValue(closeConfig, 1);
    RL::SetValue(QStringLiteral("HR_FILTER"), 4);

    // Refused at the password: nothing written, the screen stays.
    auto cancelled = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonNegative"))});
    screen->SendToDevice();
    EXPECT_TRUE(cancelled->Finished());
    // Gives a close that was merely posted the chance to run; without it the next check could pass
    // too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_form->ConfigurationScreen(), screen);

    auto right = TestSupport::AnswerNextDialog({TestSupport::Type(QString::number(kDevicePassword)),
                                                TestSupport::Press(QStringLiteral("ButtonPositive"))});
    auto written = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    // QPointer turns null when the screen is destroyed, which a raw pointer cannot show. `screen`
    // may be used only until the wait below, which ends once the form has dropped it.
    const QPointer<TFrameConfigurationScreen> watched(screen);
    screen->SendToDevice();
    EXPECT_TRUE(right->Finished());
    EXPECT_TRUE(written->Finished());
    // The send itself returned with the screen alive; it goes once control is back in the event loop.
    ASSERT_TRUE(watched);
    EXPECT_TRUE(screen->GetWrittenToDevice());
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_form->ConfigurationScreen() == nullptr; }, kTimeoutMs));
    EXPECT_NE(m_form->ScreenState(), CToolBarLayout::kStateConfiguration);
}

namespace {
struct TProgramNamesCase
{
    const char* name;
    bool offline;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of the type; failures
// then show the case's name instead of raw bytes.
void PrintTo(const TProgramNamesCase& row, std::ostream* out) { *out << row.name; }

const TProgramNamesCase kProgramNamesCases[] = {
    {"ReadFromTheDevice", false},
    {"OfflineSentToTheFoundDevice", true},
};

class SendKeepsProgramNamesTest : public SendInMainWindowTest,
                                  public ::testing::WithParamInterface<TProgramNamesCase>
{
protected:
    /// Gives program 3 a name, sends the configuration as the case does and gives the message shown.
    QString NameProgramAndSend(TFrameConfigurationScreen& screen)
    {
        // The index counts from zero, so 2 is the third program. The accented letter also takes a
        // non-ASCII character through saving and loading.
        screen.SetProgramName(2, QStringLiteral("Têmpera 3"));
        // Gives the send a register to write; a send with nothing changed ends with a different
        // message.
        RL::SetValue(QStringLiteral("HR_FILTER"), 9);
        QString shown;
        auto written = TestSupport::AnswerNextDialog(
            {TestSupport::ReadMessage(&shown), TestSupport::Press(QStringLiteral("ButtonPositive"))});
        if (GetParam().offline) {
            // The scan in send mode made the found device's description current.
            EXPECT_EQ(CConfigurationController::SetCurrentDevice(*m_kc480),
                      CConfigurationController::kConfigOk);
            m_form->CheckFoundDeviceForSend();
        } else {
            screen.SendToDevice();
        }
        EXPECT_TRUE(written->Finished());
        EXPECT_TRUE(screen.GetWrittenToDevice());
        return shown;
    }
};
} // namespace

TEST_P(SendKeepsProgramNamesTest, NamesGivenBeforeASendShowWhenTheDeviceIsOpenedAgain)
{
    ServeKc480(DescriptionDevice::DefaultPassword());
    TFrameConfigurationScreen* screen = OpenKc480(GetParam().offline);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(NameProgramAndSend(*screen), CTranslationController::GetText(229));

    // Destroys the first window, so the names shown next can only come from what was kept outside
    // it.
    m_form.reset();
    TFrameConfigurationScreen* reopened = OpenKc480(false);
    ASSERT_NE(reopened, nullptr);
    const QStringList names = reopened->ProgramNames();
    ASSERT_EQ(names.size(), 10);
    EXPECT_EQ(names.at(2), QStringLiteral("Têmpera 3"));
    // The neighbouring program still has its default name, so only the named one was changed.
    EXPECT_EQ(names.at(1), QStringLiteral("Prog 2"));
}

TEST_P(SendKeepsProgramNamesTest, NamesThatCannotBeSavedAreToldWithTheWrittenMessage)
{
    ServeKc480(DescriptionDevice::DefaultPassword());
    TFrameConfigurationScreen* screen = OpenKc480(GetParam().offline);
    ASSERT_NE(screen, nullptr);
    QString shown;
    {
        // The limit lasts for this block only and is lifted before the checks run. The send must
        // still count as written, as NameProgramAndSend expects, although the names cannot be
        // saved.
        const TestSupport::FileSizeLimit full(1);
        shown = NameProgramAndSend(*screen);
    }
    ASSERT_FALSE(CFilesController::LastWriteFailure().isEmpty());
    // One dialog tells both results: the written text, a blank line, then the failure text with
    // its reason filled in.
    EXPECT_EQ(shown.toStdString(),
              (CTranslationController::GetText(229) + QStringLiteral("\n\n") +
               CTranslationController::GetText(3651).arg(CFilesController::LastWriteFailure()))
                  .toStdString());
    EXPECT_EQ(m_simulator.Registers().Holding(static_cast<uint16_t>(AddressOf(QStringLiteral("HR_FILTER")))),
              9);
}

// Runs both tests for each row. The row's name becomes the end of the test's name, so it must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Sends, SendKeepsProgramNamesTest, ::testing::ValuesIn(kProgramNamesCases),
                         [](const auto& row) { return std::string(row.param.name); });
