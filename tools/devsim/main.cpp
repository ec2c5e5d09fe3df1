// devsim: serves simulated Modbus devices (device descriptions or register lists) on loopback TCP
// ports and pseudo-terminals until interrupted. `devsim --help` prints the command line.

#include <csignal>
#include <cstdio>

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

#include <unistd.h>

#include "DevsimCommandLine.h"
#include "DevsimServer.h"

namespace {
volatile std::sig_atomic_t s_stop = 0;

void OnSignal(int) { s_stop = 1; }

int Usage(const QString& error)
{
    if (!error.isEmpty()) {
        std::fprintf(stderr, "devsim: %s\n", qPrintable(error));
    }
    std::fprintf(stderr, "%s", qPrintable(DevsimCommandLine::Usage()));
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    // A client that closes its connection while a reply is on its way must never end the device.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        std::printf("%s", qPrintable(DevsimCommandLine::Usage()));
        return 0;
    }
    TDevsimCommandLine commandLine;
    QString error;
    if (!DevsimCommandLine::Parse(arguments, &commandLine, &error)) {
        return Usage(error);
    }
    const auto server = DevsimServer::Start(commandLine, &error);
    if (!server) {
        std::fprintf(stderr, "devsim: %s\n", qPrintable(error));
        return 1;
    }
    if (commandLine.printWrites) {
        for (size_t line = 0; line < server->Links().size(); ++line) {
            for (DeviceSimulator* device : server->Devices(line)) {
                device->SetWriteObserver([](const SimWrite& write) {
                    std::printf("%s\n", qPrintable(DeviceSimulator::DescribeWrite(write)));
                    std::fflush(stdout);
                });
            }
        }
    }
    for (const QString& line : server->Describe()) {
        std::printf("%s\n", qPrintable(line));
    }
    if (const QString fault = DevsimCommandLine::DescribeFault(commandLine.fault); !fault.isEmpty()) {
        std::printf("%s\n", qPrintable(fault));
    }
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (s_stop == 0) {
        ::pause();
    }
    return 0;
}
