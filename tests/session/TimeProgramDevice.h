// The authored time-program controller (tests/fixtures/programs) catalogued alone and made the current
// device with an empty value cache, for the tests of time programs.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "DescriptionDevice.h"
#include "support/TestSupport.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "services/CConfigurationController.h"
#include "services/MemoryPasswordStore.h"

namespace TimeProgramDevice {
/// The current device's rate programs; fails the test when the fixture does not load.
inline RTSInformation MakeCurrent()
{
    CConfigurationController::ResetState();
    CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
    DescriptionDevice::InstallProgramReaders();
    CDeviceDescriptionController::SetDescriptorsFolder(TestSupport::FixturePath(QStringLiteral("programs")));
    CDescriptionsController::BuildCatalogue();
    CDeviceDescriptionController::SetDescriptorsFolder(QString());
    const SharedList<Device> devices = CDescriptionsController::GetDeviceList();
    EXPECT_EQ(devices->size(), 1);
    if (devices->isEmpty()) {
        return {};
    }
    EXPECT_EQ(CConfigurationController::SetCurrentDevice(*devices->first()), CConfigurationController::kConfigOk);
    CRegistersLogicController::ClearValues();
    return CDescriptionsController::GetInterfaceStructure(*devices->first()).GetRTS();
}
} // namespace TimeProgramDevice
