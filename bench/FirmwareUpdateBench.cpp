// Firmware updates through the real second-generation library against the bootloader peer on a
// pseudo-terminal, with the library's waits shortened by its time scale as in the tests.
//
// FullUpdate: a simulated data logger updated through the library's exports alone. Counters per
// update: the time the protocol itself needs at that scale (its fixed waits and the pauses between
// blocks; a pseudo-terminal spends no character time), its parts, the time the bytes would take on a
// 115200-baud line, and the bytes exchanged.
//
// ScreenAgainstLibrary: the same image of a simulated controller updated twice per iteration, once by
// the library's own sequence of calls and once from the firmware-update screen (listing, picking, Apply,
// confirmation, the run on the screen's worker, the end of the run). Counters: both times and what the
// screen adds, in per cent of the library's time; the iteration time is the screen's.
//
// A program of its own: the screen needs a widget application, and the library reads its environment
// once per process.

#include <chrono>
#include <memory>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <benchmark/benchmark.h>

#include "BootPeer.h"
#include "ControllerBootFamily.h"
#include "DescriptionDevice.h"
#include "FirmwareFileGenerator.h"
#include "LoggerBootFamily.h"
#include "model/readers/CDescriptionsController.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "services/CConfigurationController.h"
#include "services/MemoryPasswordStore.h"
#include "session/BremitLibrary.h"
#include "session/CFirmwareSources.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/tools/TFrameFirmwareUpdate.h"

namespace FG = FirmwareFileGenerator;

