// The main window's life: start-up and loading, files from the command line and from later starts,
// the log, the overlay, captions, hover feedback and closing.

#include <thread>
#include <utility>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QFontMetrics>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include <signal.h>

#include "MainWindowFixture.h"
#include "comm/BleOperations.h"
#include "comm/BleSimulatedLink.h"
#include "services/CFilesControllerUsage.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"
#include "services/FallbackPasswordStore.h"
#include "support/UpdateServer.h"
#include "ui/dialogs/TDialog.h"
#include "ui/dialogs/TFormLog.h"
#include "ui/main/TCaptionButton.h"
#include "ui/main/TFormMainPanels.h"

namespace {
using TFormMainTest = MainWindowFixture;

// Makes an empty file, since what the callers check depends on the file's name and on its being
// there, not on its content. The local QFile closes it on return, so the window finds it free.
QString CreateFile(const QTemporaryDir& folder, const QString& name)
{
    const QString path = folder.path() + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return path;
}

// Looks for the text anywhere in a line, because a line written through the log service carries a
// prefix before the message: "x - Message received: y" still matches "Message received".
bool AnyLineContains(const TFormLog* log, const QString& text)
{
    for (const QString& line : log->Lines()) {
        if (line.contains(text)) {
            return true;
        }
    }
    return false;
}

TEST_F(TFormMainTest, LinesBeforeTheLogWindowExistsAreDropped)
{
    // The window is made here rather than by Form(), so that a line can be logged between its
    // construction and show(). After show() there is a log window, and the early line must be
    // lost, not kept and added later.
    TFormMain form;
    form.Log(QStringLiteral("early"));
    form.show();
    ASSERT_NE(form.FormLog(), nullptr);
    form.Log(QStringLiteral("late"));
    EXPECT_EQ(form.FormLog()->Lines().last(), QStringLiteral("late"));
    EXPECT_FALSE(AnyLineContains(form.FormLog(), QStringLiteral("early")));
}

/// A keyring that never answers, as on a machine without a desktop session.
class TNoKeyring : public PasswordStore
{
public:
    // Each operation gives the same refusal, so the store wrapped around this one can neither read
    // nor keep a password through it. The out parameter of Load is left untouched.
    int Load(const QString&, QString*) override { return kUnavailable; }
    int Save(const QString&, const QString&) override { return kUnavailable; }
    int Remove(const QString&) override { return kUnavailable; }
};

TEST_F(TFormMainTest, WithoutAKeyringTheLogSaysOnceThatThePasswordLastsForThisRun)
{
    // The texts are loaded and the store is replaced before the window is built, so the window
    // runs with both from its start.
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    CConfigurationController::SetPasswordStore(
        std::make_shared<FallbackPasswordStore>(std::make_shared<TNoKeyring>()));
    TFormMain& form = Form(false);
    CConfigurationController::SetPassword(QStringLiteral("2580"));
    QString message;
    // The save has to succeed although the keyring refused: a missing keyring costs the password
    // after this run, not the other preferences.
    ASSERT_EQ(CConfigurationController::SavePreferences(&message), CConfigurationController::kConfigOk);
    const QString note = CTranslationController::GetText(2086);
    ASSERT_FALSE(note.isEmpty());
    EXPECT_FALSE(note.startsWith(QLatin1Char('('))) << note.toStdString(); // a written text, not "(2086)"
    // filter() keeps the lines that contain the note, so the size is the number of times it was
    // told: 0 would mean the user never heard of it, 2 that it was repeated.
    EXPECT_EQ(form.FormLog()->Lines().filter(note).size(), 1);
}

TEST_F(TFormMainTest, WithAKeyringTheLogSaysNothingAboutThePassword)
{
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    TFormMain& form = Form(false);
    const QString note = CTranslationController::GetText(2086);
    // An empty note is contained in any line, so the filter below would return the whole log and
    // the failure would point at the wrong thing.
    ASSERT_FALSE(note.isEmpty());
    EXPECT_TRUE(form.FormLog()->Lines().filter(note).isEmpty());
}

TEST_F(TFormMainTest, WorkerThreadLinesArriveOnTheMainThread)
{
    TFormMain& form = Form();
    const int before = static_cast<int>(form.FormLog()->Lines().size());
    std::thread worker([] {
        CLogController::LogSeparator();
        CLogController::Log(QStringLiteral("from worker"));
    });
    // The worker has ended after this, yet its lines may not be in the window: they are taken in
    // while the main thread handles events, which qWaitFor does. Checking the size right after the
    // join could come too early.
    worker.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return (form.FormLog()->Lines().size()) == (before + 2); }, 10000));
    EXPECT_EQ(form.FormLog()->Lines().at(before), QStringLiteral("-----"));
    EXPECT_TRUE(form.FormLog()->Lines().at(before + 1).endsWith(QStringLiteral(" - from worker")));
}

TEST_F(TFormMainTest, BluetoothComponentIsHandedOutOnlyWhileSwitchedOn)
{
    // This window is never shown: the Bluetooth component is governed by the switch alone and must
    // be null before it is switched on and again after it is switched off.
    TFormMain form;
    EXPECT_EQ(form.BluetoothLE(), nullptr);
    // The program's own component: created on first use; this machine has no adapter.
    ASSERT_TRUE(form.SetBluetoothEnabled(true));
    ASSERT_NE(form.BluetoothLE(), nullptr);
    EXPECT_FALSE(form.BluetoothLE()->SupportsGattClient());
    EXPECT_TRUE(form.SetBluetoothEnabled(false));
    EXPECT_EQ(form.BluetoothLE(), nullptr);

    // Put in place while Bluetooth is off, then switched on. The comparison is of pointers, so the
    // window has to hand out this very object and not one of its own making.
    const auto simulated = std::make_shared<BleSimulatedLink>();
    form.SetBluetoothComponent(simulated);
    ASSERT_TRUE(form.SetBluetoothEnabled(true));
    EXPECT_EQ(form.BluetoothLE(), simulated);
}

TEST_F(TFormMainTest, BluetoothTransportLinesReachTheLogWindow)
{
    TFormMain& form = Form();
    const auto link = std::make_shared<BleSimulatedLink>();
    // Two devices are needed, since the wait below looks for the second, Dryer. With Kiln alone no
    // line would come and the test would run into its 10 second limit.
    link->AddDevice(BleSimulatedLink::ModbusDevice(QStringLiteral("01"), QStringLiteral("Kiln"), {}));
    link->AddDevice(BleSimulatedLink::ModbusDevice(QStringLiteral("02"), QStringLiteral("Dryer"), {}));
    ASSERT_TRUE(CCommunicationController::EnableBluetooth(link, true));
    ASSERT_TRUE(CCommunicationController::StartBluetoothScan());
    // Lets the simulated search finish first; the wait that follows then covers just the way of
    // the line into the log window.
    link->WaitUntilIdle();
    // Each device after the first of a search is logged as it is found.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return AnyLineContains(form.FormLog(), QStringLiteral("Dispositivo: Dryer")); }, 10000));
    (void)CCommunicationController::EnableBluetooth(nullptr, false);
}

