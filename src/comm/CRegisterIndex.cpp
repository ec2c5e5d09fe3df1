/*
 * Turns a device's register list into hash tables that find a register by its unique identifier,
 * or an identifier by module suffix and address. The constructor takes the tables from a cache
 * shared by all instances, and the lookups only read them.
 */
#include "comm/CRegisterIndex.h"

#include "model/Device.h"
#include "model/KeptListIndex.h"

namespace {
const QString kModuleMarker = QStringLiteral("_EXT_MOD_");

std::shared_ptr<const CRegisterIndex::TTables> BuildTables(const SharedList<CRegister>& registers)
{
    auto tables = std::make_shared<CRegisterIndex::TTables>();
    if (!registers) {
        // A missing list yields empty tables, not null, so lookups simply find nothing.
        return tables;
    }
    tables->byIdentifier.reserve(registers->size());
    for (const std::shared_ptr<CRegister>& reg : std::as_const(*registers)) {
        std::shared_ptr<RegisterInformation> information = reg ? reg->GetInformation() : nullptr;
        if (!information) {
            continue;
        }
        const QString identifier = information->GetUniqueIdentifier();
        // The first register in list order keeps a duplicated identifier.
        if (!tables->byIdentifier.contains(identifier)) {
            tables->byIdentifier.insert(identifier, CRegisterIndex::TEntry{reg, information});
        }
        // Addresses are kept per module suffix, so equal addresses in different modules do not
        // collide.
        if (std::dynamic_pointer_cast<PhysicalRegister>(reg)) {
            QHash<uint16_t, QString>& addresses = tables->byAddress[CRegisterIndex::ModuleSuffix(identifier)];
            if (!addresses.contains(information->GetAddress())) {
                addresses.insert(information->GetAddress(), identifier);
            }
        }
    }
    return tables;
}
} // namespace

CRegisterIndex::CRegisterIndex(const Device& device)
{
    // Monitoring reads and block writes ask for the same list over and over: one build per list.
    static TKeptListIndex<TTables> s_kept;
    m_tables = s_kept.Get(device.GetDeviceRegisters().GetRegisters(), BuildTables);
}

// The result points into the tables and must not outlive them; null means unknown.
const CRegisterIndex::TEntry* CRegisterIndex::Find(const QString& uniqueIdentifier) const
{
    const auto found = m_tables->byIdentifier.constFind(uniqueIdentifier);
    return found == m_tables->byIdentifier.constEnd() ? nullptr : &found.value();
}

QString CRegisterIndex::IdentifierAt(uint16_t address, const QString& moduleSuffix) const
{
    const auto module = m_tables->byAddress.constFind(moduleSuffix);
    if (module == m_tables->byAddress.constEnd()) {
        return {};
    }
    return module->value(address);
}

// The suffix includes the marker: "X_EXT_MOD_2" gives "_EXT_MOD_2". Without a marker it is empty,
// which is itself a valid key in byAddress.
QString CRegisterIndex::ModuleSuffix(const QString& uniqueIdentifier)
{
    const qsizetype at = uniqueIdentifier.lastIndexOf(kModuleMarker);
    return at < 0 ? QString() : uniqueIdentifier.mid(at);
}
