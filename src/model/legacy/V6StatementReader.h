// Version-6 reader (and version 5), the parts inside a register: statement trees, the write rules of a
// special dependency and the visual formatting. Raise XmlReading::XmlReadError on a fault. Every
// object made is new; parts taken from a base register are that register's own objects.
#pragma once

#include <memory>

#include <QtCore/QString>

#include <pugixml.hpp>

#include "model/Representations.h"
#include "model/Rules.h"
#include "model/SharedList.h"
#include "model/Statement.h"
#include "model/VisualFormatting.h"

class LegacyReadingContext;

namespace CDeviceDescriptionV6Parser {
/// A statement element: its first child node decides (Expression, Conditional; letter case of these
/// names not regarded). Anything else gives an empty Statement; plain text also leaves a warning.
std::shared_ptr<Statement> ReadStatement(LegacyReadingContext& ctx, const pugi::xml_node& element);
std::shared_ptr<Expression> ReadExpression(const pugi::xml_node& node);
std::shared_ptr<Statement> ReadConditional(LegacyReadingContext& ctx, const pugi::xml_node& node);
std::shared_ptr<IfConditional> ReadIfConditional(LegacyReadingContext& ctx, const pugi::xml_node& node);
std::shared_ptr<SwitchConditional> ReadSwitchConditional(LegacyReadingContext& ctx,
                                                         const pugi::xml_node& node);
SharedList<Case> ReadCases(LegacyReadingContext& ctx, const pugi::xml_node& node);
/// A case without Value takes its position (from 0) as its value.
std::shared_ptr<Case> ReadCase(LegacyReadingContext& ctx, const pugi::xml_node& node, int position);
std::shared_ptr<Statement> ReadDefaultCase(LegacyReadingContext& ctx, const pugi::xml_node& node);

/// Always a RequestUserConfirmation, with the message of PreWriteValidation/RequestUserConfirmation.
std::shared_ptr<BeforeWriteRule> ReadBeforeWriteRules(const pugi::xml_node& node);
/// ModificationDependency/ClearCachedRegisterValues: a RegistersList, an AddressInterval or a bare one.
std::shared_ptr<AfterWriteRule> ReadAfterWriteRules(const pugi::xml_node& node);

/// Each part missing from the element comes from the base register when one is named, except the
/// string representation, which is never inherited.
VisualFormatting ReadVisualFormatting(LegacyReadingContext& ctx, const pugi::xml_node& node,
                                      const QString& baseRegister);
std::shared_ptr<ComplexRepresentation> ReadComplexRepresentation(const pugi::xml_node& node);
std::shared_ptr<StringRepresentation> ReadStringRepresentation(const pugi::xml_node& node);
std::shared_ptr<DecimalFormatting> ReadDecimalFormatting(const pugi::xml_node& node);
/// One association per child; a child without Value takes its position (from 0) as its value.
std::shared_ptr<Enumeration> ReadEnumeration(const pugi::xml_node& node);
} // namespace CDeviceDescriptionV6Parser
