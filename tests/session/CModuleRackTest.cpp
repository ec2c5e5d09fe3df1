// Expansion modules of a rack device without a device: the module map and its keys, placing modules,
// and the registers a module has for its slot.

#include "session/CModuleRack.h"

#include <gtest/gtest.h>

#include "ModuleDescriptions.h"

using namespace ModuleDescriptions;

namespace {
// The sink points at this object, so the object must outlive every call made with it; a copy would
// not receive the lines.
struct TLogLines
{
    QStringList lines;
    CModuleRack::TLog Sink()
    {
        return [this](const QString& line) { lines.append(line); };
    }
};

// The slot count is rows times columns, 8 by default. HR_ID is the rack's own register and shows
// in the tests that module registers are added behind it and leave it alone.
std::shared_ptr<Device> Rack(const QStringList& compatible, uint32_t rows = 4, uint32_t columns = 2)
{
    return Description(800, 100, QStringLiteral("KR800"), 0,
                       {{QStringLiteral("HR_ID"), 0, false, QStringLiteral("ID"), {}}}, compatible, rows,
                       columns);
}

// Has one register of each kind the rack treats differently: HR_VALUE is moved to the slot's
// addresses, HR_DIRECT keeps its address, and HR_HIDDEN has no mnemonic and so gets no register
// for the slot. The firmware carries one digit more than the version used in keys: firmware 100 is
// version 10.
std::shared_ptr<Device> Module(uint16_t identifier, uint16_t firmware, const QString& product, int size = 1)
{
    return Description(identifier, firmware, product, size,
                       {{QStringLiteral("HR_VALUE"), 10, false, QStringLiteral("VAL"), QStringLiteral("25")},
                        {QStringLiteral("HR_DIRECT"), 6000, true, QStringLiteral("DIR"), QString()},
                        {QStringLiteral("HR_HIDDEN"), 12, false, QString(), QString()}});
}
} // namespace

TEST(CModuleRackTest, KeysOfDifferentModulesNeverCollide)
{
    // Joined decimal digits made identifier 12 version 345 the same key as identifier 123 version 45.
    EXPECT_NE(CModuleMap::ModuleKey(12, 345), CModuleMap::ModuleKey(123, 45));
    EXPECT_NE(CModuleMap::ModuleKey(1, 11), CModuleMap::ModuleKey(11, 1));
    EXPECT_EQ(CModuleMap::ModuleKey(301, 11), CModuleMap::ModuleKey(301, 11));
}

// Firmware 3450 gives version 345 and firmware 450 gives version 45. Written one after the other,
// both pairs read 12345, so with joined digits the second module would have replaced the first in
// the map.
TEST(CModuleRackTest, ModulesWhoseJoinedDigitsAgreeKeepTheirOwnDescriptions)
{
    const auto first = Module(12, 3450, QStringLiteral("First"));
    const auto second = Module(123, 450, QStringLiteral("Second"));
    const auto rack = Rack({QStringLiteral("12"), QStringLiteral("123")});
    CSlots rackSlots;
    TModuleMap map;
    TLogLines log;
    // The rack itself is in the catalogue as well, but its identifier is not in the compatible
    // list, so the map ends up with two entries.
    ASSERT_EQ(CModuleRack::LoadCompatibleModules(*rack, List({rack, first, second}), rackSlots, map, log.Sink()),
              0);
    ASSERT_EQ(map.size(), 2u);

    EXPECT_EQ(CModuleRack::InsertModule(12, 345, 1, map, rackSlots, log.Sink()), CSlots::kModuleInserted);
    EXPECT_EQ(CModuleRack::InsertModule(123, 45, 2, map, rackSlots, log.Sink()), CSlots::kModuleInserted);
    // InsertModule takes slots counted from 1, GetModule takes an index counted from 0: slot 1 is
    // index 0.
    EXPECT_EQ(rackSlots.GetModule(0).GetName(), QStringLiteral("First"));
    EXPECT_EQ(rackSlots.GetModule(1).GetName(), QStringLiteral("Second"));
}

