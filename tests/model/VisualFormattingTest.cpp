/*
 * Checks that a formatting has usable parts even when default-built or moved from, and that its
 * representations can be recognised by dynamic type. Formattings are assembled from conversion,
 * transformation, representation and affix parts, then read back through getters. The
 * representations come back as base pointers, so the tests cast them to learn the concrete kind,
 * and compare pointers where it matters that an object is shared.
 */
#include "model/VisualFormatting.h"

#include <memory>

#include <gtest/gtest.h>

namespace {
TEST(VisualFormattingTest, DefaultHasBareRepresentationsAndEmptyTexts)
{
    const VisualFormatting formatting;
    const std::shared_ptr<ComplexRepresentation> complex = formatting.GetComplexRepresentation();
    const std::shared_ptr<StringRepresentation> string = formatting.GetStringRepresentation();
    ASSERT_NE(complex, nullptr);
    ASSERT_NE(string, nullptr);
    // The failed casts carry meaning only because both pointers were asserted non-null first: the
    // representations exist but are none of these concrete kinds.
    EXPECT_EQ(std::dynamic_pointer_cast<Enumeration>(complex), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<DecimalFormatting>(complex), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<EnumerationConditional>(string), nullptr);
    EXPECT_TRUE(formatting.GetTypeConversion().GetTargetType().isEmpty());
    EXPECT_TRUE(formatting.GetAffixAppend().GetPrefix().isEmpty());
    EXPECT_TRUE(formatting.GetValueTransformation().GetTransformation()->ToString().isEmpty());
    // Both directions print as empty by default, so the pointers are compared to show that they
    // are two separate statement objects.
    EXPECT_NE(formatting.GetValueTransformation().GetTransformation(),
              formatting.GetValueTransformation().GetReverseTransformation());
}

TEST(VisualFormattingTest, OneEnumerationIsRecognisedThroughEitherReference)
{
    auto associations = MakeSharedList<Association>();
    associations->append(std::make_shared<Association>(QStringLiteral("0"), QStringLiteral("Off")));
    const auto enumeration = std::make_shared<Enumeration>(associations);
    // The same enumeration fills both representation slots, which works because it converts to
    // either base type. Code that looks for an enumeration may therefore start from either getter.
    const VisualFormatting formatting(TypeConversion(), ValueTransformation(), enumeration, enumeration,
                                      AffixAppend(QStringLiteral("<"), QStringLiteral(" °C")));

    const auto viaComplex = std::dynamic_pointer_cast<Enumeration>(formatting.GetComplexRepresentation());
    const auto viaString = std::dynamic_pointer_cast<Enumeration>(formatting.GetStringRepresentation());
    ASSERT_NE(viaComplex, nullptr);
    // Pointer equality after the casts shows one object behind both slots, not two enumerations
    // with equal contents.
    EXPECT_EQ(viaComplex, viaString);
    EXPECT_EQ(viaComplex->GetAssociations()->at(0)->GetRepresentation(), QStringLiteral("Off"));
    EXPECT_EQ(formatting.GetAffixAppend().GetSuffix(), QStringLiteral(" °C"));
}

TEST(VisualFormattingTest, ConditionalEnumerationsAreToldApartByDynamicType)
{
    auto items = MakeSharedList<Association>();
    items->append(std::make_shared<Association>(QStringLiteral("1"), QStringLiteral("On")));
    auto cases = MakeSharedList<EnumerationConditionalCase>();
    cases->append(std::make_shared<EnumerationConditionalCase>(QStringLiteral("3"),
                                                               EnumerationConditionalStatement(items)));
    // The two conditionals are held through different base types here: this one as a string
    // representation, the next as a complex representation. The casts below have to recover the
    // concrete kind from each.
    const std::shared_ptr<StringRepresentation> switchKind = std::make_shared<EnumerationSwitchConditional>(
        Expression(QStringLiteral("HR_SEL")), EnumerationConditionalStatement(), cases);
    const std::shared_ptr<ComplexRepresentation> ifKind = std::make_shared<EnumerationIfConditional>(
        std::make_shared<Expression>(QStringLiteral("HR_A = 1")), std::make_shared<Enumeration>(),
        std::make_shared<Enumeration>());

    const auto asSwitch = std::dynamic_pointer_cast<EnumerationSwitchConditional>(switchKind);
    ASSERT_NE(asSwitch, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<EnumerationIfConditional>(switchKind), nullptr);
    EXPECT_EQ(asSwitch->GetSelector().GetText(), QStringLiteral("HR_SEL"));
    // The case hands out a copy that still shares the items list.
    EXPECT_EQ(asSwitch->GetCases()->at(0)->GetStatement().GetItems(), items);

    const auto asIf = std::dynamic_pointer_cast<EnumerationIfConditional>(ifKind);
    ASSERT_NE(asIf, nullptr);
    EXPECT_EQ(asIf->GetCondition()->GetText(), QStringLiteral("HR_A = 1"));
    // The pointer's static type is the complex representation, so this confirms that a conditional
    // enumeration placed there can also serve as a string representation.
    EXPECT_NE(std::dynamic_pointer_cast<StringRepresentation>(ifKind), nullptr);
}
// A copy and a moved-to formatting hold the parts; the one moved from reads as a default formatting,
// never as one without representations.
TEST(VisualFormattingTest, CopiesAndMovesKeepThePartsAndTheMovedFromReadsAsDefault)
{
    const auto enumeration = std::make_shared<Enumeration>();
    VisualFormatting original(TypeConversion(QStringLiteral("int"), QStringLiteral("float")),
                              ValueTransformation(), enumeration, enumeration,
                              AffixAppend(QString(), QStringLiteral(" V")));
    // The copy has to be taken before the move, since afterwards the original no longer holds
    // these parts.
    const VisualFormatting copy = original;
    const VisualFormatting moved = std::move(original);
    // Looping over pointers checks the two objects themselves; a braced list of values would copy
    // both formattings and test those copies instead.
    for (const VisualFormatting* formatting : {&copy, &moved}) {
        EXPECT_EQ(formatting->GetComplexRepresentation(), enumeration);
        EXPECT_EQ(formatting->GetStringRepresentation(), enumeration);
        EXPECT_EQ(formatting->GetTypeConversion().GetTargetType(), QStringLiteral("float"));
        EXPECT_EQ(formatting->GetAffixAppend().GetSuffix(), QStringLiteral(" V"));
    }
    // NOLINTBEGIN(bugprone-use-after-move): what a formatting moved from reads is the point here
    ASSERT_NE(original.GetComplexRepresentation(), nullptr);
    // Both representations must be present before the next cast is judged. Its null result then
    // means the enumeration was replaced by another object, not that the slot was left empty by
    // the move.
    ASSERT_NE(original.GetStringRepresentation(), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<Enumeration>(original.GetComplexRepresentation()), nullptr);
    EXPECT_TRUE(original.GetTypeConversion().GetTargetType().isEmpty());
    // The transformation must also survive as an object, because callers dereference it directly,
    // as the default test does when it prints it.
    EXPECT_NE(original.GetValueTransformation().GetTransformation(), nullptr);
    // NOLINTEND(bugprone-use-after-move)
}
} // namespace
