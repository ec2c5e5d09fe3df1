// Pure Modbus frame code shared by the transports and the simulated device: CRC, request frames and
// the checks of untrusted replies. No state, no I/O; safe on any thread.
#pragma once

#include <cstdint>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

/// One object of a Read Device Identification reply.
struct TDeviceIdentification
{
    int ObjectId = 0;
    int Length = 0;
    QByteArray Value;
};
using TDeviceIdentificationTCP = TDeviceIdentification;
using TDeviceIdentificationList = QList<TDeviceIdentification>;

namespace ModbusFrame {
// Status of a checked reply (the serial transport's "status of the last reply").
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusWrongAddress = 1;       // unknown reply length or another slave's reply
inline constexpr int kStatusQuantityMismatch = 4;   // write-multiple echo with another quantity
inline constexpr int kStatusException = 5;          // exception reply
inline constexpr int kStatusUnexpectedFunction = 6; // other function, bad byte count, bad MEI type
inline constexpr int kStatusCrcError = 7;
inline constexpr int kStatusNoReply = 8;           // nothing, or fewer bytes than expected
inline constexpr int kStatusBadLength = 9;         // framing: an MBAP length that disagrees
inline constexpr int kStatusWrongTransaction = 10; // an MBAP reply to another request
inline constexpr int kStatusOtherRequest = 11;     // a write echo naming another start address

// Function codes, including the maker's 70 (read), 71 (password write) and 72 (write multiple).
inline constexpr int kReadCoils = 1;
inline constexpr int kReadDiscreteInputs = 2;
inline constexpr int kReadHoldingRegisters = 3;
inline constexpr int kReadInputRegisters = 4;
inline constexpr int kWriteSingleCoil = 5;
inline constexpr int kWriteSingleRegister = 6;
inline constexpr int kWriteMultipleRegisters = 16;
inline constexpr int kDeviceIdentification = 43;
inline constexpr int kMakerRead = 70;
inline constexpr int kMakerPasswordWrite = 71;
inline constexpr int kMakerWriteMultiple = 72;
inline constexpr int kMeiDeviceIdentification = 14;
inline constexpr int kExceptionFlag = 0x80;
/// The exception code a device gives a request it will not take in its present state (outside a
/// configuration session, for one).
inline constexpr int kExceptionIllegalFunction = 1;
/// The byte after the function byte at `functionIndex` of an exception reply: its code; 0 when the
/// reply ends before it.
inline int ExceptionCodeOf(const QByteArray& reply, int functionIndex)
{
    return reply.size() > functionIndex + 1 ? static_cast<uint8_t>(reply.at(functionIndex + 1)) : 0;
}

/// 125 values fit a read reply; a write of more than 123 would not fit the 255-byte request buffer.
inline constexpr int kMaxWriteRegisters = 123;
inline constexpr int kMaxRtuFrame = 256;
inline constexpr int kMbapHeaderSize = 6;

/// Whether the function writes (coils, registers, the password): its request must not be executed twice.
bool IsWrite(int function);

/// CRC-16/MODBUS (init 0xFFFF, reflected polynomial 0xA001, no final XOR).
uint16_t Crc16(const char* bytes, qsizetype size);
uint16_t Crc16(const QByteArray& bytes);
/// Appends the CRC low byte first.
void AppendCrc(QByteArray& frame);
/// True when the last two bytes are the CRC of the bytes before them.
bool HasValidCrc(const QByteArray& frame);

/// A request frame as developer traces may show it: read requests in hex; for writes only the length,
/// because their data can be a device password.
QString TraceText(int function, const QByteArray& frame);

/// Function code, then its fields: start and count (1-4, 70), start and data[0] (5, 6, 71), start,
/// count, byte count and count values from data (16, 72), or 14, start & 0x0F, count & 0x0F (43).
/// Empty for any other function, for a write without data or with more than 123 values.
QByteArray BuildPdu(int function, uint16_t start, uint16_t count, const int16_t* data);
/// Like BuildPdu, but the single-write functions take their value from `value`.
QByteArray BuildPduWithValue(int function, uint16_t start, uint16_t count, int16_t value,
                             const int16_t* data);

/// slave, function, fields, CRC. Empty when the function is not framed.
QByteArray BuildRtuRequest(uint8_t slave, int function, uint16_t start, uint16_t count, const int16_t* data);
/// slave, three tunnel bytes, function, fields, CRC. Function 43 has no encapsulated form.
QByteArray BuildRtuRequestEncapsulated(uint8_t slave, uint8_t tunnel1, uint8_t tunnel2, uint8_t tunnel3,
                                       int function, uint16_t start, uint16_t count, const int16_t* data);

/// MBAP header (transaction, protocol 0, length of what follows) in front of unit id and PDU.
QByteArray WrapMbap(uint16_t transaction, uint8_t unitId, const QByteArray& pdu);

/// Reply length the serial transport waits for: -1 when the function's reply length is unknown;
/// 256 for identification, whose length is only known from its contents.
int ExpectedRtuReplyLength(int function, uint16_t count);
int ExpectedRtuReplyLengthEncapsulated(int function, uint16_t count);

/// Length of a complete RTU reply whose first bytes are `prefix`: 0 while more bytes are needed to
/// tell, -1 when the prefix cannot start a reply to this request. Exception replies are 5 bytes.
int RtuReplyLength(const QByteArray& prefix, int function, bool encapsulated);

/// Parses identification objects: `count` objects of id, length, value starting at `offset`.
/// False (and `objects` untouched) when an object runs past the end of `bytes`.
bool ParseIdentificationObjects(const QByteArray& bytes, int offset, int count,
                                TDeviceIdentificationList& objects);

/// The text the transports give for an identification object by position: 0 and 3 the value, 1 and 2
/// the digits of the value, "0" otherwise or past the end (index 0: empty).
QByteArray IdentificationObjectText(const TDeviceIdentificationList& objects, int index);

/// Checks a whole serial reply to a plain request. Values go to `data` (count elements for
/// registers, ceil(count / 8) for coils and inputs), identification objects to `objects`; both are
/// written only when the reply is accepted. `data` and `objects` may be null.
int CheckRtuReply(uint8_t slave, int function, uint16_t count, const QByteArray& reply, int16_t* data,
                  TDeviceIdentificationList* objects);
/// The same for an encapsulated request: slave, three tunnel bytes, function, byte count, data, CRC.
int CheckRtuReplyEncapsulated(uint8_t slave, int function, uint16_t count, const QByteArray& reply,
                              int16_t* data);

/// A write's echo must name the start address the write went to, so that the late echo of another
/// write is refused. kStatusOk for a reply to anything but a write, and for functions 71 (taken on
/// length and framing) and 72 (told by its count); the echo must be whole.
int CheckEchoAddress(int function, uint16_t start, const QByteArray& reply, bool encapsulated);

/// Checks a whole Modbus TCP reply (MBAP header and body). A reply from another unit than the one
/// asked is refused: a gateway's other devices share the connection.
int CheckTcpReply(uint16_t transaction, uint8_t unitId, int function, uint16_t count, bool encapsulated,
                  const QByteArray& reply, int16_t* data, TDeviceIdentificationList* objects);
} // namespace ModbusFrame
