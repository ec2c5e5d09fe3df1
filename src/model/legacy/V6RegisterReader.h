// Version-6 reader (and version 5, which asks the context), the register elements: information
// records, special dependencies, constraints and compositions, with the inheritance from a base
// register read earlier in the same file. Raise XmlReading::XmlReadError on a fault.
#pragma once

#include <memory>
#include <optional>

#include <QtCore/QString>

#include <pugixml.hpp>

#include "model/Constraints.h"
#include "model/Register.h"
#include "model/RegisterInformation.h"
#include "model/SharedList.h"
#include "model/SpecialDependency.h"

class LegacyReadingContext;

namespace CDeviceDescriptionV6Parser {
/// Null when the register is left out: its Address or DirectAccess does not convert (a warning says so).
std::shared_ptr<PhysicalRegister> ReadPhysicalRegister(LegacyReadingContext& ctx, const pugi::xml_node& node);
/// Every child becomes a virtual register, marked not physical and recorded for later lookups.
SharedList<CRegister> ReadVirtualRegisters(LegacyReadingContext& ctx, const pugi::xml_node& node);
std::shared_ptr<VirtualRegister> ReadVirtualRegister(LegacyReadingContext& ctx, const pugi::xml_node& node);

/// No value when Address or DirectAccess does not convert (or any text of the record is malformed);
/// a Signed that is not a statement element, or a DirectAccess holding elements, is a fault.
std::optional<PhysicalInformation> ReadPhysicalInformation(LegacyReadingContext& ctx,
                                                           const pugi::xml_node& node);
VirtualInformation ReadVirtualInformation(const pugi::xml_node& node);

SpecialDependency ReadSpecialDependency(LegacyReadingContext& ctx, const pugi::xml_node& node);
Constraints ReadConstraints(LegacyReadingContext& ctx, const pugi::xml_node& node,
                            const QString& baseRegister);
/// An absent Writable, Displayable or Dynamic is "true", "true" and "false"; never inherited.
Access ReadAccess(LegacyReadingContext& ctx, const pugi::xml_node& node);
/// An element without child nodes gives two empty statements.
Range ReadRange(LegacyReadingContext& ctx, const pugi::xml_node& node);
/// Writable "true", Displayable "true", Dynamic "false", both limits "true", each a new Expression.
Constraints DefaultConstraints();
/// One component per child of Concatenation, each with the value expression "VALUE".
Composition ReadComposition(const pugi::xml_node& node);
} // namespace CDeviceDescriptionV6Parser
