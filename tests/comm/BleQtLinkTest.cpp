// The Qt-backed link on a machine without a Bluetooth adapter: everything fails at once, and the
// transport reports it as its own failure.

#include "comm/BleQtLink.h"

#include <memory>

#include <gtest/gtest.h>

#include "comm/CModBusBLE.h"

namespace {
// A well-formed address, so that a refusal cannot be put down to its format.
const QString kUnknownDevice = QStringLiteral("C0:FF:EE:00:00:01");

// Each operation is called straight on the link, without enabling it successfully first, and has
// to answer with false or an empty list.
TEST(BleQtLinkTest, WithoutAdapterEveryOperationFailsAtOnce)
{
    BleQtLink link;
    EXPECT_FALSE(link.SupportsGattClient());
    EXPECT_FALSE(link.EnableBluetooth());
    EXPECT_FALSE(link.DiscoverDevices(kBleDiscoveryMs));
    EXPECT_FALSE(link.IsPaired(kUnknownDevice));
    EXPECT_FALSE(link.DiscoverServices(kUnknownDevice));
    EXPECT_TRUE(link.GetServices(kUnknownDevice).isEmpty());
    const QBluetoothUuid service{QLatin1String(kBleServiceUuid)};
    const QBluetoothUuid characteristic{QLatin1String(kBleCharacteristicUuid)};
    EXPECT_FALSE(link.SetCharacteristicNotification(kUnknownDevice, service, characteristic, true));
    EXPECT_FALSE(link.WriteCharacteristic(kUnknownDevice, service, characteristic, QByteArray("\x5A", 1)));
    // There is no result to check; the call only has to return normally with nothing connected.
    link.Disconnect();
}

TEST(BleQtLinkTest, TransportReportsMissingAdapterAsFailure)
{
    const auto link = std::make_shared<BleQtLink>();
    CModBusBLE transport;
    EXPECT_FALSE(transport.Enable(link, true));
    EXPECT_FALSE(transport.StartDiscovery());
    EXPECT_EQ(transport.GetFoundDeviceCount(), 0);
    int16_t word = 0;
    // The request is made although enabling and discovery failed before it. It must give
    // kBleFailed, so that a caller who ignored those results still gets an error.
    EXPECT_EQ(transport.Request(1, 70, 0, 1, &word), kBleFailed);
}
} // namespace