TEST_F(TFormMainTest, LogSinkIsRemovedWithTheWindow)
{
    {
        TFormMain form;
        form.show();
    }
    // The block above has ended the window's life. The global pointer must be cleared with it,
    // because code that tests the pointer before using it would otherwise reach a destroyed
    // window.
    EXPECT_EQ(FormMain, nullptr);
    CLogController::Log(QStringLiteral("after close")); // must not reach a destroyed window
}

TEST_F(TFormMainTest, OpensAtTheClientSizeOnTheHomeScreenAndGrows)
{
    TFormMain& form = Form();
    EXPECT_EQ(form.size(), QSize(TFormMain::kClientWidth, TFormMain::kClientHeight));
    EXPECT_EQ(form.ScreenState(), 0);
    EXPECT_EQ(form.ShownFrame(), nullptr);
    form.btnReadDeviceClick();
    // The size is changed on the device screen, and the events are handled before measuring
    // because Qt puts off the layout until then. Without that the panels would still show their
    // old widths.
    form.resize(1600, 900);
    QCoreApplication::processEvents();
    auto* buttons = form.findChild<QWidget*>(QStringLiteral("pnlButtons"));
    auto* frame = form.findChild<QWidget*>(QStringLiteral("pnlFrame"));
    EXPECT_EQ(buttons->width(), 1600);
    EXPECT_EQ(frame->width(), 1600);
    // QRect::bottom() is top + height - 1, so a panel that touches the lower edge of a central
    // widget 900 high has its bottom at 899.
    EXPECT_EQ(buttons->geometry().bottom(), form.centralWidget()->height() - 1);
}

TEST_F(TFormMainTest, TitleIsTheProgramNameAndNothingCanBeHidden)
{
    TFormMain& form = Form();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Orvalis"));
    EXPECT_TRUE(form.findChildren<QToolBar*>().isEmpty());
    // By default QMainWindow builds a context menu with which tool bars and docks can be hidden. A
    // null menu, together with the policy below, leaves the user no such way.
    EXPECT_EQ(form.createPopupMenu(), nullptr);
    EXPECT_EQ(form.contextMenuPolicy(), Qt::NoContextMenu);
}

TEST_F(TFormMainTest, LoadsTheDescriptionsShowingThePercentage)
{
    // Set before the window exists, because the window starts loading on its own. While the flag
    // is true the loader does not finish, and Form(false) returns without waiting for it, so the
    // label can be seen in the middle of the loading.
    s_holdLoader = true;
    TFormMain& form = Form(false);
    auto* label = form.findChild<QLabel*>(QStringLiteral("lblDescriptors"));
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->isVisible(); }, 10000));
    EXPECT_TRUE(label->text().endsWith(QStringLiteral("0%")));
    EXPECT_FALSE(form.IsDescriptionsLoaded());
    // Letting the loader go is enough: the wait handles the events through which the window learns
    // of the end and hides the label.
    s_holdLoader = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.IsDescriptionsLoaded(); }, 10000));
    EXPECT_FALSE(label->isVisible());
}

// A function that a later version brings is announced in the user's language, in the notice and the log.
TEST_F(TFormMainTest, NotAvailableNoticeIsInTheCurrentLanguage)
{
    constexpr int kSpanish = 2;
    TFormMain& form = Form();
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    // The language changes when the window already exists, so the notice has to look its text up
    // at the click; a text taken at the start would be in the earlier language.
    CConfigurationController::SetLanguage(kSpanish);
    // A configuration screen without batch sending: the click says it is not available.
    form.HostConfigurationScreen(new TRecordingFrame(QStringLiteral("TFrameConfigurationScreen")));
    form.btnSendBatchClick();
    // The click returns with the notice still open, which is why it can be found as a child of the
    // window and has to be closed by the test itself.
    auto* notice = form.findChild<QMessageBox*>();
    ASSERT_NE(notice, nullptr);
    const QString expected = QStringLiteral("El envío por lotes aún no está disponible.");
    EXPECT_EQ(notice->text(), expected);
    EXPECT_TRUE(AnyLineContains(form.FormLog(), expected));
    notice->close();
    // The texts are shared by the whole program, not owned by the window, so they are dropped here
    // to keep them out of the tests that follow.
    CTranslationController::ClearTranslations();
}

TEST_F(TFormMainTest, HomeActionBeforeLoadingWaitsAndIsNotCarriedOut)
{
    // With the loader held the click below has to open the wait dialog. The step prepared for that
    // dialog lets the loader go from inside it; nothing else would, as the click does not return
    // before the dialog closes.
    s_holdLoader = true;
    TFormMain& form = Form(false);
    // The wait dialog closes by itself once the descriptions are loaded.
    auto answer =
        TestSupport::AnswerNextDialog({TestSupport::Inspect([](QWidget*) { s_holdLoader = false; })});
    form.btnReadDeviceClick();
    EXPECT_TRUE(answer->Found());
    EXPECT_TRUE(form.IsDescriptionsLoaded());
    // Still at home with no scan screen: the click was used up by the waiting and is not
    // remembered, so the user has to press again.
    EXPECT_EQ(form.ScreenState(), 0);
    EXPECT_EQ(form.DeviceScanScreen(), nullptr);
}

TEST_F(TFormMainTest, FirstRunNoticeShowsOnceAndSwitchesFeedbackOn)
{
    // Both preferences are written before the window is built, because it reads them as it starts:
    // 0 for the first makes the notice appear, and 0 for the second shows that the notice is what
    // changes it to 1.
    WritePreference(QStringLiteral("MESSAGECLOUD"), 0);
    WritePreference(QStringLiteral("FEEDBACK"), 0);
    // Prepared before the window, since the notice may come up while Form() is still running and
    // would wait there with nobody to answer it.
    auto answer = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    TFormMain& form = Form();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer->Finished(); }, 10000));
    EXPECT_EQ(CConfigurationController::GetMessageCloud(), 1);
    EXPECT_EQ(CConfigurationController::GetFeedback(), 1);
    (void)form;
}

