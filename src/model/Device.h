// One device description in memory. A value record: copies share every list, register, statement
// and rule, and keep their own identification. Built by the readers on the loader thread, then read.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QtCore/QString>

#include "model/Communication.h"
#include "model/DeviceIdentification.h"
#include "model/DeviceModules.h"
#include "model/DeviceRegisters.h"
#include "model/Register.h"
#include "model/RegisterFields.h"
#include "model/Rules.h"
#include "model/SharedList.h"

class Device
{
public:
    /// Finds a register by unique identifier among the current device's registers; never returns null.
    using RegisterLookup = std::function<std::shared_ptr<CRegister>(const QString& uniqueIdentifier)>;

    Device();
    Device(const DeviceIdentification& identification, const About& about, const QString& defaultPassword,
           const QString& regProtection, const DeviceRegisters& registers, const Communication& communication,
           const AfterReadRule& afterReadRule, const RackDimensions& rackDimensions,
           const LocalModulesList& localModules, const RegisterBlockArrays& registerBlockArrays,
           const CompatibleModules& compatibleModules, const ModuleChannels& moduleChannels,
           const RegisterFields& registerFields, SharedStringList singleWriteList);

    DeviceIdentification GetIdentification() const { return m_identification; }
    /// Gives this copy alone a fixed identity: the default font name and all module texts "0".
    void SetIdentification(uint16_t deviceIdentifier, uint16_t firmwareVersion, uint16_t hardwareVersion,
                           uint16_t version, uint16_t urlId);
    About GetAbout() const { return m_about; }
    QString GetDefaultPassword() const { return m_defaultPassword; }
    DeviceRegisters GetDeviceRegisters() const { return m_registers; }
    /// A copy whose register list (and module list) is its own: registers added to or removed from the
    /// copy reach neither this device nor its other copies. The registers themselves stay shared.
    Device WithOwnRegisterList() const;
    /// Modbus address of the register named by ProtectionRegisters::GetAutentication, found with the
    /// installed register lookup (see SetRegisterLookup); 0 when no register has that identifier.
    uint16_t GetProtectionRegisterAddress() const;
    Communication GetCommunication() const { return m_communication; }
    AfterReadRule GetAfterReadRule() const { return m_afterReadRule; }
    RackDimensions GetRackDimensions() const { return m_rackDimensions; }
    /// True when the device takes expansion modules.
    bool HasRack() const { return m_rackDimensions.GetSlotCount() != 0; }
    LocalModulesList GetLocalModules() const { return m_localModules; }
    RegisterBlockArrays GetRegisterBlockArrays() const { return m_registerBlockArrays; }
    SharedStringList GetCompatibleModules() const { return m_compatibleModules.GetModules(); }
    ModuleChannels GetModuleChannels() const { return m_moduleChannels; }
    RegisterFields GetRegisterFields() const { return m_registerFields; }
    /// Registers written one at a time.
    SharedStringList GetSingleWriteList() const { return m_singleWriteList; }

    /// The register logic installs its lookup of the current device here, so the model needs no
    /// upward dependency. Until one is installed (or after an empty one), the device searches its own
    /// register list: the first register whose identifier matches, case-sensitive. Set it at start-up,
    /// before any worker runs.
    static void SetRegisterLookup(RegisterLookup lookup);

private:
    DeviceIdentification m_identification;
    About m_about;
    QString m_defaultPassword;
    QString m_regProtection;
    DeviceRegisters m_registers;
    Communication m_communication;
    AfterReadRule m_afterReadRule;
    RackDimensions m_rackDimensions;
    LocalModulesList m_localModules;
    RegisterBlockArrays m_registerBlockArrays;
    CompatibleModules m_compatibleModules;
    ModuleChannels m_moduleChannels;
    RegisterFields m_registerFields;
    SharedStringList m_singleWriteList;
};
