// The RS485 and TCP/IP rounds over an address range where devices misbehave on the wire (late,
// chattering, two at one address, silent): every tile shows the device at its own address, and what the
// status line says after the round is stopped holds. Opening a remembered rack device whose address
// another model answers now says so.

#include <algorithm>
#include <map>
#include <set>

#include "ScanScreenFixture.h"
#include "services/CTranslationController.h"
#include "session/CModuleRack.h"
#include "support/DialogAnswer.h"
#include "support/ProgramTexts.h"

namespace {
constexpr int kTcp = TFrameDeviceScanScreen::kTcp;
constexpr int kRs485 = TFrameDeviceScanScreen::kRs485;

struct TLineCase
{
    const char* name;
    SimLink::Medium medium;
};
// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TLineCase& row, std::ostream* os) { *os << row.name; }

const TLineCase kLines[] = {{"Rs485Pty", SimLink::Medium::Pty},
                            {"RtuOverTcp", SimLink::Medium::RtuOverTcp},
                            {"ModbusTcp", SimLink::Medium::ModbusTcp}};

/// One model served at each address of a range, as the scan must show it.
struct TServed
{
    int address;
    const char* model;
};
} // namespace

class ScanRangeFixture : public ScanScreenFixture
{
protected:
    /// Every device added so far on one line of `medium`, as on one bus or behind one gateway.
    SimLink& StartLine(SimLink::Medium medium)
    {
        std::vector<DeviceSimulator*> devices;
        for (const auto& simulator : simulators) {
            devices.push_back(simulator.get());
        }
        QString error;
        links.push_back(SimLink::Start(devices, medium, 0, &error));
        EXPECT_TRUE(links.back()) << error.toStdString();
        return *links.back();
    }

    static int PageOf(SimLink::Medium medium) { return medium == SimLink::Medium::Pty ? kRs485 : kTcp; }

    /// Applies an address range of a saved network on the line's page and starts its round.
    void ScanRange(SimLink& line, SimLink::Medium medium, const QString& range)
    {
        MakeScreen();
        screen->SetActivePage(PageOf(medium));
        screen->StopScan();
        if (medium == SimLink::Medium::Pty) {
            DeviceRS485 network;
            network.ConnectionName = QStringLiteral("Line");
            network.COM = line.PtyPath();
            network.ModbusAddress = range;
            network.Baudrate = QStringLiteral("7");
            network.Parity = QStringLiteral("2");
            network.StopBits = QStringLiteral("0");
            network.Timeout = QString::number(kReplyTimeoutMs);
            network.ConnectionType = QStringLiteral("1");
            ASSERT_TRUE(screen->ApplyRs485Network(0, false, network));
            ASSERT_TRUE(screen->StartRs485Scan());
            return;
        }
        DeviceTCP network;
        network.ConnectionName = QStringLiteral("Line");
        network.Protocol = medium == SimLink::Medium::RtuOverTcp ? QStringLiteral("1") : QStringLiteral("0");
        network.IpUrl = QStringLiteral("127.0.0.1");
        network.Port = QString::number(line.Port());
        network.ModbusAddress = range;
        network.ConnectionType = QStringLiteral("1");
        network.Timeout = QString::number(kReplyTimeoutMs);
        ASSERT_TRUE(screen->ApplyTcpNetwork(0, false, network));
        ASSERT_TRUE(screen->StartTcpScan());
    }

    /// The device tiles of the page (the plus tile left out), as address and model.
    std::vector<std::pair<QString, QString>> DeviceTiles(int page) const
    {
        std::vector<std::pair<QString, QString>> shown;
        for (const auto* tile : screen->Tiles(page)) {
            if (!tile->IsPlusTile()) {
                shown.emplace_back(tile->ButtonText().trimmed(), tile->Title());
            }
        }
        return shown;
    }
};

// A late, chattering or doubled device shows at its own address with its own model, or not at all; a
// reply that comes late never makes a tile at the address asked after it, and the devices the line still
// lets through keep their tiles.
struct TMisbehaviourCase
{
    const char* name;
    SimLink::Medium medium;
    SimFaultPlan firstFault;   // of the KC480 at address 1
    bool secondAtFirstAddress; // a KG100 answers at address 1 as well
    std::vector<TServed> mustShow;
};

void PrintTo(const TMisbehaviourCase& row, std::ostream* os) { *os << row.name; }

class ScanRangeMisbehaviourTest : public ScanRangeFixture,
                                  public ::testing::WithParamInterface<TMisbehaviourCase>
{
};