// Firmware 100 and 101 both give version 10 and share one entry, while 110 gives version 11. Three
// descriptions therefore make two entries.
TEST(CModuleRackTest, LoadingTheCompatibleModulesSizesTheRackAndListsEveryVersion)
{
    const auto rack = Rack({QStringLiteral("301"), QStringLiteral("999")});
    const auto old = Module(301, 100, QStringLiteral("Old"));
    const auto newer = Module(301, 110, QStringLiteral("Newer"));
    const auto sameVersion = Module(301, 101, QStringLiteral("Same"));
    CSlots rackSlots;
    TModuleMap map;
    // This key belongs to none of the modules loaded below, so the size of 2 further down also
    // proves that old entries are removed.
    map[1] = old; // emptied first
    TLogLines log;
    // The result is 0 although identifier 999 has no description; that is told in the log alone.
    ASSERT_EQ(
        CModuleRack::LoadCompatibleModules(*rack, List({old, newer, sameVersion}), rackSlots, map, log.Sink()),
        0);
    // Four rows of two columns.
    EXPECT_EQ(rackSlots.GetSlotCount(), 8u);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at(CModuleMap::ModuleKey(301, 10)), sameVersion); // the later of firmware 100 and 101
    EXPECT_EQ(map.at(CModuleMap::ModuleKey(301, 11)), newer);
    EXPECT_EQ(log.lines.first(), QStringLiteral("\nLoading Compatible Modules \n"));
    EXPECT_TRUE(log.lines.contains(
        QStringLiteral("Compatible Module ID: 301 - Name: Newer - Newer module - Size: 1")));
    EXPECT_EQ(log.lines.last(), QStringLiteral("Compatible Module ID: 999 - Not found"));
}

TEST(CModuleRackTest, ARackOfAnotherSizeKeepsItsSlotsAndModules)
{
    const auto module = Module(301, 100, QStringLiteral("M"));
    CSlots rackSlots;
    ASSERT_EQ(rackSlots.SetSlotCount(8), CSlots::kSlotCountSet);
    TModuleMap map{{CModuleMap::ModuleKey(301, 10), module}};
    ASSERT_EQ(CModuleRack::InsertModule(301, 10, 3, map, rackSlots, {}), CSlots::kModuleInserted);
    // The second rack describes 3 x 1 slots while eight are already set. Loading must leave the
    // eight and the module in slot 3 as they are, and fills a separate map here; its result does
    // not matter to this test.
    TModuleMap rebuilt;
    (void)CModuleRack::LoadCompatibleModules(*Rack({}, 3, 1), List({module}), rackSlots, rebuilt, {});
    EXPECT_EQ(rackSlots.GetSlotCount(), 8u);
    EXPECT_TRUE(rackSlots.GetSlot(2).IsModuleStart());
}

TEST(CModuleRackTest, AModuleWithoutDescriptionIsLoggedAndNotPlaced)
{
    CSlots rackSlots;
    ASSERT_EQ(rackSlots.SetSlotCount(8), CSlots::kSlotCountSet);
    TLogLines log;
    // The empty map makes the lookup fail before any slot is touched, so the code returned is the
    // rack's own and not one of CSlots.
    EXPECT_EQ(CModuleRack::InsertModule(301, 10, 1, {}, rackSlots, log.Sink()), CModuleRack::kModuleNotInMap);
    EXPECT_TRUE(rackSlots.GetSlot(0).IsEmpty());
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(
        log.lines.first().startsWith(QStringLiteral("ERROR inserting module 301 version 10 at slot 1")));
}

TEST(CModuleRackTest, InsertingReportsWhereTheModuleWent)
{
    const auto wide = Module(302, 100, QStringLiteral("Wide"), 2);
    TModuleMap map{{CModuleMap::ModuleKey(302, 10), wide}};
    CSlots rackSlots;
    ASSERT_EQ(rackSlots.SetSlotCount(8), CSlots::kSlotCountSet);
    TLogLines log;
    EXPECT_EQ(CModuleRack::InsertModule(302, 10, 2, map, rackSlots, log.Sink()), CSlots::kModuleInserted);
    // The log nevertheless names the slot that was asked for, slot 2, and not the one where the
    // module starts.
    EXPECT_TRUE(rackSlots.GetSlot(0).IsModuleStart()); // a two-slot module at slot 2 starts at slot 1
    EXPECT_TRUE(rackSlots.GetSlot(1).IsContinuation());
    // Slot 1 is taken by the first half of the module just placed, so the second attempt is
    // refused and logged as an error, again with the requested slot.
    EXPECT_EQ(CModuleRack::InsertModule(302, 10, 1, map, rackSlots, log.Sink()), CSlots::kSlotNotEmpty);
    EXPECT_EQ(log.lines, QStringList({QStringLiteral("Module Wide inserted at slot 2"),
                                      QStringLiteral("ERROR inserting module Wide at slot 1")}));
}

