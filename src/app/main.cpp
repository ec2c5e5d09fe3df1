// The program's entry: one instance per user. A later start hands its first argument to the
// running instance and ends without a window.

#include <cstdio>
#include <exception>
#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <unistd.h>

#include "ApplicationSetup.h"
#include "services/CConfigurationController.h"
#include "services/CSingleInstance.h"
#include "services/CTerminationSignals.h"
#include "services/CTranslationController.h"
#include "services/IniFile.h"
#include "ui/connections/TFrameSelectDevice.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/main/TFormMain.h"
#include "ui/rampsoak/TFrameRampSoak.h"
#include "ui/monitor/TFrameMonitoring.h"
#include "ui/scan/TFormMainScanHost.h"
#include "updater/UpdateInstaller.h"

namespace {
// The name of the running instance's marker and socket; never shown to the user.
const QString kInstanceName = QStringLiteral("Orvalis.0");
const QString kApplicationName = QStringLiteral("Orvalis");

constexpr int kTextStuckWithFile = 3658; // %1 the running process, %2 the file
constexpr int kTextStuck = 3659;         // %1 the running process
constexpr int kTextUpdateRunning = 3732;

// The texts in the user's language, for a start that ends before the program's set-up.
void LoadUserLanguage()
{
    CTranslationController::LoadTranslations();
    const IniFile preferences(CConfigurationController::GetPreferencesFileName());
    CConfigurationController::SetLanguage(
        preferences.ReadInteger(QStringLiteral("PREFERENCES"), QStringLiteral("LANGUAGE"), 0));
}

// Tells message on the standard error and, when there is a screen, in a message box.
void TellAtStart(const QString& message, bool screen)
{
    fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    if (screen) {
        QMessageBox::warning(nullptr, kApplicationName, message);
    }
}

// Says that the running instance does not answer, in the user's language, in a message box when there
// is a screen to show it on.
void TellRunningInstanceStuck(int argc, char** argv, qint64 process, const QString& file)
{
    const bool screen = !qEnvironmentVariableIsEmpty("DISPLAY") ||
                        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                        !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    std::unique_ptr<QCoreApplication> app;
    if (screen) {
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    LoadUserLanguage();
    const QString processText = process > 0 ? QString::number(process) : QStringLiteral("?");
    const QString message =
        file.isEmpty() ? CTranslationController::GetText(kTextStuck).arg(processText)
                       : CTranslationController::GetText(kTextStuckWithFile).arg(processText, file);
    TellAtStart(message, screen);
}

int HandOverToRunningInstance(int argc, char** argv)
{
    int result = CSingleInstance::kHandOverOk;
    qint64 process = 0;
    QString file;
    {
        // Only the socket is needed; no window or GUI connection is made for a later start.
        QCoreApplication app(argc, argv);
        const QStringList arguments = QCoreApplication::arguments();
        file = arguments.size() > 1 ? arguments.at(1) : QString();
        const CSingleInstance instance(kInstanceName);
        // Whether the running instance took the path is not looked at: it reports what it cannot open.
        result = instance.HandOver(QFile::encodeName(file));
        process = instance.RunningProcess();
    }
    // One that never took the message is stuck or stopped: the user hears of it instead of waiting.
    if (result == CSingleInstance::kHandOverNoAnswer) {
        TellRunningInstanceStuck(argc, argv, process, file);
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    CTerminationSignals::IgnoreFileSizeLimitSignal();
    auto instance = std::make_unique<CSingleInstance>(kInstanceName);
    if (!instance->TryBecomeFirst()) {
        instance.reset();
        return HandOverToRunningInstance(argc, argv);
    }

    QApplication app(argc, argv);
    // While the updater replaces the program's files, a program started from them would run a mix of
    // the old and the new version.
    if (UpdateInstaller::InstallRunning(QCoreApplication::applicationDirPath())) {
        instance.reset(); // the program the updater starts once it is done runs as the first instance
        LoadUserLanguage();
        TellAtStart(CTranslationController::GetText(kTextUpdateRunning), true);
        return 0;
    }
    // An update killed half-way is completed or undone before any of the program's files is read; what
    // cannot be restored is left to the updater, which reports it. A completed one may have replaced this
    // very executable: the new one runs instead, in this process, as the first instance.
    bool completed = false;
    if (UpdateInstaller::Recover(QCoreApplication::applicationDirPath(), nullptr, &completed) && completed) {
        instance.reset();
        ::execv(QFile::encodeName(QCoreApplication::applicationFilePath()).constData(), argv);
        instance = std::make_unique<CSingleInstance>(kInstanceName);
        if (!instance->TryBecomeFirst()) {
            return 0;
        }
    }
    ApplicationSetup::SetUp(app);
    // The screens of the main window's states that are built so far.
    TFrameSelectDevice::RegisterScreen();
    TFrameConfigurationScreen::RegisterFactory();
    TScanScreenRegistration::Register();
    TFrameRampSoak::RegisterScreen();
    TFrameMonitoring::RegisterScreen();
    try {
        TFormMain formMain;
        const QStringList arguments = QCoreApplication::arguments();
        if (arguments.size() > 1) {
            formMain.SetCommandLineFile(arguments.at(1));
        }
        QObject::connect(instance.get(), &CSingleInstance::ActivateRequested, &formMain, [&formMain] {
            formMain.showNormal();
            formMain.raise();
            formMain.activateWindow();
        });
        QObject::connect(instance.get(), &CSingleInstance::MessageReceived, &formMain,
                         &TFormMain::HandOverReceived, Qt::DirectConnection);
        // A log-out or an interrupt closes the run as the window's closing does.
        CTerminationSignals termination;
        QObject::connect(&termination, &CTerminationSignals::TerminationRequested, &formMain,
                         &TFormMain::RequestEnd);
        const bool endsCleanly = termination.Install();
        formMain.show();
        if (!instance->Listen()) {
            formMain.Log(QStringLiteral("Hand-over from later starts is not available."));
        }
        if (!endsCleanly) {
            formMain.Log(QStringLiteral("A log-out ends the program without closing it."));
        }
        QApplication::exec();
        formMain.EndRun();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, kApplicationName, QString::fromLocal8Bit(error.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, kApplicationName, QString());
    }
    return 0;
}
