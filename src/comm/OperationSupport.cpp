/*
 * Wraps a read or write in what its medium needs before and after: opening, log lines, mapping the
 * outcome to a small set of result codes, and closing. On the serial line, ReadOverSerial and
 * WriteOverSerial do all of this around a callback. TCP and Bluetooth LE operations call a Begin
 * function, make their own requests and pass the outcome through the matching End function. The
 * only state kept here is the last refused write and the last refused read, both under one mutex:
 * the Note functions overwrite them, and the Take functions hand them out once.
 */
#include "comm/OperationSupport.h"

#include <utility>

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

#include "comm/CCommunicationController.h"
#include "comm/CCommunicationOperations.h"
#include "comm/CModBus.h"
#include "services/CConfigurationController.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"

namespace OperationSupport {
namespace {
using CCommunicationController::GetModBus;
using CCommunicationController::kCloseCommError;
using CCommunicationController::kMultipleReadError;
using CCommunicationController::kOpenCommError;
using CCommunicationController::kResultOk;
using CCommunicationController::kSingleReadError;
using CCommunicationController::kTextClosed;
using CCommunicationController::kTextClosing;
using CCommunicationController::kTextEmptyList;
using CCommunicationController::kTextEmptyListEnd;
using CCommunicationController::kTextNothingToWrite;
using CCommunicationController::kTextNothingToWriteEnd;
using CCommunicationController::kTextOpening;
using CCommunicationController::kTextPortOpened;
using CCommunicationController::kTextReadDone;
using CCommunicationController::kTextWriteDone;
using CCommunicationController::kTextWriteStart;
using CCommunicationController::kWriteError;
using CCommunicationController::ResultName;

QMutex s_refusalMutex;
CCommunicationController::TRefusedWrite s_refused; // of the last session write that ended on a refusal
CCommunicationController::TRefusedRead s_refusedRead; // of the last failed read request
} // namespace

void NoteRefusedWrite(const QString& first, const QString& last, int code, bool nothingTaken)
{
    const QMutexLocker locker(&s_refusalMutex);
    s_refused = {first, last, code, nothingTaken};
}

void NoteFailedRead(bool refused, int start, int count)
{
    const QMutexLocker locker(&s_refusalMutex);
    // The window's end is inclusive: start 100 with count 10 is kept as 100 to 109. An unanswered
    // request stores a default record, so a later take cannot return the refusal of an earlier
    // request.
    s_refusedRead = refused ? CCommunicationController::TRefusedRead{start, start + count - 1}
                            : CCommunicationController::TRefusedRead();
}

QString Text(int number) { return CTranslationController::GetText(number); }

void LogText(int number) { CLogController::Log(Text(number)); }

void LogTexts(std::initializer_list<int> numbers)
{
    // The texts are joined with nothing between them, so any spacing has to be part of the texts
    // themselves.
    QString line;
    for (const int number : numbers) {
        line += Text(number);
    }
    CLogController::Log(line);
}

int OpenSerial(CModBus& modBus, const ParametersCommunication& parameters)
{
    return modBus.Open(parameters.Port, parameters.BaudRateIndex, parameters.DataBits, parameters.Parity,
                       parameters.StopBits, parameters.Timeout);
}

int ConnectTcp(CModBusTCP& modBusTcp, const ParametersCommunication& parameters)
{
    // The ready-made 8-bit host wins; the QString is converted to UTF-8 only when that one is
    // empty.
    const QByteArray host = parameters.IpUrlAnsi.isEmpty() ? parameters.IpUrl.toUtf8() : parameters.IpUrlAnsi;
    return modBusTcp.Connect(
        host, CCommunicationController::NumberToAnsi(static_cast<unsigned>(parameters.TcpPort)),
        CCommunicationController::NumberToAnsi(static_cast<unsigned>(parameters.Timeout)));
}

T_tag PlainTag(int start, int function, int unit, int count, int16_t value)
{
    T_tag tag;
    // The arguments must fit 16 bits, because the casts keep only the low half: 65537 would become
    // 1.
    tag.StartAddress = static_cast<uint16_t>(start);
    tag.Function = static_cast<uint16_t>(function);
    tag.UnitId = static_cast<uint16_t>(unit);
    tag.Count = static_cast<uint16_t>(count);
    tag.Value = value;
    return tag;
}

T_tag TunnelTag(int start, int function, int unit, int count, int tunnel1, int tunnel2, int tunnel3)
{
    // The value stays at PlainTag's default of 0, as this form has no parameter for it.
    T_tag tag = PlainTag(start, function, unit, count);
    tag.Tunnel1 = tunnel1;
    tag.Tunnel2 = tunnel2;
    tag.Tunnel3 = tunnel3;
    return tag;
}

std::optional<int32_t> StoredPassword()
{
    bool ok = false;
    // With base 10 given, "0012" is 12 while "0x12" fails. A number outside the int range also
    // clears `ok`, so it ends as nullopt and not as a wrapped value.
    const int value = CConfigurationController::GetPassword().trimmed().toInt(&ok, 10);
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

// Only the form of the text is checked, not the range: "-1" or "300" comes back as a number, so a
// caller that needs a valid function code must test for one.
std::optional<int> ParseCommand(const QString& text)
{
    if (text.trimmed().isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

int64_t WidenWord(int32_t entry, bool isSigned)
{
    // An entry of -1 stays -1 when signed and becomes 65535 when unsigned, since the inner cast
    // keeps the low 16 bits. A signed entry must arrive sign-extended: 65535 passed as signed
    // stays 65535.
    return isSigned ? static_cast<int64_t>(entry) : static_cast<int64_t>(static_cast<uint16_t>(entry));
}

int TcpUnit(int slave) { return slave == kBroadcastSlave ? kTcpBroadcastUnit : slave; }

bool ConnectRunTcp()
{
    if (ConnectTcp(CCommunicationController::GetModBusTCP(),
                   CConfigurationController::GetCommunicationParameters()) != CModBusTCP::kConnectOk) {
        // Nothing is logged for a failed connection; the caller learns of it from the result
        // alone.
        return false;
    }
    LogText(kTextPortOpened);
    return true;
}

void PauseBeforeTcpRequest() { CCommunicationController::GetModBusTCP().WaitQuietGap(kTcpRequestPauseMs); }

void PauseBeforeTcpBlockWrite() { CCommunicationController::GetModBusTCP().WaitQuietGap(kTcpBlockPauseMs); }

bool IsEmpty(const TRegisterList& registerIds) { return !registerIds || registerIds->isEmpty(); }

void LogEmptyList()
{
    LogText(kTextEmptyList);
    LogText(kTextEmptyListEnd);
}

void LogNothingToWrite()
{
    LogText(kTextNothingToWrite);
    LogText(kTextNothingToWriteEnd);
}

bool BeginRead(const TRegisterList& registerIds)
{
    CLogController::LogSeparator();
    if (IsEmpty(registerIds)) {
        LogEmptyList();
        return false;
    }
    return true;
}

bool BeginWrite(const TRegisterList& registerIds)
{
    CLogController::LogSeparator();
    // Logged before the list is checked, so this line also precedes the nothing-to-write lines.
    LogText(kTextWriteStart);
    if (IsEmpty(registerIds)) {
        LogNothingToWrite();
        return false;
    }
    return true;
}

int ReadOverSerial(const TSerialOperation& read)
{
    const ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    CModBus& modBus = GetModBus();
    if (OpenSerial(modBus, parameters) != CModBus::kOpenOk) {
        CLogController::Log(ResultName(kOpenCommError));
        return kOpenCommError;
    }
    const int result = read(modBus, parameters);
    // Closed before the result is judged, so a failed read does not leave the port open. The close
    // result is kept for later because a read error outranks it.
    const int closed = modBus.Close();
    // `read` must report failure with one of these two codes; any other value counts as success
    // here.
    if (result == kMultipleReadError || result == kSingleReadError) {
        CLogController::Log(ResultName(result));
        return result;
    }
    if (closed != 0) {
        CLogController::Log(ResultName(kCloseCommError));
        return kCloseCommError;
    }
    return kResultOk;
}

int WriteOverSerial(const TSerialOperation& write)
{
    const ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    LogText(kTextOpening);
    CModBus& modBus = GetModBus();
    if (OpenSerial(modBus, parameters) != CModBus::kOpenOk) {
        // Unlike ReadOverSerial, the failure paths of a write return their code without logging
        // its name.
        return kOpenCommError;
    }
    LogText(kTextPortOpened);
    const int result = write(modBus, parameters);
    LogText(kTextClosing);
    const int closed = modBus.Close();
    // Any result but kResultOk becomes kWriteError, and it hides a close failure of the same run.
    // The closed and done lines below appear only when both the write and the close succeeded.
    if (result != kResultOk) {
        return kWriteError;
    }
    if (closed != 0) {
        return kCloseCommError;
    }
    LogText(kTextClosed);
    LogText(kTextWriteDone);
    return kResultOk;
}

int EndTcpRead(int result)
{
    // Even kMultipleReadError is reported as kSingleReadError here, so TCP callers have one
    // failure code to handle.
    if (result != kResultOk) {
        return kSingleReadError;
    }
    LogText(kTextReadDone);
    return kResultOk;
}

// In contrast to EndTcpRead, only the two read errors count as failures: another nonzero result
// comes back as kResultOk, and success logs no line.
int EndBleRead(int result)
{
    if (result == kMultipleReadError) {
        CLogController::Log(ResultName(kMultipleReadError) + QLatin1Char(':'));
        return kMultipleReadError;
    }
    if (result == kSingleReadError) {
        CLogController::Log(ResultName(kSingleReadError));
        return kSingleReadError;
    }
    return kResultOk;
}

int EndWrite(int result)
{
    if (result != kResultOk) {
        return kWriteError;
    }
    LogText(kTextWriteDone);
    return kResultOk;
}
} // namespace OperationSupport

namespace CCommunicationController {
TRefusedWrite TakeRefusedWrite()
{
    const QMutexLocker locker(&OperationSupport::s_refusalMutex);
    // The record is returned and replaced by a default one under the same lock, so one caller gets
    // each refusal and a note arriving meanwhile is not wiped out unseen.
    return std::exchange(OperationSupport::s_refused, TRefusedWrite());
}

TRefusedRead TakeRefusedRead()
{
    const QMutexLocker locker(&OperationSupport::s_refusalMutex);
    return std::exchange(OperationSupport::s_refusedRead, TRefusedRead());
}
} // namespace CCommunicationController
