// Whether a register of the current device is shown, writable or dynamic, which bound a value out of
// its limits violates, and the constraints of one expansion-module slot. Callable from any thread.
#pragma once

#include <cstdint>

#include <QtCore/QString>

#include "model/Constraints.h"

namespace CRegistersLogicController {
// The access conditions see the register's own cached value as VALUE. A condition whose text does not
// convert counts as false (the message goes to the log).
bool IsDisplayable(const QString& uniqueIdentifier);
bool IsWritable(const QString& uniqueIdentifier);
bool IsDynamic(const QString& uniqueIdentifier);
/// The bound of the first violated limit (lower before upper); 0 when none is violated.
int64_t GetViolatedLimit(const QString& uniqueIdentifier, int64_t value);
/// Every "_X" of the template's texts becomes "_<index>"; the dynamic statement stays shared.
Constraints InstantiateConstraints(const Constraints& constraints, uint8_t index);
} // namespace CRegistersLogicController
