// Time programs: the step fields' keys, the step check on the raw values to be stored, the minutes of a
// step, reading and storing a program through the value cache, and program names.
#include "session/CTimePrograms.h"

#include <gtest/gtest.h>

#include "TimeProgramDevice.h"
#include "logic/CNumberText.h"
#include "model/CRegisterValueCache.h"

namespace RL = CRegistersLogicController;

namespace {
/// A number written with "." in the user's locale.
QString Local(const char* text)
{
    // Lets the tables keep one spelling under any locale. Texts without a point, such as "100" or
    // "-", pass through unchanged.
    return QString::fromLatin1(text).replace(QLatin1Char('.'), CNumberText::DecimalSeparator());
}

Step_Info FirstStep(const RTSInformation& rts)
{
    const QList<Step_Info> steps = CTimePrograms::ReadProgramSteps(rts, 0);
    EXPECT_FALSE(steps.isEmpty());
    // value(0) gives a default Step_Info for an empty list, where an index would be out of range;
    // the failed EXPECT above has then already marked the test.
    return steps.value(0);
}

struct TKeyCase
{
    const char* name;
    // A character code and not a literal in each row, since the control keys 3, 22 and 8 have no
    // printable form.
    char16_t key;
    const char* text;
    bool allowMinus;
    // Handed to the filter by the row, so both the point and the comma are tested whatever locale
    // the test runs in.
    char16_t separator;
    bool accepted;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TKeyCase& row, std::ostream* os) { *os << row.name; }
// The filter sees the key and the field's text but not the cursor. A minus is therefore accepted
// with "12" in the field, as it may be typed in front, and refused once the text holds a minus
// anywhere, even at the end as in "12-". Likewise one separator is the limit, and only the given
// one counts. The control codes have to pass, or copy, paste and backspace would stop working in
// the field.
const TKeyCase kKeyCases[] = {
    {"Digit", u'7', "12", false, u'.', true},
    {"Letter", u'a', "", false, u'.', false},
    {"Blank", u' ', "", true, u'.', false},
    {"Copy", 3, "1", false, u'.', true},
    {"Paste", 22, "1", false, u'.', true},
    {"Backspace", 8, "1", false, u'.', true},
    {"FirstSeparator", u'.', "12", false, u'.', true},
    {"SecondSeparator", u'.', "1.2", false, u'.', false},
    {"OtherLocaleSeparator", u',', "12", false, u'.', false},
    {"CommaLocale", u',', "12", false, u',', true},
    {"SecondCommaLocale", u',', "1,2", false, u',', false},
    {"MinusInRate", u'-', "12", false, u'.', false},
    {"MinusInSetPoint", u'-', "12", true, u'.', true},
    {"SecondMinus", u'-', "-12", true, u'.', false},
    {"MinusAfterOneAtTheEnd", u'-', "12-", true, u'.', false},
    {"Plus", u'+', "", true, u'.', false},
};
class CTimeProgramsKeyTest : public ::testing::TestWithParam<TKeyCase> {};
} // namespace

TEST_P(CTimeProgramsKeyTest, FiltersTheKeysOfAStepField)
{
    const TKeyCase& row = GetParam();
    const QChar key(row.key);
    const QChar result =
        CTimePrograms::FilterStepKey(key, QString::fromLatin1(row.text), row.allowMinus, QChar(row.separator));
    // A refused key comes back as character code 7, not as a null character, so a caller has to
    // compare with that or with the key it passed in.
    EXPECT_EQ(result, row.accepted ? key : QChar(7));
}
INSTANTIATE_TEST_SUITE_P(Keys, CTimeProgramsKeyTest, ::testing::ValuesIn(kKeyCases),
                         [](const auto& row) { return std::string(row.param.name); });

