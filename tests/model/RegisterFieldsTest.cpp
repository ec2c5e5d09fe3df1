/*
 * Checks that a register block array which doesn't fit the 16-bit address range loses its numbers,
 * and that a register field returns its values in constructor order. The limit cases are rows of a
 * table, each run as its own test. An array that fits keeps quantity, base address and block size,
 * and one that doesn't has all three set to 0. Its names and template registers stay in both
 * cases.
 */
#include "model/RegisterFields.h"

#include <string>

#include <gtest/gtest.h>

namespace {
struct TBlockArrayCase
{
    const char* name;
    int32_t quantity;
    int32_t baseAddress;
    int32_t blockSize;
    // False means that the constructor is expected to replace all three numbers with 0.
    bool kept;
};

// Found by the test framework through the namespace of its argument. It makes a failure show the
// case name instead of raw bytes.
void PrintTo(const TBlockArrayCase& row, std::ostream* os) { *os << row.name; }

// The highest address allowed is 65535. In the wrapping case 65536 x 65536 is 0 in 32 bits and
// would seem to fit. The negative cases come to 10 - 20 + 10 = 0 and -10 + 100 + 10 = 100, both in
// range, so a check of the sum alone would let them through.
const TBlockArrayCase kBlockArrayCases[] = {
    {"EndsAtLastAddress", 100, 64525, 10, true},    // 10 x 100 + 64525 + 10 = 65535
    {"EndsPastLastAddress", 100, 64535, 10, false}, // 65545
    {"Small", 4, 1000, 20, true},
    {"ProductWouldWrap32Bits", 65536, 0, 65536, false},
    {"NegativeBase", 1, -20, 10, false},
    {"NegativeQuantity", -1, 100, 10, false},
};

class RegisterBlockArrayTest : public ::testing::TestWithParam<TBlockArrayCase>
{
};

TEST_P(RegisterBlockArrayTest, ZeroesNumbersBeyondTheAddressSpace)
{
    const TBlockArrayCase& row = GetParam();
    const DeviceRegisters templates;
    const CRegisterBlockArrayInformation array(QStringLiteral("HR_CH"), QStringLiteral("_S"), row.quantity,
                                               row.baseAddress, row.blockSize, templates);
    EXPECT_EQ(array.GetQuantity(), row.kept ? row.quantity : 0);
    EXPECT_EQ(array.GetBaseAddress(), row.kept ? row.baseAddress : 0);
    EXPECT_EQ(array.GetBlockSize(), row.kept ? row.blockSize : 0);
    // Names and templates are kept in every case.
    EXPECT_EQ(array.GetGenericName(), QStringLiteral("HR_CH"));
    // The same list is expected and not an equal one, so the pointers are compared.
    EXPECT_EQ(array.GetRegisters().GetRegisters(), templates.GetRegisters());
}

INSTANTIATE_TEST_SUITE_P(Limits, RegisterBlockArrayTest, ::testing::ValuesIn(kBlockArrayCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(RegisterFieldsTest, ReadBlockKeepsItsMembersInOrder)
{
    // The neighbouring numbers differ (100 and 140, 2 and 3, 4 and 16), so a swapped pair would
    // fail.
    const CRegisterField field(QStringLiteral("F1"), QStringLiteral("HR_A"), QStringLiteral("HR_Z"), 100, 140,
                               true, 2, 3, true, 4, 16, QStringLiteral("file"), QStringLiteral("HR_EN"),
                               true);
    EXPECT_EQ(field.GetUniqueIdentifier(), QStringLiteral("F1"));
    EXPECT_EQ(field.GetStartAddress(), 100);
    EXPECT_EQ(field.GetEndAddress(), 140);
    EXPECT_TRUE(field.GetCheckZeros());
    EXPECT_EQ(field.GetEncapsulated(), 2);
    EXPECT_EQ(field.GetTunel(), 3);
    EXPECT_TRUE(field.GetUseSlot());
    EXPECT_EQ(field.GetReadCommand(), 4);
    EXPECT_EQ(field.GetWriteCommand(), 16);
    EXPECT_EQ(field.GetFormat(), QStringLiteral("file"));
    EXPECT_EQ(field.GetReadBlock(), QStringLiteral("HR_EN"));
    EXPECT_TRUE(field.GetAlwaysWrite());
}
} // namespace
