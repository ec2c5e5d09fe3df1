/*
 * Checks the tree that describes a device's user interface: categories, monitoring, program sets,
 * diagnostics and view mode. A default structure must have a list in each place checked, all of
 * them empty and none shared with another default structure. A structure built from parts must
 * return each part from its own getter. Copies share their lists at each depth tried, so an
 * addition made through a copy shows up in the structure it was taken from. The getters for
 * compound parts return values, and it is the shared pointers inside them that carry such changes
 * back.
 */
#include "model/InterfaceStructure.h"

#include <limits>
#include <memory>
#include <type_traits>

#include <gtest/gtest.h>

#include "model/Statement.h"

// The rate programs hold rate segments and the ramp/soak programs plain segments; a reader cannot
// mix them up.
static_assert(std::is_same_v<decltype(std::declval<RASInformation>().GetPrograms()->front()->GetSegments()),
                             SharedList<SegmentInformation>>);
// The expression is not evaluated, so no program has to exist for front. If the segment types were
// swapped or made the same, the build would stop here.
static_assert(std::is_same_v<decltype(std::declval<RTSInformation>().GetPrograms()->front()->GetSegments()),
                             SharedList<RateInformation>>);

namespace {
// With no identifiers given the result is an empty list and not null, which is what the monitoring
// screens below pass where they have nothing to list.
SharedList<RegisterIdentification> RegisterList(std::initializer_list<const char*> identifiers)
{
    auto list = MakeSharedList<RegisterIdentification>();
    for (const char* identifier : identifiers) {
        list->append(std::make_shared<RegisterIdentification>(QString::fromUtf8(identifier)));
    }
    return list;
}

// Looks for null first, so a missing list gives false and a failed check instead of a crash.
template <class T> bool IsEmptyList(const SharedList<T>& list) { return list != nullptr && list->isEmpty(); }
} // namespace

// The catalogue hands this out for a device without interface description; every consumer walks its
// lists, so none may be missing.
TEST(InterfaceStructureTest, DefaultStandsForADeviceWithoutInterface)
{
    const InterfaceStructure none;

    EXPECT_TRUE(IsEmptyList(none.GetCategories()));
    EXPECT_TRUE(IsEmptyList(none.GetOrder()));
    EXPECT_TRUE(IsEmptyList(none.GetPAS()));
    EXPECT_TRUE(IsEmptyList(none.GetModelConversion()));
    EXPECT_TRUE(IsEmptyList(none.GetRAS().GetPrograms()));
    EXPECT_TRUE(IsEmptyList(none.GetRTS().GetPrograms()));

    // A copy of the monitoring part. It is enough for reading, since its lists are the ones the
    // structure holds.
    const MonitoringScreen monitoring = none.GetMonitoring();
    // With no description the interval is the largest 32-bit value, 2147483647, and not 0. Code
    // that treats it as a plain number must not add to it in 32 bits, as that would overflow.
    EXPECT_EQ(monitoring.GetRefreshInterval(), std::numeric_limits<int32_t>::max());
    EXPECT_TRUE(monitoring.GetRegisterDecimalPlaces().isEmpty());
    EXPECT_TRUE(IsEmptyList(monitoring.GetListStatus()));
    EXPECT_TRUE(IsEmptyList(monitoring.GetListAdvancedStatus()));
    EXPECT_TRUE(IsEmptyList(monitoring.GetChartRegisters()));
    EXPECT_TRUE(IsEmptyList(monitoring.GetDiagnosticInfoRegisters()));
    // The test stops here on a null list, because the next line reads through the pointer.
    ASSERT_NE(monitoring.GetChartUnits(), nullptr);
    EXPECT_TRUE(monitoring.GetChartUnits()->isEmpty());

    const DiagInfo diagInfo = none.GetDiagInfo();
    EXPECT_TRUE(IsEmptyList(diagInfo.GetRegisters()));
    EXPECT_TRUE(IsEmptyList(diagInfo.GetCheckTrueOrFalse()));
    EXPECT_TRUE(IsEmptyList(diagInfo.GetCheckParameterName()));

    const InterfaceIdentification identification = none.GetIdentification();
    EXPECT_EQ(identification.GetVersion(), 0);
    // The nested device identification is reached through two copies. All its numbers checked here
    // start at 0.
    EXPECT_EQ(identification.GetDeviceIdentification().GetDeviceIdentifier(), 0);
    EXPECT_EQ(identification.GetDeviceIdentification().GetVersion(), 0);
    EXPECT_EQ(identification.GetDeviceIdentification().GetHardwareVersion(), 0);
    EXPECT_EQ(identification.GetDeviceIdentification().GetFirmwareVersion(), 0);

    // These two don't start at zero or false: the default mode is 2 and the icon is visible.
    EXPECT_EQ(none.GetViewMode().GetViewModeDefault(), 2);
    EXPECT_TRUE(none.GetViewMode().GetViewIconVisible());
}

