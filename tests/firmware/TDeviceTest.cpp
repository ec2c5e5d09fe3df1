/*
 * Exercises the progress arithmetic, digit parsing, step texts and progress thread of the device
 * base without any hardware. The fixture hands a manual clock to the device through its context,
 * so a wait moves time by an exact amount and the percentages can be compared exactly. The thread
 * test works differently: reports arrive on the device's own thread, are gathered in a global list
 * under a mutex, and the test waits for them in real time.
 */
#include "firmware/TDevice.h"

#include <atomic>
#include <string>

#include <QtCore/QMutex>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "firmware/TLoggerModels.h"

namespace {
/// Time that moves only when someone waits.
class TManualClock : public TClock
{
public:
    uint64_t NowMs() override { return m_now.load(); }
    void Sleep(uint32_t ms) override { m_now += ms; }

private:
    std::atomic<uint64_t> m_now{1000};
};

/// The base's bookkeeping seen through a model that exposes its timing.
class TTimedDevice : public TQuendal3G
{
public:
    using TDevice::SetTiming;
    using TQuendal3G::TQuendal3G;
};

class TDeviceTest : public ::testing::Test
{
protected:
    TDeviceContext Context(double scale = 1.0)
    {
        TDeviceContext context;
        // Only the address is passed on, so a device must not outlive the fixture; the devices
        // made in the tests end with the test body.
        context.timing.clock = &m_clock;
        context.timing.scale = scale;
        return context;
    }
    TManualClock m_clock;
};

TEST_F(TDeviceTest, HalfwayGivesFiftyPercentAndSixSecondsLeft)
{
    TTimedDevice device(Context());
    // 6000 of 12000 ms are done, and the 6 s left are expressed as a fraction of a day, hence the
    // division by 86400.
    device.SetTiming(6000, 12000);
    EXPECT_EQ(device.GetProgressPercent(), 50);
    EXPECT_DOUBLE_EQ(device.GetTimeLeft(), 6.0 / 86400.0);
}

TEST_F(TDeviceTest, PastTheEstimateExceedsHundredWithNothingLeft)
{
    TTimedDevice device(Context());
    // 15000 / 12000 gives 125 percent: the percentage is not capped at 100, while the time left
    // stops at zero.
    device.SetTiming(15000, 12000);
    EXPECT_EQ(device.GetProgressPercent(), 125);
    EXPECT_EQ(device.GetTimeLeft(), 0.0);
}

TEST_F(TDeviceTest, TimedWaitMovesTheStepTimeAlong)
{
    TTimedDevice device(Context());
    // The first wait covers 3000 of 12000 ms, or 25 percent; the second adds 3000 more and reaches
    // 50.
    device.StartTimedWait(3000, 12000);
    EXPECT_EQ(device.GetProgressPercent(), 25);
    EXPECT_EQ(device.Wait(3000), 3000u);
    EXPECT_EQ(device.GetProgressPercent(), 50);
}

TEST_F(TDeviceTest, TimeScaleShortensWaitsAndEstimatesAlike)
{
    TTimedDevice device(Context(0.01));
    const uint64_t before = m_clock.NowMs();
    device.StartTimedWait(15000, 30000);
    // 15000 ms at a scale of 0.01 pass as 150 ms on the clock, while the percentage remains that
    // of 15000 out of 30000.
    EXPECT_EQ(m_clock.NowMs() - before, 150u);
    EXPECT_EQ(device.GetProgressPercent(), 50);
}

struct TDigitsCase
{
    const char* name;
    const char* text;
    uint16_t number;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TDigitsCase& row, std::ostream* os) { *os << row.name; }

// Digits are joined wherever they stand and other characters are skipped, so "V1.10" is 110 and
// not 1; a text without digits gives 0.
const TDigitsCase kDigitsCases[] = {
    {"Revision", "V1.10", 110}, {"Four", "V4.00", 400},    {"NoDigits", "BOOT", 0},
    {"Empty", "", 0},           {"Spread", "a1b2c3", 123},
};

class TDeviceDigitsTest : public ::testing::TestWithParam<TDigitsCase>
{
};

TEST_P(TDeviceDigitsTest, FormsNumberFromAllDigits)
{
    EXPECT_EQ(TDevice::DigitsToNumber(GetParam().text), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Texts, TDeviceDigitsTest, ::testing::ValuesIn(kDigitsCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TDeviceStepTextTest, TriesAreCountedOutOfThree)
{
    // The first argument picks the text and the second is the try shown before "/3"; a try of 0
    // shows no count, and a step without a text gives an empty result.
    EXPECT_EQ(TDevice::StepText(2, 3), QByteArray("Apagando a memória ... 3/3"));
    EXPECT_EQ(TDevice::StepText(1, 0), QByteArray("Entrando no modo bootloader ..."));
    EXPECT_EQ(TDevice::StepText(4, 0), QByteArray("Atualizando a memória ... "));
    EXPECT_TRUE(TDevice::StepText(7, 0).isEmpty());
}

struct TReport
{
    uint32_t user;
    int32_t percent;
    uint8_t step;
    double timeLeft;
};

QMutex s_reportsMutex;
QList<TReport> s_reports;

// Runs on the progress thread while the test polls ReportCount(), so both take the mutex.
void Collect(uint32_t user, int32_t percent, uint8_t step, double timeLeft)
{
    const QMutexLocker locker(&s_reportsMutex);
    s_reports.append({user, percent, step, timeLeft});
}

int ReportCount()
{
    const QMutexLocker locker(&s_reportsMutex);
    return static_cast<int>(s_reports.size());
}

TEST_F(TDeviceTest, ProgressThreadReportsUntilHiddenAndEndsWithTheDevice)
{
    {
        const QMutexLocker locker(&s_reportsMutex);
        // The list is global, so entries from an earlier run in the same process would otherwise
        // count as new reports.
        s_reports.clear();
    }
    auto device = std::make_unique<TTimedDevice>(Context());
    device->SetTiming(6000, 12000);
    device->Show(&Collect, 42);
    device->Show(&Collect, 43); // the second call neither makes a thread nor changes the callback
    EXPECT_TRUE(device->HasProgressThread());
    EXPECT_TRUE(QTest::qWaitFor([] { return ReportCount() >= 2; }, 10000));
    device->Hide();
    const int beforeResume = ReportCount();
    device->Show(&Collect, 43);
    // Asks for two reports more than before, so a single late one that was under way during Hide()
    // cannot pass for a resumed thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ReportCount() > beforeResume + 1; }, 10000));
    device.reset(); // joins the thread: the reports below are all there will be
    const QMutexLocker locker(&s_reportsMutex);
    for (const TReport& report : std::as_const(s_reports)) {
        // The user value stays 42 even after the later calls with 43, which shows that resuming
        // keeps the first registration.
        EXPECT_EQ(report.user, 42u);
        EXPECT_EQ(report.percent, 50);
        EXPECT_EQ(report.step, 0);
        EXPECT_DOUBLE_EQ(report.timeLeft, 6.0 / 86400.0);
    }
}
} // namespace
