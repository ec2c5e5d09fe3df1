// The configuration report: its rows from the device and module screens, the document's text, and the
// PDF written offscreen.
#include "ui/editor/CConfigReport.h"

#include <csignal>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QTextDocument>
#include <QtSvg/QSvgRenderer>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/ProgramLook.h"

namespace {
// Registers named "x" are not displayable; a row shows its identifier, its name and a value.
Config_Report_Data RowOf(const QString& id)
{
    // Identifiers starting with "IN" all share the name "Input", which gives the module cases a
    // readable name for a slot suffix to follow. The others use their lower-case form, so "A1"
    // becomes {"A1", "a1", "raw"}. Only the first two characters of the identifier are kept, which
    // is the whole of it for the two-character ones in the table.
    const QString name = id.startsWith(QStringLiteral("IN")) ? QStringLiteral("Input") : id.toLower();
    return {id.left(2), name, QStringLiteral("raw")};
}
bool IsDisplayable(const QString& id) { return !id.startsWith(QLatin1Char('x')); }

// One call of AssembleRows: source, hasRack and occupied go in, and rows is the exact result
// expected, order included.
struct TReportCase
{
    // Also becomes the suffix of the generated test's name, so it must be unique within the table
    // and hold only characters GoogleTest accepts there.
    const char* name;
    // The first list holds the device screens, each a list of identifiers. The second pairs a slot
    // number with that module's identifiers.
    CConfigReport::TReportSource source;
    bool hasRack;
    // Slot numbers given separately from source, so a case can describe a module screen for a slot
    // that is not occupied.
    QList<int> occupied;
    std::vector<Config_Report_Data> rows;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TReportCase& row, std::ostream* os) { *os << row.name; }

// In the second case A1 comes from a device screen and keeps its plain name. Slot 3 then offers IN
// and x2: x2 is dropped as not displayable, and IN becomes "Input (Slot 3)" because 3 is in the
// occupied list. With hasRack false the same kind of module entry yields no row, while a rack with
// an unlisted slot still yields the row, without the suffix.
const TReportCase kReportCases[] = {
    {"ScreensInOrderDisplayableOnly",
     {{{"A1", "x1", "A2"}, {"B1"}}, {}},
     false,
     {},
     {{"A1", "a1", "raw"}, {"A2", "a2", "raw"}, {"B1", "b1", "raw"}}},
    {"ModuleRowsNameTheirSlot",
     {{{"A1"}}, {{3, {"IN", "x2"}}}},
     true,
     {3},
     {{"A1", "a1", "raw"}, {"IN", "Input (Slot 3)", "raw"}}},
    {"SlotTwelveIsNamedWhole", {{}, {{12, {"IN"}}}}, true, {12}, {{"IN", "Input (Slot 12)", "raw"}}},
    {"NoModuleRowsWithoutARack", {{{"A1"}}, {{3, {"IN"}}}}, false, {3}, {{"A1", "a1", "raw"}}},
    {"UnoccupiedSlotGetsNoSuffix", {{}, {{2, {"IN"}}}}, true, {}, {{"IN", "Input", "raw"}}},
};

class ReportRowsTest : public ::testing::TestWithParam<TReportCase>
{
};

TEST_P(ReportRowsTest, RowsFollowTheScreensAndTheModules)
{
    const TReportCase& row = GetParam();
    // The filter and the row maker are passed in as functions, so the order, filtering and slot
    // naming are checked without real registers.
    EXPECT_EQ(CConfigReport::AssembleRows(row.source, row.hasRack, row.occupied, IsDisplayable, RowOf),
              row.rows);
}

INSTANTIATE_TEST_SUITE_P(Sources, ReportRowsTest, ::testing::ValuesIn(kReportCases),
                         [](const auto& row) { return std::string(row.param.name); });

std::vector<Config_Report_Data> ManyRows(int count)
{
    std::vector<Config_Report_Data> rows;
    // Row i holds "Mi", "Parameter i" and i * 10, so ManyRows(3) ends with M2, "Parameter 2",
    // "20".
    for (int i = 0; i < count; ++i) {
        rows.push_back(
            {QStringLiteral("M%1").arg(i), QStringLiteral("Parameter %1").arg(i), QString::number(i * 10)});
    }
    return rows;
}

CConfigReport::TReportHeader Header()
{
    // The fields are filled by position, so their order must match TReportHeader. The last one is
    // left empty.
    return {QStringLiteral("KC480"),
            QStringLiteral("1.43"),
            QStringLiteral("123456"),
            QStringLiteral("KC480-A"),
            QStringLiteral("18/12/2026 09:00"),
            QString()};
}

TEST(CConfigReportTest, DocumentHoldsTheTitleBlockAndEveryRow)
{
    const auto document = CConfigReport::BuildReportDocument(ManyRows(3), Header());
    const QString text = document->toPlainText();
    for (const char* expected :
         {"KC480", "1.43", "123456", "KC480-A", "18/12/2026 09:00", "M0", "Parameter 2", "20"}) {
        EXPECT_TRUE(text.contains(QString::fromLatin1(expected))) << expected;
    }
    // indexOf gives the first occurrence, or -1 when the text is missing, so a missing "Parameter
    // 0" fails here too. Together the two checks put the title block before the rows and the rows
    // in the order given.
    EXPECT_LT(text.indexOf(QStringLiteral("123456")), text.indexOf(QStringLiteral("Parameter 0")));
    EXPECT_LT(text.indexOf(QStringLiteral("Parameter 0")), text.indexOf(QStringLiteral("Parameter 1")));
}

TEST(CConfigReportTest, TitleBlockShowsTheProgramsLogo)
{
    const TestSupport::ProgramLook look; // the pictures beside the program
    ASSERT_TRUE(look.Loaded());
    const auto document = CConfigReport::BuildReportDocument(ManyRows(1), Header());
    // A resource the document doesn't hold comes back as a null image, so the assertion below also
    // keeps the later division by its height from dividing by zero.
    const QImage logo =
        document->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("orvalis:logo"))).value<QImage>();
    ASSERT_FALSE(logo.isNull());
    // The logo the home screen shows, drawn at the report's size.
    QSvgRenderer program(QStringLiteral(ORVALIS_BIN_DIR "/images/logo_orvalis.svg"));
    ASSERT_TRUE(program.isValid());
    // The cast comes before the division, as two integers would drop the fraction. The tolerance
    // is 3% of the ratio: a ratio of 4.0 would allow 0.12 either way.
    const double proportions = static_cast<double>(program.defaultSize().width()) / program.defaultSize().height();
    EXPECT_NEAR(static_cast<double>(logo.width()) / logo.height(), proportions, proportions * 0.03)
        << "drawn out of its proportions"; // a pixel's rounding apart
    QImage expected(logo.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, and the SVG may leave some untouched, so the image is
    // cleared before drawing.
    expected.fill(Qt::transparent);
    QPainter painter(&expected);
    program.render(&painter);
    painter.end();
    // QImage equality also compares the format, so the logo is converted to the format of the
    // expected image first.
    EXPECT_EQ(logo.convertToFormat(QImage::Format_ARGB32_Premultiplied), expected);
}

