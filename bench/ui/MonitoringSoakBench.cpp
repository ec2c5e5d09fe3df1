// Monitoring for hours, shortened: the monitoring screen polls the controller over loopback TCP from
// devsim, a process of its own (its records of the requests count against nobody), for a number of
// cycles, its log lines going to an open log window as in the program. Reports the resident memory
// after the first 100 cycles and at the end. Not a test: run it by hand, it takes minutes
// (orvalis_ui_bench --benchmark_filter=Soak).

#include <memory>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "BenchApplication.h"
#include "../BenchProgram.h"
#include "model/CRegisterValueCache.h"
#include "services/CLogController.h"
#include "ui/dialogs/TFormLog.h"
#include "ui/monitor/TFrameMonitoring.h"

namespace {
constexpr int kFirstCycles = 100;
constexpr int kStallMs = 60000; // no cycle for this long: the link is gone, the figures would mean nothing
constexpr double kMegabyte = 1024.0 * 1024.0;
constexpr int kStartMs = 30000;

double ResidentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0.0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1
               ? fields.at(1).toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / kMegabyte
               : 0.0;
}

bool WaitCycles(const TFrameMonitoring& screen, int cycles)
{
    int seen = screen.CompletedCycles();
    QDeadlineTimer stall(kStallMs);
    while (screen.CompletedCycles() < cycles) {
        QTest::qWait(5);
        if (screen.CompletedCycles() != seen) {
            seen = screen.CompletedCycles();
            stall.setRemainingTime(kStallMs);
        } else if (stall.hasExpired()) {
            return false;
        }
    }
    return true;
}

/// Starts devsim serving the description over Modbus TCP on a free port; 0 when it does not start.
uint16_t StartDevsim(QProcess& devsim, const QString& description)
{
    devsim.setProgram(QStringLiteral(ORVALIS_DEVSIM));
    devsim.setArguments(
        {QStringLiteral("--description"), description, QStringLiteral("--tcp"), QStringLiteral("0")});
    devsim.start();
    const QRegularExpression listening(QStringLiteral("Modbus TCP on 127\\.0\\.0\\.1:(\\d+)"));
    QByteArray printed;
    QDeadlineTimer deadline(kStartMs);
    while (devsim.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        if (devsim.waitForReadyRead(100)) {
            printed += devsim.readAllStandardOutput();
            const QRegularExpressionMatch match = listening.match(QString::fromUtf8(printed));
            if (match.hasMatch()) {
                return static_cast<uint16_t>(match.captured(1).toUInt());
            }
        }
    }
    return 0;
}

void BM_MonitoringSoak(benchmark::State& state)
{
    EnsureApplication();
    QStandardPaths::setTestModeEnabled(true); // the log window's file goes to the test folders
    BenchProgram::EnsureProgram();
    const int cycles = static_cast<int>(state.range(0));
    QProcess devsim;
    devsim.setProcessChannelMode(QProcess::SeparateChannels);
    const uint16_t port = StartDevsim(devsim, BenchProgram::Shipped("KC480.kdd"));
    const std::shared_ptr<Device> device = BenchProgram::Catalogued(QStringLiteral("KC480"));
    if (port == 0 || !device) {
        state.SkipWithError(port == 0 ? "devsim did not start" : "the description is missing");
        return;
    }
    ParametersCommunication parameters;
    parameters.Address = 1;
    parameters.Timeout = BenchProgram::kReplyTimeoutMs;
    parameters.ProtocolType = CCommunicationController::kProtocolTcp;
    parameters.IpUrlAnsi = "127.0.0.1";
    parameters.TcpPort = port;
    CConfigurationController::SetCommunicationParameters(parameters);
    (void)CConfigurationController::SetCurrentDevice(*device);
    CRegistersLogicController::ClearValues();
    const QStringList logsBefore = QDir(TFormLog::LogFolder()).entryList({QStringLiteral("*.log")});

    double afterFirst = 0.0;
    double atEnd = 0.0;
    bool stalled = false;
    for (auto _ : state) {
        auto log = std::make_unique<TFormLog>();
        log->show();
        CLogController::SetLogSink([window = log.get()](const QString& line) { window->AddLine(line); });
        TMonitoringContext context;
        context.log = [window = log.get()](const QString& line) { window->AddLine(line); };
        {
            TFrameMonitoring screen(nullptr, context);
            screen.resize(1200, 700);
            screen.show();
            stalled = !WaitCycles(screen, kFirstCycles);
            afterFirst = ResidentMegabytes();
            stalled = stalled || !WaitCycles(screen, cycles);
            atEnd = ResidentMegabytes();
            screen.StopMonitoring(false);
        }
        CLogController::SetLogSink({});
        log.reset();
    }
    for (const QString& name : QDir(TFormLog::LogFolder()).entryList({QStringLiteral("*.log")})) {
        if (!logsBefore.contains(name)) {
            QFile::remove(TFormLog::LogFolder() + QLatin1Char('/') + name);
        }
    }
    CCommunicationController::CloseTcp();
    devsim.kill();
    devsim.waitForFinished();
    if (stalled) {
        state.SkipWithError("the monitoring cycles stopped");
        return;
    }
    state.counters["rss_after_100_mb"] = afterFirst;
    state.counters["rss_end_mb"] = atEnd;
    state.counters["growth_mb"] = atEnd - afterFirst;
}

BENCHMARK(BM_MonitoringSoak)
    ->Arg(1000) // a quick look
    ->Arg(10000)
    ->ArgName("cycles")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
} // namespace