TEST_F(TFormMainTest, HandOverLogsThroughTheLogServiceAndOpensAfterLoading)
{
    QTemporaryDir files;
    // Upper case on purpose: a handed-over path is matched without regard to case, unlike a path
    // of the command line, where PLANT.ORVC is refused.
    const QString path = CreateFile(files, QStringLiteral("PLANT.ORVC"));
    s_holdLoader = true;
    TFormMain& form = Form(false);
    QSignalSpy opened(&form, &TFormMain::OpenFileRequested);
    // The message arrives as bytes, so the path is encoded the way Qt encodes file names and the
    // window has to decode it before logging and opening it.
    form.HandOverReceived(QFile::encodeName(path));
    const QString line = form.FormLog()->Lines().last();
    EXPECT_TRUE(line.endsWith(QStringLiteral(" - Message received: ") + path)) << line.toStdString();
    // The line must not begin with the message itself: that shows it went through the log service,
    // which puts its prefix in front, and not straight into the window as Log() does.
    EXPECT_FALSE(line.startsWith(QStringLiteral("Message")));
    // Matched against the whole catalogue: nothing opens before loading has ended.
    EXPECT_EQ(opened.count(), 0);
    s_holdLoader = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (opened.count()) == (1); }, 10000));
    EXPECT_EQ(opened.at(0).at(0).toString(), path);
    EXPECT_EQ(opened.at(0).at(1).value<TFormMain::HandedOverFile>(),
              TFormMain::HandedOverFile::Configuration);
}

TEST_F(TFormMainTest, HandOverCancelledInTheLeaveCheckChangesNothing)
{
    QTemporaryDir files;
    const QString path = CreateFile(files, QStringLiteral("other.orvf"));
    TFormMain& form = Form();
    auto* configuration = new TRecordingFrame(QStringLiteral("TFrameConfigurationScreen"));
    // Makes the frame refuse to be left, as a user does who presses cancel when asked about unsent
    // changes.
    configuration->cancelOnExit = true;
    form.HostConfigurationScreen(configuration);
    QSignalSpy opened(&form, &TFormMain::OpenFileRequested);
    form.HandOverReceived(QFile::encodeName(path));
    // One exit shows that the frame was asked at all. Without this, a window that dropped the file
    // for some other reason would pass the checks below too.
    EXPECT_EQ(configuration->exits, 1);
    EXPECT_EQ(opened.count(), 0);
    EXPECT_EQ(form.ShownFrame(), configuration);
    EXPECT_FALSE(configuration->cancelled);

    // The same file again, with a frame that lets go. The spy counts from its creation, so 1 also
    // shows that the refused attempt was not kept and opened later; that would give 2.
    configuration->cancelOnExit = false;
    form.HandOverReceived(QFile::encodeName(path));
    EXPECT_EQ(opened.count(), 1);
}

struct TCommandLineCase
{
    // Also becomes part of the test's name, where googletest takes only letters, digits and
    // underscores, so a name here has no spaces.
    const char* name;
    const char* fileName; // created in a scratch folder; empty: a path that does not exist
    TFormMain::HandedOverFile kind;
};

// googletest finds this function by the type of its argument and uses it to show the row in its
// messages; without it the row would appear as raw bytes.
void PrintTo(const TCommandLineCase& row, std::ostream* out) { *out << row.name; }

// The rules differ from those of kHandOverCases: here the case of the extension counts and a
// backup copy is opened, so PLANT.ORVC gives None and model.orvf.bak gives Favorite. In the other
// table the two results are Configuration and None. A change to one path must not be carried over
// to the other.
const TCommandLineCase kCommandLineCases[] = {
    {"Configuration", "plant.orvc", TFormMain::HandedOverFile::Configuration},
    {"FavoriteBackupCopy", "model.orvf.bak", TFormMain::HandedOverFile::Favorite},
    {"UpperCaseIsNotOpened", "PLANT.ORVC", TFormMain::HandedOverFile::None},
    {"OtherExtension", "notes.txt", TFormMain::HandedOverFile::None},
    {"Missing", "", TFormMain::HandedOverFile::None},
};

class TFormMainCommandLineTest : public MainWindowFixture,
                                 public ::testing::WithParamInterface<TCommandLineCase>
{
};

