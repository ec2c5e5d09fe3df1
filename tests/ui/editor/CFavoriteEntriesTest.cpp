// Favourite entries, the Module text and the module matching, decided without a window.
#include "ui/editor/CFavoriteEntries.h"

#include <map>

#include <gtest/gtest.h>

namespace {
struct TModuleTextCase
{
    const char* name;
    const char* text;
    // Pairs of module id and slot, in the order of the text.
    std::vector<std::pair<int, int>> positions;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TModuleTextCase& row, std::ostream* os) { *os << row.name; }

// An item counts only once its comma has been read, so "20(3)" at the end of the text is dropped.
// An empty text still gives one position, module 0 in slot 0, which stands for "stored without
// modules".
const TModuleTextCase kModuleTextCases[] = {
    {"TwoModules", "12(1),20(3),", {{12, 1}, {20, 3}}},
    {"LastItemWithoutCommaIsLeftOut", "12(1),20(3)", {{12, 1}}},
    {"SlotTwelveIsReadWhole", "7(12),", {{7, 12}}},
    {"Empty", "", {{0, 0}}},
};

class ModuleTextTest : public ::testing::TestWithParam<TModuleTextCase>
{
};

TEST_P(ModuleTextTest, ParsesOnePositionPerFinishedItem)
{
    const auto positions = CFavoriteEntries::ParseModuleText(QString::fromLatin1(GetParam().text), "Tanks");
    // Fatal, because the loop below indexes both lists with the same counter.
    ASSERT_EQ(positions.size(), GetParam().positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        EXPECT_EQ(positions[i].moduleId, GetParam().positions[i].first);
        EXPECT_EQ(positions[i].slot, GetParam().positions[i].second);
        EXPECT_EQ(positions[i].favoriteName, QStringLiteral("Tanks"));
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ModuleTextTest, ::testing::ValuesIn(kModuleTextCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Candidates: two registers share the mnemonic SP; module copies of IN in slots 2 and 12.
const std::map<QString, std::pair<QString, QString>> kRegisters = {
    {"HR_SP1", {"SP", "Set point"}},      {"HR_SP2", {"SP", "Second set point"}}, {"HR_IN", {"IN", "Input"}},
    {"HR_IN_EXT_MOD_2", {"IN", "Input"}}, {"HR_IN_EXT_MOD_12", {"IN", "Input"}},
};

// at() throws for an id that is not in the map, so a mistyped candidate fails loudly and does not
// match on an empty text.
QString MnemonicOf(const QString& id) { return kRegisters.at(id).first; }
QString EntryOf(const QString& id)
{
    return CFavoriteEntries::EntryText(kRegisters.at(id).first, kRegisters.at(id).second, id);
}

struct TMatchCase
{
    const char* name;
    const char* entry;
    const char* expected; // empty: no match
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TMatchCase& row, std::ostream* os) { *os << row.name; }

// The whole entry is compared first, and the mnemonic alone decides only if no entry fits: "(SP)
// Renamed in another language" falls back to HR_SP1, the first candidate with SP. An empty
// mnemonic matches nothing.
const TMatchCase kMatchCases[] = {
    {"WholeEntryPicksTheSecondOfARepeatedMnemonic", "(SP) Second set point", "HR_SP2"},
    {"MnemonicAloneWhenNoEntryMatches", "(SP) Renamed in another language", "HR_SP1"},
    {"ModuleEntryPicksItsSlotOverTheDeviceRegister", "(IN) Input (Slot 2)", "HR_IN_EXT_MOD_2"},
    {"SlotTwelveIsNotSlotOne", "(IN) Input (Slot 12)", "HR_IN_EXT_MOD_12"},
    {"DeviceEntryPicksTheDeviceRegister", "(IN) Input", "HR_IN"},
    {"UnknownMnemonic", "(XX) Nothing", ""},
    {"EmptyMnemonic", "() Nothing", ""},
};

class MatchEntryTest : public ::testing::TestWithParam<TMatchCase>
{
};

TEST_P(MatchEntryTest, NamesTheRegisterOfTheEntry)
{
    // The order is deliberate input: HR_SP1 stands before HR_SP2, HR_IN before its module copies
    // and slot 12 before slot 2, so a search that takes the first register with the right mnemonic
    // fails several rows.
    const QStringList candidates = {"HR_SP1", "HR_IN", "HR_SP2", "HR_IN_EXT_MOD_12", "HR_IN_EXT_MOD_2"};
    const int match =
        CFavoriteEntries::MatchEntry(QString::fromUtf8(GetParam().entry), candidates, MnemonicOf, EntryOf);
    // A negative index means no match. The null string made for it equals the empty text in the
    // table, as QString compares both as equal.
    EXPECT_EQ(match < 0 ? QString() : candidates.at(match), QString::fromLatin1(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Entries, MatchEntryTest, ::testing::ValuesIn(kMatchCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CFavoriteEntriesTest, EntryTextsOfTheListAndTheTrees)
{
    // The slot is taken from the end of the register id, so the entry for a module's register
    // differs from the device's own register with the same mnemonic.
    EXPECT_EQ(CFavoriteEntries::EntryText("IN", "Input", "HR_IN_EXT_MOD_3"),
              QStringLiteral("(IN) Input (Slot 3)"));
    EXPECT_EQ(CFavoriteEntries::EntryText("SP", "Set point", "HR_SP"), QStringLiteral("(SP) Set point"));
    // In the tree the slot comes from the caption of the parent node. A caption that names no
    // module, such as "Control", leaves the entry unchanged, so both ways yield the same text for
    // the same register.
    EXPECT_EQ(CFavoriteEntries::TreeNodeEntry("(IN) Input", CFavoriteEntries::ModuleNodeCaption("KM4AI", 12)),
              QStringLiteral("(IN) Input (Slot 12)"));
    EXPECT_EQ(CFavoriteEntries::TreeNodeEntry("(SP) Set point", "Control"), QStringLiteral("(SP) Set point"));
    EXPECT_EQ(CFavoriteEntries::SlotOfIdentifier("HR_IN_EXT_MOD_12"), 12);
    EXPECT_EQ(CFavoriteEntries::SlotOfIdentifier("HR_IN"), -1);
}

// Takes the name first, the reverse of ParseModuleText, so the lists below read as name and stored
// modules.
std::vector<Modules_Position> Stored(const QString& name, const QString& moduleText)
{
    return CFavoriteEntries::ParseModuleText(moduleText, name);
}

TEST(CFavoriteEntriesTest, UnmatchedFavouriteMovesBehindTheMatchingOnes)
{
    const auto layout = CFavoriteEntries::LayoutOf({{12, 1}, {20, 3}});
    const auto match = CFavoriteEntries::MatchFavorites(
        {Stored("A", "12(1),20(3),"), Stored("B", "12(1),20(4),"), Stored("C", "12(1),20(3),")}, layout);
    // Indexes into the favourites passed in: A and C match and keep their order, B has module 20
    // in slot 4 instead of 3 and goes last.
    EXPECT_EQ(match.order, (std::vector<int>{0, 2, 1}));
    // Follows the new order and not the input: the false belongs to B, now in third place. Read
    // with the input's indexes it would blame C.
    EXPECT_EQ(match.matched, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(match.unmatchedNames, QStringList{"B"});
}

TEST(CFavoriteEntriesTest, WithoutModulesAFavouriteStoredWithoutModulesMatches)
{
    // An empty layout is comparable with the single 0/0 position of an empty Module text, which is
    // why A matches here and B does not.
    const auto layout = CFavoriteEntries::LayoutOf({});
    const auto match = CFavoriteEntries::MatchFavorites({Stored("A", ""), Stored("B", "12(1),")}, layout);
    EXPECT_EQ(match.order, (std::vector<int>{0, 1}));
    EXPECT_EQ(match.matched, (std::vector<bool>{true, false}));
}

TEST(CFavoriteEntriesTest, UnstoredFavouriteKeepsItsPlaceWhenModulesArePlugged)
{
    const auto layout = CFavoriteEntries::LayoutOf({{12, 1}});
    const auto match = CFavoriteEntries::MatchFavorites(
        {
            Stored("A", "20(1),"),
            {},
        },
        layout);
    // A favourite without any position counts as matching, yet A, which does not match, is not
    // moved behind it. Matching favourites are therefore not always in front, and callers have to
    // look at the matched flags.
    EXPECT_EQ(match.order, (std::vector<int>{0, 1}));
    EXPECT_EQ(match.matched, (std::vector<bool>{false, true}));
}
} // namespace