namespace {
struct TStepCase
{
    const char* name;
    const char* rate;
    const char* setPoint;
    const char* time;
    // 0 means accepted. In the rows below 200 goes with a value outside its limits, 201 with text
    // that is empty or no number, and 283 with a time that comes to zero seconds.
    int messageId;
    // Raw register values, without the decimal point: a rate of 12.5 is 125 and a set point of
    // -199.9 is -1999. They are compared only when messageId is 0, so the zeros in refused rows
    // check nothing.
    int64_t rateValue;
    int64_t setPointValue;
    int64_t seconds;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TStepCase& row, std::ostream* os) { *os << row.name; }
// Rate 0.0 to 99.9 (raw 0 to 999), set point -199.9 to 999.9, time up to 999 minutes.
const TStepCase kStepCases[] = {
    {"Accepted", "12.5", "100.0", "1.5", 0, 125, 1000, 90},
    {"HighestRate", "99.9", "0", "1", 0, 999, 0, 60},
    // Without its separator 100.0 would read 1000 and 100 would read 100: the raw value decides.
    {"RateOfWholeNumberBeyondLimit", "100", "0", "1", 200, 0, 0, 0},
    {"RateBeyondLimit", "100.0", "0", "1", 200, 0, 0, 0},
    {"NegativeSetPoint", "1", "-199.9", "1", 0, 10, -1999, 60},
    {"SetPointBelowLimit", "1", "-200", "1", 200, 0, 0, 0},
    {"EmptyRate", "", "0", "1", 201, 0, 0, 0},
    {"LoneMinusSetPoint", "1", "-", "1", 201, 0, 0, 0},
    {"TimeNotANumber", "1", "1", "x", 201, 0, 0, 0},
    {"ZeroTime", "1", "1", "0", 283, 0, 0, 0},
    {"TimeUnderASecond", "1", "1", "0.001", 283, 0, 0, 0},
    {"TimeFractionToTheNearestSecond", "1", "1", "0.99", 0, 10, 10, 59},
    // A third of a minute written to four places is still 20 s, not 19.
    {"TimeOfAShortenedFraction", "1", "1", "0.3333", 0, 10, 10, 20},
    {"TimeBeyondLimit", "1", "1", "1000", 200, 0, 0, 0},
};
class CTimeProgramsStepTest : public ::testing::TestWithParam<TStepCase> {};
} // namespace

