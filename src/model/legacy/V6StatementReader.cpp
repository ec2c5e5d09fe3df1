/*
 * Turns rules, before-write and after-write actions and visual formatting into model objects.
 * ReadStatement leads through the conditional readers back to itself for each branch, with the
 * depth counted in the context. Nothing is caught here, so a fault deep in a rule travels up to
 * the caller, where the version 1 reader would put an empty statement. Visual formatting is
 * settled part by part from the own element, then the base register, then an empty object; the
 * string representation skips the base.
 */
#include "model/legacy/V6StatementReader.h"

#include "model/Register.h"
#include "model/legacy/LegacyReadingContext.h"
#include "model/legacy/LegacyXmlCommon.h"
#include "model/readers/StatementNesting.h"
#include "model/readers/V7StatementReader.h"
#include "model/readers/XmlReading.h"

using XmlReading::Child;
using XmlReading::HasChild;
using XmlReading::NameIs;
using XmlReading::ReadChildText;

namespace CDeviceDescriptionV6Parser {
namespace {
// Returns a node of any kind, text included, which is how ReadStatementLevel gets to see bare
// text. The second argument only completes the message: an empty Condition is reported as "holds
// no condition".
pugi::xml_node FirstChildNode(const pugi::xml_node& node, const QString& what)
{
    const pugi::xml_node first = XmlReading::FirstChild(node);
    if (!first) {
        XmlReading::Fail(node, QStringLiteral("holds no %1").arg(what));
    }
    return first;
}

bool IsText(const pugi::xml_node& node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// The very first node decides, not the first element as in version 1. Text standing before an
// Expression therefore wins: it is warned about and the expression is not read. An element with no
// nodes is a fault.
std::shared_ptr<Statement> ReadStatementLevel(LegacyReadingContext& ctx, const pugi::xml_node& element)
{
    const pugi::xml_node first = FirstChildNode(element, QStringLiteral("statement"));
    if (NameIs(first, "Expression")) {
        return ReadExpression(first);
    }
    if (NameIs(first, "Conditional")) {
        return ReadConditional(ctx, first);
    }
    if (IsText(first)) {
        // Kept as the empty statement the description files were always read with, but a rule
        // written as bare text is almost certainly a mistake in the file: say so.
        ctx.Warn(QStringLiteral("register '%1': %2 holds plain text where a statement is expected; read as "
                                "an empty statement")
                     .arg(ctx.CurrentRegister(), XmlReading::NodePath(element)));
    }
    // Reached after the text warning, and silently for an element of another name.
    return std::make_shared<Statement>();
}
} // namespace

// Each branch of an If or Switch comes back through here, so the counter in the context sees the
// full depth of a rule. The lambda puts off building the path until the guard wants it.
std::shared_ptr<Statement> ReadStatement(LegacyReadingContext& ctx, const pugi::xml_node& element)
{
    return StatementNesting::Nested(
        ctx.StatementDepth(), [&] { return ReadStatementLevel(ctx, element); },
        [&] { return XmlReading::NodePath(element); });
}

std::shared_ptr<Expression> ReadExpression(const pugi::xml_node& node)
{
    return std::make_shared<Expression>(XmlReading::ValueAsText(node));
}

// An empty Conditional is a fault, while one whose first node is neither If nor Switch gives a
// bare Conditional.
std::shared_ptr<Statement> ReadConditional(LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    const pugi::xml_node first = FirstChildNode(node, QStringLiteral("If or Switch"));
    if (NameIs(first, "If")) {
        return ReadIfConditional(ctx, first);
    }
    if (NameIs(first, "Switch")) {
        return ReadSwitchConditional(ctx, first);
    }
    return std::make_shared<Conditional>();
}

std::shared_ptr<IfConditional> ReadIfConditional(LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    // The condition is the first node inside Condition, and its name is not checked.
    const pugi::xml_node condition =
        FirstChildNode(LegacyXmlCommon::RequiredChild(node, "Condition"), QStringLiteral("condition"));
    const Expression conditionExpression(XmlReading::ValueAsText(condition));
    auto thenStatement = ReadStatement(ctx, LegacyXmlCommon::RequiredChild(node, "Then"));
    // Else is as mandatory as Then. Since ReadStatement raises a fault on an element without
    // nodes, an If with nothing to do otherwise still needs some node inside its Else.
    auto elseStatement = ReadStatement(ctx, LegacyXmlCommon::RequiredChild(node, "Else"));
    return std::make_shared<IfConditional>(conditionExpression, thenStatement, elseStatement);
}

std::shared_ptr<SwitchConditional> ReadSwitchConditional(LegacyReadingContext& ctx,
                                                         const pugi::xml_node& node)
{
    const Expression selector(LegacyXmlCommon::RequiredChildText(node, "Selector"));
    auto cases = ReadCases(ctx, Child(node, "Cases"));
    auto defaultStatement = ReadDefaultCase(ctx, LegacyXmlCommon::RequiredChild(node, "DefaultCase"));
    return std::make_shared<SwitchConditional>(selector, defaultStatement, cases);
}

// The position counts all cases, also those with a Value of their own. Three cases with the values
// "5", none and none become "5", "1" and "2".
SharedList<Case> ReadCases(LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    auto cases = MakeSharedList<Case>();
    int position = 0;
    for (const pugi::xml_node item : XmlReading::ChildNodes(node)) {
        cases->append(ReadCase(ctx, item, position));
        ++position;
    }
    return cases;
}

std::shared_ptr<Case> ReadCase(LegacyReadingContext& ctx, const pugi::xml_node& node, int position)
{
    // Only an absent Value is replaced by the position, written as decimal text because case
    // values are kept as text.
    const QString value = HasChild(node, "Value") ? LegacyXmlCommon::RequiredChildText(node, "Value")
                                                  : QString::number(position);
    auto statement = ReadStatement(ctx, LegacyXmlCommon::RequiredChild(node, "Statement"));
    return std::make_shared<Case>(value, statement, nullptr);
}

std::shared_ptr<Statement> ReadDefaultCase(LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    // The rule sits in a Statement child, as in an ordinary case, not directly in DefaultCase.
    return ReadStatement(ctx, LegacyXmlCommon::RequiredChild(node, "Statement"));
}

// The result is a RequestUserConfirmation whatever the element holds; no other kind of rule is
// told apart here.
std::shared_ptr<BeforeWriteRule> ReadBeforeWriteRules(const pugi::xml_node& node)
{
    const pugi::xml_node confirmation = Child(Child(node, "PreWriteValidation"), "RequestUserConfirmation");
    return std::make_shared<RequestUserConfirmation>(ReadChildText(confirmation, "Message"));
}

// Both wrapper elements are required and a missing one is a fault. Inside them the first node
// picks the kind of clearing, and an unknown name gives the bare ClearCachedRegisterValues.
std::shared_ptr<AfterWriteRule> ReadAfterWriteRules(const pugi::xml_node& node)
{
    const pugi::xml_node clear = LegacyXmlCommon::RequiredChild(
        LegacyXmlCommon::RequiredChild(node, "ModificationDependency"), "ClearCachedRegisterValues");
    const pugi::xml_node first = FirstChildNode(clear, QStringLiteral("RegistersList or AddressInterval"));
    if (NameIs(first, "RegistersList")) {
        // Entries are kept as text in file order and are not looked up here, so they may name
        // registers that are read later.
        auto registers = MakeSharedStringList();
        for (const pugi::xml_node item : XmlReading::ChildNodes(first)) {
            registers->append(XmlReading::ValueAsText(item));
        }
        return std::make_shared<RegistersList>(registers);
    }
    if (NameIs(first, "AddressInterval")) {
        // Each bound is wrapped twice, as an Address inside FirstAddress or LastAddress. The
        // addresses 16 and 32 give AddressInterval(16, 32).
        const int32_t from =
            XmlReading::RequiredChildInt(LegacyXmlCommon::RequiredChild(first, "FirstAddress"), "Address");
        const int32_t to =
            XmlReading::RequiredChildInt(LegacyXmlCommon::RequiredChild(first, "LastAddress"), "Address");
        return std::make_shared<AddressInterval>(from, to);
    }
    return std::make_shared<ClearCachedRegisterValues>();
}

VisualFormatting ReadVisualFormatting(LegacyReadingContext& ctx, const pugi::xml_node& node,
                                      const QString& baseRegister)
{
    const bool inherits = !baseRegister.isEmpty();
    // Looked up once for all parts. Without a base this is an empty formatting that the code below
    // does not consult.
    const VisualFormatting base =
        inherits ? ctx.FindReadRegister(baseRegister)->GetVisualFormatting() : VisualFormatting();

    ValueTransformation transformation;
    if (HasChild(node, "ValueTransformation")) {
        const pugi::xml_node element = Child(node, "ValueTransformation");
        // Both directions are required once the element is present, so an own forward rule is not
        // combined with the base's reverse rule.
        auto forward = ReadStatement(ctx, LegacyXmlCommon::RequiredChild(element, "TransformationFormulae"));
        auto reverse = ReadStatement(ctx, LegacyXmlCommon::RequiredChild(element, "ReverseFormulae"));
        transformation = ValueTransformation(forward, reverse);
    } else if (inherits) {
        transformation = base.GetValueTransformation();
    }

    TypeConversion conversion;
    if (HasChild(node, "TypeConversion")) {
        // Values of these descriptions are always integers on the device.
        conversion =
            TypeConversion(QStringLiteral("int"), ReadChildText(Child(node, "TypeConversion"), "TargetType"));
    } else if (inherits) {
        conversion = base.GetTypeConversion();
    }

    // Starts as a null pointer, so each of the three branches has to set it.
    std::shared_ptr<ComplexRepresentation> complex;
    if (HasChild(node, "ComplexRepresentation")) {
        complex = ReadComplexRepresentation(Child(node, "ComplexRepresentation"));
    } else if (inherits) {
        complex = base.GetComplexRepresentation();
    } else {
        complex = std::make_shared<ComplexRepresentation>();
    }

    std::shared_ptr<StringRepresentation> text;
    // Not taken from the base: a register with its own VisualFormatting states its string
    // representation there or has an empty one. Without a VisualFormatting element, the register
    // reader takes over the base's formatting whole, this part included.
    if (HasChild(node, "StringRepresentation")) {
        text = ReadStringRepresentation(Child(node, "StringRepresentation"));
    } else {
        text = std::make_shared<StringRepresentation>();
    }

    AffixAppend affixes;
    // The affixes are inherited as a pair. An own element with only a Suffix does not pick up the
    // base's Prefix.
    if (HasChild(node, "AffixAppend")) {
        const pugi::xml_node element = Child(node, "AffixAppend");
        const QString prefix = ReadChildText(element, "Prefix");
        affixes = AffixAppend(prefix, ReadChildText(element, "Suffix"));
    } else if (inherits) {
        affixes = base.GetAffixAppend();
    }
    return VisualFormatting(conversion, transformation, complex, text, affixes);
}

std::shared_ptr<ComplexRepresentation> ReadComplexRepresentation(const pugi::xml_node& node)
{
    // Checked first, so Enumeration wins over a DecimalFormatting beside it.
    if (HasChild(node, "Enumeration")) {
        return ReadEnumeration(Child(node, "Enumeration"));
    }
    if (HasChild(node, "DecimalFormatting")) {
        return ReadDecimalFormatting(Child(node, "DecimalFormatting"));
    }
    return std::make_shared<ComplexRepresentation>();
}

// Enumeration is the only form recognised; other content gives the bare object, not a fault.
std::shared_ptr<StringRepresentation> ReadStringRepresentation(const pugi::xml_node& node)
{
    if (HasChild(node, "Enumeration")) {
        return ReadEnumeration(Child(node, "Enumeration"));
    }
    return std::make_shared<StringRepresentation>();
}

// The exponent is passed on as text, and as a null QString when there is no SimplePotentiation.
std::shared_ptr<DecimalFormatting> ReadDecimalFormatting(const pugi::xml_node& node)
{
    QString exponent;
    if (HasChild(node, "SimplePotentiation")) {
        exponent = ReadChildText(Child(node, "SimplePotentiation"), "Exponent");
    }
    return std::make_shared<DecimalFormatting>(exponent);
}

// Options are written as in version 7: a missing Value is the option's position.
std::shared_ptr<Enumeration> ReadEnumeration(const pugi::xml_node& node)
{
    // Complex and string representations both end here, so a change in how version 7 reads options
    // changes both of them for these files as well.
    return DeviceDescriptionV7Parser::ReadEnumeration(node);
}
} // namespace CDeviceDescriptionV6Parser
