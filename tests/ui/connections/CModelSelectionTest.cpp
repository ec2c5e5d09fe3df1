// Model selection without a window: newest version per model, the search filter and the tile rows.

#include "ui/connections/CModelSelection.h"

#include <gtest/gtest.h>

#include "ConnectionsFixture.h"

using namespace ConnectionsFixture;
namespace MS = CModelSelection;

namespace {
// Identifier and firmware are the two values that decide which description is kept, so the rest
// stays at the defaults.
std::shared_ptr<Device> Version(uint16_t identifier, uint16_t firmware)
{
    TModel m;
    m.identifier = identifier;
    m.firmware = firmware;
    return Model(m);
}

struct TNewestCase
{
    const char* name;
    std::vector<std::pair<uint16_t, uint16_t>> input; // identifier, firmware
    std::vector<size_t> kept;                         // positions in the input
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TNewestCase& row, std::ostream* os) { *os << row.name; }

// In the last row identifier 5 occurs with firmware 2 and 3 at positions 1 and 2, so 2 is kept
// beside the lone entries 0 and 3. The results keep the order of the input, and on equal firmware
// the earlier entry wins.
const TNewestCase kNewestCases[] = {
    {"HighestOfThree", {{5, 10}, {5, 20}, {5, 15}}, {1}},
    {"HighestFirst", {{5, 20}, {5, 10}, {5, 15}}, {0}},
    {"EqualVersionsKeepTheFirst", {{5, 20}, {5, 20}}, {0}},
    {"OnePerIdentifier", {{3, 1}, {5, 2}, {5, 3}, {9, 1}}, {0, 2, 3}},
};

class CModelSelectionNewestTest : public ::testing::TestWithParam<TNewestCase>
{
};
} // namespace

TEST_P(CModelSelectionNewestTest, KeepsOneDescriptionPerModel)
{
    auto input = MakeSharedList<Device>();
    for (const auto& [identifier, firmware] : GetParam().input) {
        input->append(Version(identifier, firmware));
    }
    const SharedList<Device> kept = MS::KeepNewestVersions(input);
    // Stops the test on a wrong size, since the loop below indexes both lists by the expected
    // count.
    ASSERT_EQ(static_cast<size_t>(kept->size()), GetParam().kept.size());
    for (size_t i = 0; i < GetParam().kept.size(); ++i) {
        // Compares pointers: the result has to share the input's objects, so equal copies would
        // not pass.
        EXPECT_EQ(kept->at(static_cast<qsizetype>(i)).get(),
                  input->at(static_cast<qsizetype>(GetParam().kept.at(i))).get());
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogues, CModelSelectionNewestTest, ::testing::ValuesIn(kNewestCases),
                         [](const auto& row) { return std::string(row.param.name); });

namespace {
struct TSearchCase
{
    const char* name;
    const char* search;
    bool matches;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TSearchCase& row, std::ostream* os) { *os << row.name; }

// The text k 10 cont finds K10CONTROLLER because case and blanks do not count. K10X finds nothing
// although the product has that very name.
const TSearchCase kSearchCases[] = {
    {"Empty", "", true},
    {"LowerCaseWithBlanks", "k 10 cont", true},
    {"VariantFullDescription", "relay outputs full", true},
    {"VariantIdentification", "PA-2", true},
    {"RampKeyword", "ramps", true},
    {"SpanishKeyword", "mesetas", true},
    {"ProductNameIsNotSearched", "K10X", false},
    {"Unrelated", "pressure", false},
};

class CModelSelectionSearchTest : public ::testing::TestWithParam<TSearchCase>
{
};
} // namespace

TEST_P(CModelSelectionSearchTest, FiltersOnNamesVariantsAndKeywords)
{
    TModel m;
    // Product and commercial name differ so that a hit on K10X could come from the product name
    // alone.
    m.product = QStringLiteral("K10X");
    m.commercial = QStringLiteral("K10CONTROLLER");
    const auto device = Model(m);
    // The ramp rows depend on the last argument. The test further down builds an interface without
    // it, and there ramps finds nothing.
    const auto interface = Interface(m, {{"PA-2", "Relay outputs", "HR_HW", "1"}}, QStringLiteral("4"));
    EXPECT_EQ(MS::MatchesSearch(QString::fromLatin1(GetParam().search), *device, *interface),
              GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(Texts, CModelSelectionSearchTest, ::testing::ValuesIn(kSearchCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CModelSelectionTest, NoRampProgramsNoKeywords)
{
    TModel m;
    EXPECT_FALSE(MS::MatchesSearch(QStringLiteral("ramps"), *Model(m), *Interface(m)));
}

TEST(CModelSelectionTest, ANarrowAreaStartsARowBeforeTheFirstTile)
{
    // No tile fits into 200, so a new row is started before each one, the first included. Row 0
    // stays empty and the tiles land in rows 1 and 2.
    EXPECT_EQ(MS::TileRows(200, {true, true}), (std::vector<int>{1, 2}));
}

TEST(CModelSelectionTest, ThreeTilesFillARowOf650)
{
    EXPECT_EQ(MS::TileRows(650, {true, true, true, true}), (std::vector<int>{0, 0, 0, 1}));
}

TEST(CModelSelectionTest, HiddenTilesTakeNoRoom)
{
    // The hidden second tile reports the current row but uses no width, so three visible tiles
    // still share row 0 and the fourth visible one opens row 1.
    EXPECT_EQ(MS::TileRows(650, {true, false, true, true, true}), (std::vector<int>{0, 0, 0, 0, 1}));
    // A row started just before a hidden tile stays, empty.
    EXPECT_EQ(MS::TileRows(650, {true, true, true, false}), (std::vector<int>{0, 0, 0, 1}));
}

TEST(CModelSelectionTest, VariantItemsJoinIdentificationAndDescription)
{
    TModel m;
    const MS::TVariants variants =
        MS::Variants(*Interface(m, {{"PA-1", "Analog", "HR_HW", "3"}, {"PA-2", "Relay", "HR_HW", ""}}));
    EXPECT_EQ(variants.items, (QStringList{"PA-1 - Analog", "PA-2 - Relay"}));
    // Both lists go by the same index. The variant without a value keeps an empty entry; dropping
    // it would shift the values of the variants after it.
    EXPECT_EQ(variants.hardwareTypeValues, (QStringList{"3", ""}));
}

TEST(CModelSelectionTest, ExpansionModulesNeedTypeAndSize)
{
    TModel m;
    m.moduleType = QStringLiteral("3");
    m.moduleSize = QStringLiteral("2");
    EXPECT_TRUE(MS::IsExpansionModule(*Model(m)));
    // A size of 0 counts as no size, even with the module type still set.
    m.moduleSize = QStringLiteral("0");
    EXPECT_FALSE(MS::IsExpansionModule(*Model(m)));
}
