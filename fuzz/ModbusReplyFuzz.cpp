// Feeds arbitrary bytes to the reply checks of the serial, RTU-over-TCP and Modbus TCP transports:
// they must never read outside the reply nor store more values than the request asked for.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "comm/ModbusFrame.h"

namespace {
constexpr int kFunctions[] = {1, 2, 3, 4, 5, 6, 16, 43, 70, 71, 72, 8};
constexpr int kGuard = 0x5A5A;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size < 3) {
        return 0;
    }
    const int function = kFunctions[bytes[0] % (sizeof(kFunctions) / sizeof(kFunctions[0]))];
    const uint16_t count = static_cast<uint16_t>(bytes[1] % 126);
    const int parser = bytes[2] % 5;
    const QByteArray reply(reinterpret_cast<const char*>(bytes + 3), static_cast<qsizetype>(size - 3));
    // One element past what the request may fill: it must keep its guard value.
    int16_t data[127];
    for (int16_t& value : data) {
        value = kGuard;
    }
    const int capacity = (function == 1 || function == 2) ? (count + 7) / 8 : count;
    TDeviceIdentificationList objects;
    switch (parser) {
    case 0:
        ModbusFrame::CheckRtuReply(bytes[3 % size], function, count, reply, data, &objects);
        break;
    case 1:
        ModbusFrame::CheckRtuReplyEncapsulated(bytes[3 % size], function, count, reply, data);
        break;
    case 2:
        ModbusFrame::CheckTcpReply(static_cast<uint16_t>(bytes[1] << 8), bytes[2 % size], function, count, false, reply, data,
                                   &objects);
        break;
    case 3:
        ModbusFrame::CheckTcpReply(0, bytes[2 % size], function, count, true, reply, data, &objects);
        break;
    default:
        ModbusFrame::RtuReplyLength(reply, function, (bytes[1] & 1) != 0);
        break;
    }
    if (data[capacity] != kGuard) {
        std::abort();
    }
    for (int i = 0; i < 4; ++i) {
        ModbusFrame::IdentificationObjectText(objects, i);
    }
    return 0;
}
