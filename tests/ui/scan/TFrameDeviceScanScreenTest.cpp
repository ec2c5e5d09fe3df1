// The scan screen against devsim: the USB round over pseudo-terminals presented as the maker's ports
// (a pulled port restarts the round), the RS485 round over a pseudo-terminal, the TCP/IP round over
// loopback (an address range, a remembered device, a single address that answers badly or not at
// all), opening a found tile into the main window's hand-over or saying why it did not open, the search
// filter and the tile clicks.

#include <cerrno>
#include <functional>

#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QPlainTextEdit>

#include "ScanScreenFixture.h"
#include "comm/CModBusTCP.h"
#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"
#include "services/CFilesController.h"
#include "services/CTranslationController.h"
#include "services/FileWriter.h"
#include "support/DialogAnswer.h"
#include "support/FileSizeLimit.h"
#include "support/FullQueueListener.h"
#include "support/ProgramTexts.h"

namespace {
// These page numbers pick the page in SetActivePage and serve as the first argument of Tiles, Tile
// and IsWorkerRunning throughout the cases.
constexpr int kUsb = TFrameDeviceScanScreen::kUsb;
constexpr int kTcp = TFrameDeviceScanScreen::kTcp;
constexpr int kRs485 = TFrameDeviceScanScreen::kRs485;

// Builds the network as the connection form would give it, with every field as text. The type has
// to match the addresses: "1" goes with a range such as "1-3", "0" with a single address such as
// "4". Protocol "0" fits the ModbusTcp links; a link that speaks RTU over TCP needs "1".
DeviceTCP TcpNetwork(uint16_t port, const QString& addresses, const QString& type)
{
    DeviceTCP network;
    network.ConnectionName = QStringLiteral("Loopback");
    network.Protocol = QStringLiteral("0");
    network.IpUrl = QStringLiteral("127.0.0.1");
    network.Port = QString::number(port);
    network.ModbusAddress = addresses;
    network.ConnectionType = type;
    network.Timeout = QStringLiteral("300");
    return network;
}
} // namespace

using ScanScreenUsbTest = ScanScreenFixture;

// Two ports are offered and one of them keeps silent. The case checks that the silent one neither
// blocks the round nor gets a tile, and that it is left alone once it has been tried.
TEST_F(ScanScreenUsbTest, FindsTheDeviceOnItsPortAndPassesASilentPort)
{
    SimLink& silent = Serve(kg100, 1, SimLink::Medium::Pty);
    // The fault has to be set before the next Serve call, because Serve appends a simulator and
    // back() would then be the KC480.
    simulators.back()->SetFault({SimFault::NoReply, -1, 0, 0});
    SimLink& answering = Serve(kc480, 1, SimLink::Medium::Pty);
    // The silent port is listed first, so a round that works down the list has to get past it to
    // reach the KC480.
    enumerator->SetPorts({silent.PtyPath(), answering.PtyPath()});
    const QString byId = QStringLiteral("/dev/serial/by-id/usb-Maker_KC480-if00");
    enumerator->SetByIdName(answering.PtyPath(), byId);
    MakeScreen();
    ASSERT_TRUE(screen->StartUsbScan());

    // The first round sees the port count change and restarts; then each port is tried once.
    ASSERT_TRUE(WaitUntil([&] { return screen->FoundUsbDevices().size() == size_t{1}; }));
    EXPECT_EQ(screen->FoundUsbDevices().front().PortName, answering.PtyPath());
    ASSERT_TRUE(WaitUntil([&] { return screen->Tiles(kUsb).size() == size_t{1}; }));
    ScanTiles::TFrameDeviceImage* tile = Tile(kUsb, 0);
    EXPECT_EQ(tile->Title(), QStringLiteral("KC480"));
    EXPECT_EQ(tile->BottomText(), byId); // the port's path is kept, its by-id name shown
    // The tile is opened with the real path; the by-id name is for display and must not end up in
    // the parameters.
    EXPECT_EQ(tile->parameters.Port, answering.PtyPath().toUtf8());
    EXPECT_TRUE(tile->ShowsColourPicture());
    EXPECT_TRUE(screen->IsWorkerRunning(kUsb)); // it keeps watching the port count
    // The count is taken once the answering device has its tile. Comparing it again after three
    // reply time-outs leaves enough time for a further request to show.
    const int silentRequests = simulators.front()->RequestCount();
    EXPECT_GE(silentRequests, 1);
    // Every port was tried: the silent one is not asked again until a restart.
    QTest::qWait(3 * kReplyTimeoutMs);
    EXPECT_EQ(simulators.front()->RequestCount(), silentRequests);
}

// Covers the other direction of the port count: the list shrinks while both tiles are on the page.
TEST_F(ScanScreenUsbTest, PulledPortRestartsTheRoundAndItsTileGoes)
{
    SimLink& first = Serve(kc480, 1, SimLink::Medium::Pty);
    SimLink& second = Serve(kg100, 1, SimLink::Medium::Pty);
    // The path is copied because it is needed again later, both for the shortened list and for the
    // text of the remaining tile.
    const QString firstPath = first.PtyPath();
    enumerator->SetPorts({firstPath, second.PtyPath()});
    MakeScreen();
    ASSERT_TRUE(screen->StartUsbScan());
    ASSERT_TRUE(WaitUntil([&] { return screen->Tiles(kUsb).size() == size_t{2}; }));

    // The second device is unplugged: its pseudo-terminal closes and its port leaves the list.
    enumerator->SetPorts({firstPath});
    // Destroys the link of the KG100, which closes its pseudo-terminal. The reference taken for it
    // above must not be used from here on.
    links.back().reset();
    // All three conditions are awaited together, since the list and the tiles are rebuilt by the
    // restarted round and one of them alone can match in between. Without a by-id name the tile
    // shows the port's path itself.
    ASSERT_TRUE(WaitUntil([&] {
        return screen->FoundUsbDevices().size() == 1 && screen->Tiles(kUsb).size() == 1 &&
               Tile(kUsb, 0)->BottomText() == firstPath;
    }));
    EXPECT_EQ(Tile(kUsb, 0)->Title(), QStringLiteral("KC480"));
}

