/*
 * Keeps the registers of one reading both in reading order and in a hash by identifier, filled and
 * cleared together.
 */
#include "model/legacy/LegacyReadingContext.h"

#include "model/Register.h"

LegacyReadingContext::LegacyReadingContext(int version)
    : m_version(version)
{
}

void LegacyReadingContext::AddReadRegister(const std::shared_ptr<CRegister>& reg)
{
    if (!reg) {
        return;
    }
    m_readRegisters.append(reg);
    const QString id = reg->GetInformation()->GetUniqueIdentifier();
    // Inserting unconditionally would replace the earlier entry: of two registers named A, the
    // first must remain the one found.
    if (!m_firstById.contains(id)) {
        m_firstById.insert(id, reg);
    }
}

std::shared_ptr<CRegister> LegacyReadingContext::FindReadRegister(const QString& uniqueIdentifier) const
{
    const auto found = m_firstById.constFind(uniqueIdentifier);
    if (found != m_firstById.constEnd()) {
        return found.value();
    }
    return std::make_shared<CRegister>();
}

void LegacyReadingContext::ClearReadRegisters()
{
    m_readRegisters.clear();
    m_firstById.clear();
}