const TMisbehaviourCase kMisbehaviours[] = {
    // Late by half a wait: the transport takes the reply in the next attempt's wait.
    {"LateOverRs485",
     SimLink::Medium::Pty,
     {SimFault::LateReply, -1, 450},
     false,
     {{1, "KC480"}, {2, "KG100"}, {3, "KC480"}}},
    {"LateOverRtuOverTcp",
     SimLink::Medium::RtuOverTcp,
     {SimFault::LateReply, -1, 450},
     false,
     {{1, "KC480"}, {2, "KG100"}, {3, "KC480"}}},
    {"LateOverModbusTcp",
     SimLink::Medium::ModbusTcp,
     {SimFault::LateReply, -1, 450},
     false,
     {{1, "KC480"}, {2, "KG100"}, {3, "KC480"}}},
    // Late by more than the three attempts' waits: its replies arrive while address 2 is asked.
    {"VeryLateOverRs485", SimLink::Medium::Pty, {SimFault::LateReply, -1, 1200}, false, {}},
    {"VeryLateOverRtuOverTcp", SimLink::Medium::RtuOverTcp, {SimFault::LateReply, -1, 1200}, false, {}},
    {"VeryLateOverModbusTcp", SimLink::Medium::ModbusTcp, {SimFault::LateReply, -1, 1200}, false, {}},
    {"ChatteringOverRs485", SimLink::Medium::Pty, {SimFault::Chatter, -1, 800}, false, {}},
    {"ChatteringOverRtuOverTcp", SimLink::Medium::RtuOverTcp, {SimFault::Chatter, -1, 800}, false, {}},
    // Two devices at one address: over RTU their replies collide into garbled frames.
    {"TwoAtOneAddressOverRs485", SimLink::Medium::Pty, {}, true, {{2, "KG100"}, {3, "KC480"}}},
    {"TwoAtOneAddressOverRtuOverTcp", SimLink::Medium::RtuOverTcp, {}, true, {{2, "KG100"}, {3, "KC480"}}},
};

