// End to end: a send to a simulated device that refuses one of the changed registers with an exception
// reply, as firmware does for a register it locks or a value outside its own limits, over each line and
// over Bluetooth LE.
// What the device holds, what the program keeps as read and what the user is told must agree, the
// session must still end, and a send once the device takes the register writes only what it lacks.
#include <algorithm>

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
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
#include "support/SimulatedBle.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/pages/TFrameListConfiguration.h"
#include "ui/pages/TFrameRegisterList.h"

using namespace ConfigurationTest;
namespace CC = CCommunicationController;
namespace RL = CRegistersLogicController;

namespace {
constexpr int kTextWritten = 229;
constexpr int kTextRefused = 3655;
constexpr int kTextSessionRefused = 3695;
constexpr int kTextNoDevice = 249;
constexpr int kTextWriteBroken = 3731; // communication failed during the write: send again
// Three changes in the order they are written; the device refuses the middle one.
const QString kBefore = QStringLiteral("HR_FILTER");
const QString kRefused = QStringLiteral("HR_PB");
const QString kAfter = QStringLiteral("HR_CT");

struct TRefusalCase
{
    const char* name;
    TLine medium;
    int exceptionCode;
};

void PrintTo(const TRefusalCase& row, std::ostream* out) { *out << row.name; }

const TRefusalCase kRefusalCases[] = {
    {"ModbusTcpIllegalValue", TLine::ModbusTcp, 3},
    {"RtuOverTcpIllegalAddress", TLine::RtuOverTcp, 2},
    {"SerialLineDeviceFailure", TLine::Pty, 4},
    {"ModbusTcpBusyThroughout", TLine::ModbusTcp, 6},
    {"BluetoothLeIllegalValue", TLine::Ble, 3},
};

class RefusedWriteTest : public ConfigurationFixture, public ::testing::WithParamInterface<TRefusalCase>
{
protected:
    void SetUp() override
    {
        ConfigurationFixture::SetUp();
        UseEnglish();
        ASSERT_TRUE(ServeReadAndShow(QStringLiteral("KC480"), m_device, m_simulator, m_line, GetParam().medium,
                                     m_screen, true));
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
        m_line.Stop();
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

    /// Whether the row of the register on the list page shown carries a message's mark.
    bool Marked(const QString& id) const
    {
        const QString mnemonic = RL::FindRegister(id)->GetInformation()->GetMnemonic();
        const TFrameListConfiguration* page = m_screen->CurrentListPage();
        if (page == nullptr) {
            return false;
        }
        for (const TFrameRegisterList* row : page->rowFrames) {
            if (row != nullptr && row->lblMnemonic->text() == mnemonic) {
                return row->pnlValue->property("highlighted").toBool();
            }
        }
        ADD_FAILURE() << "no row shows " << mnemonic.toStdString();
        return false;
    }

    bool AnyRowMarked() const
    {
        const TFrameListConfiguration* page = m_screen->CurrentListPage();
        return page != nullptr && std::any_of(page->rowFrames.cbegin(), page->rowFrames.cend(), [](auto* row) {
                   return row != nullptr && row->pnlValue->property("highlighted").toBool();
               });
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
    TServedLine m_line;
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
    EXPECT_TRUE(Marked(kRefused));

    // Refused again: its row keeps the mark.
    EXPECT_EQ(Send().toStdString(), shown.toStdString());
    EXPECT_TRUE(Marked(kRefused));

    // The register unlocked on the device: the next send writes what it still lacks, and only that, and
    // the row shows a value the device holds.
    m_simulator.ClearRequests();
    m_simulator.ClearRefusals();
    EXPECT_EQ(Send().toStdString(), CTranslationController::GetText(kTextWritten).toStdString());
    EXPECT_EQ(WrittenAddresses(), QList<int>({AddressOf(kRefused), AddressOf(kAfter)}));
    EXPECT_EQ(Held(kRefused), m_typed[kRefused]);
    EXPECT_EQ(Held(kAfter), m_typed[kAfter]);
    EXPECT_FALSE(m_simulator.IsSessionOpen());
    EXPECT_FALSE(Marked(kRefused));
}

INSTANTIATE_TEST_SUITE_P(Lines, RefusedWriteTest, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& row) { return std::string(row.param.name); });

const TRefusalCase kBusyCases[] = {
    {"ModbusTcp", TLine::ModbusTcp, 6},
    {"SerialLine", TLine::Pty, 6},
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

const TRefusalCase kSessionCases[] = {
    {"ModbusTcp", TLine::ModbusTcp, 1},
    {"RtuOverTcp", TLine::RtuOverTcp, 1},
    {"SerialLine", TLine::Pty, 1},
    {"BluetoothLe", TLine::Ble, 1},
};

class SessionNotOpenedTest : public RefusedWriteTest
{
};

// The device's session takes another password than the one its password register gives: the session
// write goes through, the session stays closed and every write is refused. The password is the cause,
// not the first parameter, and nothing of the configuration reached the device.
TEST_P(SessionNotOpenedTest, IsToldAsThePasswordRefusedWithNoRowMarked)
{
    const QString authentication = m_device->GetDeviceRegisters().GetProtectionRegisters().GetAutentication();
    m_simulator.SetPassword(static_cast<uint16_t>(DescriptionDevice::DefaultPassword() + 1),
                            static_cast<uint16_t>(AddressOf(authentication)));

    EXPECT_EQ(Send().toStdString(), CTranslationController::GetText(kTextSessionRefused).toStdString());
    EXPECT_TRUE(WrittenAddresses().isEmpty()) << "only the session register took a write";
    for (const QString& id : {kBefore, kRefused, kAfter}) {
        EXPECT_EQ(Held(id), m_held[id]) << id.toStdString();
        EXPECT_EQ(RL::GetValue(id), m_typed[id]) << id.toStdString();
        EXPECT_EQ(RL::GetReadValue(id), m_held[id]) << id.toStdString();
    }
    EXPECT_FALSE(AnyRowMarked());
    EXPECT_FALSE(m_simulator.IsSessionOpen());
}

INSTANTIATE_TEST_SUITE_P(Lines, SessionNotOpenedTest, ::testing::ValuesIn(kSessionCases),
                         [](const auto& row) { return std::string(row.param.name); });

const TRefusalCase kLimitCases[] = {
    {"ModbusTcp", TLine::ModbusTcp, 0},
};

class LimitMarkTest : public RefusedWriteTest
{
};

// The mark the limit check leaves goes once the row's value is back in its limits and the device took
// it, as the mark of a refusal does.
TEST_P(LimitMarkTest, IsTakenOffOnceTheDeviceHoldsTheRowsValue)
{
    const QString offset = QStringLiteral("HR_OFFSET");
    const int64_t held = RL::GetReadValue(offset);
    RL::SetValue(offset, 5000);
    const QString outOfLimits = Send();
    EXPECT_TRUE(outOfLimits.contains(QStringLiteral("(OFFS)"))) << outOfLimits.toStdString();
    EXPECT_TRUE(m_simulator.Writes().isEmpty()) << "nothing is written past the limit check";
    EXPECT_TRUE(Marked(offset));

    RL::SetValue(offset, held + 1);
    EXPECT_EQ(Send().toStdString(), CTranslationController::GetText(kTextWritten).toStdString());
    EXPECT_EQ(Held(offset), held + 1);
    EXPECT_FALSE(Marked(offset));
}

INSTANTIATE_TEST_SUITE_P(Lines, LimitMarkTest, ::testing::ValuesIn(kLimitCases),
                         [](const auto& row) { return std::string(row.param.name); });

const TRefusalCase kLinkLostCases[] = {
    {"BluetoothLe", TLine::Ble, 0},
};

class LinkLostMidSendTest : public RefusedWriteTest
{
protected:
    void TearDown() override
    {
        m_simulator.SetWriteObserver({});
        RefusedWriteTest::TearDown();
    }
};

// The device goes out of range while it is written: it took the first change, its answer never came
// back and the link cannot be made again. The user is told the send failed, not that it was written;
// every typed value stays to be sent; once the device is back a send writes what it still lacks.
TEST_P(LinkLostMidSendTest, KeepsTheTypedValuesAndASendOnceItIsBackWritesWhatItLacks)
{
    BleSimulatedLink* radio = m_line.Ble();
    ASSERT_NE(radio, nullptr);
    const auto before = static_cast<uint16_t>(AddressOf(kBefore));
    m_simulator.SetWriteObserver([radio, before](const SimWrite& write) {
        if (write.address == before) {
            radio->Disconnect();
            radio->SetPaired(TestSupport::kSimulatedBleDeviceId, false);
        }
    });
    EXPECT_EQ(Send().toStdString(), CTranslationController::GetText(kTextWriteBroken).toStdString());
    EXPECT_EQ(Held(kBefore), m_typed[kBefore]) << "the device took the write whose answer was lost";
    EXPECT_EQ(Held(kRefused), m_held[kRefused]);
    EXPECT_EQ(Held(kAfter), m_held[kAfter]);
    for (const QString& id : {kBefore, kRefused, kAfter}) {
        EXPECT_EQ(RL::GetValue(id), m_typed[id]) << id.toStdString();
    }

    // Back in range: the send goes through and leaves the device with every change, its session closed.
    m_simulator.SetWriteObserver({});
    radio->SetPaired(TestSupport::kSimulatedBleDeviceId, true);
    m_simulator.ClearRequests();
    EXPECT_EQ(Send().toStdString(), CTranslationController::GetText(kTextWritten).toStdString());
    for (const QString& id : {kBefore, kRefused, kAfter}) {
        EXPECT_EQ(Held(id), m_typed[id]) << id.toStdString();
        EXPECT_EQ(RL::GetReadValue(id), m_typed[id]) << id.toStdString();
    }
    EXPECT_FALSE(m_simulator.IsSessionOpen());
}

// Out of range before the send begins: nothing reaches the device, the user is told it could not be
// reached (not that its password could not be read), and the typed values wait for the next send.
TEST_P(LinkLostMidSendTest, AnUnreachableDeviceIsToldAtOnceAndNothingIsWritten)
{
    BleSimulatedLink* radio = m_line.Ble();
    ASSERT_NE(radio, nullptr);
    radio->Disconnect();
    radio->SetPaired(TestSupport::kSimulatedBleDeviceId, false);
    EXPECT_EQ(Send().toStdString(), CTranslationController::GetText(kTextNoDevice).toStdString());
    EXPECT_TRUE(m_simulator.Requests().isEmpty());
    for (const QString& id : {kBefore, kRefused, kAfter}) {
        EXPECT_EQ(RL::GetValue(id), m_typed[id]) << id.toStdString();
        EXPECT_EQ(RL::GetReadValue(id), m_held[id]) << id.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, LinkLostMidSendTest, ::testing::ValuesIn(kLinkLostCases),
                         [](const auto& row) { return std::string(row.param.name); });
