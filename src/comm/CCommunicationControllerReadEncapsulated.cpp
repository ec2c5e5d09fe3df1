// Block reads of an expansion module's registers through the device that holds it: every request
// carries the module's three tunnel bytes after the slave address.

#include <functional>
#include <vector>

#include <QtCore/QThread>

#include "comm/BleOperations.h"
#include "comm/CCommunicationOperations.h"
#include "comm/CModBus.h"
#include "comm/CModBusBLE.h"
#include "comm/CModBusTCP.h"
#include "comm/CRegisterIndex.h"
#include "comm/OperationSupport.h"
#include "logic/CRegisterValueCache.h"
#include "logic/CStatementEvaluation.h"
#include "model/Device.h"
#include "services/CConfigurationController.h"
#include "services/CLogController.h"

namespace CCommunicationController {
namespace {
using OperationSupport::LogText;

enum class TMedium
{
    Serial,
    Tcp,
    Ble
};

constexpr int kSerialBlockSize = 50;
constexpr int kTcpBlockSize = 50;
constexpr int kTcpBroadcastBlockSize = 100;
constexpr int kBleTunnelBlockSize = 50;
constexpr int kBleBlockSize = 100;
constexpr int kBroadcastSlave = 255;
constexpr int kTcpBroadcastUnit = 254;
constexpr int kBleInitialLow = 5000;
constexpr int kTcpRequestPauseMs = 5;
constexpr int kSerialRepeatPauseMs = 10;

/// start, count, words; 0 on success.
using TRequest = std::function<int(int start, int count, int16_t* words)>;

struct TEncapsulatedRead
{
    TMedium medium;
    int slave;
    int tunnel3;
    TRequest request;
};

int ReadEncapsulatedBlocks(const TEncapsulatedRead& read, const TRegisterList& registerIds, int firstAddress,
                           int lastAddress)
{
    const Device device = CConfigurationController::GetCurrentDevice();
    const CRegisterIndex index(device);
    int low = read.medium == TMedium::Ble ? kBleInitialLow : 0xFFFF;
    int high = 0;
    for (const auto& id : std::as_const(*registerIds)) {
        const CRegisterIndex::TEntry* entry = index.Find(id->GetUniqueIdentifier());
        if (entry == nullptr) {
            continue;
        }
        const int address = entry->information->GetAddress();
        if (address < low && address >= firstAddress) {
            low = address;
        }
        if (address > high && address <= lastAddress) {
            high = address;
        }
    }
    if (high - low + 1 <= 0) {
        return kResultOk;
    }
    if (read.medium == TMedium::Tcp) {
        if (OperationSupport::ConnectTcp(GetModBusTCP(),
                                         CConfigurationController::GetCommunicationParameters()) !=
            CModBusTCP::kConnectOk) {
            return kOpenCommError;
        }
        LogText(kTextPortOpened);
    }
    int blockSize = kSerialBlockSize;
    if (read.medium == TMedium::Tcp) {
        blockSize = read.slave == kBroadcastSlave ? kTcpBroadcastBlockSize : kTcpBlockSize;
    } else if (read.medium == TMedium::Ble) {
        blockSize = read.tunnel3 != 0 ? kBleTunnelBlockSize : kBleBlockSize;
    }
    std::vector<int32_t> table(static_cast<size_t>(high - low + 1), 0);
    std::vector<int16_t> words(static_cast<size_t>(blockSize), 0);
    for (int start = low; start <= high;) {
        const int count = std::min(high - start + 1, blockSize);
        if (read.medium == TMedium::Tcp) {
            QThread::msleep(kTcpRequestPauseMs);
            CLogController::Log(QStringLiteral("Reading block: %1 - %2").arg(start).arg(start + count));
        }
        int result = read.request(start, count, words.data());
        if (result != 0 && read.medium == TMedium::Serial) {
            QThread::msleep(kSerialRepeatPauseMs);
            result = read.request(start, count, words.data());
        }
        if (result != 0) {
            if (read.medium == TMedium::Tcp) {
                LogText(kTextClosed);
            }
            return kMultipleReadError;
        }
        for (int i = 0; i < count; ++i) {
            const int entry = start - low + i;
            table[static_cast<size_t>(entry)] = words[static_cast<size_t>(i)];
        }
        start += count;
    }
    if (read.medium == TMedium::Tcp) {
        LogText(kTextClosed);
    }
    for (const auto& id : std::as_const(*registerIds)) {
        const CRegisterIndex::TEntry* entry = index.Find(id->GetUniqueIdentifier());
        if (entry == nullptr) {
            continue;
        }
        if (read.medium == TMedium::Serial && !entry->information->IsPhysical()) {
            continue;
        }
        const int address = entry->information->GetAddress();
        if (address < low || address > high) {
            continue; // outside the block: never read
        }
        const int32_t raw = table[static_cast<size_t>(address - low)];
        const bool isSigned =
            read.medium != TMedium::Serial || CRegistersLogicController::IsSigned(*entry->reg);
        CRegistersLogicController::SetReadValue(id->GetUniqueIdentifier(),
                                                OperationSupport::WidenWord(raw, isSigned));
    }
    return kResultOk;
}

bool IsEmpty(const TRegisterList& registerIds) { return !registerIds || registerIds->isEmpty(); }
} // namespace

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

int ReadRegisterBlockEncapsulatedRtu(const TRegisterList& registerIds, int firstAddress, int lastAddress,
                                     int tunnel1, int tunnel2, int tunnel3, int function)
{
    if (IsEmpty(registerIds)) {
        LogText(kTextEmptyList);
        LogText(kTextEmptyListEnd);
        return kResultOk;
    }
    const ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    CModBus& modBus = GetModBus();
    if (OperationSupport::OpenSerial(modBus, parameters) != CModBus::kOpenOk) {
        CLogController::Log(ResultName(kOpenCommError));
        return kOpenCommError;
    }
    const auto slave = static_cast<uint16_t>(parameters.Address);
    const TEncapsulatedRead read{
        TMedium::Serial, parameters.Address, tunnel3, [&](int start, int count, int16_t* words) {
            return modBus.RequestEncapsulated(slave, static_cast<uint8_t>(tunnel1),
                                              static_cast<uint8_t>(tunnel2), static_cast<uint8_t>(tunnel3),
                                              static_cast<uint16_t>(function), static_cast<uint16_t>(start),
                                              static_cast<uint16_t>(count), words);
        }};
    const int result = ReadEncapsulatedBlocks(read, registerIds, firstAddress, lastAddress);
    const int closed = modBus.Close();
    if (result == kMultipleReadError) {
        CLogController::Log(ResultName(kMultipleReadError));
        return kMultipleReadError;
    }
    if (closed != 0) {
        CLogController::Log(ResultName(kCloseCommError));
        return kCloseCommError;
    }
    return kResultOk;
}

int ReadRegisterBlockEncapsulatedTcp(const TRegisterList& registerIds, int firstAddress, int lastAddress,
                                     int tunnel1, int tunnel2, int tunnel3, int function)
{
    CLogController::LogSeparator();
    if (IsEmpty(registerIds)) {
        LogText(kTextEmptyList);
        LogText(kTextEmptyListEnd);
        return kResultOk;
    }
    const ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    const int variant = parameters.TcpProtocolType;
    const int unit = parameters.Address == kBroadcastSlave ? kTcpBroadcastUnit : parameters.Address;
    const TEncapsulatedRead read{
        TMedium::Tcp, parameters.Address, tunnel3, [&](int start, int count, int16_t* words) {
            return GetModBusTCP().Request(
                variant, words,
                OperationSupport::TunnelTag(start, function, unit, count, tunnel1, tunnel2, tunnel3));
        }};
    if (ReadEncapsulatedBlocks(read, registerIds, firstAddress, lastAddress) != kResultOk) {
        return kSingleReadError;
    }
    LogText(kTextReadDone);
    return kResultOk;
}

int ReadRegisterBlockEncapsulatedBle(const TRegisterList& registerIds, int firstAddress, int lastAddress,
                                     int tunnel1, int tunnel2, int tunnel3, int function)
{
    CLogController::LogSeparator();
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
    if (ReadEncapsulatedBlocks(read, registerIds, firstAddress, lastAddress) == kMultipleReadError) {
        CLogController::Log(ResultName(kMultipleReadError) + QLatin1Char(':'));
        return kMultipleReadError;
    }
    return kResultOk;
}
} // namespace CCommunicationController
