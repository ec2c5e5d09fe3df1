// What is worked out from one register list (a name index), kept with the list it was built from so
// that it is built again only when another list is asked for or a register list has changed since.
// Safe on any thread; the kept value is read-only once built.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "model/DeviceRegisters.h"
#include "model/Register.h"
#include "model/SharedList.h"

template <class TIndex> class TKeptListIndex
{
public:
    /// The kept index when it was built from this very list since its last change, else `build(list)`,
    /// which is then kept. `build` runs outside the lock: readers of the kept index are not held up.
    template <class TBuild>
    std::shared_ptr<const TIndex> Get(const SharedList<CRegister>& registers, const TBuild& build)
    {
        // Read before the list: a change made while the index is built leaves it older than the list.
        const uint64_t generation = DeviceRegisters::GetRegistersGeneration();
        const qsizetype count = registers ? registers->size() : 0;
        {
            const std::lock_guard lock(m_mutex);
            if (m_index && m_generation == generation && m_count == count && !m_list.owner_before(registers) &&
                !registers.owner_before(m_list)) {
                return m_index;
            }
        }
        std::shared_ptr<const TIndex> index = build(registers);
        const std::lock_guard lock(m_mutex);
        m_list = registers;
        m_generation = generation;
        m_count = count;
        m_index = index;
        return index;
    }

private:
    std::mutex m_mutex;
    // The weak reference keeps the list's control block, so another list can never pass for this one;
    // the generation catches a register replaced in place by the module calls, the count a list grown by
    // hand.
    std::weak_ptr<QList<std::shared_ptr<CRegister>>> m_list;
    uint64_t m_generation = 0;
    qsizetype m_count = 0;
    std::shared_ptr<const TIndex> m_index;
};
