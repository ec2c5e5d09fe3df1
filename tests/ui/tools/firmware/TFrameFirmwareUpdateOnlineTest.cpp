// The online firmware list from a loopback update server: the version the user picked is downloaded,
// unpacked into a folder of its own and flashed; an archive on another host, an archive member that
// leaves its folder and a version not on the list flash nothing and say why.

#include <cerrno>

#include <QtCore/QBuffer>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include "FakeBremitControl.h"
#include "FirmwareScreenFixture.h"
#include "services/FileWriter.h"
#include "support/DialogAnswer.h"
#include "support/FileSizeLimit.h"
#include "support/FullQueueListener.h"
#include "support/UpdateServer.h"
#include "support/ZipArchive.h"
#include "ui/tools/TFrameFirmwareUpdate.h"

namespace {
using namespace FirmwareScreenTest;
namespace TS = TestSupport;

constexpr char kPort[] = "/dev/ttyFAKE3";
constexpr int kUrlId = 48; // the KC480's entry on the server

/// One version object with its members in the server's order.
QByteArray Version(const QByteArray& version, const QByteArray& archive, const QByteArray& address)
{
    return "{\"Id\":1,\"Versao\":\"" + version + "\",\"Data\":\"2026-01-01\",\"Arquivo\":\"" + archive +
           "\",\"Url\":\"" + address + "\"}";
}

class TFrameFirmwareUpdateOnlineTest : public FirmwareScreenFixture
{
protected:
    void SetUp() override
    {
        FirmwareScreenFixture::SetUp();
        // Downloads go under the user's data folder: each test has a home of its own, so tests running
        // beside it never see its files.
        m_home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_folder.path()));
        ASSERT_TRUE(fake.Usable());
        fake.reset();
        fake.addPort(4, kPort, "Fake adapter (ttyFAKE3)");
        TFrameFirmwareUpdate::SetLibraryFolder(FakeFolder("good"));
        ASSERT_TRUE(UseDevice(QStringLiteral("KC480")));
        UsePort(kPort);
        base = server.BaseUrl().toUtf8();
    }

    void PutList(const QList<QByteArray>& versions)
    {
        QByteArray list = "{\"Versoes\":[";
        for (int i = 0; i < versions.size(); ++i) {
            list += (i > 0 ? "," : "") + versions.at(i);
        }
        list += "]}";
        server.Put(QStringLiteral("%1/InfoSistema.json").arg(kUrlId), list);
    }

    /// The screen with the online list loaded.
    TFrameFirmwareUpdate* OnlineScreen()
    {
        TFrameFirmwareUpdate* frame = OpenScreen(1);
        frame->SetUpdateServer(server.BaseUrl());
        frame->ButtonOnlineFirmwaresClick();
        return frame;
    }

    void Run(TFrameFirmwareUpdate* frame, bool expectConfirmation)
    {
        std::shared_ptr<const TS::DialogAnswer> confirm;
        std::shared_ptr<const TS::DialogAnswer> success;
        if (expectConfirmation) {
            confirm = TS::AnswerNextDialog({TS::Press(QStringLiteral("ButtonPositive"))});
            success = TS::AnswerNextDialog({TS::Accept()});
        }
        frame->ButtonAplicarFirmware->click();
        ASSERT_TRUE(WaitFor([&] { return !frame->IsRunning() && (!success || success->Finished()); }));
    }

    /// Files left in the program's data folder (where downloads are unpacked).
    static QStringList DownloadedFiles()
    {
        QStringList files;
        QDirIterator it(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files << it.next();
        }
        return files;
    }

    void TearDown() override
    {
        qputenv("HOME", m_home);
        FirmwareScreenFixture::TearDown();
    }

    UpdateServer server;
    QByteArray base;
    QByteArray m_home;
    Fake fake{FakeFolder("good")};
};

