// The configuration screen's report of a shipped model: its rows, the document and the preview.
#include <algorithm>
#include <cerrno>
#include <optional>

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QTextDocument>
#include <QtPrintSupport/QPrintPreviewDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolBar>

#include <gtest/gtest.h>

#include "ConfigurationFixture.h"
#include "logic/CConstraintChecks.h"
#include "logic/CRegisterLookup.h"
#include "model/Category.h"
#include "model/RegisterInformation.h"
#include "services/CTranslationController.h"
#include "services/FileWriter.h"
#include "support/DialogAnswer.h"
#include "support/FileSizeLimit.h"
#include "ui/editor/CConfigReport.h"
#include "ui/editor/TFrameConfigurationScreen.h"

using namespace ConfigurationTest;

namespace {
// Adds nothing to ConfigurationFixture; it gives these tests a suite of their own, apart from the
// PDF tests below, which also need a work folder.
class ConfigReportInScreenTest : public ConfigurationFixture
{
};
} // namespace

// Checks the rows against the interface structure itself, then that a second build gives the same
// rows, and last that the button opens the preview with its save action.
TEST_F(ConfigReportInScreenTest, RowsOfTheThirdCategoryTheSameEachTime)
{
    ASSERT_TRUE(UseDevice(QStringLiteral("KC480")));
    TFrameConfigurationScreen screen(nullptr, QStringList(), true);
    screen.LoadDevice();
    screen.SetHardwareVariantText(QStringLiteral("Relay outputs"));

    // Collected straight from the model, with the same displayable test the rows must obey. The
    // count is what gets compared, one report row for each displayable register.
    QStringList expected;
    const Device device = CConfigurationController::GetCurrentDevice();
    const auto categories = CDescriptionsController::GetInterfaceStructure(device).GetCategories();
    // Categories count from zero, so index 2 is the third one.
    for (const auto& page : std::as_const(*categories->at(2)->GetScreens())) {
        for (const auto& entry : std::as_const(*page->GetRegisters())) {
            if (CRegistersLogicController::IsDisplayable(entry->GetUniqueIdentifier())) {
                expected << entry->GetUniqueIdentifier();
            }
        }
    }
    // With nothing expected, an empty report would pass the size check, and first.back() further
    // down would be undefined.
    ASSERT_FALSE(expected.isEmpty());

    const auto document = screen.BuildConfigReport();
    // A copy, not a reference: the next BuildConfigReport call fills reportRows again, and the
    // comparison needs the rows of the first call.
    const std::vector<Config_Report_Data> first = screen.reportRows;
    ASSERT_EQ(first.size(), static_cast<size_t>(expected.size()));
    (void)screen.BuildConfigReport();
    // Rows added to the old ones instead of replacing them would show here as a list of twice the
    // length.
    EXPECT_EQ(screen.reportRows, first);
    const QString text = document->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Relay outputs")));
    EXPECT_TRUE(text.contains(device.GetAbout().GetProductName()));
    EXPECT_TRUE(text.contains(first.back().parameter));

    // Starts false, so a preview that never opens fails the test just as one without the action
    // does.
    bool savePdfOffered = false;
    // Must be in place before the click: the test gets no control back until btnReportConfigClick
    // returns, and the final Reject is what closes the preview.
    auto answer = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([&savePdfOffered](QWidget* dialog) {
             savePdfOffered = dialog->findChild<QAction*>(QStringLiteral("actSavePdf")) != nullptr;
         }),
         TestSupport::Reject()});
    EXPECT_TRUE(screen.btnReportConfigClick());
    EXPECT_TRUE(answer->Finished());
    EXPECT_EQ(answer->DialogObjectName(), QStringLiteral("ConfigReportPreview"));
    EXPECT_TRUE(savePdfOffered);
}