// Guards the order of a page change against a restart request that is already on its way to the
// main thread. If the request were still carried out afterwards, the USB worker would run beside
// the TCP worker.
TEST_F(ScanScreenUsbTest, PageChangeWhileTheFirstRoundAsksForARestartLeavesOnlyTheNewPagesWorker)
{
    SimLink& answering = Serve(kc480, 1, SimLink::Medium::Pty);
    enumerator->SetPorts({answering.PtyPath()});
    MakeScreen();
    ASSERT_TRUE(screen->StartUsbScan());
    // The first round's restart request reaches the main thread while the page change waits for it.
    screen->SetActivePage(kTcp);
    // Checked without waiting: the old worker must have ended and the new one must be running by
    // the time SetActivePage returns.
    EXPECT_FALSE(screen->IsWorkerRunning(kUsb));
    EXPECT_TRUE(screen->IsWorkerRunning(kTcp));
    QTest::qWait(200); // a stale request left in the queue would start the USB worker here
    EXPECT_FALSE(screen->IsWorkerRunning(kUsb));

    // Going back starts the USB round through the page change alone, without a call of
    // StartUsbScan, and it must still find the device after the dropped request.
    screen->SetActivePage(kUsb);
    EXPECT_FALSE(screen->IsWorkerRunning(kTcp));
    ASSERT_TRUE(WaitUntil([&] { return screen->Tiles(kUsb).size() == 1; }));
}

TEST_F(ScanScreenUsbTest, OpeningAUsbTileHandsItToTheConfigurationWithoutOverlay)
{
    SimLink& answering = Serve(kc480, 1, SimLink::Medium::Pty);
    enumerator->SetPorts({answering.PtyPath()});
    MakeScreen();
    ASSERT_TRUE(screen->StartUsbScan());
    ASSERT_TRUE(WaitUntil([&] { return screen->Tiles(kUsb).size() == size_t{1}; }));

    // The tile acts on the press, so no release is sent. The opening runs inside this call, which
    // is why the results are checked directly after it.
    QTest::mousePress(Tile(kUsb, 0)->btnImage, Qt::LeftButton);
    EXPECT_FALSE(screen->IsWorkerRunning(kUsb));
    EXPECT_EQ(host.configurationOpened, 1);
    EXPECT_TRUE(host.usbFlag);
    EXPECT_FALSE(host.configurationOffline);
    EXPECT_TRUE(host.overlayText.isEmpty()); // a USB device is opened without the overlay
    // The usage number tells the media apart: 8 is expected here for USB, 9 in the TCP cases and
    // 10 in the RS485 case.
    EXPECT_EQ(host.usage, std::vector<int>{8});
    EXPECT_EQ(host.currentDevice.GetAbout().GetProductName(), QStringLiteral("KC480"));
    // The communication parameters are static state outside the screen, and the opened device is
    // reached through them, so the port must have been copied there from the tile.
    EXPECT_EQ(CConfigurationController::GetCommunicationParameters().Port, answering.PtyPath().toUtf8());
}

// A class of its own instead of an alias of the fixture, because several cases share the helper
// below.
class ScanScreenTcpTest : public ScanScreenFixture
{
protected:
    // A KC480 at address 2 behind Modbus TCP, scanned over the range 1-3 on the TCP page.
    void ScanRangeOneToThreeWithAKc480AtTwo()
    {
        SimLink& link = Serve(kc480, 2, SimLink::Medium::ModbusTcp);
        MakeScreen();
        screen->SetActivePage(kTcp);
        // Showing the TCP page has already started its worker. It is stopped so that the network
        // is applied while no round is running and the scan then starts with the new range.
        screen->StopScan();
        ASSERT_TRUE(screen->ApplyTcpNetwork(0, false, TcpNetwork(link.Port(), QStringLiteral("1-3"), "1")));
        ASSERT_TRUE(screen->StartTcpScan());
    }
};

// Follows a range scan from the network to the tile: the device sits in the middle of the range,
// so the worker has to pass an address without an answer both before and after it.
TEST_F(ScanScreenTcpTest, RangeOneToThreeFindsTheDeviceAtItsAddressAndEnds)
{
    ASSERT_NO_FATAL_FAILURE(ScanRangeOneToThreeWithAKc480AtTwo());

    // Addresses 1, 2 and 3 are asked in order; the pass after the last one ends the worker.
    ASSERT_TRUE(WaitUntil([&] { return !screen->IsWorkerRunning(kTcp); }));
    // One entry for three addresses: 1 and 3 did not answer and leave nothing in the list.
    ASSERT_EQ(screen->TcpViewList().size(), size_t{1});
    const DeviceTCP& found = screen->TcpViewList().front();
    EXPECT_TRUE(found.Found);
    EXPECT_EQ(found.DeviceName, QStringLiteral("KC480"));
    EXPECT_EQ(found.Parameters.Address, 2);
    // The plus tile takes index 0, so on this page the first device is at index 1. The other TCP
    // and RS485 cases rely on the same order.
    ASSERT_EQ(screen->Tiles(kTcp).size(), size_t{2}); // the plus tile and the device
    EXPECT_TRUE(Tile(kTcp, 0)->IsPlusTile());
    EXPECT_EQ(Tile(kTcp, 1)->Title(), QStringLiteral("KC480"));
    // The button carries the Modbus address and the bottom line the connection's name, which is
    // how two devices of the same model can be told apart.
    EXPECT_EQ(Tile(kTcp, 1)->ButtonText(), QStringLiteral("2"));
    EXPECT_EQ(Tile(kTcp, 1)->BottomText(), QStringLiteral("Loopback"));
    EXPECT_GE(simulators.back()->RequestCount(), 1);
}

// A device found by a range scan that cannot be remembered (a full disk, here a file-size limit) opens all
// the same, and the user is told why it will not be listed next time.
TEST_F(ScanScreenTcpTest, AFoundDeviceThatCannotBeRememberedIsToldAndOpens)
{
    // Loads the texts for as long as this object lives, so that the message can be compared word
    // for word.
    const TestSupport::ProgramTexts english;
    ASSERT_NO_FATAL_FAILURE(ScanRangeOneToThreeWithAKc480AtTwo());
    ASSERT_TRUE(WaitUntil([&] { return !screen->IsWorkerRunning(kTcp); }));
    ASSERT_EQ(screen->Tiles(kTcp).size(), size_t{2});
    QString shown;
    // Set up before the click because the dialog appears while mousePress is still running. The
    // message is read first, then the button is pressed that closes it.
    auto told = TestSupport::AnswerNextDialog(
        {TestSupport::ReadMessage(&shown), TestSupport::Press(QStringLiteral("ButtonPositive"))});
    {
        // The limit holds only inside these braces. The scan before it and the checks after it run
        // with normal file access.
        const TestSupport::FileSizeLimit full(1);
        QTest::mousePress(Tile(kTcp, 1)->btnImage, Qt::LeftButton);
    }
    EXPECT_TRUE(told->Finished());
    EXPECT_EQ(shown,
              QStringLiteral("The device could not be remembered: the file would be larger than the system "
                             "allows. It opens all the same, but it will not be listed next time."));
    EXPECT_EQ(host.configurationOpened, 1);
    // Reading the file back shows that the failed write left no record, although the device was
    // opened.
    EXPECT_TRUE(CFilesController::ReadTCPDevices(screen->TcpDevicesPath(), SharedList<Device>()).empty());
}

