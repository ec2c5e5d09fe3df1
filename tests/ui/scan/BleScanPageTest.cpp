// The Bluetooth LE page against the simulated link: a device of the shipped Bluetooth LE model
// advertising on it is discovered, shown as a tile and opened over the link onto a configuration that
// shows what devsim, answering behind the device's channel, holds; without an
// adapter, or when Bluetooth stays off, the page says so, the search ends and the nothing-found message
// comes once per screen; a stop in the middle of the search neither hangs nor leaves the busy cursor.

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTabBar>

#include <gtest/gtest.h>

#include "ScanScreenFixture.h"
#include "comm/BleOperations.h"
#include "comm/BleSimulatedLink.h"
#include "comm/CModBusBLE.h"
#include "logic/CComposedRegisters.h"
#include "logic/COptionLists.h"
#include "logic/CRegisterLookup.h"
#include "logic/CValueToText.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "services/CTranslationController.h"
#include "support/DialogAnswer.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/pages/CRegisterRows.h"
#include "ui/pages/TFrameListConfiguration.h"
#include "ui/pages/TFrameRegisterList.h"
#include "ui/pages/TFrameResourcesConfiguration.h"

using TestSupport::AnswerNextDialog;
using TestSupport::Inspect;
using TestSupport::Press;

namespace {
constexpr int kBle = TFrameDeviceScanScreen::kBle;
// The device identifier expected both in the description matched by the search and in the device
// that is current after the tile is opened.
constexpr uint16_t kBleModelIdentifier = 96;

QString Text(int number) { return CTranslationController::GetText(number); }

/// Every text a message shows (its labels and its message box), joined.
QString DialogText(QWidget* dialog)
{
    // findChildren searches the whole widget tree, so texts in nested panels are caught too.
    // Labels come first, then text boxes, one per line whatever their place on screen; check the
    // result with contains, not for equality.
    QStringList texts;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        texts << label->text();
    }
    for (const QPlainTextEdit* box : dialog->findChildren<QPlainTextEdit*>()) {
        texts << box->toPlainText();
    }
    return texts.join(QLatin1Char('\n'));
}

/// The program's catalogue of the shipped descriptions (devices with their interfaces), built once.
std::shared_ptr<Device> ShippedCatalogueDevice(const QString& productName)
{
    // The static is filled by the first call and reused by later ones. The descriptors folder must
    // be set before BuildCatalogue and is replaced once the list is taken, so the path used here
    // does not stay in force for code that runs afterwards.
    static const SharedList<Device> s_catalogue = [] {
        CDeviceDescriptionController::SetDescriptorsFolder(
            QStringLiteral(ORVALIS_FIXTURES_DIR "/../../data/descriptors"));
        CDescriptionsController::BuildCatalogue();
        SharedList<Device> devices = CDescriptionsController::GetDeviceList();
        CDeviceDescriptionController::SetDescriptorsFolder(QString());
        return devices;
    }();
    // Returns the catalogue's own entry, not a copy, so a change made through the pointer would
    // show in later lookups. An unknown name falls through to nullptr, which the caller has to
    // check before dereferencing. as_const keeps the loop from detaching the Qt container.
    for (const auto& device : std::as_const(*s_catalogue)) {
        if (device->GetAbout().GetProductName() == productName) {
            return device;
        }
    }
    return nullptr;
}