// Puts a known value in the password register, then looks for it both in its own row and in the
// whole text of the document.
TEST_F(ConfigReportInScreenTest, TheDevicePasswordIsNeverPrinted)
{
    ASSERT_TRUE(UseDevice(QStringLiteral("KC480")));
    TFrameConfigurationScreen screen(nullptr, QStringList(), true);
    screen.LoadDevice();
    // This is the identifier of the password register, not the password; the value is set through
    // it below.
    const QString password = CConfigurationController::GetCurrentDevice()
                                 .GetDeviceRegisters()
                                 .GetProtectionRegisters()
                                 .GetPersonalization();
    ASSERT_FALSE(password.isEmpty());
    CRegistersLogicController::SetValue(password, 4321);

    const auto document = screen.BuildConfigReport();
    // Report rows carry the mnemonic and not the identifier, so the register is looked up to learn
    // which row is its own.
    const auto row = std::find_if(screen.reportRows.cbegin(), screen.reportRows.cend(), [&](const auto& r) {
        return r.mnemonic ==
               CRegistersLogicController::FindRegister(password)->GetInformation()->GetMnemonic();
    });
    // Fatal on purpose, because the next check dereferences the iterator and cend() must not be
    // dereferenced.
    ASSERT_NE(row, screen.reportRows.cend()) << "the sample's report lists its password row";
    EXPECT_EQ(row->value, QStringLiteral("****"));
    // Searches the whole document, since the value could also appear outside its masked row.
    EXPECT_FALSE(document->toPlainText().contains(QStringLiteral("4321")));
}

TEST_F(ConfigReportInScreenTest, TheDateIsWrittenInTheProgramsLanguage)
{
    ASSERT_TRUE(UseDevice(QStringLiteral("KC480")));
    TFrameConfigurationScreen screen(nullptr, QStringList(), true);
    screen.LoadDevice();
    // Portuguese writes the day first and the month as a number, whatever the system's language.
    CConfigurationController::SetLanguage(0);
    // The day is taken on both sides of the build. If midnight falls in between, the report
    // carries one of the two days, and either is accepted.
    const QDate before = QDate::currentDate();
    const QString text = screen.BuildConfigReport()->toPlainText();
    const QDate after = QDate::currentDate();
    EXPECT_TRUE(text.contains(before.toString(QStringLiteral("dd/MM/yyyy"))) ||
                text.contains(after.toString(QStringLiteral("dd/MM/yyyy"))))
        << text.left(300).toStdString();
}

namespace {
/// Saves the report of the current device from its preview to the typed path; the save dialog's
/// folder goes to shownFolder and the text of a message raised over the preview to message.
void SaveReportAsPdf(TFrameConfigurationScreen& screen, const QString& path, QString* shownFolder,
                     QString* message)
{
    // The three answers are queued in the order the dialogs open. Triggering the save action
    // happens inside the preview's own Inspect step, so the file dialog is answered while the
    // preview is still open, and Reject closes the preview afterwards.
    auto preview = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([](QWidget* dialog) {
             if (auto* savePdf = dialog->findChild<QAction*>(QStringLiteral("actSavePdf"))) {
                 savePdf->trigger();
             }
         }),
         TestSupport::Reject()});
    auto chosen = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([shownFolder](QWidget* dialog) {
             // For a dialog of another type shownFolder stays empty, and a caller that compares
             // the folder fails. The canonical path resolves symbolic links, so callers must
             // compare it with a canonical path too.
             if (auto* fileDialog = qobject_cast<QFileDialog*>(dialog)) {
                 *shownFolder = fileDialog->directory().canonicalPath();
             }
         }),
         TestSupport::Type(path, QStringLiteral("fileNameEdit")), TestSupport::Accept()});
    // Only a failed save raises a message; an answer left waiting is dropped below.
    auto told = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([message](QWidget* dialog) {
             if (auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("LabelText"))) {
                 *message = text->toPlainText();
             }
         }),
         TestSupport::Press(QStringLiteral("ButtonPositive"))},
        3000);
    EXPECT_TRUE(screen.btnReportConfigClick());
    EXPECT_TRUE(preview->Finished());
    EXPECT_TRUE(chosen->Finished());
    // After a silent save the third answer is still waiting and would take the next dialog to
    // open, whichever that is, so it is dropped.
    if (!told->Found()) {
        TestSupport::CancelDialogAnswers();
    }
}

