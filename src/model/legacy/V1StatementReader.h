// Version-1 reader, inside a register: statement containers and the visual formatting in its two
// layouts. A statement never fails the file: a fault gives a bare Statement or Conditional. The
// visual formatting raises XmlReading::XmlReadError on a fault that ends the reading.
#pragma once

#include <memory>

#include <pugixml.hpp>

#include "model/Representations.h"
#include "model/SharedList.h"
#include "model/Statement.h"
#include "model/VisualFormatting.h"

class LegacyReadingContext;

namespace CDeviceDescriptionV1Parser {
/// The container's first child element decides: Expression, Conditional (letter case not regarded);
/// anything else, or a fault below, gives a bare Statement.
std::shared_ptr<Statement> ReadStatement(LegacyReadingContext& ctx, const pugi::xml_node& container);
/// The element's own text; empty when it has none.
std::shared_ptr<Expression> ReadExpression(const pugi::xml_node& node);
/// If or Switch; anything else, or a fault below, gives a bare Conditional.
std::shared_ptr<Statement> ReadConditional(LegacyReadingContext& ctx, const pugi::xml_node& node);

/// Layout 1 (version 1) ignores a TypeConversion child; layout 2 reads it.
VisualFormatting ReadVisualFormattingV1(LegacyReadingContext& ctx, const pugi::xml_node& node);
VisualFormatting ReadVisualFormattingV2(LegacyReadingContext& ctx, const pugi::xml_node& node);
std::shared_ptr<Enumeration> ReadEnumeration(const pugi::xml_node& node);
} // namespace CDeviceDescriptionV1Parser
