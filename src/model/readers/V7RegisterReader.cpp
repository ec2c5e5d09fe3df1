#include "model/readers/V7RegisterReader.h"

#include <array>
#include <optional>
#include <utility>

#include "model/readers/V7BlockArrays.h"
#include "model/readers/V7ReadingContext.h"
#include "model/readers/V7StatementReader.h"
#include "model/readers/XmlNodes.h"
#include "model/readers/XmlReading.h"

using XmlNodes::Exists;
using XmlReading::Child;
using XmlReading::ReadChildText;

namespace DeviceDescriptionV7Parser {
namespace {
// Register Modbus addresses 24 and up hold the external-index area.
constexpr int kExternalIndexOffset = 24;
constexpr int32_t kDefaultSize = 4;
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
    /// None when the register states none of its parts: it has the defaults (SharedDefaultParts).
    std::optional<RegisterParts> stated;
    /// The register named as base, when a part had to be taken from it; the reader's index holds it.
    const CRegister* baseRegister = nullptr;

    /// The base register's identifier, empty when none is named; valid while these parts are.
    const QString& Base() const
    {
        static const QString kNone;
        return stated ? stated->specialDependency.BaseRegister() : kNone;
    }
};

// The default parts as one record, shared by the registers that state none; one per reading thread
// keeps the threads off each other's reference counts.
const std::shared_ptr<RegisterParts>& SharedDefaultParts()
{
    static thread_local const std::shared_ptr<RegisterParts> parts = std::make_shared<RegisterParts>(
        RegisterParts{DefaultReaderDependency(), DefaultReaderConstraints(), DefaultReaderFormatting()});
    return parts;
}

// The children of a register element, found in one pass over them.
struct TRegisterElements
{
    pugi::xml_node information;
    pugi::xml_node dependency;
    pugi::xml_node constraints;
    pugi::xml_node formatting;
    pugi::xml_node composition;
};

constexpr auto kPhysicalElements = XmlReading::ChildNames("PhysicalInformation", "SpecialDependency",
                                                          "Constraints", "VisualFormatting", "Composition");
constexpr auto kVirtualElements = XmlReading::ChildNames("VirtualInformation", "SpecialDependency",
                                                         "Constraints", "VisualFormatting", "Composition");

TRegisterElements RegisterElements(const pugi::xml_node& node,
                                   const std::array<XmlReading::ChildName, 5>& names)
{
    const auto found = XmlReading::Children(node, names);
    return TRegisterElements{found[0], found[1], found[2], found[3], found[4]};
}

TRegisterParts ReadRegisterParts(V7ReadingContext& ctx, const TRegisterElements& elements)
{
    if (!Exists(elements.dependency) && !Exists(elements.constraints) && !Exists(elements.formatting)) {
        // The defaults, shared by every register that states none: nothing to build here.
        return {};
    }
    // What a register does not state it takes from its base: looked up once for all its parts (by the
    // dependency's rules when they need it).
    const CRegister* baseRegister = nullptr;
    SpecialDependency dependency = Exists(elements.dependency)
                                       ? ReadSpecialDependency(ctx, elements.dependency, &baseRegister)
                                       : DefaultReaderDependency();
    // Read in place: the dependency stays where it is until the parts are put together below.
    const QString& base = dependency.BaseRegister();
    const pugi::xml_node constraints = elements.constraints;
    const pugi::xml_node formatting = elements.formatting;
    if (baseRegister == nullptr && !base.isEmpty() && (!Exists(constraints) || !Exists(formatting))) {
        baseRegister = &ctx.FindReaderRegister(base);
    }
    Constraints readConstraints = Exists(constraints) ? ReadConstraints(ctx, constraints, base)
                                  : baseRegister      ? baseRegister->GetConstraints()
                                                      : DefaultReaderConstraints();
    VisualFormatting readFormatting = Exists(formatting) ? ReadVisualFormatting(ctx, formatting, base)
                                      : baseRegister     ? baseRegister->GetVisualFormatting()
                                                         : DefaultReaderFormatting();
    return TRegisterParts{
        RegisterParts{std::move(dependency), std::move(readConstraints), std::move(readFormatting)},
        baseRegister};
}

// The register, its record and its parts in one allocation; parts stated nowhere are shared.
std::shared_ptr<PhysicalRegister> MakePhysicalRegister(PhysicalInformation&& information,
                                                       TRegisterParts&& parts)
{
    if (!parts.stated) {
        return PhysicalRegister::Make(std::move(information), SharedDefaultParts());
    }
    RegisterParts& stated = *parts.stated;
    return PhysicalRegister::Make(std::move(information), std::move(stated.specialDependency),
                                  std::move(stated.constraints), std::move(stated.visualFormatting));
}
} // namespace

