/*
 * Checks the wording of a log line and its way to the sink. One fixture installs a sink that
 * gathers lines in a list, guarded by a mutex because Log is also called from several threads at
 * once. The other sets the user's locale and the program language and calls FormatLogLine
 * directly, without a sink. Sink, locale and language are process-wide, so each fixture restores
 * what it changed.
 */
#include "services/CLogController.h"

#include <thread>
#include <vector>

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include "services/CConfigurationController.h"
#include "services/UserLocale.h"

namespace {
class CLogControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The sink captures this fixture, so it must be removed in TearDown, before the members it
        // writes to are destroyed.
        CLogController::SetLogSink([this](const QString& line) {
            QMutexLocker locker(&m_mutex);
            m_lines << line;
        });
    }
    void TearDown() override { CLogController::SetLogSink({}); }

    // Hands out a copy made under the lock, so a test can inspect it without holding the mutex.
    QStringList Lines()
    {
        QMutexLocker locker(&m_mutex);
        return m_lines;
    }

    QMutex m_mutex;
    QStringList m_lines;
};

struct TStampCase
{
    const char* name;
    QLocale::Language userLanguage; // the user's regional settings
    QLocale::Territory userTerritory;
    int programLanguage; // another language than the regional settings'
    const char* date;    // the short date of 5 March 2024
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TStampCase& row, std::ostream* os) { *os << row.name; }
// Each row pairs a locale with a program language that is not its own, so a date taken from the
// wrong setting shows. In the United States row the month comes first, 3/5/2024, although the
// program runs in Portuguese.
const TStampCase kStampCases[] = {
    {"BrazilInEnglish", QLocale::Portuguese, QLocale::Brazil, 1, "05/03/2024"},
    {"UnitedStatesInPortuguese", QLocale::English, QLocale::UnitedStates, 0, "3/5/2024"},
    {"SpainInFrench", QLocale::Spanish, QLocale::Spain, 3, "5/3/2024"},
    {"FranceInSpanish", QLocale::French, QLocale::France, 2, "05/03/2024"},
};

class CLogControllerStampTest : public ::testing::TestWithParam<TStampCase>
{
protected:
    // Remembers the language found at the start, since the test overwrites it for the whole
    // process.
    void SetUp() override { m_language = CConfigurationController::GetLanguage(); }
    void TearDown() override
    {
        CConfigurationController::SetLanguage(m_language);
        UserLocale::ResetForTesting();
    }

    int m_language = 1;
};

TEST_P(CLogControllerStampTest, LineIsDateTimeDashTextAsTheUsersRegionalSettingsWriteThem)
{
    const TStampCase& row = GetParam();
    UserLocale::SetForTesting(QLocale(row.userLanguage, row.userTerritory));
    CConfigurationController::SetLanguage(row.programLanguage);
    // Day 5 and month 3 differ, so a swapped order is visible.
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    const QString line = CLogController::FormatLogLine(when, QStringLiteral("Port opened"));
    // The added blank fixes where the date ends: a comma or a further character after the year
    // fails.
    EXPECT_TRUE(line.startsWith(QString::fromLatin1(row.date) + QLatin1Char(' '))) << qPrintable(line);
    // Matches the minutes and seconds of both "14:07:09" and "2:07:09 PM", so the row needs no 12
    // or 24 hour flag.
    EXPECT_TRUE(line.contains(QStringLiteral("7:09"))) << qPrintable(line);
    // The zone as a plain word, never in brackets.
    EXPECT_FALSE(line.contains(u'(')) << qPrintable(line);
    EXPECT_TRUE(line.endsWith(QStringLiteral(" - Port opened"))) << qPrintable(line);
}

INSTANTIATE_TEST_SUITE_P(Locales, CLogControllerStampTest, ::testing::ValuesIn(kStampCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CLogControllerTest, LogAndSeparatorReachTheSink)
{
    CLogController::Log(QStringLiteral("Reading"));
    CLogController::LogSeparator();
    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), 2);
    // Only the end is compared, because the stamp in front holds the current time. The separator
    // line carries no stamp and is compared whole.
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral(" - Reading")));
    EXPECT_EQ(lines.at(1), QStringLiteral("-----"));
}

TEST_F(CLogControllerTest, LinesWithoutSinkAreDropped)
{
    // Takes away the sink set by the fixture, so Log has to cope with having none.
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
    // Joining comes before counting, and a std::thread destroyed while still joinable would end
    // the process. The expected total is 4 x 200 = 800 lines; their order across threads is left
    // open.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(Lines().size(), kThreads * kLinesPerThread);
}
} // namespace
