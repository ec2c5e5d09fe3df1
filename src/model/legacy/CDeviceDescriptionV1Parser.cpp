/*
 * Turns the XML tree of a version-1 description into a Device. ReadDevice goes through
 * identification, about, registers and communication in turn, and fills the parts this layout
 * lacks with empty or fixed values. Faults are handled at two levels: some steps catch
 * XmlReadError and put in a default, while the rest let it travel up to the reading as a whole.
 * The version checks sit outside the protected steps, so a missing version ends the reading even
 * where a bad number would not. One reading context, made per call, is passed down to the register
 * readers.
 */
#include "model/legacy/CDeviceDescriptionV1Parser.h"

#include "model/DeviceModules.h"
#include "model/RegisterFields.h"
#include "model/Rules.h"
#include "model/legacy/LegacyReadingContext.h"
#include "model/legacy/LegacyXmlCommon.h"
#include "model/legacy/V1RegisterReader.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "model/readers/DeviceDescriptionV7Parser.h"
#include "model/readers/XmlReading.h"

using XmlReading::Child;
using XmlReading::ReadChildText;

namespace CDeviceDescriptionV1Parser {
namespace {
// The cast wraps instead of failing: 65546 becomes 10 and -1 becomes 65535.
uint16_t Number16(const pugi::xml_node& parent, const char* name)
{
    // Larger numbers keep their low 16 bits.
    return static_cast<uint16_t>(XmlReading::RequiredInt(ReadChildText(parent, name), Child(parent, name)));
}
} // namespace

int ReadDevice(const pugi::xml_node& root, Device& device, QString* error, QStringList* warnings)
{
    LegacyReadingContext ctx(1);
    return LegacyXmlCommon::ReadWhole(
        ctx,
        [&] {
            // VersionedChild runs before ReadIdentification is entered, so its fault is not caught
            // by the try block in there.
            const DeviceIdentification identification =
                ReadIdentification(VersionedChild(root, "Identification"));
            const About about = ReadAbout(VersionedChild(root, "About"));
            const DeviceRegisters registers = ReadRegisters(ctx, VersionedChild(root, "Registers"));
            const Communication communication = ReadCommunication(VersionedChild(root, "Communication"));
            // Version-1 files name no password; the program's setting, handed to the loader, stands in.
            const QString defaultPassword = CDeviceDescriptionController::DefaultDevicePassword();
            // The device is assigned only after every section has been read, so a fault raised by
            // one of them leaves the caller's object as it was.
            device = Device(identification, about, defaultPassword, QString(), registers, communication,
                            AfterReadRule(MakeSharedList<Statement>()), RackDimensions(0, 0),
                            LocalModulesList(), RegisterBlockArrays(), CompatibleModules(), ModuleChannels(),
                            RegisterFields(), MakeSharedStringList());
        },
        error, warnings);
}

int32_t ReadVersion(const pugi::xml_node& node)
{
    // In pugixml a null node gives a null attribute, so an absent element ends up here as well as
    // one without the attribute.
    const pugi::xml_attribute attribute = node.attribute("version");
    if (!attribute) {
        XmlReading::Fail(node, QStringLiteral("has no version attribute"));
    }
    return XmlReading::RequiredInt(QString::fromUtf8(attribute.value()), node);
}

pugi::xml_node VersionedChild(const pugi::xml_node& parent, const char* name)
{
    // An absent element counts as present without attributes: it has no version either.
    const pugi::xml_node node = LegacyXmlCommon::RequiredChild(parent, name);
    // The number itself is dropped: the call is made for its fault, and any integer passes.
    ReadVersion(node);
    return node;
}

DeviceIdentification ReadIdentification(const pugi::xml_node& node)
{
    // The block is all or nothing. If HardwareVersion fails to convert, the firmware version
    // already read is discarded too and the default identification is returned.
    try {
        const QString urlText = ReadChildText(node, "UrlId");
        const auto urlId = static_cast<uint16_t>(XmlReading::OptionalInt(urlText, Child(node, "UrlId")));
        const uint16_t firmware = Number16(node, "FirmwareVersion");
        const uint16_t hardware = Number16(node, "HardwareVersion");
        const uint16_t version = Number16(node, "Version");
        const uint16_t identifier = Number16(node, "DeviceIdentifier");
        const QString none = QStringLiteral("0");
        return DeviceIdentification(identifier, version, hardware, firmware, urlId,
                                    QString::fromLatin1(LegacyXmlCommon::kDefaultFontName), none, none, none,
                                    none, none);
    } catch (const XmlReading::XmlReadError&) {
        return DeviceIdentification();
    }
}

About ReadAbout(const pugi::xml_node& node)
{
    QString specialVersion = ReadChildText(node, "SpecialVersion");
    // The defaults are put in before BuildAbout runs, so a missing SpecialVersion is read as "0"
    // and does not by itself cost the other fields.
    if (specialVersion.isEmpty()) {
        specialVersion = QStringLiteral("0");
    }
    QString tagName = ReadChildText(node, "TagName");
    if (tagName.isEmpty()) {
        tagName = QStringLiteral(" ");
    }
    try {
        return LegacyXmlCommon::BuildAbout(node, specialVersion, tagName);
    } catch (const XmlReading::XmlReadError&) {
        return About();
    }
}

DeviceRegisters ReadRegisters(LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    // The register list is read outside the try blocks below, so a fault that escapes it ends the
    // reading, unlike a fault in the two register groups.
    const SharedList<CRegister> registers =
        ReadRegistersDescriptions(ctx, Child(node, "RegistersDescriptions"));
    const pugi::xml_node groups = Child(node, "ConfigurationRegisters");
    IdentificationRegisters identification;
    // Each group has its own try block, so a fault in the identification registers still lets the
    // communication registers be read, and the other way round.
    try {
        identification =
            LegacyXmlCommon::ReadIdentificationRegisters(Child(groups, "IdentificationRegisters"));
    } catch (const XmlReading::XmlReadError&) {
        identification = IdentificationRegisters();
    }
    CommunicationRegisters communication;
    try {
        communication = LegacyXmlCommon::ReadCommunicationRegisters(Child(groups, "CommunicationRegisters"));
    } catch (const XmlReading::XmlReadError&) {
        communication = CommunicationRegisters();
    }
    // Nothing is read from the XML here; both names are the constants from the header.
    const ProtectionRegisters protection(QString::fromLatin1(kAutenticationRegister),
                                         QString::fromLatin1(kPersonalizationRegister), false, 0, 0);
    return DeviceRegisters(registers, identification, communication, protection,
                           OpenSessionRegisters(QString()), QString());
}

SharedList<CRegister> ReadRegistersDescriptions(LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    auto registers = MakeSharedList<CRegister>();
    for (const pugi::xml_node item : XmlReading::ChildNodes(node)) {
        // Comments and text between the elements carry no version and would raise a fault in
        // ReadVersion.
        if (item.type() != pugi::node_element) {
            continue;
        }
        // A null result drops just this register, while a missing or malformed version attribute
        // raises a fault and ends the whole list. Registers that are kept stay in document order,
        // duplicates included.
        auto reg = ReadVersion(item) == 1 ? ReadPhysicalRegister(ctx, item) : ReadVirtualRegister(ctx, item);
        if (reg) {
            registers->append(reg);
        }
    }
    return registers;
}

Communication ReadCommunication(const pugi::xml_node& node)
{
    // Each of the three containers needs a version attribute of its own, in addition to the one on
    // the Communication element.
    auto serial = ReadSerialConfiguration(VersionedChild(node, "SupportedConfiguration"));
    auto protocols = ReadSupportedProtocols(VersionedChild(node, "SupportedProtocols"));
    auto commands = ReadSupportedCommands(VersionedChild(node, "SupportedCommands"));
    return Communication(serial, protocols, commands);
}

SharedList<SerialConfiguration> ReadSerialConfiguration(const pugi::xml_node& node)
{
    // The version-7 reader does the work; the parity converter passed in is what adapts it to the
    // older files.
    return DeviceDescriptionV7Parser::ReadSerialConfiguration(Child(node, "Serial"),
                                                              &LegacyXmlCommon::ParityCodeFromWords);
}

SharedList<ProtocolParameters> ReadSupportedProtocols(const pugi::xml_node& node)
{
    auto protocols = MakeSharedList<ProtocolParameters>();
    // The parameters are read before append is called, so a fault adds nothing and the catch adds
    // the one fallback. The list holds exactly one entry either way.
    try {
        protocols->append(std::make_shared<ModbusRTUParameters>(
            LegacyXmlCommon::ReadModbusRtuParameters(Child(node, "ModbusRTU"))));
    } catch (const XmlReading::XmlReadError&) {
        protocols->append(std::make_shared<ModbusRTUParameters>(0, 0, 0, false, false));
    }
    return protocols;
}

SharedList<SupportedCommand> ReadSupportedCommands(const pugi::xml_node& node)
{
    auto commands = MakeSharedList<SupportedCommand>();
    // Element names are not looked at: every child element of ModbusRTU counts as one command.
    for (const pugi::xml_node item : XmlReading::ChildNodes(Child(node, "ModbusRTU"))) {
        if (item.type() != pugi::node_element) {
            continue;
        }
        int32_t code = 0;
        // The try block covers a single item, so a bad one does not cost its neighbours: the texts
        // 3, x and 16 give the codes 3, 0 and 16, with positions kept.
        try {
            code = XmlReading::RequiredInt(XmlReading::OwnText(item), item);
        } catch (const XmlReading::XmlReadError&) {
            code = 0;
        }
        commands->append(std::make_shared<SupportedCommand>(code));
    }
    return commands;
}
} // namespace CDeviceDescriptionV1Parser