TEST_P(ScanRangeMisbehaviourTest, EveryTileShowsTheDeviceAtItsOwnAddress)
{
    const TMisbehaviourCase& row = GetParam();
    Add(kc480, 1).SetFault(row.firstFault);
    if (row.secondAtFirstAddress) {
        Add(kg100, 1);
    }
    Add(kg100, 2);
    Add(kc480, 3);
    SimLink& line = StartLine(row.medium);
    ASSERT_NO_FATAL_FAILURE(ScanRange(line, row.medium, QStringLiteral("1-4")));
    const int page = PageOf(row.medium);
    ASSERT_TRUE(WaitUntil([&] { return !screen->IsWorkerRunning(page); }, 3 * kWaitMs));

    const std::map<QString, QString> served = {{QStringLiteral("1"), QStringLiteral("KC480")},
                                               {QStringLiteral("2"), QStringLiteral("KG100")},
                                               {QStringLiteral("3"), QStringLiteral("KC480")}};
    const auto shown = DeviceTiles(page);
    for (const auto& [address, model] : shown) {
        const auto at = served.find(address);
        ASSERT_NE(at, served.end()) << "a tile at address " << address.toStdString();
        EXPECT_EQ(model, at->second) << "at address " << address.toStdString();
        if (row.secondAtFirstAddress) {
            EXPECT_NE(address, QStringLiteral("1")) << "a tile from garbled frames";
        }
    }
    for (const TServed& device : row.mustShow) {
        const std::pair<QString, QString> tile{QString::number(device.address),
                                               QString::fromLatin1(device.model)};
        EXPECT_NE(std::find(shown.begin(), shown.end(), tile), shown.end())
            << device.model << " at " << device.address << " has no tile";
    }
    std::set<QString> addresses;
    for (const auto& entry : shown) {
        EXPECT_TRUE(addresses.insert(entry.first).second) << "two tiles at " << entry.first.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, ScanRangeMisbehaviourTest, ::testing::ValuesIn(kMisbehaviours),
                         [](const auto& row) { return std::string(row.param.name); });

// A round stopped while it waits on a silent address (a tile opened, the screen left) no longer runs:
// the status line does not go on saying that this address is being asked.
class ScanRangeStoppedTest : public ScanRangeFixture, public ::testing::WithParamInterface<TLineCase>
{
};

TEST_P(ScanRangeStoppedTest, TheStatusLineNoLongerNamesTheAddressThatWasAsked)
{
    const TestSupport::ProgramTexts english;
    Add(kc480, 1);
    SimLink& line = StartLine(GetParam().medium);
    ASSERT_NO_FATAL_FAILURE(ScanRange(line, GetParam().medium, QStringLiteral("1-5")));
    const int page = PageOf(GetParam().medium);
    ASSERT_TRUE(WaitUntil([&] { return screen->StatusText().endsWith(QStringLiteral("Modbus address: 3")); }))
        << screen->StatusText().toStdString();

    screen->StopScan();
    EXPECT_FALSE(screen->IsWorkerRunning(page));
    EXPECT_FALSE(screen->StatusText().contains(QStringLiteral("Modbus address")))
        << screen->StatusText().toStdString();
    EXPECT_EQ(DeviceTiles(page), (std::vector<std::pair<QString, QString>>{{"1", "KC480"}}));
}

INSTANTIATE_TEST_SUITE_P(Lines, ScanRangeStoppedTest, ::testing::ValuesIn(kLines),
                         [](const auto& row) { return std::string(row.param.name); });

// A remembered rack device whose address another model answers now: its slots are read first, and
// since the other model has none that read fails; the user is told another device answers there, not
// that the device could not be reached. A rack device that answers and reads opens; one that answers its
// identification but not its slot read is told as not reached.
struct TRackTileCase
{
    const char* name;
    SimLink::Medium medium;
    bool otherModelAnswers; // a KC480 answers where the KR800 was remembered
    bool slotsRefused;      // the KR800 refuses the read of its slots
    int notice;             // the text told, 0 when the device opens
};

void PrintTo(const TRackTileCase& row, std::ostream* os) { *os << row.name; }

const TRackTileCase kRackTileCases[] = {
    {"TheRackDeviceOpens", SimLink::Medium::ModbusTcp, false, false, 0},
    {"AnotherModelIsToldOverModbusTcp", SimLink::Medium::ModbusTcp, true, false, 3682},
    {"AnotherModelIsToldOverRtuOverTcp", SimLink::Medium::RtuOverTcp, true, false, 3682},
    {"SlotsNotReadAreToldAsNotReached", SimLink::Medium::ModbusTcp, false, true, 249},
};

class ScanScreenRackTileTest : public ScanRangeFixture, public ::testing::WithParamInterface<TRackTileCase>
{
protected:
    void SetUp() override
    {
        ScanRangeFixture::SetUp();
        QString error;
        for (const char* name : {"KR800.kdd", "KM4AI.kdd", "KM4RO.kdd"}) {
            Device description;
            ASSERT_TRUE(DescriptionDevice::LoadDescription(SamplePath(QString::fromLatin1(name)), description,
                                                           &error))
                << error.toStdString();
            m_catalogue->append(std::make_shared<Device>(description));
        }
        kr800 = *m_catalogue->front();
        descriptions->append(std::make_shared<Device>(kr800));
        // The window's module steps, on the wire: the rack of the device and its slots read from it.
        host.loadModules = [this](const Device& device) {
            return CModuleRack::LoadCompatibleModules(device, m_catalogue, m_rack, m_modules, {});
        };
        host.readModules = [this](Device* device) {
            return host.deviceWorker.Result(
                [&] { return CModuleRack::ReadExternalModules(*device, m_modules, m_rack, {}); });
        };
    }

    Device kr800;

private:
    SharedList<Device> m_catalogue = MakeSharedList<Device>();
    CSlots m_rack;
    TModuleMap m_modules;
};

TEST_P(ScanScreenRackTileTest, OpeningTellsWhatAnswersAtTheRememberedAddress)
{
    const TestSupport::ProgramTexts english;
    const TRackTileCase& row = GetParam();
    DeviceSimulator& device = Add(row.otherModelAnswers ? kc480 : kr800, 4);
    if (row.slotsRefused) {
        device.RefuseReads({CModuleRack::kSlotBaseAddress,
                            CModuleRack::kSlotBaseAddress + 16 * CModuleRack::kSlotStride, 2});
    }
    SimLink& line = StartLine(row.medium);
    MakeScreen();
    DeviceTCP record;
    record.ConnectionName = QStringLiteral("Bench");
    record.Protocol = row.medium == SimLink::Medium::RtuOverTcp ? QStringLiteral("1") : QStringLiteral("0");
    record.IpUrl = QStringLiteral("127.0.0.1");
    record.Port = QString::number(line.Port());
    record.ModbusAddress = QStringLiteral("4");
    record.Timeout = QString::number(kReplyTimeoutMs);
    record.DeviceID = QString::number(kr800.GetIdentification().GetDeviceIdentifier());
    record.DeviceName = kr800.GetAbout().GetProductName();
    record.Device = kr800;
    ASSERT_EQ(CFilesController::AddTCPDevice(record, screen->TcpDevicesPath()), 0);
    screen->SetActivePage(kTcp);
    ASSERT_TRUE(WaitUntil([&] { return screen->Tiles(kTcp).size() == size_t{2}; }));

    QString shown;
    const auto notice =
        TestSupport::AnswerNextDialog({TestSupport::ReadMessage(&shown), TestSupport::Accept()});
    QTest::mousePress(screen->Tiles(kTcp)[1]->btnImage, Qt::LeftButton);
    if (row.notice == 0) {
        EXPECT_EQ(host.configurationOpened, 1);
        EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
        return;
    }
    EXPECT_TRUE(notice->Finished());
    EXPECT_EQ(shown.toStdString(),
              CTranslationController::GetText(row.notice).arg(QStringLiteral("KR800")).toStdString());
    EXPECT_EQ(host.configurationOpened, 0);
    EXPECT_FALSE(host.overlayShown);
    EXPECT_TRUE(screen->tabPagerScan->isEnabled());
    EXPECT_TRUE(device.Writes().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Models, ScanScreenRackTileTest, ::testing::ValuesIn(kRackTileCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A change of page while the round waits on a silent device gives that request up at once (one attempt
// sent, not all three, so the page does not wait through their time-outs), and the request given up is
// not taken for the device's silence.
class ScanPageChangeTest : public ScanRangeFixture, public ::testing::WithParamInterface<TLineCase>
{
};

TEST_P(ScanPageChangeTest, GivesUpTheRequestOfASilentDeviceAtOnce)
{
    DeviceSimulator& silent = Add(kc480, 2);
    silent.SetFault({SimFault::NoReply, -1, 0});
    SimLink& line = StartLine(GetParam().medium);
    ASSERT_NO_FATAL_FAILURE(ScanRange(line, GetParam().medium, QStringLiteral("2-3")));
    ASSERT_TRUE(WaitUntil([&] { return silent.RequestCount() >= 1; }));

    screen->SetActivePage(TFrameDeviceScanScreen::kUsb);
    EXPECT_EQ(silent.RequestCount(), 1);
    EXPECT_FALSE(screen->IsWorkerRunning(PageOf(GetParam().medium)));
    EXPECT_TRUE(screen->IsWorkerRunning(TFrameDeviceScanScreen::kUsb));
}

INSTANTIATE_TEST_SUITE_P(Lines, ScanPageChangeTest, ::testing::ValuesIn(kLines),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ScanRangeFixture, ARememberedDeviceWhoseRequestAPageChangeGaveUpIsAskedAgainOnReturn)
{
    DeviceSimulator& device = Add(kc480, 5);
    device.SetFault({SimFault::NoReply, -1, 0});
    SimLink& line = StartLine(SimLink::Medium::Pty);
    MakeScreen();
    DeviceRS485 remembered;
    remembered.DeviceID = QStringLiteral("480");
    remembered.ConnectionName = QStringLiteral("Line A");
    remembered.COM = line.PtyPath();
    remembered.ModbusAddress = QStringLiteral("5");
    remembered.Baudrate = QStringLiteral("7");
    remembered.Parity = QStringLiteral("2");
    remembered.StopBits = QStringLiteral("0");
    remembered.DeviceName = QStringLiteral("KC480");
    remembered.Device = kc480;
    ASSERT_EQ(CFilesController::AddRS485Device(remembered, screen->Rs485DevicesPath()), 0);
    screen->SetActivePage(kRs485);
    ASSERT_TRUE(WaitUntil([&] { return device.RequestCount() >= 1; }));

    screen->SetActivePage(TFrameDeviceScanScreen::kUsb);
    device.SetFault({});
    screen->SetActivePage(kRs485);
    ASSERT_TRUE(WaitUntil(
        [&] { return screen->Rs485ViewList().size() == 1 && screen->Tiles(kRs485).size() == 2; }));
    EXPECT_TRUE(screen->Rs485ViewList().front().Found);
    EXPECT_EQ(DeviceTiles(kRs485), (std::vector<std::pair<QString, QString>>{{"5", "KC480"}}));
}
