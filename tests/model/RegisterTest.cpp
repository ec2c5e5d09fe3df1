#include "model/Register.h"

#include <memory>

#include <gtest/gtest.h>

namespace {
TEST(RegisterTest, DefaultPhysicalRegisterHasDefaultInformation)
{
    const PhysicalRegister physical;
    const std::shared_ptr<RegisterInformation> information = physical.GetInformation();
    ASSERT_NE(information, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<PhysicalInformation>(information), nullptr);
    EXPECT_TRUE(information->GetUniqueIdentifier().isEmpty());
    EXPECT_TRUE(information->GetMnemonic().isEmpty());
    EXPECT_TRUE(information->GetReadCommand().isEmpty());
    EXPECT_EQ(information->GetAddress(), 0);
    EXPECT_FALSE(information->GetDirectAccess());
    EXPECT_EQ(information->GetSizeConcatenation(), 4);
    EXPECT_TRUE(information->IsPhysical());
    EXPECT_FALSE(information->GetAlwaysWrites());
    ASSERT_NE(information->GetSigned(), nullptr);
    EXPECT_TRUE(information->GetSigned()->ToString().isEmpty());
}

TEST(RegisterTest, BareRegisterNeverHandsOutANullRecord)
{
    const CRegister bare;
    const std::shared_ptr<RegisterInformation> information = bare.GetInformation();
    ASSERT_NE(information, nullptr);
    EXPECT_TRUE(information->GetUniqueIdentifier().isEmpty());
    EXPECT_EQ(information->GetAddress(), 0);
    EXPECT_FALSE(information->IsPhysical());
    EXPECT_EQ(std::dynamic_pointer_cast<PhysicalInformation>(information), nullptr);
}

TEST(RegisterTest, BareRegisterIgnoresChangesToItsInformation)
{
    CRegister bare;
    bare.SetInformation(std::make_shared<PhysicalInformation>());
    EXPECT_FALSE(bare.GetInformation()->IsPhysical());

    // A caller writing into the record it was handed must not leak into later lookups.
    bare.GetInformation()->SetUniqueIdentifier(QStringLiteral("HR_LEAK"));
    EXPECT_TRUE(bare.GetInformation()->GetUniqueIdentifier().isEmpty());
    EXPECT_TRUE(CRegister().GetInformation()->GetUniqueIdentifier().isEmpty());
}

TEST(RegisterTest, SetInformationReplacesTheRecordAndIgnoresNull)
{
    PhysicalRegister physical;
    const auto replacement = std::make_shared<PhysicalInformation>();
    replacement->SetUniqueIdentifier(QStringLiteral("HR_M1_TYPE"));
    physical.SetInformation(replacement);
    EXPECT_EQ(physical.GetInformation(), replacement);
    physical.SetInformation(nullptr);
    EXPECT_EQ(physical.GetInformation(), replacement);
}

TEST(RegisterTest, PartsAreCopiedButShareTheirStatements)
{
    const auto writable = std::make_shared<Expression>(QStringLiteral("HR_EN = 1"));
    PhysicalRegister physical;
    physical.SetConstraints(Constraints(writable, nullptr, nullptr, nullptr, nullptr));
    const Constraints copy = physical.GetConstraints();
    EXPECT_EQ(copy.GetAccess().GetWritable(), writable);

    writable->SetText(QStringLiteral("HR_EN = 0"));
    EXPECT_EQ(physical.GetConstraints().GetAccess().GetWritable()->ToString(), QStringLiteral("HR_EN = 0"));
}

TEST(RegisterTest, VirtualRegisterKeepsItsInformationAndComposition)
{
    const auto information = std::make_shared<VirtualInformation>(
        QStringLiteral("VR_IP"), QStringLiteral("IP"), QStringLiteral("Address"), QStringLiteral("d"),
        QStringLiteral("0"), QStringLiteral("attr"), QStringLiteral("1"), QStringLiteral("hide"),
        QStringLiteral("IPV4"), QStringLiteral("file"), QStringLiteral("ce"), QStringLiteral("cn"),
        QStringLiteral("cs"), QStringLiteral("cd"), QStringLiteral("cm"));
    auto parts = MakeSharedList<Concatenation>();
    parts->append(
        std::make_shared<Concatenation>(QStringLiteral("HR_IP1"), Expression(QStringLiteral("VALUE"))));
    parts->append(
        std::make_shared<Concatenation>(QStringLiteral("HR_IP2"), Expression(QStringLiteral("VALUE"))));
    const VirtualRegister reg(information, SpecialDependency(), Constraints(), Composition(parts),
                              VisualFormatting());

    const auto stored = std::dynamic_pointer_cast<VirtualInformation>(reg.GetInformation());
    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE(stored->IsPhysical());
    EXPECT_EQ(stored->GetUniqueIdentifier(), QStringLiteral("VR_IP"));
    EXPECT_EQ(stored->GetRegisterAttribute(), QStringLiteral("attr"));
    EXPECT_EQ(stored->GetStringConcatenation(), QStringLiteral("1"));
    EXPECT_EQ(stored->GetHideText(), QStringLiteral("hide"));
    EXPECT_EQ(stored->GetFormat(), QStringLiteral("IPV4"));
    EXPECT_EQ(stored->GetCertMaxSize(), QStringLiteral("cm"));
    EXPECT_TRUE(stored->GetReadCommand().isEmpty());
    EXPECT_EQ(stored->GetSizeConcatenation(), 4);
    ASSERT_EQ(reg.GetComposition().GetConcatenations(), parts);
    EXPECT_EQ(parts->at(1)->GetRegister(), QStringLiteral("HR_IP2"));
}

TEST(RegisterInformationTest, PhysicalMemberwiseConstructorKeepsTheOrder)
{
    const auto isSigned = std::make_shared<Expression>(QStringLiteral("1"));
    const PhysicalInformation information(QStringLiteral("HR_A"), 40001, true, QStringLiteral("mn"),
                                          QStringLiteral("name"), QStringLiteral("desc"), QStringLiteral("5"),
                                          QStringLiteral("3"), QStringLiteral("6"), QStringLiteral("fmt"),
                                          isSigned, QStringLiteral("attr"), 2, true);
    EXPECT_EQ(information.GetUniqueIdentifier(), QStringLiteral("HR_A"));
    EXPECT_EQ(information.GetAddress(), 40001);
    EXPECT_TRUE(information.GetDirectAccess());
    EXPECT_EQ(information.GetMnemonic(), QStringLiteral("mn"));
    EXPECT_EQ(information.GetExpandedName(), QStringLiteral("name"));
    EXPECT_EQ(information.GetDescription(), QStringLiteral("desc"));
    EXPECT_EQ(information.GetDefaultValue(), QStringLiteral("5"));
    EXPECT_EQ(information.GetReadCommand(), QStringLiteral("3"));
    EXPECT_EQ(information.GetWriteCommand(), QStringLiteral("6"));
    EXPECT_EQ(information.GetStringFormat(), QStringLiteral("fmt"));
    EXPECT_EQ(information.GetSigned(), isSigned);
    EXPECT_EQ(information.GetRegisterAttribute(), QStringLiteral("attr"));
    EXPECT_EQ(information.GetSizeConcatenation(), 2);
    EXPECT_TRUE(information.IsPhysical());
    EXPECT_TRUE(information.GetAlwaysWrites());
}

TEST(RegisterInformationTest, AssignmentCopiesTheBasePartFieldByField)
{
    PhysicalInformation source;
    source.SetUniqueIdentifier(QStringLiteral("HR_T"));
    source.SetAddress(12);
    RegisterInformation target;
    target = source;
    source.SetUniqueIdentifier(QStringLiteral("HR_CHANGED"));
    EXPECT_EQ(target.GetUniqueIdentifier(), QStringLiteral("HR_T"));
    EXPECT_EQ(target.GetAddress(), 12);
    EXPECT_TRUE(target.IsPhysical());
    EXPECT_EQ(target.GetSigned(), source.GetSigned());
}
} // namespace
