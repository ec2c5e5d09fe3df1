// The scan rounds against simulated devices, timed against the waits the rounds are made of: a TCP/IP
// address range 1..16 with one device answering, and a USB round over four ports with one device
// answering. "prescribedMs" is the sum of the reply time-outs, retry pauses, settle times and the
// workers' pauses the rounds must spend; "overheadMs" what the screen adds to it.

#include <memory>
#include <vector>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QMutex>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include "BenchApplication.h"
#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "SimLink.h"
#include "comm/CCommunicationController.h"
#include "comm/CModBus.h"
#include "comm/CModBusTCP.h"
#include "services/CConfigurationController.h"
#include "services/MemoryPasswordStore.h"
#include "ui/scan/TFrameDeviceScanScreen.h"
#include "ui/scan/TScanHost.h"

namespace {
constexpr int kTimeoutMs = 100;
constexpr int kCycleRestMs = 10;         // a worker's rest between passes
constexpr int kStopPauseMs = 500;        // the pause at the end of every stop (the USB restart stops)
constexpr int kSettleAfterCloseMs = 100; // serial identification: the port is closed and given time

class BenchHost : public TScanHost
{
public:
    int ScreenState() const override { return 1; }
    int TargetScreenState() const override { return 4; }
    void SetOverlayText(const QString&) override {}
    void ShowBusyOverlay(bool) override {}
    bool SetBluetoothEnabled(bool) override { return true; }
    std::shared_ptr<BleLink> BluetoothComponent() const override { return nullptr; }
    void AddLogLine(const QString&) override {}
    QString SearchText() const override { return {}; }
    void SetClearFilterVisible(bool) override {}
    void CountUsage(int) override {}
    void SetCurrentDeviceCopy(const Device&) override {}
    int LoadCompatibleModules(const Device&) override { return 0; }
    int ReadExternalModules(Device*) override { return 0; }
    void ShowConfigurationScreen(bool, bool, const QString&, bool) override {}
    void CheckFoundDeviceForSend() override {}
    void OpenMonitoringScreen() override {}
};

class Ports : public ISerialPortEnumerator
{
public:
    std::vector<TSerialPortInfo> AvailablePorts() const override
    {
        std::vector<TSerialPortInfo> ports;
        for (const QString& path : paths) {
            ports.push_back(
                {path, QStringLiteral("USB serial"), true, CSerialPortEnumerator::kMakerUsbVendorId});
        }
        return ports;
    }
    bool CanOpen(const QString&) const override { return true; }
    QString ByIdName(const QString&) const override { return {}; }
    QStringList paths;
};

struct TBench
{
    Device kc480;
    SharedList<Device> descriptions = MakeSharedList<Device>();
    std::vector<std::unique_ptr<DeviceSimulator>> simulators;
    std::vector<std::unique_ptr<SimLink>> links;
    BenchHost host;

    TBench()
    {
        EnsureApplication();
        DescriptionDevice::InstallProgramReaders();
        QString error;
        (void)DescriptionDevice::LoadDescription(QStringLiteral(ORVALIS_SHIPPED_DESCRIPTORS "/KC480.kdd"),
                                                 kc480, &error);
        descriptions->append(std::make_shared<Device>(kc480));
        CConfigurationController::ResetState();
        CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
        ParametersCommunication parameters;
        parameters.Address = 1;
        parameters.Timeout = kTimeoutMs;
        CConfigurationController::SetCommunicationParameters(parameters);
    }

    SimLink& Serve(uint8_t address, SimLink::Medium medium, bool silent)
    {
        DescriptionDevice::TOptions options;
        options.slaveAddress = address;
        DescriptionDevice::TServedDevice served;
        QString error;
        (void)DescriptionDevice::Build(kc480, options, &served, &error);
        simulators.push_back(std::make_unique<DeviceSimulator>(address));
        DescriptionDevice::Serve(*simulators.back(), served);
        if (silent) {
            simulators.back()->SetFault({SimFault::NoReply, -1, 0, 4});
        }
        links.push_back(SimLink::Start(*simulators.back(), medium, 0, &error));
        return *links.back();
    }
};

bool WaitUntil(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(120000);
    while (!condition() && !deadline.hasExpired()) {
        QTest::qWait(2);
    }
    return condition();
}

void BM_TcpRangeOneToSixteen(benchmark::State& state)
{
    TBench bench;
    SimLink& link = bench.Serve(9, SimLink::Medium::ModbusTcp, false);
    TFrameDeviceScanScreen screen(nullptr, &bench.host, bench.descriptions, std::make_shared<Ports>());
    screen.resize(1000, 600);
    DeviceTCP network;
    network.ConnectionName = QStringLiteral("Range");
    network.Protocol = QStringLiteral("0");
    network.IpUrl = QStringLiteral("127.0.0.1");
    network.Port = QString::number(link.Port());
    network.ModbusAddress = QStringLiteral("1-16");
    network.ConnectionType = QStringLiteral("1");
    network.Timeout = QString::number(kTimeoutMs);
    for (auto _ : state) {
        (void)screen.ApplyTcpNetwork(0, false, network);
        QElapsedTimer timer;
        timer.start();
        (void)screen.StartTcpScan();
        if (!WaitUntil([&] { return !screen.IsWorkerRunning(TFrameDeviceScanScreen::kTcp); }) ||
            screen.TcpViewList().size() != 1) {
            state.SkipWithError("the device was not found");
            break;
        }
        state.SetIterationTime(static_cast<double>(timer.elapsed()) / 1000.0);
        screen.StopScan();
    }
    // 15 silent addresses, each every attempt's time-out and retry pause; 17 passes with their rest.
    const double prescribed =
        15.0 * CModBusTCP::kAttempts * (kTimeoutMs + CModBusTCP::kTcpRetryPauseMs) + 17.0 * kCycleRestMs;
    state.counters["prescribedMs"] = prescribed;
    (void)CCommunicationController::CloseTcp();
}
BENCHMARK(BM_TcpRangeOneToSixteen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UsbFourPortsOneAnswering(benchmark::State& state)
{
    TBench bench;
    auto ports = std::make_shared<Ports>();
    for (int k = 0; k < 3; ++k) {
        ports->paths << bench.Serve(1, SimLink::Medium::Pty, true).PtyPath();
    }
    ports->paths << bench.Serve(1, SimLink::Medium::Pty, false).PtyPath();
    TFrameDeviceScanScreen screen(nullptr, &bench.host, bench.descriptions, ports);
    screen.resize(1000, 600);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        screen.btnRestartClick(); // as the main window's showing: stop, clear, start the USB worker
        if (!WaitUntil([&] { return screen.FoundUsbDevices().size() == 1; })) {
            state.SkipWithError("the device was not found");
            break;
        }
        state.SetIterationTime(static_cast<double>(timer.elapsed()) / 1000.0);
        screen.StopScan();
    }
    // Two stops (the restart asked by the first round sees the port count change), four identifications
    // each closing the port and letting it settle, three silent ports with every attempt's time-out and
    // pause, and the passes' rests.
    const double prescribed = 2.0 * kStopPauseMs + 4.0 * kSettleAfterCloseMs +
                              3.0 * CModBus::kAttempts * (kTimeoutMs + CModBus::kAttemptPauseMs) +
                              6.0 * kCycleRestMs;
    state.counters["prescribedMs"] = prescribed;
}
BENCHMARK(BM_UsbFourPortsOneAnswering)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
