// The open-file screen on its own: the recent list, choosing, opening and recording.

#include "ui/main/TFrameOpenConfig.h"

#include <functional>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include "services/CConfigurationController.h"
#include "services/CFilesControllerWriting.h"
#include "services/CTranslationController.h"
#include "session/CRecentFiles.h"
#include "support/DialogAnswer.h"
#include "support/FileSizeLimit.h"
#include "support/ProgramTexts.h"

namespace {
// Drives a TFrameOpenConfig by calling its click methods directly, with lambdas in place of the
// real opener, file chooser and closer. The list file and the opened files live in a temporary
// folder, so a test first records entries through CRecentFiles, then builds the screen, which
// reads the list as it is constructed. Paths handed to the opener collect in one member and close
// calls in another. The assertions compare those two with the widgets and with the list read back
// from disk, so screen and file are checked separately.
class TFrameOpenConfigTest : public ::testing::Test
{
protected:
    // The controller is reached through static calls, so a setting made by one test, such as
    // SetLanguage(1), could otherwise outlast it.
    void SetUp() override { CConfigurationController::ResetState(); }

    // The fixture never creates the filespath subfolder, so Record and the screen's constructor
    // both have to cope with it being absent.
    QString ListFile() const { return m_folder.filePath(QStringLiteral("filespath/filespath.ini")); }

    // Opening for writing is enough to create an empty file, which the destructor closes on
    // return. Tests need a real file because the screen refuses a missing one before it asks the
    // opener.
    QString MakeFile(const QString& name) const
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        return path;
    }

    /// A screen whose opener records the paths and answers by accept.
    std::unique_ptr<TFrameOpenConfig> Screen()
    {
        auto screen = std::make_unique<TFrameOpenConfig>(nullptr, ListFile());
        // The lambda reads accept when it is called, not when it is installed. It also captures
        // the fixture, so the screen must not outlive the test; the local unique_ptr in each test
        // body ensures that.
        screen->SetFileOpener([this](const QString& path) {
            opened << path;
            return accept;
        });
        screen->SetCloser([this](bool cancelled) { closes << cancelled; });
        return screen;
    }

    QTemporaryDir m_folder;
    QStringList opened;
    QList<bool> closes;
    bool accept = true;
};

TEST_F(TFrameOpenConfigTest, FirstUseWritesTenEmptyEntriesAndShowsAnEmptyList)
{
    const auto screen = Screen();
    // ReadKeys counts entries even when they hold no path, while the widget shows only filled
    // ones: ten against zero.
    EXPECT_EQ(CRecentFiles::ReadKeys(ListFile()).size(), 10);
    EXPECT_EQ(screen->lstRecentFiles->count(), 0);
    EXPECT_EQ(screen->btnClean->property("face").toString(), QStringLiteral("#a6cce8"));
    EXPECT_EQ(screen->size(), QSize(765, 550));
}

TEST_F(TFrameOpenConfigTest, RecentEntriesShowShortNamesAndOpenTheirFullPath)
{
    const QString first = MakeFile(QStringLiteral("first.orvc"));
    const QString second = MakeFile(QStringLiteral("second.orvc"));
    // The newest entry goes to the front, so recording first and then second puts second at row 0
    // and first at row 1.
    ASSERT_TRUE(CRecentFiles::Record(ListFile(), first));
    ASSERT_TRUE(CRecentFiles::Record(ListFile(), second));
    const auto screen = Screen();
    ASSERT_EQ(screen->lstRecentFiles->count(), 2);
    EXPECT_EQ(screen->lstRecentFiles->item(0)->text(), CRecentFiles::DisplayName(second));
    EXPECT_EQ(screen->btnClean->property("face").toString(), QStringLiteral("#0070bd"));

    screen->lstRecentFiles->setCurrentRow(1);
    screen->lstRecentFilesClick();
    // The field holds only the short name, so opening must go back to the entry's full path, which
    // the tool tip shows, and not use the field's text.
    EXPECT_EQ(screen->edtFile->text(), CRecentFiles::DisplayName(first));
    EXPECT_EQ(screen->lstRecentFiles->toolTip(), first);
    screen->btnOpenClick();
    EXPECT_EQ(opened, QStringList{first});
    EXPECT_EQ(closes, QList<bool>{false});
    // Already on the list as it stands: the list keeps its order.
    EXPECT_EQ(CRecentFiles::ReadPaths(ListFile()), (QStringList{second, first}));
}