TEST_P(TFormMainCommandLineTest, FileOfTheFirstStartOpensAfterLoadingOrIsReported)
{
    QTemporaryDir files;
    // Stays as it is for the row with the empty file name: nothing is created there, so the
    // extension is right and only the missing file can be the cause of the refusal.
    QString path = files.path() + QStringLiteral("/absent.orvc");
    if (*GetParam().fileName != '\0') {
        path = CreateFile(files, QString::fromLatin1(GetParam().fileName));
    }
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    // Made by hand and stored in m_form before Form() is called, because the spy and the file have
    // to be in place before the window starts and loads. Set later, the file would miss the
    // opening that follows the loading, and the spy could miss the signal.
    m_form = std::make_unique<TFormMain>();
    QSignalSpy opened(m_form.get(), &TFormMain::OpenFileRequested);
    m_form->SetCommandLineFile(path);
    TFormMain& form = Form();
    if (GetParam().kind == TFormMain::HandedOverFile::None) {
        constexpr int kTextNotAFileToOpen = 2047;
        EXPECT_EQ(opened.count(), 0);
        // A missing text would be empty, and an empty text is found in any log line, so the check
        // below would pass without a report.
        ASSERT_FALSE(CTranslationController::GetText(kTextNotAFileToOpen).isEmpty());
        EXPECT_TRUE(
            AnyLineContains(form.FormLog(), CTranslationController::GetText(kTextNotAFileToOpen).arg(path)));
    } else {
        ASSERT_EQ(opened.count(), 1);
        EXPECT_EQ(opened.at(0).at(1).value<TFormMain::HandedOverFile>(), GetParam().kind);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, TFormMainCommandLineTest, ::testing::ValuesIn(kCommandLineCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct TPathCase
{
    const char* name;
    const char* fileName;
    TFormMain::HandedOverFile kind;
};

void PrintTo(const TPathCase& row, std::ostream* out) { *out << row.name; }

// Case does not matter on this path: "model.OrvF" is compared as ORVF and is a favourite. For
// "model.orvf.bak" the last extension decides, which is BAK, so it is None although a command line
// would open it.
const TPathCase kHandOverCases[] = {
    {"Configuration", "plant.orvc", TFormMain::HandedOverFile::Configuration},
    {"ConfigurationUpper", "PLANT.ORVC", TFormMain::HandedOverFile::Configuration},
    {"Favorite", "model.OrvF", TFormMain::HandedOverFile::Favorite},
    {"BackupCopy", "model.orvf.bak", TFormMain::HandedOverFile::None},
    {"OtherExtension", "notes.txt", TFormMain::HandedOverFile::None},
};

// Needs no main window: the classification is a static method that takes the path alone, so the
// plain googletest base is enough and the rows run quickly.
class TFormMainHandOverKindTest : public ::testing::TestWithParam<TPathCase>
{
};

TEST_P(TFormMainHandOverKindTest, ClassifiesByUpperCasedExtension)
{
    QTemporaryDir files;
    const QString path = CreateFile(files, QString::fromLatin1(GetParam().fileName));
    EXPECT_EQ(TFormMain::ClassifyHandedOverPath(path), GetParam().kind);
    EXPECT_EQ(TFormMain::ClassifyHandedOverPath(path + QStringLiteral(".missing")),
              TFormMain::HandedOverFile::None);
}

INSTANTIATE_TEST_SUITE_P(Paths, TFormMainHandOverKindTest, ::testing::ValuesIn(kHandOverCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(TFormMainTest, BusyOverlayFreezesOnlyTheClientArea)
{
    TFormMain& form = Form();
    // The text is handed over before the overlay is shown and belongs to the next showing alone,
    // so a caller sets it each time.
    form.SetOverlayText(QStringLiteral("Saving"));
    form.ShowBusyOverlay(true);
    EXPECT_TRUE(form.IsBusyOverlayShown());
    EXPECT_TRUE(form.isEnabled()); // dialogs opened from the window stay usable
    EXPECT_FALSE(form.findChild<QWidget*>(QStringLiteral("pnlMain"))->isEnabled());
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lblFadeCaption"))->text(), QStringLiteral("Saving"));
    form.ShowBusyOverlay(false);
    EXPECT_FALSE(form.IsBusyOverlayShown());
    EXPECT_TRUE(form.findChild<QWidget*>(QStringLiteral("pnlMain"))->isEnabled());
    // The overlay text is used once.
    form.ShowBusyOverlay(true);
    EXPECT_FALSE(form.findChild<QLabel*>(QStringLiteral("lblFadeCaption"))->isVisibleTo(&form));
    form.ShowBusyOverlay(false);

    // Off again, the home screen has its picture back; any other screen has none.
    const auto* background =
        static_cast<const THomeBackground*>(form.findChild<QWidget*>(QStringLiteral("imgBackground")));
    EXPECT_EQ(background->Picture(), QStringLiteral("bg_orvalis_1280px.png"));
    // Leaves the home screen, so that hiding the overlay a second time has to decide by the
    // current screen whether the picture comes back.
    form.btnReadDeviceClick();
    form.ShowBusyOverlay(true);
    form.ShowBusyOverlay(false);
    EXPECT_TRUE(background->Picture().isEmpty());
}

TEST_F(TFormMainTest, BusyOverlayCaptionShowsItsWholeTextAtAnyWidth)
{
    // The caption's font and padding come from the program's style sheet.
    QFile styleSheet(QStringLiteral(ORVALIS_BIN_DIR "/orvalis.qss"));
    ASSERT_TRUE(styleSheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(styleSheet.readAll()));
    // The style sheet belongs to the application and would change the sizes seen by later tests.
    // The guard takes it away on any way out, including an ASSERT that returns early.
    const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    TFormMain& form = Form();
    const QString longText = QStringLiteral("Enregistrement de la configuration dans le fichier choisi, "
                                            "puis lecture de contrôle de chaque registre écrit...");
    // One caption at one window width, and whether it is expected to take more than one line
    // there. The long text appears at two widths, so the same words must wrap at 1000 and fit on
    // one line at 1600.
    struct TCaptionCase
    {
        QString text;
        int windowWidth;
        bool wraps;
    };
    for (const TCaptionCase& row :
         {TCaptionCase{QStringLiteral("Saving the configuration..."), 1280, false},
          TCaptionCase{QStringLiteral("Saving the configuration..."), 1600, false},
          TCaptionCase{longText, 1000, true}, TCaptionCase{longText, 1600, false}}) {
        form.resize(row.windowWidth, form.height());
        // Set anew for each row, because the text of the row before was used up when its overlay
        // was shown.
        form.SetOverlayText(row.text);
        form.ShowBusyOverlay(true);
        const auto* panel = form.findChild<QWidget*>(QStringLiteral("pnlFade"));
        const auto* caption = form.findChild<QLabel*>(QStringLiteral("lblFadeCaption"));
        ASSERT_TRUE(panel != nullptr && caption != nullptr);
        // The text, wrapped at the caption's inner width, fits in its inner height, and the caption
        // in the panel.
        const QRect inner = caption->contentsRect();
        // Measures the text at the caption's real inner width and a height of 10000, far more than
        // needed, so the result is the height the wrapped text wants and not the height it was
        // given.
        const QRect needed = QFontMetrics(caption->font())
                                 .boundingRect(QRect(0, 0, inner.width(), 10000),
                                               Qt::AlignCenter | Qt::TextWordWrap, row.text);
        EXPECT_LE(needed.height(), inner.height()) << row.text.toStdString() << " at " << row.windowWidth;
        EXPECT_LE(needed.width(), inner.width()) << row.text.toStdString() << " at " << row.windowWidth;
        // One and a half line heights separate one line from two. With a line height of 20 the
        // limit is 30: a single line needs about 20 and stays below, two lines need about 40 and
        // pass it.
        EXPECT_EQ(needed.height() > QFontMetrics(caption->font()).height() * 3 / 2, row.wraps)
            << row.text.toStdString() << " at " << row.windowWidth;
        EXPECT_TRUE(panel->rect().contains(caption->geometry()));
        form.ShowBusyOverlay(false);
    }
}

TEST_F(TFormMainTest, CaptionsComeFromTheTextNumbers)
{
    QTemporaryDir strings;
    QFile file(strings.path() + QStringLiteral("/english.ksl"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QTextStream out(&file);
    out << "<Strings language=\"1\">";
    // The entries carry no number of their own: the position in the file is the text's number, so
    // the n-th one reads "Tn" and a caption shows which number it was taken from. The loop ends at
    // 3879, the highest number checked below.
    for (int n = 1; n <= 3879; ++n) {
        out << "<s>T" << n << "</s>";
    }
    out << "</Strings>";
    file.close();
    CTranslationController::LoadTranslationsFrom(strings.path());
    CConfigurationController::SetLanguage(1);
    TFormMain& form = Form();
    // Set a second time because the window takes the language of its preferences when it starts,
    // which undoes the first call. The captions are then written again in the language of the file
    // made above.
    CConfigurationController::SetLanguage(1);
    form.TranslateCaptions();
    const auto caption = [&form](const char* name) {
        return form.findChild<QToolButton*>(QLatin1String(name))->text();
    };
    EXPECT_EQ(caption("btnReadDevice"), QStringLiteral("T49"));
    EXPECT_EQ(caption("btnRASModel"), QStringLiteral("T1428"));
    EXPECT_EQ(caption("btnRAS"), QStringLiteral("T59"));
    EXPECT_EQ(caption("btnEditModules"), QStringLiteral("T3879"));
    form.btnReadDeviceClick();
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lbSelectDevice"))->text(), QStringLiteral("T79"));
    CTranslationController::ClearTranslations();
}

struct THoverCase
{
    const char* button;
    // Empty when the button has no panel of its own to colour; the test then leaves the panel
    // checks out.
    const char* holder;
    const char* accent;
    const char* enterPicture;
    const char* leavePicture;
};

void PrintTo(const THoverCase& row, std::ostream* out) { *out << row.button; }

// Picture and accent are separate values: btnLog turns to a blue picture with an orange accent, so
// neither can be worked out from the other.
const THoverCase kHoverCases[] = {
    {"btnReadDevice", "", "blue", "ler_dispositivo_blue_icon_80px.png",
     "ler_dispositivo_white_icon_80px.png"},
    {"btnHome", "pnlBtnHome", "blue", "home_blue_icon_20px.png", "home_white_icon_20px.png"},
    {"btnApplyRAS", "pnlBtnApplyRAS", "orange", "aplicar_orange_icon_20px.png",
     "aplicar_white_icon_20px.png"},
    {"btnLog", "pnlBtnLog", "orange", "log_blue_icon_20px.png", "log_white_icon_20px.png"},
};

class TFormMainHoverTest : public MainWindowFixture, public ::testing::WithParamInterface<THoverCase>
{
};

TEST_P(TFormMainHoverTest, EnteringAndLeavingSwitchPictureAndColours)
{
    TFormMain& form = Form(false);
    auto* button = form.findChild<QToolButton*>(QLatin1String(GetParam().button));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property("picture").toString(), QLatin1String(GetParam().leavePicture));
    // Sent straight to the button, so the test does not depend on where the mouse pointer is.
    // sendEvent returns after the event has been handled and does not take it over, which is why
    // an event on the stack will do.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(button, &enter);
    EXPECT_EQ(button->property("picture").toString(), QLatin1String(GetParam().enterPicture));
    EXPECT_TRUE(button->property("hovered").toBool());
    EXPECT_EQ(button->property("accent").toString(), QLatin1String(GetParam().accent));
    QWidget* holder =
        *GetParam().holder != '\0' ? form.findChild<QWidget*>(QLatin1String(GetParam().holder)) : nullptr;
    if (holder != nullptr) {
        EXPECT_TRUE(holder->property("hovered").toBool());
    }
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    EXPECT_EQ(button->property("picture").toString(), QLatin1String(GetParam().leavePicture));
    EXPECT_FALSE(button->property("hovered").toBool());
    if (holder != nullptr) {
        EXPECT_FALSE(holder->property("hovered").toBool());
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, TFormMainHoverTest, ::testing::ValuesIn(kHoverCases),
                         [](const auto& row) { return std::string(row.param.button); });

TEST_F(TFormMainTest, ClosingAsksAndSavesThePreferences)
{
    TFormMain& form = Form();
    auto stay = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonNegative"))});
    // close() gives false when the window refuses the close event, here because the question was
    // answered with no. The window stays open and can be closed again below.
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(stay->Finished());
    EXPECT_TRUE(form.isVisible());

    // Changed in memory only. The value can reach the file through the accepted closing alone, and
    // it is read back with 0 as the default, so a 1 proves that it was written.
    CConfigurationController::SetAutoSave(1);
    auto leave = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(leave->Finished());
    IniFile ini(CConfigurationController::GetPreferencesFileName());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("PREFERENCES"), QStringLiteral("AUTOSAVE"), 0), 1);
}
} // namespace

namespace {
TEST_F(TFormMainTest, PreferencesOpenInThePopUpHostBehindTheOverlay)
{
    TFormMain& form = Form();
    bool overlayWhileOpen = false;
    QString host;
    // This step runs inside the dialog's own event loop, while btnOptionsClick has not returned
    // yet. It is the one moment at which the overlay behind the dialog can be observed; the
    // results go out through the captured locals.
    auto answer = TestSupport::AnswerNextDialog({TestSupport::Inspect([&](QWidget* dialog) {
                                                     overlayWhileOpen = form.IsBusyOverlayShown();
                                                     host = dialog->objectName();
                                                 }),
                                                 TestSupport::Press(QStringLiteral("btnCancel"))});
    form.btnOptionsClick();
    EXPECT_TRUE(answer->Finished());
    EXPECT_EQ(host, QStringLiteral("TFormAux"));
    EXPECT_TRUE(overlayWhileOpen);
    EXPECT_FALSE(form.IsBusyOverlayShown());
}

TEST_F(TFormMainTest, PreferencesThatCannotBeWrittenAreShownAsNotSaved)
{
    TFormMain& form = Form();
    // A folder where default.ini belongs: the save fails whoever runs the test, root included.
    const QString preferences = CConfigurationController::GetPreferencesFileName();
    // The file has to go first, since a folder cannot be made under a name that a file holds.
    QFile::remove(preferences);
    ASSERT_TRUE(QDir().mkpath(preferences));
    const auto cleanUp = qScopeGuard([&] { QDir(preferences).removeRecursively(); });
    QString shown;
    // Two answers are prepared before the click, in the order the dialogs come: the preferences
    // first, then the message told when Apply cannot save. Both dialogs run within the click, so
    // nothing could be prepared in between.
    auto host = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("btnApply"))});
    auto message = TestSupport::AnswerNextDialog({TestSupport::ReadMessage(&shown), TestSupport::Accept()});
    form.btnOptionsClick();
    EXPECT_TRUE(host->Finished());
    ASSERT_TRUE(message->Finished()) << "no message told that the preferences were not saved";
    EXPECT_TRUE(shown.contains(preferences)) << shown.toStdString();
}
} // namespace

namespace {
TEST_F(TFormMainTest, QueuedUsageRecordsAreUploadedOnceLoaded)
{
    UpdateServer endpoint;
    endpoint.Put(QStringLiteral("api:v1/rpc/process"), QByteArrayLiteral("{\"result\":true}"));
    // The variables send the usage upload to the local server. They are set before the window is
    // built, since the upload follows the loading without further action, and are removed by the
    // guard so that later tests do not aim at a server that is gone.
    qputenv("ORVALIS_USAGE_HOST", "127.0.0.1");
    qputenv("ORVALIS_USAGE_PORT", QByteArray::number(QUrl(endpoint.BaseUrl()).port()));
    const auto restore = qScopeGuard([] {
        qunsetenv("ORVALIS_USAGE_HOST");
        qunsetenv("ORVALIS_USAGE_PORT");
    });
    QDir().mkpath(CConfigurationController::GetUserDataFolder());
    ASSERT_EQ(CFilesController::QueueUsageRecord(QStringLiteral("2152,4,0,"), 2152),
              CFilesController::kFilesOk);
    ASSERT_EQ(CFilesController::QueueUsageRecord(QStringLiteral("9,1,"), 2152), CFilesController::kFilesOk);

    Form();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // A new IniFile at each look, so the file is read as it stands now. Section 1
            // disappears when the record has been taken out of the queue, which must follow the
            // server's positive answer.
            return !IniFile(CFilesController::GetUsageQueueFileName()).SectionExists(QStringLiteral("1"));
        },
        30000));
    // Exactly one request, although two records were queued above.
    EXPECT_EQ(endpoint.Requests(), QStringList{QStringLiteral("api:v1/rpc/process")});
}
} // namespace

