// The ramp/soak model over the value cache of a test description: counts taken from the description,
// loading, checked writing, the edits of the table, the example program, sequences and formats.

#include "session/CRampSoakModel.h"

#include <functional>

#include <gtest/gtest.h>

#include "RampSoakDevice.h"
#include "model/CRegisterValueCache.h"
#include "services/CTranslationController.h"

namespace RL = CRegistersLogicController;
using namespace RampSoakTest;

namespace {
// These helpers take the program first, but the names put the segment first: Time(2, 1) is
// HR_PT1_PG2, segment 1 of program 2. Programs and segments both count from 1.
QString StartSP(int p) { return QStringLiteral("HR_PSP_PG%1").arg(p); }
QString Next(int p) { return QStringLiteral("HR_PNEXT_PG%1").arg(p); }
QString Time(int p, int s) { return QStringLiteral("HR_PT%1_PG%2").arg(s).arg(p); }
QString SP(int p, int s) { return QStringLiteral("HR_PS%1_PG%2").arg(s).arg(p); }
QString Event(int p, int s) { return QStringLiteral("HR_PE%1_PG%2").arg(s).arg(p); }

// Holds a model and the lines it logs. A test puts raw values into the cache first and calls
// Loaded afterwards, as the model works on its own copy until Apply writes back.
class CRampSoakModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CConfigurationController::ResetState();
        // Only the device is set up here. The cache stays empty, so a register that a test does
        // not fill has no value when the model loads.
        m_device = UseDevice(kHourModel);
        ASSERT_TRUE(m_device);
    }
    void TearDown() override { RL::ClearValues(); }

    /// Configures and loads the model from what the cache holds now.
    CRampSoakModel& Loaded()
    {
        // Configure comes first because it gives the model its counts and registers, which Load
        // then reads. Calling Loaded again on the same model discards edits that were not applied,
        // and tests that loop over cases depend on that.
        m_model.Configure(Ras(*m_device), [this](const QString& line) { m_log << line; });
        m_model.Load({}, [this](const QString& line) { m_log << line; });
        return m_model;
    }

    /// Every program register of the description with a value, so that a write shows as a change.
    void FillCache(int64_t value)
    {
        // The ranges match the three programs of nine segments in the description. Next program
        // and event get fixed values whatever `value` is, and the tests that compare them expect
        // exactly 0 and 1.
        for (int p = 1; p <= 3; ++p) {
            RL::SetValue(StartSP(p), value);
            RL::SetValue(Next(p), 0);
            for (int s = 1; s <= 9; ++s) {
                RL::SetValue(Time(p, s), value);
                RL::SetValue(SP(p, s), value);
                RL::SetValue(Event(p, s), 1);
            }
        }
        RL::SetValue(QStringLiteral("HR_TIME_BASE"), 1);
    }

    std::shared_ptr<Device> m_device;
    CRampSoakModel m_model;
    QStringList m_log;
};

TEST_F(CRampSoakModelTest, TakesItsCountsAndFormatsFromTheDescription)
{
    RL::SetValue(QStringLiteral("HR_TIME_BASE"), 1);
    CRampSoakModel& model = Loaded();
    EXPECT_EQ(model.TotalPrograms(), 3);
    EXPECT_EQ(model.SegmentsByProgram(), 9);
    EXPECT_TRUE(model.HourMinuteMode());
    EXPECT_EQ(model.Decimals(), 1);
    EXPECT_EQ(model.TimeBase(), 1);
    // Event names are indexed by the mask of outputs, so four outputs need 2 to the power of 4 =
    // 16 names.
    EXPECT_EQ(model.EventNames().size(), 16);
    EXPECT_EQ(model.EventCount(), 4);
    EXPECT_TRUE(m_log.isEmpty()) << m_log.join(QLatin1Char('\n')).toStdString();
}

TEST_F(CRampSoakModelTest, CountsBeyondTheArraysAndListsAreLimitedAndLogged)
{
    // Replaces the device chosen by SetUp. The model is configured from this local device, while
    // m_device still holds the hour model.
    const auto device = UseDevice(kPlainModel);
    ASSERT_TRUE(device);
    m_model.Configure(Ras(*device), [this](const QString& line) { m_log << line; });
    m_model.Load();
    EXPECT_EQ(m_model.TotalPrograms(), 2);
    EXPECT_EQ(m_model.SegmentsByProgram(), 4);
    EXPECT_FALSE(m_model.HourMinuteMode());
    EXPECT_EQ(m_model.EventCount(), 2);
    // One line for each count that was cut, programs before segments. The numbers in the text are
    // the declared count and the one used instead.
    ASSERT_EQ(m_log.size(), 2);
    EXPECT_TRUE(m_log.at(0).contains(QStringLiteral("25 is limited to 2"))) << m_log.at(0).toStdString();
    EXPECT_TRUE(m_log.at(1).contains(QStringLiteral("12 is limited to 4"))) << m_log.at(1).toStdString();
}

TEST_F(CRampSoakModelTest, CountsThatAreNoNumbersGiveNoPrograms)
{
    const RASInformation ras = Ras(*m_device);
    // One count is not a number and the other is negative. Both give 0 instead of a partial or
    // negative count, and each is logged, while the rest of the description stays valid.
    const RASInformation broken(QStringLiteral("x3"), QStringLiteral("-4"), ras.GetTimeBase(), ras.GetTimeFormat(),
                                ras.GetPrograms());
    m_model.Configure(broken, [this](const QString& line) { m_log << line; });
    m_model.Load();
    EXPECT_EQ(m_model.TotalPrograms(), 0);
    EXPECT_EQ(m_model.SegmentsByProgram(), 0);
    EXPECT_EQ(m_log.size(), 2);
}

