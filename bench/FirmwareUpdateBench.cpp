// A full firmware update of a simulated data logger through the library's exports, loaded by file name
// as the main program loads it, over a pseudo-terminal, with the library's waits shortened by its
// time scale as in the tests. Counters per update: the time the protocol itself needs at 115200 baud
// and that scale (its fixed waits, the pauses between blocks, one character time per byte on the
// wire), its parts, and the bytes exchanged; the measured time is the benchmark's own.

#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include "BootPeer.h"
#include "session/BremitLibrary.h"
#include "FirmwareFileGenerator.h"
#include "LoggerBootFamily.h"

namespace FG = FirmwareFileGenerator;

namespace {
constexpr char kTimeScaleText[] = "0.01";
constexpr double kTimeScale = 0.01;
constexpr int16_t kDeviceId = 544; // a data logger: bootloader id 0x0080, 240-byte blocks
constexpr uint16_t kBootloaderId = 0x0080;
constexpr int kBlockBytes = 240;
constexpr double kBaudRate = 115200;
constexpr double kBitsPerCharacter = 10; // start, 8 data, stop
// The fixed waits of one update through a current bootloader, in milliseconds before scaling: the
// restart into the bootloader (1 s, then 15 s away), three announcements of 1.5 s each, the erase and
// the end of the transfer (1.5 s each), and the restart into the application (70 s away).
constexpr double kFixedWaitsMs = 1000 + 15000 + 3 * 1500 + 1500 + 1500 + 70000;
constexpr double kBlockPauseMs = 10;

// The library runs the caller's event loop while it waits, as inside the main program.
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "orvalis_bench";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) {
        static QCoreApplication application(argc, argv);
    }
}

QString LibraryFolder() { return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath(); }

void FullUpdate(benchmark::State& state)
{
    EnsureApplication();
    const int payloadBytes = static_cast<int>(state.range(0));
    // The library reads its environment once per process: one folder serves every run.
    static QTemporaryDir folder;
    const QString link = folder.filePath(QStringLiteral("port1"));
    qputenv(BREMIT_ENV_SERIAL_PORTS, link.toLocal8Bit());
    qputenv(BREMIT_ENV_TIME_SCALE, kTimeScaleText);
    static BremitLibrary library;
    static bool loaded = false;
    QString error;
    if (!loaded && !(loaded = library.Load(BremitLibraryPath(LibraryFolder()), &error))) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const QString firmware = folder.filePath(QStringLiteral("fw.cbin"));
    const QByteArray payload = FG::Payload(payloadBytes, 5);
    FG::WriteFile(firmware, FG::MakeCbin({payload, kBootloaderId, 123}));
    qint64 bytes = 0;
    for (auto _ : state) {
        LoggerBootFamily family;
        BootPeerOptions options;
        options.link = link;
        options.timeScale = kTimeScale;
        const auto peer = BootPeer::Start(family, options, &error);
        if (!peer || !library.Init()) {
            state.SkipWithError("no peer or library");
            return;
        }
        library.SetCommPort(1);
        const bool done =
            library.Open(firmware.toLocal8Bit().constData(), 100, kDeviceId, nullptr) == 1 &&
            library.EnterBootloaderMode(0, 0) &&
            library.SelectDevice(BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID, kBootloaderId) &&
            library.InitBootloaderMode(0) && library.EraseMemory() && library.WriteMemory() &&
            library.WriteProgramSize(0) && library.EnterAppMode(0, 0) && library.VerifyFirmwareUpdate();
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
    state.counters["required_ms"] = waitsMs + pausesMs + wireMs;
    state.counters["waits_ms"] = waitsMs;
    state.counters["block_pauses_ms"] = pausesMs;
    state.counters["wire_ms"] = wireMs;
    state.counters["wire_bytes"] = static_cast<double>(bytes);
}
} // namespace

BENCHMARK(FullUpdate)
    ->Arg(int64_t{16} * 1024)
    ->Arg(int64_t{128} * 1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
