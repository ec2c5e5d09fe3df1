// All registers of a device and its named register groups. Value record: copies share the register
// list, so module registers added through one copy are seen through every copy. A register list that
// belongs to a device is changed only through this class, so that the generation follows it.
#pragma once

#include <cstdint>
#include <memory>

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "model/Register.h"
#include "model/SharedList.h"

class IdentificationRegisters
{
public:
    IdentificationRegisters() = default;
    IdentificationRegisters(const QString& deviceIdentifierRegister, const QString& firmwareVersionRegister,
                            const QString& hardwareVersionRegister);

    QString GetDeviceIdentifierRegister() const { return m_deviceIdentifierRegister; }
    QString GetFirmwareVersionRegister() const { return m_firmwareVersionRegister; }

private:
    QString m_deviceIdentifierRegister;
    QString m_firmwareVersionRegister;
    QString m_hardwareVersionRegister;
};

class CommunicationRegisters
{
public:
    CommunicationRegisters() = default;
    explicit CommunicationRegisters(const QString& address);

    QString GetAddress() const { return m_address; }

private:
    QString m_address;
};

class ProtectionRegisters
{
public:
    ProtectionRegisters() = default;
    ProtectionRegisters(const QString& autentication, const QString& personalization, bool validatePassword,
                        int32_t minimumCharacters, int32_t maximumCharacters);

    /// The register the session password is written to.
    QString GetAutentication() const { return m_autentication; }
    /// The register whose value is the device password.
    QString GetPersonalization() const { return m_personalization; }
    bool GetValidatePassword() const { return m_validatePassword; }
    int32_t GetMinimumCharacters() const { return m_minimumCharacters; }
    int32_t GetMaximumCharacters() const { return m_maximumCharacters; }

private:
    QString m_autentication;
    QString m_personalization;
    bool m_validatePassword = false;
    int32_t m_minimumCharacters = 0;
    int32_t m_maximumCharacters = 0;
};

class OpenSessionRegisters
{
public:
    OpenSessionRegisters() = default;
    explicit OpenSessionRegisters(const QString& uniqueIdentifier);

    QString GetUniqueIdentifier() const { return m_uniqueIdentifier; }

private:
    QString m_uniqueIdentifier;
};

class DeviceRegisters
{
public:
    DeviceRegisters();
    DeviceRegisters(SharedList<CRegister> registers, const IdentificationRegisters& identificationRegisters,
                    const CommunicationRegisters& communicationRegisters,
                    const ProtectionRegisters& protectionRegisters,
                    const OpenSessionRegisters& openSessionRegisters, const QString& closeConfig);

    SharedList<CRegister> GetRegisters() const { return m_registers; }
    IdentificationRegisters GetIdentificationRegisters() const { return m_identificationRegisters; }
    CommunicationRegisters GetCommunicationRegisters() const { return m_communicationRegisters; }
    ProtectionRegisters GetProtectionRegisters() const { return m_protectionRegisters; }
    OpenSessionRegisters GetOpenSessionRegisters() const { return m_openSessionRegisters; }
    QString GetCloseConfig() const { return m_closeConfig; }

    /// Set union by object identity, in order: each register joins the shared register list and this
    /// value's module list unless that very object is already there. Null entries are skipped.
    void AddModuleRegisters(QList<std::shared_ptr<CRegister>> registers);
    /// Undoes every addition recorded on this value since its last removal, then starts a new module
    /// list for this value alone. A register already gone from the register list is passed over.
    void RemoveModuleRegisters();
    /// Takes the module registers (those added by AddModuleRegisters) with one of these identifiers out
    /// of the module list and the shared register list; a device register of the same name stays. The
    /// number taken out.
    int RemoveModuleRegistersNamed(const QStringList& uniqueIdentifiers);

    /// Grows with every change of a register list made through this class, never repeating. What is
    /// worked out from a list (a name index) is kept with the list and this number: a list's size and
    /// the addresses of its registers can come back after a register was replaced.
    static uint64_t GetRegistersGeneration();

private:
    SharedList<CRegister> m_registers;
    IdentificationRegisters m_identificationRegisters;
    CommunicationRegisters m_communicationRegisters;
    ProtectionRegisters m_protectionRegisters;
    OpenSessionRegisters m_openSessionRegisters;
    QString m_closeConfig;
    SharedList<CRegister> m_moduleRegisters;
};
