// JSON device reader, statements and representations: expressions, IF and SWITCH conditionals,
// enumerations and conditional enumerations. Raise JsonReading::JsonReadError on a fault.
#pragma once

#include <memory>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

#include "model/Representations.h"
#include "model/Statement.h"

namespace JsonDeviceDescriptionParser {
/// A statement object: "Expression" (a scalar or null) first, then "Conditional" (If, else Switch,
/// else a bare Conditional); anything else, a value that is not an object included, is a bare
/// Statement. Never null.
std::shared_ptr<Statement> ReadJsonStatement(const QJsonValue& value);

/// Element k becomes the association firstValue + k x step; both texts must be strict integers.
std::shared_ptr<Enumeration> ReadJsonEnumeration(const QJsonArray& items, const QString& firstValue,
                                                 const QString& step);

/// The "Conditional" object of a representation: If, else Switch, else a bare EnumerationConditional.
std::shared_ptr<EnumerationConditional> ReadJsonEnumerationConditional(const QJsonObject& object);
} // namespace JsonDeviceDescriptionParser
