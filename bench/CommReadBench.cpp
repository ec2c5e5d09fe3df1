// Reading the full register list of the largest sample device from the simulated device, block by
// block as the main window does, over a pseudo-terminal and over loopback TCP. The device is the
// shipped description with the most registers in its read blocks (a generated one when none loads).
// Counters per full read: transactions, bytes on the wire, the least transactions the description's
// blocks allow (125 registers per read reply), the transactions the medium's block size gives, and
// the time the protocol's own waits account for.

#include <algorithm>
#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>

#include <benchmark/benchmark.h>

#include "DeviceSimulator.h"
#include "SampleDevice.h"
#include "SimLink.h"
#include "comm/CCommunicationOperations.h"
#include "comm/CModBus.h"
#include "comm/OperationSupport.h"
#include "model/RegisterFields.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "services/CConfigurationController.h"
#include "services/MemoryPasswordStore.h"

namespace CC = CCommunicationController;

namespace {
constexpr int kModbusReadLimit = 125; // registers one read reply can carry
constexpr int kSerialBlock = 100;
constexpr int kTcpBlock = 75;
constexpr int kBaudIndex115200 = 7;
constexpr int kBaudRate = 115200;

struct TBlockList
{
    int first = 0;
    int last = 0;
    int low = 0xFFFF;
    int high = -1;
    TRegisterList registers;
    QList<int> addresses; // of the registers that are read, sorted
};

struct TSample
{
    QString name;
    Device device;
    QList<TBlockList> blocks;
    int registers = 0;
};

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "orvalis_bench";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) {
        static QCoreApplication application(argc, argv);
    }
}

int BlocksOf(int size, int block) { return (size + block - 1) / block; }

/// Adds the physical registers of [first, last] that are not read directly; false when none is there.
bool AddBlock(TSample& sample, int first, int last)
{
    const Device& device = sample.device;
    const QString personalization = device.GetDeviceRegisters().GetProtectionRegisters().GetPersonalization();
    TBlockList block{first, last, 0xFFFF, -1, MakeSharedList<RegisterIdentification>(), {}};
    for (const auto& reg : std::as_const(*device.GetDeviceRegisters().GetRegisters())) {
        const auto information = reg ? reg->GetInformation() : nullptr;
        if (!information || !information->IsPhysical() || information->GetDirectAccess() ||
            information->GetAddress() < first || information->GetAddress() > last) {
            continue;
        }
        block.registers->append(std::make_shared<RegisterIdentification>(information->GetUniqueIdentifier()));
        if (information->GetUniqueIdentifier() != personalization) {
            block.low = std::min<int>(block.low, information->GetAddress());
            block.high = std::max<int>(block.high, information->GetAddress());
            block.addresses.append(information->GetAddress());
        }
    }
    if (block.registers->isEmpty()) {
        return false;
    }
    std::sort(block.addresses.begin(), block.addresses.end());
    sample.registers += static_cast<int>(block.registers->size());
    sample.blocks.append(block);
    return true;
}

/// The lists the main window reads: per read block of the device itself (not a module's, not a file),
/// the physical registers in the block that are not read directly; a description without read blocks
/// is read as one list over every address.
TSample MakeSample(const QString& name, const Device& device)
{
    TSample sample{name, device, {}, 0};
    for (const auto& field : std::as_const(*device.GetRegisterFields().GetFields())) {
        if (field && field->GetEncapsulated() == 0 &&
            field->GetFormat().toLower() != QStringLiteral("file")) {
            AddBlock(sample, field->GetStartAddress(), field->GetEndAddress());
        }
    }
    if (sample.blocks.isEmpty()) {
        AddBlock(sample, 0, 0xFFFF);
    }
    return sample;
}

/// The fewest read requests that cover the addresses, each reply carrying at most 125 registers.
int LeastRequests(const QList<int>& sortedAddresses)
{
    int requests = 0;
    int coveredUpTo = -1;
    for (const int address : sortedAddresses) {
        if (address > coveredUpTo) {
            ++requests;
            coveredUpTo = address + kModbusReadLimit - 1;
        }
    }
    return requests;
}