// Gives each test a temporary folder of its own and makes it the program's directory, so files
// written by one test are not seen by another.
class ConfigReportPdfTest : public ConfigurationFixture
{
protected:
    // The base goes first, so that the language and directory chosen here are set on top of its
    // state. A failed ASSERT in SetUp makes gtest skip the test body.
    void SetUp() override
    {
        ConfigurationFixture::SetUp();
        UseEnglish();
        ASSERT_TRUE(QDir().mkpath(m_work.path()));
        CConfigurationController::SetDirectory(m_work.path());
    }

    // Removed with its contents when the fixture object is destroyed, so the tests delete nothing
    // themselves.
    QTemporaryDir m_work;
};
} // namespace

// A successful save raises no message, and the file dialog opens in the directory that SetUp
// chose.
TEST_F(ConfigReportPdfTest, SavedInTheWorkFolderWithoutAWord)
{
    ASSERT_TRUE(UseDevice(QStringLiteral("KC480")));
    TFrameConfigurationScreen screen(nullptr, QStringList(), true);
    screen.LoadDevice();
    const QString path = m_work.filePath(QStringLiteral("report.pdf"));
    QString shownFolder;
    QString message;
    SaveReportAsPdf(screen, path, &shownFolder, &message);
    EXPECT_EQ(shownFolder, QDir(m_work.path()).canonicalPath());
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A PDF file starts with this signature, so an empty file or one of another format fails here.
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
}

// The failure must reach the user as a message that names the full path, and nothing may exist at
// that path afterwards.
TEST_F(ConfigReportPdfTest, AnUnwritableFolderIsTold)
{
    ASSERT_TRUE(UseDevice(QStringLiteral("KC480")));
    TFrameConfigurationScreen screen(nullptr, QStringList(), true);
    screen.LoadDevice();
    // A folder that cannot be made even by root: its parent is a regular file.
    const QString notAFolder = m_work.filePath(QStringLiteral("plain-file"));
    // Opening for writing is enough to create the file; it stays empty, since only its being a
    // regular file matters.
    QFile plain(notAFolder);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString path = notAFolder + QStringLiteral("/report.pdf");
    QString shownFolder;
    QString message;
    SaveReportAsPdf(screen, path, &shownFolder, &message);
    EXPECT_TRUE(message.contains(path)) << message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
}

namespace {
/// The text of each page of a PDF, line by line as laid out.
QStringList PdfPages(const QString& path)
{
    // Each failure is reported here and gives an empty list, so callers need only check the number
    // of pages.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) {
        ADD_FAILURE() << "pdftotext is missing: scripts/setup.sh installs poppler-utils";
        return {};
    }
    QProcess process;
    // The final "-" sends the text to standard output, and -layout keeps the cells of a table row
    // side by side on one line, which the row and header patterns rely on.
    process.start(pdftotext, {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    // pdftotext ends each page with a form feed, so three pages split into four pieces. The blank
    // last piece is dropped, or it would count as a page without header or rows.
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) {
        pages.removeLast();
    }
    return pages;
}
} // namespace

