// The fast production mode: a series of devices of one model is updated one after the other with the
// file used last. Plug a device in, it is identified and updated; unplug it, plug in the next one.
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressBar>

#include "services/CTranslationController.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/tools/TFrameFirmwareUpdate.h"

namespace {
constexpr int kTextWrongModel = 99;
constexpr int kTextCaption = 1384;

enum FastModeState
{
    kWaitingForRemoval = 0,
    kWaitingForDevice = 1,
    kDeviceReady = 2,
    kRunDone = 3
};
} // namespace

void TFrameFirmwareUpdate::hideEvent(QHideEvent* event)
{
    // A closed screen stops asking the library for devices; its host may keep it until it is freed.
    TimerFastModeValidation->stop();
    TimerFirmwareUpdateFastMode->stop();
    QWidget::hideEvent(event);
}

bool TFrameFirmwareUpdate::IsModelPresent(const QString& modelCode) const
{
    for (const QString& entry : m_displayList) {
        if (entry.contains(modelCode)) {
            const QString chosen =
                m_mode == 1 ? m_device.GetAbout().GetProductName() : cbPorta->currentText();
            return chosen.contains(modelCode);
        }
    }
    return false;
}

void TFrameFirmwareUpdate::TimerFastModeValidationTimer()
{
    TimerFastModeValidation->stop();
    if (!m_fastMode) {
        TimerFirmwareUpdateFastMode->stop();
        return;
    }
    if (m_running) {
        return; // the end of the run starts the loop again
    }
    if (!IsModelPresent(QLatin1String(kFastModeModel))) {
        if (m_displayList.isEmpty()) {
            return;
        }
        QMessageBox box(QMessageBox::Information, CTranslationController::GetText(kTextCaption),
                        CTranslationController::GetText(kTextWrongModel), QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("FastModeWrongModel"));
        box.exec();
        TFormAux::CloseAuxForm();
        return;
    }
    TimerFirmwareUpdateFastMode->start();
}

void TFrameFirmwareUpdate::TimerFirmwareUpdateFastModeTimer()
{
    TimerFirmwareUpdateFastMode->stop();
    // The run goes on on the worker: its end starts the loop again, so steps never overlap.
    if (m_running) {
        return;
    }
    const QPointer<TFrameFirmwareUpdate> self(this);
    const QString model = QLatin1String(kFastModeModel);
    switch (m_fastModeState) {
    case kWaitingForRemoval:
        LoadDeviceLists();
        if (!IsModelPresent(model)) {
            prbProgresso->setValue(prbProgresso->minimum());
            LabelFirmwareUpdateResult->clear();
            m_fastModeState = kWaitingForDevice;
        }
        break;
    case kWaitingForDevice:
        LoadDeviceLists();
        if (IsModelPresent(model)) {
            FillPortBox(); // identifies the device; may ask the user when it does not answer
            if (!self) {
                return;
            }
            // A device that did not answer is not updated: it is asked again at the next tick.
            if (m_deviceKnown) {
                m_fastModeState = kDeviceReady;
            }
        }
        break;
    case kDeviceReady:
        if (!m_selectedFileName.isEmpty()) {
            // Started although the button stays disabled in this mode.
            m_fastModeState = kRunDone;
            ButtonAplicarFirmwareClick();
            if (!self || m_running) {
                return;
            }
        }
        break;
    default:
        m_fastModeState = kWaitingForRemoval;
        break;
    }
    TimerFirmwareUpdateFastMode->start();
}
