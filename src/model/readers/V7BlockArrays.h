// Version-7 reader, register block arrays: a group of registers declared once and repeated per block
// with shifted addresses and numbered names. Raise XmlReading::XmlReadError on a fault.
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringView>
#include <QtCore/QVarLengthArray>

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

/// More copies than a device has addresses can only repeat them: a description whose block arrays
/// make more copies of one kind (counted over the whole description, block arrays placed inside
/// block arrays included) is refused, before the copies cost the loader its memory.
inline constexpr int64_t kMaxBlockCopies = 65536;

/// Appends the block copies of the block arrays under device's RegisterBlockArrays for one register
/// kind (none when it has no such child). A physical block array of which a copy would pass the last
/// Modbus address is refused with a warning; virtual copies have no address and are always made.
void AppendBlockCopies(V7ReadingContext& ctx, const pugi::xml_node& device, RegisterKind kind,
                       QList<std::shared_ptr<CRegister>>& list);

/// A block template for the block-array list, read in block mode for the context's block: renamed
/// from the template its copies were made from when there is one, else read as ReadPhysicalRegister
/// reads it (the same register either way).
std::shared_ptr<PhysicalRegister> ReadBlockTemplate(V7ReadingContext& ctx, const pugi::xml_node& element);

/// A text's block expansion worked out once for every block of an array: the number's digits can
/// neither make nor break a mark, so the places the number goes are the same whatever the block.
/// passes is how often the text goes through the expansion (a condition goes twice).
class BlockNamePattern
{
public:
    BlockNamePattern(QStringView text, QStringView suffix, int passes);

    /// The text as V7ReadingContext::ExpandBlockName, applied passes times in block mode with this
    /// suffix, gives it for the block whose number is written by digits.
    QString For(QStringView digits) const;

private:
    /// The text with every place of the number taken out, and those places in it, in order.
    QString m_literal;
    QVarLengthArray<qsizetype, 4> m_numberAt;
};

/// The device's list of block arrays, with their template registers read in block mode.
RegisterBlockArrays ReadRegisterBlockArrays(V7ReadingContext& ctx, const pugi::xml_node& node);

/// True when every copy of a physical template at templateAddress, blocks 1 to quantity, lies at
/// (n - 1) x blockSize + baseAddress + templateAddress within 0..65535. No copies always fit.
bool BlockCopiesFit(int32_t quantity, int32_t baseAddress, int32_t blockSize, uint16_t templateAddress);
} // namespace DeviceDescriptionV7Parser
