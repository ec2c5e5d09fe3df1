#include "ui/dialogs/TFormLog.h"

#include <thread>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimeZone>
#include <QtGui/QFontInfo>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include "DialogsFixture.h"
#include "services/UserLocale.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"
#include "ui/dialogs/TLogMemo.h"

namespace {
struct TLogCase
{
    const char* name;
    QStringList handedIn;
    QStringList shown;
};

void PrintTo(const TLogCase& row, std::ostream* os) { *os << row.name; }

const TLogCase kLogCases[] = {
    {"Distinct", {"a", "b"}, {"a", "b"}},
    {"RepeatOnce", {"a", "a"}, {"a 1"}},
    {"RepeatTwice", {"a", "a", "a"}, {"a 2"}},
    {"SeparatorsFold", {"-----", "-----"}, {"----- 1"}},
    {"CountRestartsAfterOther", {"a", "a", "b", "a", "a"}, {"a 1", "b", "a 1"}},
    {"RepeatAfterRepeatOfOther", {"a", "b", "b", "b"}, {"a", "b 2"}},
    {"ThreeThenOtherThenFirst", {"A", "A", "A", "B", "A"}, {"A 2", "B", "A"}},
    {"CaseMatters", {"a", "A"}, {"a", "A"}},
};

class TFormLogFoldTest : public DialogsFixture, public ::testing::WithParamInterface<TLogCase>
{
};

TEST_P(TFormLogFoldTest, FoldsRepeatedLines)
{
    TFormLog log;
    for (const QString& text : GetParam().handedIn) {
        log.AddLine(text);
    }
    EXPECT_EQ(log.Lines(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Lines, TFormLogFoldTest, ::testing::ValuesIn(kLogCases),
                         [](const auto& row) { return std::string(row.param.name); });

class TFormLogTest : public DialogsFixture
{
protected:
    void TearDown() override
    {
        UserLocale::ResetForTesting();
        QLocale::setDefault(QLocale::system());
        DialogsFixture::TearDown();
    }

    static QStringList LogFiles()
    {
        return QDir(TFormLog::LogFolder()).entryList({QStringLiteral("*.log")}, QDir::Files);
    }

    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

TEST_F(TFormLogTest, AutomaticNameIsTheSameLocaleFreeFormInEveryLocale)
{
    const QDateTime when(QDate(2026, 12, 18), QTime(3, 45, 41), QTimeZone::utc());
    // Locales whose own date and time texts carry blanks, slashes, dots, other digits or month names, as
    // the user's regional settings and as the program's language.
    for (const QLocale& locale :
         {QLocale(QLocale::English, QLocale::UnitedKingdom), QLocale(QLocale::English, QLocale::UnitedStates),
          QLocale(QLocale::Portuguese, QLocale::Brazil), QLocale(QLocale::French, QLocale::France),
          QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Arabic, QLocale::Egypt),
          QLocale(QLocale::Chinese, QLocale::China)}) {
        UserLocale::SetForTesting(locale);
        QLocale::setDefault(locale);
        EXPECT_EQ(TFormLog::AutomaticFileName(when), QStringLiteral("2026-12-18_03-45-41.log"))
            << locale.name().toStdString();
    }
    EXPECT_TRUE(TFormLog::LogFolder().startsWith(CConfigurationController::GetUserDataFolder()));
}

TEST_F(TFormLogTest, AutomaticFileOfAnAlreadyUsedSecondGetsTheNextFreeName)
{
    const QDateTime when(QDate(2026, 12, 18), QTime(3, 45, 41));
    ASSERT_TRUE(QDir().mkpath(TFormLog::LogFolder()));
    QStringList paths;
    for (int file = 0; file < 3; ++file) {
        paths << TFormLog::FreeAutomaticPath(when);
        QFile taken(paths.constLast());
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    }
    const QDir folder(TFormLog::LogFolder());
    EXPECT_EQ(paths, (QStringList{folder.filePath(QStringLiteral("2026-12-18_03-45-41.log")),
                                  folder.filePath(QStringLiteral("2026-12-18_03-45-41_2.log")),
                                  folder.filePath(QStringLiteral("2026-12-18_03-45-41_3.log"))}));
}

TEST_F(TFormLogTest, SavesTheLinesWithCrLfAndTheClearKeepsTheRepeatState)
{
    {
        TFormLog log;
        log.AddLine(QStringLiteral("première"));
        log.AddLine(QStringLiteral("x"));
        log.AddLine(QStringLiteral("x"));
        const QString chosen = ScratchPath(QStringLiteral("chosen.log"));
        ASSERT_TRUE(log.SaveLog(chosen));
        EXPECT_EQ(Read(chosen), QStringLiteral("première\r\nx 1").toUtf8());

        log.findChild<QPushButton*>(QStringLiteral("btnClearMemo"))->click();
        EXPECT_TRUE(log.Lines().isEmpty());
        ASSERT_EQ(LogFiles().size(), 1);
        EXPECT_EQ(Read(TFormLog::LogFolder() + QLatin1Char('/') + LogFiles().at(0)),
                  QStringLiteral("première\r\nx 1").toUtf8());
        log.AddLine(QStringLiteral("x")); // equal to the line before the clearing
        EXPECT_EQ(log.Lines(), QStringList{QStringLiteral("x 2")});
        for (const QString& file : LogFiles()) {
            QFile::remove(TFormLog::LogFolder() + QLatin1Char('/') + file);
        }
    }
    // The window writes its lines once more when it is destroyed.
    ASSERT_EQ(LogFiles().size(), 1);
    EXPECT_EQ(Read(TFormLog::LogFolder() + QLatin1Char('/') + LogFiles().at(0)), QByteArray("x 2"));
}

struct TLongLogCase
{
    const char* name;
    bool temporaryFolder; // where the lines that leave the screen wait for the next save
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TLongLogCase& row, std::ostream* os) { *os << row.name; }

const TLongLogCase kLongLogCases[] = {
    {"InATemporaryFile", true},
    {"InMemoryWithoutATemporaryFolder", false},
};

class TFormLogLongTest : public TFormLogTest, public ::testing::WithParamInterface<TLongLogCase>
{
};

TEST_P(TFormLogLongTest, ShowsTheLatestLinesAndSavesEveryLine)
{
    const QByteArray oldTemporary = qgetenv("TMPDIR");
    const auto restore = qScopeGuard([&] { qputenv("TMPDIR", oldTemporary); });
    if (!GetParam().temporaryFolder) {
        qputenv("TMPDIR", ScratchPath(QStringLiteral("no/such/folder")).toLocal8Bit());
    }
    TFormLog log;
    QStringList expected;
    for (int n = 0; n < TFormLog::kShownLines + 25; ++n) {
        expected << QStringLiteral("line %1 é").arg(n);
        log.AddLine(expected.constLast());
    }
    log.AddLine(QStringLiteral("two\nlines")); // one text, two lines of the memo
    log.AddLine(QStringLiteral("last"));
    log.AddLine(QStringLiteral("last"));
    expected << QStringLiteral("two") << QStringLiteral("lines") << QStringLiteral("last 1");

    // Compared line by line: a failure names the first line that differs, not ten thousand.
    const auto savedLines = [](const QByteArray& saved) {
        return QString::fromUtf8(saved).split(QStringLiteral("\r\n"));
    };
    ASSERT_EQ(log.Lines().size(), TFormLog::kShownLines);
    EXPECT_TRUE(log.Lines() == expected.mid(expected.size() - TFormLog::kShownLines));
    const QString chosen = ScratchPath(QStringLiteral("chosen.log"));
    ASSERT_TRUE(log.SaveLog(chosen));
    EXPECT_EQ(savedLines(Read(chosen)), expected);
    // Saving again, and adding after a save, loses and repeats nothing.
    log.AddLine(QStringLiteral("after"));
    expected << QStringLiteral("after");
    ASSERT_TRUE(log.SaveLog(chosen));
    EXPECT_EQ(savedLines(Read(chosen)), expected);

    // The clearing writes them all once more, then starts afresh.
    log.findChild<QPushButton*>(QStringLiteral("btnClearMemo"))->click();
    ASSERT_EQ(LogFiles().size(), 1);
    EXPECT_EQ(savedLines(Read(TFormLog::LogFolder() + QLatin1Char('/') + LogFiles().at(0))), expected);
    log.AddLine(QStringLiteral("fresh"));
    ASSERT_TRUE(log.SaveLog(chosen));
    EXPECT_EQ(Read(chosen), QByteArray("fresh"));
}

INSTANTIATE_TEST_SUITE_P(EarlierLines, TFormLogLongTest, ::testing::ValuesIn(kLongLogCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Lines leaving the screen that meet a full disk on their way to their file stay in memory in their
// order: the save after room came back has every line, none twice.
TEST_F(TFormLogTest, LinesLeavingTheScreenOnAFullDiskAreAllSavedOnceThereIsRoomAgain)
{
    TFormLog log;
    QStringList expected;
    const auto add = [&](int count) {
        for (int n = 0; n < count; ++n) {
            expected << QStringLiteral("line %1 of a long run").arg(expected.size());
            log.AddLine(expected.constLast());
        }
    };
    // The first batch of lines gone from the screen reaches the file, the next ones meet the limit.
    add(TFormLog::kShownLines + 4000);
    {
        const TestSupport::FileSizeLimit full(100 * 1000);
        add(20000);
    }
    add(5000);
    const QString chosen = ScratchPath(QStringLiteral("chosen.log"));
    QString error;
    ASSERT_TRUE(log.SaveLog(chosen, &error)) << error.toStdString();
    const QStringList saved = QString::fromUtf8(Read(chosen)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(saved.size(), expected.size());
    EXPECT_TRUE(saved == expected);
}

TEST_F(TFormLogTest, ClearingAnEmptyLogStillWritesAFile)
{
    TFormLog log;
    log.findChild<QPushButton*>(QStringLiteral("btnClearMemo"))->click();
    ASSERT_EQ(LogFiles().size(), 1);
    EXPECT_EQ(Read(TFormLog::LogFolder() + QLatin1Char('/') + LogFiles().at(0)), QByteArray());
}

// The closing writes the run's log while the user can still be told; the end of the run writes that same
// file again with the lines that came since: still one file a run.
TEST_F(TFormLogTest, TheClosingsFileIsTheRunsOneFileWithTheLinesThatCameSince)
{
    {
        TFormLog log;
        log.AddLine(QStringLiteral("first"));
        QString error;
        ASSERT_TRUE(log.SaveAtClosing(&error)) << error.toStdString();
        ASSERT_EQ(LogFiles().size(), 1);
        log.AddLine(QStringLiteral("last"));
    }
    ASSERT_EQ(LogFiles().size(), 1);
    EXPECT_EQ(Read(TFormLog::LogFolder() + QLatin1Char('/') + LogFiles().at(0)), QByteArray("first\r\nlast"));
}

TEST_F(TFormLogTest, AFailedSaveIsReportedAndTheLinesStay)
{
    TFormLog log;
    log.AddLine(QStringLiteral("kept"));
    QString error;
    EXPECT_FALSE(log.SaveLog(ScratchPath(QStringLiteral("absent/folder/x.log")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("absent/folder/x.log")));

    // A file where the log folder should be: the automatic save cannot succeed.
    ASSERT_TRUE(QDir().mkpath(CConfigurationController::GetUserDataFolder()));
    QFile blocker(TFormLog::LogFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto answer = TestSupport::AnswerNextDialog({TestSupport::Accept()});
    log.findChild<QPushButton*>(QStringLiteral("btnClearMemo"))->click();
    EXPECT_TRUE(answer->Finished());
    EXPECT_EQ(log.Lines(), QStringList{QStringLiteral("kept")});
    blocker.remove();
}

TEST_F(TFormLogTest, ASaveOnAFullDiskFailsAndKeepsTheOldFile)
{
    TFormLog log;
    for (int i = 0; i < 50; ++i) {
        log.AddLine(QStringLiteral("line %1 of a log that does not fit").arg(i));
    }
    const QString path = ScratchPath(QStringLiteral("chosen.log"));
    const QByteArray old("an older log\r\n");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(old), old.size());
    }
    // 0: the save said it succeeded; 2: it failed without saying which file.
    const int result = TestSupport::RunWithFileSizeLimit(static_cast<long>(old.size()), [&] {
        QString error;
        if (log.SaveLog(path, &error)) {
            return 0;
        }
        return error.contains(path) ? 1 : 2;
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Read(path), old);
    EXPECT_EQ(log.Lines().size(), 50);
}

TEST_F(TFormLogTest, FontSizeStepsByKeyAndCtrlWheelWithinLimits)
{
    TFormLog log;
    log.show();
    auto* memo = log.findChild<TLogMemo*>(QStringLiteral("MemoLog"));
    const int start = log.FontPoints();
    QTest::keyClick(memo, Qt::Key_Plus);
    QTest::keyClick(memo, Qt::Key_Equal);
    EXPECT_EQ(log.FontPoints(), start + 2);
    QTest::keyClick(memo, Qt::Key_A); // other keys change nothing
    EXPECT_EQ(log.FontPoints(), start + 2);
    for (int i = 0; i < 200; ++i) {
        QTest::keyClick(memo, Qt::Key_Plus);
    }
    EXPECT_EQ(log.FontPoints(), TFormLog::kMaximumFontPoints);
    for (int i = 0; i < 200; ++i) {
        QTest::keyClick(memo, Qt::Key_Minus);
    }
    EXPECT_EQ(log.FontPoints(), TFormLog::kMinimumFontPoints);

    QWheelEvent up(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(memo->viewport(), &up);
    EXPECT_EQ(log.FontPoints(), TFormLog::kMinimumFontPoints + 1);
    QWheelEvent plain(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(memo->viewport(), &plain);
    EXPECT_EQ(log.FontPoints(), TFormLog::kMinimumFontPoints + 1);
}

// The program's style sheet gives every widget a font in pixels: a step starts from the size shown.
TEST_F(TFormLogTest, FontKeysStepFromTheSizeTheStyleSheetGives)
{
    qApp->setStyleSheet(QStringLiteral("QWidget { font-size: 13px; }"));
    const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    TFormLog log;
    log.show();
    auto* memo = log.findChild<TLogMemo*>(QStringLiteral("MemoLog"));
    const int shown = QFontInfo(memo->font()).pixelSize();
    ASSERT_EQ(shown, 13);
    QTest::keyClick(memo, Qt::Key_Plus);
    EXPECT_GT(QFontInfo(memo->font()).pixelSize(), shown);
    QTest::keyClick(memo, Qt::Key_Minus);
    QTest::keyClick(memo, Qt::Key_Minus);
    EXPECT_LT(QFontInfo(memo->font()).pixelSize(), shown);
}

TEST_F(TFormLogTest, LinesFromAnotherThreadAreAddedOnTheWindowsThread)
{
    TFormLog log;
    std::thread worker([&log] {
        log.AddLine(QStringLiteral("from worker"));
        log.AddLine(QStringLiteral("from worker"));
    });
    worker.join();
    EXPECT_TRUE(log.Lines().isEmpty()); // nothing touched the memo from the worker
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (log.Lines()) == (QStringList{QStringLiteral("from worker 1")}); }, 10000));
}

// The window lives as long as the program: shown again after a change of language, it speaks the new one.
TEST_F(TFormLogTest, CaptionsFollowTheLanguageWhenShownAgain)
{
    constexpr int kFrench = 3;
    TFormLog log;
    const auto caption = [&log](const char* button) {
        return log.findChild<QPushButton*>(QString::fromLatin1(button))->text();
    };
    log.SetTitle(QStringLiteral("Event log"));
    EXPECT_EQ(caption("btnClearMemo"), QStringLiteral("Clear log"));
    EXPECT_EQ(caption("btnSaveLog"), QStringLiteral("Save log"));
    CConfigurationController::SetLanguage(kFrench);
    log.SetTitle(QStringLiteral("Journal des événements"));
    EXPECT_EQ(log.windowTitle(), QStringLiteral("Journal des événements"));
    EXPECT_EQ(caption("btnClearMemo"), QStringLiteral("Effacer le journal"));
    EXPECT_EQ(caption("btnSaveLog"), QStringLiteral("Enregistrer le journal"));
}
} // namespace
