// devsim: serves a register list as a Modbus slave until interrupted.
//   devsim --tcp [port] | --rtu-tcp [port] | --pty   [--registers file.ini] [--slave n]

#include <csignal>
#include <cstdio>

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

#include <unistd.h>

#include "DeviceSimulator.h"
#include "SimLink.h"

namespace {
volatile std::sig_atomic_t s_stop = 0;

void OnSignal(int) { s_stop = 1; }

int Usage()
{
    std::fprintf(
        stderr,
        "usage: devsim --tcp [port] | --rtu-tcp [port] | --pty  [--registers file.ini] [--slave n]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    SimLink::Medium medium = SimLink::Medium::ModbusTcp;
    bool haveMedium = false;
    uint16_t port = 0;
    QString registersPath;
    int slave = 1;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        const bool hasNext = i + 1 < args.size() && !args.at(i + 1).startsWith(QLatin1String("--"));
        if (arg == QLatin1String("--tcp") || arg == QLatin1String("--rtu-tcp")) {
            medium = arg == QLatin1String("--tcp") ? SimLink::Medium::ModbusTcp : SimLink::Medium::RtuOverTcp;
            haveMedium = true;
            if (hasNext) {
                bool ok = false;
                port = static_cast<uint16_t>(args.at(++i).toUShort(&ok));
                if (!ok) {
                    return Usage();
                }
            }
        } else if (arg == QLatin1String("--pty")) {
            medium = SimLink::Medium::Pty;
            haveMedium = true;
        } else if (arg == QLatin1String("--registers") && hasNext) {
            registersPath = args.at(++i);
        } else if (arg == QLatin1String("--slave") && hasNext) {
            bool ok = false;
            slave = args.at(++i).toInt(&ok);
            if (!ok || slave < 1 || slave > 247) {
                return Usage();
            }
        } else {
            return Usage();
        }
    }
    if (!haveMedium) {
        return Usage();
    }
    RegisterMap registers;
    QString error;
    if (!registersPath.isEmpty() && !registers.LoadIniFile(registersPath, &error)) {
        std::fprintf(stderr, "devsim: %s\n", qPrintable(error));
        return 1;
    }
    DeviceSimulator device(static_cast<uint8_t>(slave));
    device.SetRegisters(registers);
    const auto link = SimLink::Start(device, medium, port, &error);
    if (!link) {
        std::fprintf(stderr, "devsim: %s\n", qPrintable(error));
        return 1;
    }
    if (medium == SimLink::Medium::Pty) {
        std::printf("%s\n", qPrintable(link->PtyPath()));
    } else {
        std::printf("%u\n", static_cast<unsigned>(link->Port()));
    }
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (s_stop == 0) {
        ::pause();
    }
    return 0;
}
