#include "comm/BleFrame.h"

#include "comm/ModbusFrame.h"

namespace BleFrame {
namespace {
// After the envelope's head, the unit identifier and the tunnel bytes.
constexpr int kEncapsulatedFunctionAt = 9;

bool IsEncapsulatedFunction(int function) { return (function >= 0 && function <= 3) || function == 16; }

void AppendWord(QByteArray& frame, uint16_t word)
{
    frame.append(static_cast<char>(word >> 8));
    frame.append(static_cast<char>(word & 0xFF));
}

uint8_t At(const QByteArray& bytes, qsizetype position) { return static_cast<uint8_t>(bytes.at(position)); }

/// Reads byteCount/2 words from `first`; false when they are not all inside the reply.
bool ReadWords(const QByteArray& reply, int first, int byteCount, QList<int16_t>& words)
{
    const int wordCount = byteCount / 2;
    if (first + wordCount * 2 > reply.size()) {
        return false;
    }
    for (int i = 0; i < wordCount; ++i) {
        const int high = At(reply, first + 2 * i);
        const int low = At(reply, first + 2 * i + 1);
        words.append(static_cast<int16_t>((high << 8) | low));
    }
    return true;
}

TBleReply Ignored() { return {}; }
} // namespace

QByteArray WrapFrame(uint8_t sequence, const QByteArray& body)
{
    QByteArray frame;
    frame.reserve(body.size() + 7);
    frame.append(static_cast<char>(kBleFrameStart));
    frame.append(static_cast<char>(sequence));
    frame.append('\0');
    frame.append('\0');
    frame.append(static_cast<char>(body.size()));
    frame.append(body);
    frame.append('\0');
    frame.append('\0');
    return frame;
}

QByteArray BuildRequestFrame(uint8_t sequence, int function, uint16_t address, uint16_t count,
                             const int16_t* values)
{
    QByteArray body;
    body.append(static_cast<char>(kBleUnitIdentifier));
    body.append(static_cast<char>(function));
    switch (function) {
    case 1:
    case 2:
    case 70:
        AppendWord(body, address);
        AppendWord(body, count);
        break;
    case 43:
        // The caller passes the read-device-identification code as address, the object as count.
        body.append(static_cast<char>(14));
        body.append(static_cast<char>(address));
        body.append(static_cast<char>(count));
        break;
    case 72:
        if (values == nullptr || count > kBleMaxWriteValues) {
            return {};
        }
        AppendWord(body, address);
        AppendWord(body, count);
        body.append(static_cast<char>(2 * count));
        for (int i = 0; i < count; ++i) {
            AppendWord(body, static_cast<uint16_t>(values[i]));
        }
        break;
    default:
        return {};
    }
    return WrapFrame(sequence, body);
}

QByteArray BuildEncapsulatedFrame(uint8_t sequence, uint8_t tunnel1, uint8_t tunnel2, uint8_t tunnel3,
                                  int function, uint16_t address, uint16_t count, const int16_t* values)
{
    if (!IsEncapsulatedFunction(function)) {
        return {};
    }
    QByteArray body;
    body.append(static_cast<char>(kBleUnitIdentifier));
    body.append(static_cast<char>(tunnel1));
    body.append(static_cast<char>(tunnel2));
    body.append(static_cast<char>(tunnel3));
    body.append(static_cast<char>(function));
    AppendWord(body, address);
    AppendWord(body, count);
    if (function == 16) {
        if (values == nullptr || count > kBleMaxEncapsulatedWriteValues) {
            return {};
        }
        body.append(static_cast<char>(2 * count));
        for (int i = 0; i < count; ++i) {
            AppendWord(body, static_cast<uint16_t>(values[i]));
        }
    }
    return WrapFrame(sequence, body);
}

TBleReply ParseReply(const TBleRequestInfo& request, const QByteArray& reply)
{
    // Every position is checked against the reply's length before it is read: a reply too short
    // for what it must carry is not this request's answer, and the attempt runs into its time-out.
    // Every write of one request asks the same: a slow device's late reply to an earlier one answers it.
    if (reply.size() < 7 ||
        static_cast<uint8_t>(request.sequence - static_cast<uint8_t>(At(reply, 1))) > request.earlierWrites) {
        return Ignored();
    }
    const int expectedFunction = request.encapsulated ? 43 : request.function;
    TBleReply result;
    if (At(reply, 6) != expectedFunction) {
        result.verdict = TBleReply::Verdict::Reject;
        if (At(reply, 6) == (expectedFunction | ModbusFrame::kExceptionFlag)) {
            result.exceptionCode = ModbusFrame::ExceptionCodeOf(reply, 6);
        }
        result.logLine = QStringLiteral("Response erro: ") + BytesToHexText(reply);
        return result;
    }
    // An encapsulated reply carries the module's function after the tunnel bytes; the module's
    // exception reply is shorter than any answer and would otherwise be waited out or, read as a
    // byte count, taken for data.
    if (request.encapsulated && reply.size() > kEncapsulatedFunctionAt &&
        At(reply, kEncapsulatedFunctionAt) == (request.function | ModbusFrame::kExceptionFlag)) {
        result.verdict = TBleReply::Verdict::Reject;
        result.exceptionCode = ModbusFrame::ExceptionCodeOf(reply, kEncapsulatedFunctionAt);
        result.logLine = QStringLiteral("Response erro: ") + BytesToHexText(reply);
        return result;
    }
    const QString responseLine = QStringLiteral("Response: ") + BytesToHexText(reply);
    result.verdict = TBleReply::Verdict::Accept;
    if (request.encapsulated) {
        if (request.function == 16) {
            if (reply.size() < 14) {
                return Ignored();
            }
            const uint16_t written = static_cast<uint16_t>((At(reply, 12) << 8) | At(reply, 13));
            if (written != request.expectedCount) {
                result.verdict = TBleReply::Verdict::Reject;
            }
        } else {
            if (reply.size() < 11) {
                return Ignored();
            }
            const int byteCount = At(reply, 10);
            // The caller's buffer holds exactly the words asked for: any other count is refused.
            if (byteCount != 2 * request.expectedCount) {
                result.verdict = TBleReply::Verdict::Reject;
            } else if (!ReadWords(reply, 11, byteCount, result.values)) {
                return Ignored();
            }
        }
        result.logLine = responseLine;
        return result;
    }
    switch (request.function) {
    case 43: {
        if (reply.size() < 15) {
            return Ignored();
        }
        result.objectCount = At(reply, 12);
        // Each object is id, length, value; after the last value the walk still reads one more
        // length, which lands on the envelope's closing bytes.
        int lengthAt = 14;
        int length = At(reply, lengthAt);
        for (int i = 0; i < result.objectCount; ++i) {
            const int valueAt = lengthAt + 1;
            lengthAt = valueAt + length + 1;
            if (lengthAt >= reply.size()) {
                return Ignored();
            }
            result.objects.append(reply.mid(valueAt, length));
            length = At(reply, lengthAt);
        }
        return result;
    }
    case 1:
    case 2: {
        if (reply.size() < 8) {
            return Ignored();
        }
        const int byteCount = At(reply, 7);
        if (byteCount != (request.expectedCount + 7) / 8) {
            result.verdict = TBleReply::Verdict::Reject;
        } else if (8 + byteCount > reply.size()) {
            return Ignored();
        } else {
            for (int i = 0; i < byteCount; ++i) {
                result.values.append(static_cast<int16_t>(At(reply, 8 + i)));
            }
        }
        break;
    }
    case 70: {
        if (reply.size() < 8) {
            return Ignored();
        }
        const int byteCount = At(reply, 7);
        if (byteCount != 2 * request.expectedCount) {
            result.verdict = TBleReply::Verdict::Reject;
        } else if (!ReadWords(reply, 8, byteCount, result.values)) {
            return Ignored();
        }
        break;
    }
    case 72: {
        if (reply.size() < 11) {
            return Ignored();
        }
        const uint16_t written = static_cast<uint16_t>((At(reply, 9) << 8) | At(reply, 10));
        if (written != request.expectedCount) {
            result.verdict = TBleReply::Verdict::Reject;
        }
        break;
    }
    default:
        return Ignored();
    }
    result.logLine = responseLine;
    return result;
}

int FrameLength(const QByteArray& prefix)
{
    constexpr int kLengthAt = 4;
    if (!prefix.isEmpty() && At(prefix, 0) != kBleFrameStart) {
        return -1;
    }
    if (prefix.size() <= kLengthAt) {
        return 0;
    }
    return At(prefix, kLengthAt) + kBleEnvelopeBytes;
}

QString BytesToHexText(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }
} // namespace BleFrame
