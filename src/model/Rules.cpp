/*
 * Constructors of the rule records. A null list argument is replaced by a new empty list, so
 * callers can walk the list of a newly built record without a null check.
 */
#include "model/Rules.h"

#include <utility>

AfterReadRule::AfterReadRule()
    : m_setValueList(MakeSharedList<Statement>())
{
}

AfterReadRule::AfterReadRule(SharedList<Statement> setValueList)
    : m_setValueList(setValueList ? std::move(setValueList) : MakeSharedList<Statement>())
{
}

AfterWriteRule::AfterWriteRule()
    : m_clearCachedList(MakeSharedList<ClearCachedRegisterValues>())
    , m_setValueList(MakeSharedList<Statement>())
{
}

// The two lists are defaulted independently: a null clearCachedList with a filled setValueList
// gives an empty first list and keeps the second.
AfterWriteRule::AfterWriteRule(SharedList<ClearCachedRegisterValues> clearCachedList,
                               SharedList<Statement> setValueList)
    : m_clearCachedList(clearCachedList ? std::move(clearCachedList)
                                        : MakeSharedList<ClearCachedRegisterValues>())
    , m_setValueList(setValueList ? std::move(setValueList) : MakeSharedList<Statement>())
{
}

RegistersList::RegistersList(SharedStringList registers)
    : m_registers(registers ? std::move(registers) : MakeSharedStringList())
{
}

// Both bounds are stored as given, with no check of their order.
AddressInterval::AddressInterval(int32_t firstAddress, int32_t lastAddress)
    : m_firstAddress(firstAddress)
    , m_lastAddress(lastAddress)
{
}

RequestUserConfirmation::RequestUserConfirmation(const QString& message)
    : m_message(message)
{
}
