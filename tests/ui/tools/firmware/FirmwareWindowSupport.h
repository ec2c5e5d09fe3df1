// The main window of the firmware end-to-end tests: started with its descriptions loaded and the
// connection on the simulated device's line, and the program's state put back after a test.
#pragma once

#include <memory>

#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include "model/CRegisterValueCache.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "services/ParametersCommunication.h"
#include "support/DialogAnswer.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/main/TFormMain.h"
#include "ui/main/TScreenFrame.h"
#include "ui/tools/TFrameFirmwareUpdate.h"

namespace FirmwareWindowSupport {
/// The main window shown with its descriptions loaded (empty when they did not load in time), and
/// the connection as the scan that found the device on `port` leaves it: serial, address 1. The
/// window's start-up restores the saved connection first, so this comes after it.
inline std::unique_ptr<TFormMain> StartWindowOnLine(const QString& port, int timeoutMs)
{
    auto form = std::make_unique<TFormMain>();
    form->show();
    if (!QTest::qWaitFor([&form] { return form->IsDescriptionsLoaded(); }, timeoutMs)) {
        return nullptr;
    }
    ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    parameters.Port = port.toUtf8();
    parameters.ProtocolType = 0;
    parameters.Address = 1;
    parameters.Timeout = 500;
    CConfigurationController::SetCommunicationParameters(parameters);
    return form;
}

/// What the tests set up in the program, put back once the window and the peer are gone.
inline void ResetProgramState()
{
    TScreenFrames::SetConfigurationFactory({});
    CDeviceDescriptionController::SetDescriptorsFolder(QString());
    TFrameFirmwareUpdate::SetLibraryFolder(QString());
    CRegistersLogicController::ClearValues();
    CConfigurationController::SetDataRoot({});
    CConfigurationController::SetDocumentsRoot({});
    CConfigurationController::ResetState();
    CTranslationController::ClearTranslations();
}

/// Answers a run's confirmation with yes and closes its success box, whenever they are the active
/// modal window (the host stays modal below them all the while). A run that failed leaves its screen
/// open: why is noted and the screen closed, so that the test ends.
class RunDialogAnswers
{
public:
    void Start()
    {
        // The watcher answers the run's dialogs, whichever comes.
        m_ownAnswers = std::make_unique<TestSupport::ScopedOwnDialogAnswers>();
        m_watcher.setInterval(20);
        QObject::connect(&m_watcher, &QTimer::timeout, [this] { AnswerActiveDialog(); });
        m_watcher.start();
    }

    bool succeeded = false;
    QString successTitle; // the success box's window title
    QString successText;  // and its message
    QString failure;      // the result text of a failed run

private:
    void AnswerActiveDialog()
    {
        if (FormAux != nullptr && QApplication::activeModalWidget() == FormAux) {
            auto* frame = FormAux->findChild<TFrameFirmwareUpdate*>();
            if (frame != nullptr && frame->StepCounter() >= 0 && !frame->IsRunning() &&
                frame->LabelFirmwareUpdateResult->styleSheet().contains(QStringLiteral("d00000"))) {
                failure = frame->LabelFirmwareUpdateResult->text();
                TFormAux::CloseAuxForm();
                return;
            }
        }
        QWidget* top = QApplication::activeModalWidget();
        if (top == nullptr || !top->isVisible()) {
            return;
        }
        if (top->objectName() == QLatin1String("FirmwareConfirmation")) {
            if (auto* yes = top->findChild<QPushButton*>(QStringLiteral("ButtonPositive"))) {
                yes->click();
            }
        } else if (top->objectName() == QLatin1String("FirmwareUpdated")) {
            succeeded = true;
            successTitle = top->windowTitle();
            if (auto* box = qobject_cast<QMessageBox*>(top)) {
                successText = box->text();
            }
            static_cast<QDialog*>(top)->accept();
        }
    }

    std::unique_ptr<TestSupport::ScopedOwnDialogAnswers> m_ownAnswers;
    QTimer m_watcher;
};
} // namespace FirmwareWindowSupport
