// One polling cycle of the monitoring screen, as its worker runs it, against the simulated device over
// a pseudo-terminal, loopback Modbus TCP and RTU over TCP: the controller with the most monitored
// registers and the rack head with input and output modules. Counters per cycle: transactions, the
// wire's time (the bytes at 115200 baud, or the TCP line's own round trips) and the time the protocol's
// own waits account for, to set beside the measured time.

#include <chrono>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "BenchProgram.h"
#include "comm/CModBus.h"
#include "comm/CModBusTCP.h"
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

// By the benchmark's second argument.
const SimLink::Medium kMedia[] = {SimLink::Medium::Pty, SimLink::Medium::ModbusTcp,
                                  SimLink::Medium::RtuOverTcp};

const TMonitored kMonitored[] = {
    {"KC480.kdd", "KC480", {}},
    {"KR800.kdd", "KR800", {{3, "KM8DI.kdd"}, {5, "KM4RO.kdd"}}},
};

/// Exchanges the bare client times to take the line's median.
constexpr int kBareExchanges = 40;

/// Reads until `reply` holds a whole frame of `medium` (a read of one register, or the exception to
/// it); false when the line stays silent for the reply time-out.
bool ReadReply(int fd, SimLink::Medium medium, QByteArray& reply)
{
    for (;;) {
        qsizetype whole = 0;
        if (medium == SimLink::Medium::ModbusTcp) {
            if (reply.size() >= ModbusFrame::kMbapHeaderSize) {
                whole = ModbusFrame::kMbapHeaderSize +
                        ((static_cast<uint8_t>(reply.at(4)) << 8) | static_cast<uint8_t>(reply.at(5)));
            }
        } else {
            whole = ModbusFrame::RtuReplyLength(reply, ModbusFrame::kReadHoldingRegisters, false);
        }
        if (whole < 0) {
            return false;
        }
        if (whole > 0 && reply.size() >= whole) {
            return true;
        }
        pollfd ready{fd, POLLIN, 0};
        char chunk[256];
        if (::poll(&ready, 1, BenchProgram::kReplyTimeoutMs) <= 0) {
            return false;
        }
        const ssize_t got = ::recv(fd, chunk, sizeof(chunk), 0);
        if (got <= 0) {
            return false;
        }
        reply.append(chunk, got);
    }
}

/// A bare client's means, in ms: the exchange alone, and the pause (with this machine's lateness in
/// waking from it) and the exchange together. Negative when the device did not answer.
struct TBareTimes
{
    double exchangeMs = -1.0;
    double stepMs = -1.0;
};

/// What the line itself takes for one exchange over TCP, with none of the program's code in it: a
/// bare client on a connection of its own sends a read of one register, after the pause the
/// program makes, and takes the reply. Means, as the cycle's time is a sum of its exchanges.
TBareTimes BareExchange(uint16_t port, SimLink::Medium medium)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return {};
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return {};
    }
    T_tag tag;
    tag.Function = ModbusFrame::kReadHoldingRegisters;
    tag.UnitId = 1;
    tag.Count = 1;
    std::vector<double> times;
    std::vector<double> steps;
    for (int i = 0; i < kBareExchanges; ++i) {
        const QByteArray frame = medium == SimLink::Medium::ModbusTcp
                                     ? CModBusTCP::BuildTcpRequest(static_cast<uint16_t>(i + 1), tag, nullptr)
                                     : CModBusTCP::BuildRtuRequest(tag, nullptr);
        const auto pause = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(OperationSupport::kTcpRequestPauseMs));
        const auto start = std::chrono::steady_clock::now();
        QByteArray reply;
        if (::send(fd, frame.constData(), static_cast<size_t>(frame.size()), MSG_NOSIGNAL) != frame.size() ||
            !ReadReply(fd, medium, reply)) {
            ::close(fd);
            return {};
        }
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        steps.push_back(std::chrono::duration<double, std::milli>(end - pause).count());
    }
    ::close(fd);
    const auto mean = [](const std::vector<double>& values) {
        return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
    };
    return {mean(times), mean(steps)};
}

/// Shows nothing: the benchmark measures the reads and the cache, not the widgets.
class TNoDisplay final : public CMonitoringDisplay
{
    void ShowInformation(const SharedList<RegisterIdentification>&) override {}
    void ShowChart(const SharedList<RegisterIdentification>&, const QStringList&) override {}
    void ShowIo() override {}
    void ShowStatus(bool, int, const SharedList<RegisterIdentification>&, int, int) override {}
    void ShowDeviceAnswering(bool) override {}
};

void BM_MonitoringCycle(benchmark::State& state)
{
    BenchProgram::EnsureProgram();
    const TMonitored& monitored = kMonitored[state.range(0)];
    const SimLink::Medium medium = kMedia[state.range(1)];
    const bool serial = medium == SimLink::Medium::Pty;
    DeviceSimulator simulator(1);
    QString error;
    const auto link =
        BenchProgram::ServeOnLine(monitored.description, monitored.modules, medium, 0, simulator, &error);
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
    // Over a pseudo-terminal the bytes' time at the baud rate; over TCP the line's own round trip (the
    // loopback and the device), measured in this run.
    double wireMs = bytes * kBitsPerCharacter * 1000.0 / BenchProgram::kBaudRate;
    if (!serial) {
        const TBareTimes bare = BareExchange(link->Port(), medium);
        if (bare.exchangeMs < 0.0) {
            CC::CloseTcp();
            state.SkipWithError("the device did not answer the bare client");
            return;
        }
        wireMs = transactions * bare.exchangeMs;
        // Beside it, for reference: a cycle of the bare client's own, its pauses as this machine keeps
        // them included.
        state.counters["bare_client_ms"] = transactions * bare.stepMs;
    }
    // Per serial request the RTS hold, the last character's tail and the pause after an attempt; per
    // TCP request (either framing) a pause before it.
    const int waitPerRequestMs = serial ? CModBus::kRtsHoldMs +
                                              CModBus::TransmitTailMs(BenchProgram::kBaudRate) +
                                              CModBus::kAttemptPauseMs
                                        : OperationSupport::kTcpRequestPauseMs;
    state.SetLabel(monitored.product);
    state.counters["transactions"] = transactions;
    state.counters["wire_ms"] = wireMs;
    state.counters["protocol_waits_ms"] = transactions * waitPerRequestMs;
    CC::CloseTcp();
}

BENCHMARK(BM_MonitoringCycle)
    // tcp: 0 a pseudo-terminal, 1 Modbus TCP, 2 RTU over TCP.
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->ArgNames({"rack", "tcp"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
} // namespace
