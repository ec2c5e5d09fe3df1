// End to end: the main window opens a simulated device that answers slowly (its hardware variant, its
// registers and, in a country with password rules, its password are read) over loopback Modbus TCP and
// a pseudo-terminal. The window keeps answering while the device is read (a main-thread timer measures
// the gaps of the event loop), and the values read are the device's.
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "MainWindowFixture.h"
#include "SimLink.h"
#include "SimulatedLine.h"
#include "comm/CCommunicationController.h"
#include "logic/CRegisterLookup.h"
#include "logic/CStatementEvaluation.h"
#include "model/CRegisterValueCache.h"
#include "services/CTranslationController.h"
#include "session/CDevicePassword.h"

using namespace ConfigurationTest;
namespace CC = CCommunicationController;
namespace RL = CRegistersLogicController;

namespace {
constexpr int kTimeoutMs = 60000;
constexpr int kEnglish = 1;
constexpr int kReplyTimeoutMs = 1000;
// Late, yet inside the time-out: every request of the opening waits this long for its reply.
constexpr int kSlowReplyMs = 400;
constexpr qint64 kLongestGapMs = 200;
// A password the rules accept, stored and held by the device.
constexpr uint16_t kPassword = 9053;

struct TMediumCase
{
    const char* name;
    SimLink::Medium medium;
};

const TMediumCase kMedia[] = {
    {"Tcp", SimLink::Medium::ModbusTcp},
    {"Pty", SimLink::Medium::Pty},
};

void PrintTo(const TMediumCase& row, std::ostream* out) { *out << row.name; }

/// Ticks on the main thread and keeps the longest time between two ticks while the device was asked
/// something: a gap in which a request reached the simulated device counts.
class TTalkingGaps
{
public:
    explicit TTalkingGaps(const DeviceSimulator& simulator)
        : m_simulator(simulator)
        , m_requests(simulator.RequestCount())
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_clock.start();
        m_timer.start();
    }
    void Stop()
    {
        m_timer.stop();
        Tick();
    }
    qint64 Longest() const { return m_longest; }
    int Requests() const { return m_requests; }

private:
    void Tick()
    {
        const qint64 gap = m_clock.restart();
        const int requests = m_simulator.RequestCount();
        if (requests > m_requests) {
            m_longest = std::max(m_longest, gap);
        }
        m_requests = requests;
    }

    const DeviceSimulator& m_simulator;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
    int m_requests = 0;
};

class OpenWhileAnsweringTest : public MainWindowFixture, public ::testing::WithParamInterface<TMediumCase>
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
        CConfigurationController::SetLanguage(kEnglish);
        // The password rules apply here: opening reads the device's password too.
        CDevicePassword::SetCountryProvider([] { return QStringLiteral("PT"); });
        m_device = CatalogueDevice(QStringLiteral("KC480"));
        ASSERT_TRUE(m_device);
        ASSERT_TRUE(m_device->GetDeviceRegisters().GetProtectionRegisters().GetValidatePassword());
        DescriptionDevice::TOptions options;
        options.password = kPassword;
        QString error;
        DescriptionDevice::TServedDevice served;
        ASSERT_TRUE(DescriptionDevice::Build(*m_device, options, &served, &error)) << error.toStdString();
        DescriptionDevice::Serve(m_simulator, served);
        m_served = served.registers;
        m_link = SimLink::Start(m_simulator, GetParam().medium, 0, &error);
        ASSERT_TRUE(m_link) << error.toStdString();
        m_form = std::make_unique<TFormMain>();
        m_form->show();
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_form->IsDescriptionsLoaded(); }, kTimeoutMs));
        ASSERT_TRUE(UseDevice(QStringLiteral("KC480")));
        UseLine(*m_link, GetParam().medium, kReplyTimeoutMs);
        CConfigurationController::SetPassword(QString::number(kPassword));
        RL::ClearValues();
    }

    void TearDown() override
    {
        TestSupport::CancelDialogAnswers();
        m_form.reset();
        CC::CloseTcp();
        m_link.reset();
        CDevicePassword::SetCountryProvider({});
        CTranslationController::ClearTranslations();
        MainWindowFixture::TearDown();
    }

    std::shared_ptr<Device> m_device;
    DeviceSimulator m_simulator{1};
    RegisterMap m_served;
    std::unique_ptr<SimLink> m_link;
};
} // namespace

TEST_P(OpenWhileAnsweringTest, TheWindowKeepsAnsweringWhileASlowDeviceIsRead)
{
    m_form->SetCurrentDeviceCopy(*m_device);
    m_simulator.SetFault({SimFault::LateReply, -1, kSlowReplyMs, 4});
    m_simulator.ClearRequests();
    TTalkingGaps gaps(m_simulator);
    m_form->ShowConfigurationScreen(false, false, 0, QString());
    gaps.Stop();
    ASSERT_NE(m_form->ConfigurationScreen(), nullptr) << "the device was not opened";
    EXPECT_LT(gaps.Longest(), kLongestGapMs) << gaps.Requests() << " requests";
    // Every register read holds the device's word.
    int read = 0;
    for (const auto& reg : std::as_const(*m_device->GetDeviceRegisters().GetRegisters())) {
        const auto information = reg->GetInformation();
        const QString id = information->GetUniqueIdentifier();
        if (!information->IsPhysical() || RL::GetReadValue(id) == RL::NoValue) {
            continue;
        }
        const std::optional<uint16_t> word =
            m_served.Holding(static_cast<uint16_t>(information->GetAddress()));
        ASSERT_TRUE(word.has_value()) << id.toStdString();
        const int64_t expected = RL::IsSigned(*reg) ? static_cast<int64_t>(static_cast<int16_t>(*word))
                                                    : static_cast<int64_t>(*word);
        EXPECT_EQ(RL::GetReadValue(id), expected) << id.toStdString();
        ++read;
    }
    EXPECT_GT(read, 100);
}

INSTANTIATE_TEST_SUITE_P(Media, OpenWhileAnsweringTest, ::testing::ValuesIn(kMedia),
                         [](const auto& row) { return std::string(row.param.name); });
