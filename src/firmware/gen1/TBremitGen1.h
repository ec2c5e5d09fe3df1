// The first-generation update session: one object that holds the whole state of an update and runs
// every step itself, choosing the transport, the file format, the registers and the waits by device
// id. Serial devices take .cbin images over the Modbus bootloader protocol; the others HEX files over
// the USB HID bootloader reports. The transports belong to the library; the session borrows them.
// Runs on the caller's thread; the progress thread only reads the step and timing fields.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include "firmware/FirmwareFile.h"
#include "firmware/HardDrvHID.h"
#include "firmware/HardDrvSerial.h"
#include "firmware/TDevice.h"
#include "firmware/TProtocolKarvo.h"
#include "firmware/TProtocolModbus.h"

namespace BremitGen1 {
/// The constants of a device id (transport, command register and its write, waits).
struct TIdConstants
{
    bool serial = false;
    bool rs485 = false;
    uint16_t commandRegister = 1026;
    uint8_t commandFunction = 6;
    bool commandMultiple = false;
    uint32_t bootWaitMs = 3000;
    uint32_t appWaitMs = 10000;
};
TIdConstants ConstantsFor(uint16_t deviceId);

/// The bootloader id that a product code and revision stand for; `oldModel` (may be null) receives
/// whether the device is one of the older models.
uint16_t BootloaderIdFromIdentification(const TIdentification& identification, bool* oldModel);

/// The step text of this generation, with " n/3" while a step is retried.
QByteArray StepText(uint8_t step, uint8_t tryCount);

class TBremit : public TDevice
{
public:
    static constexpr uint32_t kCbinReadLimit = 512 * 1024;
    static constexpr int kSerialTries = 3;

    /// `serial` and `hid` belong to the library and outlive the session; `hid` may be null.
    TBremit(TDeviceContext context, HardDrvSerial* serial, HardDrvHID* hid);
    ~TBremit() override;

    /// Reads and checks the file for the device id; the error code (also kept in GetError).
    int Open(const QString& path, uint16_t deviceId);

    bool EnterBootloaderMode(uint32_t a, uint32_t b) override;
    bool InitBootloaderMode(uint8_t flag) override;
    bool EraseMemory() override;
    bool WriteMemory() override;
    bool UpdateMemory() override;
    bool WriteProgramSize(uint32_t value) override;
    bool EnterAppMode(uint32_t a, uint32_t b) override;
    bool VerifyFirmwareUpdate() override;
    uint16_t GetBootloaderIdFromFile() override;
    uint16_t GetBootloaderIdFromDevice() override { return m_reportedBootloaderId; }
    bool UsesHid() override { return !m_serialSession; }
    uint16_t GetDeviceIdFromDevice() override { return 0; }
    QByteArray GetStepDescription() override;
    int Identify() override;
    int OpenFirmwareFile(const QString& path) override;
    uint32_t GetSerialNumber() override;
    bool SelectDevice(uint16_t vendorId, uint16_t productId, uint16_t bootloaderId) override;
    bool SetSerialNumber(uint32_t serialNumber) override;

    bool IsValidFirmwareFile();
    /// Identifies the device on the serial port (opening and closing it) and returns the bootloader
    /// id it reports; 0 when it does not answer.
    uint16_t IdentifyBootloaderId();
    bool IsSerialSession() const { return m_serialSession; }
    uint16_t GetFileBootloaderId() const { return m_fileBootloaderId; }

private:
    bool OpenCbin(const QString& path);
    bool OpenHex(const QString& path);
    int CheckSignature();
    bool OpenPort();
    void ClosePort();
    /// One identification, with up to 3 tries 5 s apart when `retry`; keeps what it found.
    bool IdentifyDevice(bool retry);
    bool EnterBootloaderSerial(uint32_t a, uint32_t b);
    bool EnterBootloaderHid();
    bool RestartIntoBootloader();
    /// Looks for the device on every port; true when it was found in the state `bootloader` asks for.
    bool SearchPorts();
    bool WriteCommand(uint16_t value, bool noReply, int tries);
    bool CommandReadsDone();
    bool BootCommand(uint8_t subCommand, const QByteArray& data);
    bool SendBlocks();
    bool SendFileOld();
    bool EraseOld();
    bool IsNewBootloader() const { return m_bootloaderVersion >= 110; }
    void FreeImage();

    HardDrvSerial* m_serial;
    HardDrvHID* m_hid;
    std::unique_ptr<TProtocolModbus> m_modbus;
    std::unique_ptr<TProtocolKarvo> m_karvo;
    TIdConstants m_constants;
    bool m_serialSession = false;
    bool m_oldModel = false;
    /// The last entry into the bootloader found the device there, with no restart.
    bool m_foundInBootloader = false;
    uint16_t m_reportedBootloaderId = 0;
    uint16_t m_fileBootloaderId = 0;
    FirmwareFile::THexImage m_hex;
    std::vector<SerialPortEntry> m_portList;
};
} // namespace BremitGen1
