// Small helpers the communication operations share: opening the transports with the connection's
// settings (and running an operation on the serial line between open and close), how a read or write
// begins and ends on each medium, log lines by text number, the stored password as a register value,
// the plain TCP request record. Stateless; any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QtCore/QString>

#include "comm/CCommunicationOperations.h"
#include "comm/CModBusTCP.h"
#include "services/ParametersCommunication.h"

class CModBus;

namespace OperationSupport {
/// The medium an operation runs over, by the connection's protocol type.
enum class TMedium
{
    Serial,
    Tcp,
    Ble
};

/// Slave address 255 addresses whatever answers; a TCP gateway takes it as unit 254.
inline constexpr int kBroadcastSlave = 255;
inline constexpr int kTcpBroadcastUnit = 254;
/// The TCP gateways need a gap between requests: from the end of one request to the next one.
inline constexpr int kTcpRequestPauseMs = 5;
/// ... and a longer one before each block of a multiple-register write.
inline constexpr int kTcpBlockPauseMs = 10;

/// Runs on the opened serial transport with the connection it was opened with; an operation's result.
using TSerialOperation = std::function<int(CModBus& modBus, const ParametersCommunication& parameters)>;

/// Logs translation text `number` as one line.
void LogText(int number);
/// Logs the texts of the numbers joined, as one line.
void LogTexts(std::initializer_list<int> numbers);
QString Text(int number);

/// Opens the serial transport with the connection's port settings: 0 or the transport's failure.
[[nodiscard]] int OpenSerial(CModBus& modBus, const ParametersCommunication& parameters);
/// Connects the TCP transport with the connection's host, port and time-out (a connected transport
/// stays connected): 0 or the transport's failure.
[[nodiscard]] int ConnectTcp(CModBusTCP& modBusTcp, const ParametersCommunication& parameters);

/// A request record without tunnel bytes, so the transport sends a plain frame.
T_tag PlainTag(int start, int function, int unit, int count, int16_t value = 0);
/// The same, with the three tunnel bytes (all 0 gives a plain frame).
T_tag TunnelTag(int start, int function, int unit, int count, int tunnel1, int tunnel2, int tunnel3);

/// The stored device password as a decimal integer; nullopt when it is not one (or not 32-bit).
std::optional<int32_t> StoredPassword();
/// A decimal function-code text; nullopt when empty or not a number.
std::optional<int> ParseCommand(const QString& text);

/// The 16-bit word of a register value, taken as signed or unsigned by the register's signedness.
int64_t WidenWord(int32_t entry, bool isSigned);

/// The unit a module request over TCP carries for the slave address: 255 goes out as 254.
int TcpUnit(int slave);
/// Connects the run's TCP transport with the current connection (a connected transport stays
/// connected) and logs the port as opened; false when the connection failed.
[[nodiscard]] bool ConnectRunTcp();
/// Waits out the gap a TCP request needs after the run's last request (or the connection): at least
/// kTcpRequestPauseMs since then, and no longer than it takes.
void PauseBeforeTcpRequest();
/// The same before a block of a multiple-register write: at least kTcpBlockPauseMs since then.
void PauseBeforeTcpBlockWrite();

/// The device refused a write with an exception reply: from `first` to `last` of the registers
/// written (the same one for a single register), with the exception's code; `nothingTaken` when the
/// device took nothing of the write before it. Kept until taken; an empty pair forgets it.
void NoteRefusedWrite(const QString& first, const QString& last, int code = 0, bool nothingTaken = false);
/// A read request failed: refused with an exception (`refused`) for the window `start` to `start +
/// count - 1`, or not answered, which forgets an earlier refusal.
void NoteFailedRead(bool refused, int start, int count);

/// True for a missing or empty register list.
bool IsEmpty(const TRegisterList& registerIds);
void LogEmptyList();
void LogNothingToWrite();
/// Opens the log of a TCP or Bluetooth LE read with a separator; false, after logging the empty list,
/// when there is nothing to read.
[[nodiscard]] bool BeginRead(const TRegisterList& registerIds);
/// Opens the log of a TCP or Bluetooth LE write; false, after logging so, when there is nothing to write.
[[nodiscard]] bool BeginWrite(const TRegisterList& registerIds);

/// A serial read: opens the run's serial transport with the current connection, runs `read` and
/// closes the transport. The read's kSingleReadError or kMultipleReadError, else kOpenCommError or
/// kCloseCommError, else 0; a failure is logged by its name.
[[nodiscard]] int ReadOverSerial(const TSerialOperation& read);
/// A serial write, the same way with the write's log lines: kWriteError when `write` failed, else
/// kOpenCommError or kCloseCommError, else 0.
[[nodiscard]] int WriteOverSerial(const TSerialOperation& write);
/// The end of a TCP read: kSingleReadError for any failure, else the read's end is logged.
[[nodiscard]] int EndTcpRead(int result);
/// The end of a Bluetooth LE read: kMultipleReadError or kSingleReadError logged by name, else 0.
[[nodiscard]] int EndBleRead(int result);
/// The end of a TCP or Bluetooth LE write: kWriteError for any failure, else the write's end is logged.
[[nodiscard]] int EndWrite(int result);
} // namespace OperationSupport
