// Register lookup in the current device: by unique identifier, by Modbus address, and the register
// lists derived from it (components of composed registers, sources of visibility conditions).
// Reads a copy of the current device; safe on any thread. Registers stay owned by the description.
#pragma once

#include <memory>

#include <QtCore/QHash>
#include <QtCore/QString>

#include "model/Register.h"
#include "model/RegisterIdentification.h"
#include "model/SharedList.h"

namespace CRegistersLogicController {
/// While one lives, FindRegister on the thread that made it answers from an index of the current
/// device's registers built once, instead of searching the whole list each time: fills look up every
/// register of a page. The index is used only while the current device still holds the very register
/// list it was built from; nested scopes share the outermost one's index.
class CRegisterIndexScope
{
public:
    CRegisterIndexScope();
    ~CRegisterIndexScope();
    CRegisterIndexScope(const CRegisterIndexScope&) = delete;
    CRegisterIndexScope& operator=(const CRegisterIndexScope&) = delete;

private:
    bool m_owner = false;
};

/// The first register of the current device with exactly this identifier (letter case counts); when
/// none has it, one shared bare register with default parts. Never null.
std::shared_ptr<CRegister> FindRegister(const QString& uniqueIdentifier);
/// The first physical register of the current device at this Modbus address, or null.
std::shared_ptr<CRegister> FindRegisterByAddress(int address);
/// New entries for the components of the composed (virtual) registers among the input, in order.
SharedList<RegisterIdentification>
GetCompositionRegisters(const SharedList<RegisterIdentification>& registers);
/// The input entries themselves (not copies) whose identifier occurs in some register's displayable
/// statement of the current device.
SharedList<RegisterIdentification> GetVisibilitySources(const SharedList<RegisterIdentification>& registers);
} // namespace CRegistersLogicController
