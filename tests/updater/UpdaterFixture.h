// A program folder with the updater's files, a loopback update server and a key pair: what every
// updater test starts from.
#pragma once

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "UpdatePublisher.h"
#include "services/IniFile.h"
#include "services/UpdateInformation.h"
#include "support/UpdateServer.h"
#include "support/ZipArchive.h"

/// A zip archive of the entries (name, content), in that order.
inline QByteArray Zip(const QList<std::pair<QString, QByteArray>>& entries)
{
    return TestSupport::ZipArchive(entries);
}

class UpdaterFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        m_program = m_temp.filePath(QStringLiteral("program"));
        ASSERT_TRUE(QDir().mkpath(m_program + QStringLiteral("/updater")));
        ASSERT_TRUE(QFile::copy(
            QStringLiteral(ORVALIS_FIXTURES_DIR "/../../src/updater/KarvoUpdaterLocalization.xml"),
            m_program + QStringLiteral("/updater/KarvoUpdaterLocalization.xml")));
        UpdatePublisher::GenerateKeyPair(&m_publicKey, &m_secretKey);
    }

    QString ProgramPath(const QString& relative) const { return m_program + QLatin1Char('/') + relative; }
    QString IniPath() const { return ProgramPath(QStringLiteral("updater/updater.ini")); }

    void WriteInstalled(const QString& relative, const QByteArray& data) const
    {
        QDir().mkpath(QFileInfo(ProgramPath(relative)).absolutePath());
        QFile file(ProgramPath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    /// Every file below the program folder with its content, except the updater's own settings.
    QMap<QString, QByteArray> Snapshot() const
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(m_program, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(QLatin1String("updater.ini"))) {
                continue;
            }
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            files.insert(QDir(m_program).relativeFilePath(path), file.readAll());
        }
        return files;
    }

    void WriteSettings(const QString& key, const QString& value) const
    {
        IniFile file(IniPath());
        file.WriteString(QStringLiteral("UPDATE"), key, value);
        ASSERT_TRUE(file.UpdateFile());
    }
    QString ReadSetting(const QString& key) const
    {
        return IniFile(IniPath()).ReadString(QStringLiteral("UPDATE"), key, QStringLiteral("(none)"));
    }
    /// The server and the trusted key in the settings file.
    void ConfigureUpdater() const
    {
        WriteSettings(QStringLiteral("SERVER"), m_server.BaseUrl());
        WriteSettings(QStringLiteral("PUBLICKEY"), QString::fromLatin1(m_publicKey.toHex()));
    }

    static UpdateInformation::FileEntry Entry(const QString& target, const QByteArray& data,
                                              bool archive = false)
    {
        UpdateInformation::FileEntry entry;
        entry.name = QStringLiteral("files/") + target + (archive ? QStringLiteral(".zip") : QString());
        entry.size = data.size();
        entry.sha256 = QCryptographicHash::hash(data, QCryptographicHash::Sha256);
        entry.target = target;
        entry.archive = archive;
        return entry;
    }

    /// Publishes files (target, content) for app, signed with the fixture's key.
    void Publish(const QString& app, const QList<std::pair<QString, QByteArray>>& files,
                 const QString& version = QStringLiteral("2.0.0.1"))
    {
        UpdateInformation::Information info;
        info.version = version;
        for (const auto& [target, data] : files) {
            info.files.append(Entry(target, data));
            m_server.Put(app + QLatin1Char('/') + info.files.last().name, data);
        }
        PublishInformation(app, info);
    }
    void PublishInformation(const QString& app, const UpdateInformation::Information& info,
                            const QByteArray& secretKey = {})
    {
        UpdateInformation::Information published = info;
        if (published.application.isEmpty()) {
            published.application = app;
        }
        const QByteArray text = UpdateInformation::Format(published);
        const QString path = app + QLatin1Char('/') + app + QStringLiteral(".INF");
        m_server.Put(path, text);
        m_server.Put(path + QStringLiteral(".sig"),
                     UpdatePublisher::Sign(text, secretKey.isEmpty() ? m_secretKey : secretKey));
    }

    QTemporaryDir m_temp;
    QString m_program;
    UpdateServer m_server;
    QByteArray m_publicKey;
    QByteArray m_secretKey;
};
