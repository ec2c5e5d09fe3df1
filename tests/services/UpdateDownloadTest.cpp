// Downloads against a server that trickles, stalls after its headers or never answers: each ends
// within its limits, says why, and only a cancel by the caller is reported as one.
#include "services/UpdateDownload.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QUrl>

#include <gtest/gtest.h>

#include "support/UpdateServer.h"

namespace {
struct TSlowServerCase
{
    const char* name;
    UpdateServer::Mode mode;
    int timeoutMs;
    int deadlineMs;
    bool cancel;         // the caller asks to cancel after a few polls
    const char* message; // part of the error
};

void PrintTo(const TSlowServerCase& row, std::ostream* out) { *out << row.name; }

const TSlowServerCase kSlowServerCases[] = {
    {"TrickleMeetsTheDeadline", UpdateServer::Mode::Trickle, 5000, 600, false, "did not end within"},
    {"StallAfterHeadersMeetsTheTimeout", UpdateServer::Mode::Stall, 400, 60000, false, "sent nothing"},
    {"SilentServerMeetsTheTimeout", UpdateServer::Mode::Silent, 400, 60000, false, "sent nothing"},
    {"CancelDuringAStall", UpdateServer::Mode::Stall, 60000, 60000, true, "cancelled"},
    {"CancelDuringATrickle", UpdateServer::Mode::Trickle, 60000, 60000, true, "cancelled"},
};
} // namespace

class UpdateDownloadSlowServerTest : public ::testing::TestWithParam<TSlowServerCase>
{
};

TEST_P(UpdateDownloadSlowServerTest, EndsWithinItsLimitsAndSaysWhy)
{
    UpdateServer server;
    server.SetTrickleIntervalMs(100);
    server.Put(QStringLiteral("file"), QByteArray(1000, 'x')); // 100 s at the trickle's pace
    server.SetMode(QStringLiteral("file"), GetParam().mode);
    UpdateDownload::Limits limits;
    limits.timeoutMs = GetParam().timeoutMs;
    limits.deadlineMs = GetParam().deadlineMs;
    int polls = 0;
    if (GetParam().cancel) {
        limits.cancelRequested = [&] { return ++polls >= 4; };
    }
    QElapsedTimer elapsed;
    elapsed.start();
    const UpdateDownload::Result result =
        UpdateDownload::Fetch(QUrl(server.BaseUrl() + QStringLiteral("file")), 1000, limits);
    EXPECT_LT(elapsed.elapsed(), 30000); // far below both the whole trickle and the long limits
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.data.isEmpty());
    EXPECT_EQ(result.cancelled, GetParam().cancel);
    EXPECT_TRUE(result.error.contains(QLatin1String(GetParam().message))) << result.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Servers, UpdateDownloadSlowServerTest, ::testing::ValuesIn(kSlowServerCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(UpdateDownloadTest, LargeFilesGetTheTimeTheyNeedAtTheMinimumRate)
{
    EXPECT_EQ(UpdateDownload::DeadlineFor(1000, 30000), 30000);
    EXPECT_EQ(UpdateDownload::DeadlineFor(100 * UpdateDownload::kMinimumBytesPerSecond, 30000), 100000);
}

// An address that holds an escape such as "%2F" is named as it is, not read as a place for the seconds.
TEST(UpdateDownloadTest, ReasonNamesAnAddressHoldingAnEscape)
{
    UpdateServer server;
    server.Put(QStringLiteral("notes/a/b.txt"), "x");
    server.SetMode(QStringLiteral("notes/a/b.txt"), UpdateServer::Mode::Silent);
    const QUrl url(server.BaseUrl() + QStringLiteral("notes/a%2Fb.txt"));
    const UpdateDownload::Result result = UpdateDownload::Fetch(url, 100, 400);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.startsWith(url.toString() + QLatin1Char(':'))) << result.error.toStdString();
    EXPECT_TRUE(result.error.contains(QLatin1String(" 1 s"))) << result.error.toStdString();
}