TEST_F(TFrameFirmwareUpdateOnlineTest, ThePickedVersionIsDownloadedAndFlashed)
{
    server.Put(QStringLiteral("fw/KC480_v112.zip"), TS::ZipArchive(QStringLiteral("KC480_v112.hex"), "old"));
    server.Put(QStringLiteral("fw/KC480_v113.zip"), TS::ZipArchive(QStringLiteral("KC480_v113.hex"), "new"));
    PutList({Version("1.12", "KC480_v112.zip", base + "fw\\/KC480_v112.zip"),
             Version("1.13", "KC480_v113.zip", base + "fw/KC480_v113.zip")});
    TFrameFirmwareUpdate* frame = OnlineScreen();
    ASSERT_EQ(Offered(frame),
              (QStringList{QStringLiteral("KC480_v112.hex"), QStringLiteral("KC480_v113.hex")}));
    EXPECT_EQ(frame->LabelFirmwareUpdateResult->text(), Text(TFrameFirmwareUpdate::kTextOnlineNote));
    ASSERT_TRUE(Pick(frame, QStringLiteral("KC480_v113.hex")));

    QString flashedPath;
    QByteArray flashedContent;
    // The file handed to the library is read while it exists: the download is removed after the run.
    fake.hold("BremitIsValidFirmwareFile");
    auto confirm = TS::AnswerNextDialog({TS::Press(QStringLiteral("ButtonPositive"))});
    auto success = TS::AnswerNextDialog({TS::Accept()});
    frame->ButtonAplicarFirmware->click();
    ASSERT_TRUE(WaitFor([&] { return fake.isHeld() != 0; }));
    flashedPath = QString::fromUtf8(fake.lastOpenPath());
    QFile flashed(flashedPath);
    ASSERT_TRUE(flashed.open(QIODevice::ReadOnly));
    flashedContent = flashed.readAll();
    flashed.close();
    fake.release();
    ASSERT_TRUE(WaitFor([&] { return success->Finished(); }));

    EXPECT_EQ(QFileInfo(flashedPath).fileName(), QStringLiteral("KC480_v113.hex"));
    EXPECT_EQ(flashedContent, QByteArray("new"));
    EXPECT_TRUE(server.Requests().contains(QStringLiteral("fw/KC480_v113.zip")));
    EXPECT_FALSE(server.Requests().contains(QStringLiteral("fw/KC480_v112.zip")));
    EXPECT_EQ(fake.count("BremitWriteMemory"), 1);
    EXPECT_TRUE(DownloadedFiles().isEmpty()) << DownloadedFiles().join(QLatin1Char(' ')).toStdString();
}

struct RefusedCase
{
    const char* name;
    const char* archive;
    const char* member;
    bool otherHost;
    const char* picked; // empty: the offered entry
    int text;
    QByteArray (*archiveBytes)() = nullptr; // the archive served; null: member holding "evil"
};

// A member that inflates to more than any firmware image: 65 MB of zeros in an archive of about 65 kB.
QByteArray InflatingArchive()
{
    return TS::ZipArchive(QStringLiteral("KC480_v113.hex"), QByteArray(65 * 1024 * 1024, '\0'));
}

// A stored member whose content no longer matches its checksum, as a damaged upload serves it.
QByteArray DamagedArchive()
{
    QByteArray data;
    QBuffer buffer(&data);
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdCreate);
    QuaZipFile file(&zip);
    file.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("KC480_v113.hex")), nullptr, 0, 0);
    file.write(":10000000SOUNDFIRMWARE");
    file.close();
    zip.close();
    data.replace("SOUND", "BROKE");
    return data;
}

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const RefusedCase& row, std::ostream* os) { *os << row.name; }

