// The update run: the library's steps on the worker thread, the step texts and the progress queued
// back to the screen, the confirmation and the end of the run on the main thread.
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include "services/CConfigurationController.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"
#include "session/CFirmwareWorker.h"
#include "ui/dialogs/TDialog.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/tools/TFrameFirmwareUpdate.h"

namespace {
QString Text(int number) { return CTranslationController::GetText(number); }

// Texts of the run.
constexpr int kTextFailedClosing = 1385;
constexpr int kTextConfirmCaption = 1386;
constexpr int kTextConfirmMessage = 1387;
constexpr int kTextSuccessCaption = 1388;
constexpr int kTextSuccessMessage = 1389;
constexpr int kTextRunStarts = 1390;
constexpr int kTextPathAndPort = 1391;
constexpr int kTextEnteringBootloader = 1392;
constexpr int kTextDeviceSelected = 1393;
constexpr int kTextErasing = 1394;
constexpr int kTextWriting = 1395;
constexpr int kTextLeaving = 1396;
// The failure texts from here on double as return codes of PrepareOnWorker and StepsOnWorker, with
// 0 meaning success, so none of them may be given the number 0.
constexpr int kTextEndFailed = 1398;
constexpr int kTextWriteFailed = 1399;
constexpr int kTextEraseFailed = 1400;
constexpr int kTextPrepareFailed = 1401;
constexpr int kTextEnterFailed = 1402;
constexpr int kTextDeclined = 1403;
constexpr int kTextFileFailed = 1404;
constexpr int kTextLibraryFailed = 1405;
constexpr int kTextImageWritten = 1406;
// These two are never returned by a step; FinishRun adds one after the failure text to tell what
// state the device was left in.
constexpr int kTextLeftWithoutFirmware = 3654;
constexpr int kTextLeftInBootloader = 3684;
} // namespace

// A negative counter leaves m_stepCounter as it is, and text 0 leaves the log and the result line
// alone, so either half can be sent by itself: (0, 4) only moves the counter, (kTextErasing, 2)
// does both.
void TFrameFirmwareUpdate::PostStep(int text, int counter, bool log)
{
    // Called on the worker: the screen learns of it on its own thread.
    QMetaObject::invokeMethod(
        this,
        [this, text, counter, log] {
            if (counter >= 0) {
                m_stepCounter = counter;
            }
            if (text > 0) {
                if (log) {
                    LogStep(text, false);
                }
                ShowResult(Text(text), false);
            }
        },
        Qt::QueuedConnection);
}

// First half of the run, done before the user is asked: it finds the port and the device id and
// has the library open and check the file. Returns 0 or the number of the text that says what
// failed. *deviceId is written only once the port is resolved, so the caller sets it beforehand.
int TFrameFirmwareUpdate::PrepareOnWorker(const RunPlan& plan, int16_t* deviceId)
{
    if (!m_library.IsBound() || !m_library.Init()) {
        return kTextLibraryFailed;
    }
    int portNumber = 0;
    if (!plan.usbBootloader) {
        // The number the library knows the port by, from its own registry: never guessed from the name.
        std::vector<SerialPortEntry> ports(BREMIT_MAX_LIST_ENTRIES);
        const int count = m_library.GetSerialPortList(ports.data(), 0);
        // The count comes from the library, so it is clamped before it sizes the vector: -1 gives
        // an empty list, and a count above BREMIT_MAX_LIST_ENTRIES keeps just the entries there
        // was room for.
        ports.resize(static_cast<size_t>(std::clamp(count, 0, BREMIT_MAX_LIST_ENTRIES)));
        portNumber = CFirmwareSources::PortNumberForPath(ports, plan.portPath);
        // 0 means that no listed port has this path. Stopping here keeps port number 0 for the USB
        // bootloader, the one case that passes it on to SetCommPort.
        if (portNumber == 0) {
            return kTextUnknownPort;
        }
    }
    int16_t id = plan.deviceIdByName;
    // An id already in the plan wins; the name is looked up only when the id is 0.
    if (id == 0 && !plan.modelText.isEmpty()) {
        id = m_library.GetKarvoIDFromName(plan.modelText.constData());
    }
    *deviceId = id;
    m_library.SetCommPort(portNumber);
    const QByteArray path = QFile::encodeName(plan.firmwarePath);
    if (m_library.Open(path.constData(), 100, id, nullptr) != 1 || m_library.GetError() != 0) {
        return kTextFileFailed;
    }
    // The file is checked against this device id while EnterBootloaderMode has not been called
    // yet, so a file refused here never leads to an erase.
    if (!m_library.IsValidFirmwareFile(id)) {
        return kTextFileFailed;
    }
    return 0;
}

