// The first-generation library's device table: the rows it shares with the second generation (two
// named apart), three rows of its own, two ids without a row, and the lookups that depend on the
// firmware version. Constant data only; safe on any thread.
#pragma once

#include <cstdint>
#include <span>

#include <QtCore/QByteArray>

#include "firmware/DeviceTable.h"

namespace DeviceTableGen1 {
inline constexpr uint32_t kNewUsbStartAddress = 0x8000;

/// The 47 rows, in their fixed order.
std::span<const DeviceTableRow> Rows();

/// "Q6110-HLX" and "Q6110 " from version 200 on give the ids 77 and 78; otherwise the name rule of
/// DeviceTable::FindIdByNameIn over these rows. 0 when none.
uint16_t FindIdByName(const QByteArray& text, uint16_t firmwareVersion);
/// Fixed pairs of older bootloaders first, then the first row with that bootloader id; 0 when none.
uint16_t FindIdByBootloaderId(uint16_t bootloaderId);
/// The name of the row of a device id; null when none (also for 77 and 78, which have no row).
const char* GetName(uint16_t deviceId);
/// The bootloader id a device id expects with a firmware version; 0 for unknown ids.
uint16_t GetBootloaderId(uint16_t deviceId, uint16_t firmwareVersion);
/// 0x8000 for a device whose bootloader id (for that version) is one of the newer USB bootloaders'
/// (69, 71, 72, 73); 0x5000 for 77 and 78; else the row's; 0 for unknown ids.
uint32_t GetStartAddress(uint16_t deviceId, uint16_t firmwareVersion);
uint8_t GetModbusAddress(uint16_t deviceId);
uint16_t GetBlockSize(uint16_t deviceId);
uint8_t GetAddressUnit(uint16_t deviceId);
} // namespace DeviceTableGen1
