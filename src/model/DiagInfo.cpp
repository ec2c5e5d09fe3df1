/*
 * Takes over the list pointers handed in without copying their entries, so a caller that keeps a
 * pointer shares the list with the record.
 */
#include "model/DiagInfo.h"

#include <utility>

TrueOrFalse::TrueOrFalse(SharedList<RegisterIdentification> registers, SharedIntList values)
    : m_registers(std::move(registers))
    , m_values(std::move(values))
{
}

ParameterName::ParameterName(SharedList<RegisterIdentification> registers, int32_t value)
    : m_registers(std::move(registers))
    , m_value(value)
{
}

DiagInfo::DiagInfo()
    : m_registers(MakeSharedList<RegisterIdentification>())
    , m_checkTrueOrFalse(MakeSharedList<TrueOrFalse>())
    , m_checkParameterName(MakeSharedList<ParameterName>())
{
}

// Null lists are stored as null here, unlike in the default constructor, so the caller passes an
// empty list for a part without entries.
DiagInfo::DiagInfo(SharedList<RegisterIdentification> registers, SharedList<TrueOrFalse> checkTrueOrFalse,
                   SharedList<ParameterName> checkParameterName)
    : m_registers(std::move(registers))
    , m_checkTrueOrFalse(std::move(checkTrueOrFalse))
    , m_checkParameterName(std::move(checkParameterName))
{
}
