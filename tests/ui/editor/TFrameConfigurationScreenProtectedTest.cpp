// Protected pages of the Cycles page of a device read over TCP from the simulated device: the first
// protected tab asks for the device password, a wrong one keeps the tab shown before, the right one
// unlocks every protected tab; an offline screen never asks; the passwords a send accepts without asking
// open the tabs too.
#include <QtTest/QTest>
#include <QtWidgets/QTabBar>

#include <gtest/gtest.h>

#include "../connections/ConnectionsFixture.h"
#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "SimLink.h"
#include "comm/CCommunicationController.h"
#include "services/IniFile.h"
#include "services/MemoryPasswordStore.h"
#include "support/DialogAnswer.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/main/TFormMain.h"
#include "ui/pages/TFrameCyclesConfiguration.h"

using namespace ConnectionsFixture;

namespace {
constexpr int kTimeoutMs = 60000;
// The password the simulated device is served with. Rows of kGateCases repeat it as text, so both
// have to change together.
constexpr uint16_t kDevicePassword = 4821;

// Identifier and default password are open because the rules for the question depend on them. The
// authentication register is named in the model and also stands in its register list.
TModel Guarded(uint16_t identifier = 77, const QString& defaultPassword = {})
{
    TModel m;
    m.identifier = identifier;
    m.defaultPassword = defaultPassword;
    m.product = QStringLiteral("K77");
    m.authentication = QStringLiteral("HR_PASSWORD_AUTH");
    m.registers = {Physical(QStringLiteral("HR_X"), 1, QStringLiteral("1")),
                   Physical(QStringLiteral("HR_Y"), 2, QStringLiteral("2")),
                   Physical(QStringLiteral("HR_Z"), 3, QStringLiteral("3")),
                   Physical(QStringLiteral("HR_PASSWORD_AUTH"), 21, QStringLiteral("0"))};
    return m;
}

// Each screen holds a single register. The protection argument makes the difference between the
// pages: the two locked ones pass "1", the others leave it out.
std::shared_ptr<InterfaceScreen> Screen(const QString& id, const QString& reg, const QString& protection = {})
{
    auto registers = MakeSharedList<RegisterIdentification>();
    registers->append(std::make_shared<RegisterIdentification>(reg));
    return std::make_shared<InterfaceScreen>(ScreenInformation(id, id, QString(), protection, false, false,
                                                               QString(),
                                                               MakeSharedList<RegisterIdentification>()),
                                             CustomProperties(), registers);
}

std::shared_ptr<InterfaceStructure> GuardedInterface(const TModel& model)
{
    // The position of a category decides its page: the third one becomes the Cycles page, with tab
    // 0 open and tabs 1 and 2 protected. Two protected tabs are needed to show that one password
    // unlocks both.
    const QList<QList<std::shared_ptr<InterfaceScreen>>> categories = {
        {Screen(QStringLiteral("SCR_BASIC"), QStringLiteral("HR_X"))},
        {Screen(QStringLiteral("SCR_RES"), QStringLiteral("HR_X"))},
        {Screen(QStringLiteral("SCR_OPEN"), QStringLiteral("HR_X")),
         Screen(QStringLiteral("SCR_LOCK1"), QStringLiteral("HR_Y"), QStringLiteral("1")),
         Screen(QStringLiteral("SCR_LOCK2"), QStringLiteral("HR_Z"), QStringLiteral("1"))}};
    auto list = MakeSharedList<Category>();
    for (const auto& screens : categories) {
        auto shared = MakeSharedList<InterfaceScreen>();
        *shared = screens;
        list->append(std::make_shared<Category>(
            CategoryInformation(QString(), QStringLiteral("C"), QString()), shared));
    }
    return std::make_shared<InterfaceStructure>(
        list, InterfaceIdentification(1, Identity(model)), MakeSharedList<CategoryOrder>(),
        MonitoringScreen(), MakeSharedList<PAInformation>(), RASInformation(), RTSInformation(), DiagInfo(),
        ViewModeIdentification(), MakeSharedList<PAInformation>());
}

// Serves a device made from the model over TCP, with the simulator living in the test itself.
// SetUp prepares the catalogue and the link; the windows are made only by OpenOnCycles().
class TFrameConfigurationScreenProtectedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset comes first so that the settings made after it stand. The password store in
        // memory and the roots in the temporary folder keep the test off the user's own data.
        CConfigurationController::ResetState();
        CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
        CConfigurationController::SetDataRoot(m_folder.path() + QStringLiteral("/appdata"));
        CConfigurationController::SetDocumentsRoot(m_folder.path() + QStringLiteral("/documents"));
        // The folder has to exist before the preferences file can be written into it.
        QDir().mkpath(CConfigurationController::GetUserDataFolder());
        IniFile ini(CConfigurationController::GetPreferencesFileName());
        ini.WriteInteger(QStringLiteral("PREFERENCES"), QStringLiteral("MESSAGECLOUD"), 1);
        // Written now because the main window, made later in OpenOnCycles(), reads its preferences
        // from this file.
        ASSERT_TRUE(ini.UpdateFile());
        CRegistersLogicController::ClearValues();
        // Reaches the override of the table fixture, which gives a model made from its row; a call
        // from a constructor would not.
        const TModel model = ModelUnderTest();
        m_device = Model(model);
        // The device and its interface come from the same model, so the identity in the interface
        // matches the device.
        SetCatalogue({m_device}, {GuardedInterface(model)});
        DescriptionDevice::TOptions options;
        // Separate from the default password in the model: the table can make the two agree or
        // differ.
        options.password = kDevicePassword;
        QString error;
        ASSERT_TRUE(DescriptionDevice::Build(*m_device, options, &m_served, &error)) << error.toStdString();
        DescriptionDevice::Serve(m_simulator, m_served);
        m_link = SimLink::Start(m_simulator, SimLink::Medium::ModbusTcp, 0, &error);
        ASSERT_NE(m_link, nullptr) << error.toStdString();
        TFrameConfigurationScreen::RegisterFactory();
    }

    void TearDown() override
    {
        // The order matters: the screen goes before the form it was built with, the program's
        // connection is closed before the link that serves it, and the catalogue is reset when no
        // window is left to use it.
        TestSupport::CancelDialogAnswers();
        m_screen.reset();
        m_form.reset();
        CCommunicationController::CloseTcp();
        m_link.reset();
        TScreenFrames::SetConfigurationFactory({});
        ResetCatalogue();
        CRegistersLogicController::ClearValues();
        CConfigurationController::SetDataRoot({});
        CConfigurationController::SetDocumentsRoot({});
        CConfigurationController::ResetState();
    }

    // Replaced by the table fixture; SetUp uses the result for the catalogue, the interface and
    // the served device alike.
    virtual TModel ModelUnderTest() const { return Guarded(); }

    /// The program's connection to the simulated device (after the main window read its preferences).
    void UseLine()
    {
        ParametersCommunication parameters;
        parameters.Address = 1;
        parameters.Timeout = 1000;
        parameters.ProtocolType = CCommunicationController::kProtocolTcp;
        parameters.IpUrl = QStringLiteral("127.0.0.1");
        parameters.IpUrlAnsi = "127.0.0.1";
        // Asked of the running link, so SetUp must have started it before.
        parameters.TcpPort = m_link->Port();
        CConfigurationController::SetCommunicationParameters(parameters);
        // Empty unless a derived fixture has filled it before the screen is opened.
        CConfigurationController::SetPassword(m_storedPassword);
    }

    /// The device's configuration screen, owned by a main window, on its Cycles page.
    TFrameConfigurationScreen* OpenOnCycles(bool offline)
    {
        m_form = std::make_unique<TFormMain>();
        m_form->show();
        // The device is chosen only after the descriptions are loaded; a wait that timed out stops
        // the condition before SetCurrentDevice is called.
        if (!QTest::qWaitFor([this] { return m_form->IsDescriptionsLoaded(); }, kTimeoutMs) ||
            CConfigurationController::SetCurrentDevice(*m_device) != CConfigurationController::kConfigOk) {
            ADD_FAILURE() << "the device was not set";
            return nullptr;
        }
        UseLine();
        // The values are given directly, so the pages have something to show without a read from
        // the device.
        for (const char* id : {"HR_X", "HR_Y", "HR_Z"}) {
            CRegistersLogicController::SetValue(QString::fromLatin1(id), 1);
        }
        m_screen = std::make_unique<TFrameConfigurationScreen>(m_form.get(), QStringList(), offline);
        TFrameConfigurationScreen* screen = m_screen.get();
        screen->LoadDevice();
        screen->SetPageEventsEnabled(true);
        screen->resize(1135, 600);
        screen->show();
        if (!QTest::qWaitFor([screen] { return screen->AreListPagesBuilt(); }, kTimeoutMs)) {
            ADD_FAILURE() << "the configuration screen was not built";
            return nullptr;
        }
        // Selected only when the pages are built. The Cycles page then stands on tab 0, the open
        // one, from which the tests move to the protected tabs.
        screen->SelectConfigPage(TFrameConfigurationScreen::kCyclesPage);
        return screen;
    }

    QString m_storedPassword;
    QTemporaryDir m_folder;
    std::shared_ptr<Device> m_device;
    DescriptionDevice::TServedDevice m_served;
    DeviceSimulator m_simulator{1};
    // Declared after the simulator and so destroyed before it, as the link works on it.
    std::unique_ptr<SimLink> m_link;
    std::unique_ptr<TFormMain> m_form;
    // Declared after m_form, which keeps the right order of destruction even without the reset in
    // TearDown.
    std::unique_ptr<TFrameConfigurationScreen> m_screen;
};
} // namespace

