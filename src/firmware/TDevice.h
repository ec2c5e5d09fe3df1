// The device object of an update session: the operations the exported functions call, the state every
// device family keeps (error, step, try, memory layout, image) and the timing of each step that the
// progress percent and the time left rest on. Families derive from it. All operations run on the
// caller's thread; the progress thread only reads the step, try and timing fields, which are atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include "firmware/BremitDll.h"
#include "firmware/TClock.h"
#include "firmware/THidBackend.h"

class TUpdateThread;

/// What a device object gets from the library: its timing and the HID devices of the machine.
struct TDeviceContext
{
    TTiming timing;
    std::shared_ptr<THidBackend> hidBackend;
};

class TDevice
{
public:
    static constexpr int kStepTries = 3;

    explicit TDevice(TDeviceContext context);
    virtual ~TDevice();
    TDevice(const TDevice&) = delete;
    TDevice& operator=(const TDevice&) = delete;

    virtual bool EnterBootloaderMode(uint32_t a, uint32_t b) = 0;
    virtual bool InitBootloaderMode(uint8_t flag) = 0;
    virtual bool EraseMemory() = 0;
    virtual bool WriteMemory() = 0;
    virtual bool UpdateMemory() = 0;
    virtual bool WriteProgramSize(uint32_t value) = 0;
    virtual bool EnterAppMode(uint32_t a, uint32_t b) = 0;
    virtual bool VerifyFirmwareUpdate() = 0;
    virtual uint16_t GetBootloaderIdFromFile() = 0;
    virtual uint16_t GetBootloaderIdFromDevice() = 0;
    virtual bool UsesHid() = 0;
    virtual uint16_t GetDeviceIdFromDevice() = 0;
    /// The step text with the try counter; empty before a file was opened.
    virtual QByteArray GetStepDescription() = 0;
    /// 1 when the device answered an identification, else 0.
    virtual int Identify() = 0;
    /// Reads and checks the firmware file; the error code.
    virtual int OpenFirmwareFile(const QString& path) = 0;
    virtual uint32_t GetSerialNumber() = 0;
    virtual void SetCommPort(uint8_t portNumber);
    virtual bool SelectDevice(uint16_t vendorId, uint16_t productId, uint16_t bootloaderId);
    virtual bool SetSerialNumber(uint32_t serialNumber) = 0;
    virtual bool WriteSecondMemory();
    virtual void SetBaudRate(uint32_t baudRate);
    /// Lets go of the serial port after a failed step, so that the port (and its lock) is free for the
    /// device when it comes back; the next step that needs the port opens it again.
    virtual void ReleasePort() {}

    /// Waits `ms` (scaled), keeping the caller's events flowing and the step's elapsed time current.
    /// Returns the milliseconds waited.
    uint32_t Wait(uint32_t ms);
    /// Starts the step's timing (estimate scaled like the wait), then waits `ms`.
    void StartTimedWait(uint32_t ms, uint32_t estimateMs);
    uint64_t MillisecondsNow() const;
    /// Elapsed ÷ estimate of the current step, not limited to 1.
    double GetProgress() const;
    /// Time left of the step as a fraction of a day; 0 once the estimate is passed.
    double GetTimeLeft() const;
    /// trunc(progress × 100 + 0.5).
    int GetProgressPercent() const;
    uint8_t GetStepIndex() const { return m_step.load(); }
    uint8_t GetTryCount() const { return m_tryCount.load(); }
    uint8_t GetError() const { return m_error; }
    void SetError(uint8_t error) { m_error = error; }

    /// The number formed by all decimal digits of a text, in order (V1.10 gives 110); 0 without digits.
    static uint16_t DigitsToNumber(const QByteArray& text);
    /// The step's text, with " n/3" when `tryCount` is not 0.
    static QByteArray StepText(uint8_t step, uint8_t tryCount);

    /// Starts (first call) or resumes the progress thread calling `callback`.
    void Show(BremitProgressCallback callback, uint32_t user);
    void Hide();
    bool HasProgressThread() const { return m_progressThread != nullptr; }
    void ReportProgress();

    uint16_t GetDeviceId() const { return m_deviceId; }
    uint16_t GetBootloaderId() const { return m_bootloaderId; }
    uint16_t GetFileVersion() const { return m_fileVersion; }
    uint32_t GetImageLength() const { return m_imageLength; }
    uint32_t GetBlockCount() const { return m_blockCount; }
    const QByteArray& GetImage() const { return m_image; }
    bool IsInBootloader() const { return m_inBootloader; }
    uint16_t GetBootloaderVersion() const { return m_bootloaderVersion; }

protected:
    void BeginStep(uint8_t step);
    void SetTry(uint8_t tryCount) { m_tryCount.store(tryCount); }
    void SetTiming(uint32_t elapsedMs, uint32_t estimateMs);

    TDeviceContext m_context;
    bool m_inBootloader = false;
    uint8_t m_error = 0;
    std::atomic<uint8_t> m_step{0};
    std::atomic<uint8_t> m_tryCount{0};
    uint16_t m_serialHighRegister = 0;
    uint16_t m_serialLowRegister = 0;
    uint32_t m_blockCount = 0;
    uint16_t m_appVersion = 0;
    uint64_t m_stepStart = 0;
    std::atomic<uint32_t> m_elapsedMs{0};
    std::atomic<uint32_t> m_estimateMs{1};
    uint16_t m_bootloaderId = 0;
    uint16_t m_blockSize = 0;
    uint8_t m_addressUnit = 1;
    uint32_t m_startAddress = 0;
    uint32_t m_bootWaitMs = 0;
    uint32_t m_appWaitMs = 0;
    uint16_t m_deviceId = 0;
    uint16_t m_bootloaderVersion = 0;
    QByteArray m_image;
    uint32_t m_payloadLength = 0;
    uint16_t m_fileVersion = 0;
    uint32_t m_imageLength = 0;

private:
    std::unique_ptr<TUpdateThread> m_progressThread;
    BremitProgressCallback m_progressCallback = nullptr;
    uint32_t m_callbackUser = 0;
};
