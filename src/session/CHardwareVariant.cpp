/*
 * Matches the open device to a variant by its hardware type and decides whether a model change is
 * offered. ReadHardwareVariant reads the type from the device into the value cache;
 * GetVariantScreens only looks at that cache, so it depends on the type having been stored before.
 * The model-change test uses the device's registers and the catalogue and reads nothing from the
 * device.
 */
#include "session/CHardwareVariant.h"

#include "comm/CCommunicationOperations.h"
#include "model/CRegisterValueCache.h"

namespace CHardwareVariant {
namespace {
namespace CC = CCommunicationController;
namespace RL = CRegistersLogicController;

const QString kSetHigh = QStringLiteral("HR_INFO_HW_SET_HI");
const QString kSetLow = QStringLiteral("HR_INFO_HW_SET_LO");
const QString kAnyVariant = QStringLiteral("VR_HTYP");
const QString kTypeRegister = QStringLiteral("HR_HTYP");
constexpr int kStateModelSelection = 2;

/// Reads one register into the cache; a failure leaves the cache as it was (not reported).
uint32_t ReadOne(const QString& identifier)
{
    // The read works on lists, so the single identifier is wrapped in one. Its result is ignored:
    // after a failed read the value returned is the one the cache already held.
    TRegisterList ids = MakeSharedList<RegisterIdentification>();
    ids->append(std::make_shared<RegisterIdentification>(identifier));
    (void)CC::ReadRegisterList(ids, 0, 65535, false);
    return static_cast<uint32_t>(RL::GetValue(identifier));
}

std::optional<int64_t> TypeValue(const PAInformation& variant)
{
    bool ok = false;
    const qlonglong value = variant.GetHardwareTypeValue().trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<int64_t>(value) : std::nullopt;
}
} // namespace

QString ReadHardwareVariant(const InterfaceStructure& interface, int& hardwareSet,
                            const CModuleRack::TLog& log)
{
    const SharedList<PAInformation> variants = interface.GetPAS();
    if (variants && !variants->isEmpty()) {
        // Only the first variant's register is read, and all variants are compared with that one
        // value.
        const QString name = variants->first()->GetHardwareTypeAddress();
        uint32_t set = ReadOne(name);
        // The high half moves up 16 bits and the low half fills the rest: 1 and 2 give 65536 + 2 =
        // 65538. The low register is read only in this case.
        if (name == kSetHigh) {
            set = (set << 16) | ReadOne(kSetLow);
        }
        hardwareSet = static_cast<int>(set);
        // List order decides: a variant naming kAnyVariant matches whatever was read, so those
        // after it are not reached.
        for (const std::shared_ptr<PAInformation>& variant : std::as_const(*variants)) {
            const std::optional<int64_t> value = TypeValue(*variant);
            // A type value that is not a number matches no device.
            if ((value && static_cast<int>(*value) == hardwareSet) ||
                variant->GetHardwareTypeAddress() == kAnyVariant) {
                return variant->GetIdentification() + QStringLiteral(" - ") + variant->GetDescription();
            }
        }
    }
    if (log) {
        log(QStringLiteral("PA HardwareTypeValue not match"));
    }
    return {};
}

QStringList GetVariantScreens(const InterfaceStructure& interface)
{
    const SharedList<PAInformation> variants = interface.GetPAS();
    if (!variants) {
        return {};
    }
    for (const std::shared_ptr<PAInformation>& variant : std::as_const(*variants)) {
        const std::optional<int64_t> value = TypeValue(*variant);
        // Each variant is tested against its own register, unlike in ReadHardwareVariant. The
        // first match ends the search even if it has no screen list, which gives an empty list.
        if (value && RL::GetValue(variant->GetHardwareTypeAddress()) == *value) {
            const SharedStringList screens = variant->GetScreens();
            return screens ? *screens : QStringList();
        }
    }
    return {};
}

bool IsNewestFirmwareDescription(const SharedList<Device>& catalogue, uint16_t deviceIdentifier,
                                 uint16_t firmwareVersion)
{
    // Without a catalogue nothing newer can be known, so the firmware counts as newest.
    if (!catalogue) {
        return true;
    }
    for (const std::shared_ptr<Device>& description : std::as_const(*catalogue)) {
        const DeviceIdentification identity = description->GetIdentification();
        // Integer division drops the last digit: 125 against 123 is 12 against 12 and not newer,
        // while 130 gives 13 and is.
        if (identity.GetDeviceIdentifier() == deviceIdentifier &&
            identity.GetFirmwareVersion() / 10 > firmwareVersion / 10) {
            return false;
        }
    }
    return true;
}

bool IsModelChangeAvailable(const Device& device, int previousScreenState,
                            const SharedList<Device>& catalogue, bool& newerFirmwareAvailable)
{
    // Reset first, so the flag is true only when the catalogue comparison at the end is what
    // allows the change.
    newerFirmwareAvailable = false;
    if (const SharedList<CRegister> registers = device.GetDeviceRegisters().GetRegisters()) {
        for (const std::shared_ptr<CRegister>& reg : std::as_const(*registers)) {
            if (reg->GetInformation()->GetUniqueIdentifier() == kTypeRegister) {
                return true;
            }
        }
    }
    // Comes after the register search, so a device with the type register is offered the change
    // even from this state; for others it rules out the catalogue comparison.
    if (previousScreenState == kStateModelSelection) {
        return false;
    }
    const DeviceIdentification identity = device.GetIdentification();
    if (!IsNewestFirmwareDescription(catalogue, identity.GetDeviceIdentifier(),
                                     identity.GetFirmwareVersion())) {
        newerFirmwareAvailable = true;
        return true;
    }
    return false;
}
} // namespace CHardwareVariant
