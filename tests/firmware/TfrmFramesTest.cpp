/*
 * Checks the frame log through the lines it keeps, the file it saves and the window it may show. A
 * frame becomes a header line followed by hex lines, and SaveLog() writes them below the user's
 * data folder, while two settings decide whether there is a window and a file. Since these paths
 * depend on HOME, the fixture redirects it first, and tests that need other settings write them
 * before they create the log.
 */
#include "firmware/TfrmFrames.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include "services/IniFile.h"
#include "support/TestSupport.h"

namespace {
class TfrmFramesTest : public ::testing::Test
{
protected:
    // Each test gets a home of its own: ctest runs these tests as parallel processes, and the settings
    // and log files live under the user's data folder.
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_previousHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
    }
    void TearDown() override { qputenv("HOME", m_previousHome); }
    static void WriteSettings(int show, int save)
    {
        // A fresh home has no settings folder yet, and writing a file doesn't create the folders
        // above it.
        QDir().mkpath(QFileInfo(TfrmFrames::SettingsFileName()).absolutePath());
        IniFile settings(TfrmFrames::SettingsFileName());
        settings.WriteInteger(QStringLiteral("FRAMES"), QStringLiteral("Show"), show);
        settings.WriteInteger(QStringLiteral("FRAMES"), QStringLiteral("Save"), save);
        ASSERT_TRUE(settings.UpdateFile());
    }
    static QByteArray Bytes(int count)
    {
        QByteArray bytes;
        for (int i = 0; i < count; ++i) {
            // The values wrap after FF: i = 15 gives FF, and i = 16 gives 0x100, of which the cast
            // keeps 00. Bytes(20) therefore runs from F0 to FF and on from 00 to 03.
            bytes.append(static_cast<char>(i + 0xF0));
        }
        return bytes;
    }
    inline static const QString kFolder = QStringLiteral("FramesTest");
    QTemporaryDir m_home;
    QByteArray m_previousHome;
};

TEST_F(TfrmFramesTest, TwentyBytesGiveHeaderAndTwoLines)
{
    TfrmFrames log(kFolder);
    log.LogFrame(Bytes(20), TfrmFrames::kDirectionSent);
    const QStringList lines = log.Lines();
    // Sixteen bytes fill a line, so 20 bytes give lines of 16 and 4 after the header. A space
    // follows every byte, the last one too.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains(QRegularExpression(QStringLiteral("^Tx: \\(\\d+ ms\\)$"))));
    EXPECT_EQ(lines[1], QStringLiteral("F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF "));
    EXPECT_EQ(lines[2], QStringLiteral("00 01 02 03 "));
}

TEST_F(TfrmFramesTest, ReplyWaitWithoutBytesSaysSo)
{
    TfrmFrames log(kFolder);
    log.LogFrame({}, TfrmFrames::kDirectionReceived);
    ASSERT_EQ(log.Lines().size(), 2);
    EXPECT_TRUE(log.Lines()[0].startsWith(QStringLiteral("Rx: (")));
    EXPECT_EQ(log.Lines()[1], QStringLiteral("Sem resposta."));
}

TEST_F(TfrmFramesTest, PausedLogDropsFrames)
{
    TfrmFrames log(kFolder);
    log.SetPaused(true);
    log.LogFrame(Bytes(3), TfrmFrames::kDirectionSent);
    log.SetPaused(false);
    log.LogFrame(Bytes(1), TfrmFrames::kDirectionSent);
    // Header and hex line of the second frame; if the paused frame had only been held back, there
    // would be four lines.
    EXPECT_EQ(log.Lines().size(), 2);
}

