/*
 * Exercises how ConfigsInfo builds, sends, retries and queues usage records, against endpoints
 * running inside the test process. UsageEndpoint plays a list of statuses and keeps the requests,
 * so tests can compare both the outcome and what went over the wire; UpdateServer supplies the
 * misbehaving answers. The queue tests write records to INI files, upload them and read the files
 * again: a section may go only when its record was accepted or is damaged. The endpoints have no
 * thread of their own here, so a send must keep the calling thread's events running while it
 * waits.
 */
#include "services/ConfigsInfo.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <gtest/gtest.h>

#include "services/CLogController.h"
#include "services/IniFile.h"
#include "support/UpdateServer.h"

namespace {
// A loopback HTTP endpoint: answers each request with the next scripted status (200 once the script
// is used up) and keeps what it was sent.
class UsageEndpoint : public QObject
{
public:
    struct Request
    {
        QByteArray requestLine;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        // Header names are compared without regard to case, as HTTP requires. The first match
        // wins, and an absent header gives an empty array, the same as a header with an empty
        // value.
        QByteArray Header(const QByteArray& name) const
        {
            for (const auto& header : headers) {
                if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
                    return header.second;
                }
            }
            return {};
        }
    };

    explicit UsageEndpoint(QList<int> statuses = {})
        : m_statuses(std::move(statuses))
    {
        // Port 0 lets the system pick a free port, so tests do not collide. Port() tells the
        // choice and is valid only after this call.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    int Port() const { return m_server.serverPort(); }
    // Holds complete requests only, in order of arrival. An attempt that is retried appears here
    // once for each try.
    QList<Request> requests;

private:
    // Called whenever bytes arrive, which may be in the middle of a request. The bytes gather in a
    // buffer per socket, and nothing is recorded or answered until the header and the whole body
    // are there.
    void Serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            return;
        }
        Request request;
        // Splitting at the line feed leaves a carriage return at the end of each line; the
        // trimming below removes it.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        request.requestLine = lines.first().trimmed();
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            const QByteArray name = lines.at(i).left(colon).trimmed();
            const QByteArray value = lines.at(i).mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
                length = value.toLongLong();
            }
        }
        // The 4 is the blank line's \r\n\r\n. With headerEnd at 200 and a Content-Length of 90,
        // the request is complete at 294 bytes.
        if (buffer.size() < headerEnd + 4 + length) {
            return;
        }
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        requests.append(request);
        // Takes one status per request, not per record: a record refused three times uses up three
        // entries.
        const int status = m_statuses.isEmpty() ? 200 : m_statuses.takeFirst();
        const QByteArray answer = "{\"status\":\"ok\"}";
        socket->write("HTTP/1.1 " + QByteArray::number(status) +
                      " X\r\nContent-Type: application/json\r\n"
                      "Connection: close\r\nContent-Length: " +
                      QByteArray::number(answer.size()) + "\r\n\r\n" + answer);
        // Closes once the written answer has gone out, in keeping with the Connection: close
        // header, so the next attempt needs a new connection.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QList<int> m_statuses;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// The two access keys differ so that a test can see which one was chosen. The port comes from the
// endpoint under test, or is a mere filler where nothing is sent.
ConfigsInfo::UsageSettings Settings(int port)
{
    ConfigsInfo::UsageSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = port;
    settings.accessKeyPrimary = QStringLiteral("primarykey");
    settings.accessKeySecondary = QStringLiteral("secondarykey");
    settings.authUserName = QStringLiteral("devices");
    settings.authPassword = QStringLiteral("s3cret");
    settings.timeoutMs = 5000;
    return settings;
}

