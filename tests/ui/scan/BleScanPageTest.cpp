// The Bluetooth LE page against the simulated link: a device advertising on it is discovered, shown as
// a tile and opened over the link, with devsim answering behind the device's channel; without an
// adapter, or when Bluetooth stays off, the page says so, the search ends and the nothing-found message
// comes once per screen; a stop in the middle of the search neither hangs nor leaves the busy cursor.

#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

#include "ScanScreenFixture.h"
#include "comm/BleOperations.h"
#include "comm/BleSimulatedLink.h"
#include "comm/CModBusBLE.h"
#include "services/CTranslationController.h"
#include "support/DialogAnswer.h"

using TestSupport::AnswerNextDialog;
using TestSupport::Inspect;
using TestSupport::Press;

namespace {
constexpr int kBle = TFrameDeviceScanScreen::kBle;
constexpr uint16_t kBleModelIdentifier = 96;

QString Text(int number) { return CTranslationController::GetText(number); }

/// Every message box's text, joined.
QString DialogText(QWidget* dialog)
{
    QStringList texts;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        texts << label->text();
    }
    return texts.join(QLatin1Char('\n'));
}

class BleScanPageTest : public ScanScreenFixture
{
protected:
    void SetUp() override
    {
        ScanScreenFixture::SetUp();
        CCommunicationController::ResetBluetoothDeviceIndex();
        CCommunicationController::ResetBluetoothState();
        host.bluetooth = m_link;
    }

    void TearDown() override
    {
        ScanScreenFixture::TearDown();
        TestSupport::CancelDialogAnswers();
        (void)CCommunicationController::EnableBluetooth(nullptr, false);
        QApplication::restoreOverrideCursor();
    }

    /// A description of the Bluetooth LE model (its identifier is all the match looks at).
    Device BleModel() const
    {
        Device model = kc480;
        const DeviceIdentification identity = kc480.GetIdentification();
        model.SetIdentification(kBleModelIdentifier, identity.GetFirmwareVersion(),
                                identity.GetHardwareVersion(), identity.GetVersion(), identity.GetUrlId());
        return model;
    }

    /// A paired device of the maker's channel, answered by devsim serving `description`.
    void AddServedDevice(const QString& id, const QString& name, const Device& description)
    {
        DescriptionDevice::TOptions options;
        options.slaveAddress = 1;
        DescriptionDevice::TServedDevice served;
        QString error;
        ASSERT_TRUE(DescriptionDevice::Build(description, options, &served, &error)) << error.toStdString();
        simulators.push_back(std::make_unique<DeviceSimulator>(1));
        DeviceSimulator* simulator = simulators.back().get();
        DescriptionDevice::Serve(*simulator, served);
        m_link->AddDevice(BleSimulatedLink::ModbusDevice(
            id, name, BleSimulatedLink::RtuSlave([simulator](const QByteArray& request) {
                return simulator->HandleRtuFrame(request).bytes;
            })));
    }

    /// Shows the Bluetooth LE page, which starts its search.
    void EnterBlePage()
    {
        MakeScreen();
        screen->SetActivePage(kBle);
    }

    /// The worker has ended and its end handler has run.
    bool SearchEnded()
    {
        return WaitUntil([&] {
            return !screen->IsWorkerRunning(kBle) &&
                   screen->BleSequence().GetState() == CBleDiscovery::EnableComponent;
        });
    }

    QLabel* PageLabel() const { return screen->lblStatus_ble; }

    std::shared_ptr<BleSimulatedLink> m_link = std::make_shared<BleSimulatedLink>();
};
} // namespace

