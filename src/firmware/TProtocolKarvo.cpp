/*
 * Exchanges raw frames over the serial port and drives a USB HID bootloader through 64-byte
 * reports. A HID update starts with the restart frame on the serial port; QueryDevice then yields
 * the block size, address unit and start address that ProgramHex takes. ProgramHex has the whole
 * image cut into reports before the first one is written, and sends the completion command only
 * after every report was accepted. Either transport may be null, in which case its calls fail.
 */
#include "firmware/TProtocolKarvo.h"

#include <algorithm>

#include <QtCore/QDeadlineTimer>

#include "firmware/TfrmFrames.h"

namespace {
constexpr uint16_t kHidReadTimeoutMs = 500;
constexpr int kRestartSends = 3;

// Low byte first: 0x00012000 at index 1 puts 00 20 01 00 into bytes 1 to 4. The report must
// already reach index at + 3.
void PutLittle32(QByteArray& report, int at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        report[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}
} // namespace

TProtocolKarvo::TProtocolKarvo(HardDrvSerial* serial, HardDrvHID* hid, TTiming timing)
    : TProtocol(serial, timing)
    , m_hid(hid)
{
    if (m_hid != nullptr) {
        m_hid->SetReadTimeoutMs(kHidReadTimeoutMs);
    }
}

bool TProtocolKarvo::SendFrame(uint8_t function, const QByteArray& data)
{
    QByteArray frame;
    frame.append(static_cast<char>(m_address)).append(static_cast<char>(function)).append(data);
    return SendWithCrc(frame);
}

bool TProtocolKarvo::ReadFrameReply(uint8_t function, int maxLength, uint32_t timeoutMs, QByteArray* reply)
{
    // One deadline covers the whole wait, so frames from other slaves use up the time instead of
    // restarting it.
    const QDeadlineTimer deadline(static_cast<qint64>(timeoutMs));
    while (!deadline.hasExpired()) {
        const QByteArray answer =
            ReadReply(0, static_cast<uint32_t>(std::max<qint64>(deadline.remainingTime(), 0)));
        if (answer.isEmpty()) {
            return false;
        }
        // A valid CRC also means at least 4 bytes, which makes the reads of bytes 0 and 1 below
        // possible.
        if (answer.size() > maxLength || !FrameCheck::HasValidCrc(answer)) {
            return false;
        }
        if (static_cast<uint8_t>(answer[0]) != m_address) {
            continue; // another slave on the bus
        }
        *reply = answer;
        // The frame has been handed over by now, so after an exception answer the caller gets
        // false but can still look at it. For function 72 such an answer carries 200 (72 + 128).
        return static_cast<uint8_t>(answer[1]) == function; // an exception answer has bit 7 set
    }
    return false;
}

bool TProtocolKarvo::RestartIntoHidBootloader(uint8_t function)
{
    if (GetCommPort() == 0 || !Open()) {
        if (m_hid != nullptr) {
            m_hid->SetWaitEnabled(false);
        }
        return true;
    }
    bool sent = false;
    // Only a failed write is repeated; no answer is awaited, so success means the frame was
    // written, not that the device restarted.
    for (int attempt = 0; attempt < kRestartSends && !sent; ++attempt) {
        sent = SendFrame(function, QByteArray(3, '\0'));
    }
    TSystemClock::PumpEvents();
    Close();
    return sent;
}

bool TProtocolKarvo::HidWrite(const QByteArray& data) { return m_hid != nullptr && m_hid->Write(data); }

bool TProtocolKarvo::HidRead(QByteArray* data, int maxLength)
{
    if (m_hid == nullptr) {
        return false;
    }
    const bool read = m_hid->Read(data, maxLength);
    TfrmFrames::Log(read ? *data : QByteArray(), TfrmFrames::kDirectionReceived);
    return read;
}

bool TProtocolKarvo::WaitDeviceListChange() { return m_hid != nullptr && m_hid->WaitDeviceListChange(); }

bool TProtocolKarvo::QueryDevice(TBootloaderLayout* layout)
{
    QByteArray reply;
    // The size test must come before the byte reads: the start address ends at byte 7, so 8 bytes
    // are the least that will do.
    if (!HidWrite(QByteArray(1, static_cast<char>(kQueryDevice))) ||
        !HidRead(&reply, HardDrvHID::kMaxInputBytes) || reply.size() < 8 ||
        static_cast<uint8_t>(reply[0]) != kQueryDevice) {
        return false;
    }
    layout->blockSize = static_cast<uint8_t>(reply[1]);
    layout->addressUnit = static_cast<uint8_t>(reply[2]);
    layout->startAddress = 0;
    // Bytes 4 to 7 hold the address low byte first: 00 20 00 00 gives 0x2000.
    for (int i = 0; i < 4; ++i) {
        layout->startAddress |= static_cast<uint32_t>(static_cast<uint8_t>(reply[4 + i])) << (8 * i);
    }
    return true;
}

QList<TProgramReport> TProtocolKarvo::BuildProgramReports(const QList<FirmwareFile::THexRecord>& records,
                                                          uint16_t blockSize, uint8_t addressUnit,
                                                          uint32_t startAddress)
{
    QList<TProgramReport> reports;
    // A block larger than the report's data room cannot be sent; nor can a zero unit address anything.
    if (blockSize == 0 || blockSize > kReportBytes - 6 || addressUnit == 0) {
        return reports;
    }
    QByteArray report;
    int fill = 0;
    uint32_t recordsDone = 0;
    uint32_t upper = 0;
    // Data is aligned to the end of the report: with a block size of 56 it fills bytes 8 to 63,
    // and bytes 6 and 7 stay zero.
    const int first = kReportBytes - blockSize;
    auto startBlock = [&](uint32_t address) {
        report = QByteArray(kReportBytes, '\0');
        report[0] = static_cast<char>(kProgramDevice);
        PutLittle32(report, 1, address);
        report[5] = static_cast<char>(blockSize);
        fill = 0;
    };
    for (const FirmwareFile::THexRecord& record : records) {
        if (record.type == 1) {
            break;
        }
        // Type 4 supplies the upper 16 address bits for the data records that follow. Data 00 01
        // and a record offset of 0x2000 give linear 0x12000, which is device address 0x9000 with
        // an address unit of 2.
        if (record.type == 4 && record.data.size() >= 2) {
            upper = (static_cast<uint32_t>(static_cast<uint8_t>(record.data[0])) << 8) |
                    static_cast<uint8_t>(record.data[1]);
            continue;
        }
        if (record.type != 0) {
            continue;
        }
        // Counted before the range test, so records that are left out still move the progress on.
        ++recordsDone;
        const uint32_t linear = (upper << 16) + record.offset;
        const uint32_t address = linear / addressUnit;
        if (address < startAddress || address >= kLastProgramAddress) {
            continue;
        }
        for (qsizetype i = 0; i < record.data.size(); ++i) {
            if (report.isEmpty()) {
                startBlock(static_cast<uint32_t>((linear + static_cast<uint32_t>(i)) / addressUnit));
            }
            report[first + fill] = record.data[i];
            // A record may straddle two blocks. With 16-byte records and 56-byte blocks, the
            // fourth record gives 8 bytes to the first block, reported with 4 records done, and
            // its other 8 open the next block at that record's address plus 8 bytes.
            if (++fill == blockSize) {
                reports.append({report, recordsDone});
                report.clear();
            }
        }
    }
    if (!report.isEmpty()) {
        for (int i = fill; i < blockSize; ++i) {
            report[first + i] = static_cast<char>(0xFF);
        }
        reports.append({report, recordsDone});
    }
    return reports;
}

bool TProtocolKarvo::ProgramHex(const QList<FirmwareFile::THexRecord>& records, uint16_t blockSize,
                                uint8_t addressUnit, uint32_t startAddress,
                                const std::function<void(uint32_t, uint32_t)>& progress)
{
    const QList<TProgramReport> reports = BuildProgramReports(records, blockSize, addressUnit, startAddress);
    // Counts by the same rule as BuildProgramReports, up to the end-of-file record, so the records
    // done never exceed this total.
    uint32_t dataRecords = 0;
    for (const FirmwareFile::THexRecord& record : records) {
        if (record.type == 1) {
            break;
        }
        dataRecords += record.type == 0 ? 1 : 0;
    }
    for (const TProgramReport& report : reports) {
        if (!HidWrite(report.report)) {
            return false;
        }
        if (progress) {
            progress(report.recordsDone, dataRecords);
        }
        TSystemClock::PumpEvents();
    }
    return HidWrite(QByteArray(1, static_cast<char>(kProgramComplete)));
}