/// Reads every register of the current device over the open connection and builds its configuration
/// screen: each physical register holds the device's word, and each row of each page shows its value.
void ExpectConfigurationShowsTheDevice(const Device& device, const RegisterMap& words)
{
    namespace RL = CRegistersLogicController;
    // Cleared first, so that a value compared below comes from this read and not from something
    // left by the search or the opening.
    RL::ClearValues();
    TRegisterList all = MakeSharedList<RegisterIdentification>();
    for (const auto& reg : std::as_const(*device.GetDeviceRegisters().GetRegisters())) {
        all->append(std::make_shared<RegisterIdentification>(reg->GetInformation()->GetUniqueIdentifier()));
    }
    // A fatal assertion in a helper returns from the helper only. The calling test would carry on,
    // which does no harm while this call is its last statement.
    ASSERT_EQ(CCommunicationController::ReadRegisterList(all, 0, 65535, false), CCommunicationController::kResultOk);
    for (const auto& reg : std::as_const(*device.GetDeviceRegisters().GetRegisters())) {
        // The cast gives null for registers that are not physical. They have no word of their own
        // to compare, so they are only composed below.
        const auto physical = std::dynamic_pointer_cast<PhysicalInformation>(reg->GetInformation());
        if (physical) {
            // Holding returns an empty optional when it has no word for the address, so the
            // assertion must stay ahead of the dereference.
            const std::optional<uint16_t> word = words.Holding(physical->GetAddress());
            ASSERT_TRUE(word.has_value()) << physical->GetUniqueIdentifier().toStdString();
            // The cast compares bare 16-bit patterns: a read value of -1 would become 65535 and
            // match a word of 0xFFFF.
            EXPECT_EQ(static_cast<uint16_t>(RL::GetReadValue(physical->GetUniqueIdentifier())), *word)
                << physical->GetUniqueIdentifier().toStdString();
        }
        // Composition runs for physical and other registers alike. The whole list was read before
        // this loop began, so a value composed here does not depend on where its source registers
        // stand in the list.
        RL::ComposeValue(reg->GetInformation()->GetUniqueIdentifier());
    }

    TFrameConfigurationScreen configuration(nullptr, {}, false);
    configuration.LoadDevice();
    configuration.SetPageEventsEnabled(true);
    configuration.resize(1135, 600);
    configuration.show();
    // The wait keeps processing events, which lets the pages be built meanwhile. It returns as
    // soon as they are ready; 60000 ms is only the upper limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return configuration.AreListPagesBuilt(); }, 60000));
    // Counts the rows compared, so that the final check fails if no page or row was there to look
    // at.
    int rows = 0;
    configuration.SelectConfigPage(TFrameConfigurationScreen::kResourcesPage);
    TFrameScreenPager* pager = configuration.ResourcesPage();
    for (int k = 0; k < pager->listPages.size(); ++k) {
        // The index k addresses the pager's page, its tab button and its list page alike. Pages
        // with a hidden tab are skipped and their rows are not compared.
        if (!pager->Page(k).tabVisible) {
            continue;
        }
        // The tab is selected before its rows are read, as a user would do, so the comparison is
        // made on the page then current.
        configuration.tabPagerButtons->setCurrentIndex(k);
        TFrameListConfiguration* page = pager->listPages.at(k);
        for (int i = 0; i < page->RowCount(); ++i) {
            const TFrameRegisterList& row = *page->Row(i);
            SCOPED_TRACE(row.registerId.toStdString());
            ++rows;
            if (row.hasOptions) {
                // For an option row the display text is turned into a list index, and that one
                // index is checked twice. If it is 2, the combo box must stand on entry 2 and the
                // panel must show the translation of option 2.
                const int index = CRegisterRows::OptionIndexOfText(RL::GetDisplayText(row.registerId, false, true));
                EXPECT_EQ(row.cbbTeste->currentIndex(), index);
                EXPECT_EQ(row.pnlCbb->text(),
                          CTranslationController::Translate(RL::GetOptionList(row.registerId, true)->at(index)));
            } else {
                // The expected text goes through Translate as well, because the row shows the
                // translated form.
                EXPECT_EQ(row.edtValue->text(),
                          CTranslationController::Translate(RL::GetDisplayText(row.registerId, false, false)));
            }
        }
    }
    EXPECT_GT(rows, 0);
}

