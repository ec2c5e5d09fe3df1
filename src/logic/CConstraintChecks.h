// Whether a register of the current device is shown, writable or dynamic, which bound a value out of
// its limits violates, and the constraints of one expansion-module slot. Callable from any thread.
#pragma once

#include <cstdint>
#include <optional>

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
/// Whether the value can go to the device as the register's one 16-bit word and be read back as it
/// is: from -32768 to 65535 (a word read back over some lines is sign-extended whatever the register
/// says). Registers of the program's own (virtual) are held whole and always fit.
bool FitsItsWord(const QString& uniqueIdentifier, int64_t value);
/// The whole numbers a register's word holds by its signedness: -32768 to 32767, or 0 to 65535.
struct TWordRange
{
    int64_t lowest = 0;
    int64_t highest = 0;
};
TWordRange WordRange(const QString& uniqueIdentifier);
/// What a send writes in place of a hidden, writable register's value that it cannot take (none,
/// outside its limits or not fitting its word): the register's default ("0" when that is no number).
/// Empty when the value goes as it is: a shown or read-only register, or a value it takes.
std::optional<int64_t> HiddenValueReplacement(const QString& uniqueIdentifier, int64_t value);
/// Every "_X" of the template's texts becomes "_<index>"; the dynamic statement stays shared.
Constraints InstantiateConstraints(const Constraints& constraints, uint8_t index);
} // namespace CRegistersLogicController