class TFrameFirmwareUpdateRefusedTest : public TFrameFirmwareUpdateOnlineTest,
                                        public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(TFrameFirmwareUpdateRefusedTest, FlashesNothingAndSaysWhy)
{
    const RefusedCase& row = GetParam();
    // The user's own file beside the download folder must survive whatever the archive holds.
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataFolder);
    QFile own(dataFolder + QStringLiteral("/KC480_v113.hex"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("mine");
    own.close();
    const auto removeOwn = qScopeGuard([&] { QFile::remove(own.fileName()); });

    server.Put(QStringLiteral("fw/") + QLatin1String(row.archive),
               row.archiveBytes != nullptr ? row.archiveBytes()
                                           : TS::ZipArchive(QLatin1String(row.member), "evil"));
    const QByteArray address =
        (row.otherHost ? QByteArray("http://198.51.100.7/") : base) + "fw/" + row.archive;
    PutList({Version("1.13", row.archive, address)});
    TFrameFirmwareUpdate* frame = OnlineScreen();
    if (QByteArray(row.picked).isEmpty()) {
        ASSERT_EQ(frame->LbFirmwares->count(), 1);
        frame->LbFirmwares->setCurrentRow(0);
    } else {
        // A name remembered from elsewhere (the fast mode's last file) that the list does not hold.
        CConfigurationController::SetFirmwareUpdateFastMode(1);
        CConfigurationController::SetFirmwareFileName(QLatin1String(row.picked));
        // No port of another model listed: the fast mode's model check keeps the screen open.
        fake.clearPorts();
        m_host.reset();
        frame = OnlineScreen();
    }
    frame->ButtonAplicarFirmwareClick();
    ASSERT_TRUE(WaitFor([&] { return !frame->IsRunning(); }));
    EXPECT_EQ(frame->LabelFirmwareUpdateResult->text(), Text(row.text));
    EXPECT_EQ(fake.count("BremitEnterBootloaderMode"), 0);
    EXPECT_EQ(fake.count("BremitOpen"), 0);
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), QByteArray("mine"));
}

INSTANTIATE_TEST_SUITE_P(
    Online, TFrameFirmwareUpdateRefusedTest,
    ::testing::Values(RefusedCase{"AnotherHost", "KC480_v113.zip", "KC480_v113.hex", true, "",
                                  TFrameFirmwareUpdate::kTextServerRefused},
                      RefusedCase{"MemberLeavesItsFolder", "KC480_v113.zip", "../KC480_v113.hex", false, "",
                                  TFrameFirmwareUpdate::kTextDownloadFailed},
                      RefusedCase{"UnknownVersion", "KC480_v113.zip", "KC480_v113.hex", false,
                                  "KC480_v999.hex", TFrameFirmwareUpdate::kTextVersionNotListed},
                      RefusedCase{"MemberInflatesBeyondTheBound", "KC480_v113.zip", "", false, "",
                                  TFrameFirmwareUpdate::kTextArchiveRefused, InflatingArchive},
                      RefusedCase{"MemberFailsItsChecksum", "KC480_v113.zip", "", false, "",
                                  TFrameFirmwareUpdate::kTextArchiveRefused, DamagedArchive},
                      RefusedCase{"NotAnArchive", "KC480_v113.zip", "", false, "",
                                  TFrameFirmwareUpdate::kTextArchiveRefused,
                                  [] { return QByteArray("<html>Not found</html>"); }}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(TFrameFirmwareUpdateOnlineTest, PlainHttpToAnotherMachineIsNotAnUpdateServer)
{
    TFrameFirmwareUpdate* frame = OpenScreen(1);
    frame->SetUpdateServer(QStringLiteral("http://198.51.100.7/"));
    auto notice = TS::AnswerNextDialog({TS::Accept()});
    frame->ButtonOnlineFirmwaresClick();
    EXPECT_TRUE(notice->Finished());
    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_EQ(frame->LbFirmwares->count(), 0);
}
TEST_F(TFrameFirmwareUpdateOnlineTest, AnUnreachableServerIsSaidAndTheListsStayAsTheyWere)
{
    // A server that went away: its port on this machine takes no connection any more.
    QString gone;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        gone = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
    }
    WriteFirmwareFile(QStringLiteral("KC480_v113.hex"));
    Serve(QStringLiteral("KC480")); // the open device answers: its files are offered
    UseServedLine();
    TFrameFirmwareUpdate* frame = OpenScreen(1);
    frame->ChooseFolder(FirmwareFolder());
    ASSERT_EQ(Offered(frame), QStringList{QStringLiteral("KC480_v113.hex")});
    const QString folderShown = frame->lblDir->text();

    frame->SetUpdateServer(gone);
    QString shown;
    auto notice = TS::AnswerNextDialog({TS::Inspect([&](QWidget* dialog) {
                                            if (const auto* text = dialog->findChild<QPlainTextEdit*>()) {
                                                shown = text->toPlainText();
                                            }
                                        }),
                                        TS::Accept()});
    frame->ButtonOnlineFirmwaresClick();
    EXPECT_TRUE(notice->Finished());
    EXPECT_EQ(shown, Text(269));
    EXPECT_EQ(Offered(frame), QStringList{QStringLiteral("KC480_v113.hex")});
    EXPECT_EQ(frame->lblDir->text(), folderShown);

    // The same screen once the server answers: the check passes and the list is fetched from it.
    PutList({Version("1.13", "KC480_v113.zip", base + "fw/KC480_v113.zip")});
    frame->SetUpdateServer(server.BaseUrl());
    frame->ButtonOnlineFirmwaresClick();
    EXPECT_TRUE(server.Requests().contains(QStringLiteral("%1/InfoSistema.json").arg(kUrlId)));
    EXPECT_EQ(Offered(frame), QStringList{QStringLiteral("KC480_v113.hex")});
    EXPECT_TRUE(frame->lblDir->text().isEmpty()) << "the online list is not a folder";
}

TEST_F(TFrameFirmwareUpdateOnlineTest, AListThatIsNotOneIsSaidAndOffersNothing)
{
    server.Put(QStringLiteral("%1/InfoSistema.json").arg(kUrlId), "<html><body>Maintenance</body></html>");
    TFrameFirmwareUpdate* frame = OnlineScreen();
    EXPECT_EQ(frame->LabelFirmwareUpdateResult->text(), Text(TFrameFirmwareUpdate::kTextListUnreadable));
    EXPECT_EQ(frame->LbFirmwares->count(), 0);
    EXPECT_FALSE(frame->ButtonAplicarFirmware->isEnabled());
}
} // namespace

