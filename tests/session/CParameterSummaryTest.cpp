/*
 * Checks the list of numbers that Summarize builds from registers, yes/no checks, an address check
 * and ramp/soak programs. Small builders make these descriptions, while the values come from the
 * global value cache that each test fills by register name. The fixture empties that cache and the
 * configuration before and after each test, since both outlive a test object. The parameterised
 * test compares whole records to pin down every position, and the single tests cover passwords,
 * slots, program statistics and the cut at one hundred numbers.
 */
#include "session/CParameterSummary.h"

#include <gtest/gtest.h>

#include "FileTestModels.h"
#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"

namespace {
namespace CR = CRegistersLogicController;
namespace Summary = CParameterSummary;

// Keeps the order and any duplicates of the names, so entry i of the list stands for the i-th
// number of the record. The test of the hundred-number limit relies on this by passing one name
// 105 times.
SharedList<RegisterIdentification> Ids(const QStringList& names)
{
    auto list = MakeSharedList<RegisterIdentification>();
    for (const QString& name : names) {
        list->append(std::make_shared<RegisterIdentification>(name));
    }
    return list;
}

// The address matters because the address check answers with the address of the register it finds,
// not with its value or its index.
std::shared_ptr<CRegister> At(const QString& name, uint16_t address)
{
    auto reg = FileTestModels::MakeRegister(name, true);
    reg->GetInformation()->SetAddress(address);
    return reg;
}

/// Programs P0..P(n-1), each with next-program register HR_NEXTp and segment time registers HR_Tp_s.
RASInformation Programs(int count, int segments, const QString& total)
{
    // The total is passed apart from the count, so a test can describe three programs and declare
    // only two of them. The segments per program are the same for each program and also go into
    // the description as text.
    auto programs = MakeSharedList<ProgramInformation>();
    for (int p = 0; p < count; ++p) {
        auto list = MakeSharedList<SegmentInformation>();
        for (int s = 0; s < segments; ++s) {
            list->append(std::make_shared<SegmentInformation>(QStringLiteral("HR_T%1_%2").arg(p).arg(s),
                                                              QString(), QString()));
        }
        programs->append(
            std::make_shared<ProgramInformation>(QString(), QStringLiteral("HR_NEXT%1").arg(p), list));
    }
    return RASInformation(total, QString::number(segments), QStringLiteral("HR_TIMEBASE"), QString(),
                          programs);
}

class CParameterSummaryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Values and configuration are global, so leftovers of another test would turn up as
        // numbers in the record. They are cleared before the device is set, and a failing
        // assertion here keeps the test body from running.
        CConfigurationController::ResetState();
        CR::ClearValues();
        // The ramp/soak registers are not part of this device. The tests only put their values
        // into the cache under the names that Programs builds.
        const Device device = FileTestModels::MakeModel(
            QStringLiteral("KX100"), 4801, 120, 2,
            {At(QStringLiteral("HR_A"), 10), At(QStringLiteral("HR_B"), 11), At(QStringLiteral("HR_C"), 12),
             At(QStringLiteral("HR_A_EXT_MOD_2"), 300), At(QStringLiteral("HR_PASS"), 50)});
        ASSERT_EQ(CConfigurationController::SetCurrentDevice(device), CConfigurationController::kConfigOk);
    }
    void TearDown() override
    {
        CR::ClearValues();
        CConfigurationController::ResetState();
    }
};

/// R = 3 registers, C = 2 yes/no checks, P = 1 address check.
DiagInfo ThreeTwoOne()
{
    // The first check names two registers and two values. HR_A holding 8, the second value, is
    // enough to pass, so registers and values are not paired by position.
    auto checks = MakeSharedList<TrueOrFalse>();
    checks->append(std::make_shared<TrueOrFalse>(Ids({"HR_A", "HR_B"}),
                                                 std::make_shared<QList<int32_t>>(QList<int32_t>{7, 8})));
    checks->append(
        std::make_shared<TrueOrFalse>(Ids({"HR_C"}), std::make_shared<QList<int32_t>>(QList<int32_t>{99})));
    auto names = MakeSharedList<ParameterName>();
    names->append(std::make_shared<ParameterName>(Ids({"HR_A", "HR_B", "HR_C"}), 5));
    return DiagInfo(Ids({"HR_A", "HR_B", "HR_C"}), checks, names);
}

