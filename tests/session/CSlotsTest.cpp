/*
 * Places modules in racks of eight or sixteen slots, removes them again, and checks both the
 * returned code and the layout that results. Picture turns the whole rack into one string, so a
 * comparison also catches a change in a slot that the call had no business with. Each test builds
 * its own rack, and a slot count has to be set before modules can go in.
 */
#include "session/CSlots.h"

#include <gtest/gtest.h>

namespace {
CModule Module(int size, uint32_t id = 1)
{
    CModule module;
    (void)module.SetSize(size);
    (void)module.SetId(id);
    return module;
}

CSlots EightSlots()
{
    CSlots rack;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and do not
    // compile in a function that returns one.
    EXPECT_EQ(rack.SetSlotCount(8), CSlots::kSlotCountSet);
    return rack;
}

// Slot states as a short picture: '.' empty, 'S' start, 'c' continuation.
std::string Picture(const CSlots& rack)
{
    std::string picture;
    for (const CSlot& slot : rack.GetSlotList()) {
        picture += slot.IsEmpty() ? '.' : (slot.IsModuleStart() ? 'S' : 'c');
    }
    return picture;
}
} // namespace

TEST(CSlotsTest, SlotCountIsEightOrSixteen)
{
    CSlots rack;
    EXPECT_EQ(rack.GetSlotCount(), 0u);
    EXPECT_EQ(rack.SetSlotCount(4), CSlots::kSlotCountRefused);
    EXPECT_EQ(rack.GetSlotCount(), 0u);
    EXPECT_EQ(rack.SetSlotCount(8), CSlots::kSlotCountSet);
    EXPECT_EQ(Picture(rack), "........");
    ASSERT_EQ(rack.InsertModule(Module(1), 0), CSlots::kModuleInserted);
    // Setting the count a rack already has is not a no-op: it empties the slots, so the module
    // placed above is gone.
    EXPECT_EQ(rack.SetSlotCount(8), CSlots::kSlotCountSet);
    EXPECT_EQ(Picture(rack), "........");
    rack.Clear();
    EXPECT_EQ(rack.GetSlotCount(), 0u);
    EXPECT_TRUE(rack.GetSlotList().isEmpty());
}

struct TInsertCase
{
    const char* name;
    const char* before; // modules already placed: size at slot, as "size@slot;…"
    int size;
    int slot;
    int expected;
    const char* after;
};

void PrintTo(const TInsertCase& row, std::ostream* os) { *os << row.name; }

// A module starts at a multiple of its size: a pair asked for at slot 3 covers 2 and 3, a block of
// four at slot 6 covers 4 to 7. The requested slot is checked first, so size 3 on a taken slot
// gives kSlotNotEmpty and not kSizeCannotBePlaced. A slot outside the rack gives kSlotNotEmpty
// too. kNeighbourTaken means that the requested slot is free but another one the module needs is
// not.
const TInsertCase kInsertCases[] = {
    {"SingleSlot", "", 1, 5, CSlots::kModuleInserted, ".....S.."},
    {"PairAtOddSlotStartsLower", "", 2, 3, CSlots::kModuleInserted, "..Sc...."},
    {"PairPartnerTaken", "1@3", 2, 2, CSlots::kNeighbourTaken, "...S...."},
    {"BlockAtSlotSixFillsUpperHalf", "", 4, 6, CSlots::kModuleInserted, "....Sccc"},
    {"BlockWithTakenSlot", "1@3", 4, 1, CSlots::kNeighbourTaken, "...S...."},
    {"TakenSlotBeforeBadSize", "1@2", 3, 2, CSlots::kSlotNotEmpty, "..S....."},
    {"SizeThreeCannotBePlaced", "", 3, 2, CSlots::kSizeCannotBePlaced, "........"},
    {"SizeSixteenCannotBePlaced", "", 16, 0, CSlots::kSizeCannotBePlaced, "........"},
    {"OutsideTheRack", "", 1, 8, CSlots::kSlotNotEmpty, "........"},
    {"NegativeSlot", "", 1, -1, CSlots::kSlotNotEmpty, "........"},
};

