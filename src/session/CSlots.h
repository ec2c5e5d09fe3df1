// The rack of expansion-module slots (0, 8 or 16) and where a module of a given width may go.
// A plain value, changed on the main thread only; every getter hands out a copy.
#pragma once

#include <cstdint>

#include <QtCore/QList>
#include <QtCore/QString>

#include "session/CSlot.h"

class CSlots
{
public:
    static constexpr int kSlotCountSet = 2;
    static constexpr int kModuleFits = 3;
    static constexpr int kModuleRemoved = 5;
    static constexpr int kModuleInserted = 7;
    static constexpr int kSlotNotEmpty = -2;
    static constexpr int kSlotCountRefused = -3;
    static constexpr int kNeighbourTaken = -5;
    static constexpr int kSizeCannotBePlaced = -6;

    /// "Slot 3" in the program's language: how screens, lists and the report name a slot.
    static QString Caption(const QString& number);
    static QString Caption(int number) { return Caption(QString::number(number)); }

    uint32_t GetSlotCount() const { return m_slotCount; }
    /// A copy of the slot; an empty slot for an index outside the rack.
    CSlot GetSlot(int index) const;
    CModule GetModule(int index) const;
    QList<CSlot> GetSlotList() const { return m_slots; }

    /// 2 and n empty slots when n is 8 or 16; -3 and no change otherwise.
    [[nodiscard]] int SetSlotCount(int count);
    void Clear();

    /// 3 when the module fits at the slot; -2 when the slot is taken (or outside the rack); -5 when
    /// another slot the module needs is taken; -6 when its size is not 1, 2 or 4.
    [[nodiscard]] int CanInsertModule(const CModule& module, int index) const;
    /// 7 when placed; otherwise the refusal of CanInsertModule and no change. A module of two slots
    /// inserted at an odd slot starts one slot lower; one of four starts at its block of four.
    [[nodiscard]] int InsertModule(CModule module, int index);
    /// Clears every slot of the module covering the slot; always 5.
    int RemoveModule(int index);

private:
    bool IsInside(int index) const { return index >= 0 && index < m_slots.size(); }
    bool IsFree(int index) const { return IsInside(index) && m_slots.at(index).IsEmpty(); }

    uint32_t m_slotCount = 0;
    QList<CSlot> m_slots;
};
