/*
 * Reads version-5 descriptions by running the version-6 reader with a context built for 5. The
 * other functions read single elements in their version-5 form and fill what they do not read with
 * fixed values. A register can take its after-write rules from its base register, which is looked
 * up in the context, so the base has to be found there by the time the inheriting register is
 * read.
 */
#include "model/legacy/CDeviceDescriptionV5Parser.h"

#include "model/legacy/CDeviceDescriptionV6Parser.h"
#include "model/legacy/LegacyReadingContext.h"
#include "model/legacy/LegacyXmlCommon.h"
#include "model/legacy/V6StatementReader.h"
#include "model/readers/DeviceDescriptionV7Parser.h"
#include "model/readers/XmlReading.h"

using XmlReading::Child;
using XmlReading::HasChild;
using XmlReading::ReadChildText;

namespace CDeviceDescriptionV5Parser {
int ReadDevice(const pugi::xml_node& root, Device& device, QString* error, QStringList* warnings)
{
    LegacyReadingContext ctx(5);
    return CDeviceDescriptionV6Parser::ReadDeviceWith(ctx, root, device, error, warnings);
}

DeviceIdentification ReadIdentification(const pugi::xml_node& node)
{
    return CDeviceDescriptionV6Parser::ReadIdentificationNumbers(
        node, QString::fromLatin1(LegacyXmlCommon::kDefaultFontName));
}

ProtectionRegisters ReadProtectionRegisters(const pugi::xml_node& node)
{
    // Both names must be present; the remaining protection values are fixed and not read from the
    // file.
    const QString autentication = LegacyXmlCommon::RequiredChildText(node, "Autentication");
    const QString personalization = LegacyXmlCommon::RequiredChildText(node, "Personalization");
    return ProtectionRegisters(autentication, personalization, false, 0, 0);
}

SharedList<SerialConfiguration> ReadSerialConfiguration(const pugi::xml_node& node)
{
    return DeviceDescriptionV7Parser::ReadSerialConfiguration(Child(node, "Serial"),
                                                              &LegacyXmlCommon::ParityCodeFromWords);
}

PhysicalInformation ReadPhysicalInformation(const pugi::xml_node& node)
{
    QString directAccessText = ReadChildText(node, "DirectAccess");
    // An absent or empty DirectAccess means false, so it is replaced before the conversion; other
    // text that is no boolean is left for BoolText to judge.
    if (directAccessText.isEmpty()) {
        directAccessText = QStringLiteral("false");
    }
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
    // The last five arguments are the same for each register read here, whatever the element
    // contains.
    return PhysicalInformation(uniqueIdentifier, address, directAccess, mnemonic, expandedName, description,
                               defaultValue, readCommand, writeCommand, QString(),
                               std::make_shared<Statement>(), QString(), 4, false);
}

SpecialDependency ReadSpecialDependency(LegacyReadingContext& ctx, const pugi::xml_node& node)
{
    // An element without child nodes gives no base register and two bare rules, and the context is
    // not consulted.
    if (!XmlReading::HasChildNodes(node)) {
        return SpecialDependency();
    }
    const QString base = HasChild(node, "BaseRegister")
                             ? ReadChildText(Child(node, "BaseRegister"), "UniqueIdentifier")
                             : QString();
    std::shared_ptr<AfterWriteRule> after;
    // The register's own AfterWriteRules element wins by being present, even if it is empty; the
    // base's rules are used only when the element is absent.
    if (HasChild(node, "AfterWriteRules")) {
        after = CDeviceDescriptionV6Parser::ReadAfterWriteRules(Child(node, "AfterWriteRules"));
    } else if (!base.isEmpty()) {
        // The rule object is shared with the base, not copied. Inheritance also chains: if C is
        // based on B and B on A, and only A has rules of its own, B already holds A's rule object
        // and C gets the same one.
        after = ctx.FindReadRegister(base)->GetSpecialDependency().GetAfterWriteRule();
    } else {
        after = std::make_shared<AfterWriteRule>();
    }
    // Before-write rules are not inherited: the result gets a bare one even when the base has a
    // validation.
    return SpecialDependency(base, std::make_shared<BeforeWriteRule>(), after);
}
} // namespace CDeviceDescriptionV5Parser
