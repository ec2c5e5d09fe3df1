// End to end: a send to a simulated device that refuses one of the changed registers with an exception
// reply, as firmware does for a register it locks or a value outside its own limits, over each line.
// What the device holds, what the program keeps as read and what the user is told must agree, the
// session must still end, and a send once the device takes the register writes only what it lacks.
#include <QtTest/QTest>
#include <QtWidgets/QPlainTextEdit>

#include <gtest/gtest.h>

#include "ConfigurationFixture.h"
#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "SimLink.h"
#include "SimulatedLine.h"
#include "comm/CCommunicationController.h"
#include "logic/CComposedRegisters.h"
#include "logic/CRegisterLookup.h"
#include "services/CTranslationController.h"
#include "support/DialogAnswer.h"
#include "ui/editor/TFrameConfigurationScreen.h"

using namespace ConfigurationTest;
namespace CC = CCommunicationController;
namespace RL = CRegistersLogicController;

namespace {
constexpr int kBuildTimeoutMs = 60000;
constexpr int kTextWritten = 229;
constexpr int kTextRefused = 3655;
// Three changes in the order they are written; the device refuses the middle one.
const QString kBefore = QStringLiteral("HR_FILTER");
const QString kRefused = QStringLiteral("HR_PB");
const QString kAfter = QStringLiteral("HR_CT");

struct TRefusalCase
{
    const char* name;
    SimLink::Medium medium;
    int exceptionCode;
};

void PrintTo(const TRefusalCase& row, std::ostream* out) { *out << row.name; }

const TRefusalCase kRefusalCases[] = {
    {"ModbusTcpIllegalValue", SimLink::Medium::ModbusTcp, 3},
    {"RtuOverTcpIllegalAddress", SimLink::Medium::RtuOverTcp, 2},
    {"SerialLineDeviceFailure", SimLink::Medium::Pty, 4},
    {"ModbusTcpBusyThroughout", SimLink::Medium::ModbusTcp, 6},
};

class RefusedWriteTest : public ConfigurationFixture, public ::testing::WithParamInterface<TRefusalCase>
{
protected:
    void SetUp() override
    {
        ConfigurationFixture::SetUp();
        UseEnglish();
        m_device = CatalogueDevice(QStringLiteral("KC480"));
        ASSERT_TRUE(m_device);
        DescriptionDevice::TOptions options;
        options.password = DescriptionDevice::DefaultPassword();
        QString error;
        m_link = ServeOnLink(*m_device, options, m_simulator, GetParam().medium, &error);
        ASSERT_TRUE(m_link) << error.toStdString();
        UseLine(*m_link, GetParam().medium, kLineReplyTimeoutMs);
        ASSERT_EQ(CConfigurationController::SetCurrentDevice(*m_device), CConfigurationController::kConfigOk);
        RL::ClearValues();
        ASSERT_EQ(CC::ReadRegisterList(AllRegisters(*m_device), 0, 65535, false), CC::kResultOk);
        for (const auto& reg : std::as_const(*m_device->GetDeviceRegisters().GetRegisters())) {
            RL::ComposeValue(reg->GetInformation()->GetUniqueIdentifier());
        }
        CC::CloseTcp();
        m_screen = std::make_unique<TFrameConfigurationScreen>(nullptr, QStringList(), false);
        m_screen->LoadDevice();
        m_screen->SetPageEventsEnabled(true);
        m_screen->resize(1135, 600);
        m_screen->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_screen->AreListPagesBuilt(); }, kBuildTimeoutMs));
        ASSERT_LT(AddressOf(kBefore), AddressOf(kRefused));
        ASSERT_LT(AddressOf(kRefused), AddressOf(kAfter));
        for (const QString& id : {kBefore, kRefused, kAfter}) {
            m_held[id] = RL::GetReadValue(id);
            m_typed[id] = m_held[id] + 1;
            RL::SetValue(id, m_typed[id]);
        }
        m_simulator.ClearRequests();
    }

    void TearDown() override
    {
        TestSupport::CancelDialogAnswers();
        m_screen.reset();
        CC::CloseTcp();
        m_link.reset();
        ConfigurationFixture::TearDown();
    }

    /// Sends, and returns the one message the send showed.
    QString Send()
    {
        QString shown;
        auto told = TestSupport::AnswerNextDialog(
            {TestSupport::Inspect([&shown](QWidget* dialog) { shown = MessageOf(dialog); }),
             TestSupport::Press(QStringLiteral("ButtonPositive"))},
            60000);
        m_screen->SendToDevice();
        EXPECT_TRUE(told->Finished());
        return shown;
    }

    int64_t Held(const QString& id) const
    {
        return m_simulator.Registers().Holding(static_cast<uint16_t>(AddressOf(id))).value_or(0);
    }

    /// The configuration writes of the record, without those of the session register.
    QList<int> WrittenAddresses() const
    {
        const int openSession =
            AddressOf(m_device->GetDeviceRegisters().GetOpenSessionRegisters().GetUniqueIdentifier());
        QList<int> addresses;
        for (const SimWrite& write : m_simulator.Writes()) {
            if (write.address != openSession) {
                addresses.append(write.address);
            }
        }
        return addresses;
    }

    std::shared_ptr<Device> m_device;
    DeviceSimulator m_simulator{1};
    std::unique_ptr<SimLink> m_link;
    std::unique_ptr<TFrameConfigurationScreen> m_screen;
    QMap<QString, int64_t> m_held;
    QMap<QString, int64_t> m_typed;
};
} // namespace

