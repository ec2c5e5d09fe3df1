// The tools column's decisions: faceplate kinds, module tiles and their slots, the web link.
#include "ui/pages/CListPageTools.h"

#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace {
// One row of the faceplate table: a module kind with the panel, the two display labels and the
// button it must lead to.
struct TFaceplateCase
{
    const char* name;
    int kind;
    int panel;
    // Name of the upper display's label; empty when the faceplate has no upper display.
    const char* upper;
    const char* lower;
    bool copyModule;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TFaceplateCase& row, std::ostream* os) { *os << row.name; }
// Kinds 0 to 12 use the panel of their own number. Values outside that range, here 13 and -1, fall
// back to panel 8 with its labels. Kinds 1, 6, 10 and 11 have no upper label, kind 6 has a red
// label as its lower one, and the copy button belongs to kind 9 alone.
const TFaceplateCase kFaceplateCases[] = {
    {"Kind0", 0, 0, "lbRed_0", "lbGreen_0", false},     {"Kind1", 1, 1, "", "lbGreen_1", false},
    {"Kind2", 2, 2, "lbRed_2", "lbGreen_2", false},     {"Kind3", 3, 3, "lbRed_3", "lbGreen_3", false},
    {"Kind4", 4, 4, "lbRed_4", "lbGreen_4", false},     {"Kind5", 5, 5, "lbRed_5", "lbGreen_5", false},
    {"Kind6", 6, 6, "", "lbRed_6", false},              {"Kind7", 7, 7, "lbRed_7", "lbGreen_7", false},
    {"Kind8", 8, 8, "lbRed_8", "lbGreen_8", false},     {"Kind9", 9, 9, "lbRed_9", "lbGreen_9", true},
    {"Kind10", 10, 10, "", "lbGreen_10", false},        {"Kind11", 11, 11, "", "lbGreen_11", false},
    {"Kind12", 12, 12, "lbRed_12", "lbGreen_12", false}, {"Kind13", 13, 8, "lbRed_8", "lbGreen_8", false},
    {"Negative", -1, 8, "lbRed_8", "lbGreen_8", false},
};
class CFaceplateKindTest : public ::testing::TestWithParam<TFaceplateCase> {};
} // namespace

TEST_P(CFaceplateKindTest, ChoosesThePanelAndDisplays)
{
    const TFaceplateCase& row = GetParam();
    const CListPageTools::TFaceplate faceplate = CListPageTools::ChooseFaceplate(row.kind);
    EXPECT_EQ(faceplate.panel, row.panel);
    EXPECT_EQ(faceplate.upperLabel, QString::fromLatin1(row.upper));
    EXPECT_EQ(faceplate.lowerLabel, QString::fromLatin1(row.lower));
    EXPECT_EQ(faceplate.copyModuleButton, row.copyModule);
}
INSTANTIATE_TEST_SUITE_P(Kinds, CFaceplateKindTest, ::testing::ValuesIn(kFaceplateCases),
                         [](const auto& row) { return std::string(row.param.name); });

namespace {
struct TTileCase
{
    const char* name;
    int slotCount;
    // Can exceed slotCount: three slots still get 8 tiles, and eleven get 12.
    int tileCount;
    std::vector<int> tileOfSlot; // slot index 0, 1, ... → tile
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TTileCase& row, std::ostream* os) { *os << row.name; }
// Tiles are numbered across two columns. The first half of the tiles, counted as slots, takes the
// even tiles and the rest the odd ones. With 12 tiles, slot index 5 gets tile 10, and index 6
// starts the second column at tile 1. The halves come from the tile count, not the slot count, so
// three slots all stay in the first column.
const TTileCase kTileCases[] = {
    {"EightSlots", 8, 8, {0, 2, 4, 6, 1, 3, 5, 7}},
    {"FewerSlots", 3, 8, {0, 2, 4}},
    {"SixteenSlots", 16, 16, {0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15}},
    {"OddCount", 11, 12, {0, 2, 4, 6, 8, 10, 1, 3, 5, 7, 9}},
};
class CModuleTileTest : public ::testing::TestWithParam<TTileCase> {};
} // namespace

