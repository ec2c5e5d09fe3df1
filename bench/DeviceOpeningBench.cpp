// Reading a whole device before its configuration screen opens, as the main window does: the hardware
// variant, the rack's plugged modules (for the rack head), every read block into the value cache and
// the device password. Against the simulated device over a pseudo-terminal and loopback TCP, for the
// controller with the most registers and for the rack head with four expansion modules. Counters per
// opening: transactions, registers, and the time the protocol's own waits account for, to set beside
// the measured time.

#include <memory>

#include <QtCore/QCoreApplication>

#include <benchmark/benchmark.h>

#include "BenchProgram.h"
#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "SimLink.h"
#include "comm/CCommunicationController.h"
#include "comm/CModBus.h"
#include "comm/OperationSupport.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "services/CConfigurationController.h"
#include "services/MemoryPasswordStore.h"
#include "session/CDevicePassword.h"
#include "session/CDeviceRead.h"
#include "session/CHardwareVariant.h"
#include "session/CModuleRack.h"

namespace CC = CCommunicationController;
using BenchProgram::Catalogued;
using BenchProgram::EnsureProgram;

namespace {
using BenchProgram::kBaudRate;

struct TOpening
{
    const char* description;
    const char* product;
    QList<QPair<int, const char*>> modules;
};

const TOpening kOpenings[] = {
    {"KC480.kdd", "KC480", {}},
    {"KR800.kdd", "KR800", {{1, "KM4AI.kdd"}, {3, "KM8DI.kdd"}, {5, "KM2AO.kdd"}, {8, "KM4RO.kdd"}}},
};

/// Everything the main window reads before it shows the screen; false when a read failed.
bool OpenDevice(const Device& device, int& registers)
{
    CRegistersLogicController::ClearValues();
    device.GetDeviceRegisters().RemoveModuleRegisters();
    CSlots rack;
    TModuleMap modules;
    if (device.HasRack()) {
        (void)CModuleRack::LoadCompatibleModules(device, CDescriptionsController::GetDeviceList(), rack,
                                                 modules, {});
        if (CModuleRack::ReadExternalModules(device, modules, rack, {}) != CModuleRack::kModulesRead) {
            return false;
        }
    }
    int hardwareSet = 0;
    (void)CHardwareVariant::ReadHardwareVariant(CDescriptionsController::GetInterfaceStructure(device),
                                                hardwareSet, {});
    if (!CDeviceRead::ReadDevice(device, rack, modules, {}).Ok()) {
        return false;
    }
    if (CDevicePassword::CheckDevice(device).step == CDevicePassword::TStep::ReadFailed) {
        return false;
    }
    registers = static_cast<int>(device.GetDeviceRegisters().GetRegisters()->size());
    return true;
}

void BM_ReadDeviceBeforeScreen(benchmark::State& state)
{
    EnsureProgram();
    const TOpening& opening = kOpenings[state.range(0)];
    const bool serial = state.range(1) == 0;
    DeviceSimulator simulator(1);
    QString error;
    const auto link =
        BenchProgram::ServeOnLine(opening.description, opening.modules, serial, 4711, simulator, &error);
    const std::shared_ptr<Device> device = Catalogued(QString::fromLatin1(opening.product));
    if (!link || !device) {
        state.SkipWithError(link ? "the description is missing" : error.toStdString().c_str());
        return;
    }
    CConfigurationController::SetPassword(QStringLiteral("4711"));
    (void)CConfigurationController::SetCurrentDevice(*device);
    int registers = 0;
    if (!OpenDevice(*device, registers)) { // also makes the TCP connection, as the scan's reads do
        state.SkipWithError("the device could not be read");
        return;
    }
    simulator.ClearRequests();
    for (auto _ : state) {
        if (!OpenDevice(*device, registers)) {
            state.SkipWithError("a read failed");
            break;
        }
    }
    device->GetDeviceRegisters().RemoveModuleRegisters();
    const double transactions = simulator.RequestCount() / static_cast<double>(state.iterations());
    // Per serial request the RTS hold, the last character's tail and the pause after an attempt; per
    // TCP request a pause before it.
    const int waitPerRequestMs =
        serial ? CModBus::kRtsHoldMs + CModBus::TransmitTailMs(kBaudRate) + CModBus::kAttemptPauseMs
               : OperationSupport::kTcpRequestPauseMs;
    state.SetLabel(opening.product);
    state.counters["registers"] = registers;
    state.counters["transactions"] = transactions;
    state.counters["protocol_waits_ms"] = transactions * waitPerRequestMs;
    CC::CloseTcp();
}

BENCHMARK(BM_ReadDeviceBeforeScreen)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"rack", "tcp"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
} // namespace