// No room for the unpacked image (a file-size limit stands for a full disk): nothing is flashed, the
// screen says the file could not be stored and why, not that the download failed, and the download's
// folder goes.
TEST_F(TFrameFirmwareUpdateOnlineTest, AnImageThatFindsNoRoomIsNotFlashedAndIsSaidSo)
{
    const QByteArray image(64 * 1024, 'F');
    server.Put(QStringLiteral("fw/KC480_v113.zip"), TS::ZipArchive(QStringLiteral("KC480_v113.hex"), image));
    PutList({Version("1.13", "KC480_v113.zip", base + "fw/KC480_v113.zip")});
    TFrameFirmwareUpdate* frame = OnlineScreen();
    ASSERT_TRUE(Pick(frame, QStringLiteral("KC480_v113.hex")));
    {
        const TS::FileSizeLimit limit(4096);
        frame->ButtonAplicarFirmwareClick();
        ASSERT_TRUE(WaitFor([&] { return !frame->IsRunning(); }));
    }
    const QString shown = frame->LabelFirmwareUpdateResult->text();
    EXPECT_NE(shown.toStdString(), Text(TFrameFirmwareUpdate::kTextDownloadFailed).toStdString());
    EXPECT_TRUE(shown.contains(FileWriter::ReasonOf(EFBIG))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)))
        << shown.toStdString();
    EXPECT_TRUE(server.Requests().contains(QStringLiteral("fw/KC480_v113.zip")));
    EXPECT_EQ(fake.count("BremitEnterBootloaderMode"), 0);
    EXPECT_EQ(fake.count("BremitOpen"), 0);
    EXPECT_TRUE(DownloadedFiles().isEmpty()) << DownloadedFiles().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                    .entryList({QStringLiteral("firmware-*")}, QDir::Dirs)
                    .isEmpty());
}

