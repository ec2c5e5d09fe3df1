// The main window's life: first showing, the start-up timer, loading the descriptions, the end of
// loading (the command-line file, the usage upload), files handed over by later starts, and closing.

#include <exception>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QMetaMethod>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>

#include "logic/TTimerThread.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "model/readers/CInterfaceDescriptionController.h"
#include "services/CConfigurationController.h"
#include "services/CFilesController.h"
#include "services/CFilesControllerFavorites.h"
#include "services/CFilesControllerUsage.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"
#include "services/ConfigsInfo.h"
#include "session/CToolBarLayout.h"
#include "ui/dialogs/TDialogAbout.h"
#include "ui/dialogs/TFormLog.h"
#include "ui/main/NewVersionNotice.h"
#include "ui/main/TFormMain.h"
#include "ui/main/TScreenFrame.h"
#include "ui/tools/TFExternalModules.h"

namespace {
constexpr int kTextLoading = 1418;
constexpr int kTextClosingCaption = 1431;
constexpr int kTextClosingQuestion = 1439;
constexpr int kTextNotAFileToOpen = 2047;
constexpr int kTextInterfacesLeftOut = 3843; // followed by one line per file: path and why
} // namespace

void TFormMain::Log(const QString& text)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, text] { Log(text); }, Qt::QueuedConnection);
        return;
    }
    if (logForm != nullptr) {
        WriteLog(text);
    }
}

void TFormMain::WriteLog(const QString& text)
{
    if (logForm != nullptr) {
        logForm->AddLine(text);
    }
}

void TFormMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFormMain::FormShow()
{
    logForm = new TFormLog(this);
    logForm->setWindowTitle(QStringLiteral("Log"));
    connect(logForm, &TFormLog::ReloadDescriptorsRequested, this, &TFormMain::ReloadDescriptions);
    externalModules = new TFExternalModules(this);
    externalModules->logLine = [this](const QString& line) { WriteLog(line); };
    externalModules->endBusyOverlay = [this] { ShowBusyOverlay(false); };
    aboutDialog = new TDialogAbout(this);
    aboutDialog->onHidden = [this] { ShowBusyOverlay(false); };
    aboutDialog->onSendKarvo = [this] { btnSendKarvoClick(); };
    // The favourites record which modules the current rack holds.
    const QPointer<TFExternalModules> modules(externalModules);
    CFilesController::SetRackProvider([modules] {
        std::vector<CFilesController::RackSlot> rack;
        if (modules) {
            for (const CSlot& slot : modules->Rack().GetSlotList()) {
                rack.push_back({slot.IsModuleStart(), static_cast<int32_t>(slot.GetModule().GetId())});
            }
        }
        return rack;
    });
    lbVersion->setText(QStringLiteral("Orvalis: ") + VersionText());
    usageCounters = CUsageCounters::Fresh(VersionText());
    setWindowTitle(QStringLiteral("Orvalis"));
    ShowHomeLayout(true);
    UpdateToolBar();
    TimerUpdate->start();
    lastWidth = 0;
    WriteLog(QStringLiteral("Software version: ") + VersionText());
    for (const QString& message : std::as_const(m_startMessages)) {
        CLogController::Log(message);
    }
    m_startMessages.clear();
}

void TFormMain::TimerUpdateTimer()
{
    TimerUpdate->stop();
    if (CConfigurationController::GetUpdate() != 0) {
        // On a worker: a slow or silent server must not keep the window from answering.
        NewVersionNotice::StartCheckForNewVersion(this, false, CUpdateCheck::LoadSettings(), VersionText(),
                                                  CConfigurationController::GetLanguage(), &whatsNewLines,
                                                  [](const QString& line) { CLogController::Log(line); });
    }
    StartDescriptionLoader();
    if (CConfigurationController::GetMessageCloud() == 0) {
        // Shown once, while the descriptions load behind it.
        ShowFeedbackNotice();
        CConfigurationController::SetFeedback(1);
        CConfigurationController::SetMessageCloud(1);
    }
}

void TFormMain::StartDescriptionLoader()
{
    try {
        descriptorThread = std::make_unique<TTimerThread>(true, nullptr, 0);
    } catch (const std::exception&) {
        // Without the loader the home actions keep showing the wait dialog.
        descriptorThread.reset();
        return;
    }
    descriptorThread->SetCallback([this](TTimerThread& worker) { LoadDescriptions(worker); });
    connect(descriptorThread.get(), &QThread::finished, this, &TFormMain::DescriptionsLoaded,
            Qt::QueuedConnection);
    descriptorThread->Start();
}

