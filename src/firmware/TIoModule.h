// The DIN-rail I/O module family: the serial bootloader sequence of the current bootloaders (older ones
// cannot be written), with its own command and restart registers, a 5 s answer time-out per block, a
// finishing command tried up to 5 times and a return to the application that reopens the port once per
// try. Four models set the device's clock after a verified update. Runs on the caller's thread.
#pragma once

#include "firmware/TSerialFamily.h"

class TIoModule : public TSerialFamily
{
public:
    static constexpr uint16_t kCommandRegister = 4059;
    static constexpr uint16_t kClockRegister = 1039;
    static constexpr uint32_t kBlockTimeoutMs = 5000;
    static constexpr int kFinishAttempts = 5;

    TIoModule(TDeviceContext context, uint16_t deviceId, uint16_t bootloaderId);

    bool EnterBootloaderMode(uint32_t a, uint32_t b) override;
    bool InitBootloaderMode(uint8_t flag) override;
    bool EraseMemory() override;
    bool WriteMemory() override;
    bool WriteProgramSize(uint32_t value) override;
    bool EnterAppMode(uint32_t a, uint32_t b) override;
    bool VerifyFirmwareUpdate() override;

protected:
    void SetRestartRegister(uint16_t reg) { m_restartRegister = reg; }
    /// The models that set their clock to the computer's UTC time once the new version is verified.
    void SetClockAfterUpdate(bool on) { m_setsClock = on; }
    void SetRs485(bool on) { m_modbus->SetRs485(on); }

private:
    bool EraseOld();
    void WriteClock();

    bool m_setsClock = false;
};

class TMarloxConnect : public TIoModule
{
public:
    explicit TMarloxConnect(TDeviceContext context);
};

class TMarloxPlexor : public TIoModule
{
public:
    explicit TMarloxPlexor(TDeviceContext context);
};

class TMarloxOEE_WRL : public TIoModule
{
public:
    explicit TMarloxOEE_WRL(TDeviceContext context);
};

class TMarloxOEE_ETH : public TIoModule
{
public:
    explicit TMarloxOEE_ETH(TDeviceContext context);
};

class TMarloxIoT_WRL : public TIoModule
{
public:
    explicit TMarloxIoT_WRL(TDeviceContext context);
};

class TMarloxIoT_ETH : public TIoModule
{
public:
    explicit TMarloxIoT_ETH(TDeviceContext context);
};
