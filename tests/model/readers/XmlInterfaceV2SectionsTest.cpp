/*
 * Checks the remaining version 2 sections: monitoring, hardware variants, model conversion,
 * diagnostics and view mode. One test reads a complete fixture and another a document without
 * these sections, which fixes the defaults; the others vary a single element through short XML
 * bodies passed to Read. The tables separate three outcomes: a silent default, a message in the
 * notes with the read still accepted, and refusal of the whole file. Variant and Lamp build the
 * repeated markup so that a row shows only what differs.
 */
#include "model/readers/XmlInterfaceV2Sections.h"

#include <gtest/gtest.h>

#include "XmlInterfaceTestHelpers.h"

using InterfaceTest::Ids;
using InterfaceTest::Missing;
using InterfaceTest::Read;
using InterfaceTest::ReadFixture;
using XmlInterfaceParser::kReadOk;
using XmlInterfaceParser::kReadRejected;

namespace {
// The placeholder takes an optional DeviceIdentifier element. The spelling Descriptionfull, with a
// small f, is the one the reader looks for; the test of the conversion entry shows what another
// spelling does.
const char* const kInformation = "<Information><HardwareTypeValue>1</HardwareTypeValue><HardwareTypeAddress>H"
                                 "</HardwareTypeAddress><Descriptionfull>f</Descriptionfull><Description>d"
                                 "</Description><Identification>i</Identification>%1</Information>";

// The first argument lands inside Information, the second after it. Variant({}) thus gives a
// variant without an identifier of its own, and the second argument adds siblings such as Screens
// or HiddenRegisters. The same markup also serves for model conversion entries.
QString Variant(const QString& ownIdentifier, const QString& rest = {})
{
    return QStringLiteral("<P>%1%2</P>").arg(QString::fromLatin1(kInformation).arg(ownIdentifier), rest);
}

// Takes whole elements, not values, so an empty string leaves the element out, which is a
// different case from an empty element.
QString Lamp(const QString& representation, const QString& ledColor)
{
    return QStringLiteral("<Monitoring><ListStatus><L><Name>n</Name>%1%2</L></ListStatus></Monitoring>")
        .arg(representation, ledColor);
}
} // namespace

TEST(XmlInterfaceV2SectionsTest, ReadsMonitoringVariantsDiagnosticsAndViewModeOfFixture)
{
    const auto read = ReadFixture(QStringLiteral("complete-v2.kid"), 2);
    ASSERT_EQ(read.code, kReadOk) << read.notes.error.toStdString();

    const MonitoringScreen monitoring = read.structure.GetMonitoring();
    EXPECT_EQ(monitoring.GetRefreshInterval(), 1000);
    EXPECT_EQ(monitoring.GetRegisterDecimalPlaces(), QStringLiteral("HR_IN_DPPO"));
    EXPECT_EQ(Ids(monitoring.GetDiagnosticInfoRegisters()), QStringList({"HR_STATUS", "HR_ERRORS"}));
    EXPECT_EQ(Ids(monitoring.GetChartRegisters()), QStringList({"HR_IN_VALUE", "HR_SP", "HR_OUT1"}));
    // Three units are expected here, against four when the chart is absent, so the default list
    // cannot pass for the one that was read.
    EXPECT_EQ(*monitoring.GetChartUnits(), QStringList({"HR_UNIT", "HR_UNIT", "%"}));
    ASSERT_EQ(monitoring.GetListStatus()->size(), 1);
    const auto lamp = monitoring.GetListStatus()->at(0);
    EXPECT_EQ(lamp->GetName(), QStringLiteral("Alarm 1"));
    EXPECT_EQ(lamp->GetRepresentation(), 1);
    EXPECT_EQ(lamp->GetLedColor(), 3);
    EXPECT_EQ(Ids(lamp->GetRegisters()), QStringList({"HR_AL1_STATE"}));
    ASSERT_EQ(monitoring.GetListAdvancedStatus()->size(), 1);
    EXPECT_EQ(monitoring.GetListAdvancedStatus()->at(0)->GetLedColor(), 16);

    ASSERT_EQ(read.structure.GetPAS()->size(), 1);
    const auto variant = read.structure.GetPAS()->at(0);
    EXPECT_EQ(variant->GetIdentification(), QStringLiteral("PA-R"));
    EXPECT_EQ(variant->GetDescription(), QStringLiteral("Relay"));
    EXPECT_EQ(variant->GetDescriptionFull(), QStringLiteral("Relay output, 100-240 V supply"));
    EXPECT_EQ(variant->GetHardwareTypeAddress(), QStringLiteral("HR_HW_TYPE"));
    EXPECT_EQ(variant->GetHardwareTypeValue(), QStringLiteral("0"));
    EXPECT_EQ(Ids(variant->GetHiddenRegisters()), QStringList({"HR_OUT_ANALOG"}));
    EXPECT_EQ(*variant->GetScreens(), QStringList({"SCR_INPUT"}));
    EXPECT_EQ(variant->GetDeviceIdentifier(), 1500);
    ASSERT_EQ(read.structure.GetModelConversion()->size(), 1);
    EXPECT_EQ(read.structure.GetModelConversion()->at(0)->GetDeviceIdentifier(), 1600);
    EXPECT_EQ(read.structure.GetModelConversion()->at(0)->GetIdentification(), QStringLiteral("Q60"));

    const DiagInfo diag = read.structure.GetDiagInfo();
    EXPECT_EQ(Ids(diag.GetRegisters()), QStringList({"HR_IN_TYPE", "HR_OUT1_FUNC"}));
    ASSERT_EQ(diag.GetCheckTrueOrFalse()->size(), 1);
    EXPECT_EQ(Ids(diag.GetCheckTrueOrFalse()->at(0)->GetRegisters()),
              QStringList({"HR_AL1_FUNC", "HR_AL2_FUNC"}));
    EXPECT_EQ(*diag.GetCheckTrueOrFalse()->at(0)->GetValues(), QList<int32_t>({3, 4}));
    ASSERT_EQ(diag.GetCheckParameterName()->size(), 1);
    EXPECT_EQ(diag.GetCheckParameterName()->at(0)->GetValue(), 7);

    // Both values differ from the defaults, which are 2 and visible, so this cannot pass unless
    // the section was really read.
    EXPECT_EQ(read.structure.GetViewMode().GetViewModeDefault(), 1);
    EXPECT_FALSE(read.structure.GetViewMode().GetViewIconVisible());
}

