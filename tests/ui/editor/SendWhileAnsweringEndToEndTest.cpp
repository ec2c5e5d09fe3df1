// End to end: a send to a simulated device that answers slowly, breaks off or stops answering, over
// loopback TCP. The window keeps answering while the device is written (a main-thread timer measures
// the gaps of the event loop), a request to end the program during the write still ends the device's
// session, and what the user is told says what happened on the wire.
#include <atomic>
#include <csignal>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>

#include <gtest/gtest.h>
#include <unistd.h>

#include "ConfigurationFixture.h"
#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "SimLink.h"
#include "SimulatedLine.h"
#include "comm/CCommunicationController.h"
#include "logic/CComposedRegisters.h"
#include "logic/CRegisterLookup.h"
#include "services/CTerminationSignals.h"
#include "services/CTranslationController.h"
#include "support/DialogAnswer.h"
#include "ui/editor/TFrameConfigurationScreen.h"

using namespace ConfigurationTest;
namespace CC = CCommunicationController;
namespace RL = CRegistersLogicController;

namespace {
// Late, yet inside the time-out: every request of the send waits this long for its reply.
constexpr int kSlowReplyMs = 400;
constexpr qint64 kLongestGapMs = 200;
const QString kFilter = QStringLiteral("HR_FILTER");
const QString kBand = QStringLiteral("HR_PB");

/// Ticks on the main thread and keeps the longest time between two ticks.
class TGapMeter
{
public:
    TGapMeter()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_clock.restart());
            ++m_ticks;
        });
        m_clock.start();
        m_timer.start();
    }
    qint64 Stop()
    {
        m_timer.stop();
        return std::max(m_longest, m_clock.elapsed());
    }
    int Ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
    int m_ticks = 0;
};

class SendWhileAnsweringTest : public ConfigurationFixture
{
protected:
    void SetUp() override
    {
        ConfigurationFixture::SetUp();
        UseEnglish();
        ASSERT_TRUE(
            ServeReadAndShow(QStringLiteral("KC480"), m_device, m_simulator, m_line, TLine::ModbusTcp, m_screen));
        // Two changes to send, at two places of the register list.
        m_filter = RL::GetValue(kFilter) == 7 ? 8 : 7;
        RL::SetValue(kFilter, m_filter);
        m_band = RL::GetValue(kBand) == 120 ? 130 : 120;
        RL::SetValue(kBand, m_band);
        m_simulator.ClearRequests();
    }

    void TearDown() override
    {
        TestSupport::CancelDialogAnswers();
        m_screen.reset();
        m_line.Stop();
        ConfigurationFixture::TearDown();
    }

    /// The message the next dialog shows, confirmed.
    std::shared_ptr<const TestSupport::DialogAnswer> TakeMessage(QString* shown)
    {
        return TestSupport::AnswerNextDialog(
            {TestSupport::Inspect([shown](QWidget* dialog) { *shown = MessageOf(dialog); }),
             TestSupport::Press(QStringLiteral("ButtonPositive"))},
            60000);
    }

    int OpenSessionAddress() const
    {
        return AddressOf(m_device->GetDeviceRegisters().GetOpenSessionRegisters().GetUniqueIdentifier());
    }

    uint16_t Held(const QString& id) const
    {
        return m_simulator.Registers().Holding(static_cast<uint16_t>(AddressOf(id))).value_or(0);
    }

    /// The device's writes end with the end of its session.
    void ExpectSessionEndedLast() const
    {
        const QList<SimWrite> writes = m_simulator.Writes();
        ASSERT_FALSE(writes.isEmpty());
        EXPECT_EQ(writes.last().address, OpenSessionAddress());
        EXPECT_NE(writes.last().values, QList<uint16_t>({DescriptionDevice::DefaultPassword()}));
        EXPECT_FALSE(m_simulator.IsSessionOpen());
    }

    std::shared_ptr<Device> m_device;
    DeviceSimulator m_simulator{1};
    TServedLine m_line;
    std::unique_ptr<TFrameConfigurationScreen> m_screen;
    int64_t m_filter = 0;
    int64_t m_band = 0;
};
} // namespace

TEST_F(SendWhileAnsweringTest, TheWindowKeepsAnsweringWhileASlowDeviceIsWritten)
{
    m_simulator.SetFault({SimFault::LateReply, -1, kSlowReplyMs, 4});
    QString shown;
    auto written = TakeMessage(&shown);
    TGapMeter gaps;
    m_screen->SendToDevice();
    const qint64 longest = gaps.Stop();
    EXPECT_TRUE(written->Finished());
    EXPECT_EQ(shown, CTranslationController::GetText(229));
    EXPECT_LT(longest, kLongestGapMs) << gaps.Ticks() << " ticks";
    EXPECT_EQ(Held(kFilter), m_filter);
    EXPECT_EQ(Held(kBand), m_band);
    ExpectSessionEndedLast();
}

