/*
 * Picks the function code in two steps: the protocol type of the current connection chooses a
 * branch, then the rack or the device's Modbus RTU entry decides. A rack matters on the serial
 * line alone; without one, the serial line falls back to the TCP choice. There the entry's own
 * command goes before the constants, which stand in when the device has no such entry. The
 * protocol type is fetched at each call, so a code kept from earlier may not suit a new
 * connection.
 */
#include "logic/CCommandSelection.h"

#include <memory>

#include "model/Device.h"
#include "services/CConfigurationController.h"

namespace CCommunicationController {
namespace {
constexpr int kReadHoldingRegisters = 3;
constexpr int kWriteSingleRegister = 6;
constexpr int kWriteMultipleRegisters = 16;
// The maker's codes, framed like 3 and 16; rack devices and Bluetooth LE links expect them.
constexpr int kMakerRead = 70;
constexpr int kMakerWrite = 72;

/// Only the first Modbus RTU entry counts; its values are taken as they are, 0 included.
std::shared_ptr<ModbusRTUParameters> ModbusEntry(const Device& device)
{
    const SharedList<ProtocolParameters> protocols = device.GetCommunication().GetSupportedProtocols();
    if (protocols) {
        for (const std::shared_ptr<ProtocolParameters>& entry : std::as_const(*protocols)) {
            // A null entry fails the cast just as one of another protocol does, so the search
            // moves on.
            if (auto modbus = std::dynamic_pointer_cast<ModbusRTUParameters>(entry)) {
                return modbus;
            }
        }
    }
    return nullptr;
}
} // namespace

bool AllowsMultipleRead(const Device& device)
{
    const auto entry = ModbusEntry(device);
    // Without a Modbus RTU entry the answer is false, here and in AllowsMultipleWrite.
    return entry && entry->GetAllowsMultipleRead();
}

bool AllowsMultipleWrite(const Device& device)
{
    const auto entry = ModbusEntry(device);
    return entry && entry->GetAllowsMultipleWrite();
}

int GetReadCommand(const Device& device)
{
    switch (CConfigurationController::GetCommunicationParameters().ProtocolType) {
    case 0:
        return GetReadCommandRtu(device);
    case 1:
        return GetReadCommandTcp(device);
    case 2:
        return GetReadCommandBle();
    default:
        // An unknown protocol type does not consult the device: the result is 3 even when its
        // entry names another read command.
        return kReadHoldingRegisters;
    }
}

int GetReadCommandRtu(const Device& device)
{
    if (device.HasRack()) {
        return kMakerRead;
    }
    return GetReadCommandTcp(device);
}

int GetReadCommandTcp(const Device& device)
{
    const auto entry = ModbusEntry(device);
    return entry ? entry->GetDefaultReadCommand() : kReadHoldingRegisters;
}

int GetReadCommandBle() { return kMakerRead; }

int GetWriteCommand(const Device& device)
{
    switch (CConfigurationController::GetCommunicationParameters().ProtocolType) {
    case 0:
        return GetWriteCommandRtu(device);
    case 1:
        return GetWriteCommandTcp(device);
    case 2:
        return GetWriteCommandBle(device);
    default:
        return kWriteSingleRegister;
    }
}

int GetWriteCommandRtu(const Device& device)
{
    if (device.HasRack()) {
        return kMakerWrite;
    }
    return GetWriteCommandTcp(device);
}

int GetWriteCommandTcp(const Device& device)
{
    const auto entry = ModbusEntry(device);
    return entry ? entry->GetDefaultWriteCommand() : kWriteSingleRegister;
}

int GetWriteCommandBle(const Device&) { return kMakerWrite; }

// Looks at neither the medium nor the rack: a rack device on the serial line gets 72 from
// GetWriteCommand, but its entry's block command, or 16, from here.
int GetMultipleWriteCommand(const Device& device)
{
    const auto entry = ModbusEntry(device);
    return entry ? entry->GetDefaultMultipleWriteCommand() : kWriteMultipleRegisters;
}
} // namespace CCommunicationController
