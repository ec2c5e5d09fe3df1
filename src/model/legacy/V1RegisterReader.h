// Version-1 reader, one register element: the information record in its two layouts, constraints with
// the special dependency inside them, and the components of a virtual register. No base registers.
// Raise XmlReading::XmlReadError on a fault that ends the reading of the file.
#pragma once

#include <memory>
#include <optional>

#include <pugixml.hpp>

#include "model/Constraints.h"
#include "model/Register.h"
#include "model/RegisterInformation.h"
#include "model/Rules.h"
#include "model/SpecialDependency.h"

class LegacyReadingContext;

namespace CDeviceDescriptionV1Parser {
/// Null when the register is left out: its Address or DirectAccess does not convert (a warning says so).
std::shared_ptr<CRegister> ReadPhysicalRegister(LegacyReadingContext& ctx, const pugi::xml_node& node);
/// A VirtualRegister when the element has VirtualTransformation, else a PhysicalRegister; null as above.
std::shared_ptr<CRegister> ReadVirtualRegister(LegacyReadingContext& ctx, const pugi::xml_node& node);

/// Layout 1 takes the mnemonic from InternalName, layout 2 from Mnemonic. No value when Address or
/// DirectAccess (or another text of the record) does not convert.
std::optional<PhysicalInformation> ReadInformationV1(const pugi::xml_node& node);
std::optional<PhysicalInformation> ReadInformationV2(const pugi::xml_node& node);

Constraints ReadConstraints(LegacyReadingContext& ctx, const pugi::xml_node& node);
/// Writable and Displayable fall back to bare statements; Dynamic comes from the register's
/// Information of layout 2 and is absent (bare) in layout 1.
Access ReadAccess(LegacyReadingContext& ctx, const pugi::xml_node& node);
Range ReadRange(LegacyReadingContext& ctx, const pugi::xml_node& node);
SpecialDependency ReadSpecialDependency(const pugi::xml_node& node);
/// Any fault below it gives a bare ClearCachedRegisterValues.
std::shared_ptr<AfterWriteRule> ReadClearCachedRegisterValues(const pugi::xml_node& node);
Composition ReadComposition(const pugi::xml_node& node);
} // namespace CDeviceDescriptionV1Parser
