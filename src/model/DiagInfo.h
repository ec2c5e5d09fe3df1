// What the device usage record holds: recorded registers, yes/no checks and checks that record
// which register holds a value. Plain value types: copies share their lists; built on the loader
// thread, read-only afterwards.
#pragma once

#include <cstdint>
#include <memory>

#include <QtCore/QList>

#include "model/RegisterIdentification.h"
#include "model/SharedList.h"

/// The integers of a check, in file order, shared by all copies like every list of the model.
using SharedIntList = std::shared_ptr<QList<int32_t>>;

/// True when one of the registers holds one of the values.
class TrueOrFalse
{
public:
    TrueOrFalse(SharedList<RegisterIdentification> registers, SharedIntList values);

    SharedList<RegisterIdentification> GetRegisters() const { return m_registers; }
    SharedIntList GetValues() const { return m_values; }

private:
    SharedList<RegisterIdentification> m_registers;
    SharedIntList m_values;
};

/// Records the address of the first of the registers that holds the value.
class ParameterName
{
public:
    ParameterName(SharedList<RegisterIdentification> registers, int32_t value);

    SharedList<RegisterIdentification> GetRegisters() const { return m_registers; }
    int32_t GetValue() const { return m_value; }

private:
    SharedList<RegisterIdentification> m_registers;
    int32_t m_value = 0;
};

/// The record begins with the values of Registers, then one flag per CheckTrueOrFalse entry and one
/// number per CheckParameterName entry.
class DiagInfo
{
public:
    DiagInfo();
    DiagInfo(SharedList<RegisterIdentification> registers, SharedList<TrueOrFalse> checkTrueOrFalse,
             SharedList<ParameterName> checkParameterName);

    SharedList<RegisterIdentification> GetRegisters() const { return m_registers; }
    SharedList<TrueOrFalse> GetCheckTrueOrFalse() const { return m_checkTrueOrFalse; }
    SharedList<ParameterName> GetCheckParameterName() const { return m_checkParameterName; }

private:
    SharedList<RegisterIdentification> m_registers;
    SharedList<TrueOrFalse> m_checkTrueOrFalse;
    SharedList<ParameterName> m_checkParameterName;
};