TEST(ConfigsInfoTest, BodyIsCompactWithMembersInOrder)
{
    // The quote inside the key must come out escaped. The comparison is by bytes, since parsing
    // the JSON would hide a change in member order or spacing.
    const QByteArray body = ConfigsInfo::BuildRequestBody(
        {QStringLiteral("orvalis_info"), QStringLiteral("k\"1")}, 1700000000, QStringLiteral("2152,4,0,"));
    EXPECT_EQ(body, QByteArrayLiteral(
                        "{\"auth\":{\"cik\":\"k\\\"1\"},\"calls\":[{\"procedure\":\"record\","
                        "\"arguments\":[{\"alias\":\"orvalis_info\"},[[1700000000,\"2152,4,0,\"]],{}],"
                        "\"id\":\"1\"}]}"));
}

struct TChannelCase
{
    const char* name;
    uint16_t code;
    const char* alias;
    const char* key;
};

// GoogleTest calls this to describe a parameter; without it a failure would show the raw bytes of
// the row.
void PrintTo(const TChannelCase& row, std::ostream* os) { *os << row.name; }

// Codes 77 and 1298 share the alias new9_info but use different keys, so the key cannot be derived
// from the alias. An unknown code gives an empty channel, not an error.
const TChannelCase kChannelCases[] = {
    {"Q6110", 78, "q6110_info", "primarykey"},
    {"Qt5193", 96, "qt5193_info", "secondarykey"},
    {"Vmk41", 24576, "VMK41", "secondarykey"},
    {"New9Primary", 77, "new9_info", "primarykey"},
    {"New9Secondary", 1298, "new9_info", "secondarykey"},
    {"New2", 0x6023, "new2_info", "primarykey"},
    {"Unknown", 4, "", ""},
};

class ConfigsInfoChannelTest : public ::testing::TestWithParam<TChannelCase>
{
};

TEST_P(ConfigsInfoChannelTest, ChoosesAliasAndKeyByDeviceTypeCode)
{
    const ConfigsInfo::Channel channel = ConfigsInfo::DeviceChannel(Settings(1), GetParam().code);
    EXPECT_EQ(channel.alias, QString::fromLatin1(GetParam().alias));
    EXPECT_EQ(channel.accessKey, QString::fromLatin1(GetParam().key));
}

