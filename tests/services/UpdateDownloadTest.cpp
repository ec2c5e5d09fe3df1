// Downloads against a server that trickles, stalls after its headers or never answers: each ends
// within its limits, says why, and only a cancel by the caller is reported as one.
#include "services/UpdateDownload.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QUrl>
#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QSslKey>
#include <QtNetwork/QSslServer>
#include <QtNetwork/QSslSocket>
#include <QtNetwork/QTcpSocket>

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

namespace {
constexpr qint64 kHostileCap = 1024 * 1024;

struct THostileReplyCase
{
    const char* name;
    UpdateServer::Mode mode;
    QByteArray (*reply)(); // the raw answer when mode is Normal
    bool ok;
    qint64 size;         // the data's size when ok
    const char* message; // part of the error when not ok
};

void PrintTo(const THostileReplyCase& row, std::ostream* out) { *out << row.name; }

QByteArray Reply(const QByteArray& headers, const QByteArray& body)
{
    return "HTTP/1.1 " + headers + "\r\nConnection: close\r\n\r\n" + body;
}

const THostileReplyCase kHostileReplyCases[] = {
    {"EndlessBodyStopsAtTheCap", UpdateServer::Mode::Endless, nullptr, false, 0, "larger than expected"},
    {"EndlessHeadersMeetTheTimeout", UpdateServer::Mode::EndlessHeaders, nullptr, false, 0, ""},
    {"LengthAboveTheCap", UpdateServer::Mode::Normal,
     [] { return Reply("200 OK\r\nContent-Length: 1000000000000", QByteArray(1000, 'x')); }, false, 0,
     "larger than expected"},
    {"BodyShorterThanItsLength", UpdateServer::Mode::Normal,
     [] { return Reply("200 OK\r\nContent-Length: 2000", QByteArray(1000, 'x')); }, false, 0, ""},
    {"BodyLongerThanItsLengthIsCut", UpdateServer::Mode::Normal,
     [] { return Reply("200 OK\r\nContent-Length: 10", QByteArray(1000, 'x')); }, true, 10, ""},
    // Read as a body without a length, up to the end of the connection and within the cap.
    {"NegativeLengthIsNoLength", UpdateServer::Mode::Normal,
     [] { return Reply("200 OK\r\nContent-Length: -5", QByteArray(1000, 'x')); }, true, 1000, ""},
    {"CompressedBodyBeyondTheCap", UpdateServer::Mode::Normal,
     [] {
         const QByteArray packed = qCompress(QByteArray(64 * kHostileCap, '\0'), 9).mid(4); // zlib stream
         return Reply("200 OK\r\nContent-Encoding: deflate\r\nContent-Length: " +
                          QByteArray::number(packed.size()),
                      packed);
     },
     false, 0, ""},
    {"RedirectIsNotFollowed", UpdateServer::Mode::Normal,
     [] { return Reply("302 Found\r\nLocation: /file\r\nContent-Length: 0", {}); }, false, 0, "302"},
    {"RedirectToAFileIsNotFollowed", UpdateServer::Mode::Normal,
     [] { return Reply("301 Moved\r\nLocation: file:///etc/passwd\r\nContent-Length: 0", {}); }, false, 0,
     "301"},
    {"GarbageStatusLine", UpdateServer::Mode::Normal, [] { return QByteArray("GARBAGE\r\n\r\nxxxx"); }, false,
     0, ""},
    {"ErrorStatusWithABody", UpdateServer::Mode::Normal,
     [] { return Reply("500 Oops\r\nContent-Length: 4", "oops"); }, false, 0, "Oops"},
};
} // namespace

class UpdateDownloadHostileReplyTest : public ::testing::TestWithParam<THostileReplyCase>
{
};

