/*
 * Simulates a device that leaves its serial Modbus application for a USB HID bootloader and comes
 * back after a reset report. Handle serves the serial side and, on the restart frame, only marks
 * the change; Restarted then registers the bootloader with the HID backend, which passes reports
 * to HidReport. The reset report removes that registration and rebuilds the application's
 * registers through EnterApplication. m_inHid decides which side is alive, and the methods that
 * touch changing state work under m_mutex.
 */
#include "XmitterBootFamily.h"

#include <QtCore/QMutexLocker>

#include "comm/ModbusFrame.h"
#include "firmware/BremitDll.h"
#include "firmware/THidSimulatedBackend.h"

namespace {
constexpr int kQuery = 0x02;
constexpr int kErase = 0x04;
constexpr int kProgram = 0x05;
constexpr int kComplete = 0x06;
constexpr int kReset = 0x08;
constexpr int kReportBytes = 64;

int Byte(const QByteArray& bytes, qsizetype index) { return static_cast<uint8_t>(bytes.at(index)); }

// The last two decimal digits are the minor part, padded with a zero: 205 gives V2.05 and 100
// gives V1.00.
QByteArray VersionText(uint16_t version)
{
    return QByteArray("V") + QByteArray::number(version / 100) + '.' +
           QByteArray::number(version % 100).rightJustified(2, '0');
}
} // namespace

XmitterBootFamily::XmitterBootFamily(std::shared_ptr<THidSimulatedBackend> hid,
                                     const XmitterPeerSettings& settings)
    : m_settings(settings)
    , m_hid(std::move(hid))
    , m_device(settings.address)
    , m_appVersion(settings.appVersion)
{
    EnterApplication();
}

int XmitterBootFamily::RequestLength(const QByteArray& buffer) const
{
    // The function code in the second byte decides the length, so nothing can be said before two
    // bytes are there.
    if (buffer.size() < 2) {
        return 0;
    }
    if (Byte(buffer, 1) == kRestartHid) {
        return 7; // address, function, three data bytes, CRC
    }
    bool encapsulated = false;
    const int length = DeviceSimulator::RtuRequestLength(buffer, &encapsulated);
    return encapsulated ? -1 : length;
}

BootRequestInfo XmitterBootFamily::Describe(const QByteArray& request)
{
    BootRequestInfo info;
    info.function = Byte(request, 1);
    return info;
}

BootAnswer XmitterBootFamily::Handle(const QByteArray& request, BootFault /*fault*/)
{
    QMutexLocker lock(&m_mutex);
    BootAnswer answer;
    if (m_inHid || Byte(request, 0) != m_settings.address) {
        return answer; // in its HID bootloader the device has no serial port to speak of
    }
    if (Byte(request, 1) == kRestartHid) {
        m_pendingBootloader = true; // no answer: it restarts at once
        answer.restart = true;
        return answer;
    }
    // The simulator gets the request without its two CRC bytes, and a reply gets a new CRC. An
    // empty reply leaves the answer empty.
    QByteArray reply = m_device.HandleAdu(request.left(request.size() - 2), false);
    if (!reply.isEmpty()) {
        ModbusFrame::AppendCrc(reply);
        answer.reply = reply;
    }
    return answer;
}

void XmitterBootFamily::Restarted()
{
    QMutexLocker lock(&m_mutex);
    if (!m_pendingBootloader) {
        return;
    }
    // Clearing the flag makes a later call without a new restart frame do nothing. The programming
    // state starts afresh, while m_commands keeps its history across bootloader visits.
    m_pendingBootloader = false;
    m_inHid = true;
    m_erased = false;
    m_complete = false;
    m_silent = false;
    m_programmed.clear();
    // m_inHid is already set, so the device is now gone from both sides: Handle ignores the serial
    // port, and no HID device is listed that could take a reset.
    if (m_settings.neverAppears) {
        return;
    }
    THidDeviceInfo info;
    info.path = kHidPath.toByteArray();
    info.vendorId = BREMIT_USB_VENDOR_ID;
    info.productId = BREMIT_USB_BOOTLOADER_PRODUCT_ID;
    info.releaseNumber = m_settings.bootloaderId;
    info.productName = QStringLiteral("Bootloader");
    // m_mutex is held here and HidReport locks it again, so the backend must not run the handler
    // inside AddDevice. The handler keeps a bare this, which must stay valid while the device is
    // registered.
    m_hid->AddDevice(info, [this](const QByteArray& report) { return HidReport(report); });
}

