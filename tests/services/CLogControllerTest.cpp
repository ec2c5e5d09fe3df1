#include "services/CLogController.h"

#include <thread>
#include <vector>

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

namespace {
class CLogControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLogController::SetLogSink([this](const QString& line) {
            QMutexLocker locker(&m_mutex);
            m_lines << line;
        });
    }
    void TearDown() override { CLogController::SetLogSink({}); }

    QStringList Lines()
    {
        QMutexLocker locker(&m_mutex);
        return m_lines;
    }

    QMutex m_mutex;
    QStringList m_lines;
};

TEST_F(CLogControllerTest, LineIsDateTimeDashText)
{
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    const QLocale locale;
    const QString expected = locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                             locale.toString(when.time(), QLocale::LongFormat) +
                             QStringLiteral(" - Port opened");
    EXPECT_EQ(CLogController::FormatLogLine(when, QStringLiteral("Port opened")), expected);
}

TEST_F(CLogControllerTest, LogAndSeparatorReachTheSink)
{
    CLogController::Log(QStringLiteral("Reading"));
    CLogController::LogSeparator();
    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral(" - Reading")));
    EXPECT_EQ(lines.at(1), QStringLiteral("-----"));
}

TEST_F(CLogControllerTest, LinesWithoutSinkAreDropped)
{
    CLogController::SetLogSink({});
    CLogController::Log(QStringLiteral("lost"));
    EXPECT_TRUE(Lines().isEmpty());
}

TEST_F(CLogControllerTest, EveryThreadsLinesArrive)
{
    constexpr int kThreads = 4;
    constexpr int kLinesPerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < kLinesPerThread; ++i) {
                CLogController::Log(QStringLiteral("step"));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(Lines().size(), kThreads * kLinesPerThread);
}
} // namespace