TEST_F(ConfigReportPdfTest, ALargeReportKeepsEveryRowInOrderUnderAHeaderOnEachPage)
{
    // Some parameters run over several lines, so the pages hold different numbers of rows.
    constexpr int kRows = 700;
    std::vector<Config_Report_Data> rows;
    for (int i = 0; i < kRows; ++i) {
        QString parameter = QStringLiteral("Parameter %1").arg(i);
        // Picks rows 5, 28, 51 and so on. The added text is repeated 1 + i % 3 times: three times
        // for row 5, twice for row 28, once for row 51.
        if (i % 23 == 5) {
            parameter +=
                QStringLiteral(" with a name long enough to run over more than one line of its column")
                    .repeated(1 + i % 3);
        }
        // Row 12 becomes R12, "Parameter 12" and 120. Its number is in both the first and the
        // second column, so a cell that slipped into another row can be told.
        rows.push_back({QStringLiteral("R%1").arg(i), parameter, QString::number(i * 10)});
    }
    // Only the device name is filled in; it serves below as the mark of the title.
    CConfigReport::TReportHeader header;
    header.device = QStringLiteral("KC480");
    const auto report = CConfigReport::BuildReportDocument(rows, header);
    const QString path = m_work.filePath(QStringLiteral("large.pdf"));
    ASSERT_TRUE(CConfigReport::WriteReportPdf(*report, path));

    // Anchored at both ends, so a line matches only when it holds the three column titles and
    // nothing else. The translated texts are escaped because they may contain characters special
    // to a pattern.
    const QRegularExpression headerLine(
        QStringLiteral("^\\s*%1\\s+%2\\s+%3\\s*$")
            .arg(QRegularExpression::escape(CTranslationController::GetText(44)),
                 QRegularExpression::escape(CTranslationController::GetText(6)),
                 QRegularExpression::escape(CTranslationController::GetText(7))));
    // Matches the first line of a row only; the further lines of a long parameter do not start
    // with R and a number, and so are not counted as rows.
    const QRegularExpression rowLine(QStringLiteral("^\\s*R(\\d+)\\s+Parameter (\\d+)"));
    const QStringList pages = PdfPages(path);
    // Makes sure that many page breaks are tested, and stops here when PdfPages failed and
    // returned nothing.
    ASSERT_GT(pages.size(), 10);
    // The row number expected next. It runs on across pages, so a row lost or repeated at a page
    // break is noticed.
    int next = 0;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        int headers = 0;
        int rowsOnPage = 0;
        bool titleSeen = false;
        for (const QString& line : pages[p].split(QLatin1Char('\n'))) {
            titleSeen = titleSeen || line.contains(QStringLiteral("KC480"));
            if (headerLine.match(line).hasMatch()) {
                EXPECT_EQ(rowsOnPage, 0) << "page " << p + 1 << ": the header below a row";
                ++headers;
                continue;
            }
            const QRegularExpressionMatch row = rowLine.match(line);
            if (row.hasMatch()) {
                EXPECT_EQ(headers, 1) << "page " << p + 1 << ": row " << row.captured(1).toStdString();
                EXPECT_EQ(row.captured(1).toInt(), next) << "page " << p + 1;
                EXPECT_EQ(row.captured(2).toInt(), next) << "page " << p + 1;
                // Continues from the row found, not from the one expected: if R57 were missing,
                // R58 alone would be reported and R59 would match again.
                next = row.captured(1).toInt() + 1;
                ++rowsOnPage;
            }
        }
        EXPECT_EQ(headers, 1) << "page " << p + 1;
        EXPECT_GT(rowsOnPage, 0) << "page " << p + 1;
        // The equality works both ways: the title must be on the first page and must not come back
        // on a later one.
        EXPECT_EQ(titleSeen, p == 0) << "page " << p + 1;
    }
    // Rows lost at the very end leave no later row to reveal them; only this count does, being 700
    // after R699.
    EXPECT_EQ(next, kRows);
}

namespace {
struct PrintToFileCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    QByteArray earlier; ///< what a file of that name held before; empty: there was none
    long limitBytes;    ///< the largest file the print may write, as on a small or full disk; 0: no limit
};

// gtest finds this function by the type of its argument and prints the name in failure messages,
// instead of the raw bytes of the struct.
void PrintTo(const PrintToFileCase& row, std::ostream* out) { *out << row.name; }

// The limited cases count on the report being larger than 4096 bytes; a smaller one would be
// written whole, and the message they wait for would not come.
const PrintToFileCase kPrintToFileCases[] = {
    {"RoomEnough", {}, 0},
    {"FullDiskNoEarlierFile", {}, 4096},
    {"FullDiskOverAnEarlierReport", "%PDF-1.4 an earlier report\n", 4096},
};

class ConfigReportPrintToFileTest : public ConfigReportPdfTest,
                                    public ::testing::WithParamInterface<PrintToFileCase>
{
};

