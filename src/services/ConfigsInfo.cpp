/*
 * Posts queued usage records to an HTTP endpoint and removes them from their queue files.
 * UploadQueuedRecords walks the numbered sections of both INI files and hands each record to
 * SendUsageRecord or SendDeviceUsageRecord; these wrap it in a JSON body with the channel's alias
 * and key, and Deliver posts it, with retries. A section is erased only after delivery or when it
 * is damaged, so a failed exchange leaves its record for a later walk. The stop callback is polled
 * by both the walk and the exchanges, so it has to be set before the upload starts.
 */
#include "services/ConfigsInfo.h"

#include <utility>

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtCore/QUrl>

#include "services/CLogController.h"
#include "services/IniFile.h"
#include "services/UpdateDownload.h"

namespace {
Q_LOGGING_CATEGORY(lcConfigsInfo, "orvalis.services.ConfigsInfo")

// The endpoint's answer is a short JSON status; anything longer is not waited for.
constexpr qint64 kMaxAnswerBytes = 64 * 1024;

// Which of the two access keys a channel uses. The table holds this choice because the keys
// themselves are known only once the settings are loaded.
enum class Key
{
    Primary,
    Secondary,
};

struct DeviceChannelRow
{
    uint16_t code;
    const char* alias;
    Key key;
};

// Each code occurs once, so the first match in DeviceChannel is the only one. Aliases do repeat,
// and the key may differ between rows of one alias: 77 and 1298 both use "new9_info", the first
// with the primary key, the second with the secondary.
const DeviceChannelRow kDeviceChannels[] = {
    {1, "q7120_info", Key::Primary},      {2, "q8100_info", Key::Primary},
    {3, "q7410_info", Key::Primary},      {5, "q920_info", Key::Primary},
    {6, "q385d_info", Key::Primary},      {17, "q8600_info", Key::Primary},
    {18, "q7150hc_info", Key::Primary},   {32, "q530_info", Key::Primary},
    {48, "q7150_info", Key::Primary},     {65, "q6110_info", Key::Primary},
    {78, "q6110_info", Key::Primary},     {66, "q6220_info", Key::Primary},
    {68, "q6220i_info", Key::Primary},    {69, "q7310_info", Key::Primary},
    {70, "q7310tot_info", Key::Primary},  {72, "q6220t_info", Key::Primary},
    {74, "new9_info", Key::Primary},      {77, "new9_info", Key::Primary},
    {96, "qt5193_info", Key::Secondary},  {208, "q6250_info", Key::Primary},
    {211, "new8_info", Key::Primary},     {1003, "q7410lc_info", Key::Primary},
    {1024, "new10_info", Key::Secondary}, {1298, "new9_info", Key::Secondary},
    {0x6000, "VMK41", Key::Secondary},    {0x6005, "VMP27", Key::Secondary},
    {0x600A, "VMT93", Key::Secondary},    {0x600F, "VMR58", Key::Secondary},
    {0x6014, "VMW06", Key::Secondary},    {0x601E, "new8_info", Key::Secondary},
    {0x6023, "new2_info", Key::Primary},
};

// A JSON string literal, escaped as the JSON writer escapes.
QByteArray JsonString(const QString& text)
{
    // The text is wrapped in an array because a JSON document needs an array or object at its top.
    // Compact output of a"b is ["a\"b"]; cutting the first and last byte leaves the quoted,
    // escaped literal.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QString Setting(const IniFile& file, const char* key, const QString& fallback)
{
    const QByteArray variable = QByteArrayLiteral("ORVALIS_USAGE_") + key;
    // A variable that is set wins even when it is empty, so an empty ORVALIS_USAGE_HOST turns the
    // upload off although the file names a host.
    if (qEnvironmentVariableIsSet(variable.constData())) {
        return qEnvironmentVariable(variable.constData());
    }
    return file.ReadString(QStringLiteral("USAGE"), QString::fromLatin1(key), fallback);
}

int IntegerSetting(const IniFile& file, const char* key, int fallback)
{
    bool ok = false;
    const int value = Setting(file, key, QString::number(fallback)).toInt(&ok);
    // Text that is no number, zero and negative values all give the fallback: TIMEOUT_MS=0 leaves
    // 10000.
    return ok && value > 0 ? value : fallback;
}
} // namespace

ConfigsInfo::UsageSettings ConfigsInfo::LoadUsageSettings()
{
    return LoadUsageSettings(QCoreApplication::applicationDirPath() +
                             QStringLiteral("/orvalis-settings.ini"));
}

ConfigsInfo::UsageSettings ConfigsInfo::LoadUsageSettings(const QString& settingsFile)
{
    const IniFile file(settingsFile);
    UsageSettings settings;
    // The defaults of UsageSettings serve as fallbacks, so a missing key changes nothing. Trimming
    // makes a host of blanks count as empty, which means off.
    settings.host = Setting(file, "HOST", settings.host).trimmed();
    settings.port = IntegerSetting(file, "PORT", settings.port);
    settings.path = Setting(file, "PATH", settings.path);
    settings.accessKeyPrimary = Setting(file, "ACCESS_KEY_PRIMARY", {});
    settings.accessKeySecondary = Setting(file, "ACCESS_KEY_SECONDARY", {});
    settings.authUserName = Setting(file, "AUTH_USER", {});
    settings.authPassword = Setting(file, "AUTH_PASSWORD", {});
    settings.timeoutMs = IntegerSetting(file, "TIMEOUT_MS", settings.timeoutMs);
    return settings;
}

ConfigsInfo::ConfigsInfo()
    : ConfigsInfo(LoadUsageSettings())
{
}

ConfigsInfo::ConfigsInfo(UsageSettings settings)
    : m_settings(std::move(settings))
{
}

ConfigsInfo::Channel ConfigsInfo::ProgramChannel(const UsageSettings& settings)
{
    return {QStringLiteral("orvalis_info"), settings.accessKeyPrimary};
}

ConfigsInfo::Channel ConfigsInfo::DeviceChannel(const UsageSettings& settings, uint16_t deviceTypeCode)
{
    for (const DeviceChannelRow& row : kDeviceChannels) {
        if (row.code == deviceTypeCode) {
            return {QString::fromLatin1(row.alias),
                    row.key == Key::Primary ? settings.accessKeyPrimary : settings.accessKeySecondary};
        }
    }
    // An unknown code does not stop SendDeviceUsageRecord: the request still goes out, with the
    // empty alias and key.
    return {};
}

QByteArray ConfigsInfo::BuildRequestBody(const Channel& channel, qint64 timestamp, const QString& data)
{
    // Joined by hand because QJsonObject sorts its members by name, which would put "arguments"
    // before "procedure". The timestamp is a bare number and the data one string, even when it
    // looks like numbers: [[1700000000,"65541,7"]].
    return QByteArrayLiteral("{\"auth\":{\"cik\":") + JsonString(channel.accessKey) +
           QByteArrayLiteral("},\"calls\":[{\"procedure\":\"record\",\"arguments\":[{\"alias\":") +
           JsonString(channel.alias) + QByteArrayLiteral("},[[") + QByteArray::number(timestamp) + ',' +
           JsonString(data) + QByteArrayLiteral("]],{}],\"id\":\"1\"}]}");
}

bool ConfigsInfo::SendUsageRecord(const QString& data, uint16_t version) const
{
    bool ok = false;
    const qint64 first = data.section(QLatin1Char(','), 0, 0).toLongLong(&ok);
    // Only the low 16 bits of the first number carry the version: "65541,7" passes for version 5,
    // since 65541 is 0x10005.
    if (!ok || static_cast<uint16_t>(first & 0xFFFF) != version) {
        return false;
    }
    // The timestamp is the time of sending, not of queuing; the retries in Deliver repeat the same
    // body and so the same time.
    const QByteArray body =
        BuildRequestBody(ProgramChannel(m_settings), QDateTime::currentSecsSinceEpoch(), data);
    return Deliver(body, QString(), QString());
}

bool ConfigsInfo::SendDeviceUsageRecord(uint16_t deviceTypeCode, const QString& data) const
{
    const QByteArray body =
        BuildRequestBody(DeviceChannel(m_settings, deviceTypeCode), QDateTime::currentSecsSinceEpoch(), data);
    return Deliver(body, m_settings.authUserName, m_settings.authPassword);
}

bool ConfigsInfo::Deliver(const QByteArray& body, const QString& userName, const QString& password) const
{
    // UploadQueuedRecords tests this too; here it covers direct calls of the two send methods.
    if (m_settings.host.isEmpty()) {
        return false;
    }
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_settings.host, QUrl::StrictMode);
    url.setPort(m_settings.port);
    url.setPath(m_settings.path);
    if (!url.isValid()) {
        qCWarning(lcConfigsInfo) << "usage endpoint is not a valid address";
        return false;
    }
    // Program records pass an empty name and password, so their header still goes out, encoding
    // just ":".
    const QByteArray credentials = "Basic " + (userName + QLatin1Char(':') + password).toUtf8().toBase64();
    const QList<QPair<QByteArray, QByteArray>> headers = {{"Accept", "application/json"},
                                                          {"Content-Type", "application/json"},
                                                          {"Content-Encoding", "utf-8"},
                                                          {"Authorization", credentials}};
    UpdateDownload::Limits limits;
    limits.cancelRequested = m_stopRequested;
    int timeoutMs = m_settings.timeoutMs;
    // The time-out doubles after each failure: with the default 10000 ms the attempts get 10, 20
    // and 40 seconds, so one record can hold the thread for about 70 seconds.
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
        // The answer is not examined: a small one is read, and the whole exchange ends within the
        // attempt's time-out however the endpoint answers.
        limits.timeoutMs = timeoutMs;
        limits.deadlineMs = timeoutMs;
        const UpdateDownload::Result result =
            UpdateDownload::Post(url, headers, body, kMaxAnswerBytes, limits);
        qCDebug(lcConfigsInfo) << "attempt" << attempt << "status" << result.httpStatus << result.error;
        if (result.ok) {
            return true;
        }
        // A stop is not a failure to retry. Returning false keeps the record queued.
        if (result.cancelled) {
            return false;
        }
        timeoutMs *= 2;
    }
    return false;
}

