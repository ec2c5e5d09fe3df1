// Block reads of an expansion module's registers through the device that holds it: every request
// carries the module's three tunnel bytes after the slave address.

#include "comm/BleOperations.h"
#include "comm/BlockReader.h"
#include "comm/CCommunicationOperations.h"
#include "comm/CModBus.h"
#include "comm/CModBusBLE.h"
#include "comm/CModBusTCP.h"
#include "comm/CRegisterIndex.h"
#include "comm/OperationSupport.h"
#include "logic/CStatementEvaluation.h"
#include "model/CRegisterValueCache.h"
#include "model/Device.h"
#include "services/CConfigurationController.h"
#include "services/CLogController.h"

namespace CCommunicationController {
namespace {
using OperationSupport::IsEmpty;
using OperationSupport::kBroadcastSlave;
using OperationSupport::TMedium;

// Upper limits for one tunnelled block request. ReadEncapsulatedBlocks picks among them by medium,
// slave address and third tunnel byte.
constexpr int kSerialBlockSize = 50;
constexpr int kTcpBlockSize = 50;
constexpr int kTcpBroadcastBlockSize = 100;
constexpr int kBleTunnelBlockSize = 50;
constexpr int kBleBlockSize = 100;
// Goes to FindWindow for Bluetooth LE only; the other media pass 0xFFFF.
constexpr int kBleInitialLow = 5000;

// What the common reader has to know about a medium. Function and tunnel bytes are already bound
// inside the request, so the reader gives only start, count and buffer.
struct TEncapsulatedRead
{
    TMedium medium;
    int slave;
    // Kept beside the request because it also decides the block size over Bluetooth LE.
    int tunnel3;
    // The entry functions bind their own parameters by reference in this closure, so it may be
    // called only while the entry function is still running.
    BlockReader::TRequest request;
};

// Finds the window, reads it into the table and only then writes to the cache, register by
// register. A failed block therefore leaves every cached value as it was.
int ReadEncapsulatedBlocks(const TEncapsulatedRead& read, const TRegisterList& registerIds, int firstAddress,
                           int lastAddress)
{
    const Device device = CConfigurationController::GetCurrentDevice();
    const CRegisterIndex index(device);
    // The empty last argument means no filter is passed, unlike the plain block read, which holds
    // back the password register and, on the serial line, non-physical ones.
    BlockReader::TTable table =
        BlockReader::FindWindow(registerIds, index, firstAddress, lastAddress,
                                read.medium == TMedium::Ble ? kBleInitialLow : 0xFFFF, {});
    if (table.IsEmpty()) {
        // Registers were asked for, but none of them is in this device's description (or in the
        // block): nothing was read, so the caller must not take the old values for the module's.
        return IsEmpty(registerIds) ? kResultOk : kMultipleReadError;
    }
    int blockSize = kSerialBlockSize;
    if (read.medium == TMedium::Tcp) {
        blockSize = read.slave == kBroadcastSlave ? kTcpBroadcastBlockSize : kTcpBlockSize;
    } else if (read.medium == TMedium::Ble) {
        // Over Bluetooth LE a third tunnel byte of 0 allows 100 registers per request, any other
        // value 50.
        blockSize = read.tunnel3 != 0 ? kBleTunnelBlockSize : kBleBlockSize;
    }
    // No second request function is given, so only the caller's function code is ever used.
    const int result = BlockReader::ReadTable(read.medium, blockSize, read.request, {}, table);
    if (result != kResultOk) {
        return result;
    }
    for (const auto& id : std::as_const(*registerIds)) {
        const CRegisterIndex::TEntry* entry = index.Find(id->GetUniqueIdentifier());
        if (entry == nullptr) {
            continue;
        }
        // Only the serial line skips non-physical registers. On TCP and Bluetooth LE they are
        // stored too if the table holds their address.
        if (read.medium == TMedium::Serial && !entry->information->IsPhysical()) {
            continue;
        }
        const int address = entry->information->GetAddress();
        if (!table.Holds(address)) {
            continue; // outside the block: never read
        }
        const int32_t raw = table.At(address);
        const bool isSigned = CRegistersLogicController::IsSigned(*entry->reg);
        // Can be written directly, without collecting first, because no step after ReadTable
        // returns an error.
        CRegistersLogicController::SetReadValue(id->GetUniqueIdentifier(),
                                                OperationSupport::WidenWord(raw, isSigned));
    }
    return kResultOk;
}
} // namespace

// Unlike the plain list read, the caller chooses the Modbus function; neither the device's nor a
// register's read command is consulted.
int ReadRegisterBlockEncapsulated(const TRegisterList& registerIds, int firstAddress, int lastAddress,
                                  int tunnel1, int tunnel2, int tunnel3, int function)
{
    switch (GetProtocolType()) {
    case kProtocolSerial:
        return ReadRegisterBlockEncapsulatedRtu(registerIds, firstAddress, lastAddress, tunnel1, tunnel2,
                                                tunnel3, function);
    case kProtocolTcp:
        return ReadRegisterBlockEncapsulatedTcp(registerIds, firstAddress, lastAddress, tunnel1, tunnel2,
                                                tunnel3, function);
    case kProtocolBle:
        return ReadRegisterBlockEncapsulatedBle(registerIds, firstAddress, lastAddress, tunnel1, tunnel2,
                                                tunnel3, function);
    default:
        return kInvalidSerialParameters;
    }
}

// Settles the empty list before ReadOverSerial is called, so the port is not opened for nothing.
int ReadRegisterBlockEncapsulatedRtu(const TRegisterList& registerIds, int firstAddress, int lastAddress,
                                     int tunnel1, int tunnel2, int tunnel3, int function)
{
    if (IsEmpty(registerIds)) {
        OperationSupport::LogEmptyList();
        return kResultOk;
    }
    return OperationSupport::ReadOverSerial([&](CModBus& modBus, const ParametersCommunication& parameters) {
        const auto slave = static_cast<uint16_t>(parameters.Address);
        const TEncapsulatedRead read{
            TMedium::Serial, parameters.Address, tunnel3, [&](int start, int count, int16_t* words) {
                // Each tunnel value is cut to one byte, so callers must stay within 0 to 255: 256
                // would go out as 0.
                return modBus.RequestEncapsulated(
                    slave, static_cast<uint8_t>(tunnel1), static_cast<uint8_t>(tunnel2),
                    static_cast<uint8_t>(tunnel3), static_cast<uint16_t>(function),
                    static_cast<uint16_t>(start), static_cast<uint16_t>(count), words);
            }};
        return ReadEncapsulatedBlocks(read, registerIds, firstAddress, lastAddress);
    });
}

int ReadRegisterBlockEncapsulatedTcp(const TRegisterList& registerIds, int firstAddress, int lastAddress,
                                     int tunnel1, int tunnel2, int tunnel3, int function)
{
    if (!OperationSupport::BeginRead(registerIds)) {
        return kResultOk;
    }
    // On this thread's own connection: one another thread made is not used here.
    if (!OperationSupport::ConnectRunTcp()) {
        return kOpenCommError;
    }
    const ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    const int variant = parameters.TcpProtocolType;
    // The unit in the request comes from TcpUnit, while the read below keeps the configured
    // address, which is the one compared with the broadcast address when the block size is chosen.
    const int unit = OperationSupport::TcpUnit(parameters.Address);
    const TEncapsulatedRead read{
        TMedium::Tcp, parameters.Address, tunnel3, [&](int start, int count, int16_t* words) {
            return GetModBusTCP().Request(
                variant, words,
                OperationSupport::TunnelTag(start, function, unit, count, tunnel1, tunnel2, tunnel3));
        }};
    // Every result after the connection, including that of an empty window, passes through
    // EndTcpRead.
    return OperationSupport::EndTcpRead(ReadEncapsulatedBlocks(read, registerIds, firstAddress, lastAddress));
}

// Follows the same course as the other two media but makes no connection of its own; the request
// goes to the object GetModBusBLE returns at that moment.
int ReadRegisterBlockEncapsulatedBle(const TRegisterList& registerIds, int firstAddress, int lastAddress,
                                     int tunnel1, int tunnel2, int tunnel3, int function)
{
    CLogController::LogSeparator();
    // The null test protects the loop in ReadEncapsulatedBlocks, which dereferences the list. An
    // empty list goes on and comes back as kResultOk if its window is empty.
    if (!registerIds) {
        return kResultOk;
    }
    const ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    const auto slave = static_cast<int16_t>(parameters.Address);
    const TEncapsulatedRead read{TMedium::Ble, parameters.Address, tunnel3,
                                 [&](int start, int count, int16_t* words) {
                                     return GetModBusBLE().RequestEncapsulated(
                                         slave, static_cast<uint8_t>(tunnel1), static_cast<uint8_t>(tunnel2),
                                         static_cast<uint8_t>(tunnel3), static_cast<int16_t>(function),
                                         static_cast<int16_t>(start), static_cast<int16_t>(count), words);
                                 }};
    return OperationSupport::EndBleRead(ReadEncapsulatedBlocks(read, registerIds, firstAddress, lastAddress));
}
} // namespace CCommunicationController
