/*
 * Supplies what both frame protocols share: putting a CRC on outgoing frames, checking it on
 * incoming ones, and polling the serial transport for one reply. Without a transport the calls
 * fail quietly, with false or an empty reply.
 */
#include "firmware/TProtocol.h"

#include <algorithm>

#include <QtCore/QDeadlineTimer>

#include "firmware/FirmwareFile.h"
#include "firmware/TfrmFrames.h"

namespace FrameCheck {
void AppendCrc(QByteArray& frame)
{
    const uint16_t crc = FirmwareFile::Crc16(frame);
    frame.append(static_cast<char>(crc & 0xFF));
    frame.append(static_cast<char>(crc >> 8));
}

bool HasValidCrc(const QByteArray& frame, int minimum)
{
    // The floor of 3 leaves at least one byte before the CRC and keeps the index size - 2 valid,
    // even if a caller passes a smaller minimum.
    if (frame.size() < std::max(minimum, 3)) {
        return false;
    }
    const uint16_t crc = FirmwareFile::Crc16(frame.constData(), frame.size() - 2);
    return static_cast<uint8_t>(frame[frame.size() - 2]) == (crc & 0xFF) &&
           static_cast<uint8_t>(frame[frame.size() - 1]) == (crc >> 8);
}
} // namespace FrameCheck

TProtocol::TProtocol(HardDrvSerial* serial, TTiming timing)
    : m_serial(serial)
    , m_timing(timing)
{
}

bool TProtocol::Open() { return m_serial != nullptr && m_serial->Open(); }

bool TProtocol::Close() { return m_serial != nullptr && m_serial->Close(); }

bool TProtocol::SendWithCrc(QByteArray frame)
{
    FrameCheck::AppendCrc(frame);
    return m_serial != nullptr && m_serial->Write(frame);
}

QByteArray TProtocol::ReadReply(int expectedLength, uint32_t timeoutMs)
{
    QByteArray reply;
    if (m_serial == nullptr || !m_serial->IsOpen()) {
        TfrmFrames::Log({}, TfrmFrames::kDirectionReceived);
        return reply;
    }
    // Reply time-outs are wire time, so they run on the machine's clock, not on an injected one.
    const QDeadlineTimer deadline(static_cast<qint64>(timeoutMs));
    // The test comes last, so even a time-out of 0 reads once.
    do {
        if (m_serial->Read(&reply, expectedLength)) {
            TfrmFrames::Log(reply, TfrmFrames::kDirectionReceived);
            return reply;
        }
        // A handler run here may close the port, hence the IsOpen test in the loop condition.
        TSystemClock::PumpEvents();
    } while (!deadline.hasExpired() && m_serial->IsOpen());
    TfrmFrames::Log({}, TfrmFrames::kDirectionReceived);
    return {};
}