// `fill` writes raw values to the cache before loading, and `check` looks at program 1 after it.
struct TLoadCase
{
    const char* name;
    std::function<void()> fill;
    std::function<void(const RampSoakProgram&)> check;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TLoadCase& row, std::ostream* os) { *os << row.name; }

class CRampSoakModelLoadTest : public CRampSoakModelTest, public ::testing::WithParamInterface<TLoadCase>
{
};

// Points hold times from the program's start, while registers hold the duration of each segment,
// so loading adds the durations up. Set points have one decimal: raw 255 loads as 25.5. Event
// masks and times are taken over unscaled.
const TLoadCase kLoadCases[] = {
    {"TimeAbove65535CountsAsZeroButStaysActive",
     [] {
         // The duration adds nothing to the time of point 1, but as it is not zero the segment
         // still counts as active. Segment 2 therefore continues the prefix, and the last point is
         // 2.
         RL::SetValue(Time(1, 1), 70000);
         RL::SetValue(Time(1, 2), 30);
     },
     [](const RampSoakProgram& p) {
         EXPECT_EQ(p.points[1].time, 0);
         EXPECT_TRUE(p.segmentActive[0]);
         EXPECT_EQ(p.points[2].time, 30);
         EXPECT_EQ(p.lastPoint, 2);
     }},
    // A set point shown as 0 in place of what the register holds would be written as 0 by the next
    // apply, whatever the user changed.
    {"SegmentSetPointsLoadAsTheRegistersHoldThemToTheEndsOfTheirRange",
     [] {
         // Only segment 1 gets a duration, so points 2 to 4 are out of use, and their set points
         // must load all the same.
         RL::SetValue(Time(1, 1), 10);
         RL::SetValue(SP(1, 1), 32766);
         RL::SetValue(SP(1, 2), -32768);
         RL::SetValue(SP(1, 3), 32765);
         RL::SetValue(SP(1, 4), 32767);
         RL::SetValue(StartSP(1), 33000);
     },
     [](const RampSoakProgram& p) {
         EXPECT_DOUBLE_EQ(p.points[1].setPoint, 3276.6);
         EXPECT_DOUBLE_EQ(p.points[2].setPoint, -3276.8);
         EXPECT_DOUBLE_EQ(p.points[3].setPoint, 3276.5);
         EXPECT_DOUBLE_EQ(p.points[4].setPoint, 3276.7);
         EXPECT_DOUBLE_EQ(p.points[0].setPoint, 3300.0);
     }},
    // Shown as 0, they would be written back as 0 by the next apply.
    {"NextProgram21LoadsAsHeld", [] { RL::SetValue(Next(1), 21); },
     [](const RampSoakProgram& p) { EXPECT_EQ(p.nextProgram, 21); }},
    {"NextProgramMinusOneLoadsAsHeld", [] { RL::SetValue(Next(1), -1); },
     [](const RampSoakProgram& p) { EXPECT_EQ(p.nextProgram, -1); }},
    {"NextProgram20Stays", [] { RL::SetValue(Next(1), 20); },
     [](const RampSoakProgram& p) { EXPECT_EQ(p.nextProgram, 20); }},
    {"ActiveSegmentsArePrefixOfNonZeroDurations",
     [] {
         // The first zero ends the active part, but the later 5 still adds to the times: point 3
         // is at 10 + 0 + 5 = 15. Apply needs this to give the unused segment its duration back.
         RL::SetValue(Time(1, 1), 10);
         RL::SetValue(Time(1, 2), 0);
         RL::SetValue(Time(1, 3), 5);
     },
     [](const RampSoakProgram& p) {
         EXPECT_TRUE(p.segmentActive[0]);
         EXPECT_FALSE(p.segmentActive[1]);
         EXPECT_FALSE(p.segmentActive[2]) << "segment 3 has a duration but follows an unused one";
         EXPECT_EQ(p.lastPoint, 1);
         EXPECT_EQ(p.points[3].time, 15);
     }},
    {"RegistersWithoutValuesLoadAnEmptyProgram", [] {},
     [](const RampSoakProgram& p) {
         EXPECT_EQ(p.lastPoint, 0);
         EXPECT_EQ(p.points[9].time, 0);
         EXPECT_EQ(p.points[1].event, 0);
     }},
    {"EventsAndSetPointsInDisplayUnits",
     [] {
         RL::SetValue(Time(1, 1), 90);
         RL::SetValue(SP(1, 1), 255);
         RL::SetValue(Event(1, 1), 5);
     },
     [](const RampSoakProgram& p) {
         EXPECT_EQ(p.points[1].time, 90);
         EXPECT_DOUBLE_EQ(p.points[1].setPoint, 25.5);
         EXPECT_EQ(p.points[1].event, 5);
     }},
};

TEST_P(CRampSoakModelLoadTest, LoadsProgramOne)
{
    // The cache must be filled before Loaded runs, because Load takes its values from there.
    GetParam().fill();
    GetParam().check(Loaded().Program(1));
}

