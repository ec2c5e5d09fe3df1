// The write sessions of a rack head with four session modules opened and closed around a send, over
// loopback Modbus TCP against the simulated device: each module's password read and session write,
// then the device's session, and the same again to end them. Counters per open-and-close: the requests,
// the pauses the communication operations keep before their block reads, and the time the requests
// and replies take on a 100 Mbit/s link, to set beside the measured time.

#include <QtCore/QList>

#include <benchmark/benchmark.h>

#include "BenchProgram.h"
#include "comm/CCommunicationController.h"
#include "comm/OperationSupport.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "session/CModuleRack.h"
#include "session/CModuleSessions.h"

namespace CC = CCommunicationController;

namespace {
// One number for the simulated line, the configuration (as text) and the session context, so that
// the three agree.
constexpr uint16_t kPassword = 4711;
constexpr double kLinkBitsPerSecond = 100e6;
// The function code follows the seven header bytes, so it is the byte at index 7 of a request.
constexpr int kMbapHeaderSize = 7;
constexpr int kReadHolding = 3;
constexpr int kReadInput = 4;

// Counts the modules whose description names an open-session register. Slots where no module
// starts are passed over, and a module whose id and version have no description in the map is not
// counted.
int SessionModules(const CModuleSessions::TSessionContext& context)
{
    int count = 0;
    for (int index = 0; index < static_cast<int>(context.rack.GetSlotCount()); ++index) {
        const CSlot slot = context.rack.GetSlot(index);
        if (!slot.IsModuleStart()) {
            continue;
        }
        const auto found = context.descriptions.find(
            CModuleMap::ModuleKey(slot.GetModule().GetId(), slot.GetModule().GetVersion()));
        if (found != context.descriptions.end() && found->second &&
            !found->second->GetDeviceRegisters().GetOpenSessionRegisters().GetUniqueIdentifier().isEmpty()) {
            ++count;
        }
    }
    return count;
}

void BM_ModuleSessionsOpenAndClose(benchmark::State& state)
{
    BenchProgram::EnsureProgram();
    DeviceSimulator simulator(1);
    QString error;
    // The simulator is declared before the link, so it is destroyed after it. The numbers paired
    // with the module descriptions are passed on as their places in the rack.
    const auto link = BenchProgram::ServeOnLine(
        "KR800.kdd", {{1, "KM4AI.kdd"}, {3, "KM2AO.kdd"}, {5, "KM4RO.kdd"}, {6, "KM8DI.kdd"}}, false, kPassword,
        simulator, &error);
    const std::shared_ptr<Device> rack = BenchProgram::Catalogued(QStringLiteral("KR800"));
    if (!link || !rack) {
        state.SkipWithError(link ? "no KR800 description" : error.toStdString().c_str());
        return;
    }
    CConfigurationController::SetPassword(QString::number(kPassword));
    (void)CConfigurationController::SetCurrentDevice(*rack);
    CRegistersLogicController::ClearValues();
    CModuleSessions::TSessionContext context;
    const SharedList<Device> catalogue = CDescriptionsController::GetDeviceList();
    (void)CModuleRack::LoadCompatibleModules(*rack, catalogue, context.rack, context.descriptions, {});
    // A successful read is not enough: the counters are meant for four session modules, so a rack
    // with fewer that qualify ends the run. From here on, every way out takes the module registers
    // off the rack's device again.
    if (CModuleRack::ReadExternalModules(*rack, context.descriptions, context.rack, {}) !=
            CModuleRack::kModulesRead ||
        SessionModules(context) != 4) {
        rack->GetDeviceRegisters().RemoveModuleRegisters();
        state.SkipWithError("the four session modules were not read");
        return;
    }
    context.device = CConfigurationController::GetCurrentDevice();
    context.devicePassword = kPassword;
    // The first round also makes the TCP connection.
    if (CModuleSessions::OpenModuleSessions(context) != 0) {
        rack->GetDeviceRegisters().RemoveModuleRegisters();
        state.SkipWithError("the sessions could not be opened");
        return;
    }
    (void)CModuleSessions::CloseModuleSessions(context);
    // The totals below are divided by the timed iterations alone, so the requests of the set-up
    // and the untimed first round must be dropped first.
    simulator.ClearRequests();
    for (auto _ : state) {
        if (CModuleSessions::OpenModuleSessions(context) != 0) {
            state.SkipWithError("opening the sessions failed");
            // Leaves the loop rather than the function, so that the module registers are still
            // removed and the connection closed at the end.
            break;
        }
        if (CModuleSessions::CloseModuleSessions(context) != 0) {
            state.SkipWithError("ending the sessions failed");
            break;
        }
    }
    // At least 1, so that a run ended by an error before completing an iteration does not divide
    // by zero.
    const double iterations = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    const QList<QByteArray> requests = simulator.Requests();
    int blockReads = 0;
    for (const QByteArray& frame : requests) {
        // A frame of seven bytes or fewer has no function code and counts as 0, which is neither
        // kind of read. The cast keeps codes from 0x80 up from turning negative where char is
        // signed.
        const int function = frame.size() > kMbapHeaderSize ? static_cast<uint8_t>(frame.at(kMbapHeaderSize)) : 0;
        blockReads += function == kReadHolding || function == kReadInput ? 1 : 0;
    }
    const double bytes = static_cast<double>(simulator.RequestBytes() + simulator.ReplyBytes()) / iterations;
    state.counters["modules"] = SessionModules(context);
    state.counters["transactions"] = requests.size() / iterations;
    // Only the block reads are charged a pause; the other requests add to the transactions but not
    // here.
    state.counters["protocol_waits_ms"] = blockReads / iterations * OperationSupport::kTcpRequestPauseMs;
    // Bytes to bits to milliseconds: 1000 bytes per iteration give 1000 * 8 * 1000 / 100e6 = 0.08
    // ms.
    state.counters["wire_ms"] = bytes * 8.0 * 1000.0 / kLinkBitsPerSecond;
    rack->GetDeviceRegisters().RemoveModuleRegisters();
    CC::CloseTcp();
}

// Wall-clock time is needed because the pauses and the waits for replies use hardly any processor
// time.
BENCHMARK(BM_ModuleSessionsOpenAndClose)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
} // namespace
