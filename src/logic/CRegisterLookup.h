// Register lookup in the current device: by unique identifier, by Modbus address, and the register
// lists derived from it (components of composed registers, sources of visibility conditions).
// Reads a copy of the current device through an index of its registers that lasts until the device or its
// module registers change; safe on any thread. Registers stay owned by the description.
#pragma once

#include <memory>

#include <QtCore/QHash>
#include <QtCore/QString>

#include "model/Register.h"
#include "model/RegisterIdentification.h"
#include "model/SharedList.h"

namespace CRegistersLogicController {
/// What is looked up by name in one register list, built once per list and shared by every thread.
struct TRegisterIndex
{
    /// Identifier -> the first register of the list with it (letter case counts).
    QHash<QString, std::shared_ptr<CRegister>> byIdentifier;
    /// Upper-case identifier -> the identifier of the last register of that name, as the expression
    /// variables are made (a later variable replaces an earlier one).
    QHash<QString, QString> variables;
};

/// The index of this register list (normally the current device's). The one index kept is rebuilt
/// only when another list is asked for or a register list has changed since it was built, so a lookup
/// costs the same for 20 registers as for 2,000. Never null; safe on any thread.
std::shared_ptr<const TRegisterIndex> RegisterIndexOf(const SharedList<CRegister>& registers);

/// The first register of the current device with exactly this identifier (letter case counts); when
/// none has it, one shared bare register with default parts. Never null.
std::shared_ptr<CRegister> FindRegister(const QString& uniqueIdentifier);
/// How messages name a register: its translated name in quotes and its mnemonic in brackets.
QString ParameterText(const QString& uniqueIdentifier);
/// The first physical register of the current device at this Modbus address, or null.
std::shared_ptr<CRegister> FindRegisterByAddress(int address);
/// New entries for the components of the composed (virtual) registers among the input, in order.
SharedList<RegisterIdentification>
GetCompositionRegisters(const SharedList<RegisterIdentification>& registers);
/// The input entries themselves (not copies) whose identifier occurs in some register's displayable
/// statement of the current device.
SharedList<RegisterIdentification> GetVisibilitySources(const SharedList<RegisterIdentification>& registers);
} // namespace CRegistersLogicController