DeviceRegisters ReadRegisters(V7ReadingContext& ctx, const pugi::xml_node& node, const pugi::xml_node& device)
{
    const pugi::xml_node home = device ? device : node.parent();
    // The physical registers' list, made for this call alone, becomes the device's list.
    const SharedList<CRegister> registers =
        ReadPhysicalRegisters(ctx, Child(node, "PhysicalRegisters"), home);
    if (registers->isEmpty()) {
        if (!ctx.Block.Active && (XmlReading::HasChildNodes(Child(node, "VirtualRegisters")) ||
                                  XmlReading::HasChildNodes(Child(node, "ConfigurationRegisters")))) {
            ctx.Warn(XmlReading::NodePath(node) +
                     QStringLiteral(" has no physical register: its VirtualRegisters and "
                                    "ConfigurationRegisters are not read"));
        }
        return DeviceRegisters(registers, {}, {}, {}, {}, {});
    }
    if (ctx.Block.Active) {
        // A block template holds physical registers only.
        return DeviceRegisters(registers, {}, {}, {}, {}, {});
    }
    // Read also without a VirtualRegisters element: the block arrays may still hold virtual templates.
    const SharedList<CRegister> virtuals = ReadVirtualRegisters(ctx, Child(node, "VirtualRegisters"), home);
    registers->append(std::move(*virtuals));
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
    // Outside block mode this list becomes the device's, the virtual registers appended to it.
    auto list = MakeSharedList<CRegister>();
    if (!ctx.Block.Active) {
        list->reserve(std::exchange(ctx.DeviceListRoom, 0));
    }
    for (const pugi::xml_node element : XmlReading::ChildNodes(node)) {
        // A template of the block-array list: renamed from the one its copies were made from.
        auto reg = ctx.Block.Active ? ReadBlockTemplate(ctx, element) : ReadPhysicalRegister(ctx, element);
        if (!reg) {
            continue;
        }
        // Its record is a physical one from the start: nothing to mark.
        ctx.AddReaderRegister(*reg);
        list->append(std::move(reg));
    }
    AppendBlockCopies(ctx, device ? device : node.parent().parent(), RegisterKind::Physical, *list);
    return list;
}

SharedList<CRegister> ReadVirtualRegisters(V7ReadingContext& ctx, const pugi::xml_node& node,
                                           const pugi::xml_node& device)
{
    auto list = MakeSharedList<CRegister>();
    for (const pugi::xml_node element : XmlReading::ChildNodes(node)) {
        auto reg = ReadVirtualRegister(ctx, element);
        reg->GetInformation()->SetPhysical(false);
        ctx.AddReaderRegister(*reg);
        list->append(std::move(reg));
    }
    AppendBlockCopies(ctx, device ? device : node.parent().parent(), RegisterKind::Virtual, *list);
    return list;
}

std::shared_ptr<PhysicalRegister> ReadPhysicalRegister(V7ReadingContext& ctx, const pugi::xml_node& node)
{
    const TRegisterElements elements = RegisterElements(node, kPhysicalElements);
    std::optional<PhysicalInformation> information = ReadPhysicalInformation(ctx, elements.information);
    TRegisterParts parts = ReadRegisterParts(ctx, elements);
    if (!information) {
        ctx.Warn(XmlReading::NodePath(node) +
                 QStringLiteral(" left out: its PhysicalInformation holds a value that does not convert"));
        return nullptr;
    }
    return MakePhysicalRegister(std::move(*information), std::move(parts));
}

std::shared_ptr<PhysicalRegister> ReadPhysicalRegisterWith(V7ReadingContext& ctx, const pugi::xml_node& node,
                                                           const PhysicalInformation& information,
                                                           bool rereadSigned)
{
    const TRegisterElements elements = RegisterElements(node, kPhysicalElements);
    PhysicalInformation record(information);
    if (rereadSigned) {
        if (const pugi::xml_node isSigned = Child(elements.information, "Signed")) {
            record.SetSigned(ReadStatement(ctx, isSigned));
        }
    }
    TRegisterParts parts = ReadRegisterParts(ctx, elements);
    return MakePhysicalRegister(std::move(record), std::move(parts));
}

