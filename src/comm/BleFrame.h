// The frames of the maker's Bluetooth LE channel: requests in a small envelope (start byte,
// sequence number, length, unit identifier, protocol data unit, two closing bytes) and the rules
// for judging a notified reply. Pure functions, no state; safe on any thread.
#pragma once

#include <cstdint>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

// Envelope around the protocol data unit.
inline constexpr uint8_t kBleFrameStart = 0x5A;
inline constexpr uint8_t kBleUnitIdentifier = 1;
inline constexpr int kBleEnvelopeBytes = 7;                // frame length = length byte + this
inline constexpr int kBleMaxWriteValues = 124;             // function 72: the length byte holds 2n + 7
inline constexpr int kBleMaxEncapsulatedWriteValues = 122; // encapsulated 16: 2n + 10

/// What one request is waiting for; enough to judge a notified reply.
struct TBleRequestInfo
{
    uint8_t sequence = 0;
    int function = 0; // the inner function for an encapsulated request
    bool encapsulated = false;
    uint16_t expectedCount = 0;
    /// Writes of the same request before this one, whose sequences came just before: every write asks
    /// the same, so a slow device's late reply to any of them answers the request.
    uint8_t earlierWrites = 0;
};

/// The verdict on one notified reply.
struct TBleReply
{
    enum class Verdict
    {
        Ignore, // not this request's reply, or too short to read: keep waiting
        Accept,
        Reject // the device answered, but not as asked: a failed attempt
    };
    Verdict verdict = Verdict::Ignore;
    QList<int16_t> values;     // words (70, encapsulated read) or data bytes (1, 2)
    QList<QByteArray> objects; // function 43
    int objectCount = 0;
    /// The code of the device's exception reply (it refused the request); 0 for any other reply.
    int exceptionCode = 0;
    QString logLine; // empty when the reply is not logged
};

namespace BleFrame {
/// The request frame of function 1, 2, 43, 70 or 72; empty for any other function, a write without
/// values or one that does not fit the length byte. For 43, address is the read-device-identification
/// code and count the object identifier.
[[nodiscard]] QByteArray BuildRequestFrame(uint8_t sequence, int function, uint16_t address, uint16_t count,
                                           const int16_t* values);
/// The encapsulated request frame: tunnel bytes in front of function 0 to 3 (read) or 16 (write).
[[nodiscard]] QByteArray BuildEncapsulatedFrame(uint8_t sequence, uint8_t tunnel1, uint8_t tunnel2,
                                                uint8_t tunnel3, int function, uint16_t address,
                                                uint16_t count, const int16_t* values);
/// The envelope around a body (unit identifier and protocol data unit) of at most 255 bytes.
[[nodiscard]] QByteArray WrapFrame(uint8_t sequence, const QByteArray& body);
/// Judges a notified reply against the request waiting for it. Every byte position is checked against
/// the reply's length before it is read.
[[nodiscard]] TBleReply ParseReply(const TBleRequestInfo& request, const QByteArray& reply);
/// Length of the whole frame that `prefix` begins (its length byte plus the envelope); 0 while the
/// prefix is too short to tell, -1 when it does not begin a frame. A device that keeps small packets splits
/// a reply over several notifications.
[[nodiscard]] int FrameLength(const QByteArray& prefix);
/// Every byte as two upper-case hex digits, no separators.
[[nodiscard]] QString BytesToHexText(const QByteArray& bytes);
} // namespace BleFrame