INSTANTIATE_TEST_SUITE_P(Cases, CRampSoakModelLoadTest, ::testing::ValuesIn(kLoadCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A round trip through display units must return the same raw values, also for a negative set
// point and for a program that is not the current one: -150 loads as -15.0 and is written as -150.
TEST_F(CRampSoakModelTest, ApplyWritesEveryProgramBackAsLoaded)
{
    RL::SetValue(Time(1, 1), 10);
    RL::SetValue(Time(1, 2), 0);
    RL::SetValue(Time(1, 3), 5);
    RL::SetValue(SP(1, 1), 500);
    RL::SetValue(Event(1, 1), 3);
    RL::SetValue(Next(1), 2);
    RL::SetValue(StartSP(2), -150);
    RL::SetValue(QStringLiteral("HR_TIME_BASE"), 0);
    CRampSoakModel& model = Loaded();
    // The cache holds 0, so this is a real change, and the time base is the one register expected
    // to differ after the apply.
    model.SetTimeBase(1);
    EXPECT_FALSE(model.changesApplied);
    ASSERT_EQ(model.Apply(), CRampSoakModel::ApplyResult::Ok);
    EXPECT_TRUE(model.changesApplied);
    EXPECT_EQ(RL::GetValue(Time(1, 1)), 10);
    EXPECT_EQ(RL::GetValue(Time(1, 2)), 0);
    EXPECT_EQ(RL::GetValue(Time(1, 3)), 5) << "an unused segment keeps its duration";
    EXPECT_EQ(RL::GetValue(SP(1, 1)), 500);
    EXPECT_EQ(RL::GetValue(Event(1, 1)), 3);
    EXPECT_EQ(RL::GetValue(Next(1)), 2);
    EXPECT_EQ(RL::GetValue(StartSP(2)), -150);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_TIME_BASE")), 1);
}

// A next program the device holds beyond the register's limits is told by the apply, not replaced:
// the device keeps it until the user chooses another.
TEST_F(CRampSoakModelTest, ANextProgramHeldBeyondItsLimitsIsRefusedByTheApplyNotWrittenAsZero)
{
    RL::SetValue(Time(1, 1), 10);
    RL::SetValue(Next(1), 25);
    CRampSoakModel& model = Loaded();
    // An edit that has nothing to do with the next program. The apply is refused all the same,
    // because it checks every value and not only the changed ones.
    model.SetTimeBase(1);
    CRampSoakModel::TApplyFailure failure;
    EXPECT_EQ(model.Apply(&failure), CRampSoakModel::ApplyResult::OutOfRange);
    EXPECT_EQ(failure.registerId, Next(1));
    EXPECT_EQ(failure.rawValue, 25);
    EXPECT_EQ(RL::GetValue(Next(1)), 25);

    // An allowed value lifts the refusal without a reload, since the failed apply left the model's
    // other values as they were.
    model.SetNextProgram(2);
    ASSERT_EQ(model.Apply(), CRampSoakModel::ApplyResult::Ok);
    EXPECT_EQ(RL::GetValue(Next(1)), 2);
}

// The unused segment after the last one in use ends the program: it shows, and the apply writes, no
// duration whatever the segments before it became; the later unused ones keep what they held.
TEST_F(CRampSoakModelTest, UnusedSegmentsShowTheDurationsTheApplyWrites)
{
    // These durations load as points at 10, 30, 30 and 60, with segments 1 and 2 active.
    RL::SetValue(Time(1, 1), 10);
    RL::SetValue(Time(1, 2), 20);
    RL::SetValue(Time(1, 3), 0);
    RL::SetValue(Time(1, 4), 30);
    CRampSoakModel& model = Loaded();
    ASSERT_EQ(model.Current().lastPoint, 2);
    // Both directions matter, as point 3 stays at 30. With duration 5, point 2 moves to 15 and a
    // plain difference would give segment 3 a duration of 15; with 45 it moves to 55 and the
    // difference would be -25. Segment 4 still gets 60 - 30 = 30.
    for (const int duration : {5, 45}) {
        model.SetDuration(2, duration);
        EXPECT_EQ(model.SegmentDuration(1, 2), duration);
        EXPECT_EQ(model.SegmentDuration(1, 3), 0) << duration;
        EXPECT_EQ(model.SegmentDuration(1, 4), 30) << duration;
        ASSERT_EQ(model.Apply(), CRampSoakModel::ApplyResult::Ok);
        EXPECT_EQ(RL::GetValue(Time(1, 2)), duration);
        EXPECT_EQ(RL::GetValue(Time(1, 3)), 0);
        EXPECT_EQ(RL::GetValue(Time(1, 4)), 30);
    }
}

TEST_F(CRampSoakModelTest, ApplyWritesZeroDurationForAPointAtTimeZero)
{
    CRampSoakModel& model = Loaded();
    model.SetSegmentEnabled(2, true); // points 1 and 2 at 60 and 120
    model.SetSegmentEnabled(2, false);
    ASSERT_EQ(model.Apply(), CRampSoakModel::ApplyResult::Ok);
    EXPECT_EQ(RL::GetValue(Time(1, 1)), 60);
    // Point 2 is back at time 0 while point 1 is at 60, so the plain difference of -60 must not
    // reach the register.
    EXPECT_EQ(RL::GetValue(Time(1, 2)), 0);
    EXPECT_EQ(RL::GetValue(Time(1, 3)), 0);
}

// An edit that makes Apply fail, with the failure it must report. A program that is too long is
// not the fault of a single register, so that row expects an empty name and the raw value 0.
struct TRefusedApply
{
    const char* name;
    std::function<void(CRampSoakModel&)> edit;
    CRampSoakModel::ApplyResult result;
    const char* registerId;
    int64_t raw;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TRefusedApply& row, std::ostream* os) { *os << row.name; }

class CRampSoakModelRefusedApplyTest : public CRampSoakModelTest,
                                       public ::testing::WithParamInterface<TRefusedApply>
{
};

// The faults sit in programs 2 and 3, so an apply that wrote program by program would already have
// changed program 1. Raw values are the set points times ten: 1000.0 gives 10000 and -3276.9 gives
// -32769. The longest total is 9 * 5999 = 53991, and 53992 is one above it.
const TRefusedApply kRefusedApplies[] = {
    {"SecondProgramsStartSetPointAboveItsLimit",
     [](CRampSoakModel& m) {
         m.currentProgram = 2;
         m.SetSetPoint(0, 1000.0);
     },
     CRampSoakModel::ApplyResult::OutOfRange, "HR_PSP_PG2", 10000},
    {"LastProgramsSegmentSetPointBelowItsLimit",
     [](CRampSoakModel& m) {
         m.currentProgram = 3;
         m.SetSetPoint(9, -3276.9);
     },
     CRampSoakModel::ApplyResult::OutOfRange, "HR_PS9_PG3", -32769},
    {"DrawnProgramLongerThanNineLongestSegments",
     [](CRampSoakModel& m) { m.StoreTotalTime(2, 53992); },
     CRampSoakModel::ApplyResult::TooLong, "", 0},
};

TEST_P(CRampSoakModelRefusedApplyTest, WritesNothingAndNamesTheValue)
{
    FillCache(7);
    CRampSoakModel& model = Loaded();
    // The cache holds 1. Rewriting an unedited program would put back the same values and go
    // unnoticed, but a time base written too early shows as 0.
    model.SetTimeBase(0);
    GetParam().edit(model);
    // Apply must fill in the same result that it returns, so a caller can pass the failure on by
    // itself.
    CRampSoakModel::TApplyFailure failure;
    EXPECT_EQ(model.Apply(&failure), GetParam().result);
    EXPECT_EQ(failure.result, GetParam().result);
    EXPECT_EQ(failure.registerId, QString::fromLatin1(GetParam().registerId));
    EXPECT_EQ(failure.rawValue, GetParam().raw);
    EXPECT_FALSE(model.changesApplied);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_TIME_BASE")), 1) << "the time base is not written either";
    for (int p = 1; p <= 3; ++p) {
        EXPECT_EQ(RL::GetValue(StartSP(p)), 7);
        EXPECT_EQ(RL::GetValue(Next(p)), 0);
        for (int s = 1; s <= 9; ++s) {
            EXPECT_EQ(RL::GetValue(Time(p, s)), 7);
            EXPECT_EQ(RL::GetValue(SP(p, s)), 7);
            EXPECT_EQ(RL::GetValue(Event(p, s)), 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CRampSoakModelRefusedApplyTest, ::testing::ValuesIn(kRefusedApplies),
                         [](const auto& row) { return std::string(row.param.name); });

// On the shipped hour:minute controller a segment lasts 0 to 5999 minutes, a program is followed by one
// of its seven programs and a segment has two event outputs (0 to 3).
struct TLimitCase
{
    const char* name;
    std::function<void(CRampSoakModel&)> edit;
    const char* registerId; // empty: the apply passes
    int64_t raw;
};
void PrintTo(const TLimitCase& row, std::ostream* os) { *os << row.name; }

// Runs against a shipped description instead of a test one, so the limits checked here are those
// of the real register entries.
class CRampSoakModelLimitTest : public ::testing::TestWithParam<TLimitCase>
{
protected:
    void SetUp() override
    {
        CConfigurationController::ResetState();
        m_device = UseDevice(QStringLiteral("KC480"), QStringLiteral(ORVALIS_SHIPPED_DESCRIPTORS));
        ASSERT_TRUE(m_device);
        // Every register whose default is a number starts with it, so a refusal can only come from
        // the edit under test. Defaults that are not numbers leave the register without a value.
        for (const auto& reg : std::as_const(*m_device->GetDeviceRegisters().GetRegisters())) {
            bool ok = false;
            const qint64 value = reg->GetInformation()->GetDefaultValue().toLongLong(&ok);
            if (ok) {
                RL::SetValue(reg->GetInformation()->GetUniqueIdentifier(), value);
            }
        }
        // Must follow the loop, which would otherwise put the defaults back over these two
        // durations.
        RL::SetValue(QStringLiteral("HR_PT1_PG1"), 30);
        RL::SetValue(QStringLiteral("HR_PT2_PG1"), 40);
    }
    void TearDown() override { RL::ClearValues(); }

    std::shared_ptr<Device> m_device;
};

// Values at the limit pass and the next one up fails: 5999 and 6000 for a duration, 7 and 8 for
// the next program, 3 and 4 for an event. The duration typed as 99:99 is 99 * 60 + 99 = 6039
// minutes and is refused too.
const TLimitCase kLimitCases[] = {
    {"DurationWithinItsLimit", [](CRampSoakModel& m) { m.SetDuration(1, 5998); }, "", 0},
    {"DurationAtItsLimit", [](CRampSoakModel& m) { m.SetDuration(1, 5999); }, "", 0},
    {"DurationAboveItsLimit", [](CRampSoakModel& m) { m.SetDuration(1, 6000); }, "HR_PT1_PG1", 6000},
    {"DurationOfNinetyNineNinetyNine", [](CRampSoakModel& m) { m.SetDuration(2, 99 * 60 + 99); },
     "HR_PT2_PG1", 6039},
    {"LastProgramsDurationAboveItsLimit",
     [](CRampSoakModel& m) {
         m.currentProgram = 7;
         // The segment has to be taken into use first, because a duration edit moves only points
         // in use.
         m.SetSegmentEnabled(1, true);
         m.SetDuration(1, 6000);
     },
     "HR_PT1_PG7", 6000},
    {"NextProgramAtItsLimit", [](CRampSoakModel& m) { m.SetNextProgram(7); }, "", 0},
    {"NextProgramAboveItsLimit", [](CRampSoakModel& m) { m.SetNextProgram(8); }, "HR_PNEXT_PG1", 8},
    {"EventAtItsLimit", [](CRampSoakModel& m) { m.SetEvent(1, 3); }, "", 0},
    {"EventAboveItsLimit", [](CRampSoakModel& m) { m.SetEvent(2, 4); }, "HR_PE2_PG1", 4},
};

TEST_P(CRampSoakModelLimitTest, RefusesAnyValueBeyondItsRegistersLimitsBeforeWriting)
{
    CRampSoakModel model;
    model.Configure(Ras(*m_device));
    model.Load();
    // Guards the starting point: the two durations above are in use and the default of the third
    // ends the program. The rows that edit segment 2 need it active.
    ASSERT_EQ(model.Current().lastPoint, 2);
    GetParam().edit(model);
    CRampSoakModel::TApplyFailure failure;
    const CRampSoakModel::ApplyResult result = model.Apply(&failure);
    const QString refused = QString::fromLatin1(GetParam().registerId);
    // An empty name marks a row whose apply must pass. It returns here because the rest checks
    // that nothing was written.
    if (refused.isEmpty()) {
        EXPECT_EQ(result, CRampSoakModel::ApplyResult::Ok) << failure.registerId.toStdString();
        EXPECT_TRUE(model.changesApplied);
        return;
    }
    EXPECT_EQ(result, CRampSoakModel::ApplyResult::OutOfRange);
    EXPECT_EQ(failure.registerId, refused);
    EXPECT_EQ(failure.rawValue, GetParam().raw);
    EXPECT_FALSE(model.changesApplied);
    // These registers still hold what SetUp gave them, so neither the refused value nor any other
    // edit got through.
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_PT1_PG1")), 30) << "nothing is written";
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_PT2_PG1")), 40);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_PNEXT_PG1")), 0);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_PT1_PG7")), 0);
}

INSTANTIATE_TEST_SUITE_P(KC480, CRampSoakModelLimitTest, ::testing::ValuesIn(kLimitCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CRampSoakModelTest, AProgramAtTheLongestTotalTimeIsApplied)
{
    CRampSoakModel& model = Loaded();
    // 53991 = 9 * 5999 is the longest total that nine segments can hold. One unit more is refused
    // as too long in the table of refused applies.
    model.StoreTotalTime(1, 53991);
    EXPECT_EQ(model.CheckProgramTimes(), 60);
    EXPECT_EQ(model.Apply(), CRampSoakModel::ApplyResult::Ok);
}

TEST_F(CRampSoakModelTest, ARegisterTheDescriptionLacksRefusesTheApply)
{
    const RASInformation ras = Ras(*m_device);
    auto programs = MakeSharedList<ProgramInformation>();
    // Only the start set point's name is unknown; the next program and the segments are real
    // registers of program 1.
    programs->append(std::make_shared<ProgramInformation>(QStringLiteral("HR_NOT_THERE"), Next(1),
                                                        ras.GetPrograms()->at(0)->GetSegments()));
    m_model.Configure(RASInformation(QStringLiteral("1"), QStringLiteral("9"), ras.GetTimeBase(), {}, programs));
    m_model.Load();
    CRampSoakModel::TApplyFailure failure;
    EXPECT_EQ(m_model.Apply(&failure), CRampSoakModel::ApplyResult::MissingRegister);
    EXPECT_EQ(failure.registerId, QStringLiteral("HR_NOT_THERE"));
    // Next(1) exists and could have been written, so its missing value shows that the registers
    // are looked up before the first write.
    EXPECT_EQ(RL::GetValue(Next(1)), RL::NoValue);
}

TEST_F(CRampSoakModelTest, EveryChangeClearsChangesApplied)
{
    // One entry for each way to edit the model. The names appear in the failure message, since the
    // loop runs inside a single test.
    const std::pair<const char*, std::function<void(CRampSoakModel&)>> kChanges[] = {
        {"next program", [](CRampSoakModel& m) { m.SetNextProgram(2); }},
        {"time base", [](CRampSoakModel& m) { m.SetTimeBase(0); }},
        {"segment ticked", [](CRampSoakModel& m) { m.SetSegmentEnabled(3, true); }},
        {"segment unticked", [](CRampSoakModel& m) { m.SetSegmentEnabled(1, false); }},
        {"set point", [](CRampSoakModel& m) { m.SetSetPoint(2, 12.5); }},
        {"duration", [](CRampSoakModel& m) { m.SetDuration(1, 30); }},
        {"rate", [](CRampSoakModel& m) { m.SetRate(1, 0); }},
        {"event output", [](CRampSoakModel& m) { m.SetEventOutput(1, 2, true); }},
        {"event", [](CRampSoakModel& m) { m.SetEvent(1, 3); }},
        {"example", [](CRampSoakModel& m) { m.LoadExampleProgram(); }},
        {"reset", [](CRampSoakModel& m) { m.ResetProgram(); }},
        {"drag", [](CRampSoakModel& m) {
             RampSoakProgram dragged = m.Current();
             dragged.points[1].time += 5;
             m.ReplaceCurrent(dragged);
         }},
    };
    // These values make the edits real changes: the time base goes from 1 to 0, the duration from
    // 10 to 30, and rate 0 pulls the set point from 10.0 to the start's 0.
    RL::SetValue(QStringLiteral("HR_TIME_BASE"), 1);
    RL::SetValue(Time(1, 1), 10);
    RL::SetValue(SP(1, 1), 100);
    for (const auto& [name, change] : kChanges) {
        // Reloading gives each edit the same starting state. The flag is then set by hand, so only
        // the edit can clear it.
        CRampSoakModel& model = Loaded();
        model.changesApplied = true;
        change(model);
        EXPECT_FALSE(model.changesApplied) << name;
    }
    // The same setters with the values just loaded: raw 100 is 10.0, and the next program without
    // a value loads as 0. The flag must follow a difference in value, not the call itself.
    CRampSoakModel& model = Loaded();
    model.changesApplied = true;
    model.SetSetPoint(1, 10.0);
    model.SetDuration(1, 10);
    model.SetNextProgram(0);
    model.SetTimeBase(1);
    EXPECT_TRUE(model.changesApplied) << "values set to what they were are no change";
}

TEST_F(CRampSoakModelTest, ExampleProgramAlternatesSoaksAndRampsInDisplayUnits)
{
    CRampSoakModel& model = Loaded();
    model.LoadExampleProgram();
    const RampSoakProgram& p = model.Current();
    // Two neighbouring points share a set point, so odd segments soak and even ones ramp up by
    // 400. The values are in display units: 200 means 200.0 and is not divided by ten.
    const double expected[] = {200, 200, 600, 600, 1000, 1000, 1400, 1400, 1800, 1800};
    for (int i = 0; i <= 9; ++i) {
        EXPECT_DOUBLE_EQ(p.points[i].setPoint, expected[i]) << i;
        EXPECT_EQ(p.points[i].time, 60 * i) << i;
    }
    EXPECT_EQ(p.lastPoint, 9);
    EXPECT_EQ(model.selectedPoint, 1);
}

TEST_F(CRampSoakModelTest, TickingARowActivatesTheSegmentsBeforeItWithSixtyUnitsEach)
{
    RL::SetValue(Time(1, 1), 30); // the unused points load at 30 too: their durations are 0
    CRampSoakModel& model = Loaded();
    model.SetSegmentEnabled(4, true);
    const RampSoakProgram& p = model.Current();
    EXPECT_EQ(p.lastPoint, 4);
    // Segment 1 keeps its 30, and segments 2 to 4 add 60 each: 90, 150 and 210. Point 5 is not in
    // use and stays at its loaded 30, although that is now earlier than point 4.
    const int times[] = {0, 30, 90, 150, 210, 30};
    for (int i = 0; i <= 5; ++i) {
        EXPECT_EQ(p.points[i].time, times[i]) << i;
    }
    // Unticking works the other way round: it takes out the segment and all after it, resets their
    // points to time 0 and selects the last point still in use.
    model.SetSegmentEnabled(3, false);
    EXPECT_EQ(model.Current().lastPoint, 2);
    EXPECT_EQ(model.selectedPoint, 2);
    EXPECT_EQ(model.Current().points[3].time, 0);
    EXPECT_EQ(model.Current().points[4].time, 0);
    EXPECT_FALSE(model.Current().segmentActive[3]);
}

TEST_F(CRampSoakModelTest, DurationAndRateEditsMoveOnlyPointsInUse)
{
    // The points load at 10, 30, 30 and 35, and only the first two are in use.
    RL::SetValue(Time(1, 1), 10);
    RL::SetValue(Time(1, 2), 20);
    RL::SetValue(Time(1, 4), 5); // loaded behind an unused segment 3
    RL::SetValue(SP(1, 1), 100);
    CRampSoakModel& model = Loaded();
    ASSERT_EQ(model.Current().lastPoint, 2);
    // Segment 1 grows by 30, so point 2 follows from 30 to 60 and keeps its own duration of 20.
    model.SetDuration(1, 40);
    EXPECT_EQ(model.TimeOf(1, 1), 40);
    EXPECT_EQ(model.TimeOf(1, 2), 60);
    EXPECT_EQ(model.TimeOf(1, 4), 35) << "an unused point keeps its time";
    model.SetRate(1, 0.5); // 10.0 up at 5 raw units a minute: 2 minutes
    // Point 1 went from 40 to 2, and point 2 follows by the same 38, from 60 to 22.
    EXPECT_EQ(model.TimeOf(1, 1), 2);
    EXPECT_EQ(model.TimeOf(1, 2), 22);
    EXPECT_EQ(model.TimeOf(1, 4), 35);
    model.SetRate(1, -0.5); // the wrong sign still gives the time the rise takes
    EXPECT_EQ(model.TimeOf(1, 1), 2);
    ASSERT_EQ(model.Apply(), CRampSoakModel::ApplyResult::Ok);
    EXPECT_EQ(RL::GetValue(Time(1, 1)), 2);
    EXPECT_EQ(RL::GetValue(Time(1, 2)), 20);
    EXPECT_EQ(RL::GetValue(Time(1, 3)), 0) << "the first unused segment still ends the program";
    // The unused points 3 and 4 are still at 30 and 35, so their difference gives back the 5 that
    // was loaded.
    EXPECT_EQ(RL::GetValue(Time(1, 4)), 5) << "an unused segment keeps its duration";
    // Puts point 2 at 3 while point 3 still stands at 30. Ticking segment 3 must replace that old
    // time, or the segment would last 27 instead of 60.
    model.SetDuration(2, 1); // point 2 now before the unused point 3
    model.SetSegmentEnabled(3, true);
    EXPECT_EQ(model.TimeOf(1, 3) - model.TimeOf(1, 2), 60) << "a segment taken into use lasts 60";
    model.SetSegmentEnabled(4, true);
    EXPECT_EQ(model.TimeOf(1, 4) - model.TimeOf(1, 3), 60);
    ASSERT_EQ(model.Apply(), CRampSoakModel::ApplyResult::Ok);
    // Point 4 is now at 123, while the points after it still carry their loaded time of 35. Plain
    // differences would give segment 5 a duration of -88, so no register may turn negative.
    for (int s = 1; s <= 9; ++s) {
        EXPECT_GE(RL::GetValue(Time(1, s)), 0) << s;
    }
}

TEST_F(CRampSoakModelTest, RateZeroMakesASoakAndRatesRoundAwayFromZero)
{
    RL::SetValue(Time(1, 1), 3);
    RL::SetValue(SP(1, 1), 200); // 20.0 over 3 minutes
    RL::SetValue(StartSP(1), 0);
    CRampSoakModel& model = Loaded();
    // 20.0 / 3 = 6.67 becomes 7. The fall to -20.0 gives -6.67 and becomes -7, so both signs are
    // treated alike; cutting the fraction would give 6 and -6.
    EXPECT_EQ(model.Rate(1, 1), std::optional<double>(7));
    model.SetSetPoint(1, -20.0);
    EXPECT_EQ(model.Rate(1, 1), std::optional<double>(-7));
    EXPECT_EQ(model.Rate(1, 2), std::nullopt) << "zero duration has no rate";
    // A soak holds the set point of the point before it, so point 1 takes the start value 0 and
    // the segment keeps its time.
    model.SetRate(1, 0);
    EXPECT_DOUBLE_EQ(model.Current().points[1].setPoint, 0);
}

TEST_F(CRampSoakModelTest, ASegmentNotInUseHasNoRate)
{
    // Segment 1 rises to 600.0 in 60 minutes; segment 2 is loaded unused (duration 0, set point 0).
    RL::SetValue(StartSP(1), 0);
    RL::SetValue(Time(1, 1), 60);
    RL::SetValue(SP(1, 1), 6000);
    CRampSoakModel& model = Loaded();
    ASSERT_FALSE(model.Current().segmentActive[1]);
    // 600.0 in 60 minutes is 10 a minute.
    EXPECT_EQ(model.Rate(1, 1), std::optional<double>(10));
    EXPECT_EQ(model.Rate(1, 2), std::nullopt) << "no duration, so no rate from the previous point's time";
    // Segments taken into use and out again: their points go back to time 0, where the first of them
    // showed a rate from the time of the last point in use.
    model.SetSegmentEnabled(3, true);
    model.SetSetPoint(3, 900.0);
    ASSERT_EQ(model.Rate(1, 2), std::optional<double>(-10));
    ASSERT_EQ(model.Rate(1, 3), std::optional<double>(15));
    model.SetSegmentEnabled(2, false);
    EXPECT_EQ(model.Rate(1, 1), std::optional<double>(10));
    // Point 2 is back at time 0 and point 1 is at 60. Dividing -600.0 by -60 would show a
    // believable rate of 10, so the rate must depend on whether the segment is in use.
    EXPECT_EQ(model.Rate(1, 2), std::nullopt);
    EXPECT_EQ(model.Rate(1, 3), std::nullopt);
}

TEST_F(CRampSoakModelTest, EventOutputsSetAndClearTheirOwnBit)
{
    CRampSoakModel& model = Loaded();
    // Outputs count from 1, so output n is bit n-1: output 3 is the 4 in this mask. The extra high
    // bit shows what each edit does to bits beyond the register.
    model.SetEvent(2, 0x10004);
    model.SetEventOutput(2, 3, true);
    // Switching on an output that is already on changes nothing, and the high bit stays. Only
    // clearing an output, further down, cuts the mask to 16 bits.
    EXPECT_EQ(model.Current().points[2].event, 0x10004);
    model.SetEventOutput(2, 1, true);
    EXPECT_EQ(model.Current().points[2].event, 0x10005);
    model.SetEventOutput(2, 3, false);
    EXPECT_EQ(model.Current().points[2].event, 1) << "bits above the 16 of the register go";
}

TEST_F(CRampSoakModelTest, SequencesFollowTheNextProgramLinks)
{
    const QString end = CTranslationController::GetText(CRampSoakModel::kTextProgramEnds);
    const QString repeat = CTranslationController::GetText(CRampSoakModel::kTextProgramRepeats);
    const QString arrow = QStringLiteral(" \u279C ");
    // A next program of 0 closes the text with the end mark. A link back to the starting program
    // closes it with the repeat mark, while a link to any other program already listed stops after
    // that number with no mark, as in 1, 2, 3, 2.
    const struct
    {
        std::vector<std::pair<int, int>> links;
        QString text;
    } kCases[] = {
        {{}, QStringLiteral("1") + arrow + end},
        {{{1, 1}}, QStringLiteral("1") + arrow + QStringLiteral("1") + arrow + repeat},
        {{{1, 2}, {2, 2}}, QStringLiteral("1 ➜ 2 ➜ 2")},
        {{{1, 2}, {2, 3}, {3, 2}}, QStringLiteral("1 ➜ 2 ➜ 3 ➜ 2")},
        {{{1, 2}, {2, 1}}, QStringLiteral("1 ➜ 2 ➜ 1 ➜ ") + repeat},
        {{{1, 3}, {3, 2}}, QStringLiteral("1 ➜ 3 ➜ 2 ➜ ") + end},
    };
    for (const auto& row : kCases) {
        // The cache keeps the links of the row before, so they are set to 0 before this row's own
        // links go in.
        for (int p = 1; p <= 3; ++p) {
            RL::SetValue(Next(p), 0);
        }
        for (const auto& [from, to] : row.links) {
            RL::SetValue(Next(from), to);
        }
        EXPECT_EQ(Loaded().BuildProgramSequence(1), row.text);
    }
}

TEST_F(CRampSoakModelTest, TimeSequenceShiftsChainedProgramsByTheEndOfTheOneBefore)
{
    RL::SetValue(Next(1), 2);
    RL::SetValue(Time(1, 1), 30);
    RL::SetValue(Time(2, 1), 10);
    RL::SetValue(Time(2, 2), 20);
    CRampSoakModel& model = Loaded();
    (void)model.BuildProgramSequence(1);
    // The sequence is built for the same program before each of these calls, and its text is
    // dropped. Program 1 gives points at 0 and 30; program 2 starts again at 30 and goes on to 40
    // and 60, five points in all.
    const auto points = model.TimeSequence(1);
    ASSERT_EQ(points.size(), 5);
    EXPECT_EQ(points.at(1).time, 30);
    EXPECT_EQ(points.at(2).program, 2);
    // The start point of program 2 shares the time at which program 1 ends, so both points stay in
    // the list.
    EXPECT_EQ(points.at(2).time, 30);
    EXPECT_EQ(points.last().time, 60) << "the chain ends with program 2";
    (void)model.BuildProgramSequence(3);
    const auto alone = model.TimeSequence(3);
    ASSERT_EQ(alone.size(), 1) << "a program without segments shows its start point alone";
    EXPECT_EQ(alone.at(0).time, 0);
}

TEST_F(CRampSoakModelTest, FormatsTimesSetPointsAndEventNames)
{
    // A loaded model is needed because the number of decimals and the event names come from the
    // description. The time formats are static and do not depend on it.
    CRampSoakModel& model = Loaded();
    EXPECT_EQ(CRampSoakModel::FormatHourMinute(90), QStringLiteral("01:30"));
    EXPECT_EQ(CRampSoakModel::FormatHourMinute(5999), QStringLiteral("99:59"));
    EXPECT_EQ(CRampSoakModel::FormatHourMinute(6000), QStringLiteral("100:00"));
    // The two-digit hours of the duration field: what 99:60 to 99:99 typed stays so.
    EXPECT_EQ(CRampSoakModel::FormatDurationField(90), QStringLiteral("01:30"));
    EXPECT_EQ(CRampSoakModel::FormatDurationField(5999), QStringLiteral("99:59"));
    // 99 hours are 5940 minutes. 6000 leaves 60 and 6039 leaves 99, which both fit two digits;
    // 6040 would leave 100, so the hours carry on to 100:40.
    EXPECT_EQ(CRampSoakModel::FormatDurationField(6000), QStringLiteral("99:60"));
    EXPECT_EQ(CRampSoakModel::FormatDurationField(6039), QStringLiteral("99:99"));
    EXPECT_EQ(CRampSoakModel::FormatDurationField(6040), QStringLiteral("100:40"));
    EXPECT_EQ(model.FormatSetPoint(12.26), QStringLiteral("12.3"));
    // The number is a mask: 3 is outputs 1 and 2 together. With 16 names the last valid mask is
    // 15, and a mask outside the list gives an empty name instead of a read past its end.
    EXPECT_EQ(model.GetEventName(3), QStringLiteral("A1+A2"));
    EXPECT_EQ(model.GetEventName(16), QString());
    EXPECT_EQ(model.GetEventName(-1), QString());
}
// The range of the set points and the most labels that fit, followed by the axis expected for
// them.
struct TAxisCase
{
    const char* name;
    double low;
    double high;
    int maxTicks;
    double axisLow;
    double axisHigh;
    int tickCount;
};

void PrintTo(const TAxisCase& row, std::ostream* out) { *out << row.name; }
// The step is the axis range over the tick count less one, so the first row has steps of 200. For
// 400 to 800 a step of 100 would need 300 to 900 and thus seven labels, one too many, so the step
// is 200 here as well. A flat program has no range to divide and gets one unit on either side.
const TAxisCase kAxisCases[] = {
    {"ProgramOfTheScreen", 250, 924, 6, 200, 1000, 5},
    {"PlateauOnARoundValue", 400, 800, 6, 200, 1000, 5},
    {"SequenceOfThreeLabels", 250, 1346, 3, 0, 2000, 3},
    {"FlatProgram", 250, 250, 6, 249, 251, 3},
    {"BelowZero", -50, 120, 6, -100, 150, 6},
};
class CRampSoakAxisTest : public ::testing::TestWithParam<TAxisCase>
{
};

// Whole, round labels with room between the points and the plot's edges.
TEST_P(CRampSoakAxisTest, SetPointAxisHasRoundLabelsAndRoomAtTheEdges)
{
    const TAxisCase& row = GetParam();
    const TSetPointAxis axis = SetPointAxis(row.low, row.high, row.maxTicks);
    EXPECT_DOUBLE_EQ(axis.low, row.axisLow);
    EXPECT_DOUBLE_EQ(axis.high, row.axisHigh);
    EXPECT_EQ(axis.tickCount, row.tickCount);
    // Strictly less: a point lying on a round value gets a further step of room, which is why a
    // low of 400 gives an axis from 200.
    EXPECT_LT(axis.low, row.low);
    EXPECT_GT(axis.high, row.high);
    EXPECT_LE(axis.tickCount, row.maxTicks);
}

INSTANTIATE_TEST_SUITE_P(Ranges, CRampSoakAxisTest, ::testing::ValuesIn(kAxisCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
