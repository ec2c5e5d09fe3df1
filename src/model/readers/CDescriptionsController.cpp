#include "model/readers/CDescriptionsController.h"

#include <map>

#include "model/readers/CDeviceDescriptionController.h"
#include "model/readers/CInterfaceDescriptionController.h"

namespace CDescriptionsController {
namespace {
DeviceLoader s_deviceLoader;
InterfaceLoader s_interfaceLoader;

// Equal keys keep insertion order in std::multimap, which the device list and the choice among
// interfaces of equal version rely on.
std::multimap<int32_t, std::shared_ptr<Device>> s_deviceCatalogue;
std::multimap<DeviceIdentification, std::shared_ptr<InterfaceStructure>> s_interfaceCatalogue;

bool SameDevice(const DeviceIdentification& a, const DeviceIdentification& b)
{
    return a.GetDeviceIdentifier() == b.GetDeviceIdentifier() && a.GetVersion() == b.GetVersion() &&
           a.GetFirmwareVersion() == b.GetFirmwareVersion() &&
           a.GetHardwareVersion() == b.GetHardwareVersion();
}
} // namespace

void SetDeviceLoader(DeviceLoader loader) { s_deviceLoader = std::move(loader); }

void SetInterfaceLoader(InterfaceLoader loader) { s_interfaceLoader = std::move(loader); }

void BuildCatalogue()
{
    s_deviceCatalogue.clear();
    s_interfaceCatalogue.clear();
    const SharedList<Device> devices =
        s_deviceLoader ? s_deviceLoader() : CDeviceDescriptionController::LoadDeviceDescriptions();
    const SharedList<InterfaceStructure> interfaces =
        s_interfaceLoader ? s_interfaceLoader()
                          : CInterfaceDescriptionController::LoadInterfaceDescriptions();
    if (!devices || !interfaces) {
        return;
    }
    for (const auto& device : *devices) {
        const DeviceIdentification deviceId = device->GetIdentification();
        for (const auto& interface : *interfaces) {
            if (SameDevice(interface->GetIdentification().GetDeviceIdentification(), deviceId)) {
                s_deviceCatalogue.emplace(deviceId.GetDeviceIdentifier(), device);
                s_interfaceCatalogue.emplace(deviceId, interface);
            }
        }
    }
}

SharedList<Device> GetDeviceList()
{
    auto list = MakeSharedList<Device>();
    for (const auto& entry : s_deviceCatalogue) {
        list->append(entry.second);
    }
    return list;
}

InterfaceStructure GetInterfaceStructure(const Device& device)
{
    const DeviceIdentification wanted = device.GetIdentification();
    InterfaceStructure choice;
    for (const auto& entry : s_interfaceCatalogue) {
        const DeviceIdentification own = entry.second->GetIdentification().GetDeviceIdentification();
        const bool candidate = entry.first.GetDeviceIdentifier() == wanted.GetDeviceIdentifier() &&
                               own.GetFirmwareVersion() == wanted.GetFirmwareVersion() &&
                               own.GetHardwareVersion() == wanted.GetHardwareVersion() &&
                               own.GetVersion() == wanted.GetVersion();
        if (candidate &&
            entry.second->GetIdentification().GetVersion() >= choice.GetIdentification().GetVersion()) {
            choice = *entry.second;
        }
    }
    return choice;
}

double GetLoadingProgress() { return CDeviceDescriptionController::GetDescriptionLoadProgress(); }
} // namespace CDescriptionsController
