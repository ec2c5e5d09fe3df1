// Version-7 reader, register block arrays: a group of registers declared once and repeated per block
// with shifted addresses and numbered names. Raise XmlReading::XmlReadError on a fault.
#pragma once

#include <QtCore/QList>

#include <pugixml.hpp>

#include "model/Register.h"
#include "model/RegisterFields.h"

class V7ReadingContext;

namespace DeviceDescriptionV7Parser {
enum class RegisterKind
{
    Physical,
    Virtual
};

/// Appends the block copies of the device's block arrays for one register kind. listElement is the
/// PhysicalRegisters or VirtualRegisters element being read; the block arrays are found beside its
/// parent. A block array whose blocks would pass the last Modbus address is refused with a warning.
void AppendBlockCopies(V7ReadingContext& ctx, const pugi::xml_node& listElement, RegisterKind kind,
                       QList<std::shared_ptr<CRegister>>& list);

/// The device's list of block arrays, with their template registers read in block mode.
RegisterBlockArrays ReadRegisterBlockArrays(V7ReadingContext& ctx, const pugi::xml_node& node);

/// True when BlockSize x Quantity + BaseAddress + BlockSize stays within 0..65535 and no number is
/// negative: the same limit the block-array record applies.
bool BlockArrayFits(int32_t quantity, int32_t baseAddress, int32_t blockSize);
} // namespace DeviceDescriptionV7Parser
