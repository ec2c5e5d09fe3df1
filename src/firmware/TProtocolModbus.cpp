/*
 * Builds Modbus RTU requests, sends them and accepts a reply only after checking it. Register
 * reads and writes share RegisterExchange, which repeats a request until a reply fits; the
 * function 43 commands share SendMei, which sends once and returns a status. Identify keeps its
 * parsed result in m_identification for later callers. The port must be open beforehand for all
 * exchanges except RequestBootloader, which opens it and leaves it open.
 */
#include "firmware/TProtocolModbus.h"

#include <QtCore/QDeadlineTimer>

namespace {
constexpr uint8_t kExceptionFlag = 0x80;
constexpr int kIdentifyHeaderBytes = 8;
// Longest text kept for each of the four stored objects; ParseIdentification cuts off the rest.
constexpr std::array<int, 4> kTextCapacity = {29, 29, 29, 30};

// High byte first, the Modbus order for registers and values: 1026 becomes 04 02. Only the CRC
// goes low byte first.
void AppendBig16(QByteArray& frame, uint16_t value)
{
    frame.append(static_cast<char>(value >> 8));
    frame.append(static_cast<char>(value & 0xFF));
}

void AppendBig32(QByteArray& frame, uint32_t value)
{
    AppendBig16(frame, static_cast<uint16_t>(value >> 16));
    AppendBig16(frame, static_cast<uint16_t>(value & 0xFFFF));
}

uint8_t Byte(const QByteArray& frame, int index) { return static_cast<uint8_t>(frame[index]); }
} // namespace

QByteArray TProtocolModbus::BuildIdentifyRequest(uint8_t address)
{
    QByteArray frame;
    frame.append(static_cast<char>(address)).append(static_cast<char>(kFunctionIdentify));
    frame.append(static_cast<char>(kMeiIdentify)).append('\x01').append('\x00');
    FrameCheck::AppendCrc(frame);
    return frame;
}

QByteArray TProtocolModbus::BuildBootCommand(uint8_t address, uint8_t subCommand, const QByteArray& data)
{
    QByteArray frame;
    frame.append(static_cast<char>(address)).append(static_cast<char>(kFunctionIdentify));
    // The length byte counts the sub-command as well, so 4 data bytes give 5. Being a single byte,
    // it limits the data to 254 bytes.
    frame.append(static_cast<char>(kMeiBootloader)).append(static_cast<char>(data.size() + 1));
    frame.append(static_cast<char>(subCommand)).append(data);
    FrameCheck::AppendCrc(frame);
    return frame;
}

QByteArray TProtocolModbus::BuildRequestBootloader(uint8_t address, uint32_t a, uint32_t b)
{
    QByteArray frame;
    frame.append(static_cast<char>(address)).append(static_cast<char>(kFunctionRequestBootloader));
    frame.append('\x01').append('\x01');
    // The second argument goes out before the first; swapping these lines would change the request
    // on the wire.
    AppendBig32(frame, b);
    AppendBig32(frame, a);
    FrameCheck::AppendCrc(frame);
    return frame;
}

bool TProtocolModbus::CheckRegisterReply(uint8_t address, uint8_t function, int expectedLength,
                                         const QByteArray& reply)
{
    // The CRC test rejects frames under 4 bytes, so it has to stand before the reads of bytes 0
    // and 1.
    return reply.size() == expectedLength && FrameCheck::HasValidCrc(reply) && Byte(reply, 0) == address &&
           Byte(reply, 1) == function;
}

int TProtocolModbus::CheckBootReply(uint8_t address, uint8_t subCommand, const QByteArray& reply)
{
    // Seven bytes are the shortest possible reply: address, function, MEI type, length,
    // sub-command and two CRC bytes. That also makes byte 4 readable below.
    if (!FrameCheck::HasValidCrc(reply, 7) || Byte(reply, 0) != address ||
        Byte(reply, 1) != kFunctionIdentify) {
        return kStatusFailed;
    }
    return Byte(reply, 4) == subCommand ? kStatusOk : kStatusOtherCommand;
}

