// Monitoring reads of coils (function 1) and discrete inputs (function 2): every bit goes to the
// value cache under a name of its own, so the monitoring screen shows it like a register value.

#include <vector>

#include <QtCore/QThread>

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

const QString kCoilPrefix = QStringLiteral("COIL_");
const QString kDiscreteInputPrefix = QStringLiteral("DISCRETE_INPUT_");

QString PrefixOf(int function)
{
    return function == ModbusFrame::kReadCoils ? kCoilPrefix : kDiscreteInputPrefix;
}

/// Sends the one request and stores the bits: 0, 2 (TCP connection) or 4.
int ReadBits(TMedium medium, int function, int slave, int firstAddress, int count)
{
    if (count < 1) {
        return kSingleReadError;
    }
    const ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    if (medium == TMedium::Tcp) {
        if (!OperationSupport::ConnectRunTcp()) {
            return kOpenCommError;
        }
        QThread::msleep(OperationSupport::kTcpRequestPauseMs);
    }
    std::vector<int16_t> bytes(static_cast<size_t>((count + 7) / 8), 0);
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
    if (result != 0) {
        return kSingleReadError;
    }
    const QString prefix = PrefixOf(function);
    for (int i = 0; i < count; ++i) {
        const int bit = (bytes[static_cast<size_t>(i / 8)] >> (i % 8)) & 1;
        CRegistersLogicController::SetReadValue(BitRegisterName(prefix, firstAddress, i), bit);
    }
    return kResultOk;
}

int ReadBitsRtu(int function, int firstAddress, int count)
{
    CLogController::LogSeparator();
    const ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    CModBus& modBus = GetModBus();
    const int opened = OperationSupport::OpenSerial(modBus, parameters);
    if (opened == CModBus::kSettingsRefused || opened == CModBus::kSettingsNotRead) {
        return kInvalidSerialParameters;
    }
    if (opened != CModBus::kOpenOk) {
        CLogController::Log(ResultName(kOpenCommError));
        return kOpenCommError;
    }
    const int result = ReadBits(TMedium::Serial, function, parameters.Address, firstAddress, count);
    const int closed = modBus.Close();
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

int ReadBitsTcp(int function, int firstAddress, int count)
{
    CLogController::LogSeparator();
    const int slave = CConfigurationController::GetCommunicationParameters().Address;
    return OperationSupport::EndTcpRead(ReadBits(TMedium::Tcp, function, slave, firstAddress, count));
}

int ReadBitsBle(int function, int firstAddress, int count)
{
    CLogController::LogSeparator();
    const int slave = CConfigurationController::GetCommunicationParameters().Address;
    return OperationSupport::EndBleRead(ReadBits(TMedium::Ble, function, slave, firstAddress, count));
}

int Dispatch(int function, int firstAddress, int count)
{
    switch (GetProtocolType()) {
    case kProtocolSerial:
        return ReadBitsRtu(function, firstAddress, count);
    case kProtocolTcp:
        return ReadBitsTcp(function, firstAddress, count);
    case kProtocolBle:
        return ReadBitsBle(function, firstAddress, count);
    default:
        return kInvalidSerialParameters;
    }
}
} // namespace

QString BitRegisterName(const QString& prefix, int firstAddress, int index)
{
    const int group = firstAddress >= 10 ? firstAddress / 10 : 0;
    const int offset = firstAddress >= 10 ? firstAddress % 10 : 0;
    return prefix + QString::number(group) + QLatin1Char('_') + QString::number(offset + index);
}

int ReadCoils(int firstAddress, int count) { return Dispatch(ModbusFrame::kReadCoils, firstAddress, count); }

int ReadCoilsRtu(int firstAddress, int count)
{
    return ReadBitsRtu(ModbusFrame::kReadCoils, firstAddress, count);
}

int ReadCoilsTcp(int firstAddress, int count)
{
    return ReadBitsTcp(ModbusFrame::kReadCoils, firstAddress, count);
}

int ReadCoilsBle(int firstAddress, int count)
{
    return ReadBitsBle(ModbusFrame::kReadCoils, firstAddress, count);
}

int ReadDiscreteInputs(int firstAddress, int count)
{
    return Dispatch(ModbusFrame::kReadDiscreteInputs, firstAddress, count);
}

int ReadDiscreteInputsRtu(int firstAddress, int count)
{
    return ReadBitsRtu(ModbusFrame::kReadDiscreteInputs, firstAddress, count);
}

int ReadDiscreteInputsTcp(int firstAddress, int count)
{
    return ReadBitsTcp(ModbusFrame::kReadDiscreteInputs, firstAddress, count);
}

int ReadDiscreteInputsBle(int firstAddress, int count)
{
    return ReadBitsBle(ModbusFrame::kReadDiscreteInputs, firstAddress, count);
}
} // namespace CCommunicationController