INSTANTIATE_TEST_SUITE_P(Codes, ConfigsInfoChannelTest, ::testing::ValuesIn(kChannelCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ConfigsInfoTest, ProgramRecordIsPostedAsTheEndpointExpects)
{
    UsageEndpoint endpoint;
    const ConfigsInfo info(Settings(endpoint.Port()));
    ASSERT_TRUE(info.SendUsageRecord(QStringLiteral("2152,4,0,"), 2152));
    // Stops the test here if nothing arrived, because first() must not be called on an empty list.
    ASSERT_EQ(endpoint.requests.size(), 1);
    const UsageEndpoint::Request& request = endpoint.requests.first();
    EXPECT_EQ(request.requestLine, QByteArrayLiteral("POST /api:v1/rpc/process HTTP/1.1"));
    EXPECT_EQ(request.Header("Accept"), QByteArrayLiteral("application/json"));
    EXPECT_EQ(request.Header("Content-Type"), QByteArrayLiteral("application/json"));
    EXPECT_EQ(request.Header("Content-Encoding"), QByteArrayLiteral("utf-8"));
    // Basic authentication is always on: an empty user and password give the colon alone.
    EXPECT_EQ(request.Header("Authorization"), "Basic " + QByteArrayLiteral(":").toBase64());
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    EXPECT_EQ(body.value("auth").toObject().value("cik").toString(), QStringLiteral("primarykey"));
    const QJsonArray arguments = body.value("calls").toArray().at(0).toObject().value("arguments").toArray();
    EXPECT_EQ(arguments.at(0).toObject().value("alias").toString(), QStringLiteral("orvalis_info"));
    EXPECT_EQ(arguments.at(1).toArray().at(0).toArray().at(1).toString(), QStringLiteral("2152,4,0,"));
}

TEST(ConfigsInfoTest, ProgramRecordOfAnotherVersionIsNotSent)
{
    UsageEndpoint endpoint;
    const ConfigsInfo info(Settings(endpoint.Port()));
    // The text's leading number has to match the version passed beside it. 2151 differs from 2152,
    // and the next text has no leading number at all.
    EXPECT_FALSE(info.SendUsageRecord(QStringLiteral("2151,4,0,"), 2152));
    EXPECT_FALSE(info.SendUsageRecord(QStringLiteral(",4,0,"), 2152));
    // 67688 and 2152 agree in their low 16 bits.
    EXPECT_TRUE(info.SendUsageRecord(QStringLiteral("67688,4,0,"), 2152));
    // Three calls but one request: the mismatches were turned down before anything was sent, not
    // by the endpoint.
    EXPECT_EQ(endpoint.requests.size(), 1);
}

TEST(ConfigsInfoTest, DeviceRecordCarriesItsCredentials)
{
    UsageEndpoint endpoint;
    const ConfigsInfo info(Settings(endpoint.Port()));
    // Code 4 has no channel, yet the record is sent, with an empty cik. Unlike a program record,
    // it carries the configured user and password in the Authorization header.
    ASSERT_TRUE(info.SendDeviceUsageRecord(4, QStringLiteral("1,2,")));
    ASSERT_EQ(endpoint.requests.size(), 1);
    EXPECT_EQ(endpoint.requests.first().Header("Authorization"),
              "Basic " + QByteArrayLiteral("devices:s3cret").toBase64());
    EXPECT_TRUE(endpoint.requests.first().body.startsWith("{\"auth\":{\"cik\":\"\"}"));
}

struct TAttemptCase
{
    const char* name;
    // Answers for the first attempts, in order; any attempt beyond the list gets 200.
    QList<int> statuses;
    bool delivered;
    int requests;
};

void PrintTo(const TAttemptCase& row, std::ostream* os) { *os << row.name; }

// In the first row 503 and 500 are used up and the third attempt gets the default 200. The 200 at
// the end of the second row must stay unused: a fourth attempt would reach it and report a
// delivery. The last row shows that client errors are retried like server errors.
const TAttemptCase kAttemptCases[] = {
    {"ThirdAttemptAccepted", {503, 500}, true, 3},
    {"AllAttemptsRefused", {500, 500, 500, 200}, false, 3},
    {"ErrorStatusIsNoDelivery", {404, 401, 400}, false, 3},
};

class ConfigsInfoAttemptTest : public ::testing::TestWithParam<TAttemptCase>
{
};

TEST_P(ConfigsInfoAttemptTest, TriesAtMostThreeTimes)
{
    UsageEndpoint endpoint(GetParam().statuses);
    const ConfigsInfo info(Settings(endpoint.Port()));
    EXPECT_EQ(info.SendDeviceUsageRecord(78, QStringLiteral("1,")), GetParam().delivered);
    EXPECT_EQ(endpoint.requests.size(), GetParam().requests);
}

INSTANTIATE_TEST_SUITE_P(Answers, ConfigsInfoAttemptTest, ::testing::ValuesIn(kAttemptCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ConfigsInfoTest, UnreachableEndpointIsNoDelivery)
{
    quint16 port = 0;
    {
        // Borrows a free port and gives it back at the end of the block, so the connection below
        // finds nobody listening.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        port = closed.serverPort();
    }
    const ConfigsInfo info(Settings(port));
    EXPECT_FALSE(info.SendDeviceUsageRecord(78, QStringLiteral("1,")));
}

TEST(ConfigsInfoTest, SilentEndpointTimesOut)
{
    QTcpServer silent; // accepts and never answers
    silent.listen(QHostAddress::LocalHost, 0);
    ConfigsInfo::UsageSettings settings = Settings(silent.serverPort());
    // Kept short because every attempt has to run into it before the send gives up.
    settings.timeoutMs = 50;
    const ConfigsInfo info(settings);
    EXPECT_FALSE(info.SendDeviceUsageRecord(78, QStringLiteral("1,")));
}

TEST(ConfigsInfoTest, SettingsComeFromTheFileAndTheEnvironmentWins)
{
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/orvalis-settings.ini");
    IniFile file(path);
    file.WriteString(QStringLiteral("USAGE"), QStringLiteral("HOST"), QStringLiteral("usage.example"));
    file.WriteString(QStringLiteral("USAGE"), QStringLiteral("PORT"), QStringLiteral("8080"));
    file.WriteString(QStringLiteral("USAGE"), QStringLiteral("ACCESS_KEY_PRIMARY"),
                     QStringLiteral("fromfile"));
    ASSERT_TRUE(file.UpdateFile());
    // The environment belongs to the whole process. The variable is removed right after loading,
    // before any check, so that neither the second load below nor a later test sees it.
    qputenv("ORVALIS_USAGE_ACCESS_KEY_PRIMARY", "fromenv");
    const ConfigsInfo::UsageSettings settings = ConfigsInfo::LoadUsageSettings(path);
    qunsetenv("ORVALIS_USAGE_ACCESS_KEY_PRIMARY");
    EXPECT_EQ(settings.host, QStringLiteral("usage.example"));
    EXPECT_EQ(settings.port, 8080);
    // The file names no path, so this is the default.
    EXPECT_EQ(settings.path, QStringLiteral("/api:v1/rpc/process"));
    EXPECT_EQ(settings.accessKeyPrimary, QStringLiteral("fromenv"));
    EXPECT_TRUE(settings.authPassword.isEmpty()); // nothing is built in

    const ConfigsInfo::UsageSettings none = ConfigsInfo::LoadUsageSettings(folder.path() + "/missing.ini");
    EXPECT_TRUE(none.host.isEmpty());
    EXPECT_TRUE(none.accessKeyPrimary.isEmpty());
}

// Gives each test its own folder for the two queue files and collects the log lines written
// meanwhile.
class ConfigsInfoQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLogController::SetLogSink([this](const QString& line) { m_log << line; });
    }
    // The sink refers to this fixture's m_log, so it has to be removed before the fixture is
    // destroyed.
    void TearDown() override { CLogController::SetLogSink({}); }

    QString Program() const { return m_folder.path() + QStringLiteral("/orvalisData.ini"); }
    QString Devices() const { return m_folder.path() + QStringLiteral("/deviceData.ini"); }

    // Builds a queue file with one section per record. Program records keep their version under
    // VERSION and device records their code under ID, which is why the key is part of the row. The
    // file must be written before the upload, which opens it by name.
    static void Write(const QString& fileName, const QList<QStringList>& sections)
    {
        IniFile file(fileName);
        for (const QStringList& row : sections) { // section, number key, number, data
            file.WriteString(row.at(0), row.at(1), row.at(2));
            file.WriteString(row.at(0), QStringLiteral("DATA"), row.at(3));
        }
        ASSERT_TRUE(file.UpdateFile());
    }

    QTemporaryDir m_folder;
    QStringList m_log;
};

