// The data-logger family's side of a serial update: the running application (identification, serial
// number registers, the command register that sends it into its bootloader) and the bootloader, both
// the current one (bootloader sub-commands of function 43) and the older one (command register and
// function-72 block frames). Thread-safe: the peer calls it on its thread while a test inspects it.
#pragma once

#include <cstdint>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMutex>

#include "BootFamily.h"
#include "DeviceSimulator.h"
#include "RegisterMap.h"

struct LoggerPeerSettings
{
    uint8_t address = 1;
    uint16_t deviceId = 544;
    uint16_t bootloaderId = 0x0080;
    /// 110 and above: the current bootloader; below: the older one.
    uint16_t bootloaderVersion = 110;
    uint16_t appVersion = 100;
    /// The firmware version after an update that announced none (older bootloader, marked image).
    uint16_t versionWithoutAnnouncement = 0;
    uint16_t appCommandRegister = 1026;
    uint16_t bootCommandRegister = 1026;
    uint32_t serialNumber = 0x0001E240;
    bool startInBootloader = false;
    /// The product code the application reports (identification object 1); empty: the bootloader id
    /// in four hexadecimal digits and the family's word, as the bootloader reports it.
    QByteArray applicationProductCode;
    /// The maker's protected single-register write (function 71) taken like function 6, as the I/O
    /// modules and IoT devices use it for their command and restart registers.
    bool protectedWrites = false;
    /// The maker's protected write (function 71) in the multiple-register layout (register, count, byte
    /// count, values), taken like function 16, as the serial-to-USB models use it for their command
    /// register.
    bool protectedMultipleWrites = false;
    /// What the running application serves besides the family's own registers (a description's
    /// registers, so that a program can read the device before it updates it); the identification stays
    /// the family's. Empty: only the family's registers.
    RegisterMap applicationRegisters;
    /// The holding register among those where the application reports its firmware version, as the
    /// identification does; -1: none.
    int firmwareVersionRegister = -1;
    /// The device password and the register it is presented to (function 71); -1: none.
    uint16_t password = 0;
    int authenticationRegister = -1;
    /// Holding registers of a clock (year, month, day, hour, minute, second) from this address; -1 none.
    int clockRegister = -1;
    /// How long the bootloader takes before it answers a block (scaled by nothing: wire time).
    int blockAnswerDelayMs = 0;
};

class LoggerBootFamily : public BootFamily
{
public:
    // Command register values and the status a finished command leaves there.
    static constexpr uint16_t kArm = 16;
    static constexpr uint16_t kRestart = 18;
    static constexpr uint16_t kEraseFirst = 2;
    static constexpr uint16_t kEraseSecond = 3;
    static constexpr uint16_t kUpdateMemory = 17;
    static constexpr uint16_t kStartApplication = 15;
    static constexpr uint16_t kStatusDone = 2;
    static constexpr uint16_t kStatusFailed = 4;
    // Function codes besides the plain Modbus ones.
    static constexpr int kRequestBootloader = 0x65;
    static constexpr int kMei = 0x2B;
    static constexpr int kMeiBootloader = 0x80;
    static constexpr int kOldBlock = 72;
    static constexpr int kProtectedWrite = 71;
    // Bootloader sub-commands.
    static constexpr int kSubErase = 0;
    static constexpr int kSubBootloaderId = 1;
    static constexpr int kSubVersion = 2;
    static constexpr int kSubImageSize = 3;
    static constexpr int kSubBlock = 4;
    static constexpr int kSubFinish = 5;
    static constexpr int kCbinHeaderSize = 12;

    explicit LoggerBootFamily(const LoggerPeerSettings& settings = {});

    int RequestLength(const QByteArray& buffer) const override;
    BootRequestInfo Describe(const QByteArray& request) override;
    BootAnswer Handle(const QByteArray& request, BootFault fault) override;
    void Restarted() override;

    bool InBootloader() const;
    uint16_t AppVersion() const;
    /// The payload bytes the bootloader received, in address order, up to the highest written one.
    QByteArray ReceivedPayload() const;
    /// The values announced by sub-commands 1 to 3, -1 until announced.
    int AnnouncedBootloaderId() const;
    int AnnouncedVersion() const;
    qint64 AnnouncedImageSize() const;
    /// Block requests received (resent ones included).
    int BlockRequests() const;
    /// The six clock registers; empty without a clock.
    QList<uint16_t> Clock() const;

private:
    enum class Pending
    {
        None,
        Bootloader,
        Application,
    };

    QByteArray BootCommand(const QByteArray& request, BootFault fault);
    QByteArray OldBlock(const QByteArray& request, BootFault fault);
    QByteArray Plain(const QByteArray& request);
    void Command(uint16_t value);
    bool StoreBlock(uint32_t address, const QByteArray& data, bool lost);
    bool PayloadComplete() const;
    void EnterMode(bool bootloader);
    uint16_t CommandRegister() const;

    mutable QMutex m_mutex;
    const LoggerPeerSettings m_settings;
    DeviceSimulator m_device; // plain Modbus: identification, registers
    bool m_inBootloader = false;
    uint16_t m_appVersion = 0;
    Pending m_pending = Pending::None;
    bool m_armed = false;
    bool m_erased = false;
    bool m_eraseStarted = false;
    bool m_complete = false;
    int m_announcedBootloaderId = -1;
    int m_announcedVersion = -1;
    qint64 m_announcedSize = -1;
    QByteArray m_memory;
    QByteArray m_written; // 1 per payload byte received
    int m_blockRequests = 0;
};
