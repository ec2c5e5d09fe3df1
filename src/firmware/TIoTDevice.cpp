/*
 * Runs the update steps of the IoT devices mostly by passing the family's settings to the shared
 * sequences of TSerialFamily, with its own restart into the bootloader. The gateway adds a second
 * image: OpenFirmwareFile splits it from the checked file and stores it in an auxiliary file, and
 * WriteSecondMemory later hands that file to esptool and deletes it. A file must therefore be
 * opened first, and the serial port is given up while esptool runs.
 */
#include "firmware/TIoTDevice.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include "firmware/FirmwareFile.h"
#include "firmware/SerialPortRegistry.h"
#include "services/FileWriter.h"

namespace {
Q_LOGGING_CATEGORY(lcIoT, "orvalis.firmware.iot", QtInfoMsg)

constexpr char kMbinSuffix[] = ".mbin";
constexpr char kAuxSuffix[] = ".bin";
constexpr uint32_t kAfterFlashOpenMs = 500;
constexpr int kFlasherPollMs = 100;
} // namespace

TIoTDevice::TIoTDevice(TDeviceContext context, uint16_t deviceId, uint16_t bootloaderId)
    : TSerialFamily(std::move(context), deviceId, bootloaderId)
{
    m_blockSize = 240;
    m_addressUnit = 1;
    m_startAddress = 7168;
    m_bootWaitMs = 15000;
    m_appWaitMs = 30000;
    m_commandFunction = kFunctionProtectedWrite;
    m_commandRegister = kCommandRegister;
    m_restartRegister = kRestartRegister;
    // Every step runs its form for the current bootloaders.
    m_bootloaderVersion = kNewBootloaderVersion;
}

void TIoTDevice::SetBaudRate(uint32_t baudRate) { m_modbus->SetBaudRate(baudRate); }

bool TIoTDevice::EnterBootloaderMode(uint32_t a, uint32_t b)
{
    return EnterBootloader(a, b, true, kSettleMs, true);
}

// Returns true once the prepare command is accepted. The restart's own result is dropped, so true
// does not mean that the bootloader is already running.
bool TIoTDevice::SendRestartToBootloader()
{
    if (!WriteCommand(m_restartRegister, m_commandFunction, kCommandPrepare, 1)) {
        return false;
    }
    TClock& clock = *m_context.timing.clock;
    // One pause before the restart and one after it, nominally 1500 ms each, so the step takes at
    // least 3000 ms at normal timing.
    clock.Sleep(m_context.timing.Wait(kRestartPauseMs));
    static_cast<void>(
        m_modbus->WriteRegister(m_commandFunction, m_restartRegister, true, 1, kCommandRestart));
    clock.Sleep(m_context.timing.Wait(kRestartPauseMs));
    return true;
}

bool TIoTDevice::InitBootloaderMode(uint8_t /*flag*/) { return true; }

bool TIoTDevice::EraseMemory() { return EraseAll(); }

bool TIoTDevice::WriteMemory() { return SendBlocks(kBlockTimeoutMs); }

bool TIoTDevice::WriteProgramSize(uint32_t /*value*/) { return FinishTransfer(); }

bool TIoTDevice::EnterAppMode(uint32_t /*a*/, uint32_t /*b*/)
{
    // The shared sequence gets the commands as a callback. It returns false only when the start
    // command is refused, in which case no restart is sent.
    return EnterApplication([this] {
        if (!WriteCommandMultiple(kCommandStartApplication)) {
            return false;
        }
        BeginStep(BREMIT_STEP_ENTER_APPLICATION);
        static_cast<void>(WriteCommandMultiple(kCommandRestart)); // the device may restart before it answers
        return true;
    });
}

TWalvinIoT::TWalvinIoT(TDeviceContext context)
    : TIoTDevice(std::move(context), 256, 0x0310)
{
}

THumvarAirPlus::THumvarAirPlus(TDeviceContext context)
    : TIoTDevice(std::move(context), 624, 0x0060)
{
}

TZelbrookAirPlus::TZelbrookAirPlus(TDeviceContext context)
    : TIoTDevice(std::move(context), 640, 0x0065)
{
}

void TZelbrookAirPlus::SetCommPort(uint8_t portNumber)
{
    m_modbus->SetCommPort(portNumber);
    // Set again with each choice of port, so the 115200 left behind by WriteSecondMemory goes back
    // to the gateway's 6789.
    m_modbus->SetBaudRate(kGatewayBaudRate);
}

QString TZelbrookAirPlus::AuxiliaryPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Lumeno/FirmwareAux.bin"));
}

QString TZelbrookAirPlus::FindFlasher()
{
    const QString name = QLatin1String(kFlasherName);
    // Beside the program only where there is a program object to say where that is.
    if (QCoreApplication::instance() != nullptr) {
        QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
        // A copy beside the program wins over one on the PATH, but a file there that cannot be
        // executed is passed over.
        if (QFileInfo(beside).isExecutable()) {
            return beside;
        }
    }
    return QStandardPaths::findExecutable(name);
}