// The body is empty, so the document holds only its identification. Leaving out a whole section is
// allowed and stays without a message, while some sections, once present, must be complete: a
// ViewMode without its icon setting is refused in the table further down.
TEST(XmlInterfaceV2SectionsTest, AbsentSectionsGiveDefaultsWithoutMessages)
{
    const auto read = Read(QString());
    ASSERT_EQ(read.code, kReadOk);
    EXPECT_TRUE(read.notes.messages.isEmpty());
    const MonitoringScreen monitoring = read.structure.GetMonitoring();
    EXPECT_EQ(monitoring.GetRefreshInterval(), MonitoringScreen::kDefaultRefreshIntervalMs);
    EXPECT_TRUE(monitoring.GetRegisterDecimalPlaces().isEmpty());
    EXPECT_TRUE(monitoring.GetChartRegisters()->isEmpty());
    // The four default units apply only when the chart is absent; an empty Units element gives no
    // units, as a later test shows.
    EXPECT_EQ(*monitoring.GetChartUnits(), QStringList({"HR_UNIT", "HR_UNIT", "%", "%"}));
    EXPECT_TRUE(monitoring.GetListStatus()->isEmpty());
    EXPECT_TRUE(read.structure.GetPAS()->isEmpty());
    EXPECT_TRUE(read.structure.GetModelConversion()->isEmpty());
    EXPECT_TRUE(read.structure.GetDiagInfo().GetRegisters()->isEmpty());
    EXPECT_TRUE(read.structure.GetDiagInfo().GetCheckTrueOrFalse()->isEmpty());
    EXPECT_EQ(read.structure.GetViewMode().GetViewModeDefault(), 2);
    EXPECT_TRUE(read.structure.GetViewMode().GetViewIconVisible());
}