// Calling an empty std::function throws, so it is tested first; without a callback nothing stops
// the walk.
bool ConfigsInfo::StopRequested() const { return m_stopRequested && m_stopRequested(); }

int ConfigsInfo::UploadQueuedRecords(const QString& programQueueFile, const QString& deviceQueueFile) const
{
    // Tested before the walk, which would otherwise still drop damaged records while the upload is
    // off.
    if (m_settings.host.isEmpty()) {
        return 0; // the upload is off: every record stays queued
    }
    int delivered = 0;
    const auto walk = [this, &delivered](const QString& fileName, const QString& numberKey, bool program) {
        // Section numbers may have gaps, since erasing one does not renumber the others; a missing
        // section is therefore skipped and does not end the walk.
        for (int section = 1; section <= 255 && !StopRequested(); ++section) {
            const QString name = QString::number(section);
            const IniFile snapshot(fileName);
            if (!snapshot.SectionExists(name)) {
                continue;
            }
            const QString numberText = snapshot.ReadString(name, numberKey, QString());
            const QString data = snapshot.ReadString(name, QStringLiteral("DATA"), QString());
            bool numberOk = false;
            const uint16_t number = static_cast<uint16_t>(numberText.toInt(&numberOk));
            // Stays true for device records, whose data need not begin with a number.
            bool dataOk = true;
            if (program) {
                (void)data.section(QLatin1Char(','), 0, 0).toLongLong(&dataOk);
            }
            // Remains false when sending fails or is stopped, which is what keeps the record in
            // the file.
            bool erase = false;
            if (numberText.isEmpty() || data.isEmpty() || !numberOk || !dataOk) {
                CLogController::Log(QStringLiteral("Usage record %1 of %2 is damaged and was dropped.")
                                        .arg(name, QFileInfo(fileName).fileName()));
                erase = true;
            } else if (program ? SendUsageRecord(data, number) : SendDeviceUsageRecord(number, data)) {
                // Dropped records are erased as well but not counted.
                ++delivered;
                erase = true;
            }
            if (erase) {
                // Opened again: the main thread may have queued a record during the exchange.
                IniFile file(fileName);
                file.EraseSection(name);
                if (!file.UpdateFile()) {
                    CLogController::Log(file.ErrorString());
                }
            }
        }
    };
    // Once the callback answers true, the second walk ends before its first section as long as the
    // answer stays true.
    walk(programQueueFile, QStringLiteral("VERSION"), true);
    walk(deviceQueueFile, QStringLiteral("ID"), false);
    return delivered;
}
