/*
 * Holds the steps shared by the older readers: the frame around a whole reading, strict access to
 * children, and the building of small records from their texts. The helpers for required children
 * raise XmlReadError at the point of trouble, and ReadWhole, the outermost caller, turns that into
 * a return code and a message. Nothing is kept between calls, so the functions depend only on
 * their arguments.
 */
#include "model/legacy/LegacyXmlCommon.h"

#include <exception>
#include <memory>

#include "model/legacy/LegacyReadingContext.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "model/readers/XmlReading.h"

using XmlReading::Child;
using XmlReading::ReadChildText;

namespace LegacyXmlCommon {
namespace {
bool RequiredBool(const pugi::xml_node& parent, const char* name)
{
    const pugi::xml_node child = RequiredChild(parent, name);
    // RequiredChild has already raised for an absent element, so a fault from here on concerns the
    // text and is reported at the child itself.
    return XmlReading::BoolText(XmlReading::OwnText(child), child);
}

int32_t RequiredInteger(const pugi::xml_node& parent, const char* name)
{
    const pugi::xml_node child = RequiredChild(parent, name);
    return XmlReading::RequiredInt(XmlReading::OwnText(child), child);
}
} // namespace

int ReadWhole(LegacyReadingContext& ctx, const std::function<void()>& read, QString* error,
              QStringList* warnings)
{
    // The outcome is held in locals so that both paths pass the hand-out of warnings below before
    // returning.
    bool failed = false;
    QString failure;
    try {
        read();
    } catch (const XmlReading::XmlReadError& fault) {
        failed = true;
        failure = fault.Message();
    } catch (const std::exception& fault) {
        failed = true;
        failure = QString::fromLocal8Bit(fault.what());
    }
    if (warnings != nullptr) {
        *warnings = ctx.Warnings();
    }
    if (failed) {
        // Written only on failure; after a successful read the caller's text is unchanged, so the
        // return code has to be asked first.
        if (error != nullptr) {
            *error = failure;
        }
        return CDeviceDescriptionController::kReadRejected;
    }
    return CDeviceDescriptionController::kReadOk;
}

int32_t ParityCodeFromWords(const QString& text)
{
    // Compares the whole text: "EVEN" gives 2, but "even " with a trailing space matches no word
    // and ends at 0.
    auto is = [&](const char* word) { return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; };
    if (is("par") || is("even")) {
        return 2;
    }
    if (is("mpar") || is("odd")) {
        return 1;
    }
    return 0;
}

ModbusRTUParameters ReadModbusRtuParameters(const pugi::xml_node& modbus)
{
    const bool multipleWrite = RequiredBool(modbus, "AllowsMultipleWrite");
    const bool multipleRead = RequiredBool(modbus, "AllowsMultipleRead");
    const int32_t writeCommand = RequiredInteger(modbus, "DefaultWriteCommand");
    const int32_t readCommand = RequiredInteger(modbus, "DefaultReadCommand");
    // The constructor takes read before write, the reverse of the reading order above. Both
    // commands are int32_t and both flags bool, so a mix-up would not be caught by the compiler.
    return ModbusRTUParameters(readCommand, writeCommand, kMultipleWriteCommand, multipleRead, multipleWrite);
}

About BuildAbout(const pugi::xml_node& about, const QString& specialVersion, const QString& tagName)
{
    // The converted text is the one passed in, which may be the caller's replacement for an empty
    // element; the node serves only to locate a fault.
    const bool special = XmlReading::BoolText(specialVersion, Child(about, "SpecialVersion"));
    const QString serialNumberRegister = ReadChildText(about, "SerialNumberRegister");
    const QString imgGray = ReadChildText(about, "ImgGray");
    const QString imgColor = ReadChildText(about, "ImgColor");
    const QString group = ReadChildText(about, "Group");
    const QString description = ReadChildText(about, "Description");
    const QString comercialName = ReadChildText(about, "ComercialName");
    const QString productName = ReadChildText(about, "ProductName");
    // Seven texts in a row share one type, so their order here is the only thing that ties each to
    // its field.
    return About(productName, comercialName, description, group, imgColor, imgGray, serialNumberRegister,
                 special, tagName);
}

IdentificationRegisters ReadIdentificationRegisters(const pugi::xml_node& node)
{
    const QString firmware = ReadChildText(node, "FirmwareVersion");
    const QString hardware = ReadChildText(node, "HardwareVersion");
    const QString identifier = ReadChildText(node, "DeviceIdentifier");
    // The hardware-version text takes the place the screens read as the firmware-version register:
    // the descriptions in the field were written for this order.
    return IdentificationRegisters(identifier, hardware, firmware);
}

CommunicationRegisters ReadCommunicationRegisters(const pugi::xml_node& node)
{
    return CommunicationRegisters(ReadChildText(node, "Address"));
}

pugi::xml_node RequiredChild(const pugi::xml_node& parent, const char* name)
{
    const pugi::xml_node child = parent.child(name);
    if (!child) {
        // Reported at the parent, since the absent child has no place in the tree to name.
        XmlReading::Fail(parent, QStringLiteral("lacks the element %1").arg(QLatin1String(name)));
    }
    return child;
}

QString RequiredChildText(const pugi::xml_node& parent, const char* name)
{
    return XmlReading::ValueAsText(RequiredChild(parent, name));
}

pugi::xml_node FirstChildElement(const pugi::xml_node& node)
{
    for (pugi::xml_node child = XmlReading::FirstChild(node); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) {
            return child;
        }
    }
    // A null handle, which tests false; ReadClearCachedRegisterValues relies on that to notice an
    // element without children.
    return {};
}

QString PeekChildText(const pugi::xml_node& node, const char* name)
{
    // In pugixml a lookup on a null handle gives another null handle, and its child_value is an
    // empty string, so a gap at either level ends in an empty text.
    return QString::fromUtf8(node.child(name).child_value());
}
} // namespace LegacyXmlCommon
