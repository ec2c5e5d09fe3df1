/*
 * Walks the tree of a version-5 or version-6 description and builds one Device from value objects
 * made element by element. ReadDevice supplies a context, and ReadDeviceWith runs the whole walk
 * inside LegacyXmlCommon::ReadWhole, which turns a fault raised at any depth into the return code.
 * The context's version selects the version-5 functions for identification, protection registers
 * and serial configuration; the remaining steps are shared. Registers are recorded in the context
 * while they are read, so their order matters, and the record is emptied before control returns.
 */
#include "model/legacy/CDeviceDescriptionV6Parser.h"

#include "model/DeviceModules.h"
#include "model/RegisterFields.h"
#include "model/Rules.h"
#include "model/legacy/CDeviceDescriptionV5Parser.h"
#include "model/legacy/LegacyReadingContext.h"
#include "model/legacy/LegacyXmlCommon.h"
#include "model/legacy/V6RegisterReader.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "model/readers/DeviceDescriptionV7Parser.h"
#include "model/readers/XmlReading.h"

using XmlReading::Child;
using XmlReading::HasChild;
using XmlReading::ReadChildText;

namespace CDeviceDescriptionV6Parser {
namespace {
// The cast does not range-check: 65537 is stored as 1 and -1 as 65535, without a fault.
uint16_t Number16(const pugi::xml_node& parent, const char* name)
{
    // Larger numbers keep their low 16 bits.
    return static_cast<uint16_t>(XmlReading::RequiredChildInt(parent, name));
}

int32_t CharacterCount(const pugi::xml_node& group, const char* name)
{
    // An empty text counts as 1, while a text that is there has to convert. The child is passed
    // along only as the place to report.
    const QString text = ReadChildText(group, name);
    return text.isEmpty() ? 1 : XmlReading::RequiredInt(text, Child(group, name));
}
} // namespace

int ReadDevice(const pugi::xml_node& root, Device& device, QString* error, QStringList* warnings)
{
    // The context lives for this one call, so registers and warnings of one description cannot
    // reach the next.
    LegacyReadingContext ctx(6);
    return ReadDeviceWith(ctx, root, device, error, warnings);
}

int ReadDeviceWith(LegacyReadingContext& ctx, const pugi::xml_node& root, Device& device, QString* error,
                   QStringList* warnings)
{
    const bool version5 = ctx.Version() == 5;
    // The lambda runs to its end or to its first fault within this call, so capturing the locals
    // and parameters by reference is sound.
    const int code = LegacyXmlCommon::ReadWhole(
        ctx,
        [&] {
            const DeviceIdentification identification =
                version5 ? CDeviceDescriptionV5Parser::ReadIdentification(Child(root, "Identification"))
                         : ReadIdentification(Child(root, "Identification"));
            const About about = ReadAbout(Child(root, "About"));
            const QString defaultPassword = LegacyXmlCommon::RequiredChildText(
                LegacyXmlCommon::RequiredChild(root, "Protection"), "DefaultPassword");
            const DeviceRegisters registers = ReadRegisters(ctx, Child(root, "Registers"));
            const Communication communication = ReadCommunication(ctx, Child(root, "Communication"));
            // Drops only the context's own references. The registers live on through the list
            // already placed in the DeviceRegisters value.
            ctx.ClearReadRegisters();
            const QString regProtection =
                version5 ? QString() : ReadChildText(Child(root, "Protection"), "RegProtection");
            // The only write to device, placed after the last read that can raise, so a rejected
            // description leaves the caller's object as it was. The empty values stand for parts
            // of the model that this reader does not fill.
            device = Device(identification, about, defaultPassword, regProtection, registers, communication,
                            AfterReadRule(MakeSharedList<Statement>()), RackDimensions(0, 0),
                            LocalModulesList(), RegisterBlockArrays(), CompatibleModules(), ModuleChannels(),
                            RegisterFields(), MakeSharedStringList());
        },
        error, warnings);
    // Covers the path on which a fault left the lambda before its own clearing; after a successful
    // read it finds nothing left to drop.
    ctx.ClearReadRegisters();
    return code;
}

DeviceIdentification ReadIdentification(const pugi::xml_node& node)
{
    // The test asks for the element, not for its text, so an empty SpecialFontName does not bring
    // back the default font.
    const QString font = HasChild(node, "SpecialFontName")
                             ? ReadChildText(node, "SpecialFontName")
                             : QString::fromLatin1(LegacyXmlCommon::kDefaultFontName);
    return ReadIdentificationNumbers(node, font);
}

DeviceIdentification ReadIdentificationNumbers(const pugi::xml_node& node, const QString& fontName)
{
    // Read first because it stands in for an absent HardwareVersion: firmware 120 without a
    // hardware element gives hardware 120 as well.
    const uint16_t firmware = Number16(node, "FirmwareVersion");
    const uint16_t hardware =
        HasChild(node, "HardwareVersion") ? Number16(node, "HardwareVersion") : firmware;
    // UrlId goes through the optional conversion, unlike the numbers around it, and is then cut to
    // 16 bits like them: 65538 becomes 2.
    const auto urlId =
        static_cast<uint16_t>(XmlReading::OptionalInt(ReadChildText(node, "UrlId"), Child(node, "UrlId")));
    const uint16_t version = Number16(node, "Version");
    const uint16_t identifier = Number16(node, "DeviceIdentifier");
    const QString none = QStringLiteral("0");
    // The first five arguments share the type uint16_t, so swapping two of them would compile
    // without complaint. The constructor's order is not the reading order above.
    return DeviceIdentification(identifier, version, hardware, firmware, urlId, fontName, none, none, none,
                                none, none);
}

About ReadAbout(const pugi::xml_node& node)
{
    // BuildAbout converts this text to a boolean, so an empty one is replaced first and then reads
    // exactly like a written 0.
    QString specialVersion = ReadChildText(node, "SpecialVersion");
    if (specialVersion.isEmpty()) {
        specialVersion = QStringLiteral("0");
    }
    QString tagName = ReadChildText(node, "TagName");
    if (tagName.isEmpty()) {
        tagName = QStringLiteral(" ");
    }
    return LegacyXmlCommon::BuildAbout(node, specialVersion, tagName);
}

DeviceRegisters ReadRegisters(LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    // Physical registers come before virtual ones. They are recorded in ctx as they are read, and
    // a lookup there finds only what has been recorded so far. The combined list keeps the same
    // order.
    auto registers = MakeSharedList<CRegister>();
    registers->append(*ReadPhysicalRegisters(ctx, Child(node, "PhysicalRegisters")));
    if (HasChild(node, "VirtualRegisters")) {
        registers->append(*ReadVirtualRegisters(ctx, Child(node, "VirtualRegisters")));
    }
    const pugi::xml_node groups = Child(node, "ConfigurationRegisters");
    const IdentificationRegisters identification =
        LegacyXmlCommon::ReadIdentificationRegisters(Child(groups, "IdentificationRegisters"));
    const CommunicationRegisters communication =
        LegacyXmlCommon::ReadCommunicationRegisters(Child(groups, "CommunicationRegisters"));
    const pugi::xml_node protectionNode = Child(groups, "ProtectionRegisters");
    const ProtectionRegisters protection =
        ctx.Version() == 5 ? CDeviceDescriptionV5Parser::ReadProtectionRegisters(protectionNode)
                           : ReadProtectionRegisters(protectionNode);
    // The open-session register and the last text have no source in these layouts' reading and are
    // passed empty.
    return DeviceRegisters(registers, identification, communication, protection,
                           OpenSessionRegisters(QString()), QString());
}

SharedList<CRegister> ReadPhysicalRegisters(LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    auto list = MakeSharedList<CRegister>();
    for (const pugi::xml_node element : XmlReading::ChildNodes(node)) {
        auto reg = ReadPhysicalRegister(ctx, element);
        // A null pointer means the element was left out. It must be skipped before the dereference
        // below, and it enters neither the list nor the context.
        if (!reg) {
            continue;
        }
        reg->GetInformation()->SetPhysical(true);
        list->append(reg);
        // The context gets the same pointer as the list, so a later lookup yields the very object
        // that ends up in the Device, not a copy.
        ctx.AddReadRegister(reg);
    }
    return list;
}

ProtectionRegisters ReadProtectionRegisters(const pugi::xml_node& node)
{
    // The two register names are required and a missing one is a fault; the password settings
    // below may be empty, and each empty count then becomes 1.
    const QString autentication = LegacyXmlCommon::RequiredChildText(node, "Autentication");
    const QString personalization = LegacyXmlCommon::RequiredChildText(node, "Personalization");
    const bool validate = XmlReading::IsTrueText(ReadChildText(node, "ValidatePassword"));
    const int32_t minimum = CharacterCount(node, "MinimumCharacters");
    const int32_t maximum = CharacterCount(node, "MaximumCharacters");
    return ProtectionRegisters(autentication, personalization, validate, minimum, maximum);
}

Communication ReadCommunication(const LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    const pugi::xml_node configuration = Child(node, "SupportedConfiguration");
    auto serial = ctx.Version() == 5 ? CDeviceDescriptionV5Parser::ReadSerialConfiguration(configuration)
                                     : ReadSerialConfiguration(configuration);
    auto protocols = ReadSupportedProtocols(Child(node, "SupportedProtocols"));
    auto commands = ReadSupportedCommands(Child(node, "SupportedCommands"));
    return Communication(serial, protocols, commands);
}

SharedList<SerialConfiguration> ReadSerialConfiguration(const pugi::xml_node& node)
{
    // Borrows the version-7 serial reader and hands it the function that turns the parity text
    // into a code, so the choice of parity words is made here and not in the borrowed reader.
    return DeviceDescriptionV7Parser::ReadSerialConfiguration(Child(node, "Serial"),
                                                              &DeviceDescriptionV7Parser::ParityCode);
}

SharedList<ProtocolParameters> ReadSupportedProtocols(const pugi::xml_node& node)
{
    auto protocols = MakeSharedList<ProtocolParameters>();
    // ModbusRTU is the one protocol read, so the list holds exactly one entry. Its settings are
    // required, and an incomplete element rejects the description.
    protocols->append(std::make_shared<ModbusRTUParameters>(
        LegacyXmlCommon::ReadModbusRtuParameters(Child(node, "ModbusRTU"))));
    return protocols;
}

SharedList<SupportedCommand> ReadSupportedCommands(const pugi::xml_node& node)
{
    auto commands = MakeSharedList<SupportedCommand>();
    // Commands keep their document order, and a number that occurs twice is listed twice.
    for (const pugi::xml_node item : XmlReading::ChildNodes(Child(node, "ModbusRTU"))) {
        commands->append(std::make_shared<SupportedCommand>(XmlReading::ItemInteger(item)));
    }
    return commands;
}
} // namespace CDeviceDescriptionV6Parser
