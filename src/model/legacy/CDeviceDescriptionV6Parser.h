// Reader of version-6 XML device descriptions: turns the root element Device into one Device of the
// model. The version-5 reader runs the same code with its own differences (CDeviceDescriptionV5Parser).
// Each reading keeps its state in its own LegacyReadingContext, so files may be read on several threads.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <pugixml.hpp>

#include "model/Communication.h"
#include "model/Device.h"
#include "model/DeviceIdentification.h"
#include "model/DeviceRegisters.h"
#include "model/SharedList.h"

class LegacyReadingContext;

namespace CDeviceDescriptionV6Parser {
/// Reads the whole description. Returns CDeviceDescriptionController::kReadOk, or kReadRejected with
/// error saying where and why (nothing partial is returned). warnings lists what was left out of a
/// description that still loads, or read in a doubtful way.
[[nodiscard]] int ReadDevice(const pugi::xml_node& root, Device& device, QString* error = nullptr,
                             QStringList* warnings = nullptr);
/// ReadDevice over a context of version 5 or 6.
[[nodiscard]] int ReadDeviceWith(LegacyReadingContext& ctx, const pugi::xml_node& root, Device& device,
                                 QString* error, QStringList* warnings);

// The element readers below raise XmlReading::XmlReadError on a fault.
DeviceIdentification ReadIdentification(const pugi::xml_node& node);
/// The five numbers of Identification with the given font name; the module texts are "0".
DeviceIdentification ReadIdentificationNumbers(const pugi::xml_node& node, const QString& fontName);
About ReadAbout(const pugi::xml_node& node);

DeviceRegisters ReadRegisters(LegacyReadingContext& ctx, const pugi::xml_node& node);
/// Every child becomes a physical register, marked physical and recorded for base-register lookups.
/// A child whose Address or DirectAccess does not convert is left out with a warning.
SharedList<CRegister> ReadPhysicalRegisters(LegacyReadingContext& ctx, const pugi::xml_node& node);
ProtectionRegisters ReadProtectionRegisters(const pugi::xml_node& node);

Communication ReadCommunication(const LegacyReadingContext& ctx, const pugi::xml_node& node);
/// The SupportedConfiguration element: one SerialConfiguration with the version-6 parity words.
SharedList<SerialConfiguration> ReadSerialConfiguration(const pugi::xml_node& node);
SharedList<ProtocolParameters> ReadSupportedProtocols(const pugi::xml_node& node);
SharedList<SupportedCommand> ReadSupportedCommands(const pugi::xml_node& node);
} // namespace CDeviceDescriptionV6Parser