// Whatever the server sends, the download ends, holds at most the cap in memory and says why.
TEST_P(UpdateDownloadHostileReplyTest, EndsBoundedAndSaysWhy)
{
    UpdateServer server;
    const QString path = QStringLiteral("file");
    server.SetMode(path, GetParam().mode);
    if (GetParam().reply != nullptr) {
        server.PutRaw(path, GetParam().reply());
    }
    UpdateDownload::Limits limits;
    limits.timeoutMs = 1000;
    limits.deadlineMs = 20000;
    const UpdateDownload::Result result =
        UpdateDownload::Fetch(QUrl(server.BaseUrl() + path), kHostileCap, limits);
    EXPECT_EQ(result.ok, GetParam().ok) << result.error.toStdString();
    EXPECT_EQ(result.data.size(), GetParam().ok ? GetParam().size : 0);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.error.isEmpty(), GetParam().ok);
    EXPECT_TRUE(result.error.contains(QLatin1String(GetParam().message))) << result.error.toStdString();
    EXPECT_EQ(server.Requests().count(path), server.Requests().size()); // no redirect followed
    if (GetParam().mode != UpdateServer::Mode::Normal) {
        EXPECT_LT(server.BytesSent(), 16 * kHostileCap); // the client stopped reading, not the server
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, UpdateDownloadHostileReplyTest, ::testing::ValuesIn(kHostileReplyCases),
                         [](const auto& row) { return std::string(row.param.name); });

namespace {
enum class TlsPeer
{
    UntrustedCertificate, // a TLS server whose certificate no authority signed
    PlainHttp,            // a server that answers in plain HTTP as soon as it is reached
    Silent                // a server that accepts and never takes part in the handshake
};

struct TTlsCase
{
    const char* name;
    TlsPeer peer;
    const char* message; // part of the error
};

void PrintTo(const TTlsCase& row, std::ostream* out) { *out << row.name; }

const TTlsCase kTlsCases[] = {
    {"UntrustedCertificateIsRefused", TlsPeer::UntrustedCertificate, "could not be downloaded"},
    {"PlainHttpAnswerIsRefused", TlsPeer::PlainHttp, "could not be downloaded"},
    {"SilentHandshakeMeetsTheTimeout", TlsPeer::Silent, "sent nothing"},
};

QByteArray Fixture(const char* name)
{
    QFile file(QStringLiteral(ORVALIS_FIXTURES_DIR "/tls/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class UpdateDownloadTlsTest : public ::testing::TestWithParam<TTlsCase>
{
};

// An https download trusts only what the system trusts and reads nothing from a peer that fails the
// handshake.
TEST_P(UpdateDownloadTlsTest, FailsWithoutReadingAndSaysWhy)
{
    if (!QSslSocket::supportsSsl()) {
        GTEST_SKIP() << "no TLS backend";
    }
    QSslServer tls;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(Fixture("loopback-cert.pem")));
    configuration.setPrivateKey(QSslKey(Fixture("loopback-key.pem"), QSsl::Ec));
    ASSERT_FALSE(configuration.localCertificate().isNull());
    ASSERT_FALSE(configuration.privateKey().isNull());
    tls.setSslConfiguration(configuration);
    QTcpServer silent;
    QTcpServer plain;
    QObject::connect(&plain, &QTcpServer::newConnection, &plain, [&plain] {
        while (QTcpSocket* socket = plain.nextPendingConnection()) {
            socket->setParent(&plain);
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nsecret");
            socket->disconnectFromHost();
        }
    });
    quint16 port = 0;
    switch (GetParam().peer) {
    case TlsPeer::UntrustedCertificate:
        ASSERT_TRUE(tls.listen(QHostAddress::LocalHost, 0));
        port = tls.serverPort();
        break;
    case TlsPeer::PlainHttp:
        ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
        port = plain.serverPort();
        break;
    case TlsPeer::Silent:
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
        port = silent.serverPort();
        break;
    }
    UpdateDownload::Limits limits;
    limits.timeoutMs = 1000;
    limits.deadlineMs = 20000;
    const UpdateDownload::Result result =
        UpdateDownload::Fetch(QUrl(QStringLiteral("https://127.0.0.1:%1/file").arg(port)), 1024, limits);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.data.isEmpty());
    EXPECT_EQ(result.httpStatus, 0);
    EXPECT_TRUE(result.error.contains(QLatin1String(GetParam().message))) << result.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Peers, UpdateDownloadTlsTest, ::testing::ValuesIn(kTlsCases),
                         [](const auto& row) { return std::string(row.param.name); });