TEST_P(CTimeProgramsStepTest, ChecksTheValuesToBeStoredAndStoresNothing)
{
    const TStepCase& row = GetParam();
    // MakeCurrent has to come first: the step's registers and limits come from the device it sets
    // up, and the check at the end counts on a cache without values for them.
    const Step_Info step = FirstStep(TimeProgramDevice::MakeCurrent());
    const CTimePrograms::TStepCheck check =
        CTimePrograms::CheckStep(step, Local(row.rate), Local(row.setPoint), Local(row.time));
    EXPECT_EQ(check.messageId, row.messageId) << check.message.toStdString();
    if (row.messageId == 0) {
        EXPECT_EQ(check.rate, row.rateValue);
        EXPECT_EQ(check.setPoint, row.setPointValue);
        EXPECT_EQ(check.timeSeconds, row.seconds);
    }
    // CheckStep only hands back the converted values. Even after an accepted step the four
    // registers must still read NoValue, as writing them is the work of StoreProgram.
    for (const QString& id : {step.RateRegister, step.SetPointRegister, step.TimeRegister, step.EventRegister}) {
        EXPECT_EQ(RL::GetValue(id), RL::NoValue) << id.toStdString();
    }
}
INSTANTIATE_TEST_SUITE_P(Steps, CTimeProgramsStepTest, ::testing::ValuesIn(kStepCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CTimeProgramsTest, ShowsAnAcceptedStepInTheRegistersFormat)
{
    const Step_Info step = FirstStep(TimeProgramDevice::MakeCurrent());
    const CTimePrograms::TStepCheck check = CTimePrograms::CheckStep(step, Local("12.5"), QStringLiteral("100"),
                                                                     QStringLiteral("2"));
    ASSERT_EQ(check.messageId, 0);
    // The texts come back with the register's one decimal, so a typed "100" is shown as 100.0 and
    // the field matches what a later read of the cache would show.
    EXPECT_EQ(check.rateText, Local("12.5"));
    EXPECT_EQ(check.setPointText, Local("100.0"));
}

TEST(CTimeProgramsTest, WritesMinutesAsSecondsAndBack)
{
    struct
    {
        const char* minutes;
        int64_t seconds;
    } const cases[] = {{"1.5", 90}, {"0.99", 59}, {"2", 120}, {"-1.5", -90}, {"0.3333", 20}, {"1.6666", 100}};
    // Minutes times 60, rounded to the nearest second: 0.99 gives 59.4 and so 59, 1.6666 gives
    // 99.996 and so 100. Cutting off the fraction would turn the latter into 99. A negative time
    // keeps its sign.
    for (const auto& row : cases) {
        int64_t seconds = 0;
        ASSERT_TRUE(CTimePrograms::SecondsOfTimeText(Local(row.minutes), seconds)) << row.minutes;
        EXPECT_EQ(seconds, row.seconds) << row.minutes;
    }
    int64_t seconds = 0;
    // The text is a decimal number of minutes, so the clock form for a minute and a half is
    // refused and not read as 1.
    EXPECT_FALSE(CTimePrograms::SecondsOfTimeText(QStringLiteral("1:30"), seconds));
    EXPECT_EQ(CTimePrograms::TimeText(90), Local("1.5"));
    EXPECT_EQ(CTimePrograms::TimeText(150), Local("2.5"));
    // Whole minutes carry no separator or trailing zero, so this text is the same in every locale.
    EXPECT_EQ(CTimePrograms::TimeText(120), QStringLiteral("2"));
}

TEST(CTimeProgramsTest, EverySecondUpToAnHourSurvivesItsMinutesText)
{
    QList<int64_t> lost;
    for (int64_t seconds = 0; seconds <= 3600; ++seconds) {
        // Starts at -1, a value outside the loop's range, so that a call which returned true
        // without setting it would not pass for second 0.
        int64_t back = -1;
        if (!CTimePrograms::SecondsOfTimeText(CTimePrograms::TimeText(seconds), back) || back != seconds) {
            // Collected and reported once after the loop, which keeps a general rounding error
            // from printing thousands of failures.
            lost.append(seconds);
        }
    }
    EXPECT_EQ(lost.size(), 0) << "first lost: " << lost.value(0) << " s";
}

TEST(CTimeProgramsTest, ATimeFieldShowsTheMinutesRoundedToItsLength)
{
    struct
    {
        int64_t seconds;
        const char* shown;
    } const cases[] = {{20, "0.3333"},  {59, "0.9833"},   {100, "1.6667"},  {90, "1.5"},
                       {120, "2"},      {3599, "59.983"}, {6001, "100.02"}, {59940, "999"},
                       {65520, "1092"}, {0, "0"},         {-90, "-1.5"},    {-100, "-1.667"}};
    for (const auto& row : cases) {
        // The text may take six characters, with sign and separator counted, and decimals are
        // given up to fit: 3599 s is 59.98333 minutes and becomes 59.983, 6001 s becomes 100.02,
        // and -100 s has room for only three decimals as -1.667.
        const QString text = CTimePrograms::TimeFieldText(row.seconds, 6);
        EXPECT_EQ(text, Local(row.shown)) << row.seconds;
        int64_t back = 0;
        ASSERT_TRUE(CTimePrograms::SecondsOfTimeText(text, back));
        // The shortened text must still lead back to the same second. With two decimals the error
        // is at most 0.005 minutes, or 0.3 s, which rounding to whole seconds removes: 100.02
        // minutes are 6001.2 s and give 6001.
        EXPECT_EQ(back, row.seconds) << row.shown;
    }
}

TEST(CTimeProgramsTest, ReadsAProgramsStepsFromTheCache)
{
    const RTSInformation rts = TimeProgramDevice::MakeCurrent();
    // The values go into the cache after MakeCurrent and before the read, because Step_Info holds
    // texts made at the time of the call and does not follow later changes.
    RL::SetValue(QStringLiteral("HR_R1_T1"), 90);
    RL::SetValue(QStringLiteral("HR_R1_RATE1"), 125);
    RL::SetValue(QStringLiteral("HR_R1_SP1"), 1000);
    RL::SetValue(QStringLiteral("HR_R1_E1"), 2);
    // A first step of 0 s makes the second program count as not present below, although the device
    // has registers for it and TotalPrograms still gives 2.
    RL::SetValue(QStringLiteral("HR_R2_T1"), 0);
    const QList<Step_Info> steps = CTimePrograms::ReadProgramSteps(rts, 0);
    ASSERT_EQ(steps.size(), 3);
    EXPECT_EQ(steps[0].Time, Local("1.5"));
    EXPECT_EQ(steps[0].Rate, Local("12.5"));
    EXPECT_EQ(steps[0].SetPoint, Local("100.0"));
    EXPECT_EQ(steps[0].Event, 2);
    // Index counts from 0 while the register names count from 1, so the step with index 2 belongs
    // to HR_R1_T3.
    EXPECT_EQ(steps[2].Index, 2);
    EXPECT_EQ(steps[2].TimeRegister, QStringLiteral("HR_R1_T3"));
    EXPECT_EQ(steps[2].PreviousTimeRegister, QStringLiteral("HR_R1_PT3"));
    EXPECT_EQ(CTimePrograms::TotalPrograms(rts), 2);
    EXPECT_TRUE(CTimePrograms::IsProgramPresent(rts, 0));
    EXPECT_FALSE(CTimePrograms::IsProgramPresent(rts, 1));
    // Index 2 lies past the last of the two programs: the answer is false, and reading the steps
    // of such a program gives an empty list.
    EXPECT_FALSE(CTimePrograms::IsProgramPresent(rts, 2));
    EXPECT_TRUE(CTimePrograms::ReadProgramSteps(rts, 5).isEmpty());
}

TEST(CTimeProgramsTest, StoresAProgramWithTheRegistersDecimals)
{
    const RTSInformation rts = TimeProgramDevice::MakeCurrent();
    QList<Step_Info> steps = CTimePrograms::ReadProgramSteps(rts, 0);
    ASSERT_EQ(steps.size(), 3);
    // Typed without a decimal on purpose: it must be stored as 1000, the same raw value as
    // "100.0", and not as 100. That is above the 999 CheckStep accepts for this register, so
    // StoreProgram converts without applying that limit.
    steps[0].Rate = QStringLiteral("100");
    steps[0].SetPoint = Local("100.0");
    steps[0].Time = Local("1.5");
    steps[0].Event = 1;
    steps[1].Rate = Local("2.5");
    steps[1].SetPoint = QStringLiteral("-5");
    steps[1].Time = Local("0.99");
    steps[2].Rate = QStringLiteral("0");
    steps[2].SetPoint = QStringLiteral("0");
    steps[2].Time = QStringLiteral("0");
    QString error;
    ASSERT_TRUE(CTimePrograms::StoreProgram(steps, &error)) << error.toStdString();
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R1_RATE1")), 1000);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R1_SP1")), 1000);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R1_T1")), 90);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R1_E1")), 1);
    // The register's one decimal scales each text: 2.5 becomes 25 and -5 becomes -50. The time has
    // no such scale and goes from minutes to seconds, 0.99 to 59.
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R1_RATE2")), 25);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R1_SP2")), -50);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R1_T2")), 59);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R1_T3")), 0);
    // The second step's set-value statements ran.
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R1_PT3")), 7);
}