// Fixture for the Bluetooth LE page. A test adds devices to the link or changes its switches, then
// calls EnterBlePage, then waits with SearchEnded before it reads tiles and texts.
class BleScanPageTest : public ScanScreenFixture
{
protected:
    void SetUp() override
    {
        ScanScreenFixture::SetUp();
        // With the shipped texts, a check of a shown text cannot pass on an empty text.
        CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
        // The communication controller is reached statically and outlives the fixture object, so
        // its Bluetooth index and state are reset here; otherwise a test could start from what the
        // previous one left.
        CCommunicationController::ResetBluetoothDeviceIndex();
        CCommunicationController::ResetBluetoothState();
        // The host shares this link with the fixture, so devices added later through m_link are
        // seen by the search. It has to be in place before EnterBlePage creates the screen.
        host.bluetooth = m_link;
    }

    void TearDown() override
    {
        ScanScreenFixture::TearDown();
        CTranslationController::ClearTranslations();
        TestSupport::CancelDialogAnswers();
        (void)CCommunicationController::EnableBluetooth(nullptr, false);
        // Takes one override cursor off the stack, so a test that failed with the busy cursor set
        // does not pass it on. With an empty stack the call does nothing.
        QApplication::restoreOverrideCursor();
    }

    /// The shipped description of the Bluetooth LE model.
    Device BleModel() const
    {
        Device model;
        QString error;
        // EXPECT rather than ASSERT, because a fatal assertion contains a bare return and does not
        // compile in a function that returns a value. After a failure the test goes on with
        // whatever the model then holds.
        EXPECT_TRUE(DescriptionDevice::LoadDescription(SamplePath(QStringLiteral("Q40M12.kdd")), model, &error))
            << error.toStdString();
        return model;
    }

    /// A paired device of the maker's channel, answered by devsim serving `description`.
    void AddServedDevice(const QString& id, const QString& name, const Device& description)
    {
        DescriptionDevice::TOptions options;
        options.slaveAddress = 1;
        DescriptionDevice::TServedDevice served;
        QString error;
        // On failure this leaves only the helper: no simulator and no link device are added, and
        // the test then fails on its missing tile.
        ASSERT_TRUE(DescriptionDevice::Build(description, options, &served, &error)) << error.toStdString();
        simulators.push_back(std::make_unique<DeviceSimulator>(1));
        // The raw pointer stays valid when the vector grows, because the unique_ptr keeps the
        // simulator at a fixed heap address. The handler below captures it, so the simulator must
        // live as long as the link can still deliver requests.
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
        // Both conditions are needed: the worker may have stopped before the end handler has put
        // the sequence back to EnableComponent. They also hold after a finished search, so
        // following a restart this waits only if the click has already started the worker.
        return WaitUntil([&] {
            return !screen->IsWorkerRunning(kBle) &&
                   screen->BleSequence().GetState() == CBleDiscovery::EnableComponent;
        });
    }

    QLabel* PageLabel() const { return screen->lblStatus_ble; }

    // GoogleTest builds a new fixture object for each test, so the link starts without devices
    // from earlier tests and its counters are not carried over.
    std::shared_ptr<BleSimulatedLink> m_link = std::make_shared<BleSimulatedLink>();
};
} // namespace