TEST(InterfaceStructureTest, DefaultStructuresDoNotShareLists)
{
    const InterfaceStructure first;
    const InterfaceStructure second;
    // The structure is const, but that protects its pointers and not the lists they lead to, so
    // adding is allowed.
    first.GetCategories()->append(
        std::make_shared<Category>(CategoryInformation(), MakeSharedList<InterfaceScreen>()));
    first.GetPAS()->append(std::make_shared<PAInformation>());
    // GetMonitoring gives a temporary, yet the unit lands in the list that the first structure
    // holds. Without that, the checks on the second one would pass for the wrong reason.
    first.GetMonitoring().GetChartUnits()->append(QStringLiteral("%"));
    first.GetRAS().GetPrograms()->append(std::make_shared<ProgramInformation>());

    EXPECT_TRUE(second.GetCategories()->isEmpty());
    EXPECT_TRUE(second.GetPAS()->isEmpty());
    EXPECT_TRUE(second.GetModelConversion()->isEmpty());
    EXPECT_TRUE(second.GetMonitoring().GetChartUnits()->isEmpty());
    EXPECT_TRUE(second.GetRAS().GetPrograms()->isEmpty());
    // The two program sets of one structure are also separate: the program added to RAS doesn't
    // turn up in RTS.
    EXPECT_TRUE(first.GetRTS().GetPrograms()->isEmpty());
}

// The reader constructor takes two lists of variants (PAS, ModelConversion) and two program sets;
// each must land in its own place.
TEST(InterfaceStructureTest, ReaderConstructorKeepsEachPartInPlace)
{
    const auto categories = MakeSharedList<Category>();
    const auto order = MakeSharedList<CategoryOrder>();
    order->append(std::make_shared<CategoryOrder>(QStringLiteral("CAT_IN")));
    // This list and the next have the same type, so the compiler would accept them in either
    // order. Only comparing the pointers can tell them apart, as both are empty.
    const auto pas = MakeSharedList<PAInformation>();
    const auto conversion = MakeSharedList<PAInformation>();
    const auto rasPrograms = MakeSharedList<ProgramInformation>();
    const auto rtsPrograms = MakeSharedList<RateProgramInformation>();
    const auto diagRegisters = RegisterList({"HR_SERIAL"});
    // The fourth number is the firmware version, read back as 105 below. The numbers all differ,
    // so one landing in the wrong field would show.
    const DeviceIdentification device(41, 3, 2, 105, 7, QString(), QString(), QString(), QString(), QString(),
                                      QString());

    // Values that have a default elsewhere are given others here, such as view mode 0 and a hidden
    // icon against 2 and visible. A part that was dropped and replaced by its default would
    // therefore fail the checks.
    const InterfaceStructure structure(
        categories, InterfaceIdentification(4, device), order,
        MonitoringScreen(500, QStringLiteral("HR_DP"), RegisterList({}), RegisterList({"HR_PV"}),
                         MakeSharedList<DiagStatus>(), MakeSharedList<DiagStatus>(), MakeSharedStringList()),
        pas,
        RASInformation(QStringLiteral("4"), QStringLiteral("8"), QStringLiteral("HR_TB"),
                       QStringLiteral("HOUR"), rasPrograms),
        RTSInformation(QStringLiteral("2"), QStringLiteral("16"), QString(), QString(), rtsPrograms),
        DiagInfo(diagRegisters, MakeSharedList<TrueOrFalse>(), MakeSharedList<ParameterName>()),
        ViewModeIdentification(0, false), conversion);

    // Lists are compared by pointer: the structure must keep the very list it was given. An equal
    // copy would break the sharing that the next test relies on.
    EXPECT_EQ(structure.GetCategories(), categories);
    EXPECT_EQ(structure.GetOrder(), order);
    EXPECT_EQ(structure.GetPAS(), pas);
    EXPECT_EQ(structure.GetModelConversion(), conversion);
    EXPECT_EQ(structure.GetRAS().GetPrograms(), rasPrograms);
    EXPECT_EQ(structure.GetRAS().GetTimeFormat(), QStringLiteral("HOUR"));
    EXPECT_EQ(structure.GetRTS().GetPrograms(), rtsPrograms);
    // The second text is the number of segments per program. The first, "2" here and "4" for RAS,
    // is not read back.
    EXPECT_EQ(structure.GetRTS().GetSegmentsByProgram(), QStringLiteral("16"));
    EXPECT_EQ(structure.GetDiagInfo().GetRegisters(), diagRegisters);
    EXPECT_EQ(structure.GetMonitoring().GetRefreshInterval(), 500);
    EXPECT_EQ(structure.GetIdentification().GetVersion(), 4);
    EXPECT_EQ(structure.GetIdentification().GetDeviceIdentification().GetFirmwareVersion(), 105);
    EXPECT_EQ(structure.GetViewMode().GetViewModeDefault(), 0);
    EXPECT_FALSE(structure.GetViewMode().GetViewIconVisible());
}

