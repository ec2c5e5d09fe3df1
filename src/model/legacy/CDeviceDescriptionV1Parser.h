// Reader of version-1 XML device descriptions, the oldest layout: nearly every element carries its own
// version, the registers stand in one list, and the reader supplies the protection registers and the
// default password itself. Keeps no state between calls; safe on several threads at once.
#pragma once

#include <cstdint>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <pugixml.hpp>

#include "model/Communication.h"
#include "model/Device.h"
#include "model/DeviceIdentification.h"
#include "model/DeviceRegisters.h"
#include "model/SharedList.h"

class LegacyReadingContext;

namespace CDeviceDescriptionV1Parser {
/// The register names every version-1 device uses for the session password and the device password.
inline constexpr char kAutenticationRegister[] = "AZ_VWVL";
inline constexpr char kPersonalizationRegister[] = "NW_QUKL";

/// Reads the whole description. Returns CDeviceDescriptionController::kReadOk, or kReadRejected with
/// error saying where and why. The default password is the one handed to the loader
/// (CDeviceDescriptionController::SetDefaultDevicePassword).
[[nodiscard]] int ReadDevice(const pugi::xml_node& root, Device& device, QString* error = nullptr,
                             QStringList* warnings = nullptr);

/// The element's version attribute as an integer; a missing or malformed one is a fault.
int32_t ReadVersion(const pugi::xml_node& node);
/// The named child once its version is checked; an absent child is a fault, as it has no version.
pugi::xml_node VersionedChild(const pugi::xml_node& parent, const char* name);

// The element readers below raise XmlReading::XmlReadError on a fault that ends the reading; the
// faults a step protects (see each) give that step's default instead.
/// A number that does not convert gives the default identification (all numbers 0).
DeviceIdentification ReadIdentification(const pugi::xml_node& node);
/// A SpecialVersion that is no boolean gives the default About (TagName empty too).
About ReadAbout(const pugi::xml_node& node);
DeviceRegisters ReadRegisters(LegacyReadingContext& ctx, const pugi::xml_node& node);
/// A child of version 1 is a physical register, any other version a virtual one when it has a
/// VirtualTransformation. A child whose Address or DirectAccess does not convert is left out.
SharedList<CRegister> ReadRegistersDescriptions(LegacyReadingContext& ctx, const pugi::xml_node& node);
Communication ReadCommunication(const pugi::xml_node& node);
SharedList<SerialConfiguration> ReadSerialConfiguration(const pugi::xml_node& node);
/// Conversions that fail give commands 0 and both flags false.
SharedList<ProtocolParameters> ReadSupportedProtocols(const pugi::xml_node& node);
/// An item that is not an integer gives the function code 0.
SharedList<SupportedCommand> ReadSupportedCommands(const pugi::xml_node& node);
} // namespace CDeviceDescriptionV1Parser
