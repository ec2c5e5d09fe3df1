/*
 * Pairs device descriptions with the interface descriptions made for them and answers lookups from
 * the result. BuildCatalogue takes both lists from the set loaders or the default ones and fills
 * two multimaps, one entry in each per matching pair; GetDeviceList and GetInterfaceStructure then
 * walk these maps. The maps and loaders are unlocked statics, so loaders must be set before the
 * build starts and lookups must wait until it has finished.
 */
#include "model/readers/CDescriptionsController.h"

#include <map>

#include <QtCore/QScopeGuard>
#include <QtCore/QThreadPool>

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

struct TReleased
{
    std::multimap<int32_t, std::shared_ptr<Device>> deviceCatalogue;
    std::multimap<DeviceIdentification, std::shared_ptr<InterfaceStructure>> interfaceCatalogue;
    SharedList<Device> devices;
    SharedList<InterfaceStructure> interfaces;
};

// Compares these four fields only; the identification's remaining data, such as the URL id, does
// not hinder a match.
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
    // What the new catalogue does not keep (the previous catalogue, descriptions without an
    // interface) is freed register by register, which for many large descriptions takes as long as
    // reading them: a pool thread does it, off the way to the loaded program.
    auto released = std::make_shared<TReleased>();
    // Swapping before the loaders run leaves both maps empty, so the new pairs are not added to
    // the old ones.
    released->deviceCatalogue.swap(s_deviceCatalogue);
    released->interfaceCatalogue.swap(s_interfaceCatalogue);
    released->devices =
        s_deviceLoader ? s_deviceLoader() : CDeviceDescriptionController::LoadDeviceDescriptions();
    released->interfaces = s_interfaceLoader ? s_interfaceLoader()
                                             : CInterfaceDescriptionController::LoadInterfaceDescriptions();
    const SharedList<Device>& devices = released->devices;
    const SharedList<InterfaceStructure>& interfaces = released->interfaces;
    // The guard also covers the early return below. It moves the holder away only at scope exit,
    // so the two references above stay valid throughout the pairing.
    const auto release = qScopeGuard([&released] {
        QThreadPool::globalInstance()->start([held = std::move(released)]() mutable {
            // The reset must happen inside the callback, so that the frees run under the allocator
            // settings made there. Paired descriptions survive it, as the maps share their
            // ownership.
            CDeviceDescriptionController::ReturnFreedMemory([&held] { held.reset(); });
        });
    });
    // If either list is null, the catalogue stays empty; the previous one is not restored.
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
        // With >= a later entry replaces an equal one: for versions 2, 3, 3 in map order, the
        // second 3 is returned.
        if (candidate &&
            entry.second->GetIdentification().GetVersion() >= choice.GetIdentification().GetVersion()) {
            choice = *entry.second;
        }
    }
    return choice;
}

double GetLoadingProgress() { return CDeviceDescriptionController::GetDescriptionLoadProgress(); }
} // namespace CDescriptionsController