std::shared_ptr<VirtualRegister> ReadVirtualRegister(V7ReadingContext& ctx, const pugi::xml_node& node)
{
    const TRegisterElements elements = RegisterElements(node, kVirtualElements);
    VirtualInformation information = ReadVirtualInformation(elements.information);
    TRegisterParts parts = ReadRegisterParts(ctx, elements);
    // Made only once it is known: an empty composition is a list of its own.
    std::optional<Composition> composition;
    if (elements.composition) {
        composition.emplace(ReadComposition(elements.composition));
    } else if (!parts.Base().isEmpty()) {
        const auto* base = dynamic_cast<const VirtualRegister*>(
            parts.baseRegister != nullptr ? parts.baseRegister : &ctx.FindReaderRegister(parts.Base()));
        if (base) {
            composition.emplace(base->GetComposition());
        }
    }
    if (!composition) {
        composition.emplace();
    }
    auto record = std::make_shared<VirtualInformation>(std::move(information));
    if (!parts.stated) {
        return std::make_shared<VirtualRegister>(std::move(record), SharedDefaultParts(),
                                                 std::move(*composition));
    }
    RegisterParts& stated = *parts.stated;
    return std::make_shared<VirtualRegister>(std::move(record), std::move(stated.specialDependency),
                                             std::move(stated.constraints), std::move(*composition),
                                             std::move(stated.visualFormatting));
}

namespace {
bool IsEmptyValue(const char* value) { return value == nullptr || *value == '\0'; }

// The own value of a child found by CollectChildren, null when it is absent as OwnValue says: most of
// a record's children are absent, and those are told without a call; so are the leaf elements that
// hold their text themselves.
const char* ValueOfChild(const pugi::xml_node& child)
{
    if (!Exists(child)) {
        return nullptr;
    }
    if (const char* held = XmlNodes::HeldTextOfLeaf(child)) {
        return held;
    }
    return XmlReading::OwnValue(child);
}

// A lenient integer; a plain decimal of up to nine digits, as addresses are written, is read here.
int64_t LenientInteger(const char* value)
{
    if (value != nullptr) {
        int64_t number = 0;
        int digits = 0;
        for (; digits < 9 && value[digits] >= '0' && value[digits] <= '9'; ++digits) {
            number = number * 10 + (value[digits] - '0');
        }
        if (digits > 0 && value[digits] == '\0') {
            return number;
        }
    }
    return XmlReading::LenientIntValue(value);
}

// ExternalIndex + 24 when that has text, else Address, as lenient integers kept in 16 bits.
uint16_t PhysicalAddress(const char* externalIndex, const char* address)
{
    return static_cast<uint16_t>(IsEmptyValue(externalIndex)
                                     ? LenientInteger(address)
                                     : LenientInteger(externalIndex) + kExternalIndexOffset);
}

// Most records leave these out: the absent value is told here, without a call.
bool OptionalBool(const char* value, const pugi::xml_node& where, bool absentValue)
{
    return IsEmptyValue(value) ? absentValue : XmlReading::OptionalBoolValue(value, where, absentValue);
}

int32_t OptionalInt(const char* value, const pugi::xml_node& where, int32_t absentValue)
{
    return IsEmptyValue(value) ? absentValue : XmlReading::OptionalIntValue(value, where, absentValue);
}
} // namespace