TEST_F(ConfigsInfoQueueTest, ErasesExactlyTheAcceptedRecords)
{
    Write(Program(), {{"1", "VERSION", "2152", "2152,1,"},
                      {"2", "VERSION", "2152", "2151,1,"}, // another version: kept
                      {"5", "VERSION", "2152", "2152,2,"}});
    Write(Devices(), {{"1", "ID", "78", "3,"}, {"2", "ID", "96", "4,"}});
    // Program 1 accepted, program 5 refused three times, device 1 accepted, device 2 accepted.
    UsageEndpoint endpoint({200, 500, 500, 500, 200, 200});
    const ConfigsInfo info(Settings(endpoint.Port()));
    // Program 1 and both devices are delivered. The six requests are 1 for program 1, 3 for
    // program 5 and 1 for each device; program 2 causes none.
    EXPECT_EQ(info.UploadQueuedRecords(Program(), Devices()), 3);
    EXPECT_EQ(endpoint.requests.size(), 6);
    // Record 2 stays because it is of another version, record 5 because it was refused. That
    // refusal did not keep the device queue from being sent.
    EXPECT_EQ(IniFile(Program()).ReadSections(), (QStringList{QStringLiteral("2"), QStringLiteral("5")}));
    EXPECT_TRUE(IniFile(Devices()).ReadSections().isEmpty());
}