bool TProtocolModbus::ParseIdentification(uint8_t address, const QByteArray& reply, TIdentification* result)
{
    if (!FrameCheck::HasValidCrc(reply, kIdentifyHeaderBytes + 2) || Byte(reply, 0) != address ||
        Byte(reply, 1) != kFunctionIdentify || Byte(reply, 2) != kMeiIdentify) {
        return false;
    }
    // Parsing fills a local copy, so a reply that turns out malformed halfway leaves the caller's
    // result untouched.
    TIdentification parsed;
    const int count = Byte(reply, 7);
    const qsizetype end = reply.size() - 2;
    qsizetype at = kIdentifyHeaderBytes;
    // Each object is an id byte, a length byte and the text. A first object of length 5 starts at
    // index 8, has its text at 10 to 14, and the next object starts at 15. Both bounds tests stop
    // before the CRC at `end`.
    for (int object = 0; object < count; ++object) {
        if (at + 2 > end) {
            return false;
        }
        const int length = Byte(reply, static_cast<int>(at + 1));
        if (at + 2 + length > end) {
            return false; // an object running past the frame
        }
        // Texts are stored by their position in the reply, not by the id byte. Objects after the
        // fourth are still walked and bounds-checked but not kept.
        if (object < static_cast<int>(parsed.texts.size())) {
            parsed.texts[static_cast<size_t>(object)] =
                reply.mid(at + 2, qMin(length, kTextCapacity[static_cast<size_t>(object)]));
        }
        at += 2 + length;
    }
    parsed.valid = true;
    parsed.objectCount = count;
    *result = parsed;
    return true;
}

bool TProtocolModbus::Identify()
{
    if (!IsOpen()) {
        return false;
    }
    if (!m_serial->Write(BuildIdentifyRequest(m_address))) {
        return false;
    }
    // The request is sent once; this deadline spans all frames read while waiting, including those
    // of other slaves.
    const QDeadlineTimer deadline(static_cast<qint64>(m_timing.Timeout(kReplyTimeoutMs)));
    while (!deadline.hasExpired()) {
        const QByteArray reply =
            ReadReply(0, static_cast<uint32_t>(qMax<qint64>(deadline.remainingTime(), 0)));
        if (reply.isEmpty()) {
            return false;
        }
        if (!FrameCheck::HasValidCrc(reply) || (Byte(reply, 1) & kExceptionFlag) != 0) {
            return false; // a broken or refusing answer: no point in waiting for another
        }
        if (Byte(reply, 0) != m_address) {
            continue; // another slave on the bus
        }
        // When parsing fails, the identification from an earlier call stays in place;
        // ForgetIdentification clears it.
        return ParseIdentification(m_address, reply, &m_identification);
    }
    return false;
}

bool TProtocolModbus::RegisterExchange(const QByteArray& request, uint8_t function, int expectedLength,
                                       bool noReply, int tries, QByteArray* reply)
{
    if (!IsOpen()) {
        return false;
    }
    for (int attempt = 0; attempt < tries; ++attempt) {
        // A failed write uses up a try, so a dead port cannot keep the loop running.
        if (!m_serial->Write(request)) {
            continue;
        }
        // Without a reply nothing can confirm the write, so the request goes out on all tries and
        // the method ends with false. Callers must not take that for a failure.
        if (noReply) {
            continue;
        }
        const QByteArray answer = ReadReply(expectedLength, m_timing.Timeout(kReplyTimeoutMs));
        // Any unfitting answer, be it empty, an exception or from another slave, costs a try and
        // has the request sent again. Three tries at the nominal 5 s can therefore block for about
        // 15 s.
        if (CheckRegisterReply(m_address, function, expectedLength, answer)) {
            if (reply != nullptr) {
                *reply = answer;
            }
            return true;
        }
    }
    return false;
}

bool TProtocolModbus::ReadRegister(uint8_t function, uint16_t reg, uint16_t* value)
{
    QByteArray request;
    request.append(static_cast<char>(m_address)).append(static_cast<char>(function));
    AppendBig16(request, reg);
    AppendBig16(request, 1);
    FrameCheck::AppendCrc(request);
    QByteArray reply;
    // The 7 bytes are address, function, byte count, two value bytes and the CRC. The byte count
    // must be 2 for one register, and it is read only after the exchange succeeded, as `reply` is
    // empty otherwise.
    if (!RegisterExchange(request, function, 7, false, kRegisterTries, &reply) || Byte(reply, 2) != 2) {
        return false;
    }
    *value = static_cast<uint16_t>((Byte(reply, 3) << 8) | Byte(reply, 4));
    return true;
}

bool TProtocolModbus::WriteRegister(uint8_t function, uint16_t reg, bool noReply, int tries, uint16_t value)
{
    QByteArray request;
    request.append(static_cast<char>(m_address)).append(static_cast<char>(function));
    AppendBig16(request, reg);
    AppendBig16(request, value);
    FrameCheck::AppendCrc(request);
    // The expected 8 bytes are address, function, register, value and CRC, the same size as the
    // request.
    return RegisterExchange(request, function, 8, noReply, tries, nullptr);
}

