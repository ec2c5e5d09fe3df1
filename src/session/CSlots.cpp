/*
 * Places modules of one, two or four slots in a rack and takes them out again. InsertModule first
 * asks CanInsertModule and then writes a copy of the module into each slot it covers. RemoveModule
 * relies on those copies: from any covered slot it reads the size and works out the same first
 * slot.
 */
#include "session/CSlots.h"

#include "services/CTranslationController.h"

namespace {
// A module of two slots covers an even/odd pair; one of four covers an aligned block of four.
int PairStart(int index) { return index - index % 2; }

// Indexes 4 to 7 all give 4.
int BlockStart(int index) { return index - index % 4; }
} // namespace

namespace {
constexpr int kTextSlot = 3877;
} // namespace

QString CSlots::Caption(const QString& number)
{
    const QString pattern = CTranslationController::GetText(kTextSlot);
    // Without tables (some tests) the English word stands in.
    return (pattern.isEmpty() ? QStringLiteral("Slot %1") : pattern).arg(number);
}

CSlot CSlots::GetSlot(int index) const { return IsInside(index) ? m_slots.at(index) : CSlot(); }

CModule CSlots::GetModule(int index) const { return GetSlot(index).GetModule(); }

int CSlots::SetSlotCount(int count)
{
    if (count != 8 && count != 16) {
        return kSlotCountRefused;
    }
    m_slotCount = static_cast<uint32_t>(count);
    // A new list, so modules plugged before are gone even when the count stays the same.
    m_slots = QList<CSlot>(count);
    return kSlotCountSet;
}

void CSlots::Clear()
{
    m_slotCount = 0;
    m_slots.clear();
}

int CSlots::CanInsertModule(const CModule& module, int index) const
{
    if (!IsFree(index)) {
        return kSlotNotEmpty;
    }
    switch (module.GetSize()) {
    case 1:
        return kModuleFits;
    case 2: {
        // Slot 4 pairs with 5, and 5 with 4; a pair never spans 5 and 6.
        const int partner = index % 2 == 0 ? index + 1 : index - 1;
        return IsFree(partner) ? kModuleFits : kNeighbourTaken;
    }
    case 4: {
        const int first = BlockStart(index);
        for (int slot = first; slot < first + 4; ++slot) {
            if (!IsFree(slot)) {
                return kNeighbourTaken;
            }
        }
        return kModuleFits;
    }
    default:
        return kSizeCannotBePlaced;
    }
}

int CSlots::InsertModule(CModule module, int index)
{
    const int fits = CanInsertModule(module, index);
    // Refusals are negative and successes positive, so the sign alone decides.
    if (fits < 0) {
        return fits;
    }
    const int size = module.GetSize();
    const int first = size == 1 ? index : (size == 2 ? PairStart(index) : BlockStart(index));
    // A module of size 2 inserted at 5 starts at 4: slot 4 becomes the module start and slot 5 its
    // continuation.
    for (int slot = first; slot < first + size; ++slot) {
        m_slots[slot].SetModule(module, slot != first);
    }
    return kModuleInserted;
}

int CSlots::RemoveModule(int index)
{
    if (!IsInside(index) || m_slots.at(index).IsEmpty()) {
        return kModuleRemoved;
    }
    // The size must be read before the loop, since clearing a slot also wipes its copy of the
    // module.
    const int size = m_slots.at(index).GetModule().GetSize();
    int first = index;
    if (size == 2) {
        first = PairStart(index);
    } else if (size == 4) {
        first = BlockStart(index);
    } else if (size != 1) {
        // InsertModule places no other size, so there is no known range to clear.
        return kModuleRemoved;
    }
    for (int slot = first; slot < first + size && IsInside(slot); ++slot) {
        m_slots[slot].Clear();
    }
    return kModuleRemoved;
}