TEST_F(ConfigsInfoQueueTest, DamagedRecordsAreDroppedWithALogLine)
{
    // An empty version, a version that is no number, and data without a leading number can never
    // become sendable, so they are erased. This differs from a readable record of another version,
    // which stays queued.
    Write(Program(), {{"1", "VERSION", "", "2152,1,"},
                      {"2", "VERSION", "abc", "2152,1,"},
                      {"3", "VERSION", "2152", ",1,"},
                      {"4", "VERSION", "2152", "2152,9,"}});
    Write(Devices(), {{"1", "ID", "78", ""}});
    UsageEndpoint endpoint;
    const ConfigsInfo info(Settings(endpoint.Port()));
    // Only record 4 counts. Dropped records leave the file too, but are not part of the result.
    EXPECT_EQ(info.UploadQueuedRecords(Program(), Devices()), 1);
    EXPECT_EQ(endpoint.requests.size(), 1);
    EXPECT_TRUE(IniFile(Program()).ReadSections().isEmpty());
    EXPECT_TRUE(IniFile(Devices()).ReadSections().isEmpty());
    // Three program records and one device record were dropped, with one line each; the delivered
    // one adds none.
    EXPECT_EQ(m_log.size(), 4);
}

TEST_F(ConfigsInfoQueueTest, WithoutEndpointNothingIsSentAndTheQueueIsKept)
{
    Write(Program(), {{"1", "VERSION", "2152", "2152,1,"}});
    // Left as constructed, so no endpoint is configured.
    ConfigsInfo::UsageSettings settings;
    const ConfigsInfo info(settings);
    EXPECT_FALSE(info.SendUsageRecord(QStringLiteral("2152,1,"), 2152));
    EXPECT_EQ(info.UploadQueuedRecords(Program(), Devices()), 0);
    EXPECT_EQ(IniFile(Program()).ReadSections(), QStringList{QStringLiteral("1")});
}

