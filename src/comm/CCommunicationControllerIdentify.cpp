// Identification (function 43) and the single-register reads with the maker's read function 70.

#include <QtCore/QThread>

#include "comm/BleOperations.h"
#include "comm/CCommunicationOperations.h"
#include "comm/CModBus.h"
#include "comm/CModBusBLE.h"
#include "comm/CModBusTCP.h"
#include "comm/OperationSupport.h"
#include "model/Device.h"
#include "services/CConfigurationController.h"
#include "services/CUtil.h"

namespace CCommunicationController {
namespace {
constexpr int kSettleAfterCloseMs = 100; // a port closed just before is given time to be released
constexpr int kVariantRegisterAddress = 14;
constexpr int kOverTcpUnit = 254;

// Works with any transport that offers GetIdentificationObject and GetIdentificationList, and
// reads what its last identification request left there. The caller must have made that request
// first. Name is not set, so it keeps its earlier value.
template <typename TTransport>
void FillIdentification(const TTransport& transport, TInfoIndentification* info)
{
    info->ProductCode = static_cast<int16_t>(CUtil::GetNumber(transport.GetIdentificationObject(1)));
    info->DeviceType = static_cast<int16_t>(CUtil::GetNumber(transport.GetIdentificationObject(3)));
    // Zero counts as no device type, and the type is then derived from the product code, which
    // must therefore be set first.
    if (info->DeviceType == 0) {
        info->DeviceType =
            static_cast<int16_t>(CUtil::MapDeviceTypeCode(static_cast<uint16_t>(info->ProductCode)));
    }
    info->Vendor = transport.GetIdentificationObject(0);
    info->FirmwareNumber = static_cast<uint16_t>(CUtil::GetNumber(transport.GetIdentificationObject(2)));
    // The product code as sent: its number alone does not tell a bootloader from the application.
    const auto& objects = transport.GetIdentificationList();
    // The size test covers a reply that holds only the first object. Upper-casing makes the match
    // ignore case, and the flag is written either way, so an old true does not remain.
    info->InBootloader = objects.size() > 1 && objects.at(1).Value.toUpper().contains("BOOTLOADER");
}

// Gives 1 on success and 0 on failure, the reverse of the transport's Request and Close, where 0
// is success. value is written only on success and must not be null.
int ReadOneRtu(int address, int16_t* value)
{
    const ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    CModBus& modBus = GetModBus();
    if (OperationSupport::OpenSerial(modBus, parameters) != CModBus::kOpenOk) {
        return 0;
    }
    int16_t word = 0;
    const int request = modBus.Request(static_cast<uint16_t>(parameters.Address), ModbusFrame::kMakerRead,
                                       static_cast<uint16_t>(address), 1, &word);
    // Closed before either result is looked at, so that a failed request does not leave the port
    // open; a failed close also discards the word.
    const int closed = modBus.Close();
    if (request != 0 || closed != 0) {
        return 0;
    }
    *value = word;
    return 1;
}

// Returns 1 or 0 like ReadOneRtu, but leaves the connection open afterwards; CloseTcp ends it.
int ReadOneTcp(int address, int unit, int16_t* value)
{
    const ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    CModBusTCP& modBusTcp = GetModBusTCP();
    if (OperationSupport::ConnectTcp(modBusTcp, parameters) != CModBusTCP::kConnectOk) {
        return 0;
    }
    int16_t word = 0;
    const T_tag tag = OperationSupport::PlainTag(address, ModbusFrame::kMakerRead, unit, 1);
    if (modBusTcp.Request(parameters.TcpProtocolType, &word, tag) != 0) {
        return 0;
    }
    *value = word;
    return 1;
}
} // namespace

int IdentifyDevice(TInfoIndentification* info)
{
    switch (GetProtocolType()) {
    case kProtocolSerial:
        return IdentifyDeviceRtu(info);
    case kProtocolTcp:
        return IdentifyDeviceTcp(info);
    case kProtocolBle:
        return IdentifyDeviceBle(info);
    default:
        return kInvalidSerialParameters;
    }
}

// Opens the port, asks for the identification and calls Close again on each path. With info null
// the exchange still runs and only its result code is of use.
int IdentifyDeviceRtu(TInfoIndentification* info)
{
    const ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    CModBus& modBus = GetModBus();
    modBus.Close();
    QThread::msleep(kSettleAfterCloseMs);
    if (OperationSupport::OpenSerial(modBus, parameters) != CModBus::kOpenOk) {
        modBus.Close();
        return kOpenCommError;
    }
    // No words are asked for, hence count 0 and no buffer; the answer is read from the transport's
    // identification list.
    if (modBus.Request(static_cast<uint16_t>(parameters.Address), ModbusFrame::kDeviceIdentification, 1, 0,
                       nullptr) != 0) {
        modBus.Close();
        return kSingleReadError;
    }
    if (modBus.GetIdentificationList().isEmpty()) {
        modBus.Close();
        return kInvalidSerialParameters;
    }
    // Filled in a copy, so that info stays untouched if the close fails. Starting from the
    // caller's record keeps the fields that FillIdentification does not set.
    TInfoIndentification filled = info != nullptr ? *info : TInfoIndentification{};
    FillIdentification(modBus, &filled);
    if (modBus.Close() != 0) {
        return kCloseCommError;
    }
    if (info != nullptr) {
        *info = filled;
    }
    return kResultOk;
}

int IdentifyDeviceTcp(TInfoIndentification* info)
{
    const ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    CModBusTCP& modBusTcp = GetModBusTCP();
    if (const int connected = OperationSupport::ConnectTcp(modBusTcp, parameters);
        connected != CModBusTCP::kConnectOk) {
        // A time-out keeps its own code; other connection failures become kOpenCommError.
        return connected == CModBusTCP::kConnectTimedOut ? kConnectTimedOut : kOpenCommError;
    }
    const T_tag tag =
        OperationSupport::PlainTag(1, ModbusFrame::kDeviceIdentification, parameters.Address, 0);
    if (modBusTcp.Request(parameters.TcpProtocolType, nullptr, tag) != 0) {
        return kIdentifyTcpRequestFailed;
    }
    if (modBusTcp.GetIdentificationList().isEmpty()) {
        return kInvalidSerialParameters;
    }
    // Written directly, without the copy the serial path uses, as no later step can turn the
    // result into an error.
    if (info != nullptr) {
        FillIdentification(modBusTcp, info);
    }
    return kResultOk;
}

// Asks unit 1, whatever address is configured, and leaves the answer in the transport for
// FillBleIdentification.
bool ProbeBleIdentification()
{
    return GetModBusBLE().Request(1, ModbusFrame::kDeviceIdentification, 1, 0, nullptr) == kBleOk;
}

// Call it after ProbeBleIdentification has succeeded, as it reads that request's answer.
// ProductCode and InBootloader keep their earlier values, and a device type of 0 is not replaced.
void FillBleIdentification(TInfoIndentification* info)
{
    if (info == nullptr) {
        return;
    }
    const CModBusBLE& modBusBle = GetModBusBLE();
    info->Vendor = modBusBle.GetIdentificationObject(0);
    info->DeviceType = static_cast<int16_t>(CUtil::GetNumber(modBusBle.GetIdentificationObject(3)));
    info->FirmwareNumber = static_cast<uint16_t>(CUtil::GetNumber(modBusBle.GetIdentificationObject(2)));
    info->Name = modBusBle.GetDeviceName();
}

// The result is kResultOk even without an answer; a failed probe shows only in info staying as it
// was.
int IdentifyDeviceBle(TInfoIndentification* info)
{
    if (ProbeBleIdentification()) {
        FillBleIdentification(info);
    }
    return kResultOk;
}

int ReadVariantRegister(int16_t* value)
{
    switch (GetProtocolType()) {
    case kProtocolSerial:
        return ReadVariantRegisterRtu(value);
    case kProtocolTcp:
        return ReadVariantRegisterTcp(value);
    default:
        return 1;
    }
}

int ReadVariantRegisterRtu(int16_t* value) { return ReadOneRtu(kVariantRegisterAddress, value); }

int ReadVariantRegisterTcp(int16_t* value)
{
    return ReadOneTcp(kVariantRegisterAddress, CConfigurationController::GetCommunicationParameters().Address,
                      value);
}

int ReadPasswordRegister(int16_t* value)
{
    switch (GetProtocolType()) {
    case kProtocolSerial:
        return ReadPasswordRegisterRtu(value);
    case kProtocolTcp:
        return ReadPasswordRegisterTcp(value);
    case kProtocolBle:
        return ReadPasswordRegisterBle(value);
    default:
        return 1;
    }
}

int ReadPasswordRegisterRtu(int16_t* value)
{
    return ReadOneRtu(CConfigurationController::GetCurrentDevice().GetProtectionRegisterAddress(), value);
}

int ReadPasswordRegisterTcp(int16_t* value)
{
    return ReadOneTcp(CConfigurationController::GetCurrentDevice().GetProtectionRegisterAddress(),
                      CConfigurationController::GetCommunicationParameters().Address, value);
}

// Makes no call to open or close the link, unlike the serial read. The cast to int16_t keeps the
// 16 bits, so address 40000 is passed as -25536. value is written only on success.
int ReadPasswordRegisterBle(int16_t* value)
{
    const ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    const uint16_t address = CConfigurationController::GetCurrentDevice().GetProtectionRegisterAddress();
    int16_t word = 0;
    if (GetModBusBLE().Request(static_cast<int16_t>(parameters.Address), ModbusFrame::kMakerRead,
                               static_cast<int16_t>(address), 1, &word) != kBleOk) {
        return 0;
    }
    *value = word;
    return 1;
}

// Uses the fixed unit kOverTcpUnit in place of the configured address. Results are those of
// ReadOneTcp: 1 with value set, or 0.
int ReadRegisterOverTcp(int16_t* value, int address) { return ReadOneTcp(address, kOverTcpUnit, value); }
} // namespace CCommunicationController