TEST_F(TFrameOpenConfigTest, FileChosenInTheDialogWinsOverASelectedRecentEntry)
{
    const QString recent = MakeFile(QStringLiteral("recent.orvc"));
    const QString chosen = MakeFile(QStringLiteral("chosen.cfg"));
    ASSERT_TRUE(CRecentFiles::Record(ListFile(), recent));
    const auto screen = Screen();
    screen->SetFileChooser([chosen](QWidget*) { return chosen; });
    screen->lstRecentFiles->setCurrentRow(0);
    screen->lstRecentFilesClick();
    // The order matters: the entry is already selected when the chooser answers, and the later
    // choice has to replace it.
    screen->btnOpenFileClick();
    screen->btnOpenClick();
    EXPECT_EQ(opened, QStringList{chosen});
}

TEST_F(TFrameOpenConfigTest, TypedTextAfterSelectingAnEntryIsWhatOpens)
{
    const QString recent = MakeFile(QStringLiteral("recent.orvc"));
    const QString typed = MakeFile(QStringLiteral("t.orvc"));
    ASSERT_TRUE(CRecentFiles::Record(ListFile(), recent));
    const auto screen = Screen();
    screen->lstRecentFiles->setCurrentRow(0);
    screen->lstRecentFilesClick();
    // setText() emits textChanged but not textEdited, so the screen has to notice the new text
    // without an edit signal.
    screen->edtFile->setText(typed);
    screen->btnOpenClick();
    EXPECT_EQ(opened, QStringList{typed});
}

TEST_F(TFrameOpenConfigTest, RefusedFileStaysOffTheListAndTheScreenStays)
{
    const QString path = MakeFile(QStringLiteral("bad.orvc"));
    accept = false;
    const auto screen = Screen();
    screen->edtFile->setText(path);
    screen->btnOpenClick();
    EXPECT_EQ(opened, QStringList{path});
    EXPECT_TRUE(closes.isEmpty());
    EXPECT_TRUE(CRecentFiles::ReadPaths(ListFile()).isEmpty());
    // A refusal must also undo the busy state, or the user could not try another file.
    EXPECT_TRUE(screen->btnOpen->isEnabled());
    EXPECT_FALSE(screen->opening);
}

TEST_F(TFrameOpenConfigTest, AnEmptyPathOpensNothing)
{
    const auto screen = Screen();
    screen->btnOpenClick();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(closes.isEmpty());
}

