#include "logic/CRegisterLookup.h"

#include <memory>

#include <gtest/gtest.h>

#include "model/Device.h"
#include "services/CConfigurationController.h"

namespace {
namespace Logic = CRegistersLogicController;

std::shared_ptr<CRegister> Physical(const QString& id, uint16_t address, const QString& displayable = {})
{
    auto information = std::make_shared<PhysicalInformation>();
    information->SetUniqueIdentifier(id);
    information->SetAddress(address);
    const Constraints constraints(std::make_shared<Statement>(), std::make_shared<Expression>(displayable),
                                  std::make_shared<Statement>(), std::make_shared<Statement>(),
                                  std::make_shared<Statement>());
    return std::make_shared<PhysicalRegister>(information, SpecialDependency(), constraints,
                                              VisualFormatting());
}

std::shared_ptr<CRegister> Virtual(const QString& id, uint16_t address, const QStringList& components,
                                   std::shared_ptr<Statement> displayable = std::make_shared<Statement>())
{
    auto information = std::make_shared<VirtualInformation>();
    information->SetUniqueIdentifier(id);
    information->SetAddress(address);
    auto concatenations = MakeSharedList<Concatenation>();
    for (const QString& component : components) {
        concatenations->append(std::make_shared<Concatenation>(component, Expression()));
    }
    const Constraints constraints(std::make_shared<Statement>(), std::move(displayable),
                                  std::make_shared<Statement>(), std::make_shared<Statement>(),
                                  std::make_shared<Statement>());
    return std::make_shared<VirtualRegister>(information, SpecialDependency(), constraints,
                                             Composition(concatenations), VisualFormatting());
}

SharedList<RegisterIdentification> Ids(const QStringList& ids)
{
    auto list = MakeSharedList<RegisterIdentification>();
    for (const QString& id : ids) {
        list->append(std::make_shared<RegisterIdentification>(id));
    }
    return list;
}

QStringList Texts(const SharedList<RegisterIdentification>& list)
{
    QStringList texts;
    for (const auto& entry : *list) {
        texts.append(entry->GetUniqueIdentifier());
    }
    return texts;
}

class CRegisterLookupTest : public ::testing::Test
{
protected:
    void SetUp() override { CConfigurationController::ResetState(); }
    void TearDown() override { CConfigurationController::ResetState(); }

    static void UseDevice(const QList<std::shared_ptr<CRegister>>& registers)
    {
        auto list = MakeSharedList<CRegister>();
        list->append(registers);
        const DeviceRegisters deviceRegisters(list, IdentificationRegisters(), CommunicationRegisters(),
                                              ProtectionRegisters(), OpenSessionRegisters(), QString());
        const Device device(DeviceIdentification(), About(), QString(), QString(), deviceRegisters,
                            Communication(), AfterReadRule(), RackDimensions(), LocalModulesList(),
                            RegisterBlockArrays(), CompatibleModules(), ModuleChannels(), RegisterFields(),
                            MakeSharedStringList());
        // No password is stored after a reset, so setting the device cannot fail.
        ASSERT_EQ(CConfigurationController::SetCurrentDevice(device), CConfigurationController::kConfigOk);
    }
};

TEST_F(CRegisterLookupTest, FindsTheVeryRegisterAndTheFirstOfRepeatedIdentifiers)
{
    const auto first = Physical(QStringLiteral("HR_A"), 10);
    const auto second = Physical(QStringLiteral("HR_A"), 11);
    const auto other = Physical(QStringLiteral("HR_B"), 12);
    UseDevice({other, first, second});
    EXPECT_EQ(Logic::FindRegister(QStringLiteral("HR_A")), first);
    EXPECT_EQ(Logic::FindRegister(QStringLiteral("HR_B")), other);
}

TEST_F(CRegisterLookupTest, UnknownOrCaseDifferentIdentifierGivesTheOneDefaultRegister)
{
    UseDevice({Physical(QStringLiteral("HR_A"), 10)});
    const auto lower = Logic::FindRegister(QStringLiteral("hr_a"));
    const auto unknown = Logic::FindRegister(QStringLiteral("HR_NONE"));
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower, unknown);
    EXPECT_FALSE(std::dynamic_pointer_cast<PhysicalRegister>(lower));
    EXPECT_FALSE(std::dynamic_pointer_cast<VirtualRegister>(lower));
    ASSERT_TRUE(lower->GetInformation());
    EXPECT_TRUE(lower->GetInformation()->GetUniqueIdentifier().isEmpty());
}

