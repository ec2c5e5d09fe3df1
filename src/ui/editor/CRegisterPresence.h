// Which register names exist in the open configuration: the device's registers (displayable or not)
// and the registers of the plugged expansion modules, named per slot. Filled by a worker while the
// page workers and the main thread read it: every access takes the one lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "model/Device.h"
#include "model/RegisterIdentification.h"
#include "model/SharedList.h"

class CRegisterPresence
{
public:
    /// One plugged module: its first slot (from 1) and its description.
    struct TPluggedModule
    {
        int slot = 0;
        Device description;
    };

    /// The name a module register takes in a slot (from 1).
    static QString ModuleName(const QString& uniqueIdentifier, int slot);

    /// Starts again from the device's registers (each with its displayable state, the first entry of a
    /// name wins) and every non-virtual register of the plugged modules (names "VR_…" are left out).
    /// Stops early when keepGoing turns false.
    void Fill(const Device& device, const QList<TPluggedModule>& modules,
              const std::atomic<bool>* keepGoing = nullptr);

    /// The entries of the list that exist in the configuration, in order; an entry found only in the
    /// module form of a slot up to slotCount comes out as a new entry with that name. The list given
    /// and its entries are left unchanged (they belong to the catalogue). A name not yet known is
    /// waited for up to waitMs while a fill is under way; once the fill is done, not at all.
    SharedList<RegisterIdentification> Filter(const SharedList<RegisterIdentification>& list, int slotCount,
                                              int waitMs = 100);

    /// Marks a fill as coming (before its worker starts), so that filters wait for names meanwhile.
    void MarkFilling() { m_filling = true; }
    bool IsFilling() const { return m_filling; }

    /// The map's value for a name; nullopt for a name never asked for.
    std::optional<bool> Presence(const QString& name) const;
    bool HasName(const QString& name) const;
    QStringList Names() const;
    void Clear();

private:
    mutable QMutex m_mutex;
    std::map<QString, bool> m_presence;
    QStringList m_names;
    QSet<QString> m_nameSet;
    std::atomic<bool> m_filling{false};
};
