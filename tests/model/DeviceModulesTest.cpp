/*
 * Checks small value types for module racks, channel types and module lists. Bad dimensions give 0
 * slots and a bad channel index gives -1, so callers test the result instead of catching errors.
 */
#include "model/DeviceModules.h"

#include <string>

#include <gtest/gtest.h>

namespace {
struct TRackCase
{
    const char* name;
    uint32_t rows;
    uint32_t columns;
    uint32_t slotCount;
};

void PrintTo(const TRackCase& row, std::ostream* os) { *os << row.name; }

// Four rows and two columns are the limits, 8 slots in all. One more of either gives 0 and is not
// cut back to the limit. The huge row count would be -1 if read as signed and slip under the
// limit.
const TRackCase kRackCases[] = {
    {"Largest", 4, 2, 8},
    {"TooManyRows", 5, 2, 0},
    {"TooManyColumns", 4, 3, 0},
    {"Single", 1, 1, 1},
    {"HugeRowsCountAsAbove", 0xFFFFFFFFu, 2, 0},
    {"Empty", 0, 0, 0},
};

class RackDimensionsTest : public ::testing::TestWithParam<TRackCase>
{
};

TEST_P(RackDimensionsTest, LimitsRowsAndColumnsIndependently)
{
    EXPECT_EQ(RackDimensions(GetParam().rows, GetParam().columns).GetSlotCount(), GetParam().slotCount);
}

INSTANTIATE_TEST_SUITE_P(Racks, RackDimensionsTest, ::testing::ValuesIn(kRackCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct TChannelTypeCase
{
    const char* name;
    int32_t index;
    int32_t expected;
};

void PrintTo(const TChannelTypeCase& row, std::ostream* os) { *os << row.name; }

const TChannelTypeCase kChannelTypeCases[] = {
    {"Number", 0, 3}, {"NotANumber", 1, -1}, {"AtCount", 2, -1}, {"Negative", -1, -1}, {"FarOut", 1000, -1},
};

class ModuleChannelsTest : public ::testing::TestWithParam<TChannelTypeCase>
{
};

TEST_P(ModuleChannelsTest, GivesChannelTypeOrMinusOne)
{
    auto types = MakeSharedStringList();
    *types << QStringLiteral("3") << QStringLiteral("x");
    EXPECT_EQ(ModuleChannels(2, types).GetChannelType(GetParam().index), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Indexes, ModuleChannelsTest, ::testing::ValuesIn(kChannelTypeCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ModuleChannelsTest, CountAboveTheListNeverReadsPastIt)
{
    auto types = MakeSharedStringList();
    types->append(QStringLiteral("7"));
    // The count says 3 but the list has one text, so index 2 passes the count and must still be
    // stopped by the list's size.
    const ModuleChannels channels(3, types);
    EXPECT_EQ(channels.GetChannelType(0), 7);
    EXPECT_EQ(channels.GetChannelType(2), -1);
    EXPECT_EQ(ModuleChannels().GetChannelType(0), -1);
}

TEST(DeviceModulesTest, DefaultsHoldNewEmptyLists)
{
    EXPECT_TRUE(CompatibleModules().GetModules()->isEmpty());
    EXPECT_TRUE(LocalModulesList().GetModules()->isEmpty());
    // Each default object makes its own list, so adding through one does not change another.
    EXPECT_NE(LocalModulesList().GetModules(), LocalModulesList().GetModules());
    EXPECT_EQ(ModuleChannels().GetCount(), 0);
}
} // namespace
