/*
 * Keeps a device's registers together with a record of those that modules added, so that the
 * additions can be taken out again. Adding puts a register in both lists; the removals walk the
 * module list to decide what leaves the register list. Both lists are reached through shared
 * pointers, so edits in place show in the copies that still hold the same list. Each of these
 * operations ends by raising one process-wide generation number, which tells holders of derived
 * data to rebuild it.
 */
#include "model/DeviceRegisters.h"

#include <atomic>
#include <utility>

namespace {
// One counter serves all devices, so a change to one device's list also makes data kept for the
// others count as outdated; the cost is a rebuild.
std::atomic<uint64_t> s_registersGeneration{0};

// Called after the change: whoever read the older number before it rebuilds what it keeps.
void NoteRegistersChanged() { s_registersGeneration.fetch_add(1, std::memory_order_release); }
} // namespace

IdentificationRegisters::IdentificationRegisters(const QString& deviceIdentifierRegister,
                                                 const QString& firmwareVersionRegister,
                                                 const QString& hardwareVersionRegister)
    : m_deviceIdentifierRegister(deviceIdentifierRegister)
    , m_firmwareVersionRegister(firmwareVersionRegister)
    , m_hardwareVersionRegister(hardwareVersionRegister)
{
}

CommunicationRegisters::CommunicationRegisters(const QString& address)
    : m_address(address)
{
}

ProtectionRegisters::ProtectionRegisters(const QString& autentication, const QString& personalization,
                                         bool validatePassword, int32_t minimumCharacters,
                                         int32_t maximumCharacters)
    : m_autentication(autentication)
    , m_personalization(personalization)
    , m_validatePassword(validatePassword)
    , m_minimumCharacters(minimumCharacters)
    , m_maximumCharacters(maximumCharacters)
{
}

OpenSessionRegisters::OpenSessionRegisters(const QString& uniqueIdentifier)
    : m_uniqueIdentifier(uniqueIdentifier)
{
}

DeviceRegisters::DeviceRegisters()
    : m_registers(MakeSharedList<CRegister>())
    , m_moduleRegisters(MakeSharedList<CRegister>())
{
}

// The module list starts empty: registers passed in here belong to the device and are not recorded
// as module additions.
DeviceRegisters::DeviceRegisters(SharedList<CRegister> registers,
                                 const IdentificationRegisters& identificationRegisters,
                                 const CommunicationRegisters& communicationRegisters,
                                 const ProtectionRegisters& protectionRegisters,
                                 const OpenSessionRegisters& openSessionRegisters, const QString& closeConfig)
    : m_registers(registers ? std::move(registers) : MakeSharedList<CRegister>())
    , m_identificationRegisters(identificationRegisters)
    , m_communicationRegisters(communicationRegisters)
    , m_protectionRegisters(protectionRegisters)
    , m_openSessionRegisters(openSessionRegisters)
    , m_closeConfig(closeConfig)
    , m_moduleRegisters(MakeSharedList<CRegister>())
{
}

// Taken by value: the caller may hand in one of the very lists this appends to.
void DeviceRegisters::AddModuleRegisters(QList<std::shared_ptr<CRegister>> registers)
{
    // as_const keeps the loop from detaching the Qt list, which would copy it when its data is
    // shared.
    for (const std::shared_ptr<CRegister>& oneRegister : std::as_const(registers)) {
        if (!oneRegister) {
            continue;
        }
        if (!m_registers->contains(oneRegister)) {
            m_registers->append(oneRegister);
        }
        // Tested separately because the two lists can differ: after one copy has started a new
        // module list, a register may be in the shared register list yet absent from this one.
        if (!m_moduleRegisters->contains(oneRegister)) {
            m_moduleRegisters->append(oneRegister);
        }
    }
    NoteRegistersChanged();
}

void DeviceRegisters::RemoveModuleRegisters()
{
    for (const std::shared_ptr<CRegister>& oneRegister : std::as_const(*m_moduleRegisters)) {
        m_registers->removeOne(oneRegister);
    }
    // A new list is assigned instead of clearing the old one, since copies may still hold the old
    // one as their record.
    m_moduleRegisters = MakeSharedList<CRegister>();
    NoteRegistersChanged();
}

int DeviceRegisters::RemoveModuleRegistersNamed(const QStringList& uniqueIdentifiers)
{
    int removed = 0;
    // Walks backwards because removeAt shifts only later entries, which have been visited:
    // removing index 1 of three moves index 2 down, and the next step reads index 0.
    for (qsizetype i = m_moduleRegisters->size() - 1; i >= 0; --i) {
        // Holds its own shared pointer, not a reference into the list, because the register is
        // still needed after removeAt has dropped the entry.
        const std::shared_ptr<CRegister> oneRegister = m_moduleRegisters->at(i);
        if (!oneRegister || !uniqueIdentifiers.contains(oneRegister->GetInformation()->GetUniqueIdentifier())) {
            continue;
        }
        m_moduleRegisters->removeAt(i);
        // A register already gone from the register list still leaves the module list but is not
        // counted.
        if (m_registers->removeOne(oneRegister)) {
            ++removed;
        }
    }
    NoteRegistersChanged();
    return removed;
}

// Acquire pairs with the release in NoteRegistersChanged: a thread that sees the new number also
// sees the list changes made before it.
uint64_t DeviceRegisters::GetRegistersGeneration()
{
    return s_registersGeneration.load(std::memory_order_acquire);
}
