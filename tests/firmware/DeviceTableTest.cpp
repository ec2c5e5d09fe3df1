/*
 * Checks the lookups of the device table: from a text to a device id, from a bootloader id and a
 * product name to a device id, and from a device id back to its name. Two lists of cases feed the
 * parameterised tests, and their labels become test names, so they must be unique and free of
 * blanks and punctuation. The remaining tests walk the rows themselves, so a new row is covered
 * without a new case, though the expected row count must follow.
 */
#include "firmware/DeviceTable.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {
struct TNameCase
{
    const char* name;
    const char* text;
    uint16_t deviceId;
};

void PrintTo(const TNameCase& row, std::ostream* os) { *os << row.name; }

// The longest row name contained in the text wins, and the earlier row wins between equal lengths:
// "Q7310 Q6220" holds two names of five characters and gives 69, the id of Q7310.
const TNameCase kNameCases[] = {
    {"ExactName", "Quendal-BLE", 512},
    {"LongerNameNotMappedOntoShorter", "Q7120HC", 18},
    {"LongerNameOfALaterRow", "OstaveBox-LTE", 609},
    {"EqualLengthsTakeTheEarlierRow", "Q7310 Q6220", 69},
    {"ShorterNameStillFound", "Q7120", 1},
    {"NameFollowedByWords", "Q6220X2 Rev B panel", 86},
    {"NameInsideText", "Device Q6220T (COM3)", 72},
    {"SuffixedModelBeatsPrefix", "Q40M12-AR", 97},
    {"PlainModel", "Q40M12", 96},
    {"CaseMatters", "quendal-ble", 0},
    {"NoRowName", "Thermometer", 0},
    {"EmptyText", "", 0},
    {"NameWithBlank", "Ormand Walvin Lite", 256},
    {"NameWithPlus", "HumvarAir+", 624},
};

class DeviceTableNameTest : public ::testing::TestWithParam<TNameCase>
{
};

TEST_P(DeviceTableNameTest, FindsDeviceIdByName)
{
    EXPECT_EQ(DeviceTable::FindIdByName(QByteArray(GetParam().text)), GetParam().deviceId);
}

INSTANTIATE_TEST_SUITE_P(Names, DeviceTableNameTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct TBootCase
{
    const char* name;
    uint16_t bootloaderId;
    const char* hint;
    uint16_t deviceId;
};

void PrintTo(const TBootCase& row, std::ostream* os) { *os << row.name; }

// Several models can share a bootloader id. The first row answers unless the hint equals a row
// name exactly: 128 gives 544, with "Ostave" 560, and with "Ostave X" 544 again.
const TBootCase kBootCases[] = {
    {"FixedPairOldQ7310", 4, "", 69},
    {"FixedPairNewQ7310", 9, "", 69},
    {"FixedPairQ8100", 39, "", 2},
    {"FixedPairQ6110", 17, "", 65},
    {"FixedPairQ6220i", 52, "", 68},
    {"TableHarlanLab", 54, "", 74},
    {"TableQuendalBle", 80, "", 512},
    {"TableMarloxConnect", 0x190, "", 768},
    {"SharedIdFirstRow", 128, "", 544},
    {"SharedIdExactHint", 128, "Ostave", 560},
    {"SharedIdUnknownHint", 128, "Ostave X", 544},
    {"SharedQ40M12FirstRow", 512, "", 97},
    {"SharedQ40M12Hint", 512, "Q40M12", 96},
    {"SharedQ7120Hint", 19, "Q7120HC", 18},
    {"Unknown", 999, "", 0},
    {"Zero", 0, "", 0},
};

class DeviceTableBootTest : public ::testing::TestWithParam<TBootCase>
{
};

TEST_P(DeviceTableBootTest, FindsDeviceIdByBootloaderId)
{
    EXPECT_EQ(DeviceTable::FindIdByBootloaderId(GetParam().bootloaderId, QByteArray(GetParam().hint)),
              GetParam().deviceId);
}

INSTANTIATE_TEST_SUITE_P(BootloaderIds, DeviceTableBootTest, ::testing::ValuesIn(kBootCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(DeviceTableTest, EveryRowNameFindsItsOwnRow)
{
    for (const DeviceTableRow& row : DeviceTable::Rows()) {
        // Fails when two rows have the same name, or when a name contained in another one is
        // preferred to it.
        EXPECT_EQ(DeviceTable::FindIdByName(QByteArray(row.name)), row.deviceId) << row.name;
        EXPECT_STREQ(DeviceTable::GetName(row.deviceId), row.name);
    }
}

TEST(DeviceTableTest, HasFiftyThreeRowsWithUniqueDeviceIds)
{
    std::set<uint16_t> ids;
    for (const DeviceTableRow& row : DeviceTable::Rows()) {
        ids.insert(row.deviceId);
    }
    EXPECT_EQ(DeviceTable::Rows().size(), 53u);
    EXPECT_EQ(ids.size(), 53u);
    EXPECT_STREQ(DeviceTable::Rows().front().name, "Dovrak-USB-S");
    EXPECT_STREQ(DeviceTable::Rows().back().name, "Ethernet Pro");
}

TEST(DeviceTableTest, UnknownIdHasNoName)
{
    // Null here, whereas BremitCore::GetDeviceName turns an unknown id into an empty string.
    EXPECT_EQ(DeviceTable::GetName(592), nullptr); // a logger class without a row
    EXPECT_EQ(DeviceTable::GetName(0), nullptr);
}

TEST(DeviceTableTest, EmptyTextsContainNothing)
{
    EXPECT_FALSE(DeviceTable::Contains("", "Q"));
    // Differs from the usual substring search, where an empty text is found everywhere.
    EXPECT_FALSE(DeviceTable::Contains("Q", ""));
    EXPECT_TRUE(DeviceTable::Contains("aQ7120b", "Q7120"));
}
} // namespace
