// Monitoring reads of coils (function 1) and discrete inputs (function 2): every bit goes to the
// value cache under a name of its own, so the monitoring screen shows it like a register value.

#include <vector>

#include "comm/BleOperations.h"
#include "comm/CCommunicationOperations.h"
#include "comm/CModBus.h"
#include "comm/CModBusBLE.h"
#include "comm/CModBusTCP.h"
#include "comm/OperationSupport.h"
#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"
#include "services/CLogController.h"

namespace CCommunicationController {
namespace {
using OperationSupport::LogText;
using OperationSupport::TMedium;

// The prefix is part of the cache key and keeps the two tables apart: channel 1 of slot 3 is
// COIL_3_1 as a coil and DISCRETE_INPUT_3_1 as a discrete input, so neither read overwrites the
// other.
const QString kCoilPrefix = QStringLiteral("COIL_");
const QString kDiscreteInputPrefix = QStringLiteral("DISCRETE_INPUT_");

// ReadBits and Settle both take the prefix from here, which makes a failed read clear exactly the
// names a good one would fill. Every function code other than kReadCoils gets the discrete input
// prefix.
QString PrefixOf(int function)
{
    return function == ModbusFrame::kReadCoils ? kCoilPrefix : kDiscreteInputPrefix;
}

/// Sends the one request and stores the bits: 0, 2 (TCP connection) or 4.
int ReadBits(TMedium medium, int function, int slave, int firstAddress, int count, TBitTarget target)
{
    // A count below one is refused before the TCP connection is tried. On the serial line the port
    // is already open by now, and ReadBitsRtu still closes it after this return.
    if (count < 1) {
        return kSingleReadError;
    }
    const ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    if (medium == TMedium::Tcp) {
        if (!OperationSupport::ConnectRunTcp()) {
            return kOpenCommError;
        }
        OperationSupport::PauseBeforeTcpRequest();
    }
    // Each element takes one byte of packed bits, although it is 16 bits wide, so the size is the
    // count divided by eight and rounded up: 8 bits need 1 element, 10 bits need (10 + 7) / 8 = 2.
    std::vector<int16_t> bytes(static_cast<size_t>((count + 7) / 8), 0);
    // Starts as a failure, so a medium that matches no case ends as kSingleReadError and stores
    // nothing.
    int result = 1;
    switch (medium) {
    case TMedium::Serial:
        result = GetModBus().Request(static_cast<uint16_t>(slave), static_cast<uint16_t>(function),
                                     static_cast<uint16_t>(firstAddress), static_cast<uint16_t>(count),
                                     bytes.data());
        break;
    case TMedium::Tcp:
        result = GetModBusTCP().Request(parameters.TcpProtocolType, bytes.data(),
                                        OperationSupport::PlainTag(firstAddress, function, slave, count));
        LogText(kTextClosed);
        break;
    case TMedium::Ble:
        result = GetModBusBLE().Request(static_cast<int16_t>(slave), static_cast<int16_t>(function),
                                        static_cast<int16_t>(firstAddress), static_cast<int16_t>(count),
                                        bytes.data());
        break;
    }
    // Nothing has been stored up to here, so a failed request leaves the cache to Settle.
    if (result != 0) {
        return kSingleReadError;
    }
    const QString prefix = PrefixOf(function);
    for (int i = 0; i < count; ++i) {
        // Bits are packed lowest first. With firstChannel 1, i = 9 takes bit 1 of bytes[1] and is
        // stored as channel 10.
        const int bit = (bytes[static_cast<size_t>(i / 8)] >> (i % 8)) & 1;
        CRegistersLogicController::SetReadValue(
            BitRegisterName(prefix, target.slotNumber, target.firstChannel + i), bit);
    }
    return kResultOk;
}

// Owns the serial port for one request: it opens the port, runs ReadBits and closes it again
// whatever the read gave. ReadBits does not open the port itself, though it does connect for TCP.
int ReadBitsRtu(int function, int firstAddress, int count, TBitTarget target)
{
    CLogController::LogSeparator();
    const ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    CModBus& modBus = GetModBus();
    const int opened = OperationSupport::OpenSerial(modBus, parameters);
    // Refused or unread settings have a result of their own, so the caller can tell a
    // configuration problem from a port that would not open.
    if (opened == CModBus::kSettingsRefused || opened == CModBus::kSettingsNotRead) {
        return kInvalidSerialParameters;
    }
    if (opened != CModBus::kOpenOk) {
        CLogController::Log(ResultName(kOpenCommError));
        return kOpenCommError;
    }
    const int result = ReadBits(TMedium::Serial, function, parameters.Address, firstAddress, count, target);
    // Closing comes before the result is looked at, so that a failed read does not leave the port
    // open.
    const int closed = modBus.Close();
    // A read error wins over a close error. When only the close fails, the bits are already in the
    // cache, but the result is not kResultOk and Settle takes them out again.
    if (result == kSingleReadError) {
        CLogController::Log(ResultName(kSingleReadError));
        return kSingleReadError;
    }
    if (closed != 0) {
        CLogController::Log(ResultName(kCloseCommError));
        return kCloseCommError;
    }
    return kResultOk;
}

// The connection is made inside ReadBits, so a refused connection and a failed request both come
// back through EndTcpRead.
int ReadBitsTcp(int function, int firstAddress, int count, TBitTarget target)
{
    CLogController::LogSeparator();
    const int slave = CConfigurationController::GetCommunicationParameters().Address;
    return OperationSupport::EndTcpRead(ReadBits(TMedium::Tcp, function, slave, firstAddress, count, target));
}

int ReadBitsBle(int function, int firstAddress, int count, TBitTarget target)
{
    CLogController::LogSeparator();
    const int slave = CConfigurationController::GetCommunicationParameters().Address;
    return OperationSupport::EndBleRead(ReadBits(TMedium::Ble, function, slave, firstAddress, count, target));
}

/// A failed read leaves no value under the names it would have filled: a lamp must not keep showing
/// a state the device no longer confirms.
int Settle(int result, int function, int count, TBitTarget target)
{
    if (result != kResultOk) {
        const QString prefix = PrefixOf(function);
        for (int i = 0; i < count; ++i) {
            CRegistersLogicController::SetReadValue(
                BitRegisterName(prefix, target.slotNumber, target.firstChannel + i),
                CRegistersLogicController::NoValue);
        }
    }
    return result;
}

// The public functions reach each medium through its Settled wrapper, because the plain readers
// return on error without clearing old values.
int ReadBitsRtuSettled(int function, int firstAddress, int count, TBitTarget target)
{
    return Settle(ReadBitsRtu(function, firstAddress, count, target), function, count, target);
}

int ReadBitsTcpSettled(int function, int firstAddress, int count, TBitTarget target)
{
    return Settle(ReadBitsTcp(function, firstAddress, count, target), function, count, target);
}

int ReadBitsBleSettled(int function, int firstAddress, int count, TBitTarget target)
{
    return Settle(ReadBitsBle(function, firstAddress, count, target), function, count, target);
}

// Picks the medium from the configured protocol, while the Rtu, Tcp and Ble variants below fix it
// themselves.
int Dispatch(int function, int firstAddress, int count, TBitTarget target)
{
    switch (GetProtocolType()) {
    case kProtocolSerial:
        return ReadBitsRtuSettled(function, firstAddress, count, target);
    case kProtocolTcp:
        return ReadBitsTcpSettled(function, firstAddress, count, target);
    case kProtocolBle:
        return ReadBitsBleSettled(function, firstAddress, count, target);
    default:
        // With an unknown protocol no request is sent, yet the old bits are cleared just as after
        // a failed read.
        return Settle(kInvalidSerialParameters, function, count, target);
    }
}
} // namespace

// Builds the cache key, so whoever looks a bit up needs the same prefix, slot and channel. The
// underscore keeps the numbers apart: slot 1 channel 12 gives 1_12 and slot 11 channel 2 gives
// 11_2, where both would otherwise read 112.
QString BitRegisterName(const QString& prefix, int slotNumber, int channel)
{
    return prefix + QString::number(slotNumber) + QLatin1Char('_') + QString::number(channel);
}

// The target says only where the bits are stored. Its slot number and first channel do not change
// the address that is requested.
int ReadCoils(int firstAddress, int count, TBitTarget target)
{
    return Dispatch(ModbusFrame::kReadCoils, firstAddress, count, target);
}

int ReadCoilsRtu(int firstAddress, int count, TBitTarget target)
{
    return ReadBitsRtuSettled(ModbusFrame::kReadCoils, firstAddress, count, target);
}

int ReadCoilsTcp(int firstAddress, int count, TBitTarget target)
{
    return ReadBitsTcpSettled(ModbusFrame::kReadCoils, firstAddress, count, target);
}

int ReadCoilsBle(int firstAddress, int count, TBitTarget target)
{
    return ReadBitsBleSettled(ModbusFrame::kReadCoils, firstAddress, count, target);
}

int ReadDiscreteInputs(int firstAddress, int count, TBitTarget target)
{
    return Dispatch(ModbusFrame::kReadDiscreteInputs, firstAddress, count, target);
}

int ReadDiscreteInputsRtu(int firstAddress, int count, TBitTarget target)
{
    return ReadBitsRtuSettled(ModbusFrame::kReadDiscreteInputs, firstAddress, count, target);
}

int ReadDiscreteInputsTcp(int firstAddress, int count, TBitTarget target)
{
    return ReadBitsTcpSettled(ModbusFrame::kReadDiscreteInputs, firstAddress, count, target);
}

int ReadDiscreteInputsBle(int firstAddress, int count, TBitTarget target)
{
    return ReadBitsBleSettled(ModbusFrame::kReadDiscreteInputs, firstAddress, count, target);
}
} // namespace CCommunicationController