TEST_F(BleScanPageTest, AdvertisedDeviceIsDiscoveredShownAsATileAndOpened)
{
    descriptions->append(std::make_shared<Device>(BleModel()));
    AddServedDevice(QStringLiteral("C0:FF:EE:00:00:01"), QStringLiteral("Boiler room"), BleModel());
    EnterBlePage();

    ASSERT_TRUE(WaitUntil([&] { return screen->Tiles(kBle).size() == size_t{1}; }));
    ASSERT_TRUE(SearchEnded());
    const std::vector<DeviceBLE>& found = screen->FoundBleDevices();
    ASSERT_EQ(found.size(), size_t{1});
    EXPECT_EQ(found[0].DeviceName, QStringLiteral("Boiler room"));
    EXPECT_EQ(found[0].ProductName, QStringLiteral("Q40M12 "));
    EXPECT_EQ(found[0].Description.GetIdentification().GetDeviceIdentifier(), kBleModelIdentifier);
    EXPECT_EQ(found[0].Parameters.ProtocolType, CCommunicationController::kProtocolBle);
    ScanTiles::TFrameDeviceImage* tile = Tile(kBle, 0);
    EXPECT_EQ(tile->Title(), QStringLiteral("Q40M12 "));
    EXPECT_EQ(tile->BottomText(), QStringLiteral("Boiler room"));
    EXPECT_TRUE(tile->isVisible());
    EXPECT_FALSE(PageLabel()->isVisible());
    EXPECT_EQ(screen->StatusText(), Text(CBleDiscovery::kTextFinished));
    EXPECT_TRUE(screen->BleSequence().Matched());
    EXPECT_TRUE(screen->tabPagerScan->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(host.LogLines().contains(QStringLiteral("Dispositivos encontrados: 1")));

    const int requestsBefore = static_cast<int>(simulators.front()->Requests().size());
    QTest::mousePress(tile->btnImage, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return host.configurationOpened == 1; }));
    EXPECT_FALSE(host.configurationOffline);
    EXPECT_GT(static_cast<int>(simulators.front()->Requests().size()), requestsBefore)
        << "the device was identified over the link";
    EXPECT_EQ(CCommunicationController::GetModBusBLE().GetIdentificationObject(0), QByteArray("KC480"));
    EXPECT_EQ(m_link->ServiceDiscoveryCount(), 1);
    EXPECT_EQ(CConfigurationController::GetCurrentDevice().GetIdentification().GetDeviceIdentifier(),
              kBleModelIdentifier);
}

TEST_F(BleScanPageTest, ThreeDevicesGiveThreeTilesInTheOrderTheyWereFound)
{
    descriptions->append(std::make_shared<Device>(BleModel()));
    const QStringList names = {QStringLiteral("Line 1"), QStringLiteral("Line 2"), QStringLiteral("Line 3")};
    for (int i = 0; i < names.size(); ++i) {
        AddServedDevice(QStringLiteral("C0:FF:EE:00:00:0%1").arg(i + 1), names[i], BleModel());
    }
    EnterBlePage();

    ASSERT_TRUE(SearchEnded());
    ASSERT_EQ(screen->Tiles(kBle).size(), size_t{3});
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(Tile(kBle, i)->BottomText(), names[i]);
    }
    EXPECT_EQ(TestSupport::PendingDialogAnswers(), 0);
}

TEST_F(BleScanPageTest, RestartClearsTheTilesAndWalksTheDevicesAgain)
{
    descriptions->append(std::make_shared<Device>(BleModel()));
    AddServedDevice(QStringLiteral("C0:FF:EE:00:00:01"), QStringLiteral("Boiler room"), BleModel());
    EnterBlePage();
    ASSERT_TRUE(SearchEnded());
    ASSERT_EQ(screen->Tiles(kBle).size(), size_t{1});

    screen->btnRestartClick();
    ASSERT_TRUE(SearchEnded());
    EXPECT_EQ(m_link->DiscoveryCount(), 2);
    ASSERT_EQ(screen->Tiles(kBle).size(), size_t{1});
    EXPECT_EQ(screen->FoundBleDevices().size(), size_t{1});
    EXPECT_EQ(Tile(kBle, 0)->BottomText(), QStringLiteral("Boiler room"));
}

