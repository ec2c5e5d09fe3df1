// Installs as the updater does, and kills itself with SIGKILL once a chosen step of the install is done:
// what a kill or a power loss does to the updater.
//   orvalis-install-step-killer <program folder> <step> <source> <target> [<source> <target> …]
//       installs the staged files
//   orvalis-install-step-killer update <program folder> <step> <application> <information URL> <key hex>
//       checks, downloads and installs the update as the updater's update component does, recording
//       the installed version in <program folder>/updater/updater.ini
// Exit codes: 0 installed, 1 install failed, 2 bad arguments, 3 the folder is locked, 4 nothing to install.

#include <csignal>
#include <cstdio>

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

#include <unistd.h>

#include "services/UpdateInformation.h"
#include "updater/TWebUpdate.h"
#include "updater/UpdateInstaller.h"

namespace {
int Update(const QStringList& arguments)
{
    if (arguments.size() != 7) {
        return 2;
    }
    TWebUpdate update;
    update.ProgramFolder = arguments[2];
    update.AppName = arguments[4];
    update.URL = QUrl(arguments[5]);
    update.PublicKey = UpdateInformation::PublicKeyFromHex(arguments[6]);
    update.RecordFile = arguments[2] + QStringLiteral("/updater/updater.ini");
    QString error;
    if (update.Check(&error) != TWebUpdate::CheckResult::NewVersion) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 4;
    }
    if (!update.Update(&error)) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const bool update = arguments.size() > 1 && arguments[1] == QLatin1String("update");
    if (arguments.size() < (update ? 4 : 5) || (!update && arguments.size() % 2 != 1)) {
        return 2;
    }
    bool ok = false;
    const int killStep = arguments[update ? 3 : 2].toInt(&ok);
    if (!ok) {
        return 2;
    }
    UpdateInstaller::SetStepHook([killStep](int step) {
        if (step == killStep) {
            ::kill(::getpid(), SIGKILL);
        }
    });
    if (update) {
        return Update(arguments);
    }
    const QString root = arguments[1];
    QList<UpdateInstaller::StagedFile> files;
    for (qsizetype i = 3; i + 1 < arguments.size(); i += 2) {
        files.append({arguments[i], arguments[i + 1]});
    }
    const UpdateInstaller::InstallLock lock(root);
    if (!lock.Locked()) {
        return 3;
    }
    QString error;
    if (!UpdateInstaller::Install(root, files, &error)) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }
    return 0;
}
