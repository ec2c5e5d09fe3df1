// The catalogue: every device description paired with the interface descriptions made for it, built
// once at start on the loader thread and only read afterwards (from any thread, without locks).
#pragma once

#include <functional>

#include "model/Device.h"
#include "model/InterfaceStructure.h"
#include "model/SharedList.h"

namespace CDescriptionsController {
using DeviceLoader = std::function<SharedList<Device>()>;
using InterfaceLoader = std::function<SharedList<InterfaceStructure>()>;

/// Where BuildCatalogue takes its descriptions from: the device- and interface-description loaders
/// of the descriptors folder, unless other loaders are set (tests build descriptions in code). An
/// empty function restores the default.
void SetDeviceLoader(DeviceLoader loader);
void SetInterfaceLoader(InterfaceLoader loader);

/// Loads every description and pairs each device with every interface whose device identifier,
/// version, firmware version and hardware version equal its own. Replaces an earlier catalogue.
void BuildCatalogue();

/// Every catalogued device, by ascending device identifier, in load order among equal identifiers;
/// a device paired with n interfaces is listed n times. A new list; the devices are shared.
SharedList<Device> GetDeviceList();

/// The paired interface with the highest interface version (the later one among equals); a default
/// InterfaceStructure when none matches.
InterfaceStructure GetInterfaceStructure(const Device& device);

/// Percent of the device description files started.
double GetLoadingProgress();
} // namespace CDescriptionsController
