// Sending a whole configuration, as an offline configuration is sent: the session opened with the
// password, every writable register written in one configuration session, the session closed. Against
// the simulated device over a pseudo-terminal and loopback TCP, for the sample controller and for a
// generated description of 2,000 registers. Counters per send: registers, transactions, and the time
// the protocol's own waits and the bytes on the wire account for, to set beside the measured time.

#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include "BenchProgram.h"
#include "DescriptionDevice.h"
#include "DescriptionGenerator.h"
#include "DeviceSimulator.h"
#include "SimLink.h"
#include "comm/CCommunicationController.h"
#include "comm/CCommunicationOperations.h"
#include "comm/CModBus.h"
#include "comm/OperationSupport.h"
#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"
#include "services/MemoryPasswordStore.h"
#include "ui/pages/CSendList.h"

namespace CC = CCommunicationController;

namespace {
constexpr int kBitsPerCharacter = 10;
constexpr uint16_t kPassword = 4711;
constexpr int kGeneratedRegisters = 2000;

/// The sample, or a generated description written to a scratch folder.
bool LoadSendDescription(bool generated, const QTemporaryDir& folder, Device& device, QString* error)
{
    QString path = QStringLiteral(ORVALIS_SHIPPED_DESCRIPTORS "/KC480.kdd");
    if (generated) {
        path = folder.filePath(QStringLiteral("generated.kdd"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(DescriptionGenerator::GenerateDescription(1, kGeneratedRegisters)) < 0) {
            *error = QStringLiteral("the generated description could not be written");
            return false;
        }
    }
    return DescriptionDevice::LoadDescription(path, device, error);
}

/// Every register holds its default value (0 where it names none); the password register the
/// device's password, as the program puts it there when it makes the description current.
void FillValues(const Device& device)
{
    CRegistersLogicController::ClearValues();
    for (const auto& reg : std::as_const(*device.GetDeviceRegisters().GetRegisters())) {
        const auto information = reg->GetInformation();
        CRegistersLogicController::SetValue(information->GetUniqueIdentifier(),
                                            information->GetDefaultValue().toLongLong());
    }
    const QString passwordRegister =
        device.GetDeviceRegisters().GetProtectionRegisters().GetPersonalization();
    if (!passwordRegister.isEmpty()) {
        CRegistersLogicController::SetValue(passwordRegister, kPassword);
    }
}

int WriteOne(const QString& id, int64_t value)
{
    TRegisterList list = MakeSharedList<RegisterIdentification>();
    list->append(std::make_shared<RegisterIdentification>(id));
    return CC::WriteRegistersWithSession(list, {value}, true);
}

/// One whole send; false when a write failed.
bool SendConfiguration(const Device& device, int& registers)
{
    const QString openSession = device.GetDeviceRegisters().GetOpenSessionRegisters().GetUniqueIdentifier();
    if (!openSession.isEmpty() && WriteOne(openSession, kPassword) != CC::kResultOk) {
        return false;
    }
    const CSendList::TBlockWrite block =
        CSendList::BlockWriteList(device, CSendList::CollectRegistersToSend(device, true));
    registers = static_cast<int>(block.registers->size());
    const int result = CC::WriteRegistersWithSession(block.registers, block.values, true);
    if (!openSession.isEmpty()) {
        (void)WriteOne(openSession, 0);
    }
    return result == CC::kResultOk;
}

void BM_SendWholeConfiguration(benchmark::State& state)
{
    BenchProgram::EnsureProgram();
    const bool generated = state.range(0) != 0;
    const bool serial = state.range(1) == 0;
    QTemporaryDir folder;
    Device device;
    QString error;
    if (!folder.isValid() || !LoadSendDescription(generated, folder, device, &error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    DescriptionDevice::TOptions options;
    options.password = kPassword;
    DescriptionDevice::TServedDevice built;
    if (!DescriptionDevice::Build(device, options, &built, &error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    DeviceSimulator simulator(1);
    const auto link = BenchProgram::ServeBuiltOnLine(built, serial, simulator, &error);
    if (!link) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    CConfigurationController::SetPassword(QString::number(kPassword));
    (void)CConfigurationController::SetCurrentDevice(device);
    FillValues(device);
    int registers = 0;
    if (!SendConfiguration(device, registers)) { // also makes the TCP connection
        state.SkipWithError("the configuration could not be sent");
        return;
    }
    simulator.ClearRequests();
    for (auto _ : state) {
        if (!SendConfiguration(device, registers)) {
            state.SkipWithError("a send failed");
            break;
        }
    }
    const double iterations = static_cast<double>(state.iterations());
    const double transactions = simulator.RequestCount() / iterations;
    const double bytes = static_cast<double>(simulator.RequestBytes() + simulator.ReplyBytes()) / iterations;
    // Per serial request the RTS hold, the last character's tail and the pause after an attempt. Over
    // TCP the one-register writes (session, password) go out without a pause, and the block writer
    // pauses before each block it sends.
    double waitsMs = 0;
    if (serial) {
        waitsMs = transactions * (CModBus::kRtsHoldMs + CModBus::TransmitTailMs(BenchProgram::kBaudRate) +
                                  CModBus::kAttemptPauseMs);
    } else {
        int blockWrites = 0;
        for (const SimWrite& write : simulator.Writes()) {
            blockWrites += write.values.size() > 1 ? 1 : 0;
        }
        waitsMs = blockWrites / iterations * OperationSupport::kTcpBlockPauseMs;
    }
    state.SetLabel(generated ? "generated 2000" : "KC480");
    state.counters["registers"] = registers;
    state.counters["transactions"] = transactions;
    state.counters["protocol_waits_ms"] = waitsMs;
    state.counters["wire_ms"] = serial ? bytes * kBitsPerCharacter * 1000.0 / BenchProgram::kBaudRate : 0.0;
    CC::CloseTcp();
}

BENCHMARK(BM_SendWholeConfiguration)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"generated", "tcp"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
} // namespace