struct TAddressCase
{
    const char* name;
    bool directAccess;
    int slotNumber;
    // A register that is not reached directly moves to 2600 + 50 * (slot - 1) + its own address.
    // For address 10 that is 2610 in slot 1, 2660 in slot 2 and 2600 + 750 + 10 = 3360 in slot 16.
    uint16_t expected;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TAddressCase& row, std::ostream* os) { *os << row.name; }

const TAddressCase kAddressCases[] = {
    {"Slot1", false, 1, 2610},   {"Slot2", false, 2, 2660},           {"Slot8", false, 8, 2960},
    {"Slot16", false, 16, 3360}, {"DirectKeepsAddress", true, 8, 10},
};

class DerivedAddressTest : public ::testing::TestWithParam<TAddressCase>
{
};

// Direct access affects the address alone: the identifier gets the slot suffix in every row, so
// the same module in two slots still has distinct names.
TEST_P(DerivedAddressTest, MovesTheAddressToTheSlotUnlessReachedDirectly)
{
    const auto templ =
        Physical({QStringLiteral("HR_X"), 10, GetParam().directAccess, QStringLiteral("X"), {}});
    const auto derived = CModuleRack::DeriveModuleRegister(templ, GetParam().slotNumber);
    ASSERT_TRUE(derived);
    const auto information = derived->GetInformation();
    EXPECT_EQ(information->GetAddress(), GetParam().expected);
    EXPECT_EQ(information->GetUniqueIdentifier(),
              QStringLiteral("HR_X_EXT_MOD_%1").arg(GetParam().slotNumber));
    EXPECT_EQ(information->GetMnemonic(), QStringLiteral("X"));
    EXPECT_TRUE(information->IsPhysical());
    // The template is used again for each slot that holds the module. If the derived register
    // shared its information, moving it to one slot would rename and move the template too.
    EXPECT_NE(information.get(), templ->GetInformation().get());
}

