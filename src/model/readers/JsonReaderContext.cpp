/*
 * Keeps the registers in reading order and indexes them by identifier for lookup.
 */
#include "model/readers/JsonReaderContext.h"

#include "model/Register.h"

void JsonReaderContext::AddReaderRegister(const std::shared_ptr<CRegister>& reg)
{
    m_readerRegisters.append(reg);
    const QString id = reg->GetInformation()->GetUniqueIdentifier();
    // QHash::insert would replace the earlier register, so a repeated identifier must not reach
    // it.
    if (!m_firstById.contains(id)) {
        m_firstById.insert(id, reg);
    }
}

std::shared_ptr<CRegister> JsonReaderContext::FindJsonReaderRegister(const QString& uniqueIdentifier) const
{
    const auto found = m_firstById.constFind(uniqueIdentifier);
    return found != m_firstById.constEnd() ? found.value() : std::make_shared<CRegister>();
}
