// Which hardware variant of a model a device is (from its interface description's variants and the
// hardware-type register), the screens that variant shows, and whether the open device may be
// converted to another model. Free functions over the current device; main thread.
#pragma once

#include <cstdint>
#include <optional>

#include <QtCore/QString>

#include "model/Device.h"
#include "model/InterfaceStructure.h"
#include "session/CModuleRack.h"

namespace CHardwareVariant {
/// The hardware-variant text of every Bluetooth LE connection.
inline const QString kBluetoothVariantText = QStringLiteral("t6392417258 - Q40M12-PR");

/// Reads the first variant's hardware-type register (both halves of a split hardware set) and answers
/// "identification - description" of the first variant matching it (or naming "VR_HTYP"); empty, with
/// the log line "PA HardwareTypeValue not match", when none does. hardwareSet receives the value read
/// and keeps its value when the interface lists no variants.
QString ReadHardwareVariant(const InterfaceStructure& interface, int& hardwareSet,
                            const CModuleRack::TLog& log);

/// The screens of the first variant whose own type register holds its type value in the cache; an
/// empty list (all screens) when none does.
QStringList GetVariantScreens(const InterfaceStructure& interface);

/// False when the catalogue holds a description of that device identifier with a newer firmware
/// (compared divided by 10).
bool IsNewestFirmwareDescription(const SharedList<Device>& catalogue, uint16_t deviceIdentifier,
                                 uint16_t firmwareVersion);

/// Whether the convert-model action stays offered; newerFirmwareAvailable says the catalogue holds a
/// newer description of the device (the action then converts directly).
bool IsModelChangeAvailable(const Device& device, int previousScreenState,
                            const SharedList<Device>& catalogue, bool& newerFirmwareAvailable);
} // namespace CHardwareVariant
