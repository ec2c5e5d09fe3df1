// The communication operations' shared part: the serial and TCP transports of the run, the abort
// flags, the dispatch on the protocol type and the result codes. Free functions over module state;
// called from one worker or the main thread at a time (the screens see to that).
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

class CModBus;
class CModBusTCP;

namespace CCommunicationController {
// Result codes of the operations.
inline constexpr int kResultOk = 0;
inline constexpr int kInvalidSerialParameters = 1;
inline constexpr int kOpenCommError = 2;
inline constexpr int kCloseCommError = 3;
inline constexpr int kSingleReadError = 4;
inline constexpr int kWriteError = 5;
inline constexpr int kMultipleReadError = 7;
/// Identification over TCP: the device did not take the connection within the time-out.
inline constexpr int kConnectTimedOut = 8;

inline constexpr int kProtocolSerial = 0;
inline constexpr int kProtocolTcp = 1;
inline constexpr int kProtocolBle = 2;

inline constexpr int kTextResultOk = 1410;
inline constexpr int kTextResultFailed = 1411;

/// The serial transport of the run, created on first use (before the TCP one when both are new).
CModBus& GetModBus();
/// The TCP transport of the run, created on first use.
CModBusTCP& GetModBusTCP();

/// Sets or clears the abort flag of the transport of the current protocol type (serial or TCP);
/// other types change nothing.
void SetAbortFlag(bool abort);
/// Whether the last request on the transport of the current protocol type got the device's reply (its
/// values or an exception); false after no reply, a garbled or foreign one, and over Bluetooth LE,
/// whose transport does not keep that apart.
bool LastRequestAnswered();
/// Closes the TCP connection: 0, or -1 when none was open.
int CloseTcp();
/// The protocol type of the current connection parameters.
int GetProtocolType();
void SetScanMode(bool scanMode);
bool GetScanMode();
/// The decimal digits of the number (TCP port, numbers in log lines).
QByteArray NumberToAnsi(unsigned number);
/// Translation text 1410 for result 0, text 1411 for any other result.
QString ResultText(int result);
/// The fixed name a serial operation logs for its result code: "OPEN_COMM_ERROR", "CLOSE_COMM_ERROR",
/// "SINGLE_READ_ERROR", "MULTIPLE_READ_ERROR"; empty for other codes.
QString ResultName(int result);
} // namespace CCommunicationController