namespace {
struct TFirmwareFrame : TRecordingFrame
{
    using TRecordingFrame::TRecordingFrame;
    // Says that the device's firmware may be updated, so that the tool bar shows the button for it
    // too and is as full as it gets.
    int GetFirmwareUpdateAllowed() const override { return 1; }
};

TEST_F(TFormMainTest, CrowdedToolBarKeepsEveryButtonWhole)
{
    QTemporaryDir strings;
    QFile file(strings.path() + QStringLiteral("/english.ksl"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QTextStream out(&file);
    out << "<Strings language=\"1\">";
    for (int n = 1; n <= 1446; ++n) {
        out << "<s>A RATHER LONG CAPTION OF TEXT " << n << "</s>";
    }
    out << "</Strings>";
    file.close();
    CTranslationController::LoadTranslationsFrom(strings.path());
    const auto clear = qScopeGuard([] { CTranslationController::ClearTranslations(); });
    // Written as a preference and not set on the controller, because the window reads its language
    // from there when it starts.
    WritePreference(QStringLiteral("LANGUAGE"), 1);
    TFormMain& form = Form();
    form.TranslateCaptions();
    form.SetChangeModelAvailable(true);
    form.HostConfigurationScreen(new TFirmwareFrame(QStringLiteral("TFrameConfigurationScreen")));
    for (const char* panel : {"pnlBtnExportFavorite", "pnlBtnEditModules", "pnlBtnRAS"}) {
        form.SetToolBarPanelVisible(QLatin1String(panel), true);
    }
    for (const int width : {TFormMain::kClientWidth, 1000, 1600}) {
        form.resize(width, TFormMain::kClientHeight);
        QCoreApplication::processEvents();
        // Starts at -1 so that the first panel may begin at 0. The panels are taken from left to
        // right: one at 0 that is 100 wide has its right edge at 99, so the next must begin at 100
        // or later, and 99 would count as an overlap.
        int right = -1;
        for (const QString& name : form.VisibleToolBarPanels()) {
            auto* panel = form.findChild<QWidget*>(name);
            auto* button = panel->findChild<QToolButton*>();
            EXPECT_GT(panel->x(), right) << name.toStdString() << " overlaps at width " << width;
            // sizeHint() is the width Qt asks for to show the button in full; a narrower button
            // would have its caption cut.
            EXPECT_GE(button->width(), button->sizeHint().width()) << name.toStdString() << " at " << width;
            right = panel->geometry().right();
        }
        EXPECT_LE(right, form.width()) << "at width " << width;
    }
}

// The configuration screen with every button it can show: the shipped captions of each language.
class TFormMainToolBarLanguageTest : public MainWindowFixture, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        QFile styleSheet(QStringLiteral(ORVALIS_BIN_DIR "/orvalis.qss"));
        // A fatal failure in SetUp makes googletest skip the test body, so no caption is measured
        // without the program's fonts and padding. TearDown still runs and puts the shared state
        // back.
        ASSERT_TRUE(styleSheet.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(styleSheet.readAll()));
        CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
        WritePreference(QStringLiteral("LANGUAGE"), GetParam());
    }
    void TearDown() override
    {
        // Undoes what this class added before the base class cleans up: the texts and the style
        // sheet are shared by the whole test program.
        CTranslationController::ClearTranslations();
        qApp->setStyleSheet(QString());
        MainWindowFixture::TearDown();
    }

    // Builds the window in the state both tests start from: captions in the row's language, model
    // change offered, and a configuration frame that allows the firmware update. The events are
    // handled last, so the layout is settled when the window is returned.
    TFormMain& ConfigurationWindow()
    {
        TFormMain& form = Form();
        form.TranslateCaptions();
        form.SetChangeModelAvailable(true);
        form.HostConfigurationScreen(new TFirmwareFrame(QStringLiteral("TFrameConfigurationScreen")));
        form.resize(TFormMain::kClientWidth, TFormMain::kClientHeight);
        QCoreApplication::processEvents();
        return form;
    }

    // Gives the place of each visible panel under its name. A hidden panel is simply absent, so a
    // caller has to ask contains() before comparing. Pending layout work is done first, or the old
    // places would be returned.
    static QMap<QString, QRect> Geometries(TFormMain& form)
    {
        QCoreApplication::processEvents();
        QMap<QString, QRect> geometries;
        for (const QString& name : form.VisibleToolBarPanels()) {
            geometries.insert(name, form.findChild<QWidget*>(name)->geometry());
        }
        return geometries;
    }
};

TEST_P(TFormMainToolBarLanguageTest, EveryButtonKeepsItsWholeCaptionAtTheProgramsSize)
{
    TFormMain& form = ConfigurationWindow();
    for (const char* panel : {"pnlBtnExportFavorite", "pnlBtnEditModules", "pnlBtnRAS"}) {
        form.SetToolBarPanelVisible(QLatin1String(panel), true);
    }
    QCoreApplication::processEvents();
    const QStringList shown = form.VisibleToolBarPanels();
    // Guards the loop below: a panel that stayed hidden would not be measured, and its caption
    // would pass unseen.
    ASSERT_EQ(shown.size(), 13);
    int right = -1;
    for (const QString& name : shown) {
        auto* panel = form.findChild<QWidget*>(name);
        auto* button = panel->findChild<TCaptionButton*>();
        ASSERT_NE(button, nullptr) << name.toStdString();
        // The button can drop its caption and keep its picture; at the program's own size that
        // counts as a failure, as there is room for the text.
        EXPECT_TRUE(button->IsCaptionShown()) << name.toStdString();
        EXPECT_GT(panel->x(), right) << name.toStdString();
        right = panel->geometry().right();
        // The caption, wrapped where it is drawn, fits there: no line is cut and no third line
        // falls below the button.
        const QRect area = button->TextRect();
        const QRect needed =
            QFontMetrics(button->font())
                .boundingRect(QRect(0, 0, area.width(), 10000), Qt::TextWordWrap, button->text());
        EXPECT_LE(needed.width(), area.width()) << button->text().toStdString();
        EXPECT_LE(needed.height(), area.height()) << button->text().toStdString();
        EXPECT_LE(area.bottom(), button->height()) << button->text().toStdString();
    }
    EXPECT_LE(right, form.width());
}

TEST_P(TFormMainToolBarLanguageTest, PagesSwitchingTheirButtonsMoveNoOtherButton)
{
    TFormMain& form = ConfigurationWindow();
    form.SetToolBarPanelVisible(QStringLiteral("pnlBtnEditModules"), true);
    // The one reference for the whole loop. The switches add up and each layout is compared with
    // this first one, not with the one before, so a button that creeps a little at each step is
    // caught too.
    const QMap<QString, QRect> before = Geometries(form);
    // As the pages do it: the ramp/soak button on one page and not the next, the export button on
    // the favourites page, which hides the other two.
    for (const auto& [panel, visible] :
         {std::pair{"pnlBtnRAS", true}, std::pair{"pnlBtnRAS", false}, std::pair{"pnlBtnEditModules", false},
          std::pair{"pnlBtnExportFavorite", true}}) {
        form.SetToolBarPanelVisible(QLatin1String(panel), visible);
        const QMap<QString, QRect> after = Geometries(form);
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            // A button hidden by now has no place to compare, and value() would return an empty
            // rectangle for it. The modules button is left out since the steps switch it off. The
            // ramp/soak and export buttons are not in the reference at all.
            if (after.contains(it.key()) && it.key() != QLatin1String("pnlBtnEditModules")) {
                EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString() << " after " << panel;
            }
        }
    }
}

