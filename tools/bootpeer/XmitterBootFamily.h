// A device with a USB HID bootloader: its application on the serial port (identification, serial number
// registers) restarts on the function-100 frame into a HID bootloader that the simulated HID backend
// then lists (the device "re-enumerates"), which takes erase, program, programming-complete, query and
// reset reports; the reset takes it off the HID list and back to its application on the serial port.
// Thread-safe: the peer's thread and the HID backend call it while a test inspects it.
#pragma once

#include <cstdint>
#include <memory>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMutex>

#include "BootFamily.h"
#include "DeviceSimulator.h"

class THidSimulatedBackend;

struct XmitterPeerSettings
{
    uint8_t address = 1;
    uint16_t deviceId = 179;
    uint16_t bootloaderId = 0x0180;
    uint16_t appVersion = 100;
    /// The version the application reports after a programmed image was completed and reset.
    uint16_t newVersion = 0;
    uint32_t serialNumber = 0x0001E240;
    /// The bootloader's answer to a device query: bytes per report, address unit, start address.
    uint8_t blockSize = 48;
    uint8_t addressUnit = 2;
    uint32_t startAddress = 0x1C00;
    // Faults: the HID bootloader never shows up; it goes silent after erasing, or after the n-th program
    // report (counted from 1; 0 never).
    bool neverAppears = false;
    bool silentAfterErase = false;
    int silentAfterProgram = 0;
};

/// One PROGRAM_DEVICE report as the bootloader took it.
struct XmitterProgramReport
{
    uint32_t address = 0;
    QByteArray data;
};

class XmitterBootFamily : public BootFamily
{
public:
    static constexpr int kRestartHid = 100;
    static constexpr QByteArrayView kHidPath = "xmitter-bootloader";

    XmitterBootFamily(std::shared_ptr<THidSimulatedBackend> hid, const XmitterPeerSettings& settings = {});

    int RequestLength(const QByteArray& buffer) const override;
    BootRequestInfo Describe(const QByteArray& request) override;
    BootAnswer Handle(const QByteArray& request, BootFault fault) override;
    void Restarted() override;

    bool InHidBootloader() const;
    uint16_t AppVersion() const;
    QList<XmitterProgramReport> Programmed() const;
    /// The HID commands received, in order (first byte of each report).
    QList<int> HidCommands() const;

private:
    QList<QByteArray> HidReport(const QByteArray& report);
    void EnterApplication();

    mutable QMutex m_mutex;
    const XmitterPeerSettings m_settings;
    std::shared_ptr<THidSimulatedBackend> m_hid;
    DeviceSimulator m_device;
    bool m_pendingBootloader = false;
    bool m_inHid = false;
    bool m_erased = false;
    bool m_complete = false;
    bool m_silent = false;
    uint16_t m_appVersion = 0;
    QList<XmitterProgramReport> m_programmed;
    QList<int> m_commands;
};
