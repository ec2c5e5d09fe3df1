/*
 * Builds physical and virtual registers from their elements and fills what an element leaves out
 * from a base register or from defaults. The special dependency is read first because it names the
 * base that constraints, composition and formatting inherit from. Bases are looked up in the
 * context by identifier, so a base has to be recorded before a register that names it;
 * ReadVirtualRegisters records its registers as it goes, ReadPhysicalRegister does not. Version 5
 * files share this path, except that CDeviceDescriptionV5Parser reads their physical information
 * and special dependency.
 */
#include "model/legacy/V6RegisterReader.h"

#include <utility>

#include "model/legacy/CDeviceDescriptionV5Parser.h"
#include "model/legacy/LegacyReadingContext.h"
#include "model/legacy/LegacyXmlCommon.h"
#include "model/legacy/V6StatementReader.h"
#include "model/readers/XmlReading.h"

using XmlReading::Child;
using XmlReading::HasChild;
using XmlReading::ReadChildText;

namespace CDeviceDescriptionV6Parser {
namespace {
// Makes a new object per call, so the defaults of two registers are not one shared statement.
std::shared_ptr<Statement> NewExpression(const char* text)
{
    return std::make_shared<Expression>(QString::fromLatin1(text));
}

// The parts a register states itself or takes from its base register.
struct TRegisterParts
{
    SpecialDependency dependency;
    // Identifier of the base register, copied out of the dependency. Empty means no base, which
    // turns inheritance off in the steps that follow.
    QString base;
    Constraints constraints;
};

// The order matters: the base is known only after the dependency was read, and the constraints
// need it.
TRegisterParts ReadDependencyAndConstraints(LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    TRegisterParts parts;
    if (HasChild(node, "SpecialDependency")) {
        parts.dependency =
            ctx.Version() == 5
                ? CDeviceDescriptionV5Parser::ReadSpecialDependency(ctx, Child(node, "SpecialDependency"))
                : ReadSpecialDependency(ctx, Child(node, "SpecialDependency"));
    }
    parts.base = parts.dependency.GetBaseRegister();
    // An own Constraints element can still inherit its missing Access or Range, which is why the
    // base is passed along. Without the element the base's constraints are taken whole. Example:
    // if the base has Writable "false", a register without Constraints gets "false" too, and one
    // with no base gets the default "true".
    if (HasChild(node, "Constraints")) {
        parts.constraints = ReadConstraints(ctx, Child(node, "Constraints"), parts.base);
    } else if (!parts.base.isEmpty()) {
        parts.constraints = ctx.FindReadRegister(parts.base)->GetConstraints();
    } else {
        parts.constraints = DefaultConstraints();
    }
    return parts;
}

// Same three steps as for constraints: an own element, which may inherit single parts, then the
// base's formatting as a whole, then an empty one.
VisualFormatting ReadFormattingOrInherit(LegacyReadingContext& ctx, const pugi::xml_node& node,
                                         const QString& base)
{
    if (HasChild(node, "VisualFormatting")) {
        return ReadVisualFormatting(ctx, Child(node, "VisualFormatting"), base);
    }
    if (!base.isEmpty()) {
        return ctx.FindReadRegister(base)->GetVisualFormatting();
    }
    return VisualFormatting();
}
} // namespace

std::shared_ptr<PhysicalRegister> ReadPhysicalRegister(LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    const pugi::xml_node informationNode = Child(node, "PhysicalInformation");
    // Set before the record is read, because a Signed rule inside it can already raise a warning
    // that names the current register.
    ctx.SetCurrentRegister(LegacyXmlCommon::PeekChildText(informationNode, "UniqueIdentifier"));
    std::optional<PhysicalInformation> information;
    if (ctx.Version() == 5) {
        information = CDeviceDescriptionV5Parser::ReadPhysicalInformation(
            LegacyXmlCommon::RequiredChild(node, "PhysicalInformation"));
    } else {
        information = ReadPhysicalInformation(ctx, informationNode);
    }
    // Read even when the record above gave no value. Warnings from these parts still appear, and a
    // fault in them still ends the reading, although the register itself may be left out below.
    const TRegisterParts parts = ReadDependencyAndConstraints(ctx, node);
    const VisualFormatting formatting = ReadFormattingOrInherit(ctx, node, parts.base);
    if (!information) {
        // A register without identity could be read and written by no one, and a nameless entry in
        // the register list only misleads the screens: leave it out.
        ctx.Warn(XmlReading::NodePath(node) +
                 QStringLiteral(" left out: its Address or DirectAccess is not a valid value"));
        return nullptr;
    }
    return PhysicalRegister::Make(PhysicalInformation(*information), SpecialDependency(parts.dependency),
                                  Constraints(parts.constraints), VisualFormatting(formatting));
}

// Child names are not checked. Unlike a physical register, a virtual one is not left out for a bad
// text: the fault goes to the caller.
SharedList<CRegister> ReadVirtualRegisters(LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    auto list = MakeSharedList<CRegister>();
    for (const pugi::xml_node element : XmlReading::ChildNodes(node)) {
        auto reg = ReadVirtualRegister(ctx, element);
        reg->GetInformation()->SetPhysical(false);
        list->append(reg);
        // Recorded inside the loop, not after it, so a later virtual register can name this one as
        // its base. If B builds on A, A has to stand before B in the file.
        ctx.AddReadRegister(reg);
    }
    return list;
}

std::shared_ptr<VirtualRegister> ReadVirtualRegister(LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    const VirtualInformation information = ReadVirtualInformation(Child(node, "VirtualInformation"));
    // ReadVirtualInformation takes no context and so cannot warn through it; setting the name here
    // is early enough for the statements read next.
    ctx.SetCurrentRegister(information.GetUniqueIdentifier());
    const TRegisterParts parts = ReadDependencyAndConstraints(ctx, node);
    Composition composition;
    if (HasChild(node, "Composition")) {
        composition = ReadComposition(Child(node, "Composition"));
    } else if (!parts.base.isEmpty()) {
        // The base may be a physical register, which has no composition to give. The cast then
        // yields null and the composition stays empty.
        const auto base = std::dynamic_pointer_cast<VirtualRegister>(ctx.FindReadRegister(parts.base));
        if (base) {
            composition = base->GetComposition();
        }
    }
    const VisualFormatting formatting = ReadFormattingOrInherit(ctx, node, parts.base);
    return std::make_shared<VirtualRegister>(std::make_shared<VirtualInformation>(information),
                                             parts.dependency, parts.constraints, composition, formatting);
}

// A fault in the text of DirectAccess or in Signed is met before the try and goes to the caller,
// while one inside the try gives no value, on which ReadPhysicalRegister leaves the register out
// with a warning.
std::optional<PhysicalInformation> ReadPhysicalInformation(LegacyReadingContext& ctx,
                                                           const pugi::xml_node& node)
{
    QString directAccessText = ReadChildText(node, "DirectAccess");
    // An absent DirectAccess must not fail the conversion below, so empty text counts as "false".
    // Text that is no valid boolean still costs the record.
    if (directAccessText.isEmpty()) {
        directAccessText = QStringLiteral("false");
    }
    auto isSigned =
        HasChild(node, "Signed") ? ReadStatement(ctx, Child(node, "Signed")) : NewExpression("true");
    // One bad text here drops the whole record, not just its field. An address that is merely too
    // large does not: 65537 converts and is stored as 1.
    try {
        const QString stringFormat = ReadChildText(node, "StringFormat");
        const QString writeCommand = ReadChildText(node, "WriteCommand");
        const QString readCommand = ReadChildText(node, "ReadCommand");
        const QString defaultValue = ReadChildText(node, "DefaultValue");
        const QString description = ReadChildText(node, "Description");
        const QString expandedName = ReadChildText(node, "ExpandedName");
        const QString mnemonic = ReadChildText(node, "Mnemonic");
        const bool directAccess = XmlReading::BoolText(directAccessText, Child(node, "DirectAccess"));
        // Larger addresses keep their low 16 bits.
        const auto address = static_cast<uint16_t>(
            XmlReading::RequiredInt(ReadChildText(node, "Address"), Child(node, "Address")));
        const QString uniqueIdentifier = ReadChildText(node, "UniqueIdentifier");
        // The last three arguments are fixed here and not read from the file.
        return PhysicalInformation(uniqueIdentifier, address, directAccess, mnemonic, expandedName,
                                   description, defaultValue, readCommand, writeCommand, stringFormat,
                                   isSigned, QString(), 4, false);
    } catch (const XmlReading::XmlReadError&) {
        return std::nullopt;
    }
}

// Has no try, so a malformed text reaches the caller. The arguments after the default value are
// left at their empty defaults.
VirtualInformation ReadVirtualInformation(const pugi::xml_node& node)
{
    const QString uniqueIdentifier = ReadChildText(node, "UniqueIdentifier");
    const QString mnemonic = ReadChildText(node, "Mnemonic");
    const QString expandedName = ReadChildText(node, "ExpandedName");
    const QString description = ReadChildText(node, "Description");
    const QString defaultValue = ReadChildText(node, "DefaultValue");
    return VirtualInformation(uniqueIdentifier, mnemonic, expandedName, description, defaultValue, {}, {}, {},
                              {}, {}, {}, {}, {}, {}, {});
}

SpecialDependency ReadSpecialDependency(LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    // An element without child nodes counts as no dependency, hence no base and no inheritance for
    // the register.
    if (!XmlReading::HasChildNodes(node)) {
        return SpecialDependency();
    }
    const QString base = HasChild(node, "BaseRegister")
                             ? ReadChildText(Child(node, "BaseRegister"), "UniqueIdentifier")
                             : QString();
    // The two rules are settled separately: a register can state its own AfterWriteRules and still
    // inherit the before-write rule of its base.
    std::shared_ptr<AfterWriteRule> after;
    if (HasChild(node, "AfterWriteRules")) {
        after = ReadAfterWriteRules(Child(node, "AfterWriteRules"));
    } else if (!base.isEmpty()) {
        after = ctx.FindReadRegister(base)->GetSpecialDependency().GetAfterWriteRule();
    } else {
        // A bare rule object instead of a null pointer when there is neither an element nor a
        // base.
        after = std::make_shared<AfterWriteRule>();
    }
    std::shared_ptr<BeforeWriteRule> before;
    if (HasChild(node, "BeforeWriteRules")) {
        before = ReadBeforeWriteRules(Child(node, "BeforeWriteRules"));
    } else if (!base.isEmpty()) {
        before = ctx.FindReadRegister(base)->GetSpecialDependency().GetBeforeWriteRule();
    } else {
        before = std::make_shared<BeforeWriteRule>();
    }
    return SpecialDependency(base, before, after);
}

// Inherits Access and Range each as a unit, not their single statements. Example: the base has
// Writable "false" and the register an Access with only Dynamic; Writable then becomes the default
// "true", not "false".
Constraints ReadConstraints(LegacyReadingContext& ctx, const pugi::xml_node& node,
                            const QString& baseRegister)
{
    const bool inherits = !baseRegister.isEmpty();
    Access access;
    if (HasChild(node, "Access")) {
        access = ReadAccess(ctx, Child(node, "Access"));
    } else if (inherits) {
        access = ctx.FindReadRegister(baseRegister)->GetConstraints().GetAccess();
    } else {
        access = DefaultConstraints().GetAccess();
    }
    Range range;
    if (HasChild(node, "Range")) {
        range = ReadRange(ctx, Child(node, "Range"));
    } else if (inherits) {
        range = ctx.FindReadRegister(baseRegister)->GetConstraints().GetRange();
    } else {
        range = DefaultConstraints().GetRange();
    }
    return Constraints(access.GetWritable(), access.GetDisplayable(), access.GetDynamic(),
                       range.GetLowerLimit(), range.GetUpperLimit());
}

Access ReadAccess(LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    // Only absence brings the fallback. An element that is present but empty goes to
    // ReadStatement, which raises a fault for it.
    auto statementOr = [&](const char* name, const char* fallback) {
        return HasChild(node, name) ? ReadStatement(ctx, Child(node, name)) : NewExpression(fallback);
    };
    auto writable = statementOr("Writable", "true");
    auto displayable = statementOr("Displayable", "true");
    auto dynamic = statementOr("Dynamic", "false");
    return Access(writable, displayable, dynamic);
}

Range ReadRange(LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    // An empty Range differs from an absent one: it gives two empty statements, while an absent
    // one takes the base's limits or the default "true". Once there is content, both limits are
    // required.
    if (!XmlReading::HasChildNodes(node)) {
        return Range(std::make_shared<Statement>(), std::make_shared<Statement>());
    }
    auto lower = ReadStatement(ctx, LegacyXmlCommon::RequiredChild(node, "LowerLimit"));
    auto upper = ReadStatement(ctx, LegacyXmlCommon::RequiredChild(node, "UpperLimit"));
    return Range(lower, upper);
}

// ReadDependencyAndConstraints uses the set whole; ReadConstraints takes only the Access or the
// Range out of it.
Constraints DefaultConstraints()
{
    return Constraints(NewExpression("true"), NewExpression("true"), NewExpression("false"),
                       NewExpression("true"), NewExpression("true"));
}

// Components keep the order of the file. Two children "R1" and "R2" give two concatenations with
// those texts, each paired with "VALUE".
Composition ReadComposition(const pugi::xml_node& node)
{
    auto concatenations = MakeSharedList<Concatenation>();
    for (const pugi::xml_node item : XmlReading::ChildNodes(Child(node, "Concatenation"))) {
        concatenations->append(std::make_shared<Concatenation>(XmlReading::ValueAsText(item),
                                                               Expression(QStringLiteral("VALUE"))));
    }
    return Composition(concatenations);
}
} // namespace CDeviceDescriptionV6Parser
