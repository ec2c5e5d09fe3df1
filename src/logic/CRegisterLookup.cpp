/*
 * Finds registers of the current device by identifier or address and derives register lists from
 * them. Lookups by identifier go through an index that BuildIndex makes from the register list and
 * RegisterIndexOf keeps; the search by address and the visibility search walk the list itself.
 * FindRegister answers an unknown identifier with a shared default register, so its callers can
 * read the parts without a null check, whereas FindRegisterByAddress answers with null.
 */
#include "logic/CRegisterLookup.h"

#include "model/Device.h"
#include "model/KeptListIndex.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"

namespace CRegistersLogicController {
namespace {
// Made on first use and kept until the program ends. Every failed lookup hands out this same
// object, so a change made to it would show in all of them.
const std::shared_ptr<CRegister>& DefaultRegister()
{
    static const std::shared_ptr<CRegister> s_defaultRegister = std::make_shared<CRegister>();
    return s_defaultRegister;
}

SharedList<CRegister> CurrentRegisters()
{
    return CConfigurationController::GetCurrentDevice().GetDeviceRegisters().GetRegisters();
}

std::shared_ptr<const TRegisterIndex> BuildIndex(const SharedList<CRegister>& registers)
{
    auto index = std::make_shared<TRegisterIndex>();
    if (!registers) {
        return index;
    }
    index->byIdentifier.reserve(registers->size());
    index->variables.reserve(registers->size());
    for (const std::shared_ptr<CRegister>& candidate : std::as_const(*registers)) {
        const std::shared_ptr<RegisterInformation> information =
            candidate ? candidate->GetInformation() : nullptr;
        // Without information there is no identifier, so such a register enters neither table.
        if (!information) {
            continue;
        }
        const QString identifier = information->GetUniqueIdentifier();
        // The first of equal identifiers wins, as in a walk of the list.
        if (!index->byIdentifier.contains(identifier)) {
            index->byIdentifier.insert(identifier, candidate);
        }
        // This insert replaces an earlier entry, the opposite of the rule above. With "Temp" and
        // then "TEMP" in the list, byIdentifier holds both, while the variable TEMP leads to
        // "TEMP", the later one.
        index->variables.insert(identifier.toUpper(), identifier);
    }
    return index;
}
} // namespace

std::shared_ptr<const TRegisterIndex> RegisterIndexOf(const SharedList<CRegister>& registers)
{
    static TKeptListIndex<TRegisterIndex> s_kept;
    return s_kept.Get(registers, BuildIndex);
}

std::shared_ptr<CRegister> FindRegister(const QString& uniqueIdentifier)
{
    const std::shared_ptr<const TRegisterIndex> index = RegisterIndexOf(CurrentRegisters());
    const auto found = index->byIdentifier.constFind(uniqueIdentifier);
    return found != index->byIdentifier.constEnd() ? found.value() : DefaultRegister();
}

std::shared_ptr<CRegister> FindRegisterByAddress(int address)
{
    const SharedList<CRegister> registers = CurrentRegisters();
    // Modbus addresses have 16 bits, so anything outside 0 to 65535 is answered without a walk of
    // the list.
    if (!registers || address < 0 || address > 0xFFFF) {
        return nullptr;
    }
    for (const std::shared_ptr<CRegister>& candidate : std::as_const(*registers)) {
        // The cast also drops null entries, so candidate can be used below without a check of its
        // own.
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
        // An unknown identifier gives the plain default register, which fails this cast and is
        // skipped just like a register that is not composed.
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
                // Only one level is opened: a component that is itself composed is listed, not
                // taken apart. A register used in two compositions appears twice.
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
    // The displayable statements of all registers are joined into one text first, so each input
    // entry needs a single search instead of a walk over every register's statement.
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
            // The line break keeps neighbouring statements apart; without it the end of one and
            // the start of the next could together form an identifier that neither contains.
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

QString ParameterText(const QString& uniqueIdentifier)
{
    const auto information = FindRegister(uniqueIdentifier)->GetInformation();
    QString text = QLatin1Char('"') + CTranslationController::Translate(information->GetExpandedName()) +
                   QLatin1Char('"');
    // The brackets appear only with a mnemonic: a register named Ramp with the mnemonic ACC reads
    // "Ramp" (ACC), one without a mnemonic just "Ramp".
    if (!information->GetMnemonic().isEmpty()) {
        text += QStringLiteral(" (") + information->GetMnemonic() + QLatin1Char(')');
    }
    return text;
}
} // namespace CRegistersLogicController
