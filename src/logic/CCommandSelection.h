// The Modbus function codes and the single-or-block mode that reads and writes use, chosen from the
// device description, the medium of the current connection and the rack. Pure queries, any thread.
#pragma once

#include <cstdint>

class Device;

namespace CCommunicationController {
bool AllowsMultipleRead(const Device& device);
bool AllowsMultipleWrite(const Device& device);
/// By the current connection's protocol type: 0 serial line, 1 TCP, 2 Bluetooth LE, anything else 3.
int GetReadCommand(const Device& device);
int GetReadCommandRtu(const Device& device);
int GetReadCommandTcp(const Device& device);
int GetReadCommandBle();
/// By the current connection's protocol type; anything else than 0, 1, 2 gives 6.
int GetWriteCommand(const Device& device);
int GetWriteCommandRtu(const Device& device);
int GetWriteCommandTcp(const Device& device);
int GetWriteCommandBle(const Device& device);
int GetMultipleWriteCommand(const Device& device);
} // namespace CCommunicationController
