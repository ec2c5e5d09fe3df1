/*
 * Compares a configuration's device identification with that of a found device, and lists the
 * registers whose values are kept.
 */
#include "session/CSendTarget.h"

namespace CSendTarget {
bool IsSuitableForSend(const DeviceIdentification& configuration, const DeviceIdentification& found)
{
    if (configuration.GetDeviceIdentifier() != found.GetDeviceIdentifier()) {
        return false;
    }
    // Dividing by 10 drops the last digit: 31 against 39 compares 3 with 3 and passes without a
    // look at the hardware version.
    if (configuration.GetFirmwareVersion() / 10 >= found.GetFirmwareVersion() / 10) {
        return true;
    }
    return configuration.GetHardwareVersion() >= found.GetHardwareVersion();
}

QStringList RegistersCarriedOver(const Device& found)
{
    QStringList identifiers;
    const SharedList<CRegister> registers = found.GetDeviceRegisters().GetRegisters();
    if (!registers) {
        return identifiers;
    }
    const QString authentication = found.GetDeviceRegisters().GetProtectionRegisters().GetAutentication();
    for (const auto& reg : std::as_const(*registers)) {
        const QString id = reg->GetInformation()->GetUniqueIdentifier();
        // An empty authentication identifier means there is none to leave out, so it must not
        // match a register.
        if ((!authentication.isEmpty() && id == authentication) || id == QLatin1String("HR_HTYP")) {
            continue;
        }
        identifiers.append(id);
    }
    return identifiers;
}
} // namespace CSendTarget