// Opening a device found by a range scan remembers it; the range stays what is scanned: a restart
// asks every address of it again and finds the device where it has been moved to since.
TEST_F(ScanScreenTcpTest, ARestartAfterOpeningAFoundDeviceScansTheWholeRangeAgain)
{
    ASSERT_NO_FATAL_FAILURE(ScanRangeOneToThreeWithAKc480AtTwo());
    ASSERT_TRUE(WaitUntil([&] { return !screen->IsWorkerRunning(kTcp); }));
    ASSERT_EQ(screen->Tiles(kTcp).size(), size_t{2});
    // The click also writes the device at address 2 to the file of remembered devices, which the
    // next check confirms. This is the state in which the restart has to keep to the range.
    QTest::mousePress(Tile(kTcp, 1)->btnImage, Qt::LeftButton);
    ASSERT_EQ(host.configurationOpened, 1);
    ASSERT_EQ(CFilesController::ReadTCPDevices(screen->TcpDevicesPath(), SharedList<Device>()).size(),
              size_t{1});

    // The simulator now answers at 3 and no longer at 2. A restart that asked only the remembered
    // address would therefore find nothing.
    simulators.back()->SetSlaveAddress(3);
    screen->btnRestartClick();
    ASSERT_TRUE(WaitUntil([&] { return !screen->IsWorkerRunning(kTcp); }));
    // The list is searched instead of read at a fixed index, because the device remembered at
    // address 2 may stand in it as well.
    bool foundAtThree = false;
    for (const DeviceTCP& record : screen->TcpViewList()) {
        foundAtThree = foundAtThree || (record.Found && record.Parameters.Address == 3);
    }
    EXPECT_TRUE(foundAtThree) << "address 3 of the range was not asked";
    // Opening the device must not narrow the network to the address that was found: "1-3" has to
    // stay and not become "2".
    EXPECT_EQ(screen->GetTcpNetworks().back().ModbusAddress, QStringLiteral("1-3"));
}

// A saved network that cannot be written (a full disk, here a file-size limit) is told with the reason,
// and the list of saved networks stays as the file has it.
TEST_F(ScanScreenTcpTest, ANetworkThatCannotBeSavedOrDeletedIsToldAndTheFileStays)
{
    // The program's texts, in English, for this case only: the other cases expect the tables empty.
    const TestSupport::ProgramTexts english;
    MakeScreen();
    screen->SetActivePage(kTcp);
    screen->StopScan();
    // No simulator is served for this port, since the case is about the list of networks and its
    // file.
    DeviceTCP lineA = TcpNetwork(1, QStringLiteral("1-2"), "1");
    lineA.ConnectionName = QStringLiteral("Line A");
    DeviceTCP lineB = lineA;
    lineB.ConnectionName = QStringLiteral("Line B");
    // Index 0 adds a network: after two calls with 0 the list holds Line A and Line B, and the
    // second has not replaced the first. The rename further down passes 1 instead.
    ASSERT_TRUE(screen->ApplyTcpNetwork(0, true, lineA));
    ASSERT_TRUE(screen->ApplyTcpNetwork(0, true, lineB));
    const QString path = screen->TcpConnectionsPath();
    // Gives the raw bytes, so that a rewrite with other contents shows even if the list would read
    // the same. A file that cannot be opened gives an empty array.
    const auto read = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto names = [this] {
        QStringList listed;
        for (const DeviceTCP& network : screen->GetTcpNetworks()) {
            listed << network.ConnectionName;
        }
        return listed;
    };
    const QByteArray old = read();
    // Without this check, a file that could not be read at all would make the later comparisons
    // pass, as empty would equal empty.
    ASSERT_FALSE(old.isEmpty());

    DeviceTCP renamed = lineA;
    renamed.ConnectionName = QStringLiteral("Line A2");
    // The call returns true although nothing could be written: the result tells that the entries
    // were accepted, and the failed write is reported by the dialog alone.
    const QString saved =
        TestSupport::MessageOnAFullDisk([&] { EXPECT_TRUE(screen->ApplyTcpNetwork(1, true, renamed)); });
    // EFBIG is the error the system gives for a write beyond the file-size limit. The message has
    // to name both the network as it was to be saved and this reason.
    EXPECT_TRUE(saved.contains(QStringLiteral("Line A2")) && saved.contains(FileWriter::ReasonOf(EFBIG)))
        << saved.toStdString();
    EXPECT_EQ(read(), old);
    // The new name must be gone from memory too, or the screen would show Line A2 until the next
    // start and Line A after it.
    EXPECT_EQ(names(), (QStringList{"Line A", "Line B"}));

    // The same for a deletion: the entry has to stay in the list when the shortened file could not
    // be written.
    const QString deleted =
        TestSupport::MessageOnAFullDisk([&] { screen->RemoveTcpNetwork(QStringLiteral("Line A")); });
    EXPECT_TRUE(deleted.contains(QStringLiteral("Line A")) && deleted.contains(FileWriter::ReasonOf(EFBIG)))
        << deleted.toStdString();
    EXPECT_EQ(read(), old);
    EXPECT_EQ(names(), (QStringList{"Line A", "Line B"}));
}

// Follows a remembered device from its tile to the opened configuration and counts the requests on
// the way: none to show the tile, one to open it.
TEST_F(ScanScreenTcpTest, RememberedDeviceGetsATileAndOpensIntoTheConfiguration)
{
    SimLink& link = Serve(kc480, 1, SimLink::Medium::ModbusTcp);
    MakeScreen();
    ShowRememberedKc480(link, QStringLiteral("Bench"));
    ScanTiles::TFrameDeviceImage* tile = Tile(kTcp, 1);
    EXPECT_EQ(tile->Title(), QStringLiteral("KC480"));
    EXPECT_EQ(tile->BottomText(), QStringLiteral("Bench"));
    EXPECT_TRUE(tile->ShowsColourPicture());
    EXPECT_EQ(simulators.back()->RequestCount(), 0); // remembered devices cost no traffic

    QTest::mousePress(tile->btnImage, Qt::LeftButton);
    EXPECT_EQ(host.configurationOpened, 1);
    EXPECT_FALSE(host.usbFlag);
    EXPECT_EQ(host.usage, std::vector<int>{9});
    // The overlay is switched on while a TCP device is being opened, so it has to be off again
    // once the configuration has taken over.
    EXPECT_FALSE(host.overlayShown);
    EXPECT_EQ(simulators.back()->RequestCount(), 1); // identified when opened
    // The simulator's own port must arrive in the shared parameters, as the configuration connects
    // with them after the screen has handed over.
    EXPECT_EQ(CConfigurationController::GetCommunicationParameters().TcpPort, link.Port());
}

