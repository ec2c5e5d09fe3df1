// The registers of one copy of a device description, found by unique identifier (the first register
// with exactly that identifier, as the register lookup answers) or by Modbus address. The tables are
// built once per register list and shared by every operation and thread until that list changes;
// read-only afterwards.
#pragma once

#include <cstdint>
#include <memory>

#include <QtCore/QHash>
#include <QtCore/QString>

#include "model/Register.h"
#include "model/RegisterInformation.h"

class Device;

class CRegisterIndex
{
public:
    struct TEntry
    {
        std::shared_ptr<CRegister> reg;
        std::shared_ptr<RegisterInformation> information;
    };

    explicit CRegisterIndex(const Device& device);

    /// Null when the description holds no register of that identifier.
    const TEntry* Find(const QString& uniqueIdentifier) const;
    /// The identifier of the first physical register at the address whose module suffix ("_EXT_MOD_"
    /// and what follows, empty for the device's own registers) is `moduleSuffix`; empty when none.
    QString IdentifierAt(uint16_t address, const QString& moduleSuffix) const;

    /// The "_EXT_MOD_…" tail of a module register's identifier; empty for the device's own registers.
    static QString ModuleSuffix(const QString& uniqueIdentifier);

    struct TTables
    {
        QHash<QString, TEntry> byIdentifier;
        QHash<QString, QHash<uint16_t, QString>> byAddress; // module suffix → address → identifier
    };

private:
    std::shared_ptr<const TTables> m_tables;
};
