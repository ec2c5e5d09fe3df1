/*
 * Checks Device as a value type: what a default one holds, what its copies share, how its
 * identification is replaced and how it finds the address of its protection register. MakeRegister
 * and MakeDevice build the inputs, so a test names just the protection identifier and the register
 * list it cares about. The address is searched for in the device's own list, or through a lookup
 * function installed on the class. That lookup is state shared by all devices, so the test that
 * installs it has to remove it again.
 */
#include "model/Device.h"

#include <memory>

#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

namespace {
// The register must be a PhysicalRegister: a plain CRegister hands out a new record on each
// GetInformation call, so the identifier and address written here would be lost.
std::shared_ptr<CRegister> MakeRegister(const QString& identifier, uint16_t address)
{
    auto reg = std::make_shared<PhysicalRegister>();
    reg->GetInformation()->SetUniqueIdentifier(identifier);
    reg->GetInformation()->SetAddress(address);
    return reg;
}

// Identifier 42, module type "7" and a 2 by 2 rack are fixed, and the tests below compare against
// them. A null register list is accepted.
Device MakeDevice(const QString& autentication, SharedList<CRegister> registers)
{
    const DeviceRegisters deviceRegisters(
        std::move(registers), IdentificationRegisters(), CommunicationRegisters(),
        ProtectionRegisters(autentication, QString(), false, 0, 0), OpenSessionRegisters(), QString());
    const DeviceIdentification identification(42, 1, 2, 3, 4, QStringLiteral("Font"), QStringLiteral("7"),
                                              QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("8"),
                                              QStringLiteral("9"));
    return Device(identification, About(), QStringLiteral("pwd"), QString(), deviceRegisters, Communication(),
                  AfterReadRule(), RackDimensions(2, 2), LocalModulesList(), RegisterBlockArrays(),
                  CompatibleModules(), ModuleChannels(), RegisterFields(), nullptr);
}

TEST(DeviceTest, DefaultDeviceHasNoRackAndEmptyLists)
{
    const Device device;
    EXPECT_FALSE(device.HasRack());
    EXPECT_TRUE(device.GetDeviceRegisters().GetRegisters()->isEmpty());
    EXPECT_TRUE(device.GetCompatibleModules()->isEmpty());
    EXPECT_TRUE(device.GetSingleWriteList()->isEmpty());
    EXPECT_TRUE(device.GetAfterReadRule().GetSetValueList()->isEmpty());
    EXPECT_TRUE(device.GetCommunication().GetSupportedProtocols()->isEmpty());
    EXPECT_TRUE(device.GetRegisterFields().GetFields()->isEmpty());
    EXPECT_TRUE(device.GetRegisterBlockArrays().GetBlockArrays()->isEmpty());
    EXPECT_TRUE(device.GetLocalModules().GetModules()->isEmpty());
    EXPECT_EQ(device.GetModuleChannels().GetCount(), 0);
    EXPECT_EQ(device.GetIdentification().GetSpecialFontName(), QStringLiteral("LiquidCrystalKarvo"));
}

TEST(DeviceTest, CopiesShareListsButNotIdentification)
{
    const Device original = MakeDevice(QString(), MakeSharedList<CRegister>());
    Device copy = original;

    // GetDeviceRegisters returns a copy, but that copy still points at the same register list.
    // Adding through it therefore reaches the original device as well.
    DeviceRegisters copyRegisters = copy.GetDeviceRegisters();
    const auto moduleRegister = MakeRegister(QStringLiteral("HR_MOD"), 500);
    copyRegisters.AddModuleRegisters({moduleRegister});
    EXPECT_TRUE(original.GetDeviceRegisters().GetRegisters()->contains(moduleRegister));
    copy.GetSingleWriteList()->append(QStringLiteral("HR_ONE"));
    EXPECT_EQ(original.GetSingleWriteList()->size(), 1);

    // The identification is held by value, so replacing it in the copy leaves the original at
    // identifier 42 and module type 7.
    copy.SetIdentification(100, 2, 3, 4, 5);
    EXPECT_EQ(original.GetIdentification().GetDeviceIdentifier(), 42);
    EXPECT_EQ(original.GetIdentification().GetModuleType(), 7);
}

TEST(DeviceTest, SetIdentificationTakesNumbersInItsOwnOrder)
{
    Device device = MakeDevice(QString(), MakeSharedList<CRegister>());
    // The order is device identifier, firmware, hardware, version, URL identifier. It is not that
    // of the DeviceIdentification constructor, which takes the firmware version fourth, so numbers
    // can't be moved from one call to the other unchanged.
    device.SetIdentification(100, 2, 3, 4, 5);
    const DeviceIdentification identification = device.GetIdentification();
    EXPECT_EQ(identification.GetDeviceIdentifier(), 100);
    EXPECT_EQ(identification.GetFirmwareVersion(), 2);
    EXPECT_EQ(identification.GetHardwareVersion(), 3);
    EXPECT_EQ(identification.GetVersion(), 4);
    EXPECT_EQ(identification.GetUrlId(), 5);
    // The texts given at construction don't survive the call: the font goes from "Font" back to
    // the default name, and the module type from 7 to 0.
    EXPECT_EQ(identification.GetSpecialFontName(), QStringLiteral("LiquidCrystalKarvo"));
    EXPECT_EQ(identification.GetModuleType(), 0);
    EXPECT_EQ(identification.GetModuleSize(), 0);
}

TEST(DeviceTest, HasRackFollowsSlotCount) { EXPECT_TRUE(MakeDevice(QString(), nullptr).HasRack()); }

TEST(DeviceTest, ProtectionAddressComesFromFirstMatchingRegister)
{
    // Identifiers are compared with regard to case, so "hr_auth" at address 1 is passed over. Of
    // the two exact matches the earlier in the list wins, giving 700 and not 800.
    auto registers = MakeSharedList<CRegister>();
    registers->append(MakeRegister(QStringLiteral("hr_auth"), 1));
    registers->append(MakeRegister(QStringLiteral("HR_AUTH"), 700));
    registers->append(MakeRegister(QStringLiteral("HR_AUTH"), 800));
    EXPECT_EQ(MakeDevice(QStringLiteral("HR_AUTH"), registers).GetProtectionRegisterAddress(), 700);
}

TEST(DeviceTest, ProtectionAddressIsZeroWhenNoRegisterMatches)
{
    auto registers = MakeSharedList<CRegister>();
    registers->append(MakeRegister(QStringLiteral("HR_OTHER"), 5));
    EXPECT_EQ(MakeDevice(QStringLiteral("HR_AUTH"), registers).GetProtectionRegisterAddress(), 0);
}

TEST(DeviceTest, ProtectionAddressUsesTheInstalledLookup)
{
    // The lookup belongs to the class and captures a local variable by reference. The guard
    // removes it even when the test leaves early, so later tests don't call into a dead frame.
    const auto restore = qScopeGuard([] { Device::SetRegisterLookup(nullptr); });
    QString asked;
    Device::SetRegisterLookup([&asked](const QString& identifier) -> std::shared_ptr<CRegister> {
        asked = identifier;
        return identifier == QStringLiteral("HR_AUTH") ? MakeRegister(identifier, 321)
                                                       : std::make_shared<CRegister>();
    });
    // The device has no register list of its own here, so 321 can have come from nowhere but the
    // lookup.
    EXPECT_EQ(MakeDevice(QStringLiteral("HR_AUTH"), nullptr).GetProtectionRegisterAddress(), 321);
    EXPECT_EQ(asked, QStringLiteral("HR_AUTH"));
    // A miss answered with a bare register gives 0, not a fault.
    EXPECT_EQ(MakeDevice(QStringLiteral("HR_NONE"), nullptr).GetProtectionRegisterAddress(), 0);
}

TEST(DeviceTest, CommunicationProtocolsAreToldApartByDynamicType)
{
    auto protocols = MakeSharedList<ProtocolParameters>();
    protocols->append(std::make_shared<ProtocolParameters>());
    protocols->append(std::make_shared<ModbusRTUParameters>(3, 6, 16, true, false));
    // Null is passed for the lists this test doesn't need. The check on GetSupportedCommands below
    // shows that such a list is read back as empty, not as null.
    const Communication communication(nullptr, protocols, nullptr);
    // The first entry is a plain ProtocolParameters, so the cast gives null. This is how a caller
    // tells which protocol an entry describes.
    EXPECT_EQ(std::dynamic_pointer_cast<ModbusRTUParameters>(communication.GetSupportedProtocols()->at(0)),
              nullptr);
    const auto rtu =
        std::dynamic_pointer_cast<ModbusRTUParameters>(communication.GetSupportedProtocols()->at(1));
    ASSERT_NE(rtu, nullptr);
    EXPECT_EQ(rtu->GetDefaultReadCommand(), 3);
    EXPECT_EQ(rtu->GetDefaultWriteCommand(), 6);
    EXPECT_EQ(rtu->GetDefaultMultipleWriteCommand(), 16);
    EXPECT_TRUE(rtu->GetAllowsMultipleRead());
    EXPECT_FALSE(rtu->GetAllowsMultipleWrite());
    EXPECT_TRUE(communication.GetSupportedCommands()->isEmpty());
    EXPECT_EQ(ModbusRTUParameters().GetDefaultReadCommand(), 0);
}
} // namespace
