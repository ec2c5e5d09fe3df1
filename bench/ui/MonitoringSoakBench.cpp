// Monitoring for hours, shortened: the monitoring screen polls the controller over loopback TCP from
// devsim, a process of its own (its records of the requests count against nobody), for a number of
// cycles, its log lines going to an open log window as in the program. Reports the resident memory
// after the first 100 cycles and at the end, and, when ORVALIS_SOAK_CURVE names a file, every 50 cycles
// there. Each run is made in a fresh process of its own, as the program is when a user opens the screen:
// what an earlier run in the same process left in the heap would hide the growth. Not a test: run it by hand,
// it takes minutes (orvalis_ui_bench --benchmark_filter=Soak).

#include <algorithm>
#include <memory>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "../BenchProgram.h"
#include "BenchApplication.h"
#include "model/CRegisterValueCache.h"
#include "services/CLogController.h"
#include "ui/dialogs/TFormLog.h"
#include "ui/monitor/TFrameMonitoring.h"

namespace {
constexpr int kFirstCycles = 100;
constexpr int kStallMs = 60000; // no cycle for this long: the link is gone, the figures would mean nothing
constexpr double kMegabyte = 1024.0 * 1024.0;
constexpr int kStartMs = 30000;
// Set in the child process that makes one run.
constexpr char kChildVariable[] = "ORVALIS_SOAK_RUN";
// Names a file that gets the resident memory every kCurveStep cycles ("cycles megabytes" lines).
constexpr char kCurveVariable[] = "ORVALIS_SOAK_CURVE";
constexpr int kCurveStep = 50;
const char* const kCounters[] = {"rss_after_100_mb", "rss_end_mb", "growth_mb"};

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

/// Runs this benchmark's argument in a child process of this program and takes over its counters.
void RunInFreshProcess(benchmark::State& state)
{
    EnsureApplication();
    const QString name = QStringLiteral("^BM_MonitoringSoak/cycles:%1/").arg(state.range(0));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QJsonObject run;
    for (auto _ : state) {
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--benchmark_filter=") + name,
                                                              QStringLiteral("--benchmark_format=json")});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            state.SkipWithError("the run's process failed");
            return;
        }
        const QJsonArray runs = QJsonDocument::fromJson(child.readAllStandardOutput())
                                    .object()
                                    .value(QLatin1String("benchmarks"))
                                    .toArray();
        run = runs.isEmpty() ? QJsonObject() : runs.first().toObject();
    }
    if (run.isEmpty() || run.value(QLatin1String("error_occurred")).toBool()) {
        state.SkipWithError(run.isEmpty() ? "the run reported nothing"
                                          : qPrintable(run.value(QLatin1String("error_message")).toString()));
        return;
    }
    for (const char* counter : kCounters) {
        state.counters[counter] = run.value(QLatin1String(counter)).toDouble();
    }
}

void BM_MonitoringSoak(benchmark::State& state)
{
    if (!qEnvironmentVariableIsSet(kChildVariable)) {
        RunInFreshProcess(state);
        return;
    }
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
            // The curve shows when the memory grows, which the two figures do not.
            QFile curve(qEnvironmentVariable(kCurveVariable));
            const bool drawCurve = !curve.fileName().isEmpty() && curve.open(QIODevice::WriteOnly);
            for (int reached = kFirstCycles; !stalled && reached < cycles;) {
                reached = std::min(cycles, reached + kCurveStep);
                stalled = !WaitCycles(screen, reached);
                if (drawCurve) {
                    curve.write(QByteArray::number(reached) + ' ' +
                                QByteArray::number(ResidentMegabytes(), 'f', 2) + '\n');
                    curve.flush();
                }
            }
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
