// A later start of the program beside a running one, both real processes: the later start hands its
// file to the running window, and one that is stopped (or died leaving its socket) never keeps the new
// start waiting without a word.

#include <csignal>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QLocalSocket>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "services/CConfigurationController.h"
#include "services/CSingleInstance.h"
#include "services/CTranslationController.h"

namespace {
constexpr int kEnglish = 1;

class SecondStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.isValid());
        const QDir root(m_scratch.path());
        m_home = root.filePath(QStringLiteral("h"));
        m_runtime = root.filePath(QStringLiteral("r"));
        const QString dataFolder = m_home + QStringLiteral("/.local/share/Orvalis");
        ASSERT_TRUE(QDir().mkpath(dataFolder) && QDir().mkpath(m_runtime));
        ASSERT_TRUE(QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QFile preferences(dataFolder + QStringLiteral("/default.ini"));
        ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
        preferences.write("[PREFERENCES]\nLANGUAGE=1\nUPDATE=0\nMESSAGECLOUD=1\n");
        preferences.close();
        m_file = root.filePath(QStringLiteral("plant.orvc"));
        CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    }

    void TearDown() override
    {
        if (m_first.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(m_first.processId()), SIGCONT);
            m_first.terminate();
            if (!m_first.waitForFinished(60000)) {
                m_first.kill();
                m_first.waitForFinished(10000);
            }
        }
    }

    /// The environment of a start; withScreen false leaves it no display, as a start from a console.
    QProcessEnvironment Environment(bool withScreen) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("TMPDIR"), m_scratch.path());
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            environment.remove(QLatin1String(name));
        }
        if (withScreen) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        }
        return environment;
    }

    QString SocketPath() const
    {
        const QStringList sockets =
            QDir(m_runtime).entryList({QStringLiteral("Orvalis.0-*.sock")}, QDir::System);
        return sockets.isEmpty() ? QString() : QDir(m_runtime).filePath(sockets.first());
    }

    /// Whether a program listens on the instance socket.
    bool Listening() const
    {
        QLocalSocket probe;
        probe.connectToServer(SocketPath());
        return probe.waitForConnected(1000);
    }

    /// Starts the program as the first instance and waits until it takes hand-overs.
    void StartFirst(QProcess* program)
    {
        program->setProcessEnvironment(Environment(true));
        program->setProcessChannelMode(QProcess::ForwardedChannels);
        program->start(QStringLiteral(ORVALIS_BIN_DIR "/orvalis"), {});
        ASSERT_TRUE(program->waitForStarted(30000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (!SocketPath().isEmpty() && Listening()) || program->state() == QProcess::NotRunning; },
            120000));
        ASSERT_EQ(program->state(), QProcess::Running);
    }

    /// A later start with the given arguments, run to its end; its error output.
    QString RunLater(const QStringList& arguments)
    {
        QProcess later;
        later.setProcessEnvironment(Environment(false));
        later.start(QStringLiteral(ORVALIS_BIN_DIR "/orvalis"), arguments);
        EXPECT_TRUE(later.waitForStarted(30000));
        // Far above the program's own bounds; only a start that waits for ever reaches it.
        EXPECT_TRUE(later.waitForFinished(120000));
        EXPECT_EQ(later.exitCode(), 0);
        return QString::fromLocal8Bit(later.readAllStandardError());
    }

    QTemporaryDir m_scratch;
    QString m_home;
    QString m_runtime;
    QString m_file;
    QProcess m_first;
};

struct StoppedCase
{
    const char* name;
    bool withFile;
};
void PrintTo(const StoppedCase& row, std::ostream* os) { *os << row.name; }

class SecondStartStoppedTest : public SecondStartTest, public ::testing::WithParamInterface<StoppedCase>
{
};

TEST_P(SecondStartStoppedTest, AStoppedInstanceIsToldAndTheNewStartEnds)
{
    ASSERT_NO_FATAL_FAILURE(StartFirst(&m_first));
    const QString process = QString::number(m_first.processId());
    // Stopped, it still accepts the connection and the bytes; only its answer never comes.
    ASSERT_EQ(::kill(static_cast<pid_t>(m_first.processId()), SIGSTOP), 0);
    const QString told = RunLater(GetParam().withFile ? QStringList{m_file} : QStringList{});
    CConfigurationController::SetLanguage(kEnglish);
    const QString expected = GetParam().withFile ? CTranslationController::GetText(3658).arg(process, m_file)
                                                 : CTranslationController::GetText(3659).arg(process);
    EXPECT_TRUE(told.contains(expected)) << told.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Program, SecondStartStoppedTest,
                         ::testing::Values(StoppedCase{"WithAFile", true}, StoppedCase{"WithoutAFile", false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(SecondStartTest, AnAnsweringInstanceTakesTheFileAndNothingIsSaid)
{
    ASSERT_NO_FATAL_FAILURE(StartFirst(&m_first));
    EXPECT_EQ(RunLater({m_file}), QString());
}

TEST_F(SecondStartTest, AnInstanceKilledWithItsSocketLeftIsReplacedByTheNewStart)
{
    ASSERT_NO_FATAL_FAILURE(StartFirst(&m_first));
    m_first.kill();
    ASSERT_TRUE(m_first.waitForFinished(30000));
    ASSERT_FALSE(SocketPath().isEmpty()) << "the killed instance left no socket";
    QProcess next;
    ASSERT_NO_FATAL_FAILURE(StartFirst(&next));
    next.terminate();
    EXPECT_TRUE(next.waitForFinished(60000));
}

TEST_F(SecondStartTest, AMarkerCutShortByACrashDoesNotKeepTheProgramFromStarting)
{
    // The marker an instance that died while writing it leaves: empty, a minute old.
    QString markerPath = CSingleInstance(QStringLiteral("Orvalis.0"), m_runtime).ServerName();
    markerPath.replace(markerPath.size() - 5, 5, QStringLiteral(".lock"));
    QFile marker(markerPath);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    ASSERT_TRUE(marker.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    marker.close();
    ASSERT_NO_FATAL_FAILURE(StartFirst(&m_first));
}
} // namespace