TEST_F(TFrameConfigurationScreenProtectedTest,
       AWrongPasswordKeepsTheTabAndTheRightOneUnlocksEveryProtectedTab)
{
    TFrameConfigurationScreen* screen = OpenOnCycles(false);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->CyclesPage()->ActivePageIndex(), 0);

    // A wrong password, told so, then the question cancelled: the first tab stays.
    const auto wrong = TestSupport::AnswerNextDialog(
        {TestSupport::Type(QStringLiteral("1397")), TestSupport::Press(QStringLiteral("ButtonPositive"))});
    // One move to the tab brings three dialogs: the question, the message about the wrong
    // password, and the question again. A wrong answer thus leads back to the question until it is
    // cancelled.
    const auto told = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    const auto cancelled =
        TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonNegative"))});
    // The tab bar signals the change before setCurrentIndex returns, so the dialogs are over when
    // the next line runs.
    screen->tabPagerButtons->setCurrentIndex(1);
    EXPECT_TRUE(wrong->Finished());
    EXPECT_TRUE(told->Finished());
    EXPECT_TRUE(cancelled->Finished());
    EXPECT_EQ(screen->CyclesPage()->ActivePageIndex(), 0);
    // QTabBar changes its index before it signals, so a refused tab has to be put back in the bar
    // as well as in the pager.
    EXPECT_EQ(screen->tabPagerButtons->currentIndex(), 0);
    EXPECT_TRUE(screen->ProtectedPagesLocked());

    // The right password shows the tab.
    const auto right = TestSupport::AnswerNextDialog({TestSupport::Type(QString::number(kDevicePassword)),
                                                      TestSupport::Press(QStringLiteral("ButtonPositive"))});
    // This counts as a change only because the bar went back to 0; setting the index it already
    // has would signal nothing.
    screen->tabPagerButtons->setCurrentIndex(1);
    EXPECT_TRUE(right->Finished());
    EXPECT_EQ(screen->CyclesPage()->ActivePageIndex(), 1);
    EXPECT_FALSE(screen->ProtectedPagesLocked());

    // The other protected tab asks nothing more.
    screen->tabPagerButtons->setCurrentIndex(2);
    EXPECT_EQ(screen->CyclesPage()->ActivePageIndex(), 2);
    // No answer was queued for tab 2, and zero pending confirms that the four queued before it
    // were used.
    EXPECT_EQ(TestSupport::PendingDialogAnswers(), 0);
}