bool TProtocolModbus::WriteRegisters(uint8_t function, uint16_t reg, bool noReply, int tries,
                                     const QList<uint16_t>& values)
{
    // 123 registers is the Modbus limit for one write; their 246 data bytes also fit the one-byte
    // count below.
    if (values.isEmpty() || values.size() > 123) {
        return false;
    }
    QByteArray request;
    request.append(static_cast<char>(m_address)).append(static_cast<char>(function));
    AppendBig16(request, reg);
    // Three values give a register count of 3, a byte count of 6 and a 15-byte frame with its CRC.
    // The reply stays at 8 bytes however many registers are written.
    AppendBig16(request, static_cast<uint16_t>(values.size()));
    request.append(static_cast<char>(values.size() * 2));
    for (const uint16_t value : values) {
        AppendBig16(request, value);
    }
    FrameCheck::AppendCrc(request);
    return RegisterExchange(request, function, 8, noReply, tries, nullptr);
}

bool TProtocolModbus::RequestBootloader(uint32_t a, uint32_t b)
{
    if (m_serial == nullptr || m_serial->GetCommPort() == 0 || !m_serial->Open()) {
        return false;
    }
    const QByteArray request = BuildRequestBootloader(m_address, a, b);
    for (int attempt = 0; attempt < kBootloaderRequestTries; ++attempt) {
        if (!m_serial->Write(request)) {
            continue;
        }
        const QByteArray reply = ReadReply(6, m_timing.Timeout(kReplyTimeoutMs));
        // An exception answer comes with function 0xE5 instead of 0x65, so a refusal counts as
        // unanswered and leads to the next try.
        if (FrameCheck::HasValidCrc(reply) && Byte(reply, 0) == m_address &&
            Byte(reply, 1) == kFunctionRequestBootloader) {
            return true;
        }
    }
    return false;
}

int TProtocolModbus::SendMei(uint8_t checkByteIndex, uint8_t checkValue, const QByteArray& frame,
                             uint32_t timeoutMs, int expectedLength, QByteArray* reply)
{
    if (!IsOpen() || !m_serial->Write(frame)) {
        return kStatusFailed;
    }
    // Address 0 is the Modbus broadcast, which no slave answers, so waiting would only run into
    // the time-out. `reply` is left as it was.
    if (m_address == 0) {
        return kStatusOk;
    }
    const QByteArray answer = ReadReply(expectedLength, timeoutMs);
    // Handed over before the checks, so the caller also gets a rejected answer, or an empty one
    // after a time-out.
    if (reply != nullptr) {
        *reply = answer;
    }
    // The checked byte must lie before the CRC: index 4 needs at least 7 bytes, index 2 at least
    // 5.
    if (answer.size() <= checkByteIndex + 2 || !FrameCheck::HasValidCrc(answer) ||
        Byte(answer, 0) != m_address || Byte(answer, 1) != kFunctionIdentify) {
        return kStatusFailed;
    }
    return Byte(answer, checkByteIndex) == checkValue ? kStatusOk : kStatusOtherCommand;
}

int TProtocolModbus::BootCommand(uint8_t subCommand, const QByteArray& data, uint32_t timeoutMs,
                                 int expectedLength, QByteArray* reply)
{
    // Byte 4 of the answer repeats the sub-command, after address, function, MEI type and length.
    return SendMei(4, subCommand, BuildBootCommand(m_address, subCommand, data), timeoutMs, expectedLength,
                   reply);
}

int TProtocolModbus::MeiCommand(uint8_t meiType, const QByteArray& data, uint32_t timeoutMs,
                                int expectedLength, QByteArray* reply)
{
    QByteArray frame;
    frame.append(static_cast<char>(m_address)).append(static_cast<char>(kFunctionIdentify));
    // Unlike BuildBootCommand, no length byte is added: `data` must hold everything that follows
    // the MEI type. The answer is matched on that type at byte 2.
    frame.append(static_cast<char>(meiType)).append(data);
    FrameCheck::AppendCrc(frame);
    return SendMei(2, meiType, frame, timeoutMs, expectedLength, reply);
}

// Without a transport, this setter and the two after it do nothing and report nothing.
void TProtocolModbus::SetCommPort(uint8_t portNumber)
{
    if (m_serial != nullptr) {
        m_serial->SetCommPort(portNumber);
    }
}

void TProtocolModbus::SetBaudRate(uint32_t baudRate)
{
    if (m_serial != nullptr) {
        m_serial->SetBaudRate(baudRate);
    }
}

void TProtocolModbus::SetRs485(bool rs485)
{
    if (m_serial != nullptr) {
        m_serial->SetRs485(rs485);
    }
}

int TProtocolModbus::FindPorts(SerialPortEntry* entries, int capacity, bool openTest) const
{
    return HardDrvSerial::FindPorts(entries, capacity, openTest);
}
