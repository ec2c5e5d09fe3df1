// Rules attached to devices and registers: statements run after a read or a write, cache-clearing
// records, and validations before a write. Built by the readers, shared by every copy, never changed.
#pragma once

#include <cstdint>
#include <memory>

#include <QtCore/QString>

#include "model/SharedList.h"
#include "model/Statement.h"

class ClearCachedRegisterValues;

class AfterReadRule
{
public:
    AfterReadRule();
    explicit AfterReadRule(SharedList<Statement> setValueList);
    AfterReadRule(const AfterReadRule&) = default;
    AfterReadRule& operator=(const AfterReadRule&) = default;
    virtual ~AfterReadRule() = default;

    SharedList<Statement> GetSetValueList() const { return m_setValueList; }

private:
    SharedList<Statement> m_setValueList;
};

class AfterWriteRule
{
public:
    AfterWriteRule();
    AfterWriteRule(SharedList<ClearCachedRegisterValues> clearCachedList, SharedList<Statement> setValueList);
    AfterWriteRule(const AfterWriteRule&) = default;
    AfterWriteRule& operator=(const AfterWriteRule&) = default;
    virtual ~AfterWriteRule() = default;

    /// Always empty in what the readers build; only they read it.
    SharedList<ClearCachedRegisterValues> GetClearCachedList() const { return m_clearCachedList; }
    SharedList<Statement> GetSetValueList() const { return m_setValueList; }

private:
    SharedList<ClearCachedRegisterValues> m_clearCachedList;
    SharedList<Statement> m_setValueList;
};

class ModificationDependency : public AfterWriteRule
{
};

class ClearCachedRegisterValues : public ModificationDependency
{
};

class RegistersList : public ClearCachedRegisterValues
{
public:
    explicit RegistersList(SharedStringList registers);

    SharedStringList GetRegisters() const { return m_registers; }

private:
    SharedStringList m_registers;
};

class AddressInterval : public ClearCachedRegisterValues
{
public:
    AddressInterval(int32_t firstAddress, int32_t lastAddress);

    int32_t GetFirstAddress() const { return m_firstAddress; }
    int32_t GetLastAddress() const { return m_lastAddress; }

private:
    int32_t m_firstAddress = 0;
    int32_t m_lastAddress = 0;
};

/// A bare one means no validation before the write.
class BeforeWriteRule
{
public:
    BeforeWriteRule() = default;
    BeforeWriteRule(const BeforeWriteRule&) = default;
    BeforeWriteRule& operator=(const BeforeWriteRule&) = default;
    virtual ~BeforeWriteRule() = default;
};

class PreWriteValidation : public BeforeWriteRule
{
};

/// The message is carried as read; nothing shows it yet.
class RequestUserConfirmation : public PreWriteValidation
{
public:
    explicit RequestUserConfirmation(const QString& message);

private:
    QString m_message;
};
