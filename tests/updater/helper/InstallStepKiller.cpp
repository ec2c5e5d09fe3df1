// Installs staged files into a program folder as the updater does, and kills itself with SIGKILL once a
// chosen step of the install is done: what a kill or a power loss does to the updater.
//   orvalis-install-step-killer <program folder> <step> <source> <target> [<source> <target> …]
// Exit codes: 0 installed, 1 install failed, 2 bad arguments, 3 the folder is locked.

#include <csignal>
#include <cstdio>

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

#include <unistd.h>

#include "updater/UpdateInstaller.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 5 || arguments.size() % 2 != 1) {
        return 2;
    }
    const QString root = arguments[1];
    bool ok = false;
    const int killStep = arguments[2].toInt(&ok);
    if (!ok) {
        return 2;
    }
    QList<UpdateInstaller::StagedFile> files;
    for (qsizetype i = 3; i + 1 < arguments.size(); i += 2) {
        files.append({arguments[i], arguments[i + 1]});
    }
    UpdateInstaller::SetStepHook([killStep](int step) {
        if (step == killStep) {
            ::kill(::getpid(), SIGKILL);
        }
    });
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