const TSample& LargestSample()
{
    static const TSample sample = [] {
        EnsureApplication();
        TSample best;
        int bestShipped = 0;
        for (const QString& path : CDeviceDescriptionController::FindDeviceDescriptionFiles()) {
            if (!path.endsWith(QStringLiteral(".kdd"))) {
                continue;
            }
            Device device;
            if (CDeviceDescriptionController::ReadDeviceDescriptionFile(path, device) !=
                CDeviceDescriptionController::kReadOk) {
                continue;
            }
            TSample candidate = MakeSample(QFileInfo(path).fileName(), device);
            if (candidate.registers > bestShipped) {
                bestShipped = candidate.registers;
                best = candidate;
            }
        }
        if (bestShipped == 0) {
            best = MakeSample(QStringLiteral("generated"), CommTest::LargeSampleDevice(10, 120));
        }
        return best;
    }();
    return sample;
}

RegisterMap SampleMap(const TSample& sample)
{
    RegisterMap map;
    for (const TBlockList& block : sample.blocks) {
        // The reader asks for every address of the listed range, gaps included.
        for (int address = block.low; address <= block.high; ++address) {
            map.SetHolding(static_cast<uint16_t>(address), static_cast<uint16_t>(address ^ 0x5A5A));
        }
    }
    return map;
}

bool ReadAll(const TSample& sample)
{
    for (const TBlockList& block : sample.blocks) {
        if (CC::ReadRegisterList(block.registers, block.first, block.last, false) != CC::kResultOk) {
            return false;
        }
    }
    return true;
}

void BM_ReadLargestSample(benchmark::State& state)
{
    const TSample& sample = LargestSample();
    const bool serial = state.range(0) == 0;
    DeviceSimulator simulator(1);
    simulator.SetRegisters(SampleMap(sample));
    const auto link = SimLink::Start(simulator, serial ? SimLink::Medium::Pty : SimLink::Medium::ModbusTcp);
    if (!link) {
        state.SkipWithError("the simulated device did not start");
        return;
    }
    CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
    CConfigurationController::SetPassword(QStringLiteral("1"));
    ParametersCommunication parameters;
    parameters.Address = 1;
    parameters.Timeout = 500;
    parameters.BaudRateIndex = kBaudIndex115200;
    parameters.Parity = 2;
    if (serial) {
        parameters.ProtocolType = CC::kProtocolSerial;
        parameters.Port = link->PtyPath().toUtf8();
    } else {
        parameters.ProtocolType = CC::kProtocolTcp;
        parameters.IpUrlAnsi = "127.0.0.1";
        parameters.TcpPort = link->Port();
    }
    CConfigurationController::SetCommunicationParameters(parameters);
    (void)CConfigurationController::SetCurrentDevice(sample.device);
    if (!ReadAll(sample)) { // also makes the TCP connection, as the program's first read does
        state.SkipWithError("the sample could not be read");
        return;
    }
    simulator.ClearRequests();
    for (auto _ : state) {
        if (!ReadAll(sample)) {
            state.SkipWithError("a read failed");
            break;
        }
    }
    int least = 0;
    int mediumBlocks = 0;
    for (const TBlockList& block : sample.blocks) {
        if (block.high >= block.low) {
            const int span = block.high - block.low + 1;
            least += LeastRequests(block.addresses);
            mediumBlocks += BlocksOf(span, serial ? kSerialBlock : kTcpBlock);
        }
    }
    const double reads = static_cast<double>(state.iterations());
    const double transactions = simulator.RequestCount() / reads;
    state.SetLabel(sample.name.toStdString());
    state.counters["registers"] = sample.registers;
    state.counters["transactions"] = transactions;
    state.counters["bytes_on_wire"] =
        static_cast<double>(simulator.RequestBytes() + simulator.ReplyBytes()) / reads;
    state.counters["least_transactions"] = least;
    state.counters["medium_block_transactions"] = mediumBlocks;
    // Per serial request the RTS hold, the last character's tail and the pause after an attempt; per
    // TCP block a pause before the request.
    const int waitPerRequestMs =
        serial ? CModBus::kRtsHoldMs + CModBus::TransmitTailMs(kBaudRate) + CModBus::kAttemptPauseMs
               : OperationSupport::kTcpRequestPauseMs;
    state.counters["protocol_waits_ms"] = transactions * waitPerRequestMs;
    CC::CloseTcp();
}

BENCHMARK(BM_ReadLargestSample)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"tcp"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
} // namespace