TEST_F(TFrameConfigurationScreenProtectedTest, AnOfflineScreenNeverAsks)
{
    TFrameConfigurationScreen* screen = OpenOnCycles(true);
    ASSERT_NE(screen, nullptr);
    // Forgets requests made while the screen was opened, so that only those caused by the tab
    // changes are counted.
    m_simulator.ClearRequests();
    screen->tabPagerButtons->setCurrentIndex(1);
    screen->tabPagerButtons->setCurrentIndex(2);
    EXPECT_EQ(screen->CyclesPage()->ActivePageIndex(), 2);
    // The tabs open without a question and also without a single request, although the simulated
    // device could be reached.
    EXPECT_EQ(m_simulator.RequestCount(), 0);
}

namespace {
/// Who may open a protected tab without the question, by the device's own password rules.
struct TGateCase
{
    const char* name;
    uint16_t identifier;
    const char* defaultPassword; ///< of the description
    const char* storedPassword;  ///< empty: the preference holds none
    // Whether the password question appears; in the rows where it does, the right password is
    // typed.
    bool asked;
    // Whether the tab change causes at least one request to the device, with or without a
    // question.
    bool readsDevice;
};

// For device 77 a matching default or stored password opens the tab unasked. Device 96 accepts
// only the stored one that way, and device 97 asks although both match. The first row is the only
// one that must send nothing.
const TGateCase kGateCases[] = {
    {"NoPasswordMarkerAsksNothingAndReadsNothing", 77, "580613947", "", false, false},
    {"DescriptionDefaultIsAccepted", 77, "4821", "", false, true},
    {"StoredPasswordIsAccepted", 77, "", "4821", false, true},
    {"Device96RefusesTheDescriptionDefault", 96, "4821", "", true, true},
    {"Device96TakesTheStoredPassword", 96, "", "4821", false, true},
    {"Device97AsksEvenWhenTheStoredOneMatches", 97, "4821", "4821", true, true},
};

void PrintTo(const TGateCase& row, std::ostream* out) { *out << row.name; }

class ProtectedPageGateTest : public TFrameConfigurationScreenProtectedTest,
                              public ::testing::WithParamInterface<TGateCase>
{
protected:
    void SetUp() override
    {
        // Filled before the screen is opened, because UseLine() copies it into the preference at
        // that point.
        m_storedPassword = QString::fromLatin1(GetParam().storedPassword);
        TFrameConfigurationScreenProtectedTest::SetUp();
    }

    TModel ModelUnderTest() const override
    {
        return Guarded(GetParam().identifier, QString::fromLatin1(GetParam().defaultPassword));
    }
};
} // namespace

