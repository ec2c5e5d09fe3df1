/*
 * Holds the state the communication operations share and picks the transport for them. The serial
 * and TCP transports are function-local statics, built on first use; the abort flag and reply
 * status go to whichever one the configured protocol type names at the time of the call. The rest
 * closes the TCP connection, keeps the scan mode and turns numbers and result codes into text.
 */
#include "comm/CCommunicationController.h"

#include <atomic>

#include "comm/CModBus.h"
#include "comm/CModBusTCP.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"

namespace {
std::atomic<bool> s_scanMode{false};
} // namespace

namespace CCommunicationController {
CModBus& GetModBus()
{
    static CModBus s_modBus;
    return s_modBus;
}

CModBusTCP& GetModBusTCP()
{
    GetModBus(); // the transports come to life in the order serial, TCP and go in the reverse order
    static CModBusTCP s_modBusTcp;
    return s_modBusTcp;
}

// The type is read on each call, so setting and clearing reach the same transport only if the type
// has not changed in between.
void SetAbortFlag(bool abort)
{
    switch (GetProtocolType()) {
    case kProtocolSerial:
        GetModBus().SetAbortFlag(abort);
        break;
    case kProtocolTcp:
        GetModBusTCP().SetAbortFlag(abort);
        break;
    default:
        break;
    }
}

bool LastRequestAnswered()
{
    // Kept when no transport matches, so the result is then false.
    int status = ModbusFrame::kStatusNoReply;
    switch (GetProtocolType()) {
    case kProtocolSerial:
        status = GetModBus().GetReplyStatus();
        break;
    case kProtocolTcp:
        status = GetModBusTCP().GetReplyStatus();
        break;
    default:
        break;
    }
    // An exception also counts: the device answered, even though it refused the request.
    return status == ModbusFrame::kStatusOk || status == ModbusFrame::kStatusException;
}

int CloseTcp() { return GetModBusTCP().Close(); }

int GetProtocolType() { return CConfigurationController::GetCommunicationParameters().ProtocolType; }

void SetScanMode(bool scanMode) { s_scanMode = scanMode; }

bool GetScanMode() { return s_scanMode; }

QByteArray NumberToAnsi(unsigned number) { return QByteArray::number(number); }

QString ResultText(int result)
{
    return CTranslationController::GetText(result == kResultOk ? kTextResultOk : kTextResultFailed);
}

QString ResultName(int result)
{
    switch (result) {
    case kOpenCommError:
        return QStringLiteral("OPEN_COMM_ERROR");
    case kCloseCommError:
        return QStringLiteral("CLOSE_COMM_ERROR");
    case kSingleReadError:
        return QStringLiteral("SINGLE_READ_ERROR");
    case kMultipleReadError:
        return QStringLiteral("MULTIPLE_READ_ERROR");
    default:
        return {};
    }
}
} // namespace CCommunicationController
