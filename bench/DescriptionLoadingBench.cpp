// Start-up loading of device descriptions against the bare XML parse of the same files.

#include <memory>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include "DescriptionGenerator.h"
#include "model/readers/CDeviceDescriptionController.h"

namespace {
constexpr int kFiles = 24;
constexpr int kRegisters = 2000;

// One folder of generated descriptions for every benchmark of the run.
const QTemporaryDir& Folder()
{
    static const auto folder = [] {
        auto dir = std::make_unique<QTemporaryDir>();
        DescriptionGenerator::WriteDescriptions(dir->path(), kFiles, kRegisters);
        return dir;
    }();
    return *folder;
}

void BM_ParseOnly(benchmark::State& state)
{
    const QStringList names =
        QDir(Folder().path()).entryList({QStringLiteral("*.kdd")}, QDir::Files, QDir::Name);
    for (auto _ : state) {
        for (const QString& name : names) {
            QFile file(QDir(Folder().path()).filePath(name));
            file.open(QIODevice::ReadOnly);
            const QByteArray bytes = file.readAll();
            pugi::xml_document document;
            benchmark::DoNotOptimize(
                document.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
        }
    }
    state.counters["files"] = static_cast<double>(names.size());
}

void BM_LoadDeviceDescriptions(benchmark::State& state)
{
    CDeviceDescriptionController::SetDescriptorsFolder(Folder().path());
    const int threads = static_cast<int>(state.range(0));
    size_t loaded = 0;
    size_t registers = 0;
    for (auto _ : state) {
        auto devices = CDeviceDescriptionController::LoadDeviceDescriptions(threads, {});
        loaded = static_cast<size_t>(devices->size());
        registers = devices->isEmpty()
                        ? 0
                        : static_cast<size_t>(devices->at(0)->GetDeviceRegisters().GetRegisters()->size());
        benchmark::DoNotOptimize(devices);
        // The program keeps its descriptions until it ends: freeing them is no part of loading.
        state.PauseTiming();
        devices.reset();
        state.ResumeTiming();
    }
    state.counters["files"] = static_cast<double>(loaded);
    state.counters["registers/file"] = static_cast<double>(registers);
    CDeviceDescriptionController::SetDescriptorsFolder({});
}
} // namespace

BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
// 1: one thread, the figure to hold against the bare parse; 0: every core, what start-up does.
BENCHMARK(BM_LoadDeviceDescriptions)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {
// Freeing what one load built: every object a register is made of is released again here.
void BM_FreeDeviceDescriptions(benchmark::State& state)
{
    CDeviceDescriptionController::SetDescriptorsFolder(Folder().path());
    for (auto _ : state) {
        state.PauseTiming();
        auto devices = CDeviceDescriptionController::LoadDeviceDescriptions(1, {});
        state.ResumeTiming();
        devices.reset();
    }
    CDeviceDescriptionController::SetDescriptorsFolder({});
}
} // namespace

BENCHMARK(BM_FreeDeviceDescriptions)->Unit(benchmark::kMillisecond)->UseRealTime();