std::string LanguageName(const ::testing::TestParamInfo<int>& row)
{
    // The position is the program's language number, from 0 to 3, and must match the values of the
    // instantiation below. A further number there needs a further name here, or the index runs
    // past the end.
    static const char* const kNames[] = {"Portuguese", "English", "Spanish", "French"};
    return kNames[row.param];
}

INSTANTIATE_TEST_SUITE_P(Languages, TFormMainToolBarLanguageTest, ::testing::Values(0, 1, 2, 3),
                         LanguageName);
} // namespace

namespace {
TEST_F(TFormMainTest, FirstRunNoticeIsNotShownAgainAfterClosing)
{
    WritePreference(QStringLiteral("MESSAGECLOUD"), 0);
    auto notice = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    Form();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice->Finished(); }, 10000));
    auto close = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    EXPECT_TRUE(m_form->close());
    // Destroying the window makes the next Form() build a new one, which then starts from the
    // preferences just written, as a second run of the program does.
    m_form.reset();
    const IniFile ini(CConfigurationController::GetPreferencesFileName());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("PREFERENCES"), QStringLiteral("MESSAGECLOUD"), 0), 1);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("PREFERENCES"), QStringLiteral("FEEDBACK"), 0), 1);

    // The next start loads without a dialog (one that showed would be seen and closed here).
    QString shown;
    QTimer watcher;
    // The timer also fires inside a modal dialog's event loop, so it can note the title and close
    // a dialog that would otherwise hold up Form() for good.
    QObject::connect(&watcher, &QTimer::timeout, [&shown] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shown = dialog->windowTitle();
            dialog->reject();
        }
    });
    // Started before the window, since a notice could appear while it is being built.
    watcher.start(20);
    Form();
    // Gives a late notice time to appear: at a look every 20 ms, about ten looks fit into the 200
    // ms.
    QTest::qWait(200);
    EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
}