// The devices file lost a remembered device while its tile is shown (emptied by another run): putting it
// in a group is kept on the tile only, and the user is told it will not last.
TEST_F(ScanScreenTcpTest, AGroupForARememberedDeviceGoneFromItsFileIsToldAndWritesNothing)
{
    const TestSupport::ProgramTexts english;
    SimLink& link = Serve(kc480, 1, SimLink::Medium::ModbusTcp);
    MakeScreen();
    // AddGroup gives 0 on success. The group has to be in its file before LoadGroups, or the menu
    // would have no Plant to choose.
    ASSERT_EQ(CFilesController::AddGroup(QStringLiteral("Plant"),
                                         CFilesController::GetDevicesFolder() + QStringLiteral("Groups.ini")),
              0);
    screen->LoadGroups();
    ShowRememberedKc480(link, QStringLiteral("Bench"));
    screen->StopScan();
    QFile file(screen->TcpDevicesPath());
    // Opening with Truncate already empties the file; nothing has to be written. The tile stays on
    // the page because the scan was stopped before.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.close();
    QString shown;
    const auto told = TestSupport::AnswerNextDialog(
        {TestSupport::ReadMessage(&shown), TestSupport::Press(QStringLiteral("ButtonPositive"))});
    // The menu is opened for the tile first, as the item click passes only the index and the
    // group's name and not the tile it is meant for.
    screen->ShowGroupMenu(Tile(kTcp, 1));
    screen->GroupMenuMenuItemClick(0, QStringLiteral("Plant"));
    EXPECT_TRUE(told->Finished()) << "nobody was told";
    EXPECT_EQ(shown,
              QStringLiteral("The device is no longer in the list of remembered devices on the disk, so its "
                             "group cannot be saved: it lasts only until the program closes. Open the "
                             "device again from a search to remember it."))
        << shown.toStdString();
    // The size must still be 0: neither the group nor a new record of the device may be written to
    // the emptied file.
    EXPECT_EQ(QFileInfo(screen->TcpDevicesPath()).size(), 0);
}

// A remembered device's address now answers as another model (the device was replaced): the tile does
// not open that device as the remembered one, whose registers it would show, save and send; the notice
// names the model remembered there.
struct TReplacedDeviceCase
{
    const char* name;
    bool kc480Remembered; // else a KG100 is remembered and a KC480 answers
    // Also decides the protocol of the remembered record, so that the request reaches the
    // simulator in the framing it understands.
    SimLink::Medium medium;
};

// GoogleTest finds this overload through the type of its argument, so it has to stay in the same
// namespace as the struct.
void PrintTo(const TReplacedDeviceCase& row, std::ostream* os) { *os << row.name; }

// The rows swap the two models and also the framing, so the check of the model is seen to work in
// both directions and over both protocols.
const TReplacedDeviceCase kReplacedDeviceCases[] = {
    {"Kg100AnswersForTheKc480", true, SimLink::Medium::ModbusTcp},
    {"Kc480AnswersForTheKg100OverRtu", false, SimLink::Medium::RtuOverTcp},
};

// ScanScreenFixture is already a test class, so only the parameter interface is added.
// TestWithParam would bring in a second test base.
class ScanScreenReplacedDeviceTest : public ScanScreenFixture,
                                     public ::testing::WithParamInterface<TReplacedDeviceCase>
{
};

TEST_P(ScanScreenReplacedDeviceTest, ARememberedDeviceReplacedByAnotherModelIsNotOpenedAsTheRememberedOne)
{
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    // The tables are static and other cases expect them empty. The guard clears them even when an
    // ASSERT leaves the case early.
    const auto clear = qScopeGuard([] { CTranslationController::ClearTranslations(); });
    const TReplacedDeviceCase& row = GetParam();
    const Device& remembered = row.kc480Remembered ? kc480 : kg100;
    // The simulator is the model that was not remembered. For the first row this means that a
    // KG100 answers where the record says KC480.
    SimLink& link = Serve(row.kc480Remembered ? kg100 : kc480, 1, row.medium);
    MakeScreen();
    DeviceTCP record;
    record.ConnectionName = QStringLiteral("Loopback");
    record.Protocol = row.medium == SimLink::Medium::RtuOverTcp ? QStringLiteral("1") : QStringLiteral("0");
    record.IpUrl = QStringLiteral("127.0.0.1");
    record.Port = QString::number(link.Port());
    record.ModbusAddress = QStringLiteral("1");
    record.Timeout = QStringLiteral("300");
    // Identifier, name and model all come from the remembered device, so that the record itself is
    // consistent and only the answer from the line contradicts it.
    record.DeviceID = QString::number(remembered.GetIdentification().GetDeviceIdentifier());
    record.DeviceName = remembered.GetAbout().GetProductName();
    record.Device = remembered;
    // The record is written before the page is shown, so that the tile comes from the file and no
    // scan has to find the device.
    ASSERT_EQ(CFilesController::AddTCPDevice(record, screen->TcpDevicesPath()), 0);
    screen->SetActivePage(kTcp);
    ASSERT_TRUE(WaitUntil([&] { return screen->Tiles(kTcp).size() == size_t{2}; }));

    QString shown;
    const auto notice =
        TestSupport::AnswerNextDialog({TestSupport::ReadMessage(&shown), TestSupport::Accept()});
    QTest::mousePress(Tile(kTcp, 1)->btnImage, Qt::LeftButton);
    EXPECT_TRUE(notice->Finished());
    EXPECT_EQ(shown, CTranslationController::GetText(3682).arg(record.DeviceName));
    // The comparison above would also hold if the text were missing on both sides. This line
    // demands that the name really appears.
    EXPECT_TRUE(shown.contains(record.DeviceName)) << shown.toStdString();
    EXPECT_EQ(host.configurationOpened, 0);
    EXPECT_FALSE(host.overlayShown);
    EXPECT_TRUE(screen->tabPagerScan->isEnabled());
    // The identification only reads. A write at this point would mean that settings meant for one
    // model had reached another.
    EXPECT_TRUE(simulators.back()->Writes().isEmpty());
}

// The last argument turns the row's name into the name of the test. GoogleTest requires these
// names to be unique within the suite and to consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Models, ScanScreenReplacedDeviceTest, ::testing::ValuesIn(kReplacedDeviceCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct TOpeningCacheCase
{
    const char* name;
    // 0 opens the device for itself; 1 opens it in order to send it a configuration prepared
    // earlier.
    int scanMode;
    // Whether a register value set before the click must still be there after it.
    bool kept;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TOpeningCacheCase& row, std::ostream* os) { *os << row.name; }

const TOpeningCacheCase kOpeningCacheCases[] = {
    {"OpenedForItselfStartsEmpty", 0, false},
    {"SendCheckKeepsTheConfigurationToSend", 1, true},
};