TEST_P(CModuleTileTest, GivesEverySlotItsOwnTileAndBack)
{
    const TTileCase& row = GetParam();
    const int tiles = CListPageTools::TileCount(row.slotCount);
    EXPECT_EQ(tiles, row.tileCount);
    std::set<int> used;
    for (int slot = 0; slot < static_cast<int>(row.tileOfSlot.size()); ++slot) {
        // Uses the computed tile count, since the column split depends on it and both directions
        // must be given the same number.
        const int tile = CListPageTools::TileOfSlot(slot, tiles);
        EXPECT_EQ(tile, row.tileOfSlot[slot]) << "slot index " << slot;
        // insert reports false when the tile is already in the set, which means two slots would
        // share it.
        EXPECT_TRUE(used.insert(tile).second) << "tile " << tile << " shared";
        // Tags and slot numbers count from 1, tiles and slot indices from 0, hence both +1. For
        // eight slots, index 4 lies on tile 1, whose tag 2 leads back to slot 5.
        EXPECT_EQ(CListPageTools::SlotOfTileTag(tile + 1, tiles), slot + 1) << "tile " << tile;
    }
}
INSTANTIATE_TEST_SUITE_P(Racks, CModuleTileTest, ::testing::ValuesIn(kTileCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CListPageToolsTest, TileTagsOfEightSlotsGiveTheDocumentedSlots)
{
    // Odd tags walk down the first column, slots 1 to 4, and even tags down the second, slots 5 to
    // 8.
    const int expected[] = {1, 5, 2, 6, 3, 7, 4, 8};
    for (int tag = 1; tag <= 8; ++tag) {
        EXPECT_EQ(CListPageTools::SlotOfTileTag(tag, 8), expected[tag - 1]) << tag;
    }
    // Tags outside 1 to 8 give 0, which is free to mean "none" because slots count from 1.
    // TileOfSlot has to use -1 instead, as tile 0 exists.
    EXPECT_EQ(CListPageTools::SlotOfTileTag(0, 8), 0);
    EXPECT_EQ(CListPageTools::SlotOfTileTag(9, 8), 0);
    EXPECT_EQ(CListPageTools::TileOfSlot(8, 8), -1);
}

TEST(CListPageToolsTest, AContinuationGoesToTheModulesFirstSlot)
{
    // Slot 5 begins a module three slots wide; slot 2 one two slots wide.
    const QList<bool> continuation = {false, false, true, false, false, true, true, false};
    // The list is indexed from 0 and slots from 1. Slot 7 is index 6, a continuation, so is slot
    // 6; slot 5 at index 4 is not, and the search ends there.
    EXPECT_EQ(CListPageTools::FirstSlotOfModule(continuation, 7), 5);
    EXPECT_EQ(CListPageTools::FirstSlotOfModule(continuation, 6), 5);
    EXPECT_EQ(CListPageTools::FirstSlotOfModule(continuation, 3), 2);
    // A slot that begins a module is returned unchanged, whether the module is several slots wide,
    // as at slot 5, or one, as at slot 1.
    EXPECT_EQ(CListPageTools::FirstSlotOfModule(continuation, 5), 5);
    EXPECT_EQ(CListPageTools::FirstSlotOfModule(continuation, 1), 1);
}

namespace {
struct TLinkCase
{
    const char* name;
    const char* caption;
    const char* url; // empty: nothing opens
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TLinkCase& row, std::ostream* os) { *os << row.name; }
const TLinkCase kLinkCases[] = {
    {"AddressAndPath", "192.168.4.1/upgrade", "http://192.168.4.1/upgrade"},
    {"HostOnly", "device.local", "http://device.local"},
    {"HostPortPath", "gateway:8080/setup/wifi", "http://gateway:8080/setup/wifi"},
    {"FormDefault", "0.0.0.0/upgrade", "http://0.0.0.0/upgrade"},
    {"Empty", "", ""},
    {"OtherScheme", "file:///etc/passwd", ""},
    {"SchemeInside", "http://evil.example", ""},
    {"UserInfo", "user@host/x", ""},
    {"Query", "host/x?y=1", ""},
    {"Fragment", "host/x#y", ""},
    {"Blank", "host /x", ""},
    {"PortTooHigh", "host:70000", ""},
    {"PortZero", "host:0", ""},
    {"Backslash", "host\\x", ""},
    {"LeadingHyphen", "-host", ""},
};
class CWebLinkTest : public ::testing::TestWithParam<TLinkCase> {};
} // namespace

TEST_P(CWebLinkTest, OpensOnlyAnHttpAddressOfHostPortAndPath)
{
    const TLinkCase& row = GetParam();
    const std::optional<QUrl> url = CListPageTools::DeviceWebLink(QString::fromLatin1(row.caption));
    // A refused caption gives no URL and is compared as an empty string, matching the empty url in
    // the table.
    EXPECT_EQ(url ? url->toString() : QString(), QString::fromLatin1(row.url));
}
INSTANTIATE_TEST_SUITE_P(Links, CWebLinkTest, ::testing::ValuesIn(kLinkCases),
                         [](const auto& row) { return std::string(row.param.name); });