// Second half of the run, in an order that must hold: enter the bootloader, select the device,
// initialise, erase, write, store the size, start the application. The first failure ends it with
// its text number. *inBootloader is true between a successful EnterBootloaderMode and a successful
// EnterAppMode, so a failed verification returns kTextEndFailed with it false.
int TFrameFirmwareUpdate::StepsOnWorker(int16_t deviceId, bool validate, bool* inBootloader)
{
    *inBootloader = false;
    PostStep(kTextEnteringBootloader, -1);
    if (!m_library.EnterBootloaderMode(0, 0)) {
        return kTextEnterFailed;
    }
    // From here until the application runs again the device does nothing but wait for its bootloader's
    // commands.
    *inBootloader = true;
    PostStep(0, 0);
    // A QTimer has to be started from the thread it lives in, hence the detour through the event
    // queue.
    QMetaObject::invokeMethod(
        this, [this] { TimerProgresso->start(); }, Qt::QueuedConnection);
    if (!m_library.SelectDevice(BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID,
                                static_cast<uint16_t>(m_library.GetBootloaderID(deviceId)))) {
        return kTextPrepareFailed;
    }
    PostStep(kTextDeviceSelected, 1);
    if (!m_library.InitBootloaderMode(0)) {
        return kTextPrepareFailed;
    }
    PostStep(kTextErasing, 2);
    if (!m_library.EraseMemory()) {
        return kTextEraseFailed;
    }
    PostStep(kTextWriting, 3);
    if (!m_library.WriteMemory()) {
        return kTextWriteFailed;
    }
    if (!m_library.WriteProgramSize(0)) {
        return kTextEndFailed;
    }
    // Not a PostStep, because the screen and the log get different texts here: the result line
    // says the image is written while the log already records the leaving step.
    QMetaObject::invokeMethod(
        this,
        [this] {
            ShowResult(Text(kTextImageWritten), false);
            LogStep(kTextLeaving, false);
        },
        Qt::QueuedConnection);
    PostStep(0, 4);
    if (!m_library.EnterAppMode(0, 0)) {
        return kTextEndFailed;
    }
    *inBootloader = false;
    PostStep(0, 5);
    // Without validation the counter ends at 5; step 6 is reached only when the plan asks for it.
    if (validate) {
        PostStep(0, 6);
        if (!m_library.VerifyFirmwareUpdate()) {
            return kTextEndFailed;
        }
        PostStep(kTextLeaving, -1, false); // logged once already, before the image was started
    }
    return 0;
}

// Starts a run and returns while the worker is still busy with it. m_running is set first and
// stays set across both worker jobs and the confirmation, until FinishRun clears it; the early
// exits before the plan is built clear it themselves.
void TFrameFirmwareUpdate::ButtonAplicarFirmwareClick()
{
    if (m_running || m_selectedFileName.isEmpty()) {
        return;
    }
    SetRunning(true);
    LogStep(kTextRunStarts, true);
    // The download lets events through, which is another reason why SetRunning(true) comes before
    // it.
    if (m_onlineFilePending) {
        QString message;
        if (DownloadOnlineFirmware(&message) != 0) {
            LogStep(message, false);
            ShowResult(message, true);
            ClearDownload();
            SetRunning(false);
            return;
        }
    }
    if (!BindLibrary()) {
        LogStep(kTextLibraryFailed, false);
        ShowResult(Text(kTextLibraryFailed), true);
        SetRunning(false);
        return;
    }

    // All widgets and settings are read here on the main thread; the worker gets its own copy of
    // the plan and so never has to touch a widget.
    RunPlan plan;
    plan.firmwarePath = m_onlineFilePending && !m_downloadedFirmware.isEmpty()
                            ? m_downloadedFirmware
                            : QDir(m_firmwareFolder).filePath(m_selectedFileName);
    // The program's own folder is tried for local files only. A pending online file must not be
    // replaced by a file of the same name that happens to lie there.
    if (!QFileInfo::exists(plan.firmwarePath) && !m_onlineFilePending) {
        plan.firmwarePath =
            QDir(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("firmwares")))
                .filePath(m_selectedFileName);
    }
    if (!QFileInfo(plan.firmwarePath).isFile()) {
        // Nothing to hand the library: a download that brought no such file, or a file gone since.
        FinishRun(kTextFileFailed, false);
        return;
    }
    const QString portText = cbPorta->currentText();
    // The same test as in ApplyPortChoice: the word must start at position 0 to 98, so -1 (not
    // found) and 99 both fail. The flag keeps a serial port whose name contains the word from
    // being taken for the USB bootloader.
    plan.usbBootloader = m_usbBootloaderFound && portText.indexOf(QStringLiteral("BOOTLOADER")) >= 0 &&
                         portText.indexOf(QStringLiteral("BOOTLOADER")) < 99;
    if (plan.usbBootloader) {
        plan.modelText = portText.toUtf8();
    } else {
        // In mode 1 the port is the configured one. Otherwise the box index picks the path, which
        // works because LoadDeviceLists fills m_portList and m_portPaths in step.
        if (m_mode == 1) {
            plan.portPath = QString::fromUtf8(CConfigurationController::GetCommunicationParameters().Port);
        } else if (cbPorta->currentIndex() >= 0 && cbPorta->currentIndex() < m_portPaths.size()) {
            plan.portPath = m_portPaths.at(cbPorta->currentIndex());
        }
        if (m_device.HasRack()) {
            plan.deviceIdByName = static_cast<int16_t>(m_device.GetIdentification().GetDeviceIdentifier());
        } else {
            plan.modelText = (m_mode == 1 ? LabelModelo->text() : portText).toUtf8();
        }
    }
    plan.validate = m_validate;
    plan.confirm = !m_fastMode;
    LogStep(kTextPathAndPort, false);
    ShowResult(Text(kTextPathAndPort), false);
    prbProgresso->setValue(prbProgresso->minimum());

    QPointer<TFrameFirmwareUpdate> self(this);
    // The run is split into two worker jobs with a return to the main thread between them, because
    // the confirmation dialog can only be shown there.
    m_worker->Post([self, this, plan] {
        int16_t deviceId = 0;
        const int failure = PrepareOnWorker(plan, &deviceId);
        QMetaObject::invokeMethod(
            this,
            [self, this, plan, failure, deviceId] {
                if (!self) {
                    return;
                }
                // Passing false marks a failure before the device was touched: FinishRun then
                // leaves the progress bar alone and, in fast mode, keeps the specific text on the
                // screen.
                if (failure != 0) {
                    FinishRun(failure, false);
                    return;
                }
                if (plan.confirm) {
                    TDialog dialog(this, false, 0, 1);
                    dialog.setObjectName(QStringLiteral("FirmwareConfirmation"));
                    dialog.SetTexts(Text(kTextConfirmCaption), Text(kTextConfirmMessage), QString());
                    // Any result but the positive one counts as declined, and ends the run before
                    // EnterBootloaderMode.
                    if (dialog.exec() != TDialog::kResultPositive) {
                        FinishRun(kTextDeclined, false);
                        return;
                    }
                }
                // Override cursors are stacked, so this call needs exactly one
                // restoreOverrideCursor, made when the second job reports back.
                QApplication::setOverrideCursor(Qt::WaitCursor);
                m_worker->Post([self, this, deviceId, plan] {
                    bool inBootloader = false;
                    const int stepFailure = StepsOnWorker(deviceId, plan.validate, &inBootloader);
                    QMetaObject::invokeMethod(
                        this,
                        [this, stepFailure, inBootloader, plan] {
                            QApplication::restoreOverrideCursor();
                            if (stepFailure == 0 && m_fastMode) {
                                CConfigurationController::SetFirmwareFileName(plan.firmwarePath);
                            }
                            FinishRun(stepFailure, stepFailure != 0, inBootloader);
                        },
                        Qt::QueuedConnection);
                });
            },
            Qt::QueuedConnection);
    });
}

