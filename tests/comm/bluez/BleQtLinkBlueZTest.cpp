// The Qt link's discovery through Qt Bluetooth's own BlueZ backend, against a simulated BlueZ that
// this test program takes as its system bus. The simulation starts once, before anything opens the
// system bus (a process keeps its first one); each test adds devices of its own.

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "SimulatedBlueZ.h"
#include "comm/BleOperations.h"
#include "comm/BleQtLink.h"
#include "comm/CModBusBLE.h"

namespace {
using CommTest::SimulatedBlueZ;

constexpr int kWaitMs = 20000;
// Long enough that a discovery never ends while a test waits on it.
constexpr int kLongDiscoveryMs = 60000;

/// The advertisements a link reported, gathered from the link's thread.
class AdvertisementLog
{
public:
    void Attach(BleLink& link)
    {
        link.SetAdvertisementHandler([this](const BleAdvertisement& advertisement) {
            std::lock_guard lock(m_mutex);
            m_seen.append(advertisement);
        });
    }

    /// The latest advertisement of the device, if any.
    std::optional<BleAdvertisement> Latest(const QString& deviceId) const
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_seen.crbegin(); it != m_seen.crend(); ++it) {
            if (it->deviceId == deviceId) {
                return *it;
            }
        }
        return std::nullopt;
    }

    /// Waits until the device's latest advertisement satisfies the condition; that advertisement.
    template <typename TCondition>
    std::optional<BleAdvertisement> WaitFor(const QString& deviceId, TCondition condition) const
    {
        std::optional<BleAdvertisement> found;
        (void)QTest::qWaitFor(
            [&] {
                found = Latest(deviceId);
                return found.has_value() && condition(*found);
            },
            kWaitMs);
        return found.has_value() && condition(*found) ? found : std::nullopt;
    }

private:
    mutable std::mutex m_mutex;
    QList<BleAdvertisement> m_seen;
};

/// The simulated BlueZ of the whole program: started before the first test, ended with the
/// application object (also when the tests run repeatedly, the process keeps its first system bus).
class BlueZEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (s_bluez != nullptr) {
            return;
        }
        s_bluez = std::make_unique<SimulatedBlueZ>();
        qAddPostRoutine([] { s_bluez.reset(); });
        s_failure = s_bluez->Start();
        if (s_failure.isEmpty()) {
            // Qt Bluetooth and the link's BlueZ reader open the system bus on first use.
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", s_bluez->Address().toUtf8());
        }
    }

    static inline std::unique_ptr<SimulatedBlueZ> s_bluez;
    static inline QString s_failure = QStringLiteral("not started");
};

[[maybe_unused]] const ::testing::Environment* const kBlueZEnvironment =
    ::testing::AddGlobalTestEnvironment(new BlueZEnvironment);

class BleQtLinkBlueZTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString& failure = BlueZEnvironment::s_failure;
        if (SimulatedBlueZ::IsUnavailable(failure)) {
            GTEST_SKIP() << failure.toStdString();
        }
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        ASSERT_TRUE(Bluez().SetAdapterProperty(QStringLiteral("Powered"), true).isEmpty());
    }

    static SimulatedBlueZ& Bluez() { return *BlueZEnvironment::s_bluez; }
};

TEST_F(BleQtLinkBlueZTest, TheSimulatedAdapterServesAsGattClient)
{
    BleQtLink link;
    EXPECT_TRUE(link.SupportsGattClient());
    EXPECT_TRUE(link.EnableBluetooth());
    EXPECT_FALSE(link.IsPaired(QStringLiteral("AA:BB:CC:00:00:99")));
}