// What the closing writes, the run's log and the preferences, is told while there is still a window to tell
// it in when it cannot be written: here a file where the log folder should be, a folder where the
// preferences file should be.
struct TClosingWriteCase
{
    const char* name;
    bool blockLog;
    bool blockPreferences;
};
void PrintTo(const TClosingWriteCase& row, std::ostream* out) { *out << row.name; }
const TClosingWriteCase kClosingWriteCases[] = {
    {"Log", true, false},
    {"Preferences", false, true},
    {"Both", true, true},
};
class TFormMainClosingWriteTest : public TFormMainTest,
                                  public ::testing::WithParamInterface<TClosingWriteCase>
{
};

TEST_P(TFormMainClosingWriteTest, WhatCannotBeWrittenAtTheClosingIsTold)
{
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    WritePreference(QStringLiteral("LANGUAGE"), 1);
    // The window starts with folder and file in order; they are blocked afterwards, so the failure
    // belongs to the closing and not to the start.
    Form();
    const QString folder = TFormLog::LogFolder();
    const QString preferences = CConfigurationController::GetPreferencesFileName();
    if (GetParam().blockLog) {
        // The folder must be gone with its content before a file can take its name. The blocker,
        // closed at the end of this block, then stands where the log folder is expected.
        ASSERT_TRUE(QDir(folder).removeRecursively());
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    if (GetParam().blockPreferences) {
        ASSERT_TRUE(QFile::remove(preferences));
        ASSERT_TRUE(QDir().mkpath(preferences));
    }
    // Runs when the test returns, also after a failed ASSERT. The paths are captured by value.
    // Removing something that was not blocked in this row does no harm to the row's result, which
    // has been checked by then.
    const auto unblock = qScopeGuard([folder, preferences] {
        QFile::remove(folder);
        QDir(preferences).removeRecursively();
        CTranslationController::ClearTranslations();
    });
    QString shown;
    auto close = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    // Answers the message that follows the accepted question. It is prepared beforehand because
    // both dialogs open inside the one call of close().
    auto told = TestSupport::AnswerNextDialog(
        {TestSupport::ReadMessage(&shown), TestSupport::Press(QStringLiteral("ButtonPositive"))});
    EXPECT_TRUE(m_form->close());
    EXPECT_TRUE(close->Finished());
    EXPECT_TRUE(told->Finished());
    // The failures come in one message, a line for each: the preferences first, then the log. The
    // row "Both" therefore expects two lines from a single dialog, in this order.
    const QStringList lines = shown.split(QLatin1Char('\n'));
    QStringList expected;
    if (GetParam().blockPreferences) {
        expected << QStringLiteral(
                        "Cannot write the file %1: it could not be read (a folder of that name is in "
                        "the way), so it is left as it is")
                        .arg(preferences);
    }
    if (GetParam().blockLog) {
        // Just the start of the line is compared, as the name of the log file follows the folder.
        expected << QStringLiteral("Cannot create file \"%1/").arg(folder);
    }
    // Has to stop the test on a mismatch: the loop takes expected.at(i) for each line shown, which
    // would fail on an index beyond the end.
    ASSERT_EQ(lines.size(), expected.size()) << shown.toStdString();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(lines.at(i).startsWith(expected.at(i))) << lines.at(i).toStdString();
    }
    // Destroys the window while the blocks are still in place; the guard lifts them afterwards, so
    // nothing can be written late into the folder it cleans.
    m_form.reset();
}