void TFormMain::LoadDescriptions(TTimerThread& worker)
{
    (void)worker.Synchronize([this] {
        lblDescriptors->show();
        TimerGetDescriptorMessagesTimer();
        TimerGetDescriptorMessages->start();
    });
    try {
        CDescriptionsController::BuildCatalogue();
    } catch (const std::exception& error) {
        CLogController::Log(QStringLiteral("Loading the descriptions failed: ") +
                            QString::fromLocal8Bit(error.what()));
    }
    (void)worker.Synchronize([this] {
        TimerGetDescriptorMessages->stop();
        lblDescriptors->hide();
    });
    // The catalogue is built once.
    (void)worker.Stop();
}

void TFormMain::TimerGetDescriptorMessagesTimer()
{
    const double progress = CDescriptionsController::GetLoadingProgress();
    lblDescriptors->setText(CTranslationController::GetText(kTextLoading) +
                            QString::number(progress, 'f', 0) + QLatin1Char('%'));
}

void TFormMain::DescriptionsLoaded()
{
    if (descriptionsLoaded) {
        return;
    }
    descriptionsLoaded = true;
    WriteLog(m_commandLineFile);
    // Once per start, all files in one message: a model whose interface is unreadable is not offered,
    // and the user would otherwise only see it missing.
    const QStringList leftOut = CInterfaceDescriptionController::LeftOutFiles();
    if (!leftOut.isEmpty()) {
        ShowNotice(QStringLiteral("Orvalis"), CTranslationController::GetText(kTextInterfacesLeftOut) +
                                                  QLatin1Char('\n') + leftOut.join(QLatin1Char('\n')));
    }
    if (!m_commandLineFile.isEmpty()) {
        const HandedOverFile kind = ClassifyCommandLinePath(m_commandLineFile);
        if (kind != HandedOverFile::None) {
            (void)OpenFile(m_commandLineFile, kind);
        } else {
            const QString text = CTranslationController::GetText(kTextNotAFileToOpen).arg(m_commandLineFile);
            CLogController::Log(text);
            ShowNotice(QStringLiteral("Orvalis"), text);
        }
    }
    // Files handed over while loading are opened now, against the full catalogue.
    const QStringList pending = m_pendingHandOvers;
    m_pendingHandOvers.clear();
    for (const QString& path : pending) {
        OpenHandedOverFile(path);
    }
    StartUsageUpload();
}

void TFormMain::StartUsageUpload()
{
    try {
        usageThread = std::make_unique<TTimerThread>(true, nullptr, 0);
    } catch (const std::exception&) {
        usageThread.reset(); // the queued records wait for the next start
        return;
    }
    usageThread->SetCallback([](TTimerThread& worker) {
        ConfigsInfo uploader;
        // Closing the window ends the exchange under way: the records not delivered wait for the next start.
        uploader.SetStopRequested([&worker] { return worker.isInterruptionRequested(); });
        (void)uploader.UploadQueuedRecords(CFilesController::GetUsageQueueFileName(),
                                           CFilesController::GetDeviceUsageQueueFileName());
        (void)worker.Stop();
    });
    usageThread->Start();
}

void TFormMain::SetCommandLineFile(const QString& path) { m_commandLineFile = path; }

void TFormMain::HandOverReceived(const QByteArray& text)
{
    // The text is the sender's 8-bit form of a path: decode it as the file system names files.
    const QString path = QFile::decodeName(text);
    CLogController::Log(QStringLiteral("Message received: ") + path);
    if (!descriptionsLoaded) {
        if (!path.isEmpty()) {
            m_pendingHandOvers << path;
        }
        return;
    }
    OpenHandedOverFile(path);
}

void TFormMain::OpenHandedOverFile(const QString& path)
{
    const HandedOverFile kind = ClassifyHandedOverPath(path);
    if (kind == HandedOverFile::None) {
        return;
    }
    // A refused file is told before the open configuration is touched: no leave question, no value
    // cleared.
    if (!FilesOpenedElsewhere() && !AcceptsFile(path, kind)) {
        return;
    }
    const CRegistersLogicController::CacheSnapshot shown = CRegistersLogicController::TakeSnapshot();
    if (configurationScreen && screenState == CToolBarLayout::kStateConfiguration) {
        configurationScreen->FrameExit();
        if (configurationScreen->GetExitCancelled()) {
            // The user chose to stay: nothing changes.
            configurationScreen->SetExitCancelled(false);
            return;
        }
        CRegistersLogicController::ClearValues();
    }
    if (!OpenFile(path, kind)) {
        // Refused after all (changed since the check, or its favourite not stored): the screen still
        // shows these values, and they are what a save writes.
        CRegistersLogicController::RestoreSnapshot(shown);
    }
}

bool TFormMain::FilesOpenedElsewhere() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&TFormMain::OpenFileRequested));
}

