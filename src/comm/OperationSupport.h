// Small helpers the communication operations share: opening the transports with the connection's
// settings, log lines by text number, the stored password as a register value, the plain TCP request
// record. Stateless; any thread.
#pragma once

#include <cstdint>
#include <optional>

#include <QtCore/QString>

#include "comm/CModBusTCP.h"
#include "services/ParametersCommunication.h"

class CModBus;

namespace OperationSupport {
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
} // namespace OperationSupport
