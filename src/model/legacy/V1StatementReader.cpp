/*
 * Turns the statement containers and visual formatting of a register into model objects.
 * ReadStatement leads through ReadConditional and the If, Switch and Case helpers back to itself
 * for each branch, with the nesting depth, the current register name and the warnings kept in the
 * context. XmlReadErrors inside a rule are caught at expression, conditional and statement level
 * and become empty objects, so one broken branch does not cost the rest of the register. The
 * formatting functions catch only faults in the texts of a conversion, affix or option; other
 * faults go to the caller. A formatting part starts as an empty default and is replaced when its
 * element is present.
 */
#include "model/legacy/V1StatementReader.h"

#include <QtCore/QString>

#include "model/legacy/CDeviceDescriptionV1Parser.h"
#include "model/legacy/LegacyReadingContext.h"
#include "model/legacy/LegacyXmlCommon.h"
#include "model/readers/StatementNesting.h"
#include "model/readers/XmlReading.h"

using XmlReading::Child;
using XmlReading::HasChild;
using XmlReading::NameIs;
using XmlReading::ReadChildText;

namespace CDeviceDescriptionV1Parser {
namespace {
// Declared ahead because ReadStatement wraps it in the nesting guard, while its body, further
// down, leads back to ReadStatement through ReadConditional.
std::shared_ptr<Statement> ReadStatementLevel(LegacyReadingContext& ctx, const pugi::xml_node& container);

// Looks at direct children only: text inside a child element does not count. One character is
// enough, and blanks are not trimmed here.
bool HoldsText(const pugi::xml_node& node)
{
    for (pugi::xml_node child = XmlReading::FirstChild(node); child; child = child.next_sibling()) {
        if ((child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) &&
            child.value()[0] != '\0') {
            return true;
        }
    }
    return false;
}

// An XmlReadError that leaves this function is caught in ReadConditional, which then returns a
// bare Conditional, so a half-read If is not handed on.
std::shared_ptr<IfConditional> ReadIfConditional(LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    const pugi::xml_node condition = VersionedChild(node, "Condition");
    // The name of the element inside Condition is not checked. ReadExpression returns an object on
    // both of its paths, which is why the result can be dereferenced below.
    auto conditionExpression = ReadExpression(LegacyXmlCommon::FirstChildElement(condition));
    const pugi::xml_node thenNode = VersionedChild(node, "Then");
    auto thenStatement = ReadStatement(ctx, thenNode);
    const pugi::xml_node elseNode = VersionedChild(node, "Else");
    auto elseStatement = ReadStatement(ctx, elseNode);
    return std::make_shared<IfConditional>(*conditionExpression, thenStatement, elseStatement);
}

// The value stays text and is not converted to a number. Unlike in the version 6 reader, no
// position is passed in, so a case cannot fall back to its index.
std::shared_ptr<Case> ReadCase(LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    const pugi::xml_node valueNode = VersionedChild(node, "Value");
    const QString value = XmlReading::ValueAsText(valueNode);
    return std::make_shared<Case>(value, ReadStatement(ctx, Child(node, "Statement")), nullptr);
}

std::shared_ptr<SwitchConditional> ReadSwitchConditional(LegacyReadingContext& ctx,
                                                         const pugi::xml_node& node)
{
    const pugi::xml_node selectorNode = VersionedChild(node, "Selector");
    const Expression selector(XmlReading::ValueAsText(selectorNode));
    const pugi::xml_node casesNode = VersionedChild(node, "Cases");
    auto cases = MakeSharedList<Case>();
    for (const pugi::xml_node item : XmlReading::ChildNodes(casesNode)) {
        // Each element under Cases is read as a case whatever its name; other nodes, such as text
        // between the cases, are passed over.
        if (item.type() != pugi::node_element) {
            continue;
        }
        ReadVersion(item);
        cases->append(ReadCase(ctx, item));
    }
    const pugi::xml_node defaultCase = VersionedChild(node, "DefaultCase");
    // DefaultCase is not a statement container itself. Its Statement child is, one level deeper
    // than the Then and Else of an If.
    auto defaultStatement = ReadStatement(ctx, Child(defaultCase, "Statement"));
    return std::make_shared<SwitchConditional>(selector, defaultStatement, cases);
}

// Forward is read before reverse, so warnings about the two come in that order. Each goes through
// ReadStatement on its own: a malformed reverse rule becomes an empty statement and leaves the
// forward one intact.
ValueTransformation ReadValueTransformation(LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    const pugi::xml_node forward = VersionedChild(node, "TransformationFormulae");
    auto transformation = ReadStatement(ctx, forward);
    const pugi::xml_node reverse = VersionedChild(node, "ReverseFormulae");
    return ValueTransformation(transformation, ReadStatement(ctx, reverse));
}

// Texts only; a malformed one gives the empty conversion.
TypeConversion ReadTypeConversion(const pugi::xml_node& node)
{
    // Stands outside the try, so a fault raised by the version itself goes to the caller, while a
    // malformed text below gives the empty conversion.
    const int32_t version = ReadVersion(node);
    try {
        // Only version 1 names both types. With SourceType "float" and TargetType "string",
        // version 1 gives float to string, and any other version gives int to string.
        if (version == 1) {
            const QString source = ReadChildText(node, "SourceType");
            return TypeConversion(source, ReadChildText(node, "TargetType"));
        }
        // Values of these descriptions are always integers on the device.
        return TypeConversion(QStringLiteral("int"), ReadChildText(node, "TargetType"));
    } catch (const XmlReading::XmlReadError&) {
        return TypeConversion();
    }
}

// The exponent is kept as text, so "-2" stays those two characters. Without SimplePotentiation it
// is a null QString. Faults are not caught here.
std::shared_ptr<DecimalFormatting> ReadDecimalFormatting(const pugi::xml_node& node)
{
    QString exponent;
    if (HasChild(node, "SimplePotentiation")) {
        const pugi::xml_node potentiation = VersionedChild(node, "SimplePotentiation");
        exponent = ReadChildText(potentiation, "Exponent");
    }
    return std::make_shared<DecimalFormatting>(exponent);
}

std::shared_ptr<ComplexRepresentation> ReadComplexRepresentation(const pugi::xml_node& node)
{
    // Tested first, so an element holding both Enumeration and DecimalFormatting is read as the
    // enumeration and the other child is ignored.
    if (HasChild(node, "Enumeration")) {
        const pugi::xml_node enumeration = VersionedChild(node, "Enumeration");
        return ReadEnumeration(enumeration);
    }
    if (HasChild(node, "DecimalFormatting")) {
        const pugi::xml_node decimal = VersionedChild(node, "DecimalFormatting");
        return ReadDecimalFormatting(decimal);
    }
    return std::make_shared<ComplexRepresentation>();
}

AffixAppend ReadAffixAppend(const pugi::xml_node& node)
{
    // The two texts stand or fall together: a fault in either one drops both.
    try {
        const QString suffix = ReadChildText(node, "Suffix");
        return AffixAppend(ReadChildText(node, "Prefix"), suffix);
    } catch (const XmlReading::XmlReadError&) {
        return AffixAppend();
    }
}

// Common body of both layouts. The flag governs only a TypeConversion directly under the node; the
// other parts are read alike.
VisualFormatting ReadVisualFormattingLayout(LegacyReadingContext& ctx, const pugi::xml_node& node,
                                            bool layout2)
{
    ValueTransformation transformation;
    if (HasChild(node, "ValueTransformation")) {
        const pugi::xml_node element = VersionedChild(node, "ValueTransformation");
        transformation = ReadValueTransformation(ctx, element);
    }

    TypeConversion conversion;
    if (layout2 && HasChild(node, "TypeConversion")) {
        conversion = ReadTypeConversion(Child(node, "TypeConversion"));
    }

    std::shared_ptr<ComplexRepresentation> complex = std::make_shared<ComplexRepresentation>();
    if (HasChild(node, "ComplexRepresentation")) {
        const pugi::xml_node element = Child(node, "ComplexRepresentation");
        // Has to run after the direct TypeConversion was read, because version 1 replaces that
        // result even when it brings none of its own. Example: layout 2 with a direct target
        // "float" and a version 1 ComplexRepresentation without TypeConversion ends with the empty
        // conversion.
        if (ReadVersion(element) == 1) {
            // A complex representation of version 1 carries the type conversion of its values.
            conversion = HasChild(element, "TypeConversion")
                             ? ReadTypeConversion(Child(element, "TypeConversion"))
                             : TypeConversion();
        }
        complex = ReadComplexRepresentation(element);
    }

    std::shared_ptr<StringRepresentation> text = std::make_shared<StringRepresentation>();
    if (HasChild(node, "StringRepresentation")) {
        const pugi::xml_node element = Child(node, "StringRepresentation");
        // Enumeration is the only form read here; an element with other content keeps the empty
        // StringRepresentation.
        if (HasChild(element, "Enumeration")) {
            text = ReadEnumeration(Child(element, "Enumeration"));
        }
    }

    AffixAppend affixes;
    if (HasChild(node, "AffixAppend")) {
        const pugi::xml_node element = VersionedChild(node, "AffixAppend");
        affixes = ReadAffixAppend(element);
    }
    return VisualFormatting(conversion, transformation, complex, text, affixes);
}
} // namespace

// The depth counter belongs to the context, so it spans the whole recursion: a Writable holding an
// If passes here once for Writable and again for its Then and its Else. The path is given as a
// lambda, so it is built only when the guard asks for it.
std::shared_ptr<Statement> ReadStatement(LegacyReadingContext& ctx, const pugi::xml_node& container)
{
    return StatementNesting::Nested(
        ctx.StatementDepth(), [&] { return ReadStatementLevel(ctx, container); },
        [&] { return XmlReading::NodePath(container); });
}

namespace {
std::shared_ptr<Statement> ReadStatementLevel(LegacyReadingContext& ctx, const pugi::xml_node& container)
{
    try {
        const pugi::xml_node first = LegacyXmlCommon::FirstChildElement(container);
        if (!first) {
            // Only text earns a warning; a container with nothing in it becomes the empty
            // statement silently.
            if (HoldsText(container)) {
                // Kept as the bare statement the description files were always read with, but a rule
                // written as bare text is almost certainly a mistake in the file: say so.
                ctx.Warn(
                    QStringLiteral("register '%1': %2 holds plain text where a statement is expected; read "
                                   "as an empty statement")
                        .arg(ctx.CurrentRegister(), XmlReading::NodePath(container)));
            }
            return std::make_shared<Statement>();
        }
        ReadVersion(first);
        // The first element decides even when text stands before it: "abc" followed by an
        // Expression gives the expression, with no warning.
        if (NameIs(first, "Expression")) {
            return ReadExpression(first);
        }
        if (NameIs(first, "Conditional")) {
            return ReadConditional(ctx, first);
        }
    } catch (const XmlReading::XmlReadError&) {
        // A malformed rule reads as the empty statement, as these files always were read.
    }
    // Also reached, without a warning, when the first element has some other name.
    return std::make_shared<Statement>();
}
} // namespace

// Does not return null: a fault gives an Expression with empty text, which ReadIfConditional
// relies on.
std::shared_ptr<Expression> ReadExpression(const pugi::xml_node& node)
{
    try {
        return std::make_shared<Expression>(XmlReading::OwnText(node));
    } catch (const XmlReading::XmlReadError&) {
        return std::make_shared<Expression>(QString());
    }
}

std::shared_ptr<Statement> ReadConditional(LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    try {
        const pugi::xml_node first = LegacyXmlCommon::FirstChildElement(node);
        if (!first) {
            // The fault raised here lands in the catch of this same method, so an empty
            // Conditional comes back bare instead of ending the reading.
            XmlReading::Fail(node, QStringLiteral("holds no If or Switch"));
        }
        ReadVersion(first);
        if (NameIs(first, "If")) {
            return ReadIfConditional(ctx, first);
        }
        if (NameIs(first, "Switch")) {
            return ReadSwitchConditional(ctx, first);
        }
    } catch (const XmlReading::XmlReadError&) {
        // A malformed conditional reads as the bare one, as these files always were read.
    }
    return std::make_shared<Conditional>();
}

// Only the direct TypeConversion is ignored in this layout; one inside a version 1
// ComplexRepresentation is still read.
VisualFormatting ReadVisualFormattingV1(LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    return ReadVisualFormattingLayout(ctx, node, false);
}

VisualFormatting ReadVisualFormattingV2(LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    return ReadVisualFormattingLayout(ctx, node, true);
}

// Serves complex and string representations alike, since Enumeration converts to both types.
// Options keep the order of the file.
std::shared_ptr<Enumeration> ReadEnumeration(const pugi::xml_node& node)
{
    auto associations = MakeSharedList<Association>();
    for (pugi::xml_node item = XmlReading::FirstChild(node); item; item = item.next_sibling()) {
        if (item.type() != pugi::node_element) {
            continue;
        }
        // Outside the try, so a fault in an option's version leaves the whole enumeration.
        ReadVersion(item);
        try {
            const QString representation = ReadChildText(item, "Representation");
            associations->append(std::make_shared<Association>(ReadChildText(item, "Value"), representation));
        } catch (const XmlReading::XmlReadError&) {
            // A malformed option still takes its place in the list. Of three options with a broken
            // second one, the third stays at index 2.
            associations->append(std::make_shared<Association>());
        }
    }
    return std::make_shared<Enumeration>(associations);
}
} // namespace CDeviceDescriptionV1Parser
