// Usage-data upload: one queued usage record posted as a JSON-RPC "record" call to the usage endpoint.
// The endpoint and its credentials are settings (no built-in values); without an endpoint nothing is
// sent. Each call blocks its thread (the upload worker) for the exchange; no state is shared.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include <QtCore/QByteArray>
#include <QtCore/QString>

class ConfigsInfo
{
public:
    /// Where and as whom records are sent.
    struct UsageSettings
    {
        QString host; // empty: the upload is off
        int port = 3336;
        QString path = QStringLiteral("/api:v1/rpc/process");
        QString accessKeyPrimary;
        QString accessKeySecondary;
        QString authUserName; // basic authentication of device records
        QString authPassword;
        int timeoutMs = 10000; // the longest first attempt, also without data; doubled after each failure
    };

    /// Alias and access key of a channel.
    struct Channel
    {
        QString alias;
        QString accessKey;
    };

    static constexpr int kMaxAttempts = 3;

    /// Section USAGE of the settings file beside the program (keys HOST, PORT, PATH, ACCESS_KEY_PRIMARY,
    /// ACCESS_KEY_SECONDARY, AUTH_USER, AUTH_PASSWORD, TIMEOUT_MS), each overridden by the environment
    /// variable ORVALIS_USAGE_ and the same key.
    static UsageSettings LoadUsageSettings();
    static UsageSettings LoadUsageSettings(const QString& settingsFile);

    ConfigsInfo();
    explicit ConfigsInfo(UsageSettings settings);

    /// A program record; false without a request when the first DATA number's low 16 bits are not the
    /// version, or when DATA does not begin with a whole number.
    [[nodiscard]] bool SendUsageRecord(const QString& data, uint16_t version) const;
    /// A device record on the channel of its device type code (an unknown code: empty alias and key).
    [[nodiscard]] bool SendDeviceUsageRecord(uint16_t deviceTypeCode, const QString& data) const;

    /// Sends every queued record of both queue files, program records first, and erases exactly those
    /// delivered. A record that can never be sent (empty texts, a number that is none) is dropped with a
    /// log line. A stop request ends the walk; what was not delivered stays queued. Returns the number of
    /// records delivered.
    int UploadQueuedRecords(const QString& programQueueFile, const QString& deviceQueueFile) const;

    /// Polled during the exchanges; true ends the one under way and the walk of the queues (what was
    /// not delivered stays queued).
    void SetStopRequested(std::function<bool()> stopRequested) { m_stopRequested = std::move(stopRequested); }

    static Channel ProgramChannel(const UsageSettings& settings);
    static Channel DeviceChannel(const UsageSettings& settings, uint16_t deviceTypeCode);
    /// The compact request body, members in the order the endpoint expects.
    static QByteArray BuildRequestBody(const Channel& channel, qint64 timestamp, const QString& data);

private:
    bool Deliver(const QByteArray& body, const QString& userName, const QString& password) const;
    bool StopRequested() const;

    UsageSettings m_settings;
    std::function<bool()> m_stopRequested;
};
