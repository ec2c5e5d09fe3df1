// What the monitoring screen shows for cached values (lamps, hexadecimal rows, chart axis and numbers)
// and the rows of its modules and inputs-and-outputs columns built from a rack.

#include "session/CMonitoringView.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "ServedDescription.h"
#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "services/UserLocale.h"
#include "session/CModuleRack.h"
#include "session/CMonitoringPlan.h"

namespace RL = CRegistersLogicController;
using CMonitoringView::TLamp;
using namespace ServedDescription;

namespace {
// One row gives a raw register value and a colour code, with the lamp that StatusLamp must return
// for the pair.
struct TStatusLampCase
{
    const char* name;
    int64_t raw;
    int ledColor;
    TLamp lamp;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so each overload has to stay in the
// namespace of its row type.
void PrintTo(const TStatusLampCase& row, std::ostream* out) { *out << row.name; }

// The row with -3 fixes that a negative value lights the lamp too: the test is "not zero", unlike
// IoLamp, which wants a value above zero. Colour 0 lights red, while 1 and 7 both light green. The
// marker RL::NoValue must be sorted out before that test, or it would count as a lit value.
const TStatusLampCase kStatusLampCases[] = {
    {"ZeroIsGrey", 0, 0, TLamp::Grey},
    {"RedGroupLit", 5, 0, TLamp::Red},
    {"GreenGroupLit", 5, 1, TLamp::Green},
    {"AnyOtherColourIsGreen", -3, 7, TLamp::Green},
    // A register without a value once lit its lamp.
    {"NoValueIsGreyInARedGroup", RL::NoValue, 0, TLamp::Grey},
    {"NoValueIsGreyInAGreenGroup", RL::NoValue, 1, TLamp::Grey},
};

class StatusLampTest : public ::testing::TestWithParam<TStatusLampCase>
{
};

TEST_P(StatusLampTest, LampFollowsValueAndColour)
{
    EXPECT_EQ(CMonitoringView::StatusLamp(GetParam().raw, GetParam().ledColor), GetParam().lamp);
}

// The row name becomes the suffix of the test name, so GoogleTest needs it to be unique within the
// table and made of letters, digits and underscores, without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Values, StatusLampTest, ::testing::ValuesIn(kStatusLampCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A midnight (UTC): a whole multiple of every step.
constexpr int64_t kT0 = 999993600000;

// The inputs are the first and last time of the points in milliseconds; the rest is the axis
// expected from them. tickCount counts labels, so it is one more than the number of steps.
struct TTimeAxisCase
{
    const char* name;
    int64_t firstMs;
    int64_t lastMs;
    int64_t axisFirstMs;
    int64_t axisLastMs;
    int tickCount;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TTimeAxisCase& row, std::ostream* os) { *os << row.name; }
// EndsMovedOutToLabels: 2000 goes down to 0 and 13000 up to 15000, which is three steps of 5000
// and so four labels. In TwelveStepsTakeTen, 60000 / 5000 would need thirteen labels, so the step
// grows to 10000 and leaves six steps and seven labels. When the last time lies before the first,
// only the first counts: 7000 gives the axis 5000 to 10000.
const TTimeAxisCase kTimeAxisCases[] = {
    {"OnePointOnALabel", kT0, kT0, kT0, kT0 + 5000, 2},
    {"OnePointBetweenLabels", kT0 + 1234, kT0 + 1234, kT0, kT0 + 5000, 2},
    {"EndsMovedOutToLabels", kT0 + 2000, kT0 + 13000, kT0, kT0 + 15000, 4},
    {"EndsOnLabelsStay", kT0 + 5000, kT0 + 20000, kT0 + 5000, kT0 + 20000, 4},
    {"ElevenStepsStayAtFive", kT0, kT0 + 55000, kT0, kT0 + 55000, 12},
    {"TwelveStepsTakeTen", kT0, kT0 + 60000, kT0, kT0 + 60000, 7},
    {"AnHourTakesTenMinutes", kT0 + 100, kT0 + 3600000, kT0, kT0 + 3600000, 7},
    {"LastBeforeFirstIsOnePoint", kT0 + 7000, kT0 + 6000, kT0 + 5000, kT0 + 10000, 2},
};

class TimeAxisTest : public ::testing::TestWithParam<TTimeAxisCase>
{
};

// Besides the exact results of each row, the test checks rules that hold for the whole table, so a
// new row is also tested for even spacing and for covering its points.
TEST_P(TimeAxisTest, LabelsFallEvenlyOnMultiplesOfFiveSeconds)
{
    const TTimeAxisCase& row = GetParam();
    const CMonitoringView::TTimeAxis axis = CMonitoringView::TimeAxis(row.firstMs, row.lastMs);
    EXPECT_EQ(axis.firstMs, row.axisFirstMs);
    EXPECT_EQ(axis.lastMs, row.axisLastMs);
    EXPECT_EQ(axis.tickCount, row.tickCount);
    // This has to stop the test on failure, because the code below divides by tickCount - 1, which
    // is zero for a single label.
    ASSERT_GE(axis.tickCount, 2);
    ASSERT_LE(axis.tickCount, CMonitoringView::kMaxTimeLabels);
    // For an axis of 15000 ms with four labels the step is 15000 / 3 = 5000. The remainder checked
    // next must be zero, or the integer division would hide uneven labels.
    const int64_t step = (axis.lastMs - axis.firstMs) / (axis.tickCount - 1);
    EXPECT_EQ((axis.lastMs - axis.firstMs) % (axis.tickCount - 1), 0);
    EXPECT_EQ(step % CMonitoringView::kTimeLabelStepMs, 0);
    // Labels sit on multiples of the step in absolute time, not at offsets from the first point,
    // so with a ten-minute step they fall on whole ten minutes.
    EXPECT_EQ(axis.firstMs % step, 0);
    // The smaller of the two times is used because one row has its last time before its first.
    EXPECT_LE(axis.firstMs, std::min(row.firstMs, row.lastMs));
    EXPECT_GE(axis.lastMs, row.lastMs);
}

INSTANTIATE_TEST_SUITE_P(Spans, TimeAxisTest, ::testing::ValuesIn(kTimeAxisCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The two wide constants are positive as 64-bit numbers, so comparing the full value with zero
// would light them. Grey is expected because only the low 32 bits, read as a signed number,
// decide.
TEST(MonitoringViewTest, InputAndOutputLampsAreGreenOnlyAboveZero)
{
    EXPECT_EQ(CMonitoringView::IoLamp(1), TLamp::Green);
    EXPECT_EQ(CMonitoringView::IoLamp(0), TLamp::Grey);
    EXPECT_EQ(CMonitoringView::IoLamp(RL::NoValue), TLamp::Grey);
    EXPECT_EQ(CMonitoringView::IoLamp(0x1'0000'0000LL), TLamp::Grey); // low 32 bits are 0
    EXPECT_EQ(CMonitoringView::IoLamp(0xFFFF'FFFFLL), TLamp::Grey);   // -1 as a signed 32-bit value
}

// 26 is 1A in hexadecimal and is padded to four digits, while the five digits of 0x12345 are kept
// uncut. A negative value shows its full 64-bit two's complement pattern, hence sixteen F digits
// for -1.
TEST(MonitoringViewTest, HexRowsShowAtLeastFourDigitsAndNothingWithoutAValue)
{
    EXPECT_EQ(CMonitoringView::HexText(26), QStringLiteral("0x001A"));
    EXPECT_EQ(CMonitoringView::HexText(0x12345), QStringLiteral("0x12345"));
    EXPECT_EQ(CMonitoringView::HexText(-1), QStringLiteral("0xFFFFFFFFFFFFFFFF"));
    // Not the marker's sixteen digits.
    EXPECT_EQ(CMonitoringView::HexText(RL::NoValue), QString());
}

// The accepted texts begin with HR_ or VR_ in either case. A literal unit such as % and an empty
// unit are both refused.
TEST(MonitoringViewTest, UnitsNamingARegisterGoOnTheLeftAxis)
{
    EXPECT_TRUE(CMonitoringView::IsLeftAxisUnit(QStringLiteral("HR_UNIT")));
    EXPECT_TRUE(CMonitoringView::IsLeftAxisUnit(QStringLiteral("hr_unit")));
    EXPECT_TRUE(CMonitoringView::IsLeftAxisUnit(QStringLiteral("vr_scale")));
    EXPECT_FALSE(CMonitoringView::IsLeftAxisUnit(QStringLiteral("%")));
    EXPECT_FALSE(CMonitoringView::IsLeftAxisUnit(QString()));
}

TEST(MonitoringViewTest, ChartNumbersAcceptEitherDecimalSeparator)
{
    EXPECT_EQ(CMonitoringView::ChartNumber(QStringLiteral("12.5")), 12.5);
    EXPECT_EQ(CMonitoringView::ChartNumber(QStringLiteral("12,5")), 12.5);
    EXPECT_EQ(CMonitoringView::ChartNumber(QStringLiteral("-3")), -3.0);
    // Digits inside other text do not count: the result is an empty optional, neither 100 nor 0,
    // so a caller can tell "no number" from a real zero.
    EXPECT_FALSE(CMonitoringView::ChartNumber(QStringLiteral("Pt100")).has_value());
}

// The value cache, the configuration and the translations are reached through static calls and
// outlive a test. The fixture therefore puts them in a known state first: KC480 as the current
// device and no register holding a value.
class MonitoringCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CConfigurationController::ResetState();
        // The lines are checked in the descriptions' own words: tables another test loaded would
        // translate them.
        CTranslationController::ClearTranslations();
        // std::as_const makes the loop use const iterators, which on an implicitly shared Qt list
        // avoids a detach and with it a deep copy.
        for (const auto& device : std::as_const(*Catalogue())) {
            if (device->GetAbout().GetProductName() == QStringLiteral("KC480")) {
                ASSERT_EQ(CConfigurationController::SetCurrentDevice(*device),
                          CConfigurationController::kConfigOk);
            }
        }
        RL::ClearValues();
    }
    void TearDown() override { RL::ClearValues(); }
};

TEST_F(MonitoringCacheTest, AChartValueIsTakenOnce)
{
    // This register sets the decimals of HR_PV: with 1, the raw 253 stored next reads as 25.3.
    RL::SetValue(QStringLiteral("HR_INPUT_DPPO"), 1);
    RL::SetValue(QStringLiteral("HR_PV"), 253);
    // Taking the value also removes it from the cache, which is why the second call below finds
    // nothing although no one cleared the register.
    const CMonitoringView::TChartValue first = CMonitoringView::TakeChartValue(QStringLiteral("HR_PV"));
    // Dereferencing an empty optional is undefined behaviour, so a missing value must end the test
    // here.
    ASSERT_TRUE(first.value.has_value());
    EXPECT_DOUBLE_EQ(*first.value, 25.3);
    EXPECT_EQ(first.title, QStringLiteral("PV"));
    // Until read again the chart has no point and says so.
    const CMonitoringView::TChartValue second = CMonitoringView::TakeChartValue(QStringLiteral("HR_PV"));
    EXPECT_FALSE(second.value.has_value()); // what the label says then: MonitoringMissingChartValueTest
    // The unit around a register's text is no part of the number.
    RL::SetValue(QStringLiteral("HR_MV"), 425);
    const CMonitoringView::TChartValue power = CMonitoringView::TakeChartValue(QStringLiteral("HR_MV"));
    ASSERT_TRUE(power.value.has_value());
    EXPECT_DOUBLE_EQ(*power.value, 42.5);
}

struct TMissingChartValueCase
{
    const char* name;
    // Index handed to SetLanguage; 1 is English, the language the fixture returns to afterwards.
    int language;
    const char* shown;
};

void PrintTo(const TMissingChartValueCase& row, std::ostream* out) { *out << row.name; }

const TMissingChartValueCase kMissingChartValueCases[] = {
    {"Portuguese", 0, "Erro"},
    {"English", 1, "Error"},
    {"Spanish", 2, "Error"},
    {"French", 3, "Erreur"},
};

// MonitoringCacheTest already derives from ::testing::Test, so the parameter comes from
// WithParamInterface. TestWithParam would bring in a second Test base and make the class
// ambiguous.
class MonitoringMissingChartValueTest : public MonitoringCacheTest,
                                        public ::testing::WithParamInterface<TMissingChartValueCase>
{
protected:
    // Undoes the tables and the language that this test loads, then calls the base version
    // explicitly, since an override replaces it and the cache would otherwise keep its values.
    void TearDown() override
    {
        CTranslationController::ClearTranslations();
        CConfigurationController::SetLanguage(1);
        MonitoringCacheTest::TearDown();
    }
};

TEST_P(MonitoringMissingChartValueTest, IsSaidInTheProgramsLanguage)
{
    // The inherited SetUp has dropped all tables, so the test must load them itself before it asks
    // for a translated text.
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    CConfigurationController::SetLanguage(GetParam().language);
    // No value was set after SetUp emptied the cache, so HR_PV is missing and the text is the
    // translated error word.
    const CMonitoringView::TChartValue value = CMonitoringView::TakeChartValue(QStringLiteral("HR_PV"));
    EXPECT_FALSE(value.value.has_value());
    EXPECT_EQ(value.text.toStdString(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Languages, MonitoringMissingChartValueTest, ::testing::ValuesIn(kMissingChartValueCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Keeps the two locales apart, so a row can show which of them supplies the decimal separator.
struct TChartTextCase
{
    const char* name;
    QLocale user;    // the user's regional settings
    QLocale program; // Qt's default locale: the program's language
    int64_t raw;     // HR_PV with one decimal
    const char* shown;
};

void PrintTo(const TChartTextCase& row, std::ostream* out) { *out << row.name; }

// In the first two rows the user and the program disagree. Formatting 253 with the program's
// locale would give "25,3" in the first row and "25.3" in the second, the reverse of what is
// expected. The last two rows pass 1000 once scaled, where a locale's usual number format could
// insert a group separator.
const TChartTextCase kChartTextCases[] = {
    {"PointUserPortugueseProgram", QLocale(QLocale::English, QLocale::UnitedStates),
     QLocale(QLocale::Portuguese, QLocale::Brazil), 253, "25.3"},
    {"CommaUserEnglishProgram", QLocale(QLocale::Portuguese, QLocale::Brazil),
     QLocale(QLocale::English, QLocale::UnitedStates), 253, "25,3"},
    // No thousands separator in either.
    {"PointUserThousands", QLocale(QLocale::English, QLocale::UnitedStates),
     QLocale(QLocale::English, QLocale::UnitedStates), 12345, "1234.5"},
    {"CommaUserThousands", QLocale(QLocale::French, QLocale::France),
     QLocale(QLocale::French, QLocale::France), -12345, "-1234,5"},
};

class MonitoringChartTextTest : public MonitoringCacheTest, public ::testing::WithParamInterface<TChartTextCase>
{
protected:
    // Both locale settings are global to the process, so they are put back before the base class
    // clears the cache.
    void TearDown() override
    {
        QLocale::setDefault(m_savedDefault);
        UserLocale::ResetForTesting();
        MonitoringCacheTest::TearDown();
    }

    // A default-constructed QLocale copies the current default. The fixture is built before the
    // test body calls setDefault, so this holds the setting from before the test.
    QLocale m_savedDefault;
};

TEST_P(MonitoringChartTextTest, AChartValueIsShownWithTheUsersDecimalSeparator)
{
    const TChartTextCase& row = GetParam();
    UserLocale::SetForTesting(row.user);
    QLocale::setDefault(row.program);
    RL::SetValue(QStringLiteral("HR_INPUT_DPPO"), 1);
    RL::SetValue(QStringLiteral("HR_PV"), row.raw);
    const CMonitoringView::TChartValue value = CMonitoringView::TakeChartValue(QStringLiteral("HR_PV"));
    ASSERT_TRUE(value.value.has_value());
    // The cast comes before the division; as integers, 253 / 10 would give 25.
    EXPECT_DOUBLE_EQ(*value.value, static_cast<double>(row.raw) / 10);
    EXPECT_EQ(value.text.toStdString(), row.shown);
}

INSTANTIATE_TEST_SUITE_P(Locales, MonitoringChartTextTest, ::testing::ValuesIn(kChartTextCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(MonitoringCacheTest, StatusRowsOfARegisterWithoutAValueShowNothingLit)
{
    // The second argument chooses the form of the row: 1 is a lamp, 2 a hexadecimal text. The
    // third is the colour code, as in StatusLamp.
    const CMonitoringView::TStatusRow lamp =
        CMonitoringView::StatusRow(QStringLiteral("HR_ALM_STATUS_A1"), 1, 0);
    EXPECT_EQ(lamp.lamp, TLamp::Grey);
    // A missing value turns the lamp grey but does not hide it; only the hexadecimal form goes
    // without one.
    EXPECT_TRUE(lamp.lampVisible);
    const CMonitoringView::TStatusRow hex = CMonitoringView::StatusRow(QStringLiteral("HR_OUT_STATUS"), 2, 1);
    // setText is true although the text is empty: the row asks for its text to be set to nothing,
    // so "no value" differs from "leave the text alone".
    EXPECT_TRUE(hex.setText);
    EXPECT_EQ(hex.text, QString());
    EXPECT_FALSE(hex.lampVisible);

    RL::SetValue(QStringLiteral("HR_OUT_STATUS"), 26);
    EXPECT_EQ(CMonitoringView::StatusRow(QStringLiteral("HR_OUT_STATUS"), 2, 1).text,
              QStringLiteral("0x001A"));
    RL::SetValue(QStringLiteral("HR_ALM_STATUS_A1"), 1);
    EXPECT_EQ(CMonitoringView::StatusRow(QStringLiteral("HR_ALM_STATUS_A1"), 1, 0).lamp, TLamp::Red);
}

TEST_F(MonitoringCacheTest, InformationLinesShowTheFirstTenAndKeepTheRest)
{
    RL::SetValue(QStringLiteral("HR_PROG_RUN"), 3);
    auto shown = MakeSharedList<RegisterIdentification>();
    shown->append(std::make_shared<RegisterIdentification>(QStringLiteral("HR_PROG_RUN")));
    QStringList before(10, QStringLiteral("old"));
    const QStringList lines = CMonitoringView::BuildInformationTexts(shown, before);
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines.at(0), QStringLiteral("Program running: Program 3"));
    EXPECT_EQ(lines.at(1), QStringLiteral("old"));
}

/// The shipped rack head with modules placed in its rack.
class MonitoringPlanTest : public ::testing::Test
{
protected:
    // The order matters: the rack head must be found and made current before its compatible
    // modules are loaded into m_slots and m_map, which Plug and Build then use. The tables and
    // English are set because the tests compare labels such as "Input 1".
    void SetUp() override
    {
        CConfigurationController::ResetState();
        m_rack = Find(QStringLiteral("KR800"));
        ASSERT_TRUE(m_rack);
        ASSERT_EQ(CConfigurationController::SetCurrentDevice(*m_rack), CConfigurationController::kConfigOk);
        (void)CModuleRack::LoadCompatibleModules(*m_rack, Catalogue(), m_slots, m_map, {});
        CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
        CConfigurationController::SetLanguage(1);
    }
    void TearDown() override
    {
        CTranslationController::ClearTranslations();
        CConfigurationController::ResetState();
    }

    // Gives a null pointer when the catalogue has no product of that name, so callers assert the
    // result before using it.
    static std::shared_ptr<Device> Find(const QString& name)
    {
        for (const auto& device : std::as_const(*Catalogue())) {
            if (device->GetAbout().GetProductName() == name) {
                return device;
            }
        }
        return nullptr;
    }

    // slotNumber counts from 1, as on the labels. The helper returns void because the ASSERT
    // macros leave a function with a plain return; a failure ends this helper, not the calling
    // test.
    void Plug(const QString& name, int slotNumber)
    {
        const auto module = Find(name);
        ASSERT_TRUE(module);
        const DeviceIdentification identification = module->GetIdentification();
        // Integer division drops the last digit of the firmware version, so 123 would be looked up
        // as 12.
        ASSERT_EQ(CModuleRack::InsertModule(identification.GetDeviceIdentifier(),
                                            identification.GetFirmwareVersion() / 10, slotNumber, m_map,
                                            m_slots, {}),
                  CSlots::kModuleInserted);
    }

    std::shared_ptr<Device> m_rack;
    // Filled by LoadCompatibleModules, changed by InsertModule and read by Build, always together
    // with m_map.
    CSlots m_slots;
    TModuleMap m_map;
};

TEST_F(MonitoringPlanTest, OwnPointsComeFirstThenEachModuleChannelWithItsSlot)
{
    Plug(QStringLiteral("KM8DI"), 3);
    Plug(QStringLiteral("KM4RO"), 5);
    // Bits 0, 1 and 8: two inputs and one coil of the device's own.
    const CMonitoringPlan::TPlan plan = CMonitoringPlan::Build(*m_rack, m_slots, m_map, 0x103);
    EXPECT_TRUE(plan.hasRack);
    EXPECT_TRUE(plan.hasIo);
    EXPECT_EQ(plan.moduleCount, 2);
    EXPECT_EQ(plan.diCount, 2u);
    EXPECT_EQ(plan.coilCount, 1u);
    EXPECT_EQ(plan.moduleDiCount, 8);
    EXPECT_EQ(plan.moduleCoilCount, 4);
    // 2 inputs and 1 coil of the device, 8 module inputs and 4 module coils make 15. Module points
    // therefore start at index 3, the inputs end at 10 and the last coil is at 14.
    ASSERT_EQ(plan.ioPoints.size(), 15);
    EXPECT_EQ(plan.ioPoints.at(0).label, QStringLiteral("Input 1"));
    EXPECT_EQ(plan.ioPoints.at(2).label, QStringLiteral("Output 1"));
    EXPECT_EQ(CMonitoringPlan::PointName(plan.ioPoints.at(2)), QStringLiteral("COIL_0_0"));
    const CMonitoringPlan::TIoPoint& firstModuleInput = plan.ioPoints.at(3);
    EXPECT_EQ(firstModuleInput.label, QStringLiteral("Input 1 (KM8DI)"));
    // The address is the slot number times ten plus the channel counted from 0: slot 3 gives 30 to
    // 37, and the fourth coil in slot 5 gives 53.
    EXPECT_EQ(firstModuleInput.address, 30);
    EXPECT_EQ(CMonitoringPlan::PointName(firstModuleInput), QStringLiteral("DISCRETE_INPUT_3_0"));
    const CMonitoringPlan::TIoPoint& lastModuleInput = plan.ioPoints.at(10);
    EXPECT_EQ(lastModuleInput.address, 37);
    EXPECT_EQ(CMonitoringPlan::PointName(lastModuleInput), QStringLiteral("DISCRETE_INPUT_3_7"));
    const CMonitoringPlan::TIoPoint& lastCoil = plan.ioPoints.at(14);
    EXPECT_EQ(lastCoil.label, QStringLiteral("Output 4 (KM4RO)"));
    EXPECT_EQ(lastCoil.address, 53);
    EXPECT_EQ(CMonitoringPlan::PointName(lastCoil), QStringLiteral("COIL_5_3"));
    ASSERT_EQ(plan.moduleRows.size(), 2);
    // slotIndex counts from 0 while the text shows the slot number from 1, so slot 3 has index 2.
    EXPECT_EQ(plan.moduleRows.at(0).slotIndex, 2);
    EXPECT_TRUE(plan.moduleRows.at(0).text.contains(QStringLiteral("KM8DI (Slot 3)")))
        << plan.moduleRows.at(0).text.toStdString();
}

TEST_F(MonitoringPlanTest, NoIoWithoutPointsAndNothingAtAllWithoutARack)
{
    Plug(QStringLiteral("KM4AI"), 1);
    // 0x0F000000 sets bits 24 to 27 only, so the device adds no points of its own.
    const CMonitoringPlan::TPlan plan = CMonitoringPlan::Build(*m_rack, m_slots, m_map, 0x0F000000);
    EXPECT_FALSE(plan.hasIo); // bits above 23 count nothing; analogue channels are no lamps
    EXPECT_EQ(plan.moduleCount, 1);
    const auto single = Find(QStringLiteral("KC480"));
    ASSERT_TRUE(single);
    // The slots and the map still hold the plugged module and all 24 point bits are set, yet the
    // plan stays empty: having no rack on the device decides before either is looked at.
    const CMonitoringPlan::TPlan none = CMonitoringPlan::Build(*single, m_slots, m_map, 0xFFFFFF);
    EXPECT_FALSE(none.hasRack);
    EXPECT_EQ(none.moduleCount, 0);
    EXPECT_TRUE(none.ioPoints.isEmpty());
}
} // namespace