uint16_t ReadPhysicalAddress(const pugi::xml_node& node)
{
    const char* externalIndex = XmlReading::OwnValue(Child(node, "ExternalIndex"));
    return PhysicalAddress(
        externalIndex, IsEmptyValue(externalIndex) ? XmlReading::OwnValue(Child(node, "Address")) : nullptr);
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
    static constexpr auto kNames = XmlReading::ChildNames(
        "UniqueIdentifier", "Address", "ExternalIndex", "DirectAccess", "Mnemonic", "ExpandedName",
        "Description", "DefaultValue", "ReadCommand", "WriteCommand", "StringFormat", "Signed",
        "RegisterAttribute", "SizeConcatenation", "AlwaysWrites");
    static_assert(kNames.size() == kCount);
    const std::array<pugi::xml_node, kCount> child = XmlReading::Children(node, kNames);

    // Numbers and truth values are read from the document's bytes. A child holding elements where
    // one belongs rejects the file; one whose text does not convert leaves the register out.
    const char* externalIndex = ValueOfChild(child[kExternalIndex]);
    const char* addressText = ValueOfChild(child[kAddress]);
    const uint16_t address = PhysicalAddress(externalIndex, addressText);
    const char* directAccess = ValueOfChild(child[kDirectAccess]);
    std::shared_ptr<Statement> isSigned =
        Exists(child[kSigned]) ? ReadStatement(ctx, child[kSigned]) : DefaultReaderSigned();
    const char* sizeConcatenation = ValueOfChild(child[kSizeConcatenation]);
    const char* alwaysWrites = ValueOfChild(child[kAlwaysWrites]);
    // Built in place: the record is returned without a copy.
    std::optional<PhysicalInformation> information;
    try {
        // Absent or empty: false, 4 and false.
        const bool always = OptionalBool(alwaysWrites, child[kAlwaysWrites], false);
        const auto size =
            static_cast<int16_t>(OptionalInt(sizeConcatenation, child[kSizeConcatenation], kDefaultSize));
        const bool direct = OptionalBool(directAccess, child[kDirectAccess], false);
        // The register's texts share one allocation: most are read once and kept together.
        PhysicalTexts texts;
        static constexpr int kTextChild[] = {kId,           kMnemonic,     kExpandedName,
                                             kDescription,  kDefaultValue, kReadCommand,
                                             kWriteCommand, kStringFormat, kRegisterAttribute};
        QString* const into[] = {&texts.uniqueIdentifier, &texts.mnemonic,     &texts.expandedName,
                                 &texts.description,      &texts.defaultValue, &texts.readCommand,
                                 &texts.writeCommand,     &texts.stringFormat, &texts.registerAttribute};
        static_assert(std::size(kTextChild) == std::size(into));
        std::array<const char*, std::size(into)> values{};
        for (size_t i = 0; i < values.size(); ++i) {
            values[i] = ValueOfChild(child[kTextChild[i]]);
        }
        XmlReading::TextsInOneBlock(values.data(), static_cast<int>(values.size()), into);
        information.emplace(std::move(texts), address, direct, std::move(isSigned), size, always);
    } catch (const XmlReading::XmlReadError&) {
        information.reset();
    }
    return information;
}

VirtualInformation ReadVirtualInformation(const pugi::xml_node& node)
{
    static constexpr auto kNames = XmlReading::ChildNames(
        "UniqueIdentifier", "Mnemonic", "ExpandedName", "Description", "DefaultValue", "StringConcatenation",
        "HideText", "StringFormat", "File", "CertEnableRegister", "CertNameRegister", "CertSizeRegister",
        "CertData", "CertMaxSize");
    const auto child = XmlReading::Children(node, kNames);
    constexpr int kCount = static_cast<int>(std::tuple_size_v<decltype(child)>);
    // The register's texts share one allocation, as a physical register's do. No register attribute.
    VirtualTexts texts;
    QString* const into[] = {&texts.uniqueIdentifier,   &texts.mnemonic,         &texts.expandedName,
                             &texts.description,        &texts.defaultValue,     &texts.stringConcatenation,
                             &texts.hideText,           &texts.format,           &texts.file,
                             &texts.certEnableRegister, &texts.certNameRegister, &texts.certSizeRegister,
                             &texts.certData,           &texts.certMaxSize};
    static_assert(std::size(into) == kCount && kCount <= XmlReading::kMaxTextsInOneBlock);
    std::array<const char*, kCount> values{};
    for (int i = 0; i < kCount; ++i) {
        values[static_cast<size_t>(i)] = ValueOfChild(child[static_cast<size_t>(i)]);
    }
    XmlReading::TextsInOneBlock(values.data(), kCount, into);
    return VirtualInformation(std::move(texts));
}

Composition ReadComposition(const pugi::xml_node& node)
{
    auto concatenations = MakeSharedList<Concatenation>();
    for (const pugi::xml_node item : XmlReading::ChildNodes(Child(node, "Concatenation"))) {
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