INSTANTIATE_TEST_SUITE_P(Files, TFormMainClosingWriteTest, ::testing::ValuesIn(kClosingWriteCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(TFormMainTest, EveryPictureTheWindowNamesShips)
{
    TFormMain& form = Form(false);
    const auto exists = [](const QString& picture) {
        // The window names its pictures as .png while the files are .svg, so the extension is
        // exchanged: home_blue_icon_20px.png is looked for as images/home_blue_icon_20px.svg.
        return QFile::exists(QStringLiteral(ORVALIS_BIN_DIR "/images/") +
                             QFileInfo(picture).completeBaseName() + QStringLiteral(".svg"));
    };
    int checked = 0;
    for (QToolButton* button : form.findChildren<QToolButton*>()) {
        const QString leave = button->property("picture").toString();
        if (leave.isEmpty()) {
            continue;
        }
        // The property holds one picture at a time, so the resting one is read first, then the one
        // set on entering. Leaving afterwards puts the button back as it was.
        form.ButtonMouseEnter(button);
        const QString enter = button->property("picture").toString();
        form.ButtonMouseLeave(button);
        EXPECT_TRUE(exists(leave)) << leave.toStdString();
        EXPECT_TRUE(exists(enter)) << enter.toStdString();
        ++checked;
    }
    // Without a count the loop would pass even if no button named a picture. A button added to or
    // taken from the window changes this number.
    EXPECT_EQ(checked, 25); // the four home actions, the options and twenty tool-bar buttons
    EXPECT_TRUE(exists(QStringLiteral("bg_orvalis_1280px.png")));
}
} // namespace

namespace {
// A scan screen that reports, as it goes, how often its workers were stopped.
struct TReportingScan : TRecordingFrame
{
    using TRecordingFrame::TRecordingFrame;
    // Hands the count out at the last moment, because the frame no longer exists when the test
    // looks at it. The pointer has to be set before the frame is destroyed, as it is used here
    // without a check.
    ~TReportingScan() override { *stopsAtEnd = stops; }
    int* stopsAtEnd = nullptr;
};

TEST_F(TFormMainTest, ClosingStopsTheScanAndFreesTheScreens)
{
    int stopsAtEnd = -1;
    TScreenFrames::SetFactory(1, [&stopsAtEnd](TFormMain&) {
        auto* scan = new TReportingScan(QStringLiteral("TFrameDeviceScanScreen"));
        scan->stopsAtEnd = &stopsAtEnd;
        return scan;
    });
    TFormMain& form = Form();
    form.btnReadDeviceClick();
    // A QPointer turns null when its object is destroyed, so the test can tell that the closing
    // freed the frame without touching freed memory.
    const QPointer<TScreenFrame> scan = form.DeviceScanScreen();
    const QPointer<TScreenFrame> configuration =
        new TRecordingFrame(QStringLiteral("TFrameConfigurationScreen"));
    form.HostConfigurationScreen(configuration);
    // Read right before the closing, because changing screens may have stopped the workers
    // already. Only the difference counts: if it is 1 here, the frame must end with 2, one stop
    // more and not two.
    const int stopsBefore = Recording(scan)->stops;
    auto leave = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(leave->Finished());
    EXPECT_TRUE(scan.isNull());
    EXPECT_TRUE(configuration.isNull());
    EXPECT_EQ(stopsAtEnd, stopsBefore + 1);
}
} // namespace

namespace {
/// A configuration screen whose leave check asks, as one with unsent changes does.
class TAskingFrame : public TRecordingFrame
{
public:
    using TRecordingFrame::TRecordingFrame;

    void FrameExit() override
    {
        // Lets the base class record the exit, then asks. The question ends in one of two ways:
        // the end request answers it, or the timer gives up after 20 seconds and sets the flag
        // that fails the test. The timer is tied to the dialog, so it is dropped when the dialog
        // goes first.
        TRecordingFrame::FrameExit();
        QDialog question;
        // Only a leave check that waited for a person would reach this.
        QTimer::singleShot(20000, &question, [this, &question] {
            *questionWaited = true;
            question.reject();
        });
        (void)question.exec();
        *questionReturned = true;
    }

    // Kept by the test: the closing frees the frame.
    bool* questionWaited = nullptr;
    bool* questionReturned = nullptr;
};

TEST_F(TFormMainTest, EndRequestedDuringADialogClosesWithoutAskingAndKeepsPreferencesAndLog)
{
    TFormMain& form = Form();
    bool questionReturned = false;
    bool questionWaited = false;
    auto* configuration = new TAskingFrame(QStringLiteral("TFrameConfigurationScreen"));
    // Both flags are set before the frame is hosted, since FrameExit writes through them without a
    // check.
    configuration->questionReturned = &questionReturned;
    configuration->questionWaited = &questionWaited;
    form.HostConfigurationScreen(configuration);
    CConfigurationController::SetAutoSave(1);
    // Whatever happens below, later tests get an application whose dialogs wait again.
    const auto restore = qScopeGuard([] {
        // The quit is queued before exec(), which blocks: the loop runs, meets the quit and
        // returns at once. This one complete run clears the end asked for in the test.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
    });

    // A value that stands for "not answered": it shows afterwards that the dialog did return and
    // that its result was not the positive one.
    int answer = -1;
    // The end request is what answers the dialog.
    const TestSupport::ScopedOwnDialogAnswers ownAnswers;
    QTimer::singleShot(0, &form, [&form, &answer] {
        // The request arrives while a dialog waits, as a send's result message does.
        QTimer::singleShot(0, &form, [&form] { form.RequestEnd(SIGTERM); });
        TDialog dialog(&form, false, 0, 0);
        answer = dialog.exec();
    });
    // Runs until the end request stops it. The request has to close the waiting dialog as well, or
    // this call would not return.
    QCoreApplication::exec();
    EXPECT_NE(answer, -1);
    EXPECT_NE(answer, TDialog::kResultPositive);

    // Does the closing work after the loop has ended. The frame's leave check runs in here and
    // opens its question, which must come back by itself, as the two flags show.
    form.EndRun();
    EXPECT_TRUE(questionReturned);
    EXPECT_FALSE(questionWaited);
    IniFile ini(CConfigurationController::GetPreferencesFileName());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("PREFERENCES"), QStringLiteral("AUTOSAVE"), 0), 1);

    // The log is read after the window is gone, when nothing can be added to it any more.
    m_form.reset();
    const QDir logs(TFormLog::LogFolder());
    const QStringList files = logs.entryList({QStringLiteral("*.log")}, QDir::Files);
    // A single file is expected, as one run writes one log; with none, constFirst() below would
    // have nothing to return.
    ASSERT_EQ(files.size(), 1);
    QFile log(logs.filePath(files.constFirst()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("The system asked the program to end"));
}
} // namespace
