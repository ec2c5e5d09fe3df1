// What a send writes to the device: the registers collected from the current device, those written
// singly before the block write, the list the block write takes, and the checks around it (modules
// fitted in the rack, the close-configuration return). Plain functions over the description and the
// value cache; no widget. Main thread.
#pragma once

#include <cstdint>

#include <QtCore/QList>
#include <QtCore/QString>

#include "model/Device.h"
#include "model/RegisterIdentification.h"
#include "model/SharedList.h"

namespace CSendList {
/// The registers written singly when the description names none, in this order.
inline const QStringList kDefaultSingleWrites = {QStringLiteral("HR_TYPE"),  QStringLiteral("HR_UNIT"),
                                                 QStringLiteral("HR_OULL"),  QStringLiteral("HR_OUHL"),
                                                 QStringLiteral("HR_OULL2"), QStringLiteral("HR_OUHL2")};

/// The registers of the device to send, in description order: only registers the device holds (never a
/// composed one: its components carry its value) and never those of direct access; without register
/// fields never the authentication register nor one not writable now; then every one of an offline
/// configuration that has a value, else those that always write, all of a device with register
/// fields, and those whose cached value differs from the value last read.
SharedList<RegisterIdentification> CollectRegistersToSend(const Device& device, bool offline);

/// The register of `list` that holds the device's bus address, taken out of `list`; empty when `list`
/// has none. It is written alone after the rest: a device that takes a new address at once would not
/// answer the registers written after it.
QString TakeBusAddress(const Device& device, SharedList<RegisterIdentification>& list);

/// The registers of `list` written one at a time before the block write, in the order they are
/// written.
QStringList SingleWriteRegisters(const Device& device, const SharedList<RegisterIdentification>& list);

/// The block write's registers and their cached values: with register fields the list as it is,
/// without a register that has no value (nothing is sent for it); otherwise its writable registers.
struct TBlockWrite
{
    SharedList<RegisterIdentification> registers;
    QList<int64_t> values;
};
TBlockWrite BlockWriteList(const Device& device, const SharedList<RegisterIdentification>& list);

/// Whether the screen leaves after a successful send: the device names a close-configuration register
/// whose cached value is above 0 (a register without a value counts as above).
bool ReturnsAfterSend(const Device& device);

/// One slot of the module check.
struct TSlotCheck
{
    bool readOk = false;       ///< the identity registers of the slot were read
    bool continuation = false; ///< taken by a module that starts in an earlier slot
    uint32_t configuredId = 0;
    int64_t configuredVersion = 0; ///< firmware version / 10
    int64_t reportedId = 0;
    int64_t reportedFirmware = 0;
};
/// A continuation slot passes; any other only when it was read and identifier and version both match.
bool SlotPasses(const TSlotCheck& slot);

/// Identifiers of a slot's module identity registers (slot counted from 1).
QString ReportedIdRegister(int slot);
QString ReportedFirmwareRegister(int slot);
QString ConfiguredIdRegister(int slot);
QString ConfiguredFirmwareRegister(int slot);
} // namespace CSendList