TEST_F(BleScanPageTest, DeviceNoDescriptionMatchesLeavesNoTileAndTheSearchEnds)
{
    // Only the catalogue's own models: none is the Bluetooth LE model.
    AddServedDevice(QStringLiteral("C0:FF:EE:00:00:01"), QStringLiteral("Boiler room"), BleModel());
    auto answer = AnswerNextDialog({Press(QStringLiteral("ButtonPositive"))});
    EnterBlePage();
    ASSERT_TRUE(SearchEnded());
    EXPECT_TRUE(screen->Tiles(kBle).empty());
    EXPECT_TRUE(answer->Found()) << "nothing was found";
}

struct TUnavailableCase
{
    const char* name;
    bool hostCanEnable;
    bool adapterPresent;
    bool canSwitchOn;
    int pageText;
};

void PrintTo(const TUnavailableCase& c, std::ostream* os) { *os << c.name; }

class BleUnavailableTest : public BleScanPageTest, public ::testing::WithParamInterface<TUnavailableCase>
{
};

const TUnavailableCase kUnavailableCases[] = {
    {"NoAdapter", true, false, true, CBleDiscovery::kTextNoBluetooth},
    {"ComponentCannotBeEnabled", false, true, true, CBleDiscovery::kTextNoBluetooth},
    {"BluetoothStaysOff", true, true, false, CBleDiscovery::kTextCannotSwitchOn},
};

INSTANTIATE_TEST_SUITE_P(Cases, BleUnavailableTest, ::testing::ValuesIn(kUnavailableCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(BleUnavailableTest, PageSaysSoAndTheNothingFoundMessageComesOnce)
{
    const TUnavailableCase& c = GetParam();
    host.bluetoothCanEnable = c.hostCanEnable;
    m_link->SetAdapterPresent(c.adapterPresent);
    m_link->SetCanSwitchOn(c.canSwitchOn);
    QString message;
    auto answer = AnswerNextDialog({Inspect([&](QWidget* dialog) { message = DialogText(dialog); }),
                                    Press(QStringLiteral("ButtonPositive"))});
    EnterBlePage();

    ASSERT_TRUE(SearchEnded());
    ASSERT_TRUE(answer->Finished());
    EXPECT_TRUE(message.contains(Text(CBleDiscovery::kTextNothingFound))) << message.toStdString();
    EXPECT_TRUE(PageLabel()->isVisible());
    EXPECT_EQ(PageLabel()->text(), Text(c.pageText));
    EXPECT_EQ(screen->StatusText(), Text(CBleDiscovery::kTextFinished));
    EXPECT_TRUE(screen->tabPagerScan->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(m_link->DiscoveryCount(), 0);

    // A second search in the same screen ends the same way, without the message.
    screen->btnRestartClick();
    ASSERT_TRUE(WaitUntil([&] { return PageLabel()->isVisible(); }));
    ASSERT_TRUE(SearchEnded());
    EXPECT_EQ(PageLabel()->text(), Text(c.pageText));
    EXPECT_EQ(TestSupport::PendingDialogAnswers(), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(BleScanPageTest, StopWhileWaitingForTheFirstDeviceEndsAtOnceAndRestoresTheCursor)
{
    // No device advertises: the search waits for the first one.
    EnterBlePage();
    ASSERT_TRUE(WaitUntil([&] { return m_link->DiscoveryCount() == 1; }));
    screen->StopScan();
    EXPECT_FALSE(screen->IsWorkerRunning(kBle));
    EXPECT_EQ(static_cast<int>(screen->BleSequence().GetState()),
              static_cast<int>(CBleDiscovery::EnableComponent))
        << "the end handler ran";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(screen->tabPagerScan->isEnabled());
    EXPECT_EQ(TestSupport::PendingDialogAnswers(), 0);
}
