/*
 * Tests how JsonInterfaceParser turns the JSON of an interface description into an
 * InterfaceStructure, and when it refuses to. One test reads a complete fixture file and compares
 * the result value by value; the others, apart from the one for an unreadable path, pass kMinimal
 * to Read, either as it is or with one piece changed. The table-driven tests make that change by
 * plain text replacement, so their search texts depend on the exact wording and spacing of
 * kMinimal. Result code, error text and structure belong together: a rejected description must
 * give a reason and leave no categories behind.
 */
#include "model/readers/JsonInterfaceParser.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {
// Keeps the order of the list, so a single comparison with a QStringList checks count, order and
// identifiers at once. The list and its entries are dereferenced without a check and must not be
// null.
QStringList Ids(const SharedList<RegisterIdentification>& list)
{
    QStringList ids;
    for (const auto& entry : *list) {
        ids.append(entry->GetUniqueIdentifier());
    }
    return ids;
}

// A minimal valid description; tests replace one part of it.
const char* kMinimal = R"({
  "Identification": { "Device_ID": 10, "Firmware_Version": 12 },
  "Categories": [ { "Category_Information": { "Description": "d", "Expanded_Name": "e", "Unique_Identifier": "C" },
                    "Screens": [ { "Screen_Information": { "Description": "d", "Expanded_Name": "e",
                                                           "Unique_Identifier": "S" },
                                   "Interface_Registers": [] } ] } ],
  "Monitoring": { "Refresh_Interval": 1000, "Diagnostic_Info": { "Interface_Registers": [] },
                  "Chart_Registers": [], "List_Status": [], "List_Advanced_Status": [] },
  "PAs": [],
  "Diag_Info": { "Registers": [] }
})";

// Goes through the entry point for bytes, so no file is needed. Tests that look only at the result
// code leave error out, and the parser then gets a null pointer for it.
int Read(const QByteArray& json, InterfaceStructure& out, QString* error = nullptr)
{
    return JsonInterfaceParser::ReadInterfaceDescriptionJsonV1FromBytes(json, out, error);
}

