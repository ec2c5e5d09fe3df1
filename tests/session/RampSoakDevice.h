// The ramp/soak test descriptions (tests/fixtures/rampsoak) as the program's catalogue, one of them made
// the current device with an empty value cache, and the editor's model configured from its RAS section.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "DescriptionDevice.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "services/CConfigurationController.h"
#include "session/CRampSoakModel.h"
#include "support/TestSupport.h"

namespace RampSoakTest {
// Three programs of nine segments, set points with one decimal, hour:minute times, 16 event names.
inline const QString kHourModel = QStringLiteral("RS300");
// 25 programs and 12 segments named, two programs of four listed; plain times, 4 event names.
inline const QString kPlainModel = QStringLiteral("RS200");

inline QString FixtureFile(const QString& productName)
{
    return TestSupport::FixturePath(QStringLiteral("rampsoak/%1.kdd").arg(productName));
}

/// Builds the catalogue of the test descriptions (or of another folder) and makes the named one the
/// current device, with an empty value cache. Null when it is missing.
inline std::shared_ptr<Device> UseDevice(const QString& productName, const QString& folder = {})
{
    DescriptionDevice::InstallProgramReaders();
    CDeviceDescriptionController::SetDescriptorsFolder(
        folder.isEmpty() ? TestSupport::FixturePath(QStringLiteral("rampsoak")) : folder);
    CDescriptionsController::BuildCatalogue();
    CDeviceDescriptionController::SetDescriptorsFolder(QString());
    CRegistersLogicController::ClearValues();
    const SharedList<Device> devices = CDescriptionsController::GetDeviceList();
    QStringList found;
    for (const auto& device : std::as_const(*devices)) {
        if (device->GetAbout().GetProductName() == productName) {
            EXPECT_EQ(CConfigurationController::SetCurrentDevice(*device), CConfigurationController::kConfigOk);
            return device;
        }
        found << device->GetAbout().GetProductName();
    }
    ADD_FAILURE() << "no test description " << productName.toStdString() << " among "
                  << found.join(QLatin1Char(' ')).toStdString();
    return nullptr;
}

inline RASInformation Ras(const Device& device) { return CDescriptionsController::GetInterfaceStructure(device).GetRAS(); }
} // namespace RampSoakTest
