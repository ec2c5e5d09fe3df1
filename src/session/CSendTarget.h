// Whether a device found by the scan may receive an offline configuration, and which cached values
// the configuration keeps when its description becomes the current one again. Plain functions.
#pragma once

#include <QtCore/QStringList>

#include "model/Device.h"

namespace CSendTarget {
/// Same device identifier, and the configuration's major firmware version at least the device's, or,
/// when it is older, the configuration's hardware version at least the device's.
bool IsSuitableForSend(const DeviceIdentification& configuration, const DeviceIdentification& found);
/// The found description's registers, in order, without its authentication register and "HR_HTYP":
/// their cached values are carried over the change of the current description.
QStringList RegistersCarriedOver(const Device& found);
} // namespace CSendTarget
