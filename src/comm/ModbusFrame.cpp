/*
 * Builds Modbus requests and judges the replies to them, for plain serial lines, serial frames
 * with three extra tunnel bytes, and TCP. A request grows in layers: the function code and its
 * fields first, then slave address and CRC for serial, or an MBAP header and unit id for TCP. On
 * the way back, RtuReplyLength finds where a reply ends while bytes are still arriving, and the
 * Check functions test a whole reply step by step, returning the first status that fails. They
 * hand out data only after the last test has passed. Nothing is kept between calls, so the caller
 * must pass the request's function and count again.
 */
#include "comm/ModbusFrame.h"

#include <array>
#include <cctype>

namespace ModbusFrame {
namespace {
// Function bytes that CheckRtuFrame takes as an exception whatever function was asked; 131, for
// one, is 3 with the exception flag. Exceptions to functions not listed here are recognised by
// IsExceptionFrame, from their exact length.
constexpr std::array<int, 5> kSerialExceptionFunctions = {131, 133, 134, 144, 242};
// 43 | 0x80 = 171. It must stay out of the list above: CheckRtuFrame would otherwise report an
// exception before CheckRtuReply could turn the refusal into a model.
constexpr int kIdentificationException = kDeviceIdentification | kExceptionFlag;
// A device that refuses identification is taken for this model, which answers so.
constexpr const char* kExceptionModel = "Q7410";
// Ids 0 to 4 all get the same text, so IdentificationObjectText gives "Q7410" at positions 0 and 3
// and "7410" at 1 and 2.
constexpr int kExceptionModelObjects = 5;

// The cast matters where char is signed: 0x83 would otherwise read as -125 and match no function
// code. The index is not checked here, so callers test the size first.
int Byte(const QByteArray& bytes, qsizetype index) { return static_cast<uint8_t>(bytes.at(index)); }

// Modbus words travel high byte first: 0x01 0x2C reads as 300. Both index and index + 1 must lie
// inside the array.
int Word(const QByteArray& bytes, qsizetype index)
{
    return (Byte(bytes, index) << 8) | Byte(bytes, index + 1);
}

// Only the low 16 bits of the value are sent, high byte first, so a negative register value goes
// out as its two's complement.
void AppendWord(QByteArray& frame, int value)
{
    frame.append(static_cast<char>((value >> 8) & 0xFF));
    frame.append(static_cast<char>(value & 0xFF));
}

bool IsBitRead(int function) { return function == kReadCoils || function == kReadDiscreteInputs; }

bool IsRegisterRead(int function)
{
    return function == kReadHoldingRegisters || function == kReadInputRegisters || function == kMakerRead;
}

bool IsSingleWrite(int function)
{
    return function == kWriteSingleCoil || function == kWriteSingleRegister ||
           function == kMakerPasswordWrite;
}

bool IsMultipleWrite(int function)
{
    return function == kWriteMultipleRegisters || function == kMakerWriteMultiple;
}

// Rounds up to whole bytes: 10 coils need (10 + 7) / 8 = 2. The sum is done in int, so a count
// near 65535 does not wrap.
int BitBytes(uint16_t count) { return (count + 7) / 8; }

bool IsSerialException(int functionByte)
{
    for (const int code : kSerialExceptionFunctions) {
        if (code == functionByte) {
            return true;
        }
    }
    return false;
}

// The checks every whole serial reply passes, plain or encapsulated: CRC, slave address, and no
// exception in the function byte at `functionIndex`. kStatusOk when the reply may be read on.
int CheckRtuFrame(uint8_t slave, const QByteArray& frame, int functionIndex)
{
    // The CRC comes first because no other byte means anything until it holds; a damaged address
    // is thus a CRC error, not another slave's reply. It also guarantees at least three bytes,
    // enough for a plain frame's function byte.
    if (!HasValidCrc(frame)) {
        return kStatusCrcError;
    }
    if (Byte(frame, 0) != slave) {
        return kStatusWrongAddress;
    }
    if (IsSerialException(Byte(frame, functionIndex))) {
        return kStatusException;
    }
    return kStatusOk;
}

// A whole exception frame answering this function: shorter than the reply waited for, it is the
// device's refusal of the request, not a reply cut short.
bool IsExceptionFrame(uint8_t slave, int function, const QByteArray& reply, int functionIndex)
{
    // Slave, function, code and two CRC bytes make 5 bytes plain, or 8 with the tunnel bytes. The
    // size is compared first, which keeps the byte accesses after it in range.
    return reply.size() == functionIndex + 4 && HasValidCrc(reply) && Byte(reply, 0) == slave &&
           Byte(reply, functionIndex) == (function | kExceptionFlag);
}

// Stores the data of a read reply whose byte count was checked against the request.
void StoreReadData(int function, uint16_t count, const QByteArray& frame, qsizetype dataOffset, int16_t* data)
{
    // A caller may want only the status; the reply has been checked in full by then.
    if (data == nullptr) {
        return;
    }
    // Bits stay packed: each element receives one reply byte holding up to eight coils, so 10
    // coils fill two elements, not ten.
    if (IsBitRead(function)) {
        for (int i = 0; i < BitBytes(count); ++i) {
            data[i] = static_cast<int16_t>(Byte(frame, dataOffset + i));
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        // The 16 bits are kept as they are, so 0xFFFE is stored as -2; a caller with unsigned
        // registers has to cast back.
        data[i] = static_cast<int16_t>(Word(frame, dataOffset + 2 * i));
    }
}

int ExpectedDataBytes(int function, uint16_t count)
{
    // A count above 127 registers gives more than 255, which no single byte-count field can equal,
    // so such a reply is always refused.
    return IsBitRead(function) ? BitBytes(count) : 2 * count;
}

// Collects the first run of digits, skipping what precedes it and dropping dots inside it:
// "V1.20b3" gives "120". Text without digits gives an empty array.
QByteArray Digits(const QByteArray& text)
{
    QByteArray digits;
    qsizetype i = 0;
    // isdigit is undefined for negative values, which a signed char above 0x7F would be, hence the
    // cast.
    while (i < text.size() && !std::isdigit(static_cast<unsigned char>(text.at(i)))) {
        ++i;
    }
    for (; i < text.size(); ++i) {
        const char c = text.at(i);
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits.append(c);
        } else if (c != '.') {
            break;
        }
    }
    return digits;
}
} // namespace

bool IsWrite(int function) { return IsSingleWrite(function) || IsMultipleWrite(function); }

uint16_t Crc16(const char* bytes, qsizetype size)
{
    uint16_t crc = 0xFFFF;
    for (qsizetype i = 0; i < size; ++i) {
        // Each byte enters at the low end and is shifted out lowest bit first, which is why the
        // polynomial is in its reflected form. With no bytes the result stays 0xFFFF.
        crc ^= static_cast<uint8_t>(bytes[i]);
        for (int bit = 0; bit < 8; ++bit) {
            crc =
                (crc & 1) != 0 ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
        }
    }
    return crc;
}

uint16_t Crc16(const QByteArray& bytes) { return Crc16(bytes.constData(), bytes.size()); }

void AppendCrc(QByteArray& frame)
{
    // The CRC must be taken before the first append, or it would cover its own low byte. Its byte
    // order is the reverse of AppendWord's: 0x1234 goes out as 0x34, 0x12.
    const uint16_t crc = Crc16(frame);
    frame.append(static_cast<char>(crc & 0xFF));
    frame.append(static_cast<char>(crc >> 8));
}

QString TraceText(int function, const QByteArray& frame)
{
    switch (function) {
    case kReadCoils:
    case kReadDiscreteInputs:
    case kReadHoldingRegisters:
    case kReadInputRegisters:
    case kDeviceIdentification:
    case kMakerRead:
        return QString::fromLatin1(frame.toHex(' '));
    // Unknown functions land here too, so a function code added later shows only its length until
    // it is listed above as harmless to print.
    default:
        return QStringLiteral("<write of %1 bytes>").arg(frame.size());
    }
}

bool HasValidCrc(const QByteArray& frame)
{
    // At least one byte must precede the CRC; this also keeps the sizes and indexes below from
    // going negative.
    if (frame.size() < 3) {
        return false;
    }
    const uint16_t crc = Crc16(frame.constData(), frame.size() - 2);
    return Byte(frame, frame.size() - 2) == (crc & 0xFF) && Byte(frame, frame.size() - 1) == (crc >> 8);
}

// The field layout depends on the function group, and `count` is ignored for single writes. An
// empty result means refusal, and the frame builders pass it on.
QByteArray BuildPduWithValue(int function, uint16_t start, uint16_t count, int16_t value, const int16_t* data)
{
    QByteArray pdu;
    pdu.append(static_cast<char>(function));
    if (IsBitRead(function) || IsRegisterRead(function)) {
        AppendWord(pdu, start);
        AppendWord(pdu, count);
    } else if (IsSingleWrite(function)) {
        AppendWord(pdu, start);
        AppendWord(pdu, static_cast<uint16_t>(value));
    } else if (IsMultipleWrite(function)) {
        // Checked before any data is read. The limit also keeps the byte count within one byte:
        // 123 values make 246. A count of 0 is let through without data and gives a byte count of
        // 0.
        if (count > kMaxWriteRegisters || (count > 0 && data == nullptr)) {
            return {};
        }
        AppendWord(pdu, start);
        AppendWord(pdu, count);
        pdu.append(static_cast<char>(count * 2));
        for (int i = 0; i < count; ++i) {
            AppendWord(pdu, static_cast<uint16_t>(data[i]));
        }
    } else if (function == kDeviceIdentification) {
        pdu.append(static_cast<char>(kMeiDeviceIdentification));
        // For identification, start and count carry two small codes instead of an address and a
        // quantity: start 1 and count 0 give the bytes 43, 14, 1, 0.
        pdu.append(static_cast<char>(start & 0x0F));
        pdu.append(static_cast<char>(count & 0x0F));
    } else {
        return {};
    }
    return pdu;
}

QByteArray BuildPdu(int function, uint16_t start, uint16_t count, const int16_t* data)
{
    // A single write takes its value from data[0], so null has to be refused before the next step
    // reads it. BuildPduWithValue serves callers that hold the value itself.
    if (IsSingleWrite(function) && data == nullptr) {
        return {};
    }
    const int16_t value = IsSingleWrite(function) ? data[0] : 0;
    return BuildPduWithValue(function, start, count, value, data);
}

QByteArray BuildRtuRequest(uint8_t slave, int function, uint16_t start, uint16_t count, const int16_t* data)
{
    const QByteArray pdu = BuildPdu(function, start, count, data);
    // Without this test a refused request would still become a frame of slave address and CRC,
    // with no function in it.
    if (pdu.isEmpty()) {
        return {};
    }
    QByteArray frame;
    frame.append(static_cast<char>(slave));
    frame.append(pdu);
    // The CRC goes last, as it covers the slave address too. Reading 10 registers from address 0
    // at slave 1 gives 01 03 00 00 00 0A, then C5 CD.
    AppendCrc(frame);
    return frame;
}

QByteArray BuildRtuRequestEncapsulated(uint8_t slave, uint8_t tunnel1, uint8_t tunnel2, uint8_t tunnel3,
                                       int function, uint16_t start, uint16_t count, const int16_t* data)
{
    // BuildPdu does accept 43, so the refusal has to be made here.
    if (function == kDeviceIdentification) {
        return {};
    }
    const QByteArray pdu = BuildPdu(function, start, count, data);
    if (pdu.isEmpty()) {
        return {};
    }
    QByteArray frame;
    frame.append(static_cast<char>(slave));
    frame.append(static_cast<char>(tunnel1));
    frame.append(static_cast<char>(tunnel2));
    frame.append(static_cast<char>(tunnel3));
    frame.append(pdu);
    // The tunnel bytes are under the CRC as well, and they move the function byte from index 1 to
    // index 4, the index the encapsulated checks use.
    AppendCrc(frame);
    return frame;
}

QByteArray WrapMbap(uint16_t transaction, uint8_t unitId, const QByteArray& pdu)
{
    QByteArray frame;
    AppendWord(frame, transaction);
    AppendWord(frame, 0);
    // The length counts the unit id as well as the PDU: a 5-byte read PDU gives 6. No CRC is
    // added. An empty PDU is not refused here, so the caller has to test for it.
    AppendWord(frame, static_cast<int>(pdu.size() + 1));
    frame.append(static_cast<char>(unitId));
    frame.append(pdu);
    return frame;
}

int ExpectedRtuReplyLength(int function, uint16_t count)
{
    if (IsBitRead(function)) {
        // The 5 are slave, function, byte count and two CRC bytes: 10 coils make 7 bytes, 10
        // registers 25.
        return BitBytes(count) + 5;
    }
    if (IsRegisterRead(function)) {
        return count * 2 + 5;
    }
    if (IsSingleWrite(function) || IsMultipleWrite(function)) {
        // A write is answered with slave, function, two words and the CRC, however many registers
        // were written.
        return 8;
    }
    if (function == kDeviceIdentification) {
        // An upper bound, not an exact length: CheckRtuReply accepts shorter identification
        // replies.
        return kMaxRtuFrame;
    }
    return -1;
}

int ExpectedRtuReplyLengthEncapsulated(int function, uint16_t count)
{
    if (function == kReadHoldingRegisters || function == kReadInputRegisters || function == kMakerRead) {
        // Three tunnel bytes more than the plain reply: 10 registers make 28 bytes, and a write's
        // echo 11. Bit reads, single-coil writes and identification have no length here and give
        // -1.
        return count * 2 + 8;
    }
    if (function == kWriteSingleRegister || function == kMakerPasswordWrite || IsMultipleWrite(function)) {
        return 11;
    }
    return -1;
}

// Works from the reply's own bytes, since no request count is at hand. LateReplyGuard calls it
// again as bytes arrive: 0 makes it wait, -1 makes it drop one byte and try the next start. The
// result may exceed the prefix, and neither the CRC nor the slave is checked.
int RtuReplyLength(const QByteArray& prefix, int function, bool encapsulated)
{
    const int functionIndex = encapsulated ? 4 : 1;
    if (prefix.size() <= functionIndex) {
        return 0;
    }
    // Tested before the layouts of the functions, because an exception has its own: one code byte
    // and the CRC follow the function byte.
    if ((Byte(prefix, functionIndex) & kExceptionFlag) != 0) {
        return functionIndex + 4;
    }
    if (IsBitRead(function) || IsRegisterRead(function)) {
        if (prefix.size() <= functionIndex + 1) {
            return 0;
        }
        // Up to the function byte, the byte count, the data and the CRC: a plain reply announcing
        // 20 data bytes gives 1 + 2 + 20 + 2 = 25.
        return functionIndex + 2 + Byte(prefix, functionIndex + 1) + 2;
    }
    if (IsSingleWrite(function) || IsMultipleWrite(function)) {
        return functionIndex + 5 + 2;
    }
    if (function != kDeviceIdentification || encapsulated) {
        return -1;
    }
    // slave, 43, MEI, code, conformity, more follows, next id, number of objects, objects, CRC
    constexpr int kObjectsOffset = 8;
    if (prefix.size() < kObjectsOffset) {
        return 0;
    }
    int offset = kObjectsOffset;
    // Walks the objects by their length bytes, so a value need not have arrived to be stepped
    // over. Two objects of 5 and 3 bytes move the offset from 8 to 15 to 20, and the CRC makes the
    // reply 22 bytes.
    for (int i = 0; i < Byte(prefix, kObjectsOffset - 1); ++i) {
        if (prefix.size() < offset + 2) {
            return offset + 2 > kMaxRtuFrame ? -1 : 0;
        }
        offset += 2 + Byte(prefix, offset + 1);
        // Objects that leave no room for the CRC within 256 bytes cannot belong to a reply; going
        // on would mean waiting for bytes that never complete one.
        if (offset + 2 > kMaxRtuFrame) {
            return -1;
        }
    }
    return offset + 2;
}

bool ParseIdentificationObjects(const QByteArray& bytes, int offset, int count,
                                TDeviceIdentificationList& objects)
{
    // Filled apart from the caller's list, which is replaced only once every object has fitted. A
    // count of 0 succeeds and leaves that list empty.
    TDeviceIdentificationList parsed;
    qsizetype at = offset;
    for (int i = 0; i < count; ++i) {
        if (at + 2 > bytes.size()) {
            return false;
        }
        TDeviceIdentification object;
        object.ObjectId = Byte(bytes, at);
        object.Length = Byte(bytes, at + 1);
        if (at + 2 + object.Length > bytes.size()) {
            return false;
        }
        object.Value = bytes.mid(at + 2, object.Length);
        parsed.append(object);
        at += 2 + object.Length;
    }
    objects = parsed;
    return true;
}

QByteArray IdentificationObjectText(const TDeviceIdentificationList& objects, int index)
{
    // The index is a position in the list, not an ObjectId, and positions above 3 give "0" even
    // when the list holds them.
    if (index < 0 || index > 3 || index >= objects.size()) {
        return index == 0 ? QByteArray() : QByteArrayLiteral("0");
    }
    if (index == 1 || index == 2) {
        return Digits(objects.at(index).Value);
    }
    return objects.at(index).Value;
}

int CheckRtuReply(uint8_t slave, int function, uint16_t count, const QByteArray& reply, int16_t* data,
                  TDeviceIdentificationList* objects)
{
    const int expected = ExpectedRtuReplyLength(function, count);
    if (expected < 0) {
        return kStatusWrongAddress;
    }
    // Has to precede the length test: a 5-byte refusal of a 10-register read is shorter than the
    // expected 25 and would pass for no reply. Identification is left out because its refusal
    // counts as an answer below.
    if (function != kDeviceIdentification && IsExceptionFrame(slave, function, reply, 1)) {
        return kStatusException;
    }
    if (reply.isEmpty() || (function != kDeviceIdentification && reply.size() < expected)) {
        return kStatusNoReply;
    }
    // Bytes after the expected length are ignored; the CRC is looked for at the end of this cut.
    const QByteArray frame = reply.left(expected);
    if (const int status = CheckRtuFrame(slave, frame, 1); status != kStatusOk) {
        return status;
    }
    const int replyFunction = Byte(frame, 1);
    if (function == kDeviceIdentification && replyFunction == kIdentificationException) {
        if (objects != nullptr) {
            objects->clear();
            for (int id = 0; id < kExceptionModelObjects; ++id) {
                objects->append({id, 0, QByteArray(kExceptionModel)});
            }
        }
        return kStatusOk;
    }
    if (replyFunction != function) {
        return kStatusUnexpectedFunction;
    }
    if (IsBitRead(function) || function == kReadHoldingRegisters || function == kMakerRead) {
        // For 10 registers the byte count must be 20 and the frame 25 bytes. Nothing is stored
        // until both agree.
        const int byteCount = Byte(frame, 2);
        // A byte count other than the request's leaves registers unread: a failure, not a short success.
        if (byteCount == 0 || byteCount != ExpectedDataBytes(function, count) ||
            byteCount + 5 != frame.size()) {
            return kStatusUnexpectedFunction;
        }
        StoreReadData(function, count, frame, 3, data);
        return kStatusOk;
    }
    // Only the echoed function is compared here; CheckEchoAddress tells whether the echo of
    // function 6 names the right register.
    if (function == kWriteSingleRegister || function == kMakerPasswordWrite) {
        return kStatusOk;
    }
    if (IsMultipleWrite(function)) {
        // The echo is slave, function, start address, quantity, so the quantity begins at index 4.
        return Word(frame, 4) == count ? kStatusOk : kStatusQuantityMismatch;
    }
    if (function == kDeviceIdentification) {
        constexpr int kObjectsOffset = 8;
        if (frame.size() < kObjectsOffset + 2 || Byte(frame, 2) != kMeiDeviceIdentification) {
            return kStatusUnexpectedFunction;
        }
        TDeviceIdentificationList parsed;
        // The CRC is cut off first, so that an object whose length runs too far fails instead of
        // taking CRC bytes into its value.
        if (!ParseIdentificationObjects(frame.left(frame.size() - 2), kObjectsOffset, Byte(frame, 7),
                                        parsed)) {
            return kStatusUnexpectedFunction;
        }
        if (objects != nullptr) {
            *objects = parsed;
        }
        return kStatusOk;
    }
    // Reads of input registers and single-coil writes are framed, but their replies are refused.
    return kStatusUnexpectedFunction;
}

// Follows the steps of CheckRtuReply with each index moved up by the three tunnel bytes.
// Input-register replies have a known length but reach the final return and are refused.
int CheckRtuReplyEncapsulated(uint8_t slave, int function, uint16_t count, const QByteArray& reply,
                              int16_t* data)
{
    const int expected = ExpectedRtuReplyLengthEncapsulated(function, count);
    if (expected < 0) {
        return kStatusWrongAddress;
    }
    if (IsExceptionFrame(slave, function, reply, 4)) {
        return kStatusException;
    }
    if (reply.size() < expected) {
        return kStatusNoReply;
    }
    const QByteArray frame = reply.left(expected);
    if (const int status = CheckRtuFrame(slave, frame, 4); status != kStatusOk) {
        return status;
    }
    const int replyFunction = Byte(frame, 4);
    if (replyFunction != function) {
        return kStatusUnexpectedFunction;
    }
    if (function == kReadHoldingRegisters || function == kMakerRead) {
        const int byteCount = Byte(frame, 5);
        if (byteCount == 0 || byteCount != 2 * count || byteCount + 8 != frame.size()) {
            return kStatusUnexpectedFunction;
        }
        StoreReadData(function, count, frame, 6, data);
        return kStatusOk;
    }
    // Only function 72 is compared by quantity; function 16 is accepted below on its framing and
    // function byte.
    if (function == kMakerWriteMultiple) {
        return Word(frame, 7) == count ? kStatusOk : kStatusQuantityMismatch;
    }
    if (function == kWriteSingleRegister || function == kMakerPasswordWrite || IsMultipleWrite(function)) {
        return kStatusOk;
    }
    return kStatusUnexpectedFunction;
}

int CheckEchoAddress(int function, uint16_t start, const QByteArray& reply, bool encapsulated)
{
    // The password function's reply is taken on its length and framing alone, and the maker's
    // multiple write is told by its count: the devices' echoes of them need not name the address.
    if (!IsWrite(function) || function == kMakerPasswordWrite || function == kMakerWriteMultiple) {
        return kStatusOk;
    }
    // The start address directly follows the function byte, in both layouts.
    const int addressAt = encapsulated ? 5 : 2;
    if (reply.size() < addressAt + 2) {
        return kStatusNoReply;
    }
    return Word(reply, addressAt) == start ? kStatusOk : kStatusOtherRequest;
}

int CheckTcpReply(uint16_t transaction, uint8_t unitId, int function, uint16_t count, bool encapsulated,
                  const QByteArray& reply, int16_t* data, TDeviceIdentificationList* objects)
{
    if (reply.size() < kMbapHeaderSize) {
        return kStatusNoReply;
    }
    const int length = Word(reply, 4);
    // The length field counts from the unit id on, so the whole reply must be exactly 6 bytes
    // longer; unlike on the serial line, extra bytes are refused. A body of one or two bytes would
    // have no room for anything after the function.
    if (Word(reply, 2) != 0 || length <= 2 || reply.size() != kMbapHeaderSize + length) {
        return kStatusBadLength;
    }
    if (Word(reply, 0) != transaction) {
        return kStatusWrongTransaction;
    }
    // The body begins at the unit id, so its indexes equal those of a serial frame, only without a
    // CRC at the end.
    const QByteArray body = reply.mid(kMbapHeaderSize);
    if (Byte(body, 0) != unitId) {
        return kStatusWrongAddress;
    }
    const int functionIndex = encapsulated ? 4 : 1;
    // The length test above lets bodies of 3 or 4 bytes through, too short for a function byte at
    // index 4.
    if (body.size() <= functionIndex) {
        return kStatusBadLength;
    }
    const int replyFunction = Byte(body, functionIndex);
    // This covers identification as well: over TCP its refusal is an exception, not the model that
    // CheckRtuReply puts in its place.
    if (replyFunction == (function | kExceptionFlag)) {
        return kStatusException;
    }
    if (replyFunction != function) {
        return kStatusUnexpectedFunction;
    }
    // Writes are accepted on the function byte alone; neither the echoed address nor the quantity
    // is compared here.
    if (IsSingleWrite(function) || IsMultipleWrite(function)) {
        return kStatusOk;
    }
    if (function == kDeviceIdentification && !encapsulated) {
        constexpr int kObjectsOffset = 8;
        if (body.size() < kObjectsOffset || Byte(body, 2) != kMeiDeviceIdentification) {
            return kStatusUnexpectedFunction;
        }
        TDeviceIdentificationList parsed;
        if (!ParseIdentificationObjects(body, kObjectsOffset, Byte(body, 7), parsed)) {
            return kStatusUnexpectedFunction;
        }
        if (objects != nullptr) {
            *objects = parsed;
        }
        return kStatusOk;
    }
    if (!IsBitRead(function) && !IsRegisterRead(function)) {
        return kStatusUnexpectedFunction;
    }
    // Index 2 is the second tunnel byte in this layout. Only reads get this far, as writes have
    // returned above.
    if (encapsulated && (IsBitRead(function) || Byte(body, 2) < 2)) {
        return kStatusUnexpectedFunction;
    }
    const int byteCountIndex = functionIndex + 1;
    if (body.size() <= byteCountIndex) {
        return kStatusBadLength;
    }
    const int byteCount = Byte(body, byteCountIndex);
    // A plain read of 10 registers needs a byte count of 20 and a body of 2 + 1 + 20 = 23 bytes;
    // an encapsulated one needs 26.
    if (byteCount == 0 || byteCount != ExpectedDataBytes(function, count) ||
        body.size() != byteCountIndex + 1 + byteCount) {
        return kStatusUnexpectedFunction;
    }
    StoreReadData(function, count, body, byteCountIndex + 1, data);
    return kStatusOk;
}
} // namespace ModbusFrame