// Common end of a run, on the main thread. failureText 0 is success; stepFailure tells a failure
// in the device steps from one before them.
void TFrameFirmwareUpdate::FinishRun(int failureText, bool stepFailure, bool inBootloader)
{
    TimerProgresso->stop();
    const bool success = failureText == 0;
    // The memory was being erased or written: what the device ran is gone until an update succeeds, and
    // the user must not take it for a device left as it was. A step that failed before or after that
    // leaves it in its bootloader all the same, running nothing.
    const bool firmwareGone = failureText == kTextEraseFailed || failureText == kTextWriteFailed;
    int stateText = 0;
    // Erase and write failures come first, since inBootloader is true for them as well. So 1400
    // adds text 3654, 1401 with the device in its bootloader adds 3684, and 1402 adds nothing
    // because the bootloader was never entered.
    if (!success && firmwareGone) {
        stateText = kTextLeftWithoutFirmware;
    } else if (!success && inBootloader) {
        stateText = kTextLeftInBootloader;
    }
    const QString gone = stateText != 0 ? QLatin1Char(' ') + Text(stateText) : QString();
    if (success) {
        prbProgresso->setValue(prbProgresso->maximum());
    } else {
        if (stepFailure) {
            prbProgresso->setValue(prbProgresso->minimum());
        }
        LogStep(failureText, false);
        if (stateText != 0) {
            LogStep(stateText, false);
        }
        ShowResult(Text(failureText) + gone, true);
    }
    // Replaces the specific failure text on the screen with the fast mode's closing text; the
    // specific one remains in the log.
    if (m_fastMode && (success || stepFailure)) {
        ShowResult(success ? Text(kTextSuccessMessage) : Text(kTextFailedClosing) + gone, !success);
    }
    // The download folder has to last until here, as the library was given a path inside it.
    ClearDownload();
    // Must be done by the time the fast mode timer ticks: a tick that finds m_running set returns
    // without starting the timer again.
    SetRunning(false);
    if (m_fastMode) {
        // The loop stood still during the run; it now waits for the updated device to go.
        TimerFirmwareUpdateFastMode->start();
    }
    if (success && !m_fastMode) {
        // The parent is fetched before CloseAuxForm, and nothing after that call uses a member of
        // this frame. Without an owner screen the box simply has no parent.
        QWidget* parent = m_ownerScreen != nullptr ? m_ownerScreen->window() : nullptr;
        TFormAux::CloseAuxForm();
        QMessageBox box(QMessageBox::Information, Text(kTextSuccessCaption), Text(kTextSuccessMessage),
                        QMessageBox::Ok, parent);
        box.setObjectName(QStringLiteral("FirmwareUpdated"));
        box.exec();
    }
}