TEST_F(BleQtLinkBlueZTest, EnablingSwitchesTheAdapterOnSoThatDiscoveryStarts)
{
    ASSERT_TRUE(Bluez().SetAdapterProperty(QStringLiteral("Powered"), false).isEmpty());
    BleQtLink link;
    EXPECT_FALSE(link.DiscoverDevices(kLongDiscoveryMs)) << "discovery on an adapter that is off";

    EXPECT_TRUE(link.EnableBluetooth());
    EXPECT_TRUE(
        QTest::qWaitFor([] { return Bluez().AdapterProperty(QStringLiteral("Powered")).toBool(); }, kWaitMs));
    EXPECT_TRUE(link.DiscoverDevices(kLongDiscoveryMs));
}

/// A device as BlueZ holds it, and the advertisement the link must make of it.
struct TDiscoveryCase
{
    const char* label;
    const char* address;
    const char* name;              // BlueZ's Name: what the device calls itself
    const char* alias;             // BlueZ's Alias: what Qt reports as the device's name
    const char* completeLocalName; // advertising data entry 0x09; "" for none
    bool paired;
    const char* expectedLocalName; // what the advertisement carries as complete local name
};

void PrintTo(const TDiscoveryCase& entry, std::ostream* out) { *out << entry.label; }

const TDiscoveryCase kDiscoveryCases[] = {
    {"PairedMakerDevice", "AA:BB:CC:00:01:01", "P-2706;A", "Boiler room", kBleAdvertisedName, true,
     kBleAdvertisedName},
    {"UnpairedMakerDevice", "AA:BB:CC:00:01:02", "P-2706;B", "P-2706;B", kBleAdvertisedName, false,
     kBleAdvertisedName},
    // Without the entry from BlueZ, Qt's name (the alias) stands for the complete local name.
    {"OtherDeviceWithoutAdvertisedName", "AA:BB:CC:00:01:03", "Headset", "My headset", "", true,
     "My headset"},
};

class BleQtLinkBlueZDiscoveryTest : public BleQtLinkBlueZTest,
                                    public ::testing::WithParamInterface<TDiscoveryCase>
{
};

TEST_P(BleQtLinkBlueZDiscoveryTest, ReportsTheDeviceWithBlueZsNamesAndPairing)
{
    const TDiscoveryCase& entry = GetParam();
    const QString address = QLatin1String(entry.address);
    ASSERT_EQ(Bluez()
                  .AddDevice(address, QLatin1String(entry.name), QLatin1String(entry.alias),
                             QByteArray(entry.completeLocalName), entry.paired)
                  .toStdString(),
              "");
    AdvertisementLog log; // outlives the link, whose thread reports into it
    BleQtLink link;
    log.Attach(link);
    ASSERT_TRUE(link.EnableBluetooth());
    ASSERT_TRUE(link.DiscoverDevices(kLongDiscoveryMs));

    const std::optional<BleAdvertisement> advertisement =
        log.WaitFor(address, [](const BleAdvertisement&) { return true; });
    ASSERT_TRUE(advertisement.has_value()) << "the device was not reported";
    EXPECT_EQ(advertisement->deviceName, QLatin1String(entry.name));
    ASSERT_TRUE(advertisement->completeLocalName.has_value());
    EXPECT_EQ(*advertisement->completeLocalName, QByteArray(entry.expectedLocalName));
    EXPECT_EQ(advertisement->paired, entry.paired);
    EXPECT_EQ(link.IsPaired(address), entry.paired);
}

INSTANTIATE_TEST_SUITE_P(Devices, BleQtLinkBlueZDiscoveryTest, ::testing::ValuesIn(kDiscoveryCases),
                         [](const ::testing::TestParamInfo<TDiscoveryCase>& info) {
                             return std::string(info.param.label);
                         });