class ScanScreenOpeningCacheTest : public ScanScreenFixture,
                                   public ::testing::WithParamInterface<TOpeningCacheCase>
{
protected:
    void TearDown() override
    {
        ScanScreenFixture::TearDown();
        // The register values are static, so the 7 that the second row keeps would otherwise be
        // found by later cases.
        CRegistersLogicController::ClearValues();
    }
};

// Values left from another device would be shown as those of the new one, so opening drops them.
// When a configuration is to be sent, the same values are what has to be sent and must stay.
TEST_P(ScanScreenOpeningCacheTest, ValuesOfTheDeviceBeforeAreDroppedOnlyWhenADeviceIsOpenedForItself)
{
    SimLink& link = Serve(kc480, 1, SimLink::Medium::ModbusTcp);
    MakeScreen();
    screen->SetScanMode(GetParam().scanMode);
    ShowRememberedKc480(link);
    // A key of the test's own, so that a 7 found later is the one set here.
    const QString held = QStringLiteral("HR_VALUE_OF_THE_DEVICE_BEFORE");
    CRegistersLogicController::SetValue(held, 7);

    QTest::mousePress(Tile(kTcp, 1)->btnImage, Qt::LeftButton);
    // Which of the two counters moves depends on the mode; the sum of 1 states that the click led
    // to exactly one hand-over.
    EXPECT_EQ(host.configurationOpened + host.sendChecks, 1);
    // The first row expects NoValue, the second the 7 set above.
    EXPECT_EQ(CRegistersLogicController::GetValue(held),
              GetParam().kept ? 7 : CRegistersLogicController::NoValue);
}

