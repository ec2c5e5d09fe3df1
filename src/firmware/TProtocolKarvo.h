// The maker's raw serial frames (address, function, data, CRC) and the reports of the USB HID
// bootloaders: restart requests on the serial port, then 64-byte reports through the HID transport.
// Neither transport is owned. Runs on the caller's thread.
#pragma once

#include <cstdint>
#include <functional>

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include "firmware/FirmwareFile.h"
#include "firmware/HardDrvHID.h"
#include "firmware/TProtocol.h"

/// One PROGRAM_DEVICE report of a HEX image and how many data records of the file it completes.
struct TProgramReport
{
    QByteArray report; // 64 bytes
    uint32_t recordsDone = 0;
};

/// The memory layout a USB HID bootloader reports (QUERY_DEVICE).
struct TBootloaderLayout
{
    uint16_t blockSize = 0;
    uint8_t addressUnit = 0;
    uint32_t startAddress = 0;
};

class TProtocolKarvo : public TProtocol
{
public:
    static constexpr uint8_t kFunctionRestartHid = 100;
    static constexpr uint8_t kFunctionRestartHidOld = 85;
    static constexpr uint8_t kQueryDevice = 0x02;
    static constexpr uint8_t kEraseDevice = 0x04;
    static constexpr uint8_t kProgramDevice = 0x05;
    static constexpr uint8_t kProgramComplete = 0x06;
    static constexpr uint8_t kResetDevice = 0x08;
    static constexpr int kReportBytes = 64;
    static constexpr uint32_t kLastProgramAddress = 0x7FFFFFF8u;

    /// Sets the HID transport's read time-out to 500 ms.
    TProtocolKarvo(HardDrvSerial* serial, HardDrvHID* hid, TTiming timing);

    /// One raw frame: address, function, data, CRC (low byte first). The result of the serial write.
    bool SendFrame(uint8_t function, const QByteArray& data);
    /// The answer to a raw frame on the serial port: a frame from this address, with its CRC, naming
    /// `function` without the exception bit. Waits up to `timeoutMs`.
    bool ReadFrameReply(uint8_t function, int maxLength, uint32_t timeoutMs, QByteArray* reply);

    bool HidWrite(const QByteArray& data);
    /// One input report (logged as received); false when none came within the HID read time-out.
    bool HidRead(QByteArray* data, int maxLength);
    bool WaitDeviceListChange();
    uint8_t GetCommPort() const { return m_serial != nullptr ? m_serial->GetCommPort() : 0; }

    /// Tells the device on the serial port to restart into its USB HID bootloader (`function` 100, or 85
    /// for older models; data 0, 0, 0), up to 3 sends until one is written, then closes the port. Without
    /// a port number or when the port does not open, nothing is sent and the HID transport's wait for a
    /// device-list change is turned off: the device is taken to be in its bootloader already. False when
    /// no send could be written.
    bool RestartIntoHidBootloader(uint8_t function);
    /// QUERY_DEVICE: false when no answer echoing 0x02 comes.
    bool QueryDevice(TBootloaderLayout* layout);
    /// Writes the PROGRAM_DEVICE reports of the image, then PROGRAM_COMPLETE. `progress` (may be empty)
    /// gets each report's records done and the data record count after each write. False at the first
    /// failed write.
    bool ProgramHex(const QList<FirmwareFile::THexRecord>& records, uint16_t blockSize, uint8_t addressUnit,
                    uint32_t startAddress, const std::function<void(uint32_t, uint32_t)>& progress);

    /// The PROGRAM_DEVICE reports of a HEX image: data records from `startAddress` on (in address units)
    /// fill blocks of `blockSize` bytes that end at report byte 63, in file order; the last block is
    /// padded with 0xFF. The signature record and everything after the end-of-file record are left out.
    static QList<TProgramReport> BuildProgramReports(const QList<FirmwareFile::THexRecord>& records,
                                                     uint16_t blockSize, uint8_t addressUnit,
                                                     uint32_t startAddress);

private:
    HardDrvHID* m_hid;
};