// A recent file that was moved, removed or is on a drive taken out, or a folder typed in place of a
// file: the user is told why nothing opens, and the entry stays in the list.
TEST_F(TFrameOpenConfigTest, ARecentFileGoneOrAFolderIsToldAndOpensNothing)
{
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    CConfigurationController::SetLanguage(1);
    // A failed ASSERT returns from the test early; the guard clears the shared translations on
    // that path too.
    const auto clear = qScopeGuard([] { CTranslationController::ClearTranslations(); });
    const QString gone = MakeFile(QStringLiteral("gone.orvc"));
    ASSERT_TRUE(CRecentFiles::Record(ListFile(), gone));
    ASSERT_TRUE(QFile::remove(gone));
    // The folder carries the usual extension, so its refusal rests on what it is and not on its
    // name.
    const QString folder = m_folder.filePath(QStringLiteral("folder.orvc"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto screen = Screen();
    ASSERT_EQ(screen->lstRecentFiles->count(), 1);
    // The answer has to be prepared before open() runs, because the message holds up that call
    // until a button is pressed. ReadMessage fills shown through its address before the press, and
    // Finished() confirms that a message really appeared.
    const auto told = [&screen](const std::function<void()>& open) {
        QString shown;
        auto answer = TestSupport::AnswerNextDialog(
            {TestSupport::ReadMessage(&shown), TestSupport::Press(QStringLiteral("ButtonPositive"))});
        open();
        EXPECT_TRUE(answer->Finished());
        EXPECT_TRUE(screen->btnOpen->isEnabled());
        return shown;
    };
    EXPECT_EQ(
        told([&screen] {
            screen->lstRecentFiles->setCurrentRow(0);
            screen->lstRecentFilesDblClick();
        }),
        QStringLiteral("The file %1 cannot be read: the file does not exist. Nothing was loaded.").arg(gone));
    // Row 0 is still selected here, so the typed folder must also override the missing entry.
    screen->edtFile->setText(folder);
    EXPECT_EQ(told([&screen] { screen->btnOpenClick(); }),
              QStringLiteral("The file %1 cannot be read: it is not an ordinary file. Nothing was loaded.")
                  .arg(folder));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(closes.isEmpty());
    EXPECT_EQ(CRecentFiles::ReadPaths(ListFile()), QStringList{gone}) << "the drive may come back";
}

TEST_F(TFrameOpenConfigTest, SecondOpenWhileOpeningIsIgnored)
{
    const QString path = MakeFile(QStringLiteral("a.orvc"));
    auto screen = std::make_unique<TFrameOpenConfig>(nullptr, ListFile());
    TFrameOpenConfig* raw = screen.get();
    int calls = 0;
    // Calling btnOpenClick() directly bypasses the disabled button, leaving the screen's own check
    // to stop the second open; without it the opener would call itself endlessly. Returning false
    // keeps the run away from the closer, which this test does not set.
    screen->SetFileOpener([&calls, raw](const QString&) {
        ++calls;
        EXPECT_FALSE(raw->btnOpen->isEnabled());
        raw->btnOpenClick(); // a second click arriving while the file opens
        return false;
    });
    screen->edtFile->setText(path);
    screen->btnOpenClick();
    EXPECT_EQ(calls, 1);
}

TEST_F(TFrameOpenConfigTest, CleanEmptiesTheListAndTheFileAtOnce)
{
    ASSERT_TRUE(CRecentFiles::Record(ListFile(), MakeFile(QStringLiteral("a.orvc"))));
    const auto screen = Screen();
    screen->btnCleanClick();
    EXPECT_EQ(screen->lstRecentFiles->count(), 0);
    EXPECT_TRUE(CRecentFiles::ReadPaths(ListFile()).isEmpty());
    EXPECT_EQ(screen->btnClean->property("face").toString(), QStringLiteral("#a6cce8"));
}

TEST_F(TFrameOpenConfigTest, AListThatCannotBeWrittenIsToldAndShowsWhatItHolds)
{
    const TestSupport::ProgramTexts english;
    const QString kept = MakeFile(QStringLiteral("kept.orvc"));
    ASSERT_TRUE(CRecentFiles::Record(ListFile(), kept));
    const auto screen = Screen();
    ASSERT_EQ(screen->lstRecentFiles->count(), 1);

    const QString notCleared = TestSupport::MessageOnAFullDisk([&screen] { screen->btnCleanClick(); });
    // An empty reason would let the next comparison pass without showing why the write failed.
    ASSERT_FALSE(CFilesController::LastWriteFailure().isEmpty());
    EXPECT_EQ(notCleared, CTranslationController::GetText(3652).arg(CFilesController::LastWriteFailure()));
    EXPECT_EQ(screen->lstRecentFiles->count(), 1) << "the next start shows the file still in the list";
    EXPECT_EQ(screen->btnClean->property("face").toString(), QStringLiteral("#0070bd"));
    EXPECT_EQ(CRecentFiles::ReadPaths(ListFile()), QStringList{kept});

    // A file that opens while the list cannot take it: opened all the same, the user told why it is
    // missing from the list next time.
    const QString opening = MakeFile(QStringLiteral("opening.orvc"));
    screen->edtFile->setText(opening);
    const QString notRecorded = TestSupport::MessageOnAFullDisk([&screen] { screen->btnOpenClick(); });
    EXPECT_EQ(notRecorded, CTranslationController::GetText(3653).arg(CFilesController::LastWriteFailure()));
    EXPECT_EQ(opened, QStringList{opening});
    EXPECT_EQ(closes, QList<bool>{false});
    EXPECT_EQ(CRecentFiles::ReadPaths(ListFile()), QStringList{kept});
}

TEST_F(TFrameOpenConfigTest, TypingStopsAtTwentyFiveCharactersButLongPathsCanBeSet)
{
    const auto screen = Screen();
    const QString longPath = QStringLiteral("/a/very/long/folder/name/for/the/plant/press.orvc");
    // This path has 49 characters and is never created on disk, since the test only places it in
    // the field.
    screen->SetFileChooser([longPath](QWidget*) { return longPath; });
    screen->btnOpenFileClick();
    EXPECT_EQ(screen->edtFile->text(), longPath);
    screen->edtFile->clear();
    for (int key = 0; key < 30; ++key) {
        screen->edtFile->insert(QStringLiteral("x"));
        // The limit applies to user edits, which textEdited announces. The thirty insertions must
        // exceed it to prove anything: at 25, the last five leave the length unchanged.
        emit screen->edtFile->textEdited(screen->edtFile->text());
    }
    EXPECT_EQ(screen->edtFile->text().size(), TFrameOpenConfig::kTypedLengthLimit);
}
} // namespace
