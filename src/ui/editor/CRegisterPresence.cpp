/*
 * Holds one table of register names that a worker fills while other threads query it. Fill empties
 * the table and then adds names one by one, taking the lock for each, so a reader can meet a
 * half-filled table. Filter copes with this by polling: it looks a name up, releases the lock,
 * sleeps and tries again while m_filling is set. Filter also writes, since a name it asks for gets
 * an entry in m_presence.
 */
#include "ui/editor/CRegisterPresence.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QScopeGuard>
#include <QtCore/QThread>

#include "logic/CConstraintChecks.h"

// Register "ABC" in slot 3 becomes "ABC_EXT_MOD_3"; Filter builds the same form to find what Fill
// stored.
QString CRegisterPresence::ModuleName(const QString& uniqueIdentifier, int slot)
{
    return uniqueIdentifier + QStringLiteral("_EXT_MOD_") + QString::number(slot);
}

void CRegisterPresence::Fill(const Device& device, const QList<TPluggedModule>& modules,
                             const std::atomic<bool>* keepGoing)
{
    // Set before the table is emptied, so a Filter that finds nothing waits. The guard resets it
    // on the early returns too; otherwise later filters would wait out their full time.
    m_filling = true;
    const auto done = qScopeGuard([this] { m_filling = false; });
    {
        const QMutexLocker locker(&m_mutex);
        m_presence.clear();
        m_names.clear();
        m_nameSet.clear();
    }
    const auto going = [keepGoing] { return keepGoing == nullptr || keepGoing->load(); };
    const auto registers = device.GetDeviceRegisters().GetRegisters();
    if (registers) {
        for (const auto& reg : std::as_const(*registers)) {
            if (!going()) {
                return;
            }
            const QString name = reg->GetInformation()->GetUniqueIdentifier();
            // The display conditions read the value cache; done outside the lock.
            const bool displayable = CRegistersLogicController::IsDisplayable(name);
            const QMutexLocker locker(&m_mutex);
            // emplace keeps an existing entry, so a later register with the same name doesn't
            // change the state.
            m_presence.emplace(name, displayable);
            m_names.append(name);
            m_nameSet.insert(name);
        }
    }
    for (const TPluggedModule& module : modules) {
        const auto moduleRegisters = module.description.GetDeviceRegisters().GetRegisters();
        if (!moduleRegisters) {
            continue;
        }
        for (const auto& reg : std::as_const(*moduleRegisters)) {
            if (!going()) {
                return;
            }
            const QString name = ModuleName(reg->GetInformation()->GetUniqueIdentifier(), module.slot);
            if (name.startsWith(QLatin1String("VR_"))) {
                continue;
            }
            const QMutexLocker locker(&m_mutex);
            m_presence.emplace(name, true);
            m_names.append(name);
            m_nameSet.insert(name);
        }
    }
}

SharedList<RegisterIdentification> CRegisterPresence::Filter(const SharedList<RegisterIdentification>& list,
                                                             int slotCount, int waitMs)
{
    auto result = MakeSharedList<RegisterIdentification>();
    if (!list) {
        return result;
    }
    for (const auto& entry : std::as_const(*list)) {
        const QString name = entry->GetUniqueIdentifier();
        // The deadline starts anew for each entry: five unknown names at 100 ms can take half a
        // second during a fill.
        const QDeadlineTimer deadline(waitMs);
        QString moduleForm;
        for (;;) {
            {
                const QMutexLocker locker(&m_mutex);
                if (m_nameSet.contains(name)) {
                    break;
                }
                // The plain name wins over module forms, and the lowest slot wins among those: a
                // name in slots 2 and 4 yields slot 2 alone.
                for (int n = 1; n <= slotCount; ++n) {
                    const QString candidate = ModuleName(name, n);
                    if (m_nameSet.contains(candidate)) {
                        moduleForm = candidate;
                        m_names.append(candidate);
                        break;
                    }
                }
            }
            // Tested with the lock released, so that Fill can add names during the sleep.
            if (!moduleForm.isEmpty() || deadline.hasExpired() || !m_filling) {
                break;
            }
            QThread::msleep(1);
        }
        bool present = false;
        {
            const QMutexLocker locker(&m_mutex);
            // Returns the stored state, or enters false for an unknown name; from then on Presence
            // answers false instead of nullopt.
            present = m_presence.emplace(name, false).first->second;
        }
        if (!moduleForm.isEmpty()) {
            result->append(std::make_shared<RegisterIdentification>(moduleForm));
        } else if (present) {
            result->append(entry);
        }
    }
    return result;
}

std::optional<bool> CRegisterPresence::Presence(const QString& name) const
{
    const QMutexLocker locker(&m_mutex);
    const auto found = m_presence.find(name);
    if (found == m_presence.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool CRegisterPresence::HasName(const QString& name) const
{
    const QMutexLocker locker(&m_mutex);
    return m_nameSet.contains(name);
}

QStringList CRegisterPresence::Names() const
{
    const QMutexLocker locker(&m_mutex);
    return m_names;
}

// Leaves m_filling as it is.
void CRegisterPresence::Clear()
{
    const QMutexLocker locker(&m_mutex);
    m_presence.clear();
    m_names.clear();
    m_nameSet.clear();
}