TEST(JsonInterfaceParserTest, ReadsEveryPartOfACompleteDescription)
{
    InterfaceStructure interface;
    QString error;
    // The ASSERT ends the test when the read fails; the checks below index into lists that would
    // then be empty. The streamed error text puts the parser's reason into the test output.
    ASSERT_EQ(JsonInterfaceParser::ReadInterfaceDescriptionJsonV1(
                  TestSupport::FixturePath(QStringLiteral("json/KID-complete.json")), interface, &error),
              JsonInterfaceParser::kReadOk)
        << error.toStdString();

    const InterfaceIdentification identification = interface.GetIdentification();
    EXPECT_EQ(identification.GetVersion(), 0);
    const DeviceIdentification device = identification.GetDeviceIdentification();
    EXPECT_EQ(device.GetDeviceIdentifier(), 4464);
    EXPECT_EQ(device.GetFirmwareVersion(), 12);
    EXPECT_EQ(device.GetHardwareVersion(), 12);
    EXPECT_EQ(device.GetVersion(), 1);
    EXPECT_EQ(device.GetUrlId(), 3);
    EXPECT_EQ(device.GetSpecialFontName(), "LiquidCrystalKarvo");

    const auto categories = interface.GetCategories();
    // The sizes are asserted before at() is used, because QList::at() requires a valid index.
    ASSERT_EQ(categories->size(), 2);
    EXPECT_EQ(categories->at(0)->GetCategoryInformation().GetUniqueIdentifier(), "CAT_INPUTS");
    EXPECT_EQ(categories->at(0)->GetCategoryInformation().GetExpandedName(), "Inputs");
    EXPECT_EQ(categories->at(0)->GetCategoryInformation().GetDescription(), "Inputs and outputs");
    const auto screens = categories->at(0)->GetScreens();
    ASSERT_EQ(screens->size(), 2);
    const ScreenInformation input = screens->at(0)->GetScreenInformation();
    EXPECT_EQ(input.GetUniqueIdentifier(), "SCR_IN1");
    EXPECT_EQ(input.GetExpandedName(), "Input 1");
    EXPECT_TRUE(input.GetHideMnemonic());
    // A QString compares equal to "" whether it is null or empty, so this check does not tell the
    // two apart.
    EXPECT_EQ(input.GetProtected(), "");
    EXPECT_FALSE(input.GetAfterModules());
    EXPECT_TRUE(input.GetCustomInfo()->isEmpty());
    EXPECT_EQ(screens->at(0)->GetCustomProperties().GetCustomScreenType(), "");
    EXPECT_EQ(Ids(screens->at(0)->GetRegisters()), QStringList({"HR_IN1_TYPE", "HR_IN1_DP"}));
    EXPECT_FALSE(screens->at(1)->GetScreenInformation().GetHideMnemonic());
    EXPECT_TRUE(categories->at(1)->GetScreens()->at(0)->GetScreenInformation().GetHideMnemonic());

    const MonitoringScreen monitoring = interface.GetMonitoring();
    EXPECT_EQ(monitoring.GetRefreshInterval(), 500);
    EXPECT_EQ(monitoring.GetRegisterDecimalPlaces(), "HR_IN1_DP");
    EXPECT_EQ(Ids(monitoring.GetDiagnosticInfoRegisters()), QStringList({"HR_STATUS"}));
    EXPECT_EQ(Ids(monitoring.GetChartRegisters()), QStringList({"HR_PV", "HR_MV"}));
    // Registers and units come back as two separate lists that belong together by index: HR_PV
    // goes with °C and HR_MV with %. The ChartWithoutUnit row further down shows that an entry
    // lacking its unit is rejected, which keeps the lists equally long.
    EXPECT_EQ(*monitoring.GetChartUnits(), QStringList({"°C", "%"}));
    ASSERT_EQ(monitoring.GetListStatus()->size(), 1);
    const DiagStatus& alarm = *monitoring.GetListStatus()->at(0);
    EXPECT_EQ(alarm.GetName(), "Alarm 1");
    EXPECT_EQ(alarm.GetRepresentation(), 1);
    EXPECT_EQ(alarm.GetLedColor(), 2);
    EXPECT_EQ(Ids(alarm.GetRegisters()), QStringList({"HR_ALARM1"}));
    EXPECT_TRUE(monitoring.GetListAdvancedStatus()->isEmpty());

    ASSERT_EQ(interface.GetPAS()->size(), 1);
    const PAInformation& variant = *interface.GetPAS()->at(0);
    EXPECT_EQ(variant.GetIdentification(), "C20-R");
    EXPECT_EQ(variant.GetDescription(), "Relay");
    EXPECT_EQ(variant.GetDescriptionFull(), "Relay outputs");
    EXPECT_EQ(variant.GetHardwareTypeAddress(), "HR_HW_TYPE");
    EXPECT_EQ(variant.GetHardwareTypeValue(), "1");
    EXPECT_EQ(*variant.GetScreens(), QStringList({"SCR_IN1", "SCR_OUT"}));
    EXPECT_TRUE(variant.GetHiddenRegisters()->isEmpty());
    EXPECT_EQ(variant.GetDeviceIdentifier(), 0);

    EXPECT_EQ(Ids(interface.GetDiagInfo().GetRegisters()), QStringList({"HR_RUNTIME", "HR_STARTS"}));
    EXPECT_TRUE(interface.GetDiagInfo().GetCheckTrueOrFalse()->isEmpty());
    EXPECT_TRUE(interface.GetOrder()->isEmpty());
    EXPECT_TRUE(interface.GetModelConversion()->isEmpty());
    EXPECT_TRUE(interface.GetRAS().GetPrograms()->isEmpty());
    EXPECT_EQ(interface.GetViewMode().GetViewModeDefault(), 2);
    EXPECT_TRUE(interface.GetViewMode().GetViewIconVisible());
}

// Pins what the parser fills in for optional keys that kMinimal does not have: 0 for the URL id, a
// fixed register name for the decimal places, and a visible mnemonic.
TEST(JsonInterfaceParserTest, DefaultsOfAMinimalDescription)
{
    InterfaceStructure interface;
    QString error;
    ASSERT_EQ(Read(kMinimal, interface, &error), JsonInterfaceParser::kReadOk) << error.toStdString();
    EXPECT_EQ(interface.GetIdentification().GetDeviceIdentification().GetUrlId(), 0);
    EXPECT_EQ(interface.GetMonitoring().GetRegisterDecimalPlaces(), "HR_INPUT_DPPO");
    EXPECT_FALSE(
        interface.GetCategories()->at(0)->GetScreens()->at(0)->GetScreenInformation().GetHideMnemonic());
    EXPECT_TRUE(interface.GetPAS()->isEmpty());
}

