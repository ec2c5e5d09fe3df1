// The read blocks and register block arrays of a device, and the input-function exception record
// the XML reader checks. Value records: copies share the lists.
#pragma once

#include <cstdint>

#include <QtCore/QString>

#include "model/Constraints.h"
#include "model/DeviceRegisters.h"
#include "model/SharedList.h"

/// One read block: the window of Modbus addresses read and written together.
class CRegisterField
{
public:
    CRegisterField(const QString& uniqueIdentifier, const QString& startRegister, const QString& endRegister,
                   int32_t startAddress, int32_t endAddress, bool checkZeros, int32_t encapsulated,
                   int32_t tunel, bool useSlot, int32_t readCommand, int32_t writeCommand,
                   const QString& format, const QString& readBlock, bool alwaysWrite);

    QString GetUniqueIdentifier() const { return m_uniqueIdentifier; }
    int32_t GetStartAddress() const { return m_startAddress; }
    int32_t GetEndAddress() const { return m_endAddress; }
    bool GetCheckZeros() const { return m_checkZeros; }
    int32_t GetEncapsulated() const { return m_encapsulated; }
    int32_t GetTunel() const { return m_tunel; }
    bool GetUseSlot() const { return m_useSlot; }
    /// 0 when the description gives none.
    int32_t GetReadCommand() const { return m_readCommand; }
    /// 0 when the description gives none.
    int32_t GetWriteCommand() const { return m_writeCommand; }
    /// "file" marks a block that is not read from the device.
    QString GetFormat() const { return m_format; }
    /// Register whose value 0 disables the block; may be empty.
    QString GetReadBlock() const { return m_readBlock; }
    bool GetAlwaysWrite() const { return m_alwaysWrite; }

private:
    QString m_uniqueIdentifier;
    QString m_startRegister;
    QString m_endRegister;
    int32_t m_startAddress = 0;
    int32_t m_endAddress = 0;
    bool m_checkZeros = false;
    int32_t m_encapsulated = 0;
    int32_t m_tunel = 0;
    bool m_useSlot = false;
    int32_t m_readCommand = 0;
    int32_t m_writeCommand = 0;
    QString m_format;
    QString m_readBlock;
    bool m_alwaysWrite = false;
};

class RegisterFields
{
public:
    RegisterFields();
    explicit RegisterFields(SharedList<CRegisterField> fields);

    SharedList<CRegisterField> GetFields() const { return m_fields; }

private:
    SharedList<CRegisterField> m_fields;
};

/// A block array as read; the readers expand it into concrete registers.
class CRegisterBlockArrayInformation
{
public:
    /// When the array would reach past the last Modbus address (or a number is negative), quantity,
    /// base address and block size are stored as 0 and the array expands to nothing.
    CRegisterBlockArrayInformation(const QString& genericName, const QString& suffix, int32_t quantity,
                                   int32_t baseAddress, int32_t blockSize, const DeviceRegisters& registers);

    QString GetGenericName() const { return m_genericName; }
    QString GetSuffix() const { return m_suffix; }
    int32_t GetQuantity() const { return m_quantity; }
    int32_t GetBaseAddress() const { return m_baseAddress; }
    int32_t GetBlockSize() const { return m_blockSize; }
    /// The template registers of one block.
    DeviceRegisters GetRegisters() const { return m_registers; }

private:
    QString m_genericName;
    QString m_suffix;
    int32_t m_quantity = 0;
    int32_t m_baseAddress = 0;
    int32_t m_blockSize = 0;
    DeviceRegisters m_registers;
};

class RegisterBlockArrays
{
public:
    RegisterBlockArrays();
    explicit RegisterBlockArrays(SharedList<CRegisterBlockArrayInformation> blockArrays);

    SharedList<CRegisterBlockArrayInformation> GetBlockArrays() const { return m_blockArrays; }

private:
    SharedList<CRegisterBlockArrayInformation> m_blockArrays;
};

/// Read and checked by the XML reader, then discarded: no Device member holds one.
class InputFunctionException
{
public:
    InputFunctionException();
    InputFunctionException(SharedStringList inputFunctionRegisters, SharedList<Range> inputFunctionList);

    SharedStringList GetInputFunctionRegisters() const { return m_inputFunctionRegisters; }
    SharedList<Range> GetInputFunctionList() const { return m_inputFunctionList; }

private:
    SharedStringList m_inputFunctionRegisters;
    SharedList<Range> m_inputFunctionList;
};