// The system's request to end (SIGTERM at log-out) arrives while the configuration is being written:
// the program ends afterwards, not before the device's session has been ended.
TEST_F(SendWhileAnsweringTest, ARequestToEndDuringTheWriteStillEndsTheSession)
{
    CTerminationSignals termination;
    ASSERT_TRUE(termination.Install());
    // As the main window takes it: the run's event loops are told to end.
    bool ending = false;
    QObject::connect(&termination, &CTerminationSignals::TerminationRequested, qApp, [&ending] {
        ending = true;
        QCoreApplication::exit(0);
    });
    std::atomic<bool> raised{false};
    const int openSession = OpenSessionAddress();
    m_simulator.SetWriteObserver([&raised, openSession](const SimWrite& write) {
        if (write.sessionOpen && write.address != openSession && !raised.exchange(true)) {
            ::kill(::getpid(), SIGTERM);
        }
    });
    m_simulator.SetFault({SimFault::LateReply, -1, kSlowReplyMs, 4});
    m_screen->SendToDevice();
    m_simulator.SetWriteObserver({});
    EXPECT_TRUE(raised);
    EXPECT_TRUE(ending) << "the request to end was not taken during the send";
    EXPECT_EQ(Held(kFilter), m_filter);
    EXPECT_EQ(Held(kBand), m_band);
    ExpectSessionEndedLast();
    // This test program goes on: leave the ended run as a finished event loop does.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    (void)QCoreApplication::exec();
}

// Connected, yet the device does not answer in time: it is there, slow, not unreachable.
TEST_F(SendWhileAnsweringTest, AConnectedDeviceThatDoesNotAnswerInTimeIsCalledSlow)
{
    m_simulator.SetFault({SimFault::NoReply, -1, 0, 4});
    QString shown;
    auto told = TakeMessage(&shown);
    m_screen->SendToDevice();
    EXPECT_TRUE(told->Finished());
    EXPECT_EQ(shown, CTranslationController::GetText(2140));
    EXPECT_TRUE(m_simulator.Writes().isEmpty());
}

// The session-open write was executed and its reply lost: the end goes out all the same.
TEST_F(SendWhileAnsweringTest, AnOpeningWhoseReplyIsLostIsEndedAgain)
{
    m_simulator.LoseRepliesFromWriteOf(static_cast<uint16_t>(OpenSessionAddress()));
    QString shown;
    auto told = TakeMessage(&shown);
    m_screen->SendToDevice();
    EXPECT_TRUE(told->Finished());
    EXPECT_EQ(shown, CTranslationController::GetText(2118));
    ExpectSessionEndedLast();
    EXPECT_NE(Held(kFilter), m_filter) << "nothing of the configuration was written";
}

struct TTakingCase
{
    const char* name;
    SimAddressTaking taking;
};

const TTakingCase kTakings[] = {
    {"AtOnce", SimAddressTaking::AtOnce},
    {"AtSessionEnd", SimAddressTaking::AtSessionEnd},
};

void PrintTo(const TTakingCase& row, std::ostream* out) { *out << row.name; }

class SendBusAddressTest : public SendWhileAnsweringTest, public ::testing::WithParamInterface<TTakingCase>
{
};

// The bus address is edited with other values: it goes out last and alone, so that a device that takes
// it at once still gets the rest, and the session is ended where the device answers then.
TEST_P(SendBusAddressTest, AnEditedBusAddressIsWrittenLastAndAlone)
{
    const QString address = m_device->GetDeviceRegisters().GetCommunicationRegisters().GetAddress();
    ASSERT_FALSE(address.isEmpty());
    ASSERT_LT(AddressOf(address), std::max(AddressOf(kFilter), AddressOf(kBand)))
        << "the address is not in the middle of the write";
    m_simulator.SetAddressRegister(static_cast<uint16_t>(AddressOf(address)), GetParam().taking);
    const int64_t moved = RL::GetValue(address) == 5 ? 6 : 5;
    RL::SetValue(address, moved);
    QString shown;
    auto told = TakeMessage(&shown);
    m_screen->SendToDevice();
    EXPECT_TRUE(told->Finished());
    EXPECT_EQ(shown, CTranslationController::GetText(229));
    EXPECT_EQ(Held(kFilter), m_filter);
    EXPECT_EQ(Held(kBand), m_band);
    EXPECT_EQ(Held(address), moved);
    EXPECT_EQ(m_simulator.SlaveAddress(), moved);
    // The address alone, after every other write and before the session's end.
    const QList<SimWrite> writes = m_simulator.Writes();
    ASSERT_GE(writes.size(), 3);
    EXPECT_EQ(writes.at(writes.size() - 2).address, AddressOf(address));
    EXPECT_EQ(writes.at(writes.size() - 2).values, QList<uint16_t>({static_cast<uint16_t>(moved)}));
    ExpectSessionEndedLast();
}

INSTANTIATE_TEST_SUITE_P(Takings, SendBusAddressTest, ::testing::ValuesIn(kTakings),
                         [](const auto& row) { return std::string(row.param.name); });

// The line breaks in the middle of the write: the user learns that part of it may be on the device and
// that a new send completes it; the session end is still attempted first.
TEST_F(SendWhileAnsweringTest, AWriteBrokenOffSaysPartMayHaveReachedTheDevice)
{
    const QString later = AddressOf(kFilter) > AddressOf(kBand) ? kFilter : kBand;
    m_simulator.LoseRepliesFromWriteOf(static_cast<uint16_t>(AddressOf(later)));
    QString shown;
    auto told = TakeMessage(&shown);
    m_screen->SendToDevice();
    EXPECT_TRUE(told->Finished());
    EXPECT_EQ(shown, CTranslationController::GetText(3731));
    ExpectSessionEndedLast();
}
