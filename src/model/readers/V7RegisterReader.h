// Version-7 reader, the register lists: physical and virtual registers with their information
// records, inheritance from base registers, and the register groups under ConfigurationRegisters.
// Raise XmlReading::XmlReadError on a fault that rejects the file.
#pragma once

#include <memory>
#include <optional>

#include <pugixml.hpp>

#include "model/DeviceRegisters.h"
#include "model/Register.h"
#include "model/RegisterInformation.h"
#include "model/SharedList.h"

class V7ReadingContext;

namespace DeviceDescriptionV7Parser {
DeviceRegisters ReadRegisters(V7ReadingContext& ctx, const pugi::xml_node& node);
SharedList<CRegister> ReadPhysicalRegisters(V7ReadingContext& ctx, const pugi::xml_node& node);
SharedList<CRegister> ReadVirtualRegisters(V7ReadingContext& ctx, const pugi::xml_node& node);

/// Null when the register's information cannot be converted: such a register is left out (with a
/// warning in the context) rather than listed with an empty identifier at address 0.
std::shared_ptr<PhysicalRegister> ReadPhysicalRegister(V7ReadingContext& ctx, const pugi::xml_node& node);
std::shared_ptr<VirtualRegister> ReadVirtualRegister(V7ReadingContext& ctx, const pugi::xml_node& node);

/// Empty when DirectAccess, SizeConcatenation or AlwaysWrites does not convert.
std::optional<PhysicalInformation> ReadPhysicalInformation(const V7ReadingContext& ctx,
                                                           const pugi::xml_node& node);
VirtualInformation ReadVirtualInformation(const pugi::xml_node& node);
Composition ReadComposition(const pugi::xml_node& node);

IdentificationRegisters ReadIdentificationRegisters(const pugi::xml_node& node);
CommunicationRegisters ReadCommunicationRegisters(const pugi::xml_node& node);
ProtectionRegisters ReadProtectionRegisters(const pugi::xml_node& node);
OpenSessionRegisters ReadOpenSessionRegister(const pugi::xml_node& node);
} // namespace DeviceDescriptionV7Parser