TEST_F(TfrmFramesTest, DefaultsSaveWithoutWindow)
{
    TfrmFrames log(kFolder);
    EXPECT_FALSE(log.ShowFlag());
    EXPECT_TRUE(log.SaveFlag());
    EXPECT_EQ(log.Window(), nullptr);
    log.LogFrame(Bytes(2), TfrmFrames::kDirectionSent);
    ASSERT_TRUE(log.SaveLog());
    QFile file(TfrmFrames::LogFileName(kFolder));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().endsWith("F0 F1 \n"));
    // Under the user's data folder, never the current one.
    EXPECT_TRUE(TfrmFrames::LogFileName(kFolder).startsWith(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
}

TEST_F(TfrmFramesTest, SaveOnAFullDiskFailsAndKeepsTheOldLog)
{
    TfrmFrames log(kFolder);
    // The hex text alone comes to 40 x 60 = 2400 characters, far more than the 13 bytes of the old
    // log that the limit allows.
    for (int i = 0; i < 40; ++i) {
        log.LogFrame(Bytes(20), TfrmFrames::kDirectionSent);
    }
    const QString path = TfrmFrames::LogFileName(kFolder);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    const QByteArray old("older frames\n");
    {
        // The block closes the file, so the old text is on disk before SaveLog() runs.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(old), old.size());
    }
    // A result of 1 means that SaveLog() reported the failure itself. Reading the file afterwards
    // shows that the old log wasn't emptied before the new one was complete.
    EXPECT_EQ(TestSupport::RunWithFileSizeLimit(static_cast<long>(old.size()),
                                                [&] { return log.SaveLog() ? 0 : 1; }),
              1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
}

TEST_F(TfrmFramesTest, SaveOffWritesNothing)
{
    WriteSettings(0, 0);
    TfrmFrames log(kFolder);
    log.LogFrame(Bytes(2), TfrmFrames::kDirectionSent);
    EXPECT_TRUE(log.SaveLog());
    EXPECT_FALSE(QFile::exists(TfrmFrames::LogFileName(kFolder)));
}

TEST_F(TfrmFramesTest, FolderNameMustBeOnePlainName)
{
    // Names that would climb out of the log folder, add a level or add nothing get an empty path,
    // and saving fails even though a frame is waiting.
    for (const QString& name : {QStringLiteral("../escape"), QStringLiteral(".."), QStringLiteral("a/b"),
                                QStringLiteral("a\\b"), QString(), QStringLiteral(".")}) {
        EXPECT_TRUE(TfrmFrames::LogFileName(name).isEmpty()) << name.toStdString();
        TfrmFrames log(name);
        log.LogFrame(Bytes(1), TfrmFrames::kDirectionSent);
        EXPECT_FALSE(log.SaveLog()) << name.toStdString();
    }
}

TEST_F(TfrmFramesTest, ShownWindowGetsTheLinesAndItsButtonPauses)
{
    WriteSettings(1, 1);
    TfrmFrames log(kFolder);
    ASSERT_NE(log.Window(), nullptr);
    EXPECT_EQ(log.Window()->windowTitle(), QStringLiteral("Frames"));
    log.LogFrame(Bytes(2), TfrmFrames::kDirectionSent);
    EXPECT_TRUE(log.Window()->memFrames->toPlainText().endsWith(QStringLiteral("F0 F1 ")));
    log.Window()->spbFrames->click();
    EXPECT_TRUE(log.IsPaused());
    log.LogFrame(Bytes(2), TfrmFrames::kDirectionSent);
    // Still the two lines of the first frame: the button pauses the log itself, not just the
    // display.
    EXPECT_EQ(log.Lines().size(), 2);
    log.Window()->spbFrames->click();
    EXPECT_FALSE(log.IsPaused());
}

TEST_F(TfrmFramesTest, CurrentLogReceivesFramesUntilCleared)
{
    TfrmFrames log(kFolder);
    TfrmFrames::SetCurrent(&log);
    TfrmFrames::Log(Bytes(1), TfrmFrames::kDirectionSent);
    // The current log is cleared while the local object still exists, so no pointer to it is left
    // behind. Without a current log, Log() drops the frame.
    TfrmFrames::SetCurrent(nullptr);
    TfrmFrames::Log(Bytes(1), TfrmFrames::kDirectionSent);
    EXPECT_EQ(log.Lines().size(), 2);
}
} // namespace
