// Start-up loading of device descriptions against the bare XML parse of the same files.

#include <algorithm>
#include <memory>
#include <vector>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include "DescriptionGenerator.h"
#include "model/Device.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "model/readers/DeviceDescriptionV7Parser.h"
#include "model/readers/XmlReading.h"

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

namespace {
// The same files read on one thread with each leaf element's text in a text node of its own (0) or
// held in the element (1, as the loader reads them): the parse alone, and the parse with the reader.
// Run with --benchmark_enable_random_interleaving to hold the two forms side by side on a busy host.
void ReadByLeafText(benchmark::State& state, bool withReader)
{
    const XmlReading::LeafText form =
        state.range(0) == 0 ? XmlReading::LeafText::AsChildNode : XmlReading::LeafText::InElement;
    QStringList paths;
    for (const QString& name :
         QDir(Folder().path()).entryList({QStringLiteral("*.kdd")}, QDir::Files, QDir::Name)) {
        paths.append(QDir(Folder().path()).filePath(name));
    }
    std::vector<Device> devices(static_cast<size_t>(paths.size()));
    for (auto _ : state) {
        for (qsizetype i = 0; i < paths.size(); ++i) {
            pugi::xml_document document;
            if (!XmlReading::LoadDocument(document, paths[i], nullptr, form)) {
                state.SkipWithError("a description did not load");
                return;
            }
            if (withReader && DeviceDescriptionV7Parser::ReadDeviceDescriptionV7(
                                  document.document_element(), devices[static_cast<size_t>(i)], nullptr,
                                  nullptr) != DeviceDescriptionV7Parser::kReadOk) {
                state.SkipWithError("a description was not read");
                return;
            }
        }
        state.PauseTiming();
        std::fill(devices.begin(), devices.end(), Device());
        state.ResumeTiming();
    }
    state.counters["files"] = static_cast<double>(paths.size());
}

void BM_ParseByLeafText(benchmark::State& state) { ReadByLeafText(state, false); }
void BM_ReadByLeafText(benchmark::State& state) { ReadByLeafText(state, true); }
} // namespace

BENCHMARK(BM_ParseByLeafText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadByLeafText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