class CSlotsInsertTest : public ::testing::TestWithParam<TInsertCase>
{
};

TEST_P(CSlotsInsertTest, PlacesOrRefusesWithoutChange)
{
    const TInsertCase& row = GetParam();
    CSlots rack = EightSlots();
    const QString before = QString::fromLatin1(row.before);
    // SkipEmptyParts makes an empty "before" place nothing; otherwise it would yield one empty
    // item, and parts.at(1) would be out of range.
    for (const QString& item : before.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char('@'));
        ASSERT_EQ(rack.InsertModule(Module(parts.at(0).toInt()), parts.at(1).toInt()),
                  CSlots::kModuleInserted);
    }
    EXPECT_EQ(rack.InsertModule(Module(row.size), row.slot), row.expected);
    EXPECT_EQ(Picture(rack), row.after);
}

INSTANTIATE_TEST_SUITE_P(Placements, CSlotsInsertTest, ::testing::ValuesIn(kInsertCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CSlotsTest, EveryCoveredSlotHoldsTheWholeModule)
{
    CSlots rack = EightSlots();
    ASSERT_EQ(rack.InsertModule(Module(4, 321), 4), CSlots::kModuleInserted);
    // A caller may ask any covered slot: a continuation answers with the same id and the full size
    // 4, not with a share of it.
    for (int slot = 4; slot < 8; ++slot) {
        EXPECT_EQ(rack.GetModule(slot).GetId(), 321u) << slot;
        EXPECT_EQ(rack.GetModule(slot).GetSize(), 4) << slot;
    }
}

TEST(CSlotsTest, RemovingFromAnyCoveredSlotClearsTheWholeModule)
{
    CSlots rack = EightSlots();
    ASSERT_EQ(rack.InsertModule(Module(4), 4), CSlots::kModuleInserted);
    ASSERT_EQ(rack.InsertModule(Module(2), 1), CSlots::kModuleInserted);
    // Slot 5 is a continuation of the block at 4 to 7, and all four slots are cleared. The pair
    // asked for at slot 1 sits at 0 and 1 and stays.
    EXPECT_EQ(rack.RemoveModule(5), CSlots::kModuleRemoved);
    EXPECT_EQ(Picture(rack), "Sc......");
    EXPECT_EQ(rack.RemoveModule(1), CSlots::kModuleRemoved);
    EXPECT_EQ(Picture(rack), "........");
    // An empty slot and one outside the rack also report kModuleRemoved, so this code does not
    // prove that a module was there.
    EXPECT_EQ(rack.RemoveModule(3), CSlots::kModuleRemoved);
    EXPECT_EQ(rack.RemoveModule(99), CSlots::kModuleRemoved);
    EXPECT_EQ(Picture(rack), "........");
}

TEST(CSlotsTest, SlotCopiesAreIndependentOfTheRack)
{
    CSlots rack = EightSlots();
    ASSERT_EQ(rack.InsertModule(Module(1, 5), 0), CSlots::kModuleInserted);
    // Taken before the removal, the copy must still hold module 5 after it, and clearing the copy
    // must not disturb the rack.
    CSlot copy = rack.GetSlot(0);
    (void)rack.RemoveModule(0);
    EXPECT_TRUE(copy.IsModuleStart());
    EXPECT_EQ(copy.GetModule().GetId(), 5u);
    copy.Clear();
    ASSERT_EQ(rack.InsertModule(Module(1, 6), 0), CSlots::kModuleInserted);
    EXPECT_EQ(rack.GetSlot(0).GetModule().GetId(), 6u);
}

TEST(CSlotsTest, SixteenSlotRackPlacesBlocksOfFourAboveSlotSeven)
{
    CSlots rack;
    ASSERT_EQ(rack.SetSlotCount(16), CSlots::kSlotCountSet);
    // 10 rounds down to 8, the nearest multiple of four, so the block covers slots 8 to 11.
    EXPECT_EQ(rack.InsertModule(Module(4), 10), CSlots::kModuleInserted);
    EXPECT_EQ(Picture(rack), "........Sccc....");
}
