// The IoT family (IoT devices and gateways): the serial bootloader sequence in its current form only,
// with a shorter preparation (the bootloader is told nothing before erasing), its own restart register
// and a rate of its own. The gateway TZelbrookAirPlus carries a second processor whose image follows the
// payload in the firmware file: it is kept in an auxiliary file when the file is opened and flashed on
// request by esptool, an outside program started as a child process. Runs on the caller's thread.
#pragma once

#include <QtCore/QString>

#include "firmware/TSerialFamily.h"

class TIoTDevice : public TSerialFamily
{
public:
    static constexpr uint16_t kCommandRegister = 11;
    static constexpr uint16_t kRestartRegister = 2011;
    static constexpr uint32_t kBlockTimeoutMs = 500;
    static constexpr uint32_t kSettleMs = 500;
    static constexpr uint32_t kRestartPauseMs = 1500;

    TIoTDevice(TDeviceContext context, uint16_t deviceId, uint16_t bootloaderId);

    bool EnterBootloaderMode(uint32_t a, uint32_t b) override;
    /// The family's bootloader needs no preparation: nothing is sent.
    bool InitBootloaderMode(uint8_t flag) override;
    bool EraseMemory() override;
    bool WriteMemory() override;
    bool WriteProgramSize(uint32_t value) override;
    bool EnterAppMode(uint32_t a, uint32_t b) override;
    void SetBaudRate(uint32_t baudRate) override;

protected:
    bool SendRestartToBootloader() override;
};

class TWalvinIoT : public TIoTDevice
{
public:
    explicit TWalvinIoT(TDeviceContext context);
};

class THumvarAirPlus : public TIoTDevice
{
public:
    explicit THumvarAirPlus(TDeviceContext context);
};

class TZelbrookAirPlus : public TIoTDevice
{
public:
    static constexpr uint32_t kGatewayBaudRate = 6789;
    static constexpr uint32_t kAfterFlashBaudRate = 115200;
    static constexpr qint64 kReadLimit = 2 * 1024 * 1024;
    static constexpr char kFlasherName[] = "esptool";

    explicit TZelbrookAirPlus(TDeviceContext context);

    /// A .cbin (or .mbin) file: the payload is checked as usual; the bytes after it are the second image,
    /// kept in the auxiliary file. A file longer than what is read is refused (its second image would be
    /// cut), as is one whose auxiliary file cannot be written (error 1).
    int OpenFirmwareFile(const QString& path) override;
    void SetCommPort(uint8_t portNumber) override;
    /// Flashes the second image with esptool through the device's port; false when no image is waiting,
    /// esptool is not installed or does not end with exit code 0.
    bool WriteSecondMemory() override;

    /// <local application data>/Lumeno/FirmwareAux.bin
    static QString AuxiliaryPath();
    /// esptool beside the program, else on the PATH; empty when neither.
    static QString FindFlasher();
    const QString& GetAuxPath() const { return m_auxPath; }

private:
    QString m_auxPath;
};
