// The main window of the firmware end-to-end tests: started with its descriptions loaded and the
// connection on the simulated device's line, and the program's state put back after a test.
#pragma once

#include <memory>

#include <QtCore/QString>
#include <QtTest/QTest>

#include "model/CRegisterValueCache.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "services/ParametersCommunication.h"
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
} // namespace FirmwareWindowSupport
