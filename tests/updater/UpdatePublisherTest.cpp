// An update made by the publishing tool from a folder is found by the program's check and installed by
// the updater, with its verification.
#include "UpdatePublisher.h"

#include <QtCore/QScopeGuard>

#include "services/CUpdateCheck.h"
#include "updater/TWebUpdate.h"
#include "updater/UpdaterFixture.h"

class UpdatePublisherTest : public UpdaterFixture
{
protected:
    /// Serves every file below root from the loopback server.
    void Serve(const QString& root)
    {
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            m_server.Put(QDir(root).relativeFilePath(path), file.readAll());
        }
    }
};

TEST_F(UpdatePublisherTest, PublishedFolderIsFoundAndInstalled)
{
    const QString from = m_temp.filePath(QStringLiteral("new"));
    const QString root = m_temp.filePath(QStringLiteral("server"));
    QDir().mkpath(from + QStringLiteral("/data/strings"));
    for (const auto& [name, content] :
         {std::pair{QStringLiteral("data/strings/demo.ksl"), QByteArray("texts")},
          std::pair{QStringLiteral("notes.txt"), QByteArray("notes")}}) {
        QFile file(from + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QString error;
    ASSERT_TRUE(UpdatePublisher::PublishFolder(from, root, QStringLiteral("orvalis"),
                                               QStringLiteral("9.1.0.3"), m_secretKey, &error))
        << error.toStdString();
    Serve(root);

    CUpdateCheck::Settings settings;
    settings.server = m_server.BaseUrl();
    settings.publicKey = m_publicKey;
    EXPECT_EQ(CUpdateCheck::CheckForNewVersion(settings, QStringLiteral("9.1.0.02")),
              CUpdateCheck::Result::NewVersion);

    TWebUpdate update;
    update.URL = QUrl(m_server.BaseUrl() + QStringLiteral("orvalis/orvalis.INF"));
    update.PublicKey = m_publicKey;
    update.ProgramFolder = m_program;
    update.AppName = QStringLiteral("orvalis");
    ASSERT_EQ(update.Check(&error), TWebUpdate::CheckResult::NewVersion) << error.toStdString();
    ASSERT_TRUE(update.Update(&error)) << error.toStdString();
    EXPECT_EQ(Snapshot().value(QStringLiteral("data/strings/demo.ksl")), "texts");
    EXPECT_EQ(Snapshot().value(QStringLiteral("notes.txt")), "notes");

    // Signed with another key, the same update is refused.
    QByteArray otherPublic;
    QByteArray otherSecret;
    UpdatePublisher::GenerateKeyPair(&otherPublic, &otherSecret);
    update.PublicKey = otherPublic;
    EXPECT_EQ(update.Check(&error), TWebUpdate::CheckResult::Failed);
}

TEST_F(UpdatePublisherTest, PublishesFromARelativeFolder)
{
    QDir().mkpath(m_temp.filePath(QStringLiteral("new/data")));
    QFile file(m_temp.filePath(QStringLiteral("new/data/demo.ksl")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("texts");
    file.close();
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_temp.path()));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    QString error;
    ASSERT_TRUE(UpdatePublisher::PublishFolder(QStringLiteral("new"), QStringLiteral("server"),
                                               QStringLiteral("orvalis"), QStringLiteral("9.1.0.3"),
                                               m_secretKey, &error))
        << error.toStdString();
    QFile information(m_temp.filePath(QStringLiteral("server/orvalis/orvalis.INF")));
    ASSERT_TRUE(information.open(QIODevice::ReadOnly));
    UpdateInformation::Information info;
    ASSERT_TRUE(UpdateInformation::Parse(information.readAll(), &info, &error)) << error.toStdString();
    ASSERT_EQ(info.files.size(), 1);
    EXPECT_EQ(info.files[0].target, QStringLiteral("data/demo.ksl"));
    EXPECT_TRUE(QFile::exists(m_temp.filePath(QStringLiteral("server/orvalis/files/data/demo.ksl"))));
}