TEST(CTimeProgramsTest, StoresNothingWhenAnyStepDoesNotConvert)
{
    const RTSInformation rts = TimeProgramDevice::MakeCurrent();
    QList<Step_Info> steps = CTimePrograms::ReadProgramSteps(rts, 0);
    ASSERT_EQ(steps.size(), 3);
    for (Step_Info& step : steps) {
        step.Rate = QStringLiteral("1");
        step.SetPoint = QStringLiteral("1");
        step.Time = QStringLiteral("1");
    }
    // Only the last step is bad, while the two before it would convert. That the first step's
    // registers stay at NoValue shows that every step is converted before any is written; storing
    // step by step would leave half a program in the cache.
    for (const QString& bad : {QStringLiteral("-"), QString(), QStringLiteral("1a")}) {
        steps[2].SetPoint = bad;
        QString error;
        EXPECT_FALSE(CTimePrograms::StoreProgram(steps, &error));
        EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R1_RATE1")), RL::NoValue);
        EXPECT_EQ(RL::GetValue(QStringLiteral("HR_R1_T1")), RL::NoValue);
    }
}

TEST(CTimeProgramsTest, ClearsEveryRegisterOfADeletedProgram)
{
    const RTSInformation rts = TimeProgramDevice::MakeCurrent();
    // Only the register names in these steps matter to ClearProgram, so it does no harm that they
    // are read before the values below are set.
    const QList<Step_Info> steps = CTimePrograms::ReadProgramSteps(rts, 1);
    for (const char* id : {"HR_R2_RATE2", "HR_R2_SP2", "HR_R2_T2", "HR_R2_E2", "HR_R2_PT2"}) {
        RL::SetValue(QString::fromLatin1(id), 7);
    }
    CTimePrograms::ClearProgram(steps);
    for (const char* id : {"HR_R2_RATE2", "HR_R2_SP2", "HR_R2_T2", "HR_R2_E2", "HR_R2_PT2"}) {
        // Cleared means a stored 0, not NoValue. The previous time register HR_R2_PT2 is included,
        // so a field added to Step_Info with a register of its own needs clearing as well.
        EXPECT_EQ(RL::GetValue(QString::fromLatin1(id)), 0) << id;
    }
}

TEST(CTimeProgramsTest, NamesProgramsBeyondTheTenNames)
{
    QStringList names;
    for (int i = 1; i <= 10; ++i) {
        names.append(QStringLiteral("Name %1").arg(i));
    }
    EXPECT_EQ(CTimePrograms::ProgramName(names, 0), QStringLiteral("Name 1"));
    EXPECT_EQ(CTimePrograms::ProgramName(names, 9), QStringLiteral("Name 10"));
    // The list covers indexes 0 to 9. Any other index, negative ones included, gets a made-up name
    // that is not empty and not one of the ten, and 10 and 12 must get different ones so that a
    // user can tell the programs apart.
    for (const int index : {10, 12, -1}) {
        const QString name = CTimePrograms::ProgramName(names, index);
        EXPECT_FALSE(name.isEmpty()) << index;
        EXPECT_FALSE(names.contains(name)) << index;
        EXPECT_NE(CTimePrograms::ProgramName(names, 10), CTimePrograms::ProgramName(names, 12));
    }
}
