#include "ApplicationSetup.h"

#include <QtWidgets/QApplication>

#include "logic/CRegisterLookup.h"
#include "model/Device.h"
#include "model/legacy/LegacyDeviceReaders.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "model/readers/JsonDeviceDescriptionParser.h"
#include "services/CConfigurationController.h"
#include "services/CLogController.h"
#include "ui/dialogs/CAppearance.h"
#include "ui/dialogs/TDialog.h"
#include "ui/scan/CSerialPortEnumerator.h"

namespace ApplicationSetup {
void SetUp(QApplication& application)
{
    // The name windows show; the single-instance name is not for the user's eyes.
    QApplication::setApplicationName(QStringLiteral("Orvalis"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvalis"));
    (void)CAppearance::ApplyApplicationLook(application);
    // The protection register is looked up among the registers of the current device.
    Device::SetRegisterLookup(&CRegistersLogicController::FindRegister);
    // The device loader reads version-7 XML itself; the other formats plug in here.
    JsonDeviceDescriptionParser::RegisterJsonDeviceReader();
    LegacyDeviceReaders::RegisterLegacyDeviceReaders();
    // The loaders log what they leave out to the program's log, and a description that names no
    // password gets the configured default one.
    CDeviceDescriptionController::SetLogSink(&CLogController::Log);
    CDeviceDescriptionController::SetDefaultDevicePassword(
        CConfigurationController::GetDefaultDevicePassword());
    // A dialog that waits for a device to be swapped counts the ports the program lists, the
    // registered ones included, not only those the system reports.
    TDialog::SetPortCounter([] {
        return static_cast<int>(CSerialPortEnumerator::PresentPortNames(QtSerialPortEnumerator()).size());
    });
}
} // namespace ApplicationSetup
