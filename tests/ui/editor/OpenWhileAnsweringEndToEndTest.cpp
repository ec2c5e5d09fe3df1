// End to end: the main window opens a simulated device that answers slowly (its hardware variant, its
// registers and, in a country with password rules, its password are read) over loopback Modbus TCP and
// a pseudo-terminal. The window keeps answering while the device is read (a main-thread timer measures
// the gaps of the event loop), and the values read are the device's. So it does from the click on a
// remembered rack's tile on the scan screen on: the device identified, its plugged modules read, then
// the device read.
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "MainWindowFixture.h"
#include "ScanTile.h"
#include "SimLink.h"
#include "SimulatedLine.h"
#include "comm/CCommunicationController.h"
#include "comm/ServedDescription.h"
#include "logic/CRegisterLookup.h"
#include "logic/CStatementEvaluation.h"
#include "model/CRegisterValueCache.h"
#include "services/CFilesController.h"
#include "session/CDevicePassword.h"
#include "ui/scan/TFormMainScanHost.h"
#include "ui/scan/TFrameDeviceImage.h"
#include "ui/scan/TFrameDeviceScanScreen.h"

using namespace ConfigurationTest;
namespace RL = CRegistersLogicController;

namespace {
constexpr int kTimeoutMs = 60000;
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

class OpenWhileAnsweringTest : public DeviceWindowFixture, public ::testing::WithParamInterface<TMediumCase>
{
protected:
    void SetUp() override
    {
        DeviceWindowFixture::SetUp();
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
        UseLine(*m_link, GetParam().medium, kLineReplyTimeoutMs);
        CConfigurationController::SetPassword(QString::number(kPassword));
        RL::ClearValues();
    }

    std::shared_ptr<Device> m_device;
    RegisterMap m_served;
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

namespace {
/// The shipped rack head with two shipped modules plugged in, served over loopback TCP and remembered
/// on the scan screen; the window loads the shipped descriptions and shows its real scan screen.
class OpenFromScanWhileAnsweringTest : public DeviceWindowFixture
{
protected:
    void SetUp() override
    {
        DeviceWindowFixture::SetUp();
        TScanScreenRegistration::Register();
        CDevicePassword::SetCountryProvider([] { return QStringLiteral("BR"); });
        QString error;
        ASSERT_TRUE(DescriptionDevice::LoadDescription(ServedDescription::Shipped(QStringLiteral("KR800.kdd")),
                                                       m_rack, &error))
            << error.toStdString();
        ASSERT_TRUE(m_rack.HasRack());
        DescriptionDevice::TOptions options;
        options.password = DescriptionDevice::DefaultPassword();
        for (const auto& [slot, file] : {std::pair{1, "KM4AI.kdd"}, std::pair{2, "KM4RO.kdd"}}) {
            DescriptionDevice::TPluggedModule plugged{
                slot, {}, ServedDescription::Shipped(QString::fromLatin1(file))};
            ASSERT_TRUE(DescriptionDevice::LoadDescription(plugged.source, plugged.description, &error))
                << error.toStdString();
            options.modules.append(plugged);
        }
        DescriptionDevice::TServedDevice served;
        ASSERT_TRUE(DescriptionDevice::Build(m_rack, options, &served, &error)) << error.toStdString();
        DescriptionDevice::Serve(m_simulator, served);
        m_link = SimLink::Start(m_simulator, SimLink::Medium::ModbusTcp, 0, &error);
        ASSERT_TRUE(m_link) << error.toStdString();

        DeviceTCP remembered;
        remembered.DeviceID = QString::number(m_rack.GetIdentification().GetDeviceIdentifier());
        remembered.ConnectionName = QStringLiteral("Rack");
        remembered.Protocol = QStringLiteral("0");
        remembered.IpUrl = QStringLiteral("127.0.0.1");
        remembered.Port = QString::number(m_link->Port());
        remembered.ModbusAddress = QStringLiteral("1");
        remembered.DeviceName = m_rack.GetAbout().GetProductName();
        remembered.Timeout = QString::number(kLineReplyTimeoutMs);
        remembered.Device = m_rack;
        QDir().mkpath(CFilesController::GetDevicesFolder());
        ASSERT_EQ(CFilesController::AddTCPDevice(remembered, CFilesController::GetDevicesFolder() +
                                                                 QStringLiteral("TCP_IP_Devices.ini")),
                  0);
        RL::ClearValues();
    }

    Device m_rack;
};
} // namespace

TEST_F(OpenFromScanWhileAnsweringTest, TheWindowKeepsAnsweringFromTheTileClickOn)
{
    m_form = std::make_unique<TFormMain>();
    TFormMain& form = *m_form;
    form.show();
    ASSERT_TRUE(QTest::qWaitFor([&form] { return form.IsDescriptionsLoaded(); }, kTimeoutMs));
    form.btnReadDeviceClick();
    auto* scan = dynamic_cast<TFrameDeviceScanScreen*>(form.DeviceScanScreen());
    ASSERT_NE(scan, nullptr);
    scan->SetActivePage(TFrameDeviceScanScreen::kTcp);
    ScanTiles::TFrameDeviceImage* tile = ShownTcpTile(*m_form, m_link->Port(), kTimeoutMs);
    ASSERT_NE(tile, nullptr);
    m_simulator.SetFault({SimFault::LateReply, -1, kSlowReplyMs, 4});
    m_simulator.ClearRequests();
    TTalkingGaps gaps(m_simulator);
    QTest::mousePress(tile->btnImage, Qt::LeftButton);
    gaps.Stop();
    ASSERT_NE(form.ConfigurationScreen(), nullptr) << "the device was not opened";
    EXPECT_EQ(form.ScreenState(), 4);
    EXPECT_LT(gaps.Longest(), kLongestGapMs) << gaps.Requests() << " requests";
    // The modules were read from their slots: their registers were read with the device's.
    EXPECT_NE(RL::GetValue(QStringLiteral("HR_ID_EXT_MOD_1")), RL::NoValue);
    EXPECT_NE(RL::GetValue(QStringLiteral("HR_ID_EXT_MOD_2")), RL::NoValue);
}
