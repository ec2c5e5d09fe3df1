/*
 * Answers lookups between model name, device id and bootloader id by walking two constant arrays
 * in order. Order therefore decides ties: the first suitable row wins, and the fixed pairs are
 * asked before the rows. Id lookups return 0 for no match, which no row uses as a device id.
 * Nothing is written after start-up, and returned rows and names point into static data that stays
 * valid for the whole run.
 */
#include "firmware/DeviceTable.h"

#include <array>
#include <cstring>

namespace DeviceTable {
namespace {
// Device ids are unique here, but bootloader ids 19, 128 and 512 are shared by two rows each.
// Moving such a row changes what FindIdByBootloaderId returns without a name hint.
constexpr std::array<DeviceTableRow, 53> kRows = {{
    {"Dovrak-USB-S", 10, 146, 66, 0x2000, 32, 1},
    {"Dovrak-USB-RTD", 10, 147, 67, 0x2000, 32, 1},
    {"Pirrow-USB", 7, 128, 7, 0x2000, 32, 1},
    {"Dovrak-USB", 10, 144, 64, 0x2000, 32, 1},
    {"Marlox-VA", 7, 112, 3, 0x1C00, 48, 2},
    {"Pirrow Stick", 7, 129, 33, 0x2000, 32, 1},
    {"Q7120", 1, 1, 19, 0x1C00, 48, 2},
    {"Q385D", 1, 6, 20, 0x1C00, 48, 2},
    {"Q7150", 1, 48, 16, 0x1C00, 48, 2},
    {"Q920", 1, 5, 25, 0x1C00, 48, 2},
    {"Q8100", 1, 2, 24, 0x1C00, 48, 2},
    {"Q8600", 1, 17, 32, 0x1C00, 48, 2},
    {"Q7310-NTS", 1, 85, 49, 0x1C00, 48, 2},
    {"Q7310TOT", 1, 70, 5, 0x1C00, 48, 2},
    {"Q7310", 1, 69, 4, 0x1C00, 48, 2},
    {"Q6110", 1, 65, 8, 0x1C00, 48, 2},
    {"R4417", 1, 63, 23, 0x1C00, 48, 2},
    {"R4418", 1, 64, 18, 0x1C00, 48, 2},
    {"Q517", 1, 37, 22, 0x1C00, 48, 2},
    {"Dovrin-USB", 10, 145, 65, 0x2000, 32, 1},
    {"Q7120HC", 1, 18, 19, 0x1C00, 48, 2},
    {"Q6220Fennwick", 1, 73, 37, 0x1C00, 48, 2},
    {"Q6220T", 1, 72, 36, 0x1C00, 48, 2},
    {"Q6220i", 1, 68, 35, 0x1C00, 48, 2},
    {"Q6220X1-RR", 1, 83, 41, 0x1C00, 48, 2},
    {"Q6220X2", 1, 86, 50, 0x1C00, 48, 2},
    {"Q6220", 1, 66, 34, 0x1C00, 48, 2},
    {"V720", 1, 84, 48, 0x1C00, 48, 2},
    {"Quendal-BLE", 1, 512, 80, 0x1C00, 240, 1},
    {"Quendal-3G", 1, 544, 128, 0x1C00, 240, 1},
    {"Quendal-WiFi", 1, 577, 289, 0x1C00, 224, 1},
    {"Humvar Climate", 1, 176, 272, 0x1C00, 48, 2},
    {"Tavik Climate", 1, 177, 273, 0x1C00, 48, 2},
    {"Humvar-Air", 246, 100, 352, 0x1C00, 192, 1},
    {"USB Serial Port", 246, 99, 336, 0x1C00, 192, 1},
    {"VKR-00", 10, 150, 69, 0x2000, 32, 1},
    {"QP392", 1, 179, 384, 0x1C00, 48, 2},
    {"Marlox Connect", 1, 768, 400, 0x1C00, 240, 1},
    {"Q6250", 1, 208, 368, 0x1C00, 48, 2},
    {"Q8160", 1, 209, 369, 0x1D10, 48, 2},
    {"Harlan Lab", 1, 74, 54, 0x1C00, 48, 2},
    {"Marlox Plexor", 1, 769, 401, 0x1C00, 240, 1},
    {"Ostave", 1, 560, 128, 0x1C00, 240, 1},
    {"Quendal-USB", 1, 528, 112, 0x1C00, 240, 1},
    {"Q40M12-AR", 1, 97, 512, 0x2000, 240, 1},
    {"Q40M12", 1, 96, 512, 0x2000, 240, 1},
    {"Ormand Walvin Lite", 1, 256, 784, 0x1C00, 192, 1},
    {"Quendal-LTE", 1, 608, 144, 0x1C00, 224, 1},
    {"OstaveBox-LTE", 1, 609, 145, 0x1C00, 224, 1},
    {"HumvarAir+", 1, 624, 96, 0x1C00, 192, 1},
    {"Zelbrook Air+", 1, 640, 101, 0x1C00, 192, 1},
    {"Wi-Fi Pro", 1, 579, 291, 0x1C00, 224, 1},
    {"Ethernet Pro", 1, 580, 292, 0x1C00, 224, 1},
}};

/// Bootloader ids of older bootloader versions that no row carries.
struct FixedPair
{
    uint16_t bootloaderId;
    uint16_t deviceId;
};
// Ids 4, 8, 24, 32 and 35 give the same device as the row that has them; the other five appear in
// no row. Bootloader 9, for example, leads to device 69, the Q7310.
constexpr std::array<FixedPair, 10> kFixedPairs = {{
    {4, 69},
    {9, 69},
    {8, 65},
    {17, 65},
    {24, 2},
    {39, 2},
    {32, 17},
    {40, 17},
    {35, 68},
    {52, 68},
}};
} // namespace

std::span<const DeviceTableRow> Rows() { return kRows; }

bool Contains(const QByteArray& text, const QByteArray& part)
{
    // Without this test an empty part would count as found in any text.
    if (text.isEmpty() || part.isEmpty()) {
        return false;
    }
    return text.contains(part);
}

uint16_t FindIdByNameIn(std::span<const DeviceTableRow> rows, const QByteArray& text)
{
    for (const DeviceTableRow& row : rows) {
        // An exact name would win the second pass too, since no longer name fits into the text;
        // this pass just settles it early.
        if (!text.isEmpty() && text == row.name) {
            return row.deviceId;
        }
    }
    const DeviceTableRow* best = nullptr;
    size_t bestLength = 0;
    for (const DeviceTableRow& row : rows) {
        const size_t length = std::strlen(row.name);
        // The strict comparison keeps the earlier row on equal length. For "Q7120HC v2", "Q7120"
        // is taken first with length 5, then replaced by "Q7120HC" with length 7.
        if (length > bestLength && Contains(text, QByteArray(row.name))) {
            best = &row;
            bestLength = length;
        }
    }
    return best != nullptr ? best->deviceId : 0;
}

uint16_t FindIdByName(const QByteArray& text) { return FindIdByNameIn(kRows, text); }

uint16_t FindIdByBootloaderId(uint16_t bootloaderId, const QByteArray& nameHint)
{
    for (const FixedPair& pair : kFixedPairs) {
        if (pair.bootloaderId == bootloaderId) {
            return pair.deviceId;
        }
    }
    const DeviceTableRow* first = nullptr;
    for (const DeviceTableRow& row : kRows) {
        if (row.bootloaderId != bootloaderId) {
            continue;
        }
        // The hint must equal the name; containing it is not enough. Bootloader 19 with the hint
        // "Q7120HC" gives 18, while no hint or an unknown one gives 1, the earlier row Q7120.
        if (!nameHint.isEmpty() && nameHint == row.name) {
            return row.deviceId;
        }
        if (first == nullptr) {
            first = &row;
        }
    }
    return first != nullptr ? first->deviceId : 0;
}

const DeviceTableRow* FindRow(uint16_t deviceId)
{
    for (const DeviceTableRow& row : kRows) {
        if (row.deviceId == deviceId) {
            return &row;
        }
    }
    return nullptr;
}

const char* GetName(uint16_t deviceId)
{
    const DeviceTableRow* row = FindRow(deviceId);
    return row != nullptr ? row->name : nullptr;
}
} // namespace DeviceTable
