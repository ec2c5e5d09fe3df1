#include "model/readers/V7RegisterReader.h"

#include "model/readers/V7BlockArrays.h"
#include "model/readers/V7ReadingContext.h"
#include "model/readers/V7StatementReader.h"
#include "model/readers/XmlReading.h"

using XmlReading::Child;
using XmlReading::HasChild;
using XmlReading::ReadChildText;

namespace DeviceDescriptionV7Parser {
namespace {
// Register Modbus addresses 24 and up hold the external-index area.
constexpr int kExternalIndexOffset = 24;
const QString kTrueText = QStringLiteral("true");
const QString kFalseText = QStringLiteral("false");
const QString kDefaultSizeText = QStringLiteral("4");
const QString kValueText = QStringLiteral("VALUE");

int32_t CharacterCount(const pugi::xml_node& group, const char* name)
{
    const QString text = ReadChildText(group, name);
    return text.isEmpty() ? 1 : XmlReading::RequiredInt(text, Child(group, name));
}

// The parts a register states itself or takes from its base register. Built in place: these
// records allocate their default statements, and descriptions hold thousands of registers.
struct TRegisterParts
{
    SpecialDependency dependency;
    QString base;
    Constraints constraints;
    VisualFormatting formatting;
    /// The register named as base, when a part had to be taken from it.
    std::shared_ptr<CRegister> baseRegister;
};

SpecialDependency ReadDependencyPart(V7ReadingContext& ctx, const pugi::xml_node& node)
{
    return HasChild(node, "SpecialDependency") ? ReadSpecialDependency(ctx, Child(node, "SpecialDependency"))
                                               : DefaultReaderDependency();
}

TRegisterParts ReadRegisterParts(V7ReadingContext& ctx, const pugi::xml_node& node)
{
    SpecialDependency dependency = ReadDependencyPart(ctx, node);
    QString base = dependency.GetBaseRegister();
    const pugi::xml_node constraints = Child(node, "Constraints");
    const pugi::xml_node formatting = Child(node, "VisualFormatting");
    // What a register does not state it takes from its base: looked up once for all its parts.
    std::shared_ptr<CRegister> baseRegister;
    if (!base.isEmpty() && (!constraints || !formatting)) {
        baseRegister = ctx.FindReaderRegister(base);
    }
    Constraints readConstraints = constraints     ? ReadConstraints(ctx, constraints, base)
                                  : baseRegister ? baseRegister->GetConstraints()
                                                 : DefaultReaderConstraints();
    VisualFormatting readFormatting = formatting     ? ReadVisualFormatting(ctx, formatting, base)
                                      : baseRegister ? baseRegister->GetVisualFormatting()
                                                     : DefaultReaderFormatting();
    return TRegisterParts{std::move(dependency), std::move(base), std::move(readConstraints),
                          std::move(readFormatting), std::move(baseRegister)};
}
} // namespace

DeviceRegisters ReadRegisters(V7ReadingContext& ctx, const pugi::xml_node& node, const pugi::xml_node& device)
{
    const pugi::xml_node home = device ? device : node.parent();
    auto registers = MakeSharedList<CRegister>();
    const SharedList<CRegister> physical = ReadPhysicalRegisters(ctx, Child(node, "PhysicalRegisters"), home);
    if (physical->isEmpty()) {
        if (!ctx.Block.Active && (Child(node, "VirtualRegisters").first_child() ||
                                  Child(node, "ConfigurationRegisters").first_child())) {
            ctx.Warn(XmlReading::NodePath(node) +
                     QStringLiteral(" has no physical register: its VirtualRegisters and "
                                    "ConfigurationRegisters are not read"));
        }
        return DeviceRegisters(registers, {}, {}, {}, {}, {});
    }
    registers->append(*physical);
    if (ctx.Block.Active) {
        // A block template holds physical registers only.
        return DeviceRegisters(registers, {}, {}, {}, {}, {});
    }
    // Read also without a VirtualRegisters element: the block arrays may still hold virtual templates.
    registers->append(*ReadVirtualRegisters(ctx, Child(node, "VirtualRegisters"), home));
    const pugi::xml_node groups = Child(node, "ConfigurationRegisters");
    const IdentificationRegisters identification =
        ReadIdentificationRegisters(Child(groups, "IdentificationRegisters"));
    const CommunicationRegisters communication =
        ReadCommunicationRegisters(Child(groups, "CommunicationRegisters"));
    const ProtectionRegisters protection = ReadProtectionRegisters(Child(groups, "ProtectionRegisters"));
    const OpenSessionRegisters openSession = ReadOpenSessionRegister(Child(groups, "OpenSessionRegister"));
    const QString closeConfig = ReadChildText(groups, "CloseConfig");
    return DeviceRegisters(registers, identification, communication, protection, openSession, closeConfig);
}

SharedList<CRegister> ReadPhysicalRegisters(V7ReadingContext& ctx, const pugi::xml_node& node,
                                            const pugi::xml_node& device)
{
    auto list = MakeSharedList<CRegister>();
    for (const pugi::xml_node element : node.children()) {
        auto reg = ReadPhysicalRegister(ctx, element);
        if (!reg) {
            continue;
        }
        reg->GetInformation()->SetPhysical(true);
        list->append(reg);
        ctx.AddReaderRegister(reg);
    }
    AppendBlockCopies(ctx, device ? device : node.parent().parent(), RegisterKind::Physical, *list);
    return list;
}

SharedList<CRegister> ReadVirtualRegisters(V7ReadingContext& ctx, const pugi::xml_node& node,
                                           const pugi::xml_node& device)
{
    auto list = MakeSharedList<CRegister>();
    for (const pugi::xml_node element : node.children()) {
        auto reg = ReadVirtualRegister(ctx, element);
        reg->GetInformation()->SetPhysical(false);
        list->append(reg);
        ctx.AddReaderRegister(reg);
    }
    AppendBlockCopies(ctx, device ? device : node.parent().parent(), RegisterKind::Virtual, *list);
    return list;
}

std::shared_ptr<PhysicalRegister> ReadPhysicalRegister(V7ReadingContext& ctx, const pugi::xml_node& node)
{
    const std::optional<PhysicalInformation> information =
        ReadPhysicalInformation(ctx, Child(node, "PhysicalInformation"));
    TRegisterParts parts = ReadRegisterParts(ctx, node);
    if (!information) {
        ctx.Warn(XmlReading::NodePath(node) +
                 QStringLiteral(" left out: its PhysicalInformation holds a value that does not convert"));
        return nullptr;
    }
    return std::make_shared<PhysicalRegister>(std::make_shared<PhysicalInformation>(*information),
                                              parts.dependency, parts.constraints, parts.formatting);
}

std::shared_ptr<PhysicalRegister> ReadPhysicalRegisterWith(V7ReadingContext& ctx, const pugi::xml_node& node,
                                                           const PhysicalInformation& information,
                                                           bool rereadSigned)
{
    auto record = std::make_shared<PhysicalInformation>(information);
    if (rereadSigned) {
        if (const pugi::xml_node isSigned = Child(Child(node, "PhysicalInformation"), "Signed")) {
            record->SetSigned(ReadStatement(ctx, isSigned));
        }
    }
    TRegisterParts parts = ReadRegisterParts(ctx, node);
    return std::make_shared<PhysicalRegister>(std::move(record), parts.dependency, parts.constraints,
                                              parts.formatting);
}

std::shared_ptr<VirtualRegister> ReadVirtualRegister(V7ReadingContext& ctx, const pugi::xml_node& node)
{
    const VirtualInformation information = ReadVirtualInformation(Child(node, "VirtualInformation"));
    TRegisterParts parts = ReadRegisterParts(ctx, node);
    Composition composition;
    if (HasChild(node, "Composition")) {
        composition = ReadComposition(Child(node, "Composition"));
    } else if (!parts.base.isEmpty()) {
        const auto base = std::dynamic_pointer_cast<VirtualRegister>(
            parts.baseRegister ? parts.baseRegister : ctx.FindReaderRegister(parts.base));
        if (base) {
            composition = base->GetComposition();
        }
    }
    return std::make_shared<VirtualRegister>(std::make_shared<VirtualInformation>(information),
                                             parts.dependency, parts.constraints, composition,
                                             parts.formatting);
}

uint16_t ReadPhysicalAddress(const pugi::xml_node& node)
{
    const QString externalIndex = ReadChildText(node, "ExternalIndex");
    const int64_t address = externalIndex.isEmpty()
                                ? XmlReading::LenientInt(ReadChildText(node, "Address"))
                                : XmlReading::LenientInt(externalIndex) + kExternalIndexOffset;
    return static_cast<uint16_t>(address);
}

std::optional<PhysicalInformation> ReadPhysicalInformation(const V7ReadingContext& ctx,
                                                           const pugi::xml_node& node)
{
    // Every child is read, so they are found in one pass rather than one search per name.
    enum
    {
        kId,
        kAddress,
        kExternalIndex,
        kDirectAccess,
        kMnemonic,
        kExpandedName,
        kDescription,
        kDefaultValue,
        kReadCommand,
        kWriteCommand,
        kStringFormat,
        kSigned,
        kRegisterAttribute,
        kSizeConcatenation,
        kAlwaysWrites,
        kCount
    };
    static const char* const kNames[kCount] = {
        "UniqueIdentifier", "Address",     "ExternalIndex",     "DirectAccess",      "Mnemonic",
        "ExpandedName",     "Description", "DefaultValue",      "ReadCommand",       "WriteCommand",
        "StringFormat",     "Signed",      "RegisterAttribute", "SizeConcatenation", "AlwaysWrites"};
    pugi::xml_node child[kCount];
    XmlReading::CollectChildren(node, kNames, kCount, child);
    auto text = [&child](int which) { return XmlReading::OwnText(child[which]); };

    const QString externalIndex = text(kExternalIndex);
    const QString addressText = text(kAddress);
    const int64_t address = externalIndex.isEmpty()
                                ? XmlReading::LenientInt(addressText)
                                : XmlReading::LenientInt(externalIndex) + kExternalIndexOffset;
    QString directAccess = text(kDirectAccess);
    if (directAccess.isEmpty()) {
        directAccess = kFalseText;
    }
    std::shared_ptr<Statement> isSigned =
        child[kSigned] ? ReadStatement(ctx, child[kSigned]) : NewExpression(kTrueText);
    QString sizeConcatenation = text(kSizeConcatenation);
    if (sizeConcatenation.isEmpty()) {
        sizeConcatenation = kDefaultSizeText;
    }
    QString alwaysWrites = text(kAlwaysWrites);
    if (alwaysWrites.isEmpty()) {
        alwaysWrites = kFalseText;
    }
    try {
        const bool always = XmlReading::BoolText(alwaysWrites, child[kAlwaysWrites]);
        const int32_t size = XmlReading::RequiredInt(sizeConcatenation, child[kSizeConcatenation]);
        const bool direct = XmlReading::BoolText(directAccess, child[kDirectAccess]);
        return PhysicalInformation(text(kId), static_cast<uint16_t>(address), direct, text(kMnemonic),
                                   text(kExpandedName), text(kDescription), text(kDefaultValue),
                                   text(kReadCommand), text(kWriteCommand), text(kStringFormat), isSigned,
                                   text(kRegisterAttribute), static_cast<int16_t>(size), always);
    } catch (const XmlReading::XmlReadError&) {
        return std::nullopt;
    }
}

VirtualInformation ReadVirtualInformation(const pugi::xml_node& node)
{
    return VirtualInformation(
        ReadChildText(node, "UniqueIdentifier"), ReadChildText(node, "Mnemonic"),
        ReadChildText(node, "ExpandedName"), ReadChildText(node, "Description"),
        ReadChildText(node, "DefaultValue"), QString(), ReadChildText(node, "StringConcatenation"),
        ReadChildText(node, "HideText"), ReadChildText(node, "StringFormat"), ReadChildText(node, "File"),
        ReadChildText(node, "CertEnableRegister"), ReadChildText(node, "CertNameRegister"),
        ReadChildText(node, "CertSizeRegister"), ReadChildText(node, "CertData"),
        ReadChildText(node, "CertMaxSize"));
}

Composition ReadComposition(const pugi::xml_node& node)
{
    auto concatenations = MakeSharedList<Concatenation>();
    for (const pugi::xml_node item : Child(node, "Concatenation").children()) {
        concatenations->append(
            std::make_shared<Concatenation>(XmlReading::ValueAsText(item), Expression(kValueText)));
    }
    return Composition(concatenations);
}

IdentificationRegisters ReadIdentificationRegisters(const pugi::xml_node& node)
{
    return IdentificationRegisters(ReadChildText(node, "DeviceIdentifier"),
                                   ReadChildText(node, "FirmwareVersion"),
                                   ReadChildText(node, "HardwareVersion"));
}

CommunicationRegisters ReadCommunicationRegisters(const pugi::xml_node& node)
{
    return CommunicationRegisters(ReadChildText(node, "Address"));
}

ProtectionRegisters ReadProtectionRegisters(const pugi::xml_node& node)
{
    return ProtectionRegisters(ReadChildText(node, "Autentication"), ReadChildText(node, "Personalization"),
                               XmlReading::IsTrueText(ReadChildText(node, "ValidatePassword")),
                               CharacterCount(node, "MinimumCharacters"),
                               CharacterCount(node, "MaximumCharacters"));
}

OpenSessionRegisters ReadOpenSessionRegister(const pugi::xml_node& node)
{
    return OpenSessionRegisters(ReadChildText(node, "UniqueIdentifier"));
}
} // namespace DeviceDescriptionV7Parser
