// The program itself, started as a user starts it but with a limit on the size of the files it may
// write (ulimit -f): a save past the limit fails and is told, and the program runs on to its normal end.

#include <csignal>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {
// Past the preferences file the program writes at its end, well above its run's log.
constexpr rlim_t kLimitBytes = 700;

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ProgramUnderFileSizeLimitTest, ASaveThatFailsIsToldAndTheRunEndsWithItsLog)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QDir root(scratch.path());
    const QString home = root.filePath(QStringLiteral("h"));
    const QString runtime = root.filePath(QStringLiteral("r"));
    const QString dataFolder = home + QStringLiteral("/.local/share/Orvalis");
    // A work folder of a long name makes the preferences larger than the limit; the log never names it.
    QString workFolder = home;
    for (int depth = 0; depth < 4; ++depth) {
        workFolder += QLatin1Char('/') + QString(100, QLatin1Char('w'));
    }
    ASSERT_TRUE(QDir().mkpath(dataFolder) && QDir().mkpath(runtime) && QDir().mkpath(workFolder));
    ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString preferences = dataFolder + QStringLiteral("/default.ini");
    const QByteArray oldPreferences = "[PREFERENCES]\nLANGUAGE=1\nUPDATE=0\nMESSAGECLOUD=1\nDIRECTORY=" +
                                      QFile::encodeName(workFolder) + "\n";
    {
        QFile file(preferences);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(oldPreferences), oldPreferences.size());
    }

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("TMPDIR"), root.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // As "ulimit -f" does: the limit alone, the signal's handling left to the program.
    program.setChildProcessModifier([] {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = kLimitBytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_DFL);
    });
    program.start(QStringLiteral(ORVALIS_BIN_DIR "/orvalis"), {});
    ASSERT_TRUE(program.waitForStarted(30000));
    // The program listens for later starts once it catches the system's requests to end.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !QDir(runtime).entryList({QStringLiteral("Orvalis.0-*.sock")}, QDir::System).isEmpty() ||
                   program.state() == QProcess::NotRunning;
        },
        120000));
    ASSERT_EQ(program.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM); // as at a log-out: the run closes
    ASSERT_TRUE(program.waitForFinished(120000));

    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by signal " << program.exitCode();
    EXPECT_EQ(program.exitCode(), 0);
    // The preferences did not fit: the old file stays, and the run's log says which file and why.
    EXPECT_EQ(Read(preferences), oldPreferences);
    const QStringList logs = QDir(dataFolder + QStringLiteral("/Log")).entryList({QStringLiteral("*.log")});
    ASSERT_EQ(logs.size(), 1);
    const QString log = QString::fromUtf8(Read(dataFolder + QStringLiteral("/Log/") + logs.first()));
    EXPECT_TRUE(log.contains(preferences + QStringLiteral(": the file would be larger than the system allows")))
        << log.toStdString();
}
} // namespace
