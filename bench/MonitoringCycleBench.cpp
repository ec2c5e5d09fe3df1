// One polling cycle of the monitoring screen, as its worker runs it, against the simulated device over
// a pseudo-terminal and loopback TCP: the controller with the most monitored registers and the rack
// head with input and output modules. Counters per cycle: transactions, the time the bytes take on a
// 115200-baud line and the time the protocol's own waits account for, to set beside the measured time.

#include <memory>

#include <benchmark/benchmark.h>

#include "BenchProgram.h"
#include "comm/CModBus.h"
#include "comm/OperationSupport.h"
#include "model/CRegisterValueCache.h"
#include "session/CModuleRack.h"
#include "session/CMonitoringCycle.h"

namespace CC = CCommunicationController;

namespace {
constexpr int kBitsPerCharacter = 10; // start, 8 data, stop: the line has no parity
// Two inputs and two coils of the rack head's own.
constexpr uint32_t kHeadHardwareSet = 0x0303;

struct TMonitored
{
    const char* description;
    const char* product;
    QList<QPair<int, const char*>> modules;
};

const TMonitored kMonitored[] = {
    {"KC480.kdd", "KC480", {}},
    {"KR800.kdd", "KR800", {{3, "KM8DI.kdd"}, {5, "KM4RO.kdd"}}},
};

/// Shows nothing: the benchmark measures the reads and the cache, not the widgets.
class TNoDisplay final : public CMonitoringDisplay
{
    void ShowInformation(const SharedList<RegisterIdentification>&) override {}
    void ShowChart(const SharedList<RegisterIdentification>&, const QStringList&) override {}
    void ShowIo() override {}
    void ShowStatus(bool, int, const SharedList<RegisterIdentification>&, int, int) override {}
};

void BM_MonitoringCycle(benchmark::State& state)
{
    BenchProgram::EnsureProgram();
    const TMonitored& monitored = kMonitored[state.range(0)];
    const bool serial = state.range(1) == 0;
    DeviceSimulator simulator(1);
    QString error;
    const auto link =
        BenchProgram::ServeOnLine(monitored.description, monitored.modules, serial, 0, simulator, &error);
    const std::shared_ptr<Device> device = BenchProgram::Catalogued(QString::fromLatin1(monitored.product));
    if (!link || !device) {
        state.SkipWithError(link ? "the description is missing" : error.toStdString().c_str());
        return;
    }
    (void)CConfigurationController::SetCurrentDevice(*device);
    CRegistersLogicController::ClearValues();
    CSlots rack;
    TModuleMap modules;
    if (device->HasRack()) {
        (void)CModuleRack::LoadCompatibleModules(*device, CDescriptionsController::GetDeviceList(), rack,
                                                 modules, {});
        if (CModuleRack::ReadExternalModules(*device, modules, rack, {}) != CModuleRack::kModulesRead) {
            state.SkipWithError("the rack could not be read");
            return;
        }
        // Every point the cycle reads answers, as a device's own inputs and outputs do.
        RegisterMap map = simulator.Registers();
        for (const uint16_t address : {0, 1, 50, 51, 52, 53}) {
            map.SetCoil(address, true);
        }
        for (const uint16_t address : {0, 1, 30, 31, 32, 33, 34, 35, 36, 37}) {
            map.SetDiscreteInput(address, true);
        }
        simulator.SetRegisters(map);
    }
    CCommunicationReader reader;
    TNoDisplay display;
    CMonitoringCycle cycle(
        reader, CMonitoringPlan::Build(*device, rack, modules, kHeadHardwareSet),
        [] {
            return CDescriptionsController::GetInterfaceStructure(
                       CConfigurationController::GetCurrentDevice())
                .GetMonitoring();
        },
        display,
        [](const std::function<void()>& step) {
            step();
            return true;
        });
    cycle.Run(); // also makes the TCP connection
    simulator.ClearRequests();
    for (auto _ : state) {
        cycle.Run();
    }
    device->GetDeviceRegisters().RemoveModuleRegisters();
    const double iterations = static_cast<double>(state.iterations());
    const double transactions = simulator.RequestCount() / iterations;
    const double bytes = static_cast<double>(simulator.RequestBytes() + simulator.ReplyBytes()) / iterations;
    // Per serial request the RTS hold, the last character's tail and the pause after an attempt; per
    // TCP request a pause before it.
    const int waitPerRequestMs = serial ? CModBus::kRtsHoldMs +
                                              CModBus::TransmitTailMs(BenchProgram::kBaudRate) +
                                              CModBus::kAttemptPauseMs
                                        : OperationSupport::kTcpRequestPauseMs;
    state.SetLabel(monitored.product);
    state.counters["transactions"] = transactions;
    state.counters["wire_ms"] = serial ? bytes * kBitsPerCharacter * 1000.0 / BenchProgram::kBaudRate : 0.0;
    state.counters["protocol_waits_ms"] = transactions * waitPerRequestMs;
    CC::CloseTcp();
}

BENCHMARK(BM_MonitoringCycle)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"rack", "tcp"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
} // namespace