TEST_F(BleScanPageTest, AdvertisedDeviceIsDiscoveredShownAsATileAndOpened)
{
    // The search can only match models in this list. Without this line the device is still
    // advertised but gets no tile, as the test without a matching description shows.
    descriptions->append(std::make_shared<Device>(BleModel()));
    AddServedDevice(QStringLiteral("C0:FF:EE:00:00:01"), QStringLiteral("Boiler room"), BleModel());
    EnterBlePage();

    ASSERT_TRUE(WaitUntil([&] { return screen->Tiles(kBle).size() == size_t{1}; }));
    ASSERT_TRUE(SearchEnded());
    // Taken as a reference only after the search has ended, when the worker no longer adds to the
    // list.
    const std::vector<DeviceBLE>& found = screen->FoundBleDevices();
    ASSERT_EQ(found.size(), size_t{1});
    EXPECT_EQ(found[0].DeviceName, QStringLiteral("Boiler room"));
    // The name in the found entry ends with a space and the tile title repeats it, while the
    // product name in the description has none. The difference is intended in these comparisons.
    EXPECT_EQ(found[0].ProductName, QStringLiteral("Q40M12 "));
    EXPECT_EQ(found[0].Description.GetAbout().GetProductName(), QStringLiteral("Q40M12"));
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

    // The search may already have sent requests to the simulator, so only a rise above this count
    // shows that opening the tile used the link.
    const int requestsBefore = static_cast<int>(simulators.front()->Requests().size());
    // Only a press is sent, without a release: the tile must open on the press alone.
    QTest::mousePress(tile->btnImage, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return host.configurationOpened == 1; }));
    EXPECT_FALSE(host.configurationOffline);
    EXPECT_GT(static_cast<int>(simulators.front()->Requests().size()), requestsBefore)
        << "the device was identified over the link";
    EXPECT_EQ(CCommunicationController::GetModBusBLE().GetIdentificationObject(0), QByteArray("Q40M12"));
    // A count of one covers search and opening together, so opening the tile must not discover the
    // services again.
    EXPECT_EQ(m_link->ServiceDiscoveryCount(), 1);
    EXPECT_EQ(CConfigurationController::GetCurrentDevice().GetIdentification().GetDeviceIdentifier(),
              kBleModelIdentifier);

    // What the main window does next: read the device over the same link and show its configuration.
    const std::shared_ptr<Device> catalogued = ShippedCatalogueDevice(QStringLiteral("Q40M12"));
    ASSERT_TRUE(catalogued);
    // Makes the catalogue entry, which carries the interfaces, the current device in place of the
    // one set by the opening; the configuration screen is built from it.
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(*catalogued), CConfigurationController::kConfigOk);
    ExpectConfigurationShowsTheDevice(*catalogued, simulators.front()->Registers());
}

TEST_F(BleScanPageTest, ThreeDevicesGiveThreeTilesInTheOrderTheyWereFound)
{
    descriptions->append(std::make_shared<Device>(BleModel()));
    const QStringList names = {QStringLiteral("Line 1"), QStringLiteral("Line 2"), QStringLiteral("Line 3")};
    // Gives distinct ids ending in 01, 02 and 03 for i = 0, 1 and 2. The order of adding is the
    // order the tiles are expected in.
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
    // Two discoveries prove that the link was searched again. A single tile and a single found
    // entry then show that the first results were dropped and not added to.
    EXPECT_EQ(m_link->DiscoveryCount(), 2);
    ASSERT_EQ(screen->Tiles(kBle).size(), size_t{1});
    EXPECT_EQ(screen->FoundBleDevices().size(), size_t{1});
    EXPECT_EQ(Tile(kBle, 0)->BottomText(), QStringLiteral("Boiler room"));
}

TEST_F(BleScanPageTest, DeviceNoDescriptionMatchesLeavesNoTileAndTheSearchEnds)
{
    // Only the catalogue's own models: none is the Bluetooth LE model.
    AddServedDevice(QStringLiteral("C0:FF:EE:00:00:01"), QStringLiteral("Boiler room"), BleModel());
    // Armed before the page is entered, because the message appears during the search and needs an
    // answer for the search to end.
    auto answer = AnswerNextDialog({Press(QStringLiteral("ButtonPositive"))});
    EnterBlePage();
    ASSERT_TRUE(SearchEnded());
    EXPECT_TRUE(screen->Tiles(kBle).empty());
    EXPECT_TRUE(answer->Found()) << "nothing was found";
}

// One row of the parameterised test: three switches for the host and the link, and the number of
// the text the page must show.
struct TUnavailableCase
{
    const char* name;
    bool hostCanEnable;
    bool adapterPresent;
    bool canSwitchOn;
    int pageText;
};

// GoogleTest finds this overload by argument lookup and prints the case name in failure reports
// instead of the raw bytes of the struct.
void PrintTo(const TUnavailableCase& c, std::ostream* os) { *os << c.name; }

