#include "model/readers/V7BlockArrays.h"

#include <gtest/gtest.h>

#include "ReaderTestHelpers.h"
#include "model/readers/V7ReadingContext.h"

using namespace ReaderTest; // NOLINT(google-build-using-namespace): the helpers of these tests

namespace {
struct TExpandCase
{
    const char* name;
    bool active;
    const char* suffix;
    uint32_t number;
    const char* text;
    const char* expected;
};

const TExpandCase kExpandCases[] = {
    {"Off", false, "_CH", 2, "HR_X_TYPE", "HR_X_TYPE"},
    {"Suffix", true, "_CH", 2, "HR_X_TYPE", "HR_CH2_TYPE"},
    {"NumberOnly", true, "_CH", 2, "VR_N_BLOCK_SP", "VR_2_SP"},
    {"EveryOccurrence", true, "_CH", 2, "HR_A_X + HR_B_X", "HR_A_CH2 + HR_B_CH2"},
    {"RestKeptInFull", true, "_M", 12, "HR_A_X*2+HR_B_X", "HR_A_M12*2+HR_B_M12"},
    {"EmptySuffix", true, "", 3, "HR_SP_X", "HR_SP3"},
    {"Both", true, "_P", 4, "HR_X_N_BLOCK", "HR_P4_4"},
    {"SuffixHoldingMarkExpandsOnce", true, "_X", 1, "HR_L_X", "HR_L_X1"},
    {"EmptyText", true, "_CH", 1, "", ""},
};

class ExpandBlockNameTest : public ::testing::TestWithParam<TExpandCase>
{
};

TEST_P(ExpandBlockNameTest, Expands)
{
    V7ReadingContext ctx;
    ctx.Block.Active = GetParam().active;
    ctx.Block.Suffix = QString::fromLatin1(GetParam().suffix);
    ctx.Block.Number = GetParam().number;
    EXPECT_EQ(ctx.ExpandBlockName(QString::fromLatin1(GetParam().text)),
              QString::fromLatin1(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Texts, ExpandBlockNameTest, ::testing::ValuesIn(kExpandCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct TFitCase
{
    const char* name;
    int32_t quantity;
    int32_t base;
    int32_t size;
    bool fits;
};

const TFitCase kFitCases[] = {
    {"EndsOnLastAddress", 100, 64525, 10, true}, {"PassesLastAddress", 100, 64535, 10, false},
    {"WouldWrap", 2, 65530, 10, false},          {"NoBlocks", 0, 0, 1, true},
    {"NegativeQuantity", -1, 0, 1, false},
};

class BlockArrayFitsTest : public ::testing::TestWithParam<TFitCase>
{
};

TEST_P(BlockArrayFitsTest, AgreesWithTheRecordLimit)
{
    const TFitCase& row = GetParam();
    EXPECT_EQ(DeviceDescriptionV7Parser::BlockArrayFits(row.quantity, row.base, row.size), row.fits);
    const CRegisterBlockArrayInformation record(QString(), QString(), row.quantity, row.base, row.size,
                                                DeviceRegisters());
    EXPECT_EQ(record.GetQuantity() == row.quantity && record.GetBlockSize() == row.size, row.fits);
}

INSTANTIATE_TEST_SUITE_P(Numbers, BlockArrayFitsTest, ::testing::ValuesIn(kFitCases),
                         [](const auto& row) { return std::string(row.param.name); });

class BlockArraysTest : public TDescriptionTest
{
protected:
    BlockArraysTest()
        : TDescriptionTest("block-arrays.kdd")
    {
    }
};

TEST_F(BlockArraysTest, CopiesFollowTheDirectRegistersInOrder)
{
    EXPECT_EQ(RegisterIds(m_device),
              QStringList({"HR_DIRECT", "HR_PG", "HR_M2", "HR_ID_EXT_MOD_1", "HR_ID_EXT_MOD_2",
                           "HR_CH0_TYPE_EXT_MOD_1", "HR_CH0_TYPE_EXT_MOD_2", "HR_T1_M1", "HR_T1_M2",
                           "HR_T1_M3", "HR_T2_M1", "HR_T2_M2", "HR_T2_M3", "HR_L_X1", "VR_DIRECT",
                           "VR_SUM_EXT_MOD_1", "VR_SUM_EXT_MOD_2"}));
}

TEST_F(BlockArraysTest, AddressesShiftPerBlock)
{
    EXPECT_EQ(Get("HR_ID_EXT_MOD_1")->GetInformation()->GetAddress(), 1004);
    EXPECT_EQ(Get("HR_ID_EXT_MOD_2")->GetInformation()->GetAddress(), 1104);
    EXPECT_EQ(Get("HR_CH0_TYPE_EXT_MOD_2")->GetInformation()->GetAddress(), 1110);
    EXPECT_EQ(Get("HR_T2_M3")->GetInformation()->GetAddress(), 2041);
    EXPECT_TRUE(Get("HR_T2_M3")->GetInformation()->IsPhysical());
    EXPECT_FALSE(Get("VR_SUM_EXT_MOD_1")->GetInformation()->IsPhysical());
}

TEST_F(BlockArraysTest, NamesInsideCopiesAreExpanded)
{
    const Access access = Get("HR_T1_M2")->GetConstraints().GetAccess();
    EXPECT_EQ(Printed(access.GetWritable()), "HR_A_M2*2+HR_B_M2");
    EXPECT_EQ(Printed(access.GetDisplayable()), "VR_2_SP");
    EXPECT_EQ(Get("HR_T1_M3")->GetSpecialDependency().GetBaseRegister(), "HR_PG3");
    EXPECT_EQ(Get("HR_T2_M2")->GetSpecialDependency().GetBaseRegister(), "HR_M2");
    EXPECT_EQ(Printed(Get("HR_L_X1")->GetConstraints().GetAccess().GetWritable()), "HR_L_X1");

    const auto sum = std::dynamic_pointer_cast<VirtualRegister>(Get("VR_SUM_EXT_MOD_2"));
    ASSERT_TRUE(sum);
    ASSERT_EQ(sum->GetComposition().GetConcatenations()->size(), 1);
    EXPECT_EQ(sum->GetComposition().GetConcatenations()->at(0)->GetRegister(), "HR_SP_EXT_MOD_2");
}

TEST_F(BlockArraysTest, ExternalModuleSelectorIsNumberedOnlyInsideItsCopies)
{
    const auto selectorOf = [](const std::shared_ptr<CRegister>& reg) {
        const auto conditional =
            std::dynamic_pointer_cast<SwitchConditional>(reg->GetConstraints().GetAccess().GetDisplayable());
        return conditional ? conditional->GetSelector().GetText() : QStringLiteral("<none>");
    };
    EXPECT_EQ(selectorOf(Get("HR_CH0_TYPE_EXT_MOD_2")), "HR_CH0_TYPE_EXT_MOD_2");
    // The template kept in the device's block-array list was read outside the external-module copies.
    const auto arrays = m_device.GetRegisterBlockArrays().GetBlockArrays();
    ASSERT_EQ(arrays->size(), 5);
    const auto templates = arrays->at(0)->GetRegisters().GetRegisters();
    ASSERT_EQ(templates->size(), 2);
    EXPECT_EQ(selectorOf(templates->at(1)), "HR_CH0_TYPE");
}

TEST_F(BlockArraysTest, ArrayPastTheLastAddressIsRefusedAndTheFileKept)
{
    for (const QString& id : RegisterIds(m_device)) {
        EXPECT_FALSE(id.startsWith("HR_WRAP")) << id.toStdString();
        EXPECT_FALSE(id.startsWith("HR_NONE")) << id.toStdString();
    }
    ASSERT_EQ(m_warnings.size(), 1);
    EXPECT_TRUE(m_warnings.at(0).contains("RegisterBlockArrays/Array[4]"));
    const auto arrays = m_device.GetRegisterBlockArrays().GetBlockArrays();
    EXPECT_EQ(arrays->at(3)->GetQuantity(), 0);
    EXPECT_EQ(arrays->at(4)->GetQuantity(), 0);
    EXPECT_EQ(arrays->at(1)->GetQuantity(), 3);
    EXPECT_EQ(arrays->at(1)->GetSuffix(), "_M");
}
} // namespace
