// Monitoring reads of coils and discrete inputs into the value cache, on every medium.

#include <QtCore/QSet>

#include <gtest/gtest.h>

#include "OperationsFixture.h"

namespace CC = CCommunicationController;
using namespace CommTest;

namespace {
// Pairs a slot and channel with the exact name expected for them, written out in full so that the
// table does not rebuild names by the same rule it checks.
struct TNameCase
{
    const char* name;
    int slotNumber;
    int channel;
    const char* expected;
};

// GoogleTest finds this overload through the row's namespace and prints the row's name on a
// failure; without it the struct would be shown as raw bytes.
void PrintTo(const TNameCase& row, std::ostream* os) { *os << row.name; }

// The rows sit on both sides of the step from one digit to two. Slot and channel are plain
// decimals without padding, so slot 12 with channel 9 gives COIL_12_9.
const TNameCase kNameCases[] = {
    {"OwnFirst", 0, 0, "COIL_0_0"},
    {"OwnThird", 0, 2, "COIL_0_2"},
    {"Slot1", 1, 0, "COIL_1_0"},
    {"Slot1Channel9", 1, 9, "COIL_1_9"},
    {"Slot1Channel10", 1, 10, "COIL_1_10"},
    {"Slot9Channel9", 9, 9, "COIL_9_9"},
    {"Slot10", 10, 0, "COIL_10_0"},
    {"Slot10Channel10", 10, 10, "COIL_10_10"},
    {"Slot12Channel9", 12, 9, "COIL_12_9"},
    {"Slot12Channel10", 12, 10, "COIL_12_10"},
};

class BitNameTest : public ::testing::TestWithParam<TNameCase>
{
};

TEST_P(BitNameTest, NamesEachBitBySlotAndChannel)
{
    EXPECT_EQ(CC::BitRegisterName(QStringLiteral("COIL_"), GetParam().slotNumber, GetParam().channel),
              QString::fromLatin1(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Names, BitNameTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(BitNameUniquenessTest, EverySlotAndChannelHasANameOfItsOwn)
{
    // A tenth channel once landed on the next slot's first channel.
    QSet<QString> names;
    // The set drops duplicates, so two pairs sharing a name would leave fewer than 13 * 13 = 169
    // entries.
    for (int slot = 0; slot <= 12; ++slot) {
        for (int channel = 0; channel <= 12; ++channel) {
            names.insert(CC::BitRegisterName(QStringLiteral("DISCRETE_INPUT_"), slot, channel));
        }
    }
    EXPECT_EQ(names.size(), 13 * 13);
}

RegisterMap BitRegisters()
{
    RegisterMap map = SampleRegisters();
    // Coils 0-11 hold 0xA5 then 0x05; discrete inputs 20-29 alternate.
    const int coils[] = {1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0};
    for (uint16_t address = 0; address < 12; ++address) {
        map.SetCoil(address, coils[address] == 1);
    }
    // Odd addresses hold 1 and even ones 0, so neighbours differ: a read of 21 gives 1 and one of
    // 22 gives 0, which exposes an address that is off by one.
    for (uint16_t address = 20; address < 30; ++address) {
        map.SetDiscreteInput(address, address % 2 == 1);
    }
    return map;
}

class MonitoringTest : public MediumTest
{
};

TEST_P(MonitoringTest, StoresEveryCoilBitLeastSignificantFirst)
{
    Start(GetParam(), BitRegisters(), SampleDevice());
    ASSERT_EQ(CC::ReadCoils(0, 12), CC::kResultOk);
    // 0xA5 has the same bits from either end, so only the second byte shows the order: 0x05 taken
    // from the low end gives 1, 0, 1, 0, while from the high end it would give 0, 0, 0, 0.
    const int expected[] = {1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(Cached(QStringLiteral("COIL_0_%1").arg(i)), expected[i]) << i;
    }
    // Twelve coils fill one byte and half of the next; the four padding bits of the reply must not
    // be stored as coils.
    EXPECT_EQ(Cached(QStringLiteral("COIL_0_12")), CRegistersLogicController::NoValue);
    EXPECT_EQ(Lines().constFirst(), QStringLiteral("-----"));
}

TEST_P(MonitoringTest, StoresAModuleChannelUnderItsSlotGroup)
{
    Start(GetParam(), BitRegisters(), SampleDevice());
    // The pair is slot and channel, and it alone names the cache entry: the bit from address 21
    // lands under 2_1. The coil read above passes no pair and its bits are named from slot 0,
    // channel 0 upwards.
    ASSERT_EQ(CC::ReadDiscreteInputs(21, 1, {2, 1}), CC::kResultOk);
    EXPECT_EQ(Cached(QStringLiteral("DISCRETE_INPUT_2_1")), 1);
    EXPECT_EQ(Cached(QStringLiteral("DISCRETE_INPUT_2_2")), CRegistersLogicController::NoValue);
    ASSERT_EQ(CC::ReadDiscreteInputs(22, 1, {2, 2}), CC::kResultOk);
    EXPECT_EQ(Cached(QStringLiteral("DISCRETE_INPUT_2_2")), 0);
    // The tenth channel of slot 1 is read from address 20 and keeps its own name.
    ASSERT_EQ(CC::ReadDiscreteInputs(21, 1, {1, 10}), CC::kResultOk);
    EXPECT_EQ(Cached(QStringLiteral("DISCRETE_INPUT_1_10")), 1);
    // If the name were built from slot * 10 + channel, slot 1 with channel 10 would give 20 and so
    // fill slot 2, channel 0.
    EXPECT_EQ(Cached(QStringLiteral("DISCRETE_INPUT_2_0")), CRegistersLogicController::NoValue);
}

TEST_P(MonitoringTest, AFailedReadLeavesNoValue)
{
    Start(GetParam(), BitRegisters(), SampleDevice());
    // Both reads must succeed first: only a value already in the cache can show that the failed
    // read removes it. Register list reads behave differently and keep the old value.
    ASSERT_EQ(CC::ReadCoils(0, 2), CC::kResultOk);
    ASSERT_EQ(CC::ReadDiscreteInputs(21, 1, {2, 1}), CC::kResultOk);
    simulator.SetFault({SimFault::Exception, -1, 0, 2});
    ClearLines();
    EXPECT_EQ(CC::ReadCoils(0, 2), CC::kSingleReadError);
    EXPECT_EQ(Cached(QStringLiteral("COIL_0_0")), CRegistersLogicController::NoValue);
    EXPECT_EQ(Cached(QStringLiteral("COIL_0_1")), CRegistersLogicController::NoValue);
    EXPECT_EQ(CC::ReadDiscreteInputs(21, 1, {2, 1}), CC::kSingleReadError);
    EXPECT_EQ(Cached(QStringLiteral("DISCRETE_INPUT_2_1")), CRegistersLogicController::NoValue);
    EXPECT_EQ(Lines().constFirst(), QStringLiteral("-----"));
    // The whole log is searched for the error's name: the serial line and Bluetooth LE write it,
    // while TCP reports the failure through the result alone.
    EXPECT_EQ(Lines().contains(QStringLiteral("SINGLE_READ_ERROR")), !IsTcp());
}

INSTANTIATE_TEST_SUITE_P(Media, MonitoringTest, ::testing::ValuesIn(kAllMedia),
                         [](const auto& row) { return MediumName(row.param); });

TEST(MonitoringDispatchTest, UnknownProtocolTypeReadsNothing)
{
    CConfigurationController::ResetState();
    ParametersCommunication parameters;
    // No medium answers to type 3, and no device is started here, so the result has to come from
    // the choice of protocol itself.
    parameters.ProtocolType = 3;
    CConfigurationController::SetCommunicationParameters(parameters);
    EXPECT_EQ(CC::ReadCoils(0, 8), CC::kInvalidSerialParameters);
    EXPECT_EQ(CC::ReadDiscreteInputs(0, 8), CC::kInvalidSerialParameters);
}
} // namespace