INSTANTIATE_TEST_SUITE_P(Slots, DerivedAddressTest, ::testing::ValuesIn(kAddressCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A virtual register is composed of other registers by name. The suffix must go on those names as
// well as on its own, since the plain HR_SER_HI does not exist on the rack, just the one of a
// given slot.
TEST(CModuleRackTest, AVirtualRegisterJoinsTheRegistersOfItsOwnSlot)
{
    auto information = std::make_shared<VirtualInformation>();
    information->SetUniqueIdentifier(QStringLiteral("VR_SERIAL"));
    information->SetMnemonic(QStringLiteral("SER"));
    auto parts = MakeSharedList<Concatenation>();
    parts->append(
        std::make_shared<Concatenation>(QStringLiteral("HR_SER_HI"), Expression(QStringLiteral("X"))));
    parts->append(
        std::make_shared<Concatenation>(QStringLiteral("HR_SER_LO"), Expression(QStringLiteral("X"))));
    const auto templ = std::make_shared<VirtualRegister>(information, SpecialDependency(), Constraints(),
                                                         Composition(parts), VisualFormatting());
    // The cast checks that deriving keeps the kind of register; a result of another kind would
    // give null and stop the test at the next assertion.
    const auto derived =
        std::dynamic_pointer_cast<VirtualRegister>(CModuleRack::DeriveModuleRegister(templ, 3));
    ASSERT_TRUE(derived);
    EXPECT_EQ(derived->GetInformation()->GetUniqueIdentifier(), QStringLiteral("VR_SERIAL_EXT_MOD_3"));
    const auto concatenations = derived->GetComposition().GetConcatenations();
    // Fatal on purpose, because at() below needs both entries to exist.
    ASSERT_EQ(concatenations->size(), 2);
    EXPECT_EQ(concatenations->at(0)->GetRegister(), QStringLiteral("HR_SER_HI_EXT_MOD_3"));
    EXPECT_EQ(concatenations->at(1)->GetRegister(), QStringLiteral("HR_SER_LO_EXT_MOD_3"));
}

TEST(CModuleRackTest, CreatingTheRegistersTakesEveryModuleStartAndLeavesUnnamedRegistersOut)
{
    const auto wide = Module(302, 100, QStringLiteral("Wide"), 2);
    const auto narrow = Module(301, 100, QStringLiteral("Narrow"));
    TModuleMap map{{CModuleMap::ModuleKey(302, 10), wide}, {CModuleMap::ModuleKey(301, 10), narrow}};
    CSlots rackSlots;
    ASSERT_EQ(rackSlots.SetSlotCount(8), CSlots::kSlotCountSet);
    // The wide module fills slots 1 and 2, so the next free slot is 3. Slot 2 is a continuation
    // and must not produce a second set of registers.
    ASSERT_EQ(CModuleRack::InsertModule(302, 10, 1, map, rackSlots, {}), CSlots::kModuleInserted);
    ASSERT_EQ(CModuleRack::InsertModule(301, 10, 3, map, rackSlots, {}), CSlots::kModuleInserted);
    // The compatible list may be empty here: the registers follow from the placed modules and the
    // map.
    const auto rack = Rack({});
    TLogLines log;
    ASSERT_EQ(CModuleRack::CreateModuleRegisters(*rack, rackSlots, map, log.Sink()), 0);
    // Slot order, and within a slot the order of the description. HR_HIDDEN is absent for both
    // modules as it has no mnemonic.
    EXPECT_EQ(Identifiers(*rack),
              QStringList({QStringLiteral("HR_ID"), QStringLiteral("HR_VALUE_EXT_MOD_1"),
                           QStringLiteral("HR_DIRECT_EXT_MOD_1"), QStringLiteral("HR_VALUE_EXT_MOD_3"),
                           QStringLiteral("HR_DIRECT_EXT_MOD_3")}));
    EXPECT_EQ(log.lines, QStringList({QStringLiteral("Found module in slot 1 - Wide"),
                                      QStringLiteral("Found module in slot 3 - Narrow")}));
    rack->GetDeviceRegisters().RemoveModuleRegisters();
}

TEST(CModuleRackTest, AModuleWhoseDescriptionIsMissingIsLoggedAndSkipped)
{
    const auto module = Module(301, 100, QStringLiteral("M"));
    TModuleMap map{{CModuleMap::ModuleKey(301, 10), module}};
    CSlots rackSlots;
    ASSERT_EQ(rackSlots.SetSlotCount(8), CSlots::kSlotCountSet);
    ASSERT_EQ(CModuleRack::InsertModule(301, 10, 1, map, rackSlots, {}), CSlots::kModuleInserted);
    // A second module shows that the first missing description does not end the loop.
    ASSERT_EQ(CModuleRack::InsertModule(301, 10, 2, map, rackSlots, {}), CSlots::kModuleInserted);
    map.clear(); // the map was rebuilt for another device since
    const auto rack = Rack({});
    TLogLines log;
    EXPECT_EQ(CModuleRack::CreateModuleRegisters(*rack, rackSlots, map, log.Sink()), 0);
    EXPECT_EQ(Identifiers(*rack), QStringList({QStringLiteral("HR_ID")}));
    // Each of the two modules logs that it was found and then that its description is missing,
    // which makes four lines; index 1 is the error for slot 1.
    ASSERT_EQ(log.lines.size(), 4);
    EXPECT_TRUE(log.lines.at(1).startsWith(QStringLiteral("ERROR module 301 version 10 in slot 1")));
}

struct TDefaultCase
{
    const char* name;
    const char* text;
    // No value means the text is not a number, which is kept apart from a valid 0.
    std::optional<int64_t> expected;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TDefaultCase& row, std::ostream* os) { *os << row.name; }

// Empty and blank texts count as 0. The 0x prefix selects hexadecimal, so 0x1F is 16 + 15 = 31,
// while "abc" without it is refused and not read as hexadecimal digits.
const TDefaultCase kDefaultCases[] = {
    {"Empty", "", 0},       {"Blank", "  ", 0},  {"Decimal", "25", 25},
    {"Negative", "-7", -7}, {"Hex", "0x1F", 31}, {"Letters", "abc", std::nullopt},
};

class DefaultValueTest : public ::testing::TestWithParam<TDefaultCase>
{
};

TEST_P(DefaultValueTest, ConvertsTheDefaultText)
{
    EXPECT_EQ(CModuleRack::DefaultValue(QString::fromLatin1(GetParam().text)), GetParam().expected);
}

// The row names become part of the test names, so they must be unique and made of letters, digits
// or underscores, without spaces.
INSTANTIATE_TEST_SUITE_P(Texts, DefaultValueTest, ::testing::ValuesIn(kDefaultCases),
                         [](const auto& row) { return std::string(row.param.name); });
