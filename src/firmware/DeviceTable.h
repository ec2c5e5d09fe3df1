// The constant table of the maker's updatable device models and the lookups between model name,
// device id and bootloader id. Constant data only; safe on any thread.
#pragma once

#include <cstdint>
#include <span>

#include <QtCore/QByteArray>

/// One row of the device table.
struct DeviceTableRow
{
    const char* name;
    uint8_t modbusAddress;
    uint16_t deviceId;
    uint16_t bootloaderId;
    uint32_t startAddress;
    uint16_t blockSize;
    uint8_t addressUnit;
};

namespace DeviceTable {
/// The second generation's rows, in their fixed order.
std::span<const DeviceTableRow> Rows();

/// Text A contains text B: B occurs in A as a contiguous run of bytes, with case; an empty A or B
/// contains nothing.
bool Contains(const QByteArray& text, const QByteArray& part);

/// The name rule of both generations over their rows: the row named exactly as the text; else, of the
/// rows whose name the text contains, the longest name (so a text holding "Q7120HC" finds "Q7120HC", not
/// "Q7120"); on equal length the first row. 0 when none.
uint16_t FindIdByNameIn(std::span<const DeviceTableRow> rows, const QByteArray& text);

/// FindIdByNameIn over the second generation's rows.
uint16_t FindIdByName(const QByteArray& text);

/// Device id for a bootloader id: the fixed pairs of older bootloaders first, then the rows with that
/// bootloader id. Where rows share a bootloader id, the row named exactly `nameHint` wins, else the
/// first of them. 0 when none.
uint16_t FindIdByBootloaderId(uint16_t bootloaderId, const QByteArray& nameHint = {});

/// The row's name for a device id; null when no row has it.
const char* GetName(uint16_t deviceId);

/// The row of a device id; null when none.
const DeviceTableRow* FindRow(uint16_t deviceId);
} // namespace DeviceTable
