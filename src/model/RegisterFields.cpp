/*
 * Builds the records for a device's read blocks, its register block arrays and the input-function
 * exceptions. A list handed in as null is replaced by a new one, so the getters have a list to
 * give after either constructor. The block array numbers are the one input checked here, by a
 * range test before they are stored; everything else is kept as given.
 */
#include "model/RegisterFields.h"

#include <utility>

namespace {
constexpr int64_t kLastModbusAddress = 0xFFFF;

// Computed wide so that large or negative numbers from a description cannot wrap into range.
bool FitsAddressSpace(int32_t quantity, int32_t baseAddress, int32_t blockSize)
{
    if (quantity < 0 || baseAddress < 0 || blockSize < 0) {
        return false;
    }
    // The sum takes in one block beyond quantity. Quantity 5, base 65000 and size 100 give 500 +
    // 65000 + 100 = 65600, above 65535, so the array is refused; with base 64900 the sum is 65500
    // and it fits. Widening the first factor makes the whole expression 64-bit.
    const int64_t end = int64_t{blockSize} * quantity + baseAddress + blockSize;
    return end <= kLastModbusAddress;
}
} // namespace

CRegisterField::CRegisterField(const QString& uniqueIdentifier, const QString& startRegister,
                               const QString& endRegister, int32_t startAddress, int32_t endAddress,
                               bool checkZeros, int32_t encapsulated, int32_t tunel, bool useSlot,
                               int32_t readCommand, int32_t writeCommand, const QString& format,
                               const QString& readBlock, bool alwaysWrite)
    : m_uniqueIdentifier(uniqueIdentifier)
    , m_startRegister(startRegister)
    , m_endRegister(endRegister)
    , m_startAddress(startAddress)
    , m_endAddress(endAddress)
    , m_checkZeros(checkZeros)
    , m_encapsulated(encapsulated)
    , m_tunel(tunel)
    , m_useSlot(useSlot)
    , m_readCommand(readCommand)
    , m_writeCommand(writeCommand)
    , m_format(format)
    , m_readBlock(readBlock)
    , m_alwaysWrite(alwaysWrite)
{
}

RegisterFields::RegisterFields()
    : m_fields(MakeSharedList<CRegisterField>())
{
}

RegisterFields::RegisterFields(SharedList<CRegisterField> fields)
    : m_fields(fields ? std::move(fields) : MakeSharedList<CRegisterField>())
{
}

CRegisterBlockArrayInformation::CRegisterBlockArrayInformation(const QString& genericName,
                                                               const QString& suffix, int32_t quantity,
                                                               int32_t baseAddress, int32_t blockSize,
                                                               const DeviceRegisters& registers)
    : m_genericName(genericName)
    , m_suffix(suffix)
    , m_registers(registers)
{
    // The three numbers are stored together or not at all: on refusal they stay at the 0 their
    // declarations give them, while the names and template registers are kept.
    if (FitsAddressSpace(quantity, baseAddress, blockSize)) {
        m_quantity = quantity;
        m_baseAddress = baseAddress;
        m_blockSize = blockSize;
    }
}

RegisterBlockArrays::RegisterBlockArrays()
    : m_blockArrays(MakeSharedList<CRegisterBlockArrayInformation>())
{
}

RegisterBlockArrays::RegisterBlockArrays(SharedList<CRegisterBlockArrayInformation> blockArrays)
    : m_blockArrays(blockArrays ? std::move(blockArrays) : MakeSharedList<CRegisterBlockArrayInformation>())
{
}

InputFunctionException::InputFunctionException()
    : m_inputFunctionRegisters(MakeSharedStringList())
    , m_inputFunctionList(MakeSharedList<Range>())
{
}

// Each list is replaced on its own: a null register list does not discard the ranges passed with
// it.
InputFunctionException::InputFunctionException(SharedStringList inputFunctionRegisters,
                                               SharedList<Range> inputFunctionList)
    : m_inputFunctionRegisters(inputFunctionRegisters ? std::move(inputFunctionRegisters)
                                                      : MakeSharedStringList())
    , m_inputFunctionList(inputFunctionList ? std::move(inputFunctionList) : MakeSharedList<Range>())
{
}