TEST_F(CRegisterLookupTest, EmptyDeviceGivesTheDefaultRegister)
{
    const auto found = Logic::FindRegister(QStringLiteral("HR_A"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found, Logic::FindRegister(QString()));
}

TEST_F(CRegisterLookupTest, IndexScopeAnswersAsTheSearchDoes)
{
    const auto first = Physical(QStringLiteral("HR_A"), 10);
    const auto second = Physical(QStringLiteral("HR_A"), 11);
    const auto other = Physical(QStringLiteral("HR_B"), 12);
    UseDevice({other, first, second});
    const auto fallback = Logic::FindRegister(QStringLiteral("HR_NONE"));
    const Logic::CRegisterIndexScope outer;
    {
        const Logic::CRegisterIndexScope inner;
        EXPECT_EQ(Logic::FindRegister(QStringLiteral("HR_A")), first);
    }
    // The inner scope's end leaves the outer one's index in use.
    EXPECT_EQ(Logic::FindRegister(QStringLiteral("HR_A")), first);
    EXPECT_EQ(Logic::FindRegister(QStringLiteral("HR_B")), other);
    EXPECT_EQ(Logic::FindRegister(QStringLiteral("hr_a")), fallback);
    EXPECT_EQ(Logic::FindRegister(QStringLiteral("HR_NONE")), fallback);
    EXPECT_EQ(Logic::FindRegister(QString()), fallback);
}

TEST_F(CRegisterLookupTest, IndexScopeFollowsADeviceChangedOrGrownWhileItLives)
{
    UseDevice({Physical(QStringLiteral("HR_A"), 10)});
    const Logic::CRegisterIndexScope index;
    const auto added = Physical(QStringLiteral("HR_ADDED"), 11);
    CConfigurationController::GetCurrentDevice().GetDeviceRegisters().GetRegisters()->append(added);
    EXPECT_EQ(Logic::FindRegister(QStringLiteral("HR_ADDED")), added);
    const auto replacing = Physical(QStringLiteral("HR_A"), 20);
    UseDevice({replacing});
    EXPECT_EQ(Logic::FindRegister(QStringLiteral("HR_A")), replacing);
}

TEST_F(CRegisterLookupTest, FindsByAddressOnlyPhysicalRegisters)
{
    const auto physical = Physical(QStringLiteral("HR_P"), 0xFFFF);
    UseDevice({Virtual(QStringLiteral("VR_V"), 40, {}), physical, Physical(QStringLiteral("HR_Q"), 0xFFFF)});
    EXPECT_EQ(Logic::FindRegisterByAddress(40), nullptr);
    EXPECT_EQ(Logic::FindRegisterByAddress(0xFFFF), physical);
    EXPECT_EQ(Logic::FindRegisterByAddress(0x1FFFF), nullptr);
    EXPECT_EQ(Logic::FindRegisterByAddress(-1), nullptr);
    EXPECT_EQ(Logic::FindRegisterByAddress(7), nullptr);
}

TEST_F(CRegisterLookupTest, CompositionRegistersAreTheComponentsInOrder)
{
    UseDevice({Physical(QStringLiteral("HR_P"), 1), Virtual(QStringLiteral("VR_AB"), 0, {"HR_A", "HR_B"}),
               Virtual(QStringLiteral("VR_C"), 0, {"HR_C"})});
    EXPECT_EQ(Texts(Logic::GetCompositionRegisters(Ids({"VR_AB"}))), (QStringList{"HR_A", "HR_B"}));
    EXPECT_EQ(Texts(Logic::GetCompositionRegisters(Ids({"HR_P", "VR_AB"}))), (QStringList{"HR_A", "HR_B"}));
    EXPECT_EQ(Texts(Logic::GetCompositionRegisters(Ids({"VR_C", "HR_UNKNOWN", "VR_AB"}))),
              (QStringList{"HR_C", "HR_A", "HR_B"}));
    const auto input = Ids({"VR_AB"});
    const auto result = Logic::GetCompositionRegisters(input);
    EXPECT_NE(result, input);
    EXPECT_NE(result->first(), input->first());
}

TEST_F(CRegisterLookupTest, VisibilitySourcesAreTheInputEntriesNamedInDisplayableStatements)
{
    const auto ifStatement = std::make_shared<IfConditional>(
        Expression(QStringLiteral("HR_MODE = 2")), std::make_shared<Expression>(QStringLiteral("1")),
        std::make_shared<Expression>(QStringLiteral("HR_ALT")));
    UseDevice({Physical(QStringLiteral("HR_X"), 1, QStringLiteral("HR_ENABLE_EXTRA <> 0")),
               Virtual(QStringLiteral("VR_Y"), 0, {}, ifStatement), Physical(QStringLiteral("HR_Z"), 2)});
    const auto input = Ids({"HR_ENABLE", "HR_MODE", "HR_X", "hr_mode", "HR_ALT", ""});
    const auto sources = Logic::GetVisibilitySources(input);
    // HR_ENABLE is found as the beginning of HR_ENABLE_EXTRA; the else branch counts too.
    EXPECT_EQ(Texts(sources), (QStringList{"HR_ENABLE", "HR_MODE", "HR_ALT"}));
    ASSERT_EQ(sources->size(), 3);
    EXPECT_EQ(sources->at(0), input->at(0));
    EXPECT_EQ(sources->at(2), input->at(4));
}

TEST_F(CRegisterLookupTest, EmptyInputListsGiveEmptyNewLists)
{
    UseDevice({Virtual(QStringLiteral("VR_AB"), 0, {"HR_A"})});
    const auto empty = MakeSharedList<RegisterIdentification>();
    EXPECT_TRUE(Logic::GetCompositionRegisters(empty)->isEmpty());
    EXPECT_TRUE(Logic::GetVisibilitySources(empty)->isEmpty());
    EXPECT_TRUE(Logic::GetCompositionRegisters(nullptr)->isEmpty());
}
} // namespace
