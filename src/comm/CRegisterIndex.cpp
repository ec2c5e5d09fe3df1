#include "comm/CRegisterIndex.h"

#include "model/Device.h"

namespace {
const QString kModuleMarker = QStringLiteral("_EXT_MOD_");
} // namespace

CRegisterIndex::CRegisterIndex(const Device& device)
{
    const SharedList<CRegister> registers = device.GetDeviceRegisters().GetRegisters();
    if (!registers) {
        return;
    }
    for (const std::shared_ptr<CRegister>& reg : std::as_const(*registers)) {
        std::shared_ptr<RegisterInformation> information = reg ? reg->GetInformation() : nullptr;
        if (!information) {
            continue;
        }
        const QString identifier = information->GetUniqueIdentifier();
        if (!m_byIdentifier.contains(identifier)) {
            m_byIdentifier.insert(identifier, TEntry{reg, information});
        }
        if (std::dynamic_pointer_cast<PhysicalRegister>(reg)) {
            QHash<uint16_t, QString>& addresses = m_byAddress[ModuleSuffix(identifier)];
            if (!addresses.contains(information->GetAddress())) {
                addresses.insert(information->GetAddress(), identifier);
            }
        }
    }
}

const CRegisterIndex::TEntry* CRegisterIndex::Find(const QString& uniqueIdentifier) const
{
    const auto found = m_byIdentifier.constFind(uniqueIdentifier);
    return found == m_byIdentifier.constEnd() ? nullptr : &found.value();
}

QString CRegisterIndex::IdentifierAt(uint16_t address, const QString& moduleSuffix) const
{
    const auto module = m_byAddress.constFind(moduleSuffix);
    if (module == m_byAddress.constEnd()) {
        return {};
    }
    return module->value(address);
}

QString CRegisterIndex::ModuleSuffix(const QString& uniqueIdentifier)
{
    const qsizetype at = uniqueIdentifier.lastIndexOf(kModuleMarker);
    return at < 0 ? QString() : uniqueIdentifier.mid(at);
}
