/*
 * Checks how the catalogue pairs devices with interface structures and which interface it picks
 * for a device. Build installs fixed lists as the two loaders and runs BuildCatalogue; the tests
 * then read the outcome through GetDeviceList and GetInterfaceStructure. The loaders belong to the
 * whole program and not to one test, so TearDown clears them.
 */
#include "model/readers/CDescriptionsController.h"

#include <gtest/gtest.h>

namespace {
// The two fixed numbers and the product name are the same for every identity, so devices and
// interfaces here differ only in identifier, firmware and URL id.
DeviceIdentification Identity(uint16_t identifier, uint16_t firmware = 31, uint16_t urlId = 0)
{
    return DeviceIdentification(identifier, 3, 20, firmware, urlId, QStringLiteral("LiquidCrystalKarvo"), {},
                                {}, {}, {}, {});
}

std::shared_ptr<Device> MakeDevice(uint16_t identifier, uint16_t firmware = 31)
{
    auto device = std::make_shared<Device>();
    const DeviceIdentification id = Identity(identifier, firmware);
    device->SetIdentification(id.GetDeviceIdentifier(), id.GetFirmwareVersion(), id.GetHardwareVersion(),
                              id.GetVersion(), id.GetUrlId());
    return device;
}

// Each call creates its own empty category list. Tests compare the pointer to that list to tell
// which interface was chosen, since the contents are alike. Firmware is fixed at 31, the default
// of MakeDevice, so the two pair by default.
std::shared_ptr<InterfaceStructure> MakeInterface(uint16_t identifier, int32_t version, uint16_t urlId = 0)
{
    return std::make_shared<InterfaceStructure>(
        MakeSharedList<Category>(), InterfaceIdentification(version, Identity(identifier, 31, urlId)),
        MakeSharedList<CategoryOrder>(), MonitoringScreen(), MakeSharedList<PAInformation>(),
        RASInformation(), RTSInformation(), DiagInfo(), ViewModeIdentification(),
        MakeSharedList<PAInformation>());
}

class CatalogueTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        CDescriptionsController::SetDeviceLoader({});
        CDescriptionsController::SetInterfaceLoader({});
    }

    void Build(const QList<std::shared_ptr<Device>>& devices,
               const QList<std::shared_ptr<InterfaceStructure>>& interfaces)
    {
        // The lists are captured by value, because the loader stays installed after Build has
        // returned.
        CDescriptionsController::SetDeviceLoader([devices]() {
            auto list = MakeSharedList<Device>();
            list->append(devices);
            return list;
        });
        CDescriptionsController::SetInterfaceLoader([interfaces]() {
            auto list = MakeSharedList<InterfaceStructure>();
            list->append(interfaces);
            return list;
        });
        CDescriptionsController::BuildCatalogue();
    }

    // Returns raw pointers so that tests compare identity; they are valid while the test holds its
    // devices.
    static QList<Device*> Listed()
    {
        QList<Device*> listed;
        // Kept in a variable so that the list stays alive for the whole loop.
        const SharedList<Device> devices = CDescriptionsController::GetDeviceList();
        for (const auto& device : *devices) {
            listed.append(device.get());
        }
        return listed;
    }
};

// Loaded as 20, 10a, 10b and listed as 10a, 10b, 20: sorting by identifier must leave equal ones
// in load order.
TEST_F(CatalogueTest, ListsByIdentifierThenLoadOrder)
{
    const auto d20 = MakeDevice(20);
    const auto d10a = MakeDevice(10);
    const auto d10b = MakeDevice(10);
    Build({d20, d10a, d10b}, {MakeInterface(10, 1), MakeInterface(20, 1)});
    EXPECT_EQ(Listed(), QList<Device*>({d10a.get(), d10b.get(), d20.get()}));
}

// Version 2 is loaded before version 1 and still wins, so the version decides and not the
// position. Only between equal versions does the later one replace the earlier.
TEST_F(CatalogueTest, HighestInterfaceVersionWinsAndTheLaterAmongEquals)
{
    const auto device = MakeDevice(10);
    const auto v2 = MakeInterface(10, 2);
    const auto v1 = MakeInterface(10, 1);
    Build({device}, {v2, v1});
    EXPECT_EQ(CDescriptionsController::GetInterfaceStructure(*device).GetCategories(), v2->GetCategories());
    EXPECT_EQ(Listed(), QList<Device*>({device.get(), device.get()})); // once per pairing

    const auto first = MakeInterface(10, 2);
    const auto later = MakeInterface(10, 2);
    Build({device}, {first, later});
    EXPECT_EQ(CDescriptionsController::GetInterfaceStructure(*device).GetCategories(),
              later->GetCategories());
}

// Firmware 99 does not match the interface's 31. Asking for the interface of such a device gives
// an empty structure with version 0, not an error.
TEST_F(CatalogueTest, UnpairedDeviceIsLeftOut)
{
    const auto other = MakeDevice(10, 99);
    Build({other}, {MakeInterface(10, 1)});
    EXPECT_TRUE(CDescriptionsController::GetDeviceList()->isEmpty());
    const InterfaceStructure none = CDescriptionsController::GetInterfaceStructure(*other);
    EXPECT_TRUE(none.GetCategories()->isEmpty());
    EXPECT_EQ(none.GetIdentification().GetVersion(), 0);
}

// The device has URL id 0 and the interfaces 7 and 8, yet both pair with it: two list entries, and
// version 2 is chosen.
TEST_F(CatalogueTest, UrlIdDoesNotTakePart)
{
    const auto device = MakeDevice(10);
    Build({device}, {MakeInterface(10, 1, 7), MakeInterface(10, 2, 8)});
    EXPECT_EQ(CDescriptionsController::GetDeviceList()->size(), 2);
    EXPECT_EQ(CDescriptionsController::GetInterfaceStructure(*device).GetIdentification().GetVersion(), 2);
}

// The pairing itself still counts, so the device is listed once; only the choice of an interface
// passes over version -1.
TEST_F(CatalogueTest, NegativeInterfaceVersionIsNeverChosen)
{
    const auto device = MakeDevice(10);
    const auto negative = MakeInterface(10, -1);
    Build({device}, {negative});
    EXPECT_EQ(CDescriptionsController::GetDeviceList()->size(), 1);
    EXPECT_NE(CDescriptionsController::GetInterfaceStructure(*device).GetCategories(),
              negative->GetCategories());
}

TEST_F(CatalogueTest, EmptyBeforeBuildingAndWithoutInterfaces)
{
    Build({}, {});
    EXPECT_TRUE(CDescriptionsController::GetDeviceList()->isEmpty());
    Build({MakeDevice(10)}, {});
    EXPECT_TRUE(CDescriptionsController::GetDeviceList()->isEmpty());
}
} // namespace