namespace {
struct TRefreshCase
{
    const char* name;
    // Markup placed inside the Monitoring element; an empty string leaves the interval out.
    const char* monitoring;
    int32_t expected;
};

void PrintTo(const TRefreshCase& row, std::ostream* os) { *os << row.name; }

// Zero is a valid interval and is kept, while a negative number falls back to the default. The
// last row is one above 2147483647, the largest value of a signed 32-bit integer, so it must fall
// back too and not wrap to a negative number.
const TRefreshCase kRefreshCases[] = {
    {"Given", "<RefreshInterval>1000</RefreshInterval>", 1000},
    {"Zero", "<RefreshInterval>0</RefreshInterval>", 0},
    {"Empty", "<RefreshInterval/>", MonitoringScreen::kDefaultRefreshIntervalMs},
    {"Absent", "", MonitoringScreen::kDefaultRefreshIntervalMs},
    {"Word", "<RefreshInterval>fast</RefreshInterval>", MonitoringScreen::kDefaultRefreshIntervalMs},
    {"Negative", "<RefreshInterval>-5</RefreshInterval>", MonitoringScreen::kDefaultRefreshIntervalMs},
    {"TooLarge", "<RefreshInterval>2147483648</RefreshInterval>",
     MonitoringScreen::kDefaultRefreshIntervalMs},
};

class XmlInterfaceRefreshTest : public ::testing::TestWithParam<TRefreshCase>
{
};

// Unlike the lamp numbers and the device identifiers, an unusable interval neither refuses the
// file nor leaves a message.
TEST_P(XmlInterfaceRefreshTest, ConvertsSilently)
{
    const auto read =
        Read(QStringLiteral("<Monitoring>%1</Monitoring>").arg(QString::fromUtf8(GetParam().monitoring)));
    ASSERT_EQ(read.code, kReadOk);
    EXPECT_EQ(read.structure.GetMonitoring().GetRefreshInterval(), GetParam().expected);
    EXPECT_TRUE(read.notes.messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Texts, XmlInterfaceRefreshTest, ::testing::ValuesIn(kRefreshCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace

// An empty Units element means no units. It must not bring back the four default units that an
// absent chart gets.
TEST(XmlInterfaceV2SectionsTest, ChartWithEmptyUnitsHasNoUnits)
{
    const auto read =
        Read(QStringLiteral("<Monitoring><Chart><Registers><R>HR_A</R></Registers><Units/></Chart>"
                            "</Monitoring>"));
    ASSERT_EQ(read.code, kReadOk);
    EXPECT_TRUE(read.structure.GetMonitoring().GetChartUnits()->isEmpty());
}

namespace {
struct TLampCase
{
    const char* name;
    const char* representation;
    const char* ledColor;
    int code;
    // Null means that no message is expected, even where the file is refused.
    const char* message; // the one message expected, or null
};

void PrintTo(const TLampCase& row, std::ostream* os) { *os << row.name; }

// Both numbers are required. An absent or an empty element is named in a message, while a word in
// place of the number refuses the file without one.
const TLampCase kLampCases[] = {
    {"Valid", "<Representation>2</Representation>", "<LedColor>3</LedColor>", kReadOk, nullptr},
    {"LedColorWord", "<Representation>2</Representation>", "<LedColor>red</LedColor>", kReadRejected,
     nullptr},
    {"LedColorAbsent", "<Representation>2</Representation>", "", kReadRejected, "LedColor"},
    {"RepresentationEmpty", "<Representation/>", "<LedColor>3</LedColor>", kReadRejected, "Representation"},
};

class XmlInterfaceLampTest : public ::testing::TestWithParam<TLampCase>
{
};

TEST_P(XmlInterfaceLampTest, NeedsBothNumbers)
{
    const auto read =
        Read(Lamp(QString::fromUtf8(GetParam().representation), QString::fromUtf8(GetParam().ledColor)));
    EXPECT_EQ(read.code, GetParam().code);
    // An exact comparison: a row without a message requires an empty list.
    EXPECT_EQ(read.notes.messages, GetParam().message ? Missing({GetParam().message}) : QStringList());
    // Only an accepted file has a lamp to look at. The fixed 3 works because the one accepted row
    // uses that colour; a new accepted row with another colour would need its own expected value.
    if (GetParam().code == kReadOk) {
        EXPECT_EQ(read.structure.GetMonitoring().GetListStatus()->at(0)->GetLedColor(), 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Lamps, XmlInterfaceLampTest, ::testing::ValuesIn(kLampCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace

// The first variant has no identifier and takes 1500 from the identification that Read puts in
// front; the second keeps its own 1600. Falling back to the file's identifier is normal and leaves
// no message.
TEST(XmlInterfaceV2SectionsTest, VariantTakesOwnOrFileDeviceIdentifier)
{
    const auto read =
        Read(QStringLiteral("<PAS>%1%2</PAS>")
                 .arg(Variant({}), Variant(QStringLiteral("<DeviceIdentifier>1600</DeviceIdentifier>"))));
    ASSERT_EQ(read.code, kReadOk);
    EXPECT_EQ(read.structure.GetPAS()->at(0)->GetDeviceIdentifier(), 1500);
    EXPECT_EQ(read.structure.GetPAS()->at(1)->GetDeviceIdentifier(), 1600);
    EXPECT_TRUE(read.notes.messages.isEmpty());
}

// The element differs from the expected name only in a capital F, so it counts as missing. That
// costs one message and an empty full description, but the file is accepted and the other texts of
// the entry are still read.
TEST(XmlInterfaceV2SectionsTest, ConversionEntryWithoutDescriptionFullIsReportedOnce)
{
    const auto read =
        Read(QStringLiteral("<ModelConversion><T><Information><HardwareTypeValue>1</HardwareTypeValue>"
                            "<HardwareTypeAddress>H</HardwareTypeAddress><DescriptionFull>wrong case"
                            "</DescriptionFull><Description>d</Description><Identification>i"
                            "</Identification></Information></T></ModelConversion>"));
    ASSERT_EQ(read.code, kReadOk);
    EXPECT_EQ(read.notes.messages, Missing({"Descriptionfull"}));
    EXPECT_TRUE(read.structure.GetModelConversion()->at(0)->GetDescriptionFull().isEmpty());
    EXPECT_EQ(read.structure.GetModelConversion()->at(0)->GetDescription(), QStringLiteral("d"));
}

namespace {
struct TXmlRejectCase
{
    const char* name;
    // Holds a QString because several rows are put together by Variant when the table is
    // initialised. That works because kInformation is a constant pointer, already set before such
    // initialisation runs.
    QString body;
};

void PrintTo(const TXmlRejectCase& row, std::ostream* os) { *os << row.name; }

// Present but unusable content is refused here, where leaving the same part out is often fine: a
// variant may lack an identifier but not have an empty one. UnitEmpty and CheckValueWord put a
// good entry first, so a single bad one later in the list is enough. ParameterValueAbsent and
// ViewIconAbsent show values that are required as soon as their parent element exists.
const TXmlRejectCase kRejectCases[] = {
    {"VariantIdentifierEmpty", QStringLiteral("<PAS>%1</PAS>").arg(Variant("<DeviceIdentifier/>"))},
    {"VariantIdentifierWord",
     QStringLiteral("<PAS>%1</PAS>").arg(Variant("<DeviceIdentifier>ten</DeviceIdentifier>"))},
    {"ConversionIdentifierWord", QStringLiteral("<ModelConversion>%1</ModelConversion>")
                                     .arg(Variant("<DeviceIdentifier>x</DeviceIdentifier>"))},
    {"VariantScreenEmpty", QStringLiteral("<PAS>%1</PAS>").arg(Variant({}, "<Screens><S/></Screens>"))},
    {"HiddenRegisterEmpty",
     QStringLiteral("<PAS>%1</PAS>").arg(Variant({}, "<HiddenRegisters><R/></HiddenRegisters>"))},
    {"UnitEmpty", "<Monitoring><Chart><Units><U>%</U><U/></Units></Chart></Monitoring>"},
    {"ChartRegisterEmpty", "<Monitoring><Chart><Registers><R/></Registers></Chart></Monitoring>"},
    {"CheckValueWord",
     "<DiagInfo><CheckTrueOrFalse><C><Values><V>1</V><V>x</V></Values></C></CheckTrueOrFalse>"
     "</DiagInfo>"},
    {"CheckValueEmpty",
     "<DiagInfo><CheckTrueOrFalse><C><Values><V/></Values></C></CheckTrueOrFalse></DiagInfo>"},
    {"ParameterValueAbsent", "<DiagInfo><CheckParameterName><C><Registers><R>HR_A</R></Registers></C>"
                             "</CheckParameterName></DiagInfo>"},
    {"ParameterValueWord", "<DiagInfo><CheckParameterName><C><Value>seven</Value></C></CheckParameterName>"
                           "</DiagInfo>"},
    {"ViewIconWord", "<ViewMode><ViewModeDefault>1</ViewModeDefault><ViewIconVisible>maybe</ViewIconVisible>"
                     "</ViewMode>"},
    {"ViewIconAbsent", "<ViewMode><ViewModeDefault>1</ViewModeDefault></ViewMode>"},
    {"ViewModeDefaultEmpty", "<ViewMode><ViewModeDefault/><ViewIconVisible>1</ViewIconVisible></ViewMode>"},
};

class XmlInterfaceSectionRejectTest : public ::testing::TestWithParam<TXmlRejectCase>
{
};

// The error text must be filled as well, so that a refusal can be explained.
TEST_P(XmlInterfaceSectionRejectTest, RejectsWholeFile)
{
    const auto read = Read(GetParam().body);
    EXPECT_EQ(read.code, kReadRejected);
    EXPECT_FALSE(read.notes.error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Sections, XmlInterfaceSectionRejectTest, ::testing::ValuesIn(kRejectCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace

// The default mode keeps only the low byte: 258 is 256 + 2, so 2 remains and the file is still
// accepted. The word FALSE in capitals is read as false, which differs from the default of
// visible.
TEST(XmlInterfaceV2SectionsTest, ViewModeKeepsLowByteAndBooleanWord)
{
    const auto read = Read(QStringLiteral("<ViewMode><ViewModeDefault>258</ViewModeDefault>"
                                          "<ViewIconVisible>FALSE</ViewIconVisible></ViewMode>"));
    ASSERT_EQ(read.code, kReadOk);
    EXPECT_EQ(read.structure.GetViewMode().GetViewModeDefault(), 2);
    EXPECT_FALSE(read.structure.GetViewMode().GetViewIconVisible());
}