bool TFormMain::OpenFile(const QString& path, HandedOverFile kind)
{
    if (FilesOpenedElsewhere()) {
        emit OpenFileRequested(path, kind);
        return true;
    }
    if (kind == HandedOverFile::Favorite) {
        return LoadFavoriteFile(path);
    }
    if (kind == HandedOverFile::Configuration) {
        return LoadConfigurationFile(path);
    }
    return false;
}

TFormMain::HandedOverFile TFormMain::ClassifyHandedOverPath(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        return HandedOverFile::None;
    }
    const QString upper = path.toUpper();
    if (upper.endsWith(QStringLiteral(".ORVC"))) {
        return HandedOverFile::Configuration;
    }
    if (upper.endsWith(QStringLiteral(".ORVF"))) {
        return HandedOverFile::Favorite;
    }
    return HandedOverFile::None;
}

TFormMain::HandedOverFile TFormMain::ClassifyCommandLinePath(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        return HandedOverFile::None;
    }
    if (path.contains(QStringLiteral(".orvf"))) {
        return HandedOverFile::Favorite;
    }
    if (path.contains(QStringLiteral(".orvc"))) {
        return HandedOverFile::Configuration;
    }
    return HandedOverFile::None;
}

void TFormMain::TimerDescriptorTimer()
{
    TimerDescriptor->stop();
    if (descriptionsLoaded && waitDialog) {
        PressWaitDialog();
        return;
    }
    TimerDescriptor->start();
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    // A value typed and not left counts for the leave check of the closing; a refused one keeps the window.
    const bool editTaken = m_closing || !configurationScreen ||
                           screenState != CToolBarLayout::kStateConfiguration ||
                           configurationScreen->CommitPendingEdit();
    if (m_closing || !editTaken || !FormCloseQuery()) {
        event->ignore();
        return;
    }
    m_closing = true;
    FormClose();
    event->accept();
}

void TFormMain::RequestEnd(int signalNumber)
{
    if (m_closing) {
        return;
    }
    CLogController::Log(QStringLiteral("The system asked the program to end (signal %1).").arg(signalNumber));
    // Nothing is freed here: this may run inside a dialog of a send that is still on the stack.
    QCoreApplication::exit(0);
}

void TFormMain::EndRun()
{
    if (m_closing) {
        return;
    }
    m_closing = true;
    m_endingUnattended = true;
    FormClose();
}

bool TFormMain::FormCloseQuery() { return AskConfirmation(kTextClosingCaption, kTextClosingQuestion, 0); }

void TFormMain::FormClose()
{
    StopScanWorkers();
    if (CConfigurationController::GetFeedback() == 1 && CConfigurationController::GetTelemetryDisabled() == 0) {
        QueueSessionUsage();
    }
    // What cannot be written is told at the end, once, while there is still a window to tell it in.
    QStringList notWritten;
    QString message;
    if (CConfigurationController::SavePreferences(&message) != CConfigurationController::kConfigOk) {
        CLogController::Log(message);
        notWritten << message;
    }
    if (m_endingUnattended) {
        // Nobody is there to answer: every dialog from here on returns at once. Only after the
        // preferences: the keyring is waited for in an event loop, which would return at once too.
        QCoreApplication::exit(0);
    }
    FreeFrame(deviceScanScreen, true);
    if (configurationScreen) {
        if (screenState == CToolBarLayout::kStateConfiguration) {
            configurationScreen->FrameExit();
        }
        configurationScreen->ClearCurrentListPage();
        FreeFrame(configurationScreen, true);
    }
    // The event loop ends with this window: the screens go now, not after it.
    FreeFrame(selectDeviceScreen, true);
    FreeFrame(rampSoakScreen, true);
    if (monitoringFrame && screenState == CToolBarLayout::kStateMonitoring) {
        monitoringFrame->StopMonitoring(false);
        CRegistersLogicController::ClearValues();
    }
    FreeFrame(monitoringFrame, true);
    CloseAuxForm();
    if (externalModules != nullptr) {
        externalModules->close();
    }
    descriptorThread.reset();
    if (usageThread) {
        (void)usageThread->Stop();
        // The send in progress is stopped; the window keeps answering until it has.
        while (!usageThread->wait(20)) {
            QCoreApplication::processEvents();
        }
        usageThread.reset();
    }
    if (logForm != nullptr) {
        QString error;
        if (!m_endingUnattended && !logForm->SaveAtClosing(&error)) {
            notWritten << error;
        }
        logForm->close();
    }
    if (!m_endingUnattended && !notWritten.isEmpty()) {
        (void)ShowGenericDialog(false, 3, 1, QStringLiteral("Orvalis"), notWritten.join(QLatin1Char('\n')),
                                QStringLiteral("ok"));
    }
}