// Adds only the parameter interface, since BleScanPageTest already derives from the GoogleTest
// base class; TestWithParam would bring that base in a second time.
class BleUnavailableTest : public BleScanPageTest, public ::testing::WithParamInterface<TUnavailableCase>
{
};

// Each row turns off exactly one switch, in the order host can enable, adapter present, can switch
// on. The first two must end in the same page text, the third in its own.
const TUnavailableCase kUnavailableCases[] = {
    {"NoAdapter", true, false, true, CBleDiscovery::kTextNoBluetooth},
    {"ComponentCannotBeEnabled", false, true, true, CBleDiscovery::kTextNoBluetooth},
    {"BluetoothStaysOff", true, true, false, CBleDiscovery::kTextCannotSwitchOn},
};

// The case name becomes the end of the test name, for example
// PageSaysSoAndTheNothingFoundMessageComesOnce/NoAdapter, so names must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, BleUnavailableTest, ::testing::ValuesIn(kUnavailableCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(BleUnavailableTest, PageSaysSoAndTheNothingFoundMessageComesOnce)
{
    const TUnavailableCase& c = GetParam();
    host.bluetoothCanEnable = c.hostCanEnable;
    m_link->SetAdapterPresent(c.adapterPresent);
    m_link->SetCanSwitchOn(c.canSwitchOn);
    QString message;
    // The text is read before the button is pressed, while the dialog is still open. The lambda
    // writes to the local message by reference, so that variable must outlive the answer.
    auto answer = AnswerNextDialog({Inspect([&](QWidget* dialog) { message = DialogText(dialog); }),
                                    Press(QStringLiteral("ButtonPositive"))});
    EnterBlePage();

    ASSERT_TRUE(SearchEnded());
    // Finished is asserted first, since the message is filled only once the inspection step has
    // run.
    ASSERT_TRUE(answer->Finished());
    EXPECT_TRUE(message.contains(Text(CBleDiscovery::kTextNothingFound))) << message.toStdString();
    EXPECT_TRUE(PageLabel()->isVisible());
    EXPECT_EQ(PageLabel()->text(), Text(c.pageText));
    EXPECT_EQ(screen->StatusText(), Text(CBleDiscovery::kTextFinished));
    EXPECT_TRUE(screen->tabPagerScan->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Zero shows that the sequence gave up before it asked the link to look for devices.
    EXPECT_EQ(m_link->DiscoveryCount(), 0);

    // A second search in the same screen ends the same way, without the message.
    screen->btnRestartClick();
    ASSERT_TRUE(WaitUntil([&] { return PageLabel()->isVisible(); }));
    ASSERT_TRUE(SearchEnded());
    EXPECT_EQ(PageLabel()->text(), Text(c.pageText));
    EXPECT_EQ(TestSupport::PendingDialogAnswers(), 0);
    // No answer is armed for the second search, so a repeated message would still be open here as
    // the active modal widget.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(BleScanPageTest, StopWhileWaitingForTheFirstDeviceEndsAtOnceAndRestoresTheCursor)
{
    // No device advertises: the search waits for the first one.
    EnterBlePage();
    // Waits until discovery has really begun, so the stop meets a worker that is waiting for a
    // device and not one still starting.
    ASSERT_TRUE(WaitUntil([&] { return m_link->DiscoveryCount() == 1; }));
    screen->StopScan();
    // Checked directly, without WaitUntil: StopScan must have ended the worker and run the end
    // handler by the time it returns.
    EXPECT_FALSE(screen->IsWorkerRunning(kBle));
    EXPECT_EQ(static_cast<int>(screen->BleSequence().GetState()),
              static_cast<int>(CBleDiscovery::EnableComponent))
        << "the end handler ran";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(screen->tabPagerScan->isEnabled());
    EXPECT_EQ(TestSupport::PendingDialogAnswers(), 0);
}
