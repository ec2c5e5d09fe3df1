/*
 * Builds a device from its parts, copies it with a register list of its own, and finds the address
 * of its protection register. That search uses a lookup function common to all devices when one is
 * set, and otherwise the device's own list. Both constructors leave the single-write list
 * non-null.
 */
#include "model/Device.h"

#include <utility>

namespace {
// One function for the whole process, held without a lock: set it before other threads ask for
// addresses.
Device::RegisterLookup s_registerLookup;
} // namespace

Device::Device()
    : m_singleWriteList(MakeSharedStringList())
{
}

Device::Device(const DeviceIdentification& identification, const About& about, const QString& defaultPassword,
               const QString& regProtection, const DeviceRegisters& registers,
               const Communication& communication, const AfterReadRule& afterReadRule,
               const RackDimensions& rackDimensions, const LocalModulesList& localModules,
               const RegisterBlockArrays& registerBlockArrays, const CompatibleModules& compatibleModules,
               const ModuleChannels& moduleChannels, const RegisterFields& registerFields,
               SharedStringList singleWriteList)
    : m_identification(identification)
    , m_about(about)
    , m_defaultPassword(defaultPassword)
    , m_regProtection(regProtection)
    , m_registers(registers)
    , m_communication(communication)
    , m_afterReadRule(afterReadRule)
    , m_rackDimensions(rackDimensions)
    , m_localModules(localModules)
    , m_registerBlockArrays(registerBlockArrays)
    , m_compatibleModules(compatibleModules)
    , m_moduleChannels(moduleChannels)
    , m_registerFields(registerFields)
    , m_singleWriteList(singleWriteList ? std::move(singleWriteList) : MakeSharedStringList())
{
}

// Replaces the whole identification, so earlier texts give way to the fixed ones below. The
// parameters arrive as firmware, hardware, version but are passed on as version, hardware,
// firmware; all are uint16_t, so a mix-up would compile.
void Device::SetIdentification(uint16_t deviceIdentifier, uint16_t firmwareVersion, uint16_t hardwareVersion,
                               uint16_t version, uint16_t urlId)
{
    m_identification =
        DeviceIdentification(deviceIdentifier, version, hardwareVersion, firmwareVersion, urlId,
                             QStringLiteral("LiquidCrystalKarvo"), QStringLiteral("0"), QStringLiteral("0"),
                             QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"));
}

// The new list holds the same CRegister objects: adding or removing entries in the copy leaves
// this device alone, while a change to a register itself shows in both. The other register parts
// are passed on as they are.
Device Device::WithOwnRegisterList() const
{
    Device copy = *this;
    auto registers = MakeSharedList<CRegister>();
    *registers = *m_registers.GetRegisters();
    copy.m_registers =
        DeviceRegisters(registers, m_registers.GetIdentificationRegisters(),
                        m_registers.GetCommunicationRegisters(), m_registers.GetProtectionRegisters(),
                        m_registers.GetOpenSessionRegisters(), m_registers.GetCloseConfig());
    return copy;
}

uint16_t Device::GetProtectionRegisterAddress() const
{
    const QString identifier = m_registers.GetProtectionRegisters().GetAutentication();
    std::shared_ptr<CRegister> found;
    if (s_registerLookup) {
        // The lookup's answer is final; a miss here is not followed by a search of the device's
        // own list.
        found = s_registerLookup(identifier);
    } else {
        for (const std::shared_ptr<CRegister>& oneRegister : std::as_const(*m_registers.GetRegisters())) {
            // Null entries are skipped, and the first match wins when an identifier occurs twice.
            if (oneRegister && oneRegister->GetInformation()->GetUniqueIdentifier() == identifier) {
                found = oneRegister;
                break;
            }
        }
    }
    // A miss (or a bare register, whose record is empty) gives address 0 rather than a fault.
    return found ? found->GetInformation()->GetAddress() : 0;
}

// Passing an empty function brings back the search through the device's own list.
void Device::SetRegisterLookup(RegisterLookup lookup) { s_registerLookup = std::move(lookup); }
