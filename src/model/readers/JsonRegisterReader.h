// JSON device reader, one register: information, special dependency, constraints, visual formatting
// and composition, with the parts a register does not give taken from its base register. Raise
// JsonReading::JsonReadError on a fault.
#pragma once

#include <memory>

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include "model/Constraints.h"
#include "model/Register.h"
#include "model/RegisterInformation.h"
#include "model/SpecialDependency.h"
#include "model/VisualFormatting.h"

class JsonReaderContext;

namespace JsonDeviceDescriptionParser {
std::shared_ptr<PhysicalRegister> ReadJsonPhysicalRegister(const JsonReaderContext& ctx,
                                                           const QJsonObject& object);
/// A missing Address fails; a fault after it (identifier, name or default value missing, Direct_Access
/// not convertible) gives the default record and the read goes on.
std::shared_ptr<PhysicalInformation> ReadJsonPhysicalInformation(const QJsonObject& object);
std::shared_ptr<VirtualRegister> ReadJsonVirtualRegister(const JsonReaderContext& ctx,
                                                         const QJsonObject& object);
std::shared_ptr<VirtualInformation> ReadJsonVirtualInformation(const QJsonObject& object);
SpecialDependency ReadJsonSpecialDependency(const JsonReaderContext& ctx, const QJsonObject& object);
Constraints ReadJsonConstraints(const JsonReaderContext& ctx, const QJsonObject& object,
                                const QString& baseRegister);
VisualFormatting ReadJsonVisualFormatting(const JsonReaderContext& ctx, const QJsonObject& object,
                                          const QString& baseRegister);
Composition ReadJsonComposition(const QJsonObject& object);
} // namespace JsonDeviceDescriptionParser
