// Version-2 interface reader, the program sets: ramp/soak programs (RAS), rate programs (RTS) with
// the set-value statements of their segments. The layout is positional: after the header elements,
// every child is a program and, after a program's two header elements, every child a segment.
// Raise XmlReading::XmlReadError on a fault.
#pragma once

#include <memory>

#include <pugixml.hpp>

#include "model/RASInformation.h"
#include "model/Statement.h"

class XmlInterfaceContext;

namespace XmlInterfaceParser {
/// Absent, or without child elements: the empty program set.
RASInformation ReadRAS(XmlInterfaceContext& ctx, pugi::xml_node root);
RTSInformation ReadRTS(XmlInterfaceContext& ctx, pugi::xml_node root);

/// A statement holder: its first child node decides the kind (kind names in any letter case); no
/// child, or one of no known kind, gives a bare Statement.
std::shared_ptr<Statement> ReadStatementHolder(XmlInterfaceContext& ctx, pugi::xml_node holder);
} // namespace XmlInterfaceParser