TEST_F(ConfigsInfoQueueTest, AStopRequestEndsTheWalkAndKeepsWhatWasNotDelivered)
{
    Write(Program(), {{"1", "VERSION", "2152", "2152,1,"}, {"2", "VERSION", "2152", "2152,2,"}});
    Write(Devices(), {{"1", "ID", "78", "3,"}});
    UpdateServer silent;
    silent.SetSilent(true);
    ConfigsInfo::UsageSettings settings = Settings(QUrl(silent.BaseUrl()).port());
    settings.timeoutMs = 600000; // the stop, not a time-out, ends the exchange
    ConfigsInfo info(settings);
    // Turns true once the first request has arrived, so the stop falls into a running exchange
    // rather than before it. The function refers to silent, which is declared ahead of info and
    // therefore outlives it.
    info.SetStopRequested([&] { return !silent.Requests().isEmpty(); });
    EXPECT_EQ(info.UploadQueuedRecords(Program(), Devices()), 0);
    // One request in all: after the stop there is neither a second attempt nor a start on the next
    // record or the device queue.
    EXPECT_EQ(silent.Requests().size(), 1);
    EXPECT_EQ(IniFile(Program()).ReadSections(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(IniFile(Devices()).ReadSections(), QStringList{QStringLiteral("1")});
    // Being stopped is no damage and no failure to report, so nothing is logged.
    EXPECT_TRUE(m_log.isEmpty());
}

// One way an endpoint can misbehave, and whether the record still counts as delivered.
struct THostileEndpointCase
{
    const char* name;
    UpdateServer::Mode mode;
    QByteArray (*reply)(); // the raw answer when mode is Normal
    bool delivered;
};

void PrintTo(const THostileEndpointCase& row, std::ostream* os) { *os << row.name; }

// Without a leading slash, the form in which UpdateServer stores and reports paths.
const QString kUsagePath = QStringLiteral("api:v1/rpc/process");

const THostileEndpointCase kHostileEndpointCases[] = {
    // 60 bytes at one every 100 ms: each attempt outlasts its 300 ms while bytes keep coming.
    {"TrickledAnswerIsNotWaitedFor", UpdateServer::Mode::Trickle, nullptr, false},
    {"EndlessAnswerIsCut", UpdateServer::Mode::Endless, nullptr, false},
    {"HugeAnswerIsCut", UpdateServer::Mode::Normal,
     [] {
         // The announced 8388608 bytes are exactly 8 * 1024 * 1024, so the answer is well formed
         // and only its size can make the attempt fail.
         return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 8388608\r\n\r\n" +
                QByteArray(8 * 1024 * 1024, 'x');
     },
     false},
    {"RedirectLoopEnds", UpdateServer::Mode::Normal,
     [] {
         // Points back to the address that was just asked, so following it without a limit would
         // never end.
         return QByteArray("HTTP/1.1 307 Again\r\nLocation: /api:v1/rpc/process\r\nConnection: close\r\n"
                           "Content-Length: 0\r\n\r\n");
     },
     false},
    {"RedirectToADownloadIsNotFollowed", UpdateServer::Mode::Normal,
     [] {
         // The target is a local file, not an HTTP address; reading it must not pass for a
         // delivery.
         return QByteArray("HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nConnection: close\r\n"
                           "Content-Length: 0\r\n\r\n");
     },
     false},
    {"RedirectIsFollowed", UpdateServer::Mode::Normal,
     [] {
         // The test serves /moved with a normal answer, so this single redirect ends in a
         // delivery.
         return QByteArray("HTTP/1.1 307 Moved\r\nLocation: /moved\r\nConnection: close\r\n"
                           "Content-Length: 0\r\n\r\n");
     },
     true},
};

class ConfigsInfoHostileEndpointTest : public ::testing::TestWithParam<THostileEndpointCase>
{
};

// Each attempt ends within its time-out and holds a bounded answer, whatever the endpoint sends.
TEST_P(ConfigsInfoHostileEndpointTest, EndsEachAttemptBounded)
{
    UpdateServer endpoint;
    endpoint.SetTrickleIntervalMs(100);
    endpoint.Put(kUsagePath, QByteArray(60, 'x'));
    endpoint.Put(QStringLiteral("moved"), "{}");
    endpoint.SetMode(kUsagePath, GetParam().mode);
    // A raw answer replaces the header and body the server would otherwise build; rows without one
    // rely on the mode alone.
    if (GetParam().reply != nullptr) {
        endpoint.PutRaw(kUsagePath, GetParam().reply());
    }
    ConfigsInfo::UsageSettings settings = Settings(QUrl(endpoint.BaseUrl()).port());
    settings.timeoutMs = 300;
    const ConfigsInfo info(settings);
    EXPECT_EQ(info.SendDeviceUsageRecord(78, QStringLiteral("1,")), GetParam().delivered);
    EXPECT_GE(endpoint.Requests().size(), 1);
    // An equality of two truths: a failed send must have used all its attempts, a delivered one
    // fewer. It asks for at least that many because in the redirect loop one attempt can request
    // this path several times.
    EXPECT_EQ(endpoint.Requests().count(kUsagePath) >= ConfigsInfo::kMaxAttempts, !GetParam().delivered);
    if (GetParam().mode == UpdateServer::Mode::Endless) {
        // The limit of 64 MiB covers all attempts together. An endless answer that was read until
        // the time-out could go far beyond it.
        EXPECT_LT(endpoint.BytesSent(), 64 * 1024 * 1024);
    }
}

// The row's name becomes part of the test's name, so it must be unique in the table and may hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Endpoints, ConfigsInfoHostileEndpointTest,
                         ::testing::ValuesIn(kHostileEndpointCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