TEST(JsonInterfaceParserTest, NumbersAsTextsGiveTheSameIdentification)
{
    // The QByteArray holds its own copy of the text, so replacing in it leaves kMinimal untouched
    // for the other tests.
    QByteArray asText = kMinimal;
    // The search text has to match kMinimal character for character, since replace() without a
    // match leaves the bytes as they are.
    asText.replace(R"("Device_ID": 10, "Firmware_Version": 12)",
                   R"("Device_ID": "10", "Firmware_Version": "12")");
    InterfaceStructure fromNumbers;
    InterfaceStructure fromTexts;
    ASSERT_EQ(Read(kMinimal, fromNumbers), JsonInterfaceParser::kReadOk);
    ASSERT_EQ(Read(asText, fromTexts), JsonInterfaceParser::kReadOk);
    const DeviceIdentification a = fromNumbers.GetIdentification().GetDeviceIdentification();
    const DeviceIdentification b = fromTexts.GetIdentification().GetDeviceIdentification();
    EXPECT_EQ(a.GetDeviceIdentifier(), b.GetDeviceIdentifier());
    EXPECT_EQ(a.GetFirmwareVersion(), b.GetFirmwareVersion());
    // The text has no key for a hardware version; the 12 can only come from Firmware_Version,
    // which the parser uses for both.
    EXPECT_EQ(b.GetHardwareVersion(), 12);
}

TEST(JsonInterfaceParserTest, AByteOrderMarkChangesNothing)
{
    InterfaceStructure interface;
    // The three bytes are the UTF-8 byte order mark. The first operand must be a QByteArray,
    // because two plain character pointers cannot be added.
    ASSERT_EQ(Read(QByteArray("\xEF\xBB\xBF") + kMinimal, interface), JsonInterfaceParser::kReadOk);
    EXPECT_EQ(interface.GetCategories()->at(0)->GetCategoryInformation().GetUniqueIdentifier(), "C");
}

// One value for the Hide_Mnemonic key. The json text is pasted in unquoted, so a row that means a
// string brings its own quotes; expected counts only when ok is true.
struct TFlagCase
{
    const char* name;
    const char* json;
    bool ok;
    bool expected;
};

// GoogleTest finds this overload through the namespace of the row type, so it has to stay beside
// the struct. Without it a failure would print the raw bytes of the row.
void PrintTo(const TFlagCase& row, std::ostream* os) { *os << row.name; }

// Accepted are the literal, the numbers 1 and 0, and the words true and false in other letter
// case. Another word or an object fails the whole read instead of falling back to the default.
const TFlagCase kFlagCases[] = {
    {"LiteralTrue", "true", true, true},
    {"CapitalText", R"("TRUE")", true, true},
    {"One", "1", true, true},
    {"Zero", "0", true, false},
    {"TextFalse", R"("False")", true, false},
    {"OtherWord", R"("yes")", false, false},
    {"Object", "{}", false, false},
};

class JsonHideMnemonicTest : public ::testing::TestWithParam<TFlagCase>
{
};

TEST_P(JsonHideMnemonicTest, ReadsTheFlag)
{
    QByteArray json = kMinimal;
    // Puts the key in front of the existing ones, hence the trailing comma. Row One gives
    // "Screen_Information": { "Hide_Mnemonic": 1, "Description": and so on. replace() changes each
    // match, but kMinimal has just one screen.
    json.replace(R"("Screen_Information": {)",
                 QByteArray(R"("Screen_Information": { "Hide_Mnemonic": )") + GetParam().json + ",");
    InterfaceStructure interface;
    ASSERT_EQ(Read(json, interface) == JsonInterfaceParser::kReadOk, GetParam().ok);
    if (GetParam().ok) {
        EXPECT_EQ(
            interface.GetCategories()->at(0)->GetScreens()->at(0)->GetScreenInformation().GetHideMnemonic(),
            GetParam().expected);
    }
}

// The name becomes part of the test name, so it must be unique in the table and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Values, JsonHideMnemonicTest, ::testing::ValuesIn(kFlagCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The text in from is looked up in kMinimal and replaced by to, which makes the description
// invalid.
struct TInterfaceRejectCase
{
    const char* name;
    const char* from;
    const char* to;
};

void PrintTo(const TInterfaceRejectCase& row, std::ostream* os) { *os << row.name; }

