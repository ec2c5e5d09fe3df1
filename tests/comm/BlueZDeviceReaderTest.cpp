// The BlueZ reader against a simulated BlueZ on a private D-Bus daemon; and how the Qt link makes an
// advertisement of what it reads.

#include "comm/BlueZDeviceReader.h"

#include <optional>

#include <gtest/gtest.h>

#include "SimulatedBlueZ.h"
#include "comm/BleQtLink.h"
#include "comm/CModBusBLE.h"

namespace {
using CommTest::SimulatedBlueZ;

const QString kMaker = QStringLiteral("AA:BB:CC:DD:EE:01");
const QString kOther = QStringLiteral("AA:BB:CC:DD:EE:02");

class BlueZDeviceReaderTest : public ::testing::Test
{
protected:
    // Start returns a text that is empty on success. An environment that cannot run the simulation
    // skips the case, while any other failure fails it.
    void SetUp() override
    {
        const QString failure = m_bluez.Start();
        if (SimulatedBlueZ::IsUnavailable(failure)) {
            // The macro returns from SetUp, so the assertion below is not reached, and the test
            // body does not run.
            GTEST_SKIP() << failure.toStdString();
        }
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    SimulatedBlueZ m_bluez;
};

TEST_F(BlueZDeviceReaderTest, ReadsTheDevicesOwnNameApartFromItsCompleteLocalName)
{
    // AddDevice takes the address, the own name, the alias and the complete local name, and
    // returns an error text that is empty on success.
    ASSERT_EQ(m_bluez
                  .AddDevice(kMaker, QStringLiteral("P-2706;A"), QStringLiteral("P-2706;A"),
                             QByteArray(kBleAdvertisedName))
                  .toStdString(),
              "");
    // Name and alias differ here, so a mix-up of the two would show. The empty byte array stands
    // for a device without a complete local name, which the reader must report as no value.
    ASSERT_EQ(
        m_bluez.AddDevice(kOther, QStringLiteral("Headset"), QStringLiteral("My headset"), QByteArray()),
        QString());
    const BlueZDeviceReader reader(m_bluez.Bus());

    // The device was added in upper case and is asked for in lower case: the case of the address
    // must not matter.
    const std::optional<TBlueZDeviceNames> maker = reader.Read(kMaker.toLower());
    ASSERT_TRUE(maker.has_value());
    EXPECT_EQ(maker->name, QStringLiteral("P-2706;A"));
    ASSERT_TRUE(maker->completeLocalName.has_value());
    EXPECT_EQ(*maker->completeLocalName, QByteArray(kBleAdvertisedName));

    const std::optional<TBlueZDeviceNames> other = reader.Read(kOther);
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->name, QStringLiteral("Headset"));
    EXPECT_EQ(other->alias, QStringLiteral("My headset"));
    EXPECT_FALSE(other->completeLocalName.has_value());

    // An unknown address gives no value at all, not a record with empty names.
    EXPECT_FALSE(reader.Read(QStringLiteral("AA:BB:CC:DD:EE:99")).has_value());
}

// Qt gives the alias for every name; the discovery must find the maker's device by its advertised
// name and list it by its own name.
TEST_F(BlueZDeviceReaderTest, AdvertisementOfTheQtLinkCarriesBothNames)
{
    ASSERT_EQ(m_bluez
                  .AddDevice(kMaker, QStringLiteral("P-2706;A"), QStringLiteral("Boiler room"),
                             QByteArray(kBleAdvertisedName))
                  .toStdString(),
              "");
    const BlueZDeviceReader reader(m_bluez.Bus());
    // The alias goes in as the name Qt would report, and the own name from the reader must win
    // over it.
    const BleAdvertisement advertisement =
        BleQtLink::MakeAdvertisement(kMaker, QStringLiteral("Boiler room"), reader.Read(kMaker), true);
    EXPECT_EQ(advertisement.deviceName, QStringLiteral("P-2706;A"));
    ASSERT_TRUE(advertisement.completeLocalName.has_value());
    EXPECT_EQ(*advertisement.completeLocalName, QByteArray(kBleAdvertisedName));
    EXPECT_TRUE(advertisement.paired);
}

TEST(BlueZDeviceReaderNoBusTest, WithoutBlueZTheQtNameStandsForBoth)
{
    // A connection made from a name that was never opened is not connected, so the reader has no
    // bus to ask and every read gives no value.
    const BlueZDeviceReader reader(QDBusConnection(QStringLiteral("orvalis-test-no-bus")));
    EXPECT_FALSE(reader.Read(kMaker).has_value());
    const BleAdvertisement advertisement =
        BleQtLink::MakeAdvertisement(kMaker, QStringLiteral("Device"), reader.Read(kMaker), false);
    EXPECT_EQ(advertisement.deviceName, QStringLiteral("Device"));
    EXPECT_EQ(advertisement.completeLocalName, QByteArray("Device"));
    // With no Qt name and nothing read, the complete local name stays without a value; it does not
    // become an empty name.
    const BleAdvertisement nameless = BleQtLink::MakeAdvertisement(kMaker, QString(), std::nullopt, false);
    EXPECT_FALSE(nameless.completeLocalName.has_value());
}
} // namespace
