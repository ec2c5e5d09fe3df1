/*
 * Checks how module registers are added to a device's register list and taken out again. The list
 * is shared, so the fixture and the copies of DeviceRegisters all see a change made through one of
 * them, while each copy remembers for itself what to remove. Registers are told apart by object,
 * not by identifier. After a removal the list must equal the original, order included.
 */
#include "model/DeviceRegisters.h"

#include <memory>

#include <gtest/gtest.h>

namespace {
std::shared_ptr<CRegister> MakeRegister(const QString& identifier)
{
    auto reg = std::make_shared<PhysicalRegister>();
    reg->GetInformation()->SetUniqueIdentifier(identifier);
    return reg;
}

class DeviceRegistersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A new list for each test, because the tests change it in place.
        m_registers = MakeSharedList<CRegister>();
        m_registers->append(MakeRegister(QStringLiteral("HR_1")));
        m_registers->append(MakeRegister(QStringLiteral("HR_2")));
        // Copies the list itself, so later additions to the shared one do not reach this reference
        // state.
        m_before = *m_registers;
        m_description = DeviceRegisters(m_registers, IdentificationRegisters(), CommunicationRegisters(),
                                        ProtectionRegisters(), OpenSessionRegisters(), QString());
    }

    SharedList<CRegister> m_registers;
    QList<std::shared_ptr<CRegister>> m_before;
    DeviceRegisters m_description;
    std::shared_ptr<CRegister> m_a = MakeRegister(QStringLiteral("HR_M_A"));
    std::shared_ptr<CRegister> m_b = MakeRegister(QStringLiteral("HR_M_B"));
};

TEST_F(DeviceRegistersTest, RegisterListedTwiceIsAddedOnce)
{
    // The copy still points to the fixture's list, which is why the checks can read that directly.
    DeviceRegisters current = m_description;
    current.AddModuleRegisters({m_a, m_a});
    EXPECT_EQ(m_registers->count(m_a), 1);
    current.RemoveModuleRegisters();
    EXPECT_EQ(*m_registers, m_before);
}

TEST_F(DeviceRegistersTest, AddRemoveAddLeavesOriginalPlusLastAddition)
{
    DeviceRegisters current = m_description;
    // The list goes from two entries to four, back to two, and then to three with the last
    // addition at the end.
    current.AddModuleRegisters({m_a, m_b});
    current.RemoveModuleRegisters();
    current.AddModuleRegisters({m_a});
    QList<std::shared_ptr<CRegister>> expected = m_before;
    expected.append(m_a);
    EXPECT_EQ(*m_registers, expected);
}

TEST_F(DeviceRegistersTest, RemovalOnACopyRestoresEveryHoldersList)
{
    DeviceRegisters current = m_description;
    current.AddModuleRegisters({m_a, m_b});
    // Nothing was added through this object, yet it sees 2 + 2 = 4 registers through the shared
    // list.
    EXPECT_EQ(m_description.GetRegisters()->size(), 4);

    // Copied after the addition, so it also carries the memory of what was added and can undo it
    // for all holders.
    DeviceRegisters screenCopy = current;
    screenCopy.RemoveModuleRegisters();
    EXPECT_EQ(*m_description.GetRegisters(), m_before);
    EXPECT_EQ(*current.GetRegisters(), m_before);

    // The other copy still remembers the old module list; removing again changes nothing.
    current.RemoveModuleRegisters();
    EXPECT_EQ(*m_registers, m_before);
}

TEST_F(DeviceRegistersTest, SameIdentifierButOtherObjectIsAdded)
{
    DeviceRegisters current = m_description;
    // Has the identifier of a listed register but is another object, so it does not count as a
    // duplicate and goes to the end.
    const auto twin = MakeRegister(QStringLiteral("HR_1"));
    current.AddModuleRegisters({twin});
    EXPECT_EQ(m_registers->size(), 3);
    EXPECT_EQ(m_registers->last(), twin);
}

TEST_F(DeviceRegistersTest, AddingTheRegisterListItselfIsSafe)
{
    DeviceRegisters current = m_description;
    // The argument is the very list being extended. Its entries are all present already, so
    // nothing is added.
    current.AddModuleRegisters(*current.GetRegisters());
    EXPECT_EQ(*m_registers, m_before);
}

TEST_F(DeviceRegistersTest, NullEntriesAreSkipped)
{
    DeviceRegisters current = m_description;
    // The null is passed over and does not stop the rest: 2 + 1 = 3 registers.
    current.AddModuleRegisters({nullptr, m_a});
    EXPECT_EQ(m_registers->count(nullptr), 0);
    EXPECT_EQ(m_registers->size(), 3);
}

TEST(DeviceRegistersGroupsTest, MemberwiseConstructorKeepsTheGroups)
{
    // Each text is different, so a group or field in the wrong place would show. The null list
    // must read back as a usable one.
    const DeviceRegisters registers(
        nullptr,
        IdentificationRegisters(QStringLiteral("HR_ID"), QStringLiteral("HR_FW"), QStringLiteral("HR_HW")),
        CommunicationRegisters(QStringLiteral("HR_ADDR")),
        ProtectionRegisters(QStringLiteral("HR_AUTH"), QStringLiteral("HR_PWD"), true, 4, 8),
        OpenSessionRegisters(QStringLiteral("HR_OPEN")), QStringLiteral("HR_CLOSE"));
    ASSERT_NE(registers.GetRegisters(), nullptr);
    EXPECT_EQ(registers.GetIdentificationRegisters().GetDeviceIdentifierRegister(), QStringLiteral("HR_ID"));
    EXPECT_EQ(registers.GetIdentificationRegisters().GetFirmwareVersionRegister(), QStringLiteral("HR_FW"));
    EXPECT_EQ(registers.GetCommunicationRegisters().GetAddress(), QStringLiteral("HR_ADDR"));
    const ProtectionRegisters protection = registers.GetProtectionRegisters();
    EXPECT_EQ(protection.GetAutentication(), QStringLiteral("HR_AUTH"));
    EXPECT_EQ(protection.GetPersonalization(), QStringLiteral("HR_PWD"));
    EXPECT_TRUE(protection.GetValidatePassword());
    EXPECT_EQ(protection.GetMinimumCharacters(), 4);
    EXPECT_EQ(protection.GetMaximumCharacters(), 8);
    EXPECT_EQ(registers.GetOpenSessionRegisters().GetUniqueIdentifier(), QStringLiteral("HR_OPEN"));
    EXPECT_EQ(registers.GetCloseConfig(), QStringLiteral("HR_CLOSE"));
}
} // namespace