// Renaming a key is how a row makes it missing. The longer search texts pick out one place: the
// closing brackets after "Interface_Registers" select the list of the screen and not the one under
// Diagnostic_Info. The rows with "x1" and "0x10" show that identification numbers are not read as
// hexadecimal, although JsonReading::StrictInt takes "0x10" as 16.
const TInterfaceRejectCase kInterfaceRejectCases[] = {
    {"NoDiagInfo", R"("Diag_Info")", R"("Diagnostics")"},
    {"NoIdentification", R"("Identification")", R"("Identity")"},
    {"UrlIdNotInteger", R"("Firmware_Version": 12)", R"("Firmware_Version": 12, "UrlId": "x1")"},
    {"DeviceIdHexadecimal", R"("Device_ID": 10)", R"("Device_ID": "0x10")"},
    {"FirmwareFraction", R"("Firmware_Version": 12)", R"("Firmware_Version": 12.5)"},
    {"CategoriesNotArray", R"("Categories": [)", R"("Categories": {"a": [)"},
    {"CategoryNotObject", R"("Categories": [)", R"("Categories": [ 1, )"},
    {"NoScreens", R"("Screens")", R"("Pages")"},
    {"ScreenWithoutIdentifier", R"("Unique_Identifier": "S")", R"("Unique": "S")"},
    {"DescriptionNotText", R"("Description": "d", "Expanded_Name": "e", "Unique_Identifier": "C")",
     R"("Description": {}, "Expanded_Name": "e", "Unique_Identifier": "C")"},
    {"RegisterReferenceWithoutIdentifier", R"("Interface_Registers": [] } ])",
     R"("Interface_Registers": [ { "Id": "HR_A" } ] } ])"},
    {"RefreshIntervalNotInteger", R"("Refresh_Interval": 1000)", R"("Refresh_Interval": "fast")"},
    {"ChartWithoutUnit", R"("Chart_Registers": [])",
     R"("Chart_Registers": [ { "Unique_Identifier": "HR_PV" } ])"},
    {"StatusWithoutLedColor", R"("List_Status": [])",
     R"("List_Status": [ { "Name": "n", "Representation": 1, "Registers": [] } ])"},
    {"VariantScreensNotArray", R"("PAs": [])",
     R"("PAs": [ { "Information": { "Identification": "i", "Description": "d", "Description_Full": "f",
        "HW_Type_Reg": "r", "HW_Type_Value": "1" }, "Screens": "S" } ])"},
    {"VariantWithoutHardwareType", R"("PAs": [])",
     R"("PAs": [ { "Information": { "Identification": "i", "Description": "d", "Description_Full": "f" },
        "Screens": [] } ])"},
    {"NotJson", R"("PAs": [],)", R"("PAs": [],,)"},
};

class JsonInterfaceRejectTest : public ::testing::TestWithParam<TInterfaceRejectCase>
{
};

TEST_P(JsonInterfaceRejectTest, FailsTheWholeFile)
{
    QByteArray json = kMinimal;
    // Guards the table against edits of kMinimal: if the search text no longer occurred, replace()
    // would do nothing and a valid description would be read.
    ASSERT_TRUE(json.contains(GetParam().from));
    json.replace(GetParam().from, GetParam().to);
    InterfaceStructure interface;
    QString error;
    EXPECT_EQ(Read(json, interface, &error), JsonInterfaceParser::kReadRejected);
    EXPECT_FALSE(error.isEmpty());
    // In a row such as StatusWithoutLedColor the categories themselves are valid, so an empty list
    // shows that a later fault also keeps the good parts from the caller.
    EXPECT_TRUE(interface.GetCategories()->isEmpty()); // nothing of the file remains
}

INSTANTIATE_TEST_SUITE_P(Faults, JsonInterfaceRejectTest, ::testing::ValuesIn(kInterfaceRejectCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A file that cannot be opened gives the same result code as bad content; only the error text
// tells them apart.
TEST(JsonInterfaceParserTest, AnUnreadableFileIsRejectedWithItsReason)
{
    InterfaceStructure interface;
    QString error;
    EXPECT_EQ(JsonInterfaceParser::ReadInterfaceDescriptionJsonV1(QStringLiteral("/nonexistent/KID.json"),
                                                                  interface, &error),
              JsonInterfaceParser::kReadRejected);
    EXPECT_FALSE(error.isEmpty());
}
} // namespace
