/*
 * Answers lookups about device models: ids by name or bootloader id, and the bootloader id and
 * memory layout for a device. The answers come from a table built once, from exceptions that
 * depend on the firmware version, and from fixed pairs for the way back from bootloader id to
 * device. Ids 77 and 78 are looked up in the rows of 74 and 65 for whatever is not overridden.
 * Zero or null means that nothing was found.
 */
#include "firmware/gen1/DeviceTableGen1.h"

#include <algorithm>
#include <array>
#include <vector>

namespace DeviceTableGen1 {
namespace {
// Rows of the second generation that the first shares, in their order; the rest are its own.
constexpr size_t kSharedRows = 44;
constexpr uint16_t kHlxId = 74;
constexpr uint16_t kQ6110Id = 65;
constexpr uint16_t kHlxNewId = 77;
constexpr uint16_t kQ6110NewId = 78;
constexpr uint16_t kNewFirmware = 200;
constexpr uint32_t kNewFirmwareStart = 0x5000;

const std::vector<DeviceTableRow>& Table()
{
    // Built on the first call and unchanged afterwards, so the row pointers and spans handed out
    // stay valid.
    static const std::vector<DeviceTableRow> rows = [] {
        std::vector<DeviceTableRow> table;
        // The shared table must have at least 44 rows, as first() requires. Inserting or
        // reordering rows there before that point changes this table too.
        const std::span<const DeviceTableRow> shared = DeviceTable::Rows().first(kSharedRows);
        table.assign(shared.begin(), shared.end());
        for (DeviceTableRow& row : table) {
            if (row.deviceId == kQ6110Id) {
                // The trailing space keeps this name apart from "Q6110-HLX"; FindIdByName searches
                // with the same spelling.
                row.name = "Q6110 ";
            } else if (row.deviceId == kHlxId) {
                row.name = "Q6110-HLX";
            }
        }
        table.push_back({"Q530-Verdane", 1, 34, 560, 0x1C00, 48, 2});
        table.push_back({"Q540", 1, 1024, 545, 0x2000, 48, 2});
        table.push_back({"Q530", 1, 32, 6, 0x1C00, 48, 2});
        return table;
    }();
    return rows;
}

struct FixedPair
{
    uint16_t bootloaderId;
    uint16_t deviceId;
};
// Searched before the table. Bootloader id 69 is used by device 144 at version 107 and by device
// 150 below 108; this list settles it as 144.
constexpr std::array<FixedPair, 21> kFixedPairs = {{
    {4, 69},   {9, 69},     {8, 65},     {17, 65},    {24, 2},     {39, 2},    {32, 17},
    {40, 17},  {35, 68},    {52, 68},    {54, 74},    {69, 144},   {71, 144},  {72, 145},
    {73, 150}, {546, 1024}, {547, 1024}, {548, 1024}, {549, 1024}, {1024, 78}, {1025, 77},
}};

const DeviceTableRow* FindRow(uint16_t deviceId)
{
    // 77 and 78 are the newer firmware of rows that exist.
    if (deviceId == kHlxNewId) {
        deviceId = kHlxId;
    } else if (deviceId == kQ6110NewId) {
        deviceId = kQ6110Id;
    }
    for (const DeviceTableRow& row : Table()) {
        if (row.deviceId == deviceId) {
            return &row;
        }
    }
    return nullptr;
}

bool IsNewFirmwareId(uint16_t deviceId) { return deviceId == kHlxNewId || deviceId == kQ6110NewId; }
} // namespace

std::span<const DeviceTableRow> Rows() { return Table(); }

uint16_t FindIdByName(const QByteArray& text, uint16_t firmwareVersion)
{
    // From version 200 on, these two names stand for the new ids: "Q6110-HLX" gives 77 at 200, but
    // goes to the table at 199.
    if (firmwareVersion >= kNewFirmware) {
        if (DeviceTable::Contains(text, "Q6110-HLX")) {
            return kHlxNewId;
        }
        if (DeviceTable::Contains(text, "Q6110 ")) {
            return kQ6110NewId;
        }
    }
    return DeviceTable::FindIdByNameIn(Table(), text);
}

uint16_t FindIdByBootloaderId(uint16_t bootloaderId)
{
    for (const FixedPair& pair : kFixedPairs) {
        if (pair.bootloaderId == bootloaderId) {
            return pair.deviceId;
        }
    }
    for (const DeviceTableRow& row : Table()) {
        if (row.bootloaderId == bootloaderId) {
            return row.deviceId;
        }
    }
    return 0;
}

const char* GetName(uint16_t deviceId)
{
    // FindRow would return the older model's row and with it that model's name, so these ids are
    // stopped first.
    if (IsNewFirmwareId(deviceId)) {
        return nullptr;
    }
    const DeviceTableRow* row = FindRow(deviceId);
    return row != nullptr ? row->name : nullptr;
}

uint16_t GetBootloaderId(uint16_t deviceId, uint16_t v)
{
    switch (deviceId) {
    case kHlxNewId:
        return 1025;
    case kQ6110NewId:
        return 1024;
    case 2:
        return v >= 301 ? 39 : 24;
    case 17:
        return v >= 301 ? 40 : 32;
    case 65:
        return v >= 113 ? 17 : 8;
    case 68:
        return v >= 210 ? 52 : 35;
    case 69:
        return v >= 201 ? 9 : 4;
    case 112:
        return v >= 101 ? 21 : 3;
    case 144:
        return v == 107 ? 69 : (v >= 108 ? 71 : 64);
    case 145:
        return v >= 201 ? 72 : 65;
    case 150:
        return v >= 108 ? 73 : 69;
    case 1024:
        // Tested from the highest version down, so the order matters: 305 gives 546, 225 gives
        // 549, 215 gives 548 and 209 gives 545.
        if (v >= 310) {
            return 547;
        }
        if (v >= 300) {
            return 546;
        }
        if (v >= 220) {
            return 549;
        }
        return v >= 210 ? 548 : 545;
    default: {
        const DeviceTableRow* row = FindRow(deviceId);
        return row != nullptr ? row->bootloaderId : 0;
    }
    }
}

uint32_t GetStartAddress(uint16_t deviceId, uint16_t firmwareVersion)
{
    const uint16_t bootloaderId = GetBootloaderId(deviceId, firmwareVersion);
    // The bootloader decides before the row does: device 150 at version 107 has bootloader 69 and
    // gets the new USB address, while device 144 at 106 has 64 and keeps its row's address.
    if (bootloaderId == 69 || bootloaderId == 71 || bootloaderId == 72 || bootloaderId == 73) {
        return kNewUsbStartAddress;
    }
    if (IsNewFirmwareId(deviceId)) {
        return kNewFirmwareStart;
    }
    const DeviceTableRow* row = FindRow(deviceId);
    return row != nullptr ? row->startAddress : 0;
}

uint8_t GetModbusAddress(uint16_t deviceId)
{
    const DeviceTableRow* row = FindRow(deviceId);
    return row != nullptr ? row->modbusAddress : 0;
}

uint16_t GetBlockSize(uint16_t deviceId)
{
    const DeviceTableRow* row = FindRow(deviceId);
    return row != nullptr ? row->blockSize : 0;
}

uint8_t GetAddressUnit(uint16_t deviceId)
{
    // Checked before FindRow, whose row carries the older firmware's unit.
    if (IsNewFirmwareId(deviceId)) {
        return 1;
    }
    const DeviceTableRow* row = FindRow(deviceId);
    return row != nullptr ? row->addressUnit : 0;
}
} // namespace DeviceTableGen1