// A missing file and an empty one give the same result, so the test also asks whether the file
// exists.
QByteArray ReadWhole(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Presses the preview's own Print button, with "print to file" to the path chosen; false when the
/// preview has none. The button is found whatever the language: it is the one just before the save
/// button the screen adds at the end of the tool bar.
bool PrintFromThePreview(QWidget* dialog, const QString& path)
{
    auto* preview = qobject_cast<QPrintPreviewDialog*>(dialog);
    auto* toolBar = preview != nullptr ? preview->findChild<QToolBar*>() : nullptr;
    if (toolBar == nullptr) {
        return false;
    }
    const QList<QAction*> actions = toolBar->actions();
    const qsizetype save = actions.indexOf(preview->findChild<QAction*>(QStringLiteral("actSavePdf")));
    // indexOf gives -1 when the save action is not on the bar, and 0 when nothing stands before
    // it; both are caught by the first condition.
    if (save < 1 || actions.at(save - 1)->isSeparator()) {
        return false;
    }
    // Has to come before the trigger, which starts the printing; a non-empty name makes QPrinter
    // write to a file.
    preview->printer()->setOutputFileName(path);
    actions.at(save - 1)->trigger();
    return true;
}
} // namespace

// The preview's own Print button with the print dialog's "print to file": the report goes to the
// user's file as the save button's does.
TEST_P(ConfigReportPrintToFileTest, APrintToAFileIsWholeOrToldAndLeavesTheEarlierFile)
{
    const PrintToFileCase& row = GetParam();
    ASSERT_TRUE(UseDevice(QStringLiteral("KC480")));
    TFrameConfigurationScreen screen(nullptr, QStringList(), true);
    screen.LoadDevice();
    const QString path = m_work.filePath(QStringLiteral("report.pdf"));
    // The file object lives only in this block, so the earlier content is flushed and closed
    // before the print replaces or keeps it.
    if (!row.earlier.isEmpty()) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(row.earlier), row.earlier.size());
    }
    bool printOffered = false;
    auto preview =
        TestSupport::AnswerNextDialog({TestSupport::Inspect([&path, &printOffered](QWidget* dialog) {
                                           printOffered = PrintFromThePreview(dialog, path);
                                       }),
                                       TestSupport::Reject()});
    // Answers the print dialog that the Print button opens while the preview's Inspect step is
    // still running.
    auto printDialog = TestSupport::AnswerNextDialog({TestSupport::Accept()});
    QString message;
    auto told = TestSupport::AnswerNextDialog(
        {TestSupport::ReadMessage(&message), TestSupport::Press(QStringLiteral("ButtonPositive"))}, 3000);
    {
        // Built only for the limited cases and destroyed at the end of the block, so it spans the
        // click and not the checks after it.
        std::optional<TestSupport::FileSizeLimit> limit;
        if (row.limitBytes > 0) {
            limit.emplace(row.limitBytes);
        }
        EXPECT_TRUE(screen.btnReportConfigClick());
    }
    if (!told->Found()) {
        TestSupport::CancelDialogAnswers();
    }
    ASSERT_TRUE(printOffered);
    EXPECT_TRUE(printDialog->Finished());
    const QByteArray now = ReadWhole(path);
    if (row.limitBytes == 0) {
        EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        EXPECT_TRUE(now.startsWith("%PDF"));
        // The end marker shows that the file was written to its end; a cut file could still start
        // correctly. A line break may follow the marker, hence the trim.
        EXPECT_TRUE(now.trimmed().endsWith("%%EOF")) << now.size() << " bytes";
    } else {
        EXPECT_TRUE(message.contains(path)) << "told: " << message.toStdString();
        // EFBIG is the error a write gets when it passes the file size limit, so the message must
        // give the real reason and not just any failure.
        EXPECT_TRUE(message.contains(FileWriter::ReasonOf(EFBIG))) << message.toStdString();
        EXPECT_EQ(now, row.earlier) << (row.earlier.isEmpty() ? "a cut report is left"
                                                              : "the earlier file is lost");
        EXPECT_EQ(QFileInfo::exists(path), !row.earlier.isEmpty());
    }
    // The report may be the only file in the folder, hidden ones included, so a temporary file
    // left behind by a failed or finished print is noticed.
    EXPECT_EQ(QDir(m_work.path()).entryList(QDir::Files | QDir::Hidden),
              now.isEmpty() ? QStringList() : QStringList{QStringLiteral("report.pdf")});
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigReportPrintToFileTest, ::testing::ValuesIn(kPrintToFileCases),
                         [](const ::testing::TestParamInfo<PrintToFileCase>& info) {
                             return std::string(info.param.name);
                         });
