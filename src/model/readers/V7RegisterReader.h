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
/// node is the Registers element; device the element whose RegisterBlockArrays give the block
/// copies (the root Device), by default the parent of node. The copies are made whether or not the
/// list elements are there.
DeviceRegisters ReadRegisters(V7ReadingContext& ctx, const pugi::xml_node& node,
                              const pugi::xml_node& device = pugi::xml_node());
/// node is the list element (it may be absent); device as for ReadRegisters, by default the parent
/// of node's parent.
SharedList<CRegister> ReadPhysicalRegisters(V7ReadingContext& ctx, const pugi::xml_node& node,
                                            const pugi::xml_node& device = pugi::xml_node());
SharedList<CRegister> ReadVirtualRegisters(V7ReadingContext& ctx, const pugi::xml_node& node,
                                           const pugi::xml_node& device = pugi::xml_node());

/// Null when the register's information cannot be converted: such a register is left out (with a
/// warning in the context) rather than listed with an empty identifier at address 0.
std::shared_ptr<PhysicalRegister> ReadPhysicalRegister(V7ReadingContext& ctx, const pugi::xml_node& node);
/// The register of node with information already read from its PhysicalInformation (for the block
/// copies of one template, whose information texts never name the block): a copy of the record
/// whose Signed statement, the one part of it that may name the block, is read again when
/// rereadSigned is set; the other parts are read as ReadPhysicalRegister reads them.
std::shared_ptr<PhysicalRegister> ReadPhysicalRegisterWith(V7ReadingContext& ctx, const pugi::xml_node& node,
                                                           const PhysicalInformation& information,
                                                           bool rereadSigned);
std::shared_ptr<VirtualRegister> ReadVirtualRegister(V7ReadingContext& ctx, const pugi::xml_node& node);

/// The address a PhysicalInformation element gives (ExternalIndex + 24 when that has text, else
/// Address; lenient integers kept in 16 bits).
uint16_t ReadPhysicalAddress(const pugi::xml_node& node);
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
