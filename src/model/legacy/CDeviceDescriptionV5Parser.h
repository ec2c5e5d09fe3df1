// Reader of version-5 XML device descriptions: an older subset of version 6, read by the same code
// (CDeviceDescriptionV6Parser over a context of version 5) except for the functions below. Its
// registers are looked up in its own context, never among those of another reading.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <pugixml.hpp>

#include "model/Communication.h"
#include "model/Device.h"
#include "model/DeviceIdentification.h"
#include "model/DeviceRegisters.h"
#include "model/RegisterInformation.h"
#include "model/SharedList.h"
#include "model/SpecialDependency.h"

class LegacyReadingContext;

namespace CDeviceDescriptionV5Parser {
/// As CDeviceDescriptionV6Parser::ReadDevice; RegProtection is never read and stays empty.
[[nodiscard]] int ReadDevice(const pugi::xml_node& root, Device& device, QString* error = nullptr,
                             QStringList* warnings = nullptr);

// Raise XmlReading::XmlReadError on a fault.
/// The font name is always the default one, whatever the element holds.
DeviceIdentification ReadIdentification(const pugi::xml_node& node);
/// Autentication and Personalization only; no password validation, both lengths 0.
ProtectionRegisters ReadProtectionRegisters(const pugi::xml_node& node);
/// The parity words of version 5: "par"/"even" 2, "mpar"/"odd" 1, all else 0, letter case not regarded.
SharedList<SerialConfiguration> ReadSerialConfiguration(const pugi::xml_node& node);
/// No Signed (an empty statement) and no StringFormat; an Address or DirectAccess that does not
/// convert is a fault of the whole description.
PhysicalInformation ReadPhysicalInformation(const pugi::xml_node& node);
/// BeforeWriteRules is not read: each register gets a new bare BeforeWriteRule of its own.
SpecialDependency ReadSpecialDependency(LegacyReadingContext& ctx, const pugi::xml_node& node);
} // namespace CDeviceDescriptionV5Parser
