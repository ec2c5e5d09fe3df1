#include "comm/CRegisterIndex.h"

#include <memory>

#include <gtest/gtest.h>

#include "model/Device.h"

namespace {
std::shared_ptr<CRegister> Physical(const QString& id, uint16_t address)
{
    auto information = std::make_shared<PhysicalInformation>();
    information->SetUniqueIdentifier(id);
    information->SetAddress(address);
    return std::make_shared<PhysicalRegister>(information, SpecialDependency(), Constraints(), VisualFormatting());
}

Device DeviceOf(const QList<std::shared_ptr<CRegister>>& registers)
{
    auto list = MakeSharedList<CRegister>();
    list->append(registers);
    const DeviceRegisters deviceRegisters(list, IdentificationRegisters(), CommunicationRegisters(),
                                          ProtectionRegisters(), OpenSessionRegisters(), QString());
    return Device(DeviceIdentification(), About(), QString(), QString(), deviceRegisters, Communication(),
                  AfterReadRule(), RackDimensions(), LocalModulesList(), RegisterBlockArrays(),
                  CompatibleModules(), ModuleChannels(), RegisterFields(), MakeSharedStringList());
}

const QString kModule = QStringLiteral("_EXT_MOD_1");

// The tables are kept from one operation to the next: each change of the register list must show in
// the next index made, however the list was changed.
TEST(CRegisterIndexTest, FollowsEveryChangeOfTheRegisterList)
{
    const auto head = Physical(QStringLiteral("HR_A"), 10);
    Device device = DeviceOf({head});
    {
        const CRegisterIndex index(device);
        ASSERT_NE(index.Find(QStringLiteral("HR_A")), nullptr);
        EXPECT_EQ(index.Find(QStringLiteral("HR_A"))->reg, head);
        EXPECT_EQ(index.IdentifierAt(10, QString()), QStringLiteral("HR_A"));
        EXPECT_EQ(index.Find(QStringLiteral("HR_B")), nullptr);
    }
    // Grown by hand: the count tells.
    const auto added = Physical(QStringLiteral("HR_B"), 11);
    device.GetDeviceRegisters().GetRegisters()->append(added);
    EXPECT_EQ(CRegisterIndex(device).IdentifierAt(11, QString()), QStringLiteral("HR_B"));

    // A module register replaced by another of the same size: only the generation tells.
    DeviceRegisters registers = device.GetDeviceRegisters();
    registers.AddModuleRegisters({Physical(QStringLiteral("HR_X") + kModule, 30)});
    EXPECT_EQ(CRegisterIndex(device).IdentifierAt(30, kModule), QStringLiteral("HR_X") + kModule);
    registers.RemoveModuleRegisters();
    EXPECT_EQ(CRegisterIndex(device).Find(QStringLiteral("HR_X") + kModule), nullptr);
    registers.AddModuleRegisters({Physical(QStringLiteral("HR_Y") + kModule, 30)});
    {
        const CRegisterIndex index(device);
        EXPECT_EQ(index.Find(QStringLiteral("HR_X") + kModule), nullptr);
        EXPECT_EQ(index.IdentifierAt(30, kModule), QStringLiteral("HR_Y") + kModule);
    }
    registers.RemoveModuleRegisters();

    // Another description with the same identifiers: its own registers.
    const auto other = Physical(QStringLiteral("HR_A"), 12);
    const Device second = DeviceOf({other, Physical(QStringLiteral("HR_B"), 13)});
    const CRegisterIndex index(second);
    ASSERT_NE(index.Find(QStringLiteral("HR_A")), nullptr);
    EXPECT_EQ(index.Find(QStringLiteral("HR_A"))->reg, other);
    EXPECT_EQ(index.IdentifierAt(10, QString()), QString());
    // The first one's index is still right when asked for again.
    EXPECT_EQ(CRegisterIndex(device).Find(QStringLiteral("HR_A"))->reg, head);
}

// An index made before the list changed goes on answering from what it was made of.
TEST(CRegisterIndexTest, AnIndexInUseIsNotChangedUnderItsReader)
{
    Device device = DeviceOf({Physical(QStringLiteral("HR_A"), 10)});
    const CRegisterIndex before(device);
    device.GetDeviceRegisters().GetRegisters()->append(Physical(QStringLiteral("HR_B"), 11));
    const CRegisterIndex after(device);
    EXPECT_EQ(before.Find(QStringLiteral("HR_B")), nullptr);
    EXPECT_NE(after.Find(QStringLiteral("HR_B")), nullptr);
    EXPECT_NE(before.Find(QStringLiteral("HR_A")), nullptr);
}
} // namespace