namespace {
constexpr char kTimeScaleText[] = "0.01";
constexpr double kTimeScale = 0.01;
constexpr int16_t kLoggerId = 544; // a data logger: bootloader id 0x0080, 240-byte blocks
constexpr uint16_t kLoggerBootloaderId = 0x0080;
constexpr int kBlockBytes = 240;
constexpr double kBaudRate = 115200;
constexpr double kBitsPerCharacter = 10; // start, 8 data, stop
// The fixed waits of one update through a current bootloader, in milliseconds before scaling: the
// restart into the bootloader (1 s, then 15 s away), three announcements of 1.5 s each, the erase and
// the end of the transfer (1.5 s each), and the restart into the application (70 s away).
constexpr double kFixedWaitsMs = 1000 + 15000 + 3 * 1500 + 1500 + 1500 + 70000;
constexpr double kBlockPauseMs = 10;
constexpr uint16_t kControllerBootloaderId = 0x0200;
constexpr uint16_t kControllerNewVersion = 305;
const QString kControllerModel = QStringLiteral("Q40M12");
constexpr int kRunGuardMs = 600000;

/// The widget application, the library's environment and the descriptions, once per process.
struct BenchWorld
{
    QTemporaryDir folder;
    QString port1;
    QString port2;
    BremitLibrary library;
    bool loaded = false;
    QString error;
};

BenchWorld& World()
{
    static int argc = 1;
    static char name[] = "orvalis_firmware_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static QApplication application(argc, argv);
    static BenchWorld world;
    static bool prepared = false;
    if (!prepared) {
        prepared = true;
        world.port1 = world.folder.filePath(QStringLiteral("port1"));
        world.port2 = world.folder.filePath(QStringLiteral("port2"));
        qputenv(BREMIT_ENV_SERIAL_PORTS, (world.port1 + QLatin1Char(':') + world.port2).toLocal8Bit());
        qputenv(BREMIT_ENV_TIME_SCALE, kTimeScaleText);
        const QString libraryFolder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
        world.loaded = world.library.Load(BremitLibraryPath(libraryFolder), &world.error);
        TFrameFirmwareUpdate::SetLibraryFolder(libraryFolder);
    }
    return world;
}

void FullUpdate(benchmark::State& state)
{
    BenchWorld& world = World();
    if (!world.loaded) {
        state.SkipWithError(qPrintable(world.error));
        return;
    }
    BremitLibrary& library = world.library;
    const int payloadBytes = static_cast<int>(state.range(0));
    const QString firmware = world.folder.filePath(QStringLiteral("fw.cbin"));
    const QByteArray payload = FG::Payload(payloadBytes, 5);
    FG::WriteFile(firmware, FG::MakeCbin({payload, kLoggerBootloaderId, 123}));
    qint64 bytes = 0;
    for (auto _ : state) {
        LoggerBootFamily family;
        BootPeerOptions options;
        options.link = world.port1;
        options.timeScale = kTimeScale;
        QString error;
        const auto peer = BootPeer::Start(family, options, &error);
        if (!peer || !library.Init()) {
            state.SkipWithError("no peer or library");
            return;
        }
        library.SetCommPort(1);
        const bool done = library.Open(firmware.toLocal8Bit().constData(), 100, kLoggerId, nullptr) == 1 &&
                          library.EnterBootloaderMode(0, 0) &&
                          library.SelectDevice(BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID,
                                               kLoggerBootloaderId) &&
                          library.InitBootloaderMode(0) && library.EraseMemory() && library.WriteMemory() &&
                          library.WriteProgramSize(0) && library.EnterAppMode(0, 0) &&
                          library.VerifyFirmwareUpdate();
        library.Terminate();
        if (!done || family.ReceivedPayload() != payload) {
            state.SkipWithError("update failed");
            return;
        }
        bytes = peer->BytesIn() + peer->BytesOut();
    }
    const int blocks = (payloadBytes + kBlockBytes - 1) / kBlockBytes;
    const double waitsMs = kFixedWaitsMs * kTimeScale;
    const double pausesMs = blocks * kBlockPauseMs * kTimeScale;
    const double wireMs = static_cast<double>(bytes) * kBitsPerCharacter * 1000.0 / kBaudRate;
    // A pseudo-terminal passes the bytes at once: the wire time is shown, but not required.
    state.counters["required_ms"] = waitsMs + pausesMs;
    state.counters["waits_ms"] = waitsMs;
    state.counters["block_pauses_ms"] = pausesMs;
    state.counters["wire_ms"] = wireMs;
    state.counters["wire_bytes"] = static_cast<double>(bytes);
}

/// The controller's description with a rack (so the second generation and .cbin files are taken) as
/// the current device, and the connection on the peer's terminal.
bool UseController(BenchWorld& world, QString* error)
{
    static bool written = false;
    const QString target = world.folder.filePath(QStringLiteral("descriptors"));
    if (!written) {
        QDir().mkpath(target);
        QFile kdd(QStringLiteral(ORVALIS_SHIPPED_DESCRIPTORS "/Q40M12.kdd"));
        if (!kdd.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("no Q40M12 description");
            return false;
        }
        QByteArray text = kdd.readAll();
        const int about = text.indexOf("</About>");
        text.insert(about + 8, "\n  <RackDimensions><Rows>4</Rows><Columns>2</Columns></RackDimensions>");
        QFile out(target + QStringLiteral("/Q40M12.kdd"));
        if (about < 0 || !out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) {
            *error = QStringLiteral("description not written");
            return false;
        }
        out.close();
        QFile::copy(QStringLiteral(ORVALIS_SHIPPED_DESCRIPTORS "/Q40M12.kid"),
                    target + QStringLiteral("/Q40M12.kid"));
        written = true;
    }
    DescriptionDevice::InstallProgramReaders();
    CDeviceDescriptionController::SetDescriptorsFolder(target);
    CDescriptionsController::BuildCatalogue();
    CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
    const SharedList<Device> devices = CDescriptionsController::GetDeviceList();
    for (const std::shared_ptr<Device>& device : std::as_const(*devices)) {
        if (device->GetAbout().GetProductName() == kControllerModel && device->HasRack()) {
            static_cast<void>(CConfigurationController::SetCurrentDevice(*device));
            ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
            parameters.Port = world.port1.toUtf8();
            parameters.ProtocolType = 0;
            parameters.Address = 1;
            CConfigurationController::SetCommunicationParameters(parameters);
            return true;
        }
    }
    *error = QStringLiteral("the controller is not in the catalogue");
    return false;
}

std::unique_ptr<BootPeer> StartController(BenchWorld& world, ControllerBootFamily& family)
{
    BootPeerOptions options;
    options.link = world.port1;
    options.otherLink = world.port2;
    options.timeScale = kTimeScale;
    options.restartDelayMs = 20;
    QString error;
    return BootPeer::Start(family, options, &error);
}

/// The calls the screen makes for one update, in its order, straight on the library.
bool LibraryRun(BremitLibrary& library, const QString& firmware, const QString& portPath, int16_t deviceId)
{
    if (!library.Init()) {
        return false;
    }
    std::vector<SerialPortEntry> ports(BREMIT_MAX_LIST_ENTRIES);
    const int count = library.GetSerialPortList(ports.data(), 0);
    ports.resize(static_cast<size_t>(std::clamp(count, 0, BREMIT_MAX_LIST_ENTRIES)));
    library.SetCommPort(CFirmwareSources::PortNumberForPath(ports, portPath));
    const QByteArray path = QFile::encodeName(firmware);
    return library.Open(path.constData(), 100, deviceId, nullptr) == 1 && library.GetError() == 0 &&
           library.IsValidFirmwareFile(deviceId) && library.EnterBootloaderMode(0, 0) &&
           library.SelectDevice(BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID,
                                static_cast<uint16_t>(library.GetBootloaderID(deviceId))) &&
           library.InitBootloaderMode(0) && library.EraseMemory() && library.WriteMemory() &&
           library.WriteProgramSize(0) && library.EnterAppMode(0, 0) && library.VerifyFirmwareUpdate();
}

/// One update from the screen: the folder listed, the file picked, Apply, yes to the confirmation;
/// done when the success box shows. The dialogs are answered as soon as they are the active window.
bool ScreenRun(const QString& folder, const QString& fileName)
{
    TFormAux host(nullptr);
    FormAux = &host;
    auto* frame = new TFrameFirmwareUpdate(&host, 1);
    host.HostFrame(frame);
    host.setWindowModality(Qt::NonModal);
    host.show();
    frame->ChooseFolder(folder);
    const QList<QListWidgetItem*> items = frame->LbFirmwareModules->findItems(fileName, Qt::MatchExactly);
    if (items.isEmpty()) {
        return false;
    }
    frame->LbFirmwareModules->setCurrentItem(items.first());

    bool succeeded = false;
    bool ended = false;
    QTimer answer;
    answer.setInterval(1);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* top = QApplication::activeModalWidget();
        if (top != nullptr && top->objectName() == QLatin1String("FirmwareConfirmation")) {
            if (auto* yes = top->findChild<QPushButton*>(QStringLiteral("ButtonPositive"))) {
                yes->click();
            }
        } else if (top != nullptr && top->objectName() == QLatin1String("FirmwareUpdated")) {
            succeeded = true;
            ended = true;
            static_cast<QDialog*>(top)->accept();
        } else if (FormAux == &host && !frame->IsRunning() && frame->StepCounter() > 0 &&
                   frame->LabelFirmwareUpdateResult->styleSheet().contains(QStringLiteral("d00000"))) {
            ended = true; // a failure keeps the screen open
        }
    });
    answer.start();
    frame->ButtonAplicarFirmware->click();
    QElapsedTimer guard;
    guard.start();
    while (!ended && guard.elapsed() < kRunGuardMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    answer.stop();
    if (FormAux == &host) {
        FormAux = nullptr;
    }
    return succeeded;
}