TEST(CConfigReportTest, PdfIsWrittenOverSeveralPagesForALongDevice)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("report.pdf"));
    const auto document = CConfigReport::BuildReportDocument(ManyRows(200), Header());
    ASSERT_TRUE(CConfigReport::WriteReportPdf(*document, path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // The character after "/Page" keeps the "/Type /Pages" node of the page tree out of the count.
    const qsizetype pages =
        pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page ");
    EXPECT_GT(pages, 1);
}

struct TTimestampCase
{
    const char* name;
    // Passed to ReportTimestamp unchanged. The value 7 stands outside the four languages listed
    // and expects the same text as 1.
    int language;
    const char* text;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TTimestampCase& row, std::ostream* os) { *os << row.name; }

// 5 March 2026, 14:07:09: the day and month orders tell the languages apart.
const TTimestampCase kTimestampCases[] = {
    {"Portuguese", 0, "05/03/2026 14:07"},
    {"English", 1, "3/5/2026 2:07 PM"},
    {"Spanish", 2, "5/3/2026 14:07"},
    {"French", 3, "05/03/2026 14:07"},
    {"UnknownIsEnglish", 7, "3/5/2026 2:07 PM"},
};

class ReportTimestampTest : public ::testing::TestWithParam<TTimestampCase>
{
};

TEST_P(ReportTimestampTest, DateAndTimeInTheProgramsLanguage)
{
    // The seconds are set to 9 although no expected text shows them, so a format that printed
    // seconds would fail.
    const QDateTime when(QDate(2026, 3, 5), QTime(14, 7, 9));
    // Newer locale data puts a narrow no-break space before "PM".
    const QString text =
        CConfigReport::ReportTimestamp(when, GetParam().language).replace(QChar(0x202f), ' ');
    EXPECT_EQ(text.toStdString(), std::string(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Languages, ReportTimestampTest, ::testing::ValuesIn(kTimestampCases),
                         [](const auto& row) { return std::string(row.param.name); });

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // A file that can't be opened reads as empty, so comparing it with non-empty contents fails
    // instead of passing by accident.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(CConfigReportTest, PdfInAFolderThatCannotBeMadeIsRefused)
{
    QTemporaryDir folder;
    // Root may write anywhere, but not below a regular file.
    const QString plain = folder.filePath(QStringLiteral("plain-file"));
    QFile file(plain);
    // Opening for writing creates the file. The path below then uses it as though it were a
    // folder, which fails whatever the user's permissions.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString path = plain + QStringLiteral("/report.pdf");
    const auto document = CConfigReport::BuildReportDocument(ManyRows(3), Header());
    QString error;
    EXPECT_FALSE(CConfigReport::WriteReportPdf(*document, path, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(CConfigReportTest, PdfCutShortByAFullDiskKeepsTheOldFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("report.pdf"));
    const QByteArray old = "%PDF-1.4 an older report\n";
    {
        // The inner scope closes the file, so the old bytes are on disk before the process forks.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(old), old.size());
    }
    const auto document = CConfigReport::BuildReportDocument(ManyRows(200), Header());
    // The limit on file size stands for a full disk; it binds only the child.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // By default SIGXFSZ kills the process that passes the limit. Ignored, it lets the write
        // fail with an error that WriteReportPdf can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits are both 4096 bytes, and the 200 rows are there to make the report
        // larger than that.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        QString error;
        // The child leaves through _exit, so it never returns into the test runner or destroys its
        // copy of the QTemporaryDir, which would remove the folder the parent still has to
        // inspect.
        const bool written = CConfigReport::WriteReportPdf(*document, path, &error);
        ::_exit(written ? 1 : (error.isEmpty() ? 2 : 0));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status only has a meaning if the child ended by itself, not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as written, 2: no reason given";
    EXPECT_EQ(ReadAll(path), old);
    // Hidden files are listed as well, so a partial or temporary file left beside the report would
    // fail the test.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.pdf"});
}
} // namespace
