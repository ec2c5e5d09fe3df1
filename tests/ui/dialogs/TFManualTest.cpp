/*
 * Checks the manual chooser's flags and result codes, and which links TFManual::OpenManual lets
 * through. The fixture builds a manual folder with a file outside it and replaces the URL opener
 * and log sink with lambdas that record into opened and logged, so nothing is really launched. The
 * link tests then compare three outcomes for a link: the return value, the recorded calls and the
 * failure text for the user. Folder, opener and sink are static settings, so TearDown puts them
 * back.
 */
#include "ui/dialogs/TFManual.h"

#include <QtCore/QFile>
#include <QtCore/QUrl>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

#include "DialogsFixture.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"

namespace {
class TFManualTest : public DialogsFixture
{
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        manualFolder = ScratchPath(QStringLiteral("manual"));
        ASSERT_TRUE(QDir().mkpath(manualFolder + QStringLiteral("/devices")));
        Touch(manualFolder + QStringLiteral("/program-en.pdf"));
        Touch(manualFolder + QStringLiteral("/devices/controller.pdf"));
        // This file exists on purpose: the links that lead to it must be refused for where it
        // lies, not because it is missing.
        Touch(ScratchPath(QStringLiteral("secret.txt")));
        // By its name the link lies inside the manual folder; only following it to its target
        // shows that it leads out.
        QFile::link(ScratchPath(QStringLiteral("secret.txt")), manualFolder + QStringLiteral("/link.pdf"));
        TFManual::SetManualFolder(manualFolder);
        TFManual::SetUrlOpener([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
        CLogController::SetLogSink([this](const QString& line) { logged.append(line); });
    }

    void TearDown() override
    {
        // Both lambdas hold this fixture's address, so they are removed before the fixture is
        // destroyed.
        CLogController::SetLogSink({});
        TFManual::SetUrlOpener({});
        TFManual::SetManualFolder(QString());
        DialogsFixture::TearDown();
    }

    // A failed ASSERT leaves only this helper; SetUp goes on, with the failure already recorded
    // for the test.
    static void Touch(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF");
    }

    QString manualFolder;
    QList<QUrl> opened;
    QStringList logged;
};

TEST_F(TFManualTest, DownloadNeedsAtLeastOneBoxAndCancelClearsBothFlags)
{
    TFManual chooser(nullptr);
    auto* download = chooser.findChild<QPushButton*>(QStringLiteral("btnDownload"));
    // Both boxes start ticked, so the first two presses clear them and the download button goes
    // disabled. Pressing cbDeviceManual again ticks it and enables the button, which leaves the
    // device manual as the only choice.
    TestSupport::AnswerNextDialog({
        TestSupport::Press(QStringLiteral("cbOrvalisManual")),
        TestSupport::Press(QStringLiteral("cbDeviceManual")),
        TestSupport::Inspect([download](QWidget*) { EXPECT_FALSE(download->isEnabled()); }),
        TestSupport::Press(QStringLiteral("cbDeviceManual")),
        TestSupport::Press(QStringLiteral("btnDownload")),
    });
    EXPECT_EQ(chooser.exec(), 1);
    EXPECT_FALSE(chooser.programManual);
    EXPECT_TRUE(chooser.deviceManual);

    TFManual cancelled(nullptr);
    TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("btnCancel"))});
    // Cancel ends with 2, not with the 0 of QDialog::Rejected, and clears the flags although the
    // boxes were still ticked.
    EXPECT_EQ(cancelled.exec(), 2);
    EXPECT_FALSE(cancelled.programManual);
    EXPECT_FALSE(cancelled.deviceManual);
}

struct TLinkCase
{
    const char* name;
    const char* link; // "<manual>" stands for the manual folder, "<scratch>" for the folder above it
    bool opens;
};

void PrintTo(const TLinkCase& row, std::ostream* os) { *os << row.name; }

const TLinkCase kLinkCases[] = {
    {"Https", "https://example.org/manuals/program-en.pdf", true},
    {"Http", "http://example.org/manual.pdf", true},
    {"RelativeFile", "devices/controller.pdf", true},
    {"AbsoluteFileInside", "<manual>/program-en.pdf", true},
    {"FileUrlInside", "file://<manual>/program-en.pdf", true},
    {"ParentEscape", "../secret.txt", false},
    {"AbsoluteOutside", "<scratch>/secret.txt", false},
    {"SymbolicLinkOutside", "link.pdf", false},
    {"MissingFile", "devices/absent.pdf", false},
    {"Folder", "devices", false},
    {"OtherScheme", "ftp://example.org/manual.pdf", false},
    {"Script", "javascript:alert(1)", false},
    {"WebWithoutHost", "https:///manual.pdf", false},
    {"Empty", "", false},
};

class TFManualLinkTest : public TFManualTest, public ::testing::WithParamInterface<TLinkCase>
{
};

TEST_P(TFManualLinkTest, OpensOnlyWebAddressesAndFilesOfTheManualFolder)
{
    QString link = QString::fromUtf8(GetParam().link);
    // The scratch folder differs from run to run, so the placeholders can only be filled in here.
    // As the path begins with a slash, the file URL row gets its usual three slashes.
    link.replace(QStringLiteral("<manual>"), manualFolder);
    link.replace(QStringLiteral("<scratch>"), m_dir.path());
    QString failure;
    EXPECT_EQ(TFManual::OpenManual(link, &failure), GetParam().opens);
    // A refused link must never reach the opener and leaves exactly one log line; an opened one is
    // handed over once and logs nothing.
    EXPECT_EQ(opened.size(), GetParam().opens ? 1 : 0);
    EXPECT_EQ(logged.size(), GetParam().opens ? 0 : 1);
    if (!GetParam().opens) {
        EXPECT_TRUE(logged.value(0).contains(QStringLiteral("Manual link refused: ")))
            << logged.value(0).toStdString();
        // The user is told why, with the link itself, or that the index lists no manual.
        EXPECT_EQ(failure, link.isEmpty() ? CTranslationController::GetText(2108)
                                          : CTranslationController::GetText(2106).arg(link));
    } else {
        EXPECT_TRUE(failure.isEmpty());
        // Relative and absolute paths must arrive as file URLs, or the opener would get an address
        // without a scheme.
        if (!link.startsWith(QStringLiteral("http"))) {
            EXPECT_TRUE(opened.at(0).isLocalFile());
        }
    }
}

TEST_F(TFManualTest, LinkThatNoProgramCouldOpenIsExplainedWithTheLink)
{
    // Replaces the fixture's opener: the call is still recorded but reports failure, so the link
    // passes the checks and fails only at the last step.
    TFManual::SetUrlOpener([this](const QUrl& url) {
        opened.append(url);
        return false; // as QDesktopServices without a browser or viewer
    });
    const QString web = QStringLiteral("https://example.org/en/support");
    const QString file = manualFolder + QStringLiteral("/program-en.pdf");
    for (const QString& link : {web, file}) {
        QString failure;
        EXPECT_FALSE(TFManual::OpenManual(link, &failure));
        EXPECT_EQ(failure, CTranslationController::GetText(2107).arg(link));
        // The comparison above takes its expected text from the same lookup, so it would also pass
        // if that text merely showed its number. This rules that out.
        EXPECT_FALSE(failure.contains(QStringLiteral("(2107)")));
        EXPECT_TRUE(logged.value(logged.size() - 1).endsWith(failure));
    }
    // Both links got as far as the opener, which tells this failure from a refusal.
    EXPECT_EQ(opened.size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Links, TFManualLinkTest, ::testing::ValuesIn(kLinkCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