// BlueZ shows a device on its first advertisement and learns its name and advertising data from
// later ones; the link reports the device again with them once Qt sees it change.
TEST_F(BleQtLinkBlueZTest, DeviceAppearingDuringDiscoveryIsReportedAgainWithWhatBlueZLearnsLater)
{
    const QString address = QStringLiteral("AA:BB:CC:00:02:01");
    Bluez().RemoveDevice(address);
    AdvertisementLog log; // outlives the link, whose thread reports into it
    BleQtLink link;
    log.Attach(link);
    ASSERT_TRUE(link.EnableBluetooth());
    ASSERT_TRUE(link.DiscoverDevices(kLongDiscoveryMs));

    ASSERT_EQ(Bluez().AddBareDevice(address, QStringLiteral("Pump")).toStdString(), "");
    const std::optional<BleAdvertisement> first =
        log.WaitFor(address, [](const BleAdvertisement&) { return true; });
    ASSERT_TRUE(first.has_value()) << "the device added during the discovery was not reported";
    EXPECT_EQ(first->deviceName, QStringLiteral("Pump"));
    EXPECT_EQ(first->completeLocalName, QByteArray("Pump"));
    EXPECT_FALSE(first->paired);

    const QList<std::pair<QString, QVariant>> learned = {
        {QStringLiteral("Name"), QStringLiteral("P-2706;C")},
        {QStringLiteral("AdvertisingData"),
         QVariant::fromValue(SimulatedBlueZ::AdvertisingData(QByteArray(kBleAdvertisedName)))},
        {QStringLiteral("Paired"), true},
        // A new advertisement changes the signal strength, which Qt reports as an update.
        {QStringLiteral("RSSI"), QVariant::fromValue<qint16>(-50)}};
    for (const auto& [property, value] : learned) {
        ASSERT_EQ(Bluez().SetDeviceProperty(address, property, value).toStdString(), "")
            << property.toStdString();
    }
    const std::optional<BleAdvertisement> updated = log.WaitFor(address, [](const BleAdvertisement& ad) {
        return ad.deviceName == QLatin1String("P-2706;C") && ad.paired &&
               ad.completeLocalName == QByteArray(kBleAdvertisedName);
    });
    EXPECT_TRUE(updated.has_value()) << "no report with the names and pairing BlueZ learned";
}

// The transport keeps the maker's paired devices only; the scan lists them by their own names.
TEST_F(BleQtLinkBlueZTest, BluetoothScanKeepsThePairedMakerDevice)
{
    const QString kept = QStringLiteral("AA:BB:CC:00:03:01");
    const QString unpaired = QStringLiteral("AA:BB:CC:00:03:02");
    const QString other = QStringLiteral("AA:BB:CC:00:03:03");
    ASSERT_EQ(Bluez()
                  .AddDevice(kept, QStringLiteral("P-3100;Scan"), QStringLiteral("Scan"),
                             QByteArray(kBleAdvertisedName), true)
                  .toStdString(),
              "");
    ASSERT_TRUE(Bluez()
                    .AddDevice(unpaired, QStringLiteral("P-3100;Unpaired"), QStringLiteral("Unpaired"),
                               QByteArray(kBleAdvertisedName), false)
                    .isEmpty());
    ASSERT_TRUE(Bluez()
                    .AddDevice(other, QStringLiteral("P-3100;Other"), QStringLiteral("Other"),
                               QByteArray("Other"), true)
                    .isEmpty());

    const auto link = std::make_shared<BleQtLink>();
    ASSERT_TRUE(CCommunicationController::EnableBluetooth(link, true));
    ASSERT_TRUE(CCommunicationController::StartBluetoothScan());
    const auto entryNamed = [](const QString& name) {
        const QStringList entries = CCommunicationController::GetModBusBLE().GetFoundEntries();
        return std::any_of(entries.cbegin(), entries.cend(),
                           [&](const QString& entry) { return entry.startsWith(name + QLatin1Char('=')); });
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return entryNamed(QStringLiteral("P-3100;Scan")); }, kWaitMs))
        << CCommunicationController::GetModBusBLE().GetFoundEntries().join(u',').toStdString();
    EXPECT_FALSE(entryNamed(QStringLiteral("P-3100;Unpaired")));
    EXPECT_FALSE(entryNamed(QStringLiteral("P-3100;Other")));
    (void)CCommunicationController::EnableBluetooth(nullptr, false);
}
} // namespace