void ScreenAgainstLibrary(benchmark::State& state)
{
    BenchWorld& world = World();
    QString error;
    if (!world.loaded || !UseController(world, &error)) {
        state.SkipWithError(qPrintable(world.loaded ? error : world.error));
        return;
    }
    const int payloadBytes = static_cast<int>(state.range(0));
    const QString folder = world.folder.filePath(QStringLiteral("controller-firmware"));
    QDir().mkpath(folder);
    const QString fileName = kControllerModel + QStringLiteral("_v305.cbin");
    const QByteArray payload = FG::Payload(payloadBytes, 9);
    FG::WriteFile(QDir(folder).filePath(fileName),
                  FG::MakeControllerCbin(
                      {payload, kControllerBootloaderId, kControllerNewVersion, FG::CbinForm::Good}));
    const auto deviceId = static_cast<int16_t>(
        CConfigurationController::GetCurrentDevice().GetIdentification().GetDeviceIdentifier());
    double libraryMs = 0;
    double screenMs = 0;
    int runs = 0;
    for (auto _ : state) {
        ControllerPeerSettings settings;
        settings.newVersion = kControllerNewVersion;
        ControllerBootFamily libraryFamily(settings);
        auto peer = StartController(world, libraryFamily);
        if (!peer) {
            state.SkipWithError("no peer");
            return;
        }
        QElapsedTimer clock;
        clock.start();
        const bool libraryDone =
            LibraryRun(world.library, QDir(folder).filePath(fileName), world.port1, deviceId);
        const qint64 libraryNs = clock.nsecsElapsed();
        peer.reset();
        if (!libraryDone || libraryFamily.ReceivedImage() != payload) {
            state.SkipWithError("the library's own update failed");
            return;
        }

        ControllerBootFamily screenFamily(settings);
        peer = StartController(world, screenFamily);
        if (!peer) {
            state.SkipWithError("no peer");
            return;
        }
        clock.restart();
        const bool screenDone = ScreenRun(folder, fileName);
        const qint64 screenNs = clock.nsecsElapsed();
        peer.reset();
        if (!screenDone || screenFamily.ReceivedImage() != payload) {
            state.SkipWithError("the update from the screen failed");
            return;
        }
        state.SetIterationTime(static_cast<double>(screenNs) / 1e9);
        libraryMs += static_cast<double>(libraryNs) / 1e6;
        screenMs += static_cast<double>(screenNs) / 1e6;
        ++runs;
    }
    if (runs > 0) {
        libraryMs /= runs;
        screenMs /= runs;
        state.counters["library_ms"] = libraryMs;
        state.counters["screen_ms"] = screenMs;
        state.counters["screen_adds_pct"] = 100.0 * (screenMs - libraryMs) / libraryMs;
    }
}
} // namespace

BENCHMARK(FullUpdate)
    ->Arg(int64_t{16} * 1024)
    ->Arg(int64_t{128} * 1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

BENCHMARK(ScreenAgainstLibrary)
    ->Arg(int64_t{16} * 1024)
    ->Arg(int64_t{128} * 1024)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
