#include "logic/CRegisterLookup.h"

#include "model/Device.h"
#include "services/CConfigurationController.h"

namespace CRegistersLogicController {
namespace {
const std::shared_ptr<CRegister>& DefaultRegister()
{
    static const std::shared_ptr<CRegister> s_defaultRegister = std::make_shared<CRegister>();
    return s_defaultRegister;
}

SharedList<CRegister> CurrentRegisters()
{
    return CConfigurationController::GetCurrentDevice().GetDeviceRegisters().GetRegisters();
}

struct TRegisterIndex
{
    SharedList<CRegister> registers;
    qsizetype count = 0;
    QHash<QString, std::shared_ptr<CRegister>> byIdentifier;
};

// Per thread: a worker's filter and the main thread's fill never share an index.
thread_local TRegisterIndex* t_index = nullptr;
} // namespace

CRegisterIndexScope::CRegisterIndexScope()
{
    if (t_index != nullptr) {
        return;
    }
    auto* index = new TRegisterIndex;
    index->registers = CurrentRegisters();
    if (index->registers) {
        index->count = index->registers->size();
        index->byIdentifier.reserve(index->count);
        for (const std::shared_ptr<CRegister>& candidate : std::as_const(*index->registers)) {
            const std::shared_ptr<RegisterInformation> information =
                candidate ? candidate->GetInformation() : nullptr;
            // The first of equal identifiers wins, as in the search.
            if (information && !index->byIdentifier.contains(information->GetUniqueIdentifier())) {
                index->byIdentifier.insert(information->GetUniqueIdentifier(), candidate);
            }
        }
    }
    t_index = index;
    m_owner = true;
}

CRegisterIndexScope::~CRegisterIndexScope()
{
    if (m_owner) {
        delete t_index;
        t_index = nullptr;
    }
}

std::shared_ptr<CRegister> FindRegister(const QString& uniqueIdentifier)
{
    const SharedList<CRegister> registers = CurrentRegisters();
    // A device changed or a list grown since the index was built is searched as before.
    if (t_index != nullptr && registers && registers == t_index->registers &&
        registers->size() == t_index->count) {
        const auto found = t_index->byIdentifier.constFind(uniqueIdentifier);
        return found != t_index->byIdentifier.constEnd() ? found.value() : DefaultRegister();
    }
    if (registers) {
        for (const std::shared_ptr<CRegister>& candidate : std::as_const(*registers)) {
            const std::shared_ptr<RegisterInformation> information =
                candidate ? candidate->GetInformation() : nullptr;
            if (information && information->GetUniqueIdentifier() == uniqueIdentifier) {
                return candidate;
            }
        }
    }
    return DefaultRegister();
}

std::shared_ptr<CRegister> FindRegisterByAddress(int address)
{
    const SharedList<CRegister> registers = CurrentRegisters();
    if (!registers || address < 0 || address > 0xFFFF) {
        return nullptr;
    }
    for (const std::shared_ptr<CRegister>& candidate : std::as_const(*registers)) {
        if (!std::dynamic_pointer_cast<PhysicalRegister>(candidate)) {
            continue;
        }
        const std::shared_ptr<RegisterInformation> information = candidate->GetInformation();
        if (information && information->GetAddress() == address) {
            return candidate;
        }
    }
    return nullptr;
}

SharedList<RegisterIdentification>
GetCompositionRegisters(const SharedList<RegisterIdentification>& registers)
{
    SharedList<RegisterIdentification> components = MakeSharedList<RegisterIdentification>();
    if (!registers) {
        return components;
    }
    for (const std::shared_ptr<RegisterIdentification>& entry : std::as_const(*registers)) {
        if (!entry) {
            continue;
        }
        const auto composed =
            std::dynamic_pointer_cast<VirtualRegister>(FindRegister(entry->GetUniqueIdentifier()));
        if (!composed) {
            continue;
        }
        const SharedList<Concatenation> concatenations = composed->GetComposition().GetConcatenations();
        if (!concatenations) {
            continue;
        }
        for (const std::shared_ptr<Concatenation>& part : std::as_const(*concatenations)) {
            if (part) {
                components->append(std::make_shared<RegisterIdentification>(part->GetRegister()));
            }
        }
    }
    return components;
}

SharedList<RegisterIdentification> GetVisibilitySources(const SharedList<RegisterIdentification>& registers)
{
    SharedList<RegisterIdentification> sources = MakeSharedList<RegisterIdentification>();
    if (!registers) {
        return sources;
    }
    QString conditions;
    if (const SharedList<CRegister> all = CurrentRegisters()) {
        for (const std::shared_ptr<CRegister>& oneRegister : std::as_const(*all)) {
            if (!oneRegister) {
                continue;
            }
            const std::shared_ptr<Statement> displayable =
                oneRegister->GetConstraints().GetAccess().GetDisplayable();
            if (displayable) {
                conditions += displayable->ToString();
            }
            conditions += QLatin1Char('\n');
        }
    }
    for (const std::shared_ptr<RegisterIdentification>& entry : std::as_const(*registers)) {
        // An empty identifier names no register, so it is never a source (though "" is in every text).
        if (entry && !entry->GetUniqueIdentifier().isEmpty() &&
            conditions.contains(entry->GetUniqueIdentifier(), Qt::CaseSensitive)) {
            sources->append(entry);
        }
    }
    return sources;
}
} // namespace CRegistersLogicController
