// An update made by the publishing tool from a folder is found by the program's check and installed by
// the updater, with its verification.
#include "UpdatePublisher.h"

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QScopeGuard>
#include <QtTest/QTest>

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

namespace {
QString WriteText(const QString& fileName, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        return {};
    }
    return fileName;
}

struct TWhatsNewCase
{
    const char* name;
    const char* language;
    const char* text; // UTF-8
    int preference;   // the program's LANGUAGE that reads it
    bool published;
};

void PrintTo(const TWhatsNewCase& row, std::ostream* out) { *out << row.name; }

const TWhatsNewCase kWhatsNewCases[] = {
    {"Portuguese", "PT", "Correções de comunicação\nNovo relatório", 0, true},
    {"EnglishInLowerCase", "en", "Communication fixes\nNew report", 1, true},
    {"French", "FR", "Corrections de la communication", 3, true},
    {"OutsideTheProgramsEncoding", "ES", "Precio: 10 €", 2, false},
    {"LanguageTheProgramNeverReads", "GE", "Neue Berichte", 1, false},
};

class UpdatePublisherWhatsNewTest : public UpdatePublisherTest,
                                    public ::testing::WithParamInterface<TWhatsNewCase>
{
};
} // namespace

TEST_P(UpdatePublisherWhatsNewTest, NoticeShowsThePublishedText)
{
    const TWhatsNewCase& row = GetParam();
    const QString root = m_temp.filePath(QStringLiteral("server"));
    QString error;
    EXPECT_EQ(UpdatePublisher::PublishWhatsNew(root, QLatin1String(row.language), QString::fromUtf8(row.text),
                                               &error),
              row.published)
        << error.toStdString();
    Serve(root);
    CUpdateCheck::Settings settings;
    settings.server = m_server.BaseUrl();
    settings.publicKey = m_publicKey;
    QStringList expected{QStringLiteral("\n")};
    if (row.published) {
        expected += QString::fromUtf8(row.text).split(QLatin1Char('\n'));
    }
    EXPECT_EQ(CUpdateCheck::LoadWhatsNew(settings, row.preference), expected);
}

INSTANTIATE_TEST_SUITE_P(Languages, UpdatePublisherWhatsNewTest, ::testing::ValuesIn(kWhatsNewCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The whole road: a new program published with the project's script, installed by the real updater
// started as the program starts it, and the program started again as the new version.
TEST_F(UpdatePublisherTest, PublishedProgramIsInstalledAndStartedAsTheNewVersion)
{
    const QString program = m_program;
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVALIS_BIN_DIR "/karvo-updater"),
                            program + QStringLiteral("/karvo-updater")));
    // The program: old and new each say which version they are when started.
    const auto programText = [&](const char* version) {
        return QByteArray("#!/bin/sh\necho ") + version + " > \"$(dirname \"$0\")/started.txt\"\n";
    };
    WriteInstalled(QStringLiteral("orvalis"), programText("0.1.0"));
    QFile::setPermissions(ProgramPath(QStringLiteral("orvalis")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString from = m_temp.filePath(QStringLiteral("new"));
    WriteText(from + QStringLiteral("/orvalis"), programText("9.2.0"));
    const QString notes = WriteText(m_temp.filePath(QStringLiteral("notes-en.txt")), "Faster start");
    const QString root = m_temp.filePath(QStringLiteral("server"));

    QProcess publish;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KARVO_UPDATE_KEYS"), m_temp.filePath(QStringLiteral("keys")));
    environment.insert(QStringLiteral("KARVO_UPDATE_PUBLISH"),
                       QStringLiteral(ORVALIS_BIN_DIR "/karvo-update-publish"));
    publish.setProcessEnvironment(environment);
    publish.start(QStringLiteral(ORVALIS_FIXTURES_DIR "/../../tools/make-update.sh"),
                  {QStringLiteral("--whatsnew"), QStringLiteral("EN=") + notes, from, root,
                   QStringLiteral("9.2.0"), program, m_server.BaseUrl()});
    ASSERT_TRUE(publish.waitForFinished(60000));
    ASSERT_EQ(publish.exitCode(), 0) << publish.readAllStandardError().toStdString();
    Serve(root);

    const auto runUpdater = [&](QString* output) {
        QProcess updater;
        QProcessEnvironment updaterEnvironment = QProcessEnvironment::systemEnvironment();
        updaterEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        updaterEnvironment.insert(QStringLiteral("KARVO_UPDATER_ANSWER"), QStringLiteral("ok"));
        updater.setProcessEnvironment(updaterEnvironment);
        updater.setWorkingDirectory(program);
        // As the about dialog starts it.
        updater.start(program + QStringLiteral("/karvo-updater"),
                      {QStringLiteral("orvalis"), QStringLiteral("en"), QStringLiteral("force")});
        // The loopback server answers while this thread's events run.
        EXPECT_TRUE(QTest::qWaitFor([&] { return updater.state() == QProcess::NotRunning; }, 60000));
        *output = QString::fromUtf8(updater.readAllStandardOutput());
        EXPECT_EQ(updater.exitCode(), 0) << output->toStdString();
    };
    QString output;
    runUpdater(&output);
    EXPECT_EQ(Snapshot().value(QStringLiteral("orvalis")), programText("9.2.0")) << output.toStdString();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QFile::exists(ProgramPath(QStringLiteral("started.txt"))); }, 10000))
        << output.toStdString();
    EXPECT_EQ(Snapshot().value(QStringLiteral("started.txt")), "9.2.0\n");

    // The new version finds nothing newer, at its own check and at the updater's.
    CUpdateCheck::Settings settings =
        CUpdateCheck::LoadSettings(program + QStringLiteral("/orvalis-settings.ini"));
    EXPECT_EQ(CUpdateCheck::CheckForNewVersion(settings, QStringLiteral("9.2.0")),
              CUpdateCheck::Result::NoNewVersion);
    EXPECT_EQ(CUpdateCheck::LoadWhatsNew(settings, 1),
              (QStringList{QStringLiteral("\n"), QStringLiteral("Faster start")}));
    QFile::remove(ProgramPath(QStringLiteral("started.txt")));
    runUpdater(&output);
    EXPECT_TRUE(output.isEmpty()) << output.toStdString();
    EXPECT_EQ(ReadSetting(QStringLiteral("HASNEWUPDATE")), QStringLiteral("0"));
    EXPECT_FALSE(QFile::exists(ProgramPath(QStringLiteral("started.txt"))));
}
