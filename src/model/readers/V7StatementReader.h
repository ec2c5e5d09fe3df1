// Version-7 reader, the parts inside a register: statement trees, constraints, visual formatting,
// special dependencies and the conditional enumerations. Raise XmlReading::XmlReadError on a fault;
// ReadDeviceDescriptionV7 turns that into a rejected file. Objects are shared: the default parts and
// short expressions one per text and reading thread, as a built model never changes them in place.
#pragma once

#include <memory>

#include <QtCore/QString>

#include <pugixml.hpp>

#include "model/Constraints.h"
#include "model/Representations.h"
#include "model/Rules.h"
#include "model/SharedList.h"
#include "model/SpecialDependency.h"
#include "model/Statement.h"
#include "model/VisualFormatting.h"

class CRegister;
class V7ReadingContext;

namespace DeviceDescriptionV7Parser {
/// A statement container: its first child node decides the kind (letter case of the kind ignored).
std::shared_ptr<Statement> ReadStatement(const V7ReadingContext& ctx, const pugi::xml_node& container);
std::shared_ptr<Expression> ReadExpression(const V7ReadingContext& ctx, const pugi::xml_node& node);
std::shared_ptr<Statement> ReadConditional(const V7ReadingContext& ctx, const pugi::xml_node& node);
std::shared_ptr<IfConditional> ReadIfConditional(const V7ReadingContext& ctx, const pugi::xml_node& node);
std::shared_ptr<SwitchConditional> ReadSwitchConditional(const V7ReadingContext& ctx,
                                                         const pugi::xml_node& node);
std::shared_ptr<Case> ReadCase(const V7ReadingContext& ctx, const pugi::xml_node& node, int position);
SharedList<Statement> ReadSetValueList(const V7ReadingContext& ctx, const pugi::xml_node& node);

Constraints ReadConstraints(const V7ReadingContext& ctx, const pugi::xml_node& node,
                            const QString& baseRegister);
Access ReadAccess(const V7ReadingContext& ctx, const pugi::xml_node& node);
Range ReadRange(const V7ReadingContext& ctx, const pugi::xml_node& node);
/// Writable "true", Displayable "true", Dynamic "false", both limits "true".
Constraints DefaultReaderConstraints();
/// No conversion, transformation, representation or affix: what VisualFormatting() holds.
VisualFormatting DefaultReaderFormatting();
/// No base register and no rules: what SpecialDependency() holds.
SpecialDependency DefaultReaderDependency();
/// The "true" a register without a Signed element is signed by: one shared instance per reading thread.
const std::shared_ptr<Statement>& DefaultReaderSigned();
/// An expression of that text; the "true" and "false" of absent parts are one shared instance each
/// per reading thread (a built model never changes a statement in place).
std::shared_ptr<Statement> NewExpression(const QString& text);

SpecialDependency ReadSpecialDependency(V7ReadingContext& ctx, const pugi::xml_node& node);
/// The same; when it looked up the base register (for a rule it does not state), *lookedUpBase is set
/// to what the reader's index gave, so the register's other parts need not look it up again.
SpecialDependency ReadSpecialDependency(V7ReadingContext& ctx, const pugi::xml_node& node,
                                        const CRegister** lookedUpBase);
std::shared_ptr<BeforeWriteRule> ReadBeforeWriteRules(const pugi::xml_node& node);
std::shared_ptr<AfterWriteRule> ReadAfterWriteRules(V7ReadingContext& ctx, const pugi::xml_node& node);

VisualFormatting ReadVisualFormatting(const V7ReadingContext& ctx, const pugi::xml_node& node,
                                      const QString& baseRegister);
std::shared_ptr<ComplexRepresentation> ReadComplexRepresentation(const V7ReadingContext& ctx,
                                                                 const pugi::xml_node& node);
std::shared_ptr<StringRepresentation> ReadStringRepresentation(const V7ReadingContext& ctx,
                                                               const pugi::xml_node& node);
std::shared_ptr<DecimalFormatting> ReadDecimalFormatting(const V7ReadingContext& ctx,
                                                         const pugi::xml_node& node);
/// One association per child; a child without Value is numbered by its position from 0. Registers of
/// one reading thread that state the same options share one enumeration.
std::shared_ptr<Enumeration> ReadEnumeration(const pugi::xml_node& node);

std::shared_ptr<EnumerationConditional> ReadEnumerationConditional(const V7ReadingContext& ctx,
                                                                   const pugi::xml_node& node);
} // namespace DeviceDescriptionV7Parser
