// The first generation's device table: its rows, the lookups that depend on the firmware version, and a
// start address that depends on the device alone.

#include "firmware/gen1/DeviceTableGen1.h"

#include <string>

#include <gtest/gtest.h>

namespace {
TEST(DeviceTableGen1Test, HoldsTheSharedRowsWithTwoNamesOfItsOwnAndThreeMoreRows)
{
    const auto rows = DeviceTableGen1::Rows();
    ASSERT_EQ(rows.size(), 47u);
    EXPECT_STREQ(rows[15].name, "Q6110 ");
    EXPECT_STREQ(rows[40].name, "Q6110-HLX");
    EXPECT_STREQ(rows[43].name, "Quendal-USB");
    EXPECT_STREQ(rows[46].name, "Q530");
    EXPECT_EQ(DeviceTableGen1::GetName(77), nullptr); // newer firmware of a row, but no row of its own
}

struct TNameCase
{
    const char* name;
    const char* text;
    uint16_t version;
    uint16_t deviceId;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TNameCase& row, std::ostream* os) { *os << row.name; }

const TNameCase kNameCases[] = {
    {"FurtherWordsAfterAName", "Q6220X2 with extras", 0, 86},
    {"NoName", "Nothing known", 0, 0},
    {"LongerNameOverEarlierShorterRow", "Q7120HC", 0, 18},
    {"EqualLengthsTakeTheEarlierRow", "Q7310 Q6220", 0, 69},
    {"HlxFromVersion200", "Q6110-HLX", 200, 77},
    {"HlxBeforeVersion200", "Q6110-HLX", 199, 74},
    {"Q6110FromVersion200", "Q6110 ", 200, 78},
    {"Q6110BeforeVersion200", "Q6110 ", 0, 65},
    {"RowOfItsOwn", "Q540", 0, 1024},
};

class DeviceTableGen1NameTest : public ::testing::TestWithParam<TNameCase>
{
};

TEST_P(DeviceTableGen1NameTest, FindsTheDeviceIdOfAName)
{
    EXPECT_EQ(DeviceTableGen1::FindIdByName(GetParam().text, GetParam().version), GetParam().deviceId);
}

INSTANTIATE_TEST_SUITE_P(Names, DeviceTableGen1NameTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct TIdCase
{
    const char* name;
    uint16_t deviceId;
    uint16_t version;
    uint16_t bootloaderId;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TIdCase& row, std::ostream* os) { *os << row.name; }

const TIdCase kIdCases[] = {
    {"Dovrak107", 144, 107, 69},   {"Dovrak106", 144, 106, 64},   {"Dovrak108", 144, 108, 71},
    {"Q540At215", 1024, 215, 548}, {"Q540At310", 1024, 310, 547}, {"MarloxVaNew", 112, 101, 21},
    {"MarloxVaOld", 112, 100, 3},  {"Hlx200", 77, 0, 1025},       {"Logger", 544, 0, 128},
    {"Unknown", 9999, 0, 0},
};

class DeviceTableGen1IdTest : public ::testing::TestWithParam<TIdCase>
{
};

TEST_P(DeviceTableGen1IdTest, ExpectsTheBootloaderOfTheFirmwareVersion)
{
    EXPECT_EQ(DeviceTableGen1::GetBootloaderId(GetParam().deviceId, GetParam().version),
              GetParam().bootloaderId);
}

INSTANTIATE_TEST_SUITE_P(Ids, DeviceTableGen1IdTest, ::testing::ValuesIn(kIdCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(DeviceTableGen1Test, FindsTheDeviceOfABootloaderIdThroughTheFixedPairsFirst)
{
    EXPECT_EQ(DeviceTableGen1::FindIdByBootloaderId(39), 2);
    EXPECT_EQ(DeviceTableGen1::FindIdByBootloaderId(54), 74);
    EXPECT_EQ(DeviceTableGen1::FindIdByBootloaderId(72), 145);
    EXPECT_EQ(DeviceTableGen1::FindIdByBootloaderId(547), 1024);
    EXPECT_EQ(DeviceTableGen1::FindIdByBootloaderId(1025), 77);
    EXPECT_EQ(DeviceTableGen1::FindIdByBootloaderId(128), 544);
    EXPECT_EQ(DeviceTableGen1::FindIdByBootloaderId(9999), 0);
}

TEST(DeviceTableGen1Test, StartAddressDependsOnTheDeviceNotOnEarlierLookups)
{
    // Looking up a newer USB bootloader leaves every other device's layout as it is.
    for (const uint16_t bootloaderId : {69, 71, 72, 73}) {
        static_cast<void>(DeviceTableGen1::FindIdByBootloaderId(bootloaderId));
    }
    EXPECT_EQ(DeviceTableGen1::GetStartAddress(1, 0), 0x1C00u);
    EXPECT_EQ(DeviceTableGen1::GetStartAddress(144, 100), 0x2000u);
    // The devices of those bootloaders start at 0x8000.
    EXPECT_EQ(DeviceTableGen1::GetStartAddress(145, 201), DeviceTableGen1::kNewUsbStartAddress);
    EXPECT_EQ(DeviceTableGen1::GetStartAddress(145, 200), 0x2000u);
    EXPECT_EQ(DeviceTableGen1::GetStartAddress(150, 0), DeviceTableGen1::kNewUsbStartAddress);
    EXPECT_EQ(DeviceTableGen1::GetStartAddress(77, 0), 0x5000u);
    EXPECT_EQ(DeviceTableGen1::GetAddressUnit(78), 1);
    EXPECT_EQ(DeviceTableGen1::GetBlockSize(78), 48);
    EXPECT_EQ(DeviceTableGen1::GetModbusAddress(100), 246);
}
} // namespace