INSTANTIATE_TEST_SUITE_P(Modes, ScanScreenOpeningCacheTest, ::testing::ValuesIn(kOpeningCacheCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The overlay processes events, so input can reach the tile again in the middle of an opening. The
// nested click must be ignored, or the device would be identified and opened twice.
TEST_F(ScanScreenTcpTest, AClickDeliveredWhileADeviceOpensOpensNothingMore)
{
    SimLink& link = Serve(kc480, 1, SimLink::Medium::ModbusTcp);
    MakeScreen();
    ShowRememberedKc480(link);

    // A second click, queued while the first one stopped the scan, reaches the tile when the overlay
    // lets events run.
    ScanTiles::TFrameDeviceImage* tile = Tile(kTcp, 1);
    int secondClicks = 0;
    host.onOverlay = [&](bool on) {
        // Counts how often the overlay is switched on; switching it off is not counted because of
        // the short circuit. Only the first time sends a click, which keeps the callback from
        // nesting without end.
        if (on && secondClicks++ == 0) {
            QTest::mousePress(tile->btnImage, Qt::LeftButton);
        }
    };
    QTest::mousePress(tile->btnImage, Qt::LeftButton);
    // The callback holds references to the local variables of this case, so it is removed before
    // they go out of scope.
    host.onOverlay = nullptr;
    // A value of 2 would mean that the nested click had brought up the overlay once more, in other
    // words had begun an opening of its own.
    EXPECT_EQ(secondClicks, 1);
    EXPECT_EQ(host.configurationOpened, 1);
    EXPECT_EQ(host.usage, std::vector<int>{9});
    EXPECT_EQ(simulators.back()->RequestCount(), 1); // identified once
}

TEST_F(ScanScreenTcpTest, RememberedDeviceThatDoesNotAnswerShowsTheNoticeAndOpensNothing)
{
    SimLink& link = Serve(kc480, 1, SimLink::Medium::ModbusTcp);
    simulators.back()->SetFault({SimFault::NoReply, -1, 0, 0});
    MakeScreen();
    ShowRememberedKc480(link);

    // Prepared before the click: the notice appears inside mousePress and has to be accepted for
    // that call to return.
    const auto notice = TestSupport::AnswerNextDialog({TestSupport::Accept()});
    QTest::mousePress(Tile(kTcp, 1)->btnImage, Qt::LeftButton);
    EXPECT_TRUE(notice->Found());
    EXPECT_EQ(host.configurationOpened, 0);
    // After a failed opening the page must be usable again, with the overlay gone and the tabs
    // enabled, so that the user can try another device.
    EXPECT_FALSE(host.overlayShown);
    EXPECT_TRUE(screen->tabPagerScan->isEnabled());
}

// A port nobody listens on, or one whose connection queue is full so that the device takes the
// connection only after the time-out.
struct TUnreachableCase
{
    const char* name;
    bool queueFull;
    // The number of the text expected in the notice. A refused connection and one that timed out
    // have different texts.
    int textNumber;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TUnreachableCase& row, std::ostream* os) { *os << row.name; }

const TUnreachableCase kUnreachableCases[] = {
    {"Refused", false, 249},
    {"TakesTheConnectionLate", true, 2140},
};

class ScanScreenUnreachableTest : public ScanScreenFixture,
                                  public ::testing::WithParamInterface<TUnreachableCase>
{
};

TEST_P(ScanScreenUnreachableTest, TheNoticeSaysWhyTheRememberedDeviceDidNotOpen)
{
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    const auto clear = qScopeGuard([] { CTranslationController::ClearTranslations(); });
    // A listener is opened for both rows, as this is also how a free port number is obtained.
    TestSupport::TFullQueueListener port(GetParam().queueFull);
    ASSERT_TRUE(port.Listening());
    if (!GetParam().queueFull) {
        // Once the listener is closed the system refuses connections to this port, while the
        // object still knows the number for the record.
        port.Close();
    }
    MakeScreen();
    ShowRememberedKc480(port.Port());

    QString shown;
    const auto notice =
        TestSupport::AnswerNextDialog({TestSupport::ReadMessage(&shown), TestSupport::Accept()});
    QTest::mousePress(Tile(kTcp, 1)->btnImage, Qt::LeftButton);
    EXPECT_TRUE(notice->Finished());
    EXPECT_EQ(shown, CTranslationController::GetText(GetParam().textNumber));
    EXPECT_EQ(host.configurationOpened, 0);
}

INSTANTIATE_TEST_SUITE_P(Ports, ScanScreenUnreachableTest, ::testing::ValuesIn(kUnreachableCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct TBadDeviceCase
{
    const char* name;
    // Set on the simulator as it stands; everything else in the case is the same for all rows.
    SimFaultPlan fault;
};

void PrintTo(const TBadDeviceCase& row, std::ostream* out) { *out << row.name; }

// The rows cover no answer, a late one, two malformed ones and a proper refusal. The late reply
// comes after 1500, far beyond the time-out of 300 that TcpNetwork sets, so it counts as no
// answer.
const TBadDeviceCase kBadDeviceCases[] = {
    {"Silent", {SimFault::NoReply, -1, 0, 4}},
    {"Slow", {SimFault::LateReply, -1, 1500, 4}},
    {"ShortFrame", {SimFault::ShortFrame, -1, 0, 4}},
    {"OtherTransaction", {SimFault::BadTransaction, -1, 0, 4}},
    {"Refuses", {SimFault::Exception, -1, 0, 4}},
};

class ScanScreenBadDeviceTest : public ScanScreenFixture, public ::testing::WithParamInterface<TBadDeviceCase>
{
};

// Whatever the kind of bad answer, the result must be the same: the worker ends by itself, no tile
// appears and the status names the address.
TEST_P(ScanScreenBadDeviceTest, SingleAddressGetsNoTileAndIsGivenUpAfterOneIdentification)
{
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    // Language 1 is English, which the status text compared below needs.
    CConfigurationController::SetLanguage(1);
    SimLink& link = Serve(kc480, 1, SimLink::Medium::ModbusTcp);
    simulators.back()->SetFault(GetParam().fault);
    MakeScreen();
    screen->SetActivePage(kTcp);
    screen->StopScan();
    ASSERT_TRUE(screen->ApplyTcpNetwork(0, false, TcpNetwork(link.Port(), QStringLiteral("1"), "0")));
    EXPECT_EQ(screen->Tiles(kTcp).size(), size_t{1}) << "no device tile before a device answered";
    ASSERT_TRUE(screen->StartTcpScan());

    // The connection's tries of one identification, each bounded by the time-out, then the round ends
    // on its own and says why.
    ASSERT_TRUE(WaitUntil([&] { return !screen->IsWorkerRunning(kTcp); }));
    EXPECT_GE(simulators.back()->RequestCount(), 1);
    // The upper bound is one identification with all its tries. A second identification of the
    // same address would go beyond it.
    EXPECT_LE(simulators.back()->RequestCount(), CModBusTCP::kAttempts);
    EXPECT_EQ(screen->StatusText(), QStringLiteral("No answer - Saved networks, Modbus address: 1"));
    // The single address stays in the list as a candidate that was not found, whereas in a range
    // scan addresses without an answer leave no entry. The tiles follow the Found flag and not the
    // length of the list.
    ASSERT_EQ(screen->TcpViewList().size(), size_t{1});
    EXPECT_FALSE(screen->TcpViewList().front().Found);
    ASSERT_EQ(screen->Tiles(kTcp).size(), size_t{1});
    EXPECT_TRUE(Tile(kTcp, 0)->IsPlusTile());
}

INSTANTIATE_TEST_SUITE_P(Faults, ScanScreenBadDeviceTest, ::testing::ValuesIn(kBadDeviceCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The status line names the network and then the address, as two parts of one sentence.
TEST_F(ScanScreenTcpTest, SingleAddressStatusSeparatesTheNetworkFromTheAddress)
{
    constexpr int kEnglish = 1;
    SimLink& link = Serve(kc480, 1, SimLink::Medium::ModbusTcp);
    simulators.back()->SetFault({SimFault::NoReply, -1, 0, 4});
    MakeScreen();
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    CConfigurationController::SetLanguage(kEnglish);
    screen->SetActivePage(kTcp);
    screen->StopScan();
    ASSERT_TRUE(screen->ApplyTcpNetwork(0, false, TcpNetwork(link.Port(), QStringLiteral("1"), "0")));
    ASSERT_TRUE(screen->StartTcpScan());
    // Asked ("DEVICE SELECTION - …") or given up ("No answer - …"): the same network and address part.
    QString shown;
    // The line shows other texts before the address is asked. The text is copied on each poll, so
    // the one checked below is the very one that ended the wait, even if the status has moved on
    // since.
    ASSERT_TRUE(WaitUntil([&] {
        shown = screen->StatusText();
        return shown.contains(QStringLiteral("Modbus address"));
    }));
    screen->StopScan();
    // Only the end is compared, because the beginning depends on whether the device was still
    // being asked or already given up.
    EXPECT_TRUE(shown.endsWith(QStringLiteral(" - Saved networks, Modbus address: 1"))) << shown.toStdString();
    CTranslationController::ClearTranslations();
}

using ScanScreenRs485Test = ScanScreenFixture;

// Unlike on the TCP page, a remembered device on the line counts as found after it was asked
// there; the click then hands over the serial port and not an address with a TCP port.
TEST_F(ScanScreenRs485Test, RememberedDeviceOnTheLineIsIdentifiedAndOpened)
{
    SimLink& line = Serve(kc480, 5, SimLink::Medium::Pty);
    MakeScreen();
    DeviceRS485 remembered;
    remembered.DeviceID = QStringLiteral("480");
    remembered.ConnectionName = QStringLiteral("Line A");
    remembered.COM = line.PtyPath();
    remembered.ModbusAddress = QStringLiteral("5");
    remembered.Baudrate = QStringLiteral("7");
    remembered.DataBits = QStringLiteral("8");
    remembered.Parity = QStringLiteral("2");
    remembered.StopBits = QStringLiteral("0");
    remembered.DeviceName = QStringLiteral("KC480");
    remembered.Device = kc480;
    // The file must hold the device before the page becomes active, as the round started by the
    // page change works from the remembered devices.
    ASSERT_EQ(CFilesController::AddRS485Device(remembered, screen->Rs485DevicesPath()), 0);
    screen->SetActivePage(kRs485);

    // The list and the tiles are awaited together, because the checks below use both.
    ASSERT_TRUE(
        WaitUntil([&] { return screen->Rs485ViewList().size() == 1 && screen->Tiles(kRs485).size() == 2; }));
    EXPECT_TRUE(screen->Rs485ViewList().front().Found);
    // The record holds the address as the text "5"; the parameters must have it as a number.
    EXPECT_EQ(screen->Rs485ViewList().front().Parameters.Address, 5);
    ScanTiles::TFrameDeviceImage* tile = Tile(kRs485, 1);
    EXPECT_EQ(tile->Title(), QStringLiteral("KC480"));
    EXPECT_EQ(tile->BottomText(), QStringLiteral("Line A"));
    EXPECT_EQ(tile->ButtonText(), QStringLiteral("5"));

    QTest::mousePress(tile->btnImage, Qt::LeftButton);
    EXPECT_EQ(host.configurationOpened, 1);
    EXPECT_EQ(host.usage, std::vector<int>{10});
    EXPECT_EQ(CConfigurationController::GetCommunicationParameters().Port, line.PtyPath().toUtf8());
}

TEST_F(ScanScreenRs485Test, RestartStartsAgainAtTheFirstRememberedDevice)
{
    SimLink& line = Serve(kc480, 5, SimLink::Medium::Pty);
    MakeScreen();
    DeviceRS485 remembered;
    remembered.DeviceID = QStringLiteral("480");
    remembered.ConnectionName = QStringLiteral("Line A");
    remembered.COM = line.PtyPath();
    remembered.ModbusAddress = QStringLiteral("5");
    remembered.Baudrate = QStringLiteral("7");
    remembered.Parity = QStringLiteral("2");
    remembered.StopBits = QStringLiteral("0");
    remembered.Device = kc480;
    ASSERT_EQ(CFilesController::AddRS485Device(remembered, screen->Rs485DevicesPath()), 0);
    screen->SetActivePage(kRs485);
    ASSERT_TRUE(WaitUntil([&] { return screen->Tiles(kRs485).size() == size_t{2}; }));
    // The page already shows two tiles before the restart, so the tile count alone could not tell
    // the new round from the old one. A request count above this value can.
    const int asked = simulators.back()->RequestCount();

    screen->btnRestartClick();
    ASSERT_TRUE(WaitUntil(
        [&] { return screen->Tiles(kRs485).size() == 2 && simulators.back()->RequestCount() > asked; }));
    // The restarted round must rebuild the list and not append to it, which would give two entries
    // for one device.
    EXPECT_EQ(screen->Rs485ViewList().size(), size_t{1});
}

TEST_F(ScanScreenRs485Test, SingleAddressWhoseVariantRegisterNeverReadsIsGivenUp)
{
    // A refused identification reads as the model whose variant register is read next; that read is
    // refused as well, every time.
    SimLink& line = Serve(kc480, 3, SimLink::Medium::Pty);
    // Every request is answered with an exception. The line is therefore never silent, and no
    // time-out ends the round; only the limit on the attempts does.
    simulators.back()->SetFault({SimFault::Exception, -1, 0, 4});
    MakeScreen();
    screen->SetActivePage(kRs485);
    screen->StopScan();
    DeviceRS485 network;
    network.ConnectionName = QStringLiteral("Line B");
    network.COM = line.PtyPath();
    network.ModbusAddress = QStringLiteral("3");
    network.Baudrate = QStringLiteral("7");
    network.Parity = QStringLiteral("2");
    network.StopBits = QStringLiteral("0");
    network.ConnectionType = QStringLiteral("0");
    ASSERT_TRUE(screen->ApplyRs485Network(0, false, network));
    ASSERT_TRUE(screen->StartRs485Scan());

    ASSERT_TRUE(WaitUntil([&] { return !screen->IsWorkerRunning(kRs485); }));
    const int asked = simulators.back()->RequestCount();
    // The lower bound shows that the variant read was repeated before the address was given up;
    // that the worker has ended shows that the repeats are limited.
    EXPECT_GE(asked, 2 * TFrameDeviceScanScreen::kVariantReadAttempts);
    EXPECT_FALSE(screen->Rs485ViewList().front().Found);
}

// The counterpart of the bad devices above: the same single-address scan starts with the plus tile
// alone and gains the second tile only through the answer.
TEST_F(ScanScreenTcpTest, SingleAddressGetsItsTileOnceTheDeviceAnswered)
{
    SimLink& link = Serve(kc480, 4, SimLink::Medium::ModbusTcp);
    MakeScreen();
    screen->SetActivePage(kTcp);
    screen->StopScan();
    ASSERT_TRUE(screen->ApplyTcpNetwork(0, false, TcpNetwork(link.Port(), QStringLiteral("4"), "0")));
    EXPECT_EQ(screen->Tiles(kTcp).size(), size_t{1});
    ASSERT_TRUE(screen->StartTcpScan());
    ASSERT_TRUE(WaitUntil([&] { return !screen->IsWorkerRunning(kTcp); }));
    ASSERT_EQ(screen->Tiles(kTcp).size(), size_t{2});
    EXPECT_EQ(Tile(kTcp, 1)->Title(), QStringLiteral("KC480"));
    EXPECT_TRUE(Tile(kTcp, 1)->ShowsColourPicture());
    EXPECT_EQ(Tile(kTcp, 1)->ButtonText(), QStringLiteral("4"));
}

TEST_F(ScanScreenRs485Test, SingleAddressThatDoesNotAnswerIsGivenUpWithoutATile)
{
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    CConfigurationController::SetLanguage(1);
    SimLink& line = Serve(kc480, 1, SimLink::Medium::Pty); // a device, but at another address
    MakeScreen();
    screen->SetActivePage(kRs485);
    screen->StopScan();
    DeviceRS485 network;
    network.COM = line.PtyPath();
    network.ModbusAddress = QStringLiteral("5");
    network.Baudrate = QStringLiteral("7");
    network.Parity = QStringLiteral("2");
    network.StopBits = QStringLiteral("0");
    // A short time-out, given as text like the other fields, keeps the wait for the missing answer
    // brief.
    network.Timeout = QString::number(kReplyTimeoutMs);
    network.ConnectionType = QStringLiteral("0");
    ASSERT_TRUE(screen->ApplyRs485Network(0, false, network));
    EXPECT_EQ(screen->Tiles(kRs485).size(), size_t{1}) << "no device tile before a device answered";
    ASSERT_TRUE(screen->StartRs485Scan());

    ASSERT_TRUE(WaitUntil([&] { return !screen->IsWorkerRunning(kRs485); }));
    // The status names the address that was asked, 5, and not the address 1 at which the simulator
    // listens.
    EXPECT_EQ(screen->StatusText(), QStringLiteral("No answer - Modbus address: 5"));
    EXPECT_EQ(screen->Tiles(kRs485).size(), size_t{1});
}

// The numbers come as free text from the form. Text that cannot be read must give false; an
// exception would leave the case and GoogleTest would report it as a failure.
TEST_F(ScanScreenRs485Test, BadNetworkNumbersAreRefusedWithoutThrowing)
{
    MakeScreen();
    DeviceRS485 network;
    network.ConnectionType = QStringLiteral("1");
    // Two dashes make neither a single address nor a range from one address to another.
    network.ModbusAddress = QStringLiteral("1-2-3");
    EXPECT_FALSE(screen->ApplyRs485Network(0, false, network));
    network.ConnectionType = QStringLiteral("x");
    EXPECT_FALSE(screen->ApplyRs485Network(0, false, network));
    network.ConnectionType = QStringLiteral("1");
    network.ModbusAddress = QStringLiteral("5-3");
    EXPECT_TRUE(screen->ApplyRs485Network(0, false, network)); // an empty range: no candidate
}

// Search filter and tiles ------------------------------------------------------------------------------

struct TFilterCase
{
    const char* name;
    const char* search;
    // The texts of a tile in one string: model, connection name and address.
    const char* tileText;
    bool shown;
};

void PrintTo(const TFilterCase& row, std::ostream* out) { *out << row.name; }

// Both sides are compared in upper case and without blanks: "kc 48" becomes KC48, which is part of
// KC480LINEA5, and "A5" matches across the name and the address. An empty search shows everything,
// while one of blanks hides even a KC480, so the two must be told apart before the blanks are
// removed.
const TFilterCase kFilterCases[] = {
    {"EmptyShowsAll", "", "KC480 Line A  5", true},
    {"BlanksAndCaseIgnored", "kc 48", "KC480 Line A  5", true},
    {"AcrossTheJoinedTexts", "480line", "KC480 Line A  5", true},
    {"AddressSearchable", "A5", "KC480 Line A  5", true},
    {"OtherText", "KR800", "KC480 Line A  5", false},
    {"OnlyBlanksHidesEverything", "   ", "KC480", false},
    {"EmptyTileHiddenByAnyText", "K", "", false},
    {"EmptyTileShownWithoutText", "", "", true},
};

// The filter is a static function of two texts, so no screen, simulator or fixture is needed.
class ScanFilterTest : public ::testing::TestWithParam<TFilterCase>
{
};

TEST_P(ScanFilterTest, UpperCasedWithoutBlanks)
{
    EXPECT_EQ(TFrameDeviceScanScreen::PassesFilter(QString::fromUtf8(GetParam().search),
                                                   QString::fromUtf8(GetParam().tileText)),
              GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Texts, ScanFilterTest, ::testing::ValuesIn(kFilterCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ScanScreenUsbTest, SearchTextHidesUsbTilesAfterItsDelay)
{
    SimLink& first = Serve(kc480, 1, SimLink::Medium::Pty);
    SimLink& second = Serve(kg100, 1, SimLink::Medium::Pty);
    enumerator->SetPorts({first.PtyPath(), second.PtyPath()});
    MakeScreen();
    ASSERT_TRUE(screen->StartUsbScan());
    ASSERT_TRUE(WaitUntil([&] { return screen->Tiles(kUsb).size() == size_t{2}; }));

    // Without the blank and in upper case this is KG1, which is found in KG100 and not in KC480.
    host.searchText = QStringLiteral("kg 1");
    screen->edtSearchChange();
    // The button for clearing the filter appears at once, whereas the tiles follow after the delay
    // and have to be waited for.
    EXPECT_TRUE(host.clearFilterVisible);
    ASSERT_TRUE(WaitUntil([&] {
        // Filtered tiles are hidden and not removed: the count stays 2 and the indexes stay valid,
        // so clearing the search can show them again.
        return screen->Tiles(kUsb).size() == 2 && screen->Tiles(kUsb)[0]->isHidden() &&
               !screen->Tiles(kUsb)[1]->isHidden();
    }));
    // The hidden tile takes no place: the shown one is first in its row.
    EXPECT_EQ(screen->Tiles(kUsb)[1]->x(), 0);
    EXPECT_EQ(screen->Tiles(kUsb)[1]->Title(), QStringLiteral("KG100"));
}

/// Records the clicks a tile hands to its screen.
class RecordingOwner : public ScanTiles::TTileOwner
{
public:
    // The tile asks for this at a click: with 1 the click goes by the kind of tile, with 2 it
    // selects the tile as a model.
    int TileScreenState() const override { return state; }
    void StopScan() override { calls << QStringLiteral("stop"); }
    void OpenFoundDevice(ScanTiles::TFrameDeviceImage*, int medium) override
    {
        // The medium is added to the word, so a click passed on for the wrong medium shows in the
        // comparison.
        calls << QStringLiteral("open%1").arg(medium);
    }
    void OpenConnectionEditor(int medium) override { calls << QStringLiteral("editor%1").arg(medium); }
    void ShowGroupMenu(ScanTiles::TFrameDeviceImage*) override { calls << QStringLiteral("menu"); }
    void SelectTile(ScanTiles::TFrameDeviceImage*) override { calls << QStringLiteral("select"); }
    int state = 1;
    QStringList calls;
};

struct TClickCase
{
    const char* name;
    int medium;
    // On medium 3 a tag of 0 marks the plus tile, while on media 0 and 1 it is an ordinary device.
    int tag;
    bool colour;
    // Empty for a device; "1" in the row of a saved network, which may be opened although its
    // picture is grey.
    const char* kind;
    Qt::MouseButton button;
    int state;
    // The expected calls in their order, joined by commas; empty when the click must have no
    // effect.
    const char* calls;
};

void PrintTo(const TClickCase& row, std::ostream* out) { *out << row.name; }

// In state 1 each left click stops the scan before anything is opened, so "stop" comes first. The
// two grey rows of medium 2 differ in their kind: without one the click ends after the stop, with
// "1" it goes on to open. A right click shows the menu without stopping the scan and does nothing
// on USB.
const TClickCase kClickCases[] = {
    {"FoundDeviceOpens", 0, 0, true, "", Qt::LeftButton, 1, "stop,open0"},
    {"PlusTileOfRs485OpensTheEditor", 3, 0, false, "", Qt::LeftButton, 1, "stop,editor3"},
    {"TagZeroOfBluetoothIsADevice", 1, 0, true, "", Qt::LeftButton, 1, "stop,open1"},
    {"GreyRememberedDeviceOnlyStops", 2, 2, false, "", Qt::LeftButton, 1, "stop"},
    {"SavedNetworkOpensThoughGrey", 2, 1, false, "1", Qt::LeftButton, 1, "stop,open2"},
    {"RightClickOnUsbDoesNothing", 0, 1, true, "", Qt::RightButton, 1, ""},
    {"RightClickOnTcpShowsTheGroupMenu", 2, 1, true, "", Qt::RightButton, 1, "menu"},
    {"ModelSelectionSelects", 0, 1, true, "", Qt::LeftButton, 2, "select"},
};

class TileClickTest : public ::testing::TestWithParam<TClickCase>
{
};

TEST_P(TileClickTest, ClickGoesToTheOwnerByStateAndKind)
{
    // Declared before the tile, so that it is destroyed after it and the tile's pointer to its
    // owner stays valid throughout.
    RecordingOwner owner;
    owner.state = GetParam().state;
    ScanTiles::TFrameDeviceImage tile(nullptr, GetParam().medium);
    tile.SetOwnerScreen(&owner);
    tile.SetTag(GetParam().tag);
    tile.SetPicture(GetParam().colour ? QStringLiteral("kc480.png") : QStringLiteral("KC480_gray.png"),
                    GetParam().colour);
    tile.connectionKind = QString::fromLatin1(GetParam().kind);
    // The tile has no parent here, so it is shown by itself before it receives the click.
    tile.show();
    QTest::mousePress(tile.btnImage, GetParam().button);
    // Comparing the whole joined text checks the calls, their order and that no further call was
    // made.
    EXPECT_EQ(owner.calls.join(u','), QString::fromLatin1(GetParam().calls));
}

INSTANTIATE_TEST_SUITE_P(Clicks, TileClickTest, ::testing::ValuesIn(kClickCases),
                         [](const auto& row) { return std::string(row.param.name); });