// One combination of record parts. The rack position is written out by hand rather than computed,
// so the test does not repeat the arithmetic it checks.
struct TLayoutCase
{
    const char* name;
    bool diagnostics;
    bool rampSoak;
    bool hasRack;
    int rackPosition; ///< -1: no marker
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TLayoutCase& row, std::ostream* os) { *os << row.name; }

// Diagnostics take 3 + 2 + 1 = 6 numbers and the programs another 6, which puts the marker at 12
// when both are there. Without programs one zero stays in their place: the marker stands at 6 + 1
// = 7, or at 0 + 1 = 1 when there are no diagnostics either.
const TLayoutCase kLayoutCases[] = {
    {"EmptyWithoutRack", false, false, false, -1},
    {"EmptyWithRack", false, false, true, 1},
    {"DiagnosticsAndProgramsWithRack", true, true, true, 12},
    {"DiagnosticsWithRack", true, false, true, 7},
    {"DiagnosticsWithoutRack", true, false, false, -1},
};

class CParameterSummaryLayoutTest : public CParameterSummaryTest,
                                    public ::testing::WithParamInterface<TLayoutCase>
{
};

TEST_P(CParameterSummaryLayoutTest, NumbersStandInTheirPlaces)
{
    const TLayoutCase& row = GetParam();
    CR::SetValue(QStringLiteral("HR_A"), 8);  // matches the first check
    CR::SetValue(QStringLiteral("HR_B"), 5);  // the address check's value
    CR::SetValue(QStringLiteral("HR_C"), -3); // matches nothing
    CR::SetValue(QStringLiteral("HR_TIMEBASE"), 1);
    CR::SetValue(QStringLiteral("HR_T0_0"), 10);
    Summary::TSummaryContext context;
    context.hasRack = row.hasRack;
    const Summary::Record record =
        Summary::Summarize(row.diagnostics ? ThreeTwoOne() : DiagInfo(),
                           row.rampSoak ? Programs(1, 2, QStringLiteral("1")) : RASInformation(), context);

    // Starts as all zeros, so every place not set below is also checked to be zero.
    Summary::Record expected{};
    if (row.diagnostics) {
        expected[0] = 8;
        expected[1] = 5;
        expected[2] = -3;
        expected[3] = 1;  // HR_A holds 8
        expected[4] = 0;  // HR_C does not hold 99
        expected[5] = 11; // HR_B, the first holding 5, at address 11
    }
    if (row.rampSoak) {
        // Time base 1; HR_NEXT0 has no value: not chained; one program using one segment.
        const int64_t programs[] = {1, 0, 1, 1, 1, 100};
        std::copy(std::begin(programs), std::end(programs), expected.begin() + 6);
    }
    if (row.rackPosition >= 0) {
        expected[static_cast<size_t>(row.rackPosition)] = 2;
    }
    EXPECT_EQ(record, expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, CParameterSummaryLayoutTest, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The record must not carry the password itself: 1234 is in the cache, yet the number is 0 for the
// default password and 1 for another one, decided by the context alone.
TEST_F(CParameterSummaryTest, PasswordRegisterTellsOnlyWhetherTheStoredPasswordIsTheDefault)
{
    CR::SetValue(QStringLiteral("HR_PASS"), 1234);
    const DiagInfo diagnostics(Ids({"HR_PASS"}), MakeSharedList<TrueOrFalse>(),
                               MakeSharedList<ParameterName>());
    Summary::TSummaryContext context;
    context.passwordRegister = QStringLiteral("HR_PASS");
    context.defaultPassword = true;
    EXPECT_EQ(Summary::Summarize(diagnostics, {}, context)[0], 0);
    context.defaultPassword = false;
    EXPECT_EQ(Summary::Summarize(diagnostics, {}, context)[0], 1);
}

// The description names only HR_A. With slot 2 the value comes from HR_A_EXT_MOD_2, and with slot
// 0 from the plain name.
TEST_F(CParameterSummaryTest, ModuleSummaryReadsTheRegistersOfItsSlot)
{
    CR::SetValue(QStringLiteral("HR_A"), 1);
    CR::SetValue(QStringLiteral("HR_A_EXT_MOD_2"), 42);
    const DiagInfo diagnostics(Ids({"HR_A"}), MakeSharedList<TrueOrFalse>(), MakeSharedList<ParameterName>());
    Summary::TSummaryContext context;
    context.slot = 2;
    EXPECT_EQ(Summary::Summarize(diagnostics, {}, context)[0], 42);
    context.slot = 0;
    EXPECT_EQ(Summary::Summarize(diagnostics, {}, context)[0], 1);
}

TEST_F(CParameterSummaryTest, ProgramStatisticsCountSegmentsInUse)
{
    // Three programs of four segments with 0, 2 and 4 segments in use; the second chains on.
    CR::SetValue(QStringLiteral("HR_TIMEBASE"), 60);
    CR::SetValue(QStringLiteral("HR_NEXT0"), 0);
    CR::SetValue(QStringLiteral("HR_NEXT1"), 3);
    CR::SetValue(QStringLiteral("HR_T0_0"), 0);
    // Zero and negative durations do not count as use, so the first program has no segment in use.
    CR::SetValue(QStringLiteral("HR_T0_1"), -5);
    CR::SetValue(QStringLiteral("HR_T1_0"), 1);
    // A gap does not end the count here: segments 0 and 3 have durations while 1 and 2 have no
    // value, and the program counts as using two.
    CR::SetValue(QStringLiteral("HR_T1_3"), 20);
    for (int s = 0; s < 4; ++s) {
        CR::SetValue(QStringLiteral("HR_T2_%1").arg(s), 5);
    }
    // The average is taken over the programs in use only: (2 + 4) / 2 = 3.00, stored as 300.
    // Dividing by all three programs would give 200.
    const std::array<int64_t, 6> expected = {60, 1, 2, 2, 4, 300};
    EXPECT_EQ(Summary::RampSoakNumbers(Programs(3, 4, QStringLiteral("3"))), expected);
    // No program in use: the fewest is the segments per program, the average 0.
    CR::ClearValues();
    const std::array<int64_t, 6> unused = {CR::NoValue, 0, 0, 4, 0, 0};
    EXPECT_EQ(Summary::RampSoakNumbers(Programs(3, 4, QStringLiteral("3"))), unused);
    // Only the first TotalPrograms programs count.
    CR::SetValue(QStringLiteral("HR_T2_0"), 5);
    EXPECT_EQ(Summary::RampSoakNumbers(Programs(3, 4, QStringLiteral("2")))[2], 0);
}

TEST_F(CParameterSummaryTest, NumbersBeyondTheHundredthAreDropped)
{
    QStringList names;
    // 105 registers overfill the record. The rack marker would come after them, so the last place
    // must still hold the register value 9 and not the marker.
    for (int i = 0; i < 105; ++i) {
        names << QStringLiteral("HR_A");
    }
    CR::SetValue(QStringLiteral("HR_A"), 9);
    Summary::TSummaryContext context;
    context.hasRack = true;
    const Summary::Record record = Summary::Summarize(
        DiagInfo(Ids(names), MakeSharedList<TrueOrFalse>(), MakeSharedList<ParameterName>()), {}, context);
    EXPECT_EQ(record.back(), 9);
}
} // namespace