TEST_P(RefusedWriteTest, TheRefusedParameterIsNamedAndOnlyWhatTheDeviceLacksIsSentAgain)
{
    const auto refused = static_cast<uint16_t>(AddressOf(kRefused));
    m_simulator.RefuseWrites({refused, refused, GetParam().exceptionCode});

    const QString shown = Send();
    EXPECT_EQ(shown.toStdString(),
              CTranslationController::GetText(kTextRefused)
                  .replace(QStringLiteral("[PARAM]"), QStringLiteral("\"Proportional band\" (PB)"))
                  .toStdString());
    EXPECT_EQ(Held(kBefore), m_typed[kBefore]);
    EXPECT_EQ(Held(kRefused), m_held[kRefused]);
    EXPECT_EQ(Held(kAfter), m_held[kAfter]) << "nothing after the refused register is written";
    EXPECT_FALSE(m_simulator.IsSessionOpen());
    // The typed values stay to be sent; the one the device took is what it holds now.
    for (const QString& id : {kBefore, kRefused, kAfter}) {
        EXPECT_EQ(RL::GetValue(id), m_typed[id]) << id.toStdString();
    }
    EXPECT_EQ(RL::GetReadValue(kBefore), m_typed[kBefore]);
    EXPECT_EQ(RL::GetReadValue(kRefused), m_held[kRefused]);
    EXPECT_EQ(RL::GetReadValue(kAfter), m_held[kAfter]);

    // The register unlocked on the device: the next send writes what it still lacks, and only that.
    m_simulator.ClearRequests();
    m_simulator.ClearRefusals();
    EXPECT_EQ(Send().toStdString(), CTranslationController::GetText(kTextWritten).toStdString());
    EXPECT_EQ(WrittenAddresses(), QList<int>({AddressOf(kRefused), AddressOf(kAfter)}));
    EXPECT_EQ(Held(kRefused), m_typed[kRefused]);
    EXPECT_EQ(Held(kAfter), m_typed[kAfter]);
    EXPECT_FALSE(m_simulator.IsSessionOpen());
}

INSTANTIATE_TEST_SUITE_P(Lines, RefusedWriteTest, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& row) { return std::string(row.param.name); });

const TRefusalCase kBusyCases[] = {
    {"ModbusTcp", SimLink::Medium::ModbusTcp, 6},
    {"SerialLine", SimLink::Medium::Pty, 6},
};

class BusyDeviceTest : public RefusedWriteTest
{
};

// A device busy for its first two answers is asked again: the send goes through whole, and "written" is
// told only once the device took every change.
TEST_P(BusyDeviceTest, IsAskedAgainAndTakesEveryChange)
{
    m_simulator.SetFault({SimFault::Exception, 2, 0, GetParam().exceptionCode});
    EXPECT_EQ(Send().toStdString(), CTranslationController::GetText(kTextWritten).toStdString());
    for (const QString& id : {kBefore, kRefused, kAfter}) {
        EXPECT_EQ(Held(id), m_typed[id]) << id.toStdString();
    }
    EXPECT_FALSE(m_simulator.IsSessionOpen());
}

INSTANTIATE_TEST_SUITE_P(Lines, BusyDeviceTest, ::testing::ValuesIn(kBusyCases),
                         [](const auto& row) { return std::string(row.param.name); });