namespace {
enum class Stalls
{
    Connection, // the server's address takes no connection (its queue is full)
    List,
    Archive
};
struct CancelCase
{
    const char* name;
    Stalls stalls;
    bool closeBox; // the user closes the window; else presses Cancel
};
void PrintTo(const CancelCase& row, std::ostream* os) { *os << row.name; }
} // namespace

class TFrameFirmwareUpdateCancelTest : public TFrameFirmwareUpdateOnlineTest,
                                       public ::testing::WithParamInterface<CancelCase>
{
};

TEST_P(TFrameFirmwareUpdateCancelTest, AStalledWaitForTheServerIsCancelledAndLeavesNothing)
{
    const CancelCase& row = GetParam();
    const QString archivePath = QStringLiteral("fw/KC480_v113.zip");
    server.Put(archivePath, TS::ZipArchive(QStringLiteral("KC480_v113.hex"), "new"));
    PutList({Version("1.13", "KC480_v113.zip", base + archivePath.toUtf8())});
    // Headers, then nothing: without a cancel the screen would wait for the server's silence to pass
    // its bound.
    const QString listPath = QStringLiteral("%1/InfoSistema.json").arg(kUrlId);
    const QString stalled = row.stalls == Stalls::Archive ? archivePath : listPath;
    if (row.stalls != Stalls::Connection) {
        server.SetMode(stalled, UpdateServer::Mode::Stall);
    }
    TS::TFullQueueListener unreachable(true);
    ASSERT_TRUE(unreachable.Listening());

    TFrameFirmwareUpdate* frame = OpenScreen(1);
    frame->SetUpdateServer(row.stalls == Stalls::Connection
                               ? QStringLiteral("http://127.0.0.1:%1/").arg(unreachable.Port())
                               : server.BaseUrl());
    bool cancelled = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        const bool waiting = row.stalls == Stalls::Connection ? frame->IsRunning()
                                                               : server.Requests().contains(stalled);
        if (cancelled || !waiting) {
            return;
        }
        cancelled = true;
        EXPECT_TRUE(frame->IsRunning());
        if (row.closeBox) {
            EXPECT_FALSE(frame->window()->close()) << "the window closed under its download";
        } else {
            EXPECT_TRUE(frame->btnCancel->isEnabled());
            QTest::mouseClick(frame->btnCancel, Qt::LeftButton);
        }
    });
    user.start(5);
    frame->ButtonOnlineFirmwaresClick();
    if (row.stalls == Stalls::Archive) {
        ASSERT_EQ(Offered(frame), QStringList{QStringLiteral("KC480_v113.hex")});
        ASSERT_TRUE(Pick(frame, QStringLiteral("KC480_v113.hex")));
        frame->ButtonAplicarFirmwareClick();
    }
    ASSERT_TRUE(WaitFor([&] { return cancelled && !frame->IsRunning(); }));
    EXPECT_EQ(frame->LabelFirmwareUpdateResult->text().toStdString(),
              Text(TFrameFirmwareUpdate::kTextDownloadCancelled).toStdString());
    EXPECT_TRUE(frame->window()->isVisible());
    EXPECT_TRUE(frame->btnCancel->isEnabled()) << "the screen stays usable after the cancel";
    EXPECT_EQ(fake.count("BremitEnterBootloaderMode"), 0);
    EXPECT_EQ(fake.count("BremitOpen"), 0);
    EXPECT_EQ(DownloadedFiles(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Online, TFrameFirmwareUpdateCancelTest,
                         ::testing::Values(CancelCase{"ConnectionByCancel", Stalls::Connection, false},
                                           CancelCase{"ConnectionByCloseBox", Stalls::Connection, true},
                                           CancelCase{"ListByCancel", Stalls::List, false},
                                           CancelCase{"ListByCloseBox", Stalls::List, true},
                                           CancelCase{"ArchiveByCancel", Stalls::Archive, false},
                                           CancelCase{"ArchiveByCloseBox", Stalls::Archive, true}),
                         [](const ::testing::TestParamInfo<CancelCase>& info) {
                             return std::string(info.param.name);
                         });