QList<QByteArray> XmitterBootFamily::HidReport(const QByteArray& report)
{
    QMutexLocker lock(&m_mutex);
    if (report.isEmpty()) {
        return {};
    }
    const int command = Byte(report, 0);
    // Logged before the silence checks, so reports without effect and unknown commands are in the
    // list too.
    m_commands.append(command);
    switch (command) {
    case kQuery: {
        if (m_silent) {
            return {};
        }
        QByteArray answer(kReportBytes, '\0');
        answer[0] = static_cast<char>(kQuery);
        answer[1] = static_cast<char>(m_settings.blockSize);
        answer[2] = static_cast<char>(m_settings.addressUnit);
        answer[3] = 1; // program memory
        // Low byte first: a start address of 0x1C00 goes out as 00 1C 00 00 in bytes 4 to 7.
        for (int i = 0; i < 4; ++i) {
            answer[4 + i] = static_cast<char>((m_settings.startAddress >> (8 * i)) & 0xFF);
        }
        return {answer};
    }
    case kErase:
        m_erased = true;
        m_programmed.clear();
        m_silent = m_settings.silentAfterErase;
        break;
    case kProgram: {
        if (!m_erased || m_silent || report.size() < kReportBytes) {
            break;
        }
        XmitterProgramReport taken;
        for (int i = 0; i < 4; ++i) {
            taken.address |= static_cast<uint32_t>(Byte(report, 1 + i)) << (8 * i);
        }
        const int size = Byte(report, 5);
        // The data sits at the end of the 64 bytes, not right after the size: 48 bytes are taken
        // from 16 to 63, a short block of 10 from 54 to 63.
        taken.data = report.mid(kReportBytes - size, size);
        m_programmed.append(taken);
        // The report is stored before this test, so with a setting of 3 the third one is still
        // kept and a fourth is dropped.
        if (m_settings.silentAfterProgram > 0 && m_programmed.size() >= m_settings.silentAfterProgram) {
            m_silent = true; // the flash write failed: the bootloader hangs
        }
        break;
    }
    case kComplete:
        // An image counts as complete only after an erase and at least one stored program report,
        // with the bootloader still responding.
        m_complete = m_erased && !m_silent && !m_programmed.isEmpty();
        break;
    case kReset:
        if (m_silent) {
            break;
        }
        m_hid->RemoveDevice(kHidPath.toByteArray());
        m_inHid = false;
        // The version must change before EnterApplication, which writes it into the
        // identification. A newVersion of 0 keeps the old one.
        if (m_complete && m_settings.newVersion != 0) {
            m_appVersion = m_settings.newVersion;
        }
        EnterApplication();
        break;
    default:
        break;
    }
    return {};
}

// Builds the application's registers from the settings and the current version. The serial number
// goes high word first: 0x0001E240 puts 0x0001 in register 0 and 0xE240 in register 1. Outside the
// constructor the caller must hold m_mutex.
void XmitterBootFamily::EnterApplication()
{
    RegisterMap registers;
    registers.SetHolding(0, static_cast<uint16_t>(m_settings.serialNumber >> 16));
    registers.SetHolding(1, static_cast<uint16_t>(m_settings.serialNumber & 0xFFFF));
    const QByteArray code = QByteArray::number(m_settings.bootloaderId, 16).toUpper().rightJustified(4, '0');
    registers.SetIdentification(0, "KARVO");
    registers.SetIdentification(1, code + " TRANSMITTER");
    registers.SetIdentification(2, VersionText(m_appVersion));
    registers.SetIdentification(3, QByteArray::number(m_settings.deviceId).rightJustified(4, '0'));
    m_device.SetRegisters(registers);
}

bool XmitterBootFamily::InHidBootloader() const
{
    QMutexLocker lock(&m_mutex);
    return m_inHid;
}

uint16_t XmitterBootFamily::AppVersion() const
{
    QMutexLocker lock(&m_mutex);
    return m_appVersion;
}

QList<XmitterProgramReport> XmitterBootFamily::Programmed() const
{
    QMutexLocker lock(&m_mutex);
    return m_programmed;
}

QList<int> XmitterBootFamily::HidCommands() const
{
    QMutexLocker lock(&m_mutex);
    return m_commands;
}
