/*
 * Builds one register of a version-1 description from its XML element. ReadRegisterParts gathers
 * what physical and virtual elements have in common, choosing between two layouts by the version
 * each sub-element carries, and the two public register readers then assemble the result. Failures
 * have three outcomes: a bad value in Information drops that register with a warning, a malformed
 * clear-cache rule falls back to a bare one, and other faults pass up to the caller. The
 * information must therefore be checked through LeftOut before it is used.
 */
#include "model/legacy/V1RegisterReader.h"

#include <utility>

#include "model/legacy/CDeviceDescriptionV1Parser.h"
#include "model/legacy/LegacyReadingContext.h"
#include "model/legacy/LegacyXmlCommon.h"
#include "model/legacy/V1StatementReader.h"
#include "model/readers/XmlReading.h"

using XmlReading::Child;
using XmlReading::HasChild;
using XmlReading::NameIs;
using XmlReading::ReadChildText;

namespace CDeviceDescriptionV1Parser {
namespace {
// What a physical and a virtual register element both hold.
struct TRegisterParts
{
    // Empty when a value in Information did not convert; LeftOut has to be asked before this is
    // dereferenced.
    std::optional<PhysicalInformation> information;
    Constraints constraints;
    // Stays default-constructed when the element has no VisualFormatting.
    VisualFormatting formatting;
    SpecialDependency dependency;
};

TRegisterParts ReadRegisterParts(LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    TRegisterParts parts;
    const pugi::xml_node information = VersionedChild(node, "Information");
    // Set before the parts are read, so that log lines about them can name the register. The
    // peeking read does not raise, even where the identifier is absent.
    ctx.SetCurrentRegister(LegacyXmlCommon::PeekChildText(information, "UniqueIdentifier"));
    // Version 1 takes the first layout and every other number the second. An empty result does not
    // stop the reading, so a fault in the parts below still reaches the caller.
    parts.information =
        ReadVersion(information) == 1 ? ReadInformationV1(information) : ReadInformationV2(information);
    const pugi::xml_node constraints = VersionedChild(node, "Constraints");
    parts.constraints = ReadConstraints(ctx, constraints);
    if (HasChild(node, "VisualFormatting")) {
        const pugi::xml_node formatting = Child(node, "VisualFormatting");
        parts.formatting = ReadVersion(formatting) == 1 ? ReadVisualFormattingV1(ctx, formatting)
                                                        : ReadVisualFormattingV2(ctx, formatting);
    }
    // SpecialDependency stands inside Constraints in the file, but the model keeps it apart, so it
    // is read here and not by ReadConstraints.
    parts.dependency = ReadSpecialDependency(Child(constraints, "SpecialDependency"));
    return parts;
}

// Besides answering, this records the warning, so it is to be called once for each register; the
// two calls in ReadVirtualRegister lie on separate paths.
bool LeftOut(LegacyReadingContext& ctx, const pugi::xml_node& node, const TRegisterParts& parts)
{
    if (parts.information) {
        return false;
    }
    // A register without identity could be read and written by no one, and a nameless entry in the
    // register list only misleads the screens: leave it out.
    ctx.Warn(XmlReading::NodePath(node) +
             QStringLiteral(" left out: its Address or DirectAccess is not a valid value"));
    return true;
}

std::shared_ptr<CRegister> MakePhysical(const TRegisterParts& parts)
{
    // Requires that information holds a value. The parts are const, so a copy is marked as
    // physical and then moved into the register.
    PhysicalInformation information(*parts.information);
    information.SetPhysical(true);
    return PhysicalRegister::Make(std::move(information), SpecialDependency(parts.dependency),
                                  Constraints(parts.constraints), VisualFormatting(parts.formatting));
}

std::optional<PhysicalInformation> ReadInformation(const pugi::xml_node& node, const char* mnemonicElement)
{
    // An empty DirectAccess counts as false; only a text that is there and is no boolean makes the
    // conversion below raise.
    QString directAccessText = ReadChildText(node, "DirectAccess");
    if (directAccessText.isEmpty()) {
        directAccessText = QStringLiteral("false");
    }
    // The block spans all the remaining reads, so a fault in one of them costs this register alone
    // and not the whole description.
    try {
        const QString writeCommand = ReadChildText(node, "WriteCommand");
        const QString readCommand = ReadChildText(node, "ReadCommand");
        const QString defaultValue = ReadChildText(node, "DefaultValue");
        const QString description = ReadChildText(node, "Description");
        const QString expandedName = ReadChildText(node, "ExpandedName");
        const QString mnemonic = ReadChildText(node, mnemonicElement);
        const bool directAccess = XmlReading::BoolText(directAccessText, Child(node, "DirectAccess"));
        // Larger addresses keep their low 16 bits.
        const auto address = static_cast<uint16_t>(
            XmlReading::RequiredInt(ReadChildText(node, "Address"), Child(node, "Address")));
        const QString uniqueIdentifier = ReadChildText(node, "UniqueIdentifier");
        return PhysicalInformation(uniqueIdentifier, address, directAccess, mnemonic, expandedName,
                                   description, defaultValue, readCommand, writeCommand, QString(),
                                   std::make_shared<Statement>(), QString(), 4, false);
    } catch (const XmlReading::XmlReadError&) {
        return std::nullopt;
    }
}

} // namespace

std::shared_ptr<CRegister> ReadPhysicalRegister(LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    // The parts are read in full before the check, and a null result tells the caller to skip the
    // element.
    const TRegisterParts parts = ReadRegisterParts(ctx, node);
    if (LeftOut(ctx, node, parts)) {
        return nullptr;
    }
    return MakePhysical(parts);
}

std::shared_ptr<CRegister> ReadVirtualRegister(LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    const TRegisterParts parts = ReadRegisterParts(ctx, node);
    // The transformation is what makes a register virtual. An element without one becomes a
    // physical register, even when it was read through this function.
    if (!HasChild(node, "VirtualTransformation")) {
        if (LeftOut(ctx, node, parts)) {
            return nullptr;
        }
        return MakePhysical(parts);
    }
    const pugi::xml_node transformation = VersionedChild(node, "VirtualTransformation");
    // Read before the check on the information, so a malformed transformation raises its fault
    // even for a register that would be left out anyway.
    const Composition composition = ReadComposition(transformation);
    if (LeftOut(ctx, node, parts)) {
        return nullptr;
    }
    const PhysicalInformation& record = *parts.information;
    // Only the identifier, the three naming texts and the default value carry over; the address,
    // direct access and the two commands read with them are dropped for a virtual register.
    auto information = std::make_shared<VirtualInformation>(
        record.GetUniqueIdentifier(), record.GetMnemonic(), record.GetExpandedName(), record.GetDescription(),
        record.GetDefaultValue(), QString(), QString(), QString(), QString(), QString(), QString(), QString(),
        QString(), QString(), QString());
    information->SetPhysical(false);
    return std::make_shared<VirtualRegister>(information, parts.dependency, parts.constraints, composition,
                                             parts.formatting);
}

// The layouts differ only in the element that holds the mnemonic: InternalName here, Mnemonic in
// the second.
std::optional<PhysicalInformation> ReadInformationV1(const pugi::xml_node& node)
{
    return ReadInformation(node, "InternalName");
}

std::optional<PhysicalInformation> ReadInformationV2(const pugi::xml_node& node)
{
    return ReadInformation(node, "Mnemonic");
}

Constraints ReadConstraints(LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    const pugi::xml_node accessNode = VersionedChild(node, "Access");
    const Access access = ReadAccess(ctx, accessNode);
    // Without a Range element the limits are those of a default-constructed Range. Access and
    // Range are only intermediate values, flattened into the Constraints below.
    Range range;
    if (HasChild(node, "Range")) {
        const pugi::xml_node rangeNode = VersionedChild(node, "Range");
        range = ReadRange(ctx, rangeNode);
    }
    return Constraints(access.GetWritable(), access.GetDisplayable(), access.GetDynamic(),
                       range.GetLowerLimit(), range.GetUpperLimit());
}

// The node must still hang in its document at register, Constraints, Access: the dynamic
// expression is found by climbing two parents and going down into Information.
Access ReadAccess(LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    auto writable = ReadStatement(ctx, Child(node, "Writable"));
    auto displayable = ReadStatement(ctx, Child(node, "Displayable"));
    std::shared_ptr<Statement> dynamic;
    // Only the dynamic part is guarded. A fault in Writable or Displayable passes up, while one in
    // here leaves the register without a dynamic statement.
    try {
        // The dynamic-visibility expression of layout 2 stands in the register's Information.
        const pugi::xml_node information = Child(node.parent().parent(), "Information");
        // The same split as in ReadRegisterParts: every version but 1 is taken as the second
        // layout.
        if (ReadVersion(information) != 1) {
            dynamic = std::make_shared<Expression>(ReadChildText(information, "Dynamic"));
        }
    } catch (const XmlReading::XmlReadError&) {
        dynamic = nullptr;
    }
    // A layout-1 register has no dynamic statement: the model holds the bare one, which counts as 0.
    return Access(writable, displayable, dynamic);
}

Range ReadRange(LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    // An element without children means no limits of its own; as soon as it has one, both
    // LowerLimit and UpperLimit are looked up.
    if (!XmlReading::HasChildNodes(node)) {
        return Range();
    }
    const pugi::xml_node lower = VersionedChild(node, "LowerLimit");
    auto lowerLimit = ReadStatement(ctx, lower);
    const pugi::xml_node upper = VersionedChild(node, "UpperLimit");
    return Range(lowerLimit, ReadStatement(ctx, upper));
}

SpecialDependency ReadSpecialDependency(const pugi::xml_node& node)
{
    if (!XmlReading::HasChildNodes(node)) {
        return SpecialDependency();
    }
    // Follows a single path down to the clear-cache rule. Faults on the way there pass up, unlike
    // those inside the rule, which ReadClearCachedRegisterValues absorbs.
    const pugi::xml_node after = VersionedChild(node, "AfterWriteRules");
    const pugi::xml_node modification = VersionedChild(after, "ModificationDependency");
    const pugi::xml_node clear = VersionedChild(modification, "ClearCachedRegisterValues");
    return SpecialDependency(QString(), std::make_shared<BeforeWriteRule>(),
                             ReadClearCachedRegisterValues(clear));
}

std::shared_ptr<AfterWriteRule> ReadClearCachedRegisterValues(const pugi::xml_node& node)
{
    try {
        // Only the first element decides the kind of rule; elements after it are not looked at.
        const pugi::xml_node first = LegacyXmlCommon::FirstChildElement(node);
        if (!first) {
            // Caught by the handler of this same function, so an empty rule ends as the bare one
            // and does not reject the description.
            XmlReading::Fail(node, QStringLiteral("holds no RegistersList or AddressInterval"));
        }
        ReadVersion(first);
        if (NameIs(first, "RegistersList")) {
            auto registers = MakeSharedStringList();
            // Nodes that are not elements are passed over, so the list holds one text for each
            // child element, in document order.
            for (const pugi::xml_node item : XmlReading::ChildNodes(first)) {
                if (item.type() == pugi::node_element) {
                    registers->append(XmlReading::ValueAsText(item));
                }
            }
            return std::make_shared<RegistersList>(registers);
        }
        if (NameIs(first, "AddressInterval")) {
            // The number sits one level deeper, in an Address element within FirstAddress, and
            // LastAddress is built the same way.
            const pugi::xml_node firstAddress = VersionedChild(first, "FirstAddress");
            const int32_t from = XmlReading::RequiredInt(ReadChildText(firstAddress, "Address"),
                                                         Child(firstAddress, "Address"));
            const pugi::xml_node lastAddress = VersionedChild(first, "LastAddress");
            const int32_t to =
                XmlReading::RequiredInt(ReadChildText(lastAddress, "Address"), Child(lastAddress, "Address"));
            return std::make_shared<AddressInterval>(from, to);
        }
    } catch (const XmlReading::XmlReadError&) {
        // A malformed rule clears nothing in particular, as these files always were read.
    }
    // Reached after a fault and also when the first element has another name, so the caller gets a
    // rule object and not a null pointer.
    return std::make_shared<ClearCachedRegisterValues>();
}

Composition ReadComposition(const pugi::xml_node& node)
{
    const pugi::xml_node concatenation = VersionedChild(node, "Concatenation");
    auto concatenations = MakeSharedList<Concatenation>();
    // The order of the elements is the order of the parts in the composition. An element without
    // parts gives a Composition over an empty list.
    for (const pugi::xml_node item : XmlReading::ChildNodes(concatenation)) {
        if (item.type() != pugi::node_element) {
            continue;
        }
        ReadVersion(item);
        // Each part gets its own expression VALUE, since the file supplies only the part's text.
        concatenations->append(std::make_shared<Concatenation>(XmlReading::ValueAsText(item),
                                                               Expression(QStringLiteral("VALUE"))));
    }
    return Composition(concatenations);
}
} // namespace CDeviceDescriptionV1Parser