TEST_P(ProtectedPageGateTest, TheTabOpensAsTheDevicesPasswordRulesSay)
{
    TFrameConfigurationScreen* screen = OpenOnCycles(false);
    ASSERT_NE(screen, nullptr);
    m_simulator.ClearRequests();
    // Read after UseLine() has set the preference, so it holds the row's stored password.
    const QString storedBefore = CConfigurationController::GetPassword();
    // Where the question comes, the device's password is typed.
    const auto typed = TestSupport::AnswerNextDialog({TestSupport::Type(QString::number(kDevicePassword)),
                                                      TestSupport::Press(QStringLiteral("ButtonPositive"))});
    // The answer is queued in every row, also where no question is expected.
    screen->tabPagerButtons->setCurrentIndex(1);
    // The queued answer serves as the detector: if it is unfinished, no question appeared.
    EXPECT_EQ(typed->Finished(), GetParam().asked);
    // In the rows without a question the answer is still waiting and has to be withdrawn.
    TestSupport::CancelDialogAnswers();
    // The same in every row: the tab opens either on a password accepted unasked or on the one
    // typed.
    EXPECT_EQ(screen->CyclesPage()->ActivePageIndex(), 1);
    EXPECT_FALSE(screen->ProtectedPagesLocked());
    // Only whether there was traffic is compared; the number of requests is left open.
    EXPECT_EQ(m_simulator.RequestCount() > 0, GetParam().readsDevice);
    // The check leaves the stored password as it was.
    EXPECT_EQ(CConfigurationController::GetPassword(), storedBefore);
}

// A row is then found under its own name, such as
// Rules/ProtectedPageGateTest.TheTabOpensAsTheDevicesPasswordRulesSay/StoredPasswordIsAccepted.
INSTANTIATE_TEST_SUITE_P(Rules, ProtectedPageGateTest, ::testing::ValuesIn(kGateCases),
                         [](const auto& row) { return std::string(row.param.name); });