int TZelbrookAirPlus::OpenFirmwareFile(const QString& path)
{
    // Set in advance so that the early returns below report a file error; CheckGatewayCbin then
    // replaces it with its own result.
    m_error = BREMIT_ERROR_FILE;
    FreeImage();
    if (!path.endsWith(QLatin1String(FirmwareFile::kCbinSuffix)) &&
        !path.endsWith(QLatin1String(kMbinSuffix))) {
        return m_error;
    }
    QByteArray image;
    // No suffix is passed because two are allowed and both were tested above. The limit is 2 MiB,
    // or 2097152 bytes.
    if (FirmwareFile::ReadFile(path, nullptr, kReadLimit, &image) != BREMIT_ERROR_NONE) {
        return m_error;
    }
    // The second image has no check of its own: the file must at least have been read whole, so that
    // the image runs to the file's end and is not cut.
    FirmwareFile::TCbinHeader header;
    QByteArray second;
    // Compares the bytes read with the file's real size, and fills the header and the second image
    // that the rest of the method uses.
    m_error = static_cast<uint8_t>(FirmwareFile::CheckGatewayCbin(image, FirmwareFile::FileSize(path),
                                                                  m_bootloaderId, &header, &second));
    if (m_error != BREMIT_ERROR_NONE) {
        return m_error;
    }
    const QString auxPath = AuxiliaryPath();
    QString reason;
    // The auxiliary file is written before any member is set, so a failure here leaves no new
    // image loaded. The folder has to exist first.
    if (!QDir().mkpath(QFileInfo(auxPath).absolutePath()) ||
        !FileWriter::WriteFile(auxPath, second, &reason)) {
        qCWarning(lcIoT) << "cannot write the second image to" << auxPath << reason;
        m_error = BREMIT_ERROR_FILE;
        return m_error;
    }
    // Nothing below can fail, so the members that describe the file change together.
    m_auxPath = auxPath;
    m_image = image;
    // This length counts the whole file with the second image, while the block count below is
    // taken from the payload alone. SendBlocks therefore has no need to know of the second image.
    m_imageLength = static_cast<uint32_t>(image.size());
    m_payloadLength = header.payloadLength;
    m_fileVersion = header.version;
    m_fileBootloaderId = header.bootloaderId;
    m_blockCount = FirmwareFile::BlockCount(m_payloadLength, m_blockSize);
    return m_error;
}

bool TZelbrookAirPlus::WriteSecondMemory()
{
    // The path is empty until a gateway file has been opened, so this test also ends a call made
    // without one.
    if (!m_auxPath.endsWith(QLatin1String(kAuxSuffix))) {
        return false;
    }
    QFile aux(m_auxPath);
    // Reading proves that the file is still there and not empty while the port is still open; a
    // file used up by an earlier call fails here.
    if (!aux.open(QIODevice::ReadOnly) || aux.read(kReadLimit).isEmpty()) {
        return false;
    }
    aux.close();
    const QString flasher = FindFlasher();
    // Returns before the port is closed and the file removed, so the call can be repeated once
    // esptool is installed.
    if (flasher.isEmpty()) {
        qCWarning(lcIoT)
            << "esptool is not installed (neither beside the program nor on the PATH): the second"
               " image cannot be written";
        return false;
    }
    m_modbus->Close(); // the flasher needs the port
    const QString port = SerialPortRegistry::PathOf(GetCommPort());
    const QStringList arguments = {QStringLiteral("--chip"),
                                   QStringLiteral("esp32"),
                                   QStringLiteral("-b"),
                                   QStringLiteral("2345"),
                                   QStringLiteral("--before"),
                                   QStringLiteral("default_reset"),
                                   QStringLiteral("--after"),
                                   QStringLiteral("hard_reset"),
                                   QStringLiteral("--port"),
                                   port,
                                   QStringLiteral("write_flash"),
                                   QStringLiteral("--flash_mode"),
                                   QStringLiteral("dio"),
                                   QStringLiteral("--flash_size"),
                                   QStringLiteral("detect"),
                                   QStringLiteral("--flash_freq"),
                                   QStringLiteral("40m"),
                                   QStringLiteral("0x00000"),
                                   m_auxPath};
    QProcess process;
    // What esptool writes to its error channel appears on this program's own; its standard output
    // stays in the QProcess buffer.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(flasher, arguments); // an argument list: no shell reads the paths
    bool flashed = false;
    if (process.waitForStarted()) {
        // Waits in slices of 100 ms so that events are handled during a long flash.
        while (!process.waitForFinished(kFlasherPollMs)) {
            // waitForFinished also returns false when the process is no longer running; without
            // this test the loop might never end.
            if (process.state() == QProcess::NotRunning) {
                break;
            }
            TSystemClock::PumpEvents();
        }
        // Both are needed, since the exit code means nothing after a crash.
        flashed = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    } else {
        qCWarning(lcIoT) << "esptool did not start:" << process.errorString();
    }
    // Removed whether or not flashing worked, so another attempt needs the firmware file to be
    // opened again.
    QFile::remove(m_auxPath);
    m_modbus->SetBaudRate(kAfterFlashBaudRate);
    // The port is opened for a nominal 500 ms and closed again. Failing to open it does not change
    // the result, which depends on esptool alone.
    if (m_modbus->Open()) {
        m_context.timing.clock->Sleep(m_context.timing.Wait(kAfterFlashOpenMs));
        m_modbus->Close();
    }
    return flashed;
}
