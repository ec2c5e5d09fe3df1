// bootpeer: a device's serial bootloader on a pseudo-terminal, until interrupted. Prints the port path.
//   bootpeer --family name [--description file] [--link path] [--other-link path] [--device-id n]
//            [--bootloader-id hex] [--bootloader-version n] [--version n] [--in-bootloader]
//            [--time-scale x]
// With a description the running application answers the program's reads of the described device
// until the program restarts it into its bootloader, on the same terminal.

#include <csignal>
#include <cstdio>
#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

#include <pthread.h>

#include "BootPeer.h"
#include "LoggerBootFamily.h"
#include "LoggerPeerPresets.h"

namespace {
int Usage()
{
    std::fprintf(stderr,
                 "usage: bootpeer --family %s\n"
                 "       [--description file] [--link path] [--other-link path] [--device-id n]\n"
                 "       [--bootloader-id hex] [--bootloader-version n] [--version n] [--in-bootloader]\n"
                 "       [--time-scale x]\n",
                 qPrintable(LoggerPeerPresets::FamilyNames().join(QLatin1Char('|'))));
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    // The family comes first: the other options change what it sets.
    const qsizetype familyAt = args.indexOf(QLatin1String("--family"));
    LoggerPeerSettings settings;
    if (familyAt < 0 || familyAt + 1 >= args.size() ||
        !LoggerPeerPresets::ForFamily(args.at(familyAt + 1), &settings)) {
        return Usage();
    }
    QString descriptionPath;
    BootPeerOptions options;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--in-bootloader")) {
            settings.startInBootloader = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            return Usage();
        }
        const QString& value = args.at(++i);
        bool ok = true;
        if (arg == QLatin1String("--family")) {
            continue;
        } else if (arg == QLatin1String("--description")) {
            descriptionPath = value;
        } else if (arg == QLatin1String("--link")) {
            options.link = value;
        } else if (arg == QLatin1String("--other-link")) {
            options.otherLink = value;
        } else if (arg == QLatin1String("--device-id")) {
            settings.deviceId = value.toUShort(&ok);
        } else if (arg == QLatin1String("--bootloader-id")) {
            settings.bootloaderId = value.toUShort(&ok, 16);
        } else if (arg == QLatin1String("--bootloader-version")) {
            settings.bootloaderVersion = value.toUShort(&ok);
        } else if (arg == QLatin1String("--version")) {
            settings.appVersion = value.toUShort(&ok);
        } else if (arg == QLatin1String("--time-scale")) {
            options.timeScale = value.toDouble(&ok);
        } else {
            ok = false;
        }
        if (!ok) {
            return Usage();
        }
    }
    QString served;
    if (!descriptionPath.isEmpty()) {
        QString error;
        if (!LoggerPeerPresets::ServeDescription(descriptionPath, &settings, &error, &served)) {
            std::fprintf(stderr, "bootpeer: %s\n", qPrintable(error));
            return 1;
        }
    }
    // The stop signals are taken by this thread alone: blocked before the peer's thread starts (it
    // inherits the mask), then waited for.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    LoggerBootFamily logger(settings);
    QString error;
    const auto peer = BootPeer::Start(logger, options, &error);
    if (!peer) {
        std::fprintf(stderr, "bootpeer: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(peer->PortPath()));
    if (!served.isEmpty()) {
        std::printf("serving %s at Modbus address %d until it restarts into its bootloader\n",
                    qPrintable(served), settings.address);
    }
    std::fflush(stdout);
    int received = 0;
    sigwait(&stopSignals, &received);
    return 0;
}