// Screens take copies from the catalogue; what they add to a list is seen by the catalogued
// description, as the editors rely on.
TEST(InterfaceStructureTest, CopiesShareListsAtEveryDepth)
{
    const InterfaceStructure catalogued;
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the copy is what is under test
    const InterfaceStructure copy = catalogued;

    // The additions start at the top level and go deeper. Each one is made through the copy and
    // looked for in the structure it came from.
    copy.GetCategories()->append(
        std::make_shared<Category>(CategoryInformation(), MakeSharedList<InterfaceScreen>()));
    copy.GetMonitoring().GetChartRegisters()->append(
        std::make_shared<RegisterIdentification>(QStringLiteral("HR_PV")));
    // Two getters are passed on the way: DiagInfo comes back as a copy, and the list inside it is
    // still the shared one.
    copy.GetDiagInfo().GetCheckParameterName()->append(
        std::make_shared<ParameterName>(RegisterList({"HR_IN1"}), 5));
    copy.GetRTS().GetPrograms()->append(std::make_shared<RateProgramInformation>());

    // Each list started empty, so a size of 1 means the addition arrived, and arrived once.
    EXPECT_EQ(catalogued.GetCategories()->size(), 1);
    EXPECT_EQ(catalogued.GetMonitoring().GetChartRegisters()->size(), 1);
    EXPECT_EQ(catalogued.GetDiagInfo().GetCheckParameterName()->size(), 1);
    EXPECT_EQ(catalogued.GetRTS().GetPrograms()->size(), 1);
}

// Units and chart variables pair by position only; a description may give fewer units than
// variables, and nothing pads or trims either list.
TEST(MonitoringScreenTest, KeepsChartAndUnitsAsGivenWhenLengthsDiffer)
{
    // A unit is kept as the text it was given as: an identifier such as HR_CH0_UNIT stays one and
    // is not resolved here.
    const auto units = MakeSharedStringList();
    units->append(QStringLiteral("HR_CH0_UNIT"));
    units->append(QStringLiteral("%"));
    const MonitoringScreen monitoring(1000, QString(), RegisterList({}),
                                      RegisterList({"HR_PV", "HR_SP", "HR_MV"}), MakeSharedList<DiagStatus>(),
                                      MakeSharedList<DiagStatus>(), units);

    // Three variables stand against two units. Index 2 is valid in the first list and out of range
    // in the second, so code that walks the variables has to check the length of the unit list
    // before reading from it.
    ASSERT_EQ(monitoring.GetChartRegisters()->size(), 3);
    ASSERT_EQ(monitoring.GetChartUnits()->size(), 2);
    // Position 1 exists in both lists and pairs HR_SP with the percent sign.
    EXPECT_EQ(monitoring.GetChartRegisters()->at(1)->GetUniqueIdentifier(), QStringLiteral("HR_SP"));
    EXPECT_EQ(monitoring.GetChartUnits()->at(1), QStringLiteral("%"));
}

TEST(RASInformationTest, RateSegmentKeepsItsStatementsInOrder)
{
    const auto statements = MakeSharedList<Statement>();
    statements->append(std::make_shared<Expression>(QStringLiteral("HR_SP1 = 10")));
    statements->append(std::make_shared<Expression>(QStringLiteral("HR_SP2 = 20")));
    const auto segments = MakeSharedList<RateInformation>();
    // All arguments but the last are texts, so a swap would compile. The rate is the fourth and
    // the previous time the fifth, which the checks below confirm.
    segments->append(std::make_shared<RateInformation>(
        QStringLiteral("HR_T1"), QStringLiteral("HR_SP1"), QStringLiteral("HR_EV1"), QStringLiteral("HR_R1"),
        QStringLiteral("HR_T0"), QStringLiteral("HR_APPLY1"), statements));
    const RateProgramInformation program(QStringLiteral("HR_START"), QStringLiteral("HR_NEXT"), segments);

    const auto segment = program.GetSegments()->front();
    EXPECT_EQ(segment->GetRate(), QStringLiteral("HR_R1"));
    EXPECT_EQ(segment->GetPreviousTime(), QStringLiteral("HR_T0"));
    ASSERT_EQ(segment->GetSetValueList()->size(), 2);
    // The statements are compared by their text at position 1. With different texts in the two
    // entries, a reversed list would fail.
    EXPECT_EQ(segment->GetSetValueList()->at(1)->ToString(), statements->at(1)->ToString());
    // Default-made segments and programs also hold an empty list instead of null, so they can be
    // walked at once.
    EXPECT_TRUE(IsEmptyList(RateInformation().GetSetValueList()));
    EXPECT_TRUE(IsEmptyList(ProgramInformation().GetSegments()));
}
