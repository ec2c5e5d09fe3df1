/*
 * Feeds JSON device descriptions to the parser and checks what lands in the Device, what is
 * refused and what only draws a warning. One fixture loads a complete description from disk before
 * each of its tests; the others mostly build a small document with Doc and Physical or Virtual,
 * read it, and inspect the registers with RegisterIds and FindRegister. The table-driven suites
 * vary one spot of a valid document or one set of numbers per row and compare the outcome with
 * that row. The device loader holds static settings, a default password and a JSON reader, so a
 * test that sets one resets it through a scope guard.
 */
#include "model/readers/JsonDeviceDescriptionParser.h"

#include <ostream>

#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

#include "JsonTestHelpers.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "support/TestSupport.h"

using namespace JsonTest; // NOLINT(google-build-using-namespace): the helpers of these tests

namespace {
class JsonCompleteDescriptionTest : public ::testing::Test
{
protected:
    // A failed assertion here is fatal, and GoogleTest then skips the test body, so the tests
    // below can use m_device without asking whether it was filled. The fixture object is new for
    // each test, so no test sees changes made by another.
    void SetUp() override
    {
        QString error;
        ASSERT_EQ(JsonDeviceDescriptionParser::ReadDeviceDescriptionJsonV1(
                      TestSupport::FixturePath(QStringLiteral("json/KDD-complete.json")), m_device, &error),
                  JsonDeviceDescriptionParser::kReadOk)
            << error.toStdString();
    }

    Device m_device;
};

TEST_F(JsonCompleteDescriptionTest, IdentificationAboutAndProtection)
{
    const DeviceIdentification id = m_device.GetIdentification();
    // 70000 - 65536 = 4464: an identifier too large for 16 bits is wrapped and does not fail the
    // read.
    EXPECT_EQ(id.GetDeviceIdentifier(), 4464); // 70000 keeps its low 16 bits
    EXPECT_EQ(id.GetFirmwareVersion(), 123);
    EXPECT_EQ(id.GetHardwareVersion(), 123);
    EXPECT_EQ(id.GetVersion(), 1);
    EXPECT_EQ(id.GetUrlId(), 7);
    EXPECT_EQ(id.GetSpecialFontName(), "Segment7");
    EXPECT_EQ(id.GetModuleType(), 0);
    EXPECT_EQ(id.GetModuleSize(), 0);

    const About about = m_device.GetAbout();
    EXPECT_EQ(about.GetProductName(), "C20");
    EXPECT_EQ(about.GetComercialName(), "Controller C20");
    EXPECT_EQ(about.GetDescription(), "Temperature controller, two outputs");
    EXPECT_EQ(about.GetImgColor(), "c20.png");
    EXPECT_EQ(about.GetSerialNumberRegister(), "HR_SERIAL");
    EXPECT_TRUE(about.GetSpecialVersion());
    EXPECT_EQ(about.GetTagName(), " ");
    EXPECT_EQ(m_device.GetDefaultPassword(), "4711");
}

TEST_F(JsonCompleteDescriptionTest, MembersTheJsonFormDoesNotGive)
{
    // The lists come back through pointers that are dereferenced at once, so a part the
    // description lacks must be an empty list and not a null pointer.
    EXPECT_FALSE(m_device.HasRack());
    EXPECT_TRUE(m_device.GetLocalModules().GetModules()->isEmpty());
    EXPECT_TRUE(m_device.GetCompatibleModules()->isEmpty());
    EXPECT_EQ(m_device.GetModuleChannels().GetCount(), 0);
    EXPECT_TRUE(m_device.GetCommunication().GetSupportedConfiguration()->isEmpty());
    EXPECT_TRUE(m_device.GetCommunication().GetSupportedCommands()->isEmpty());
}

TEST_F(JsonCompleteDescriptionTest, AfterReadRulesReadBlocksAndSingleWrites)
{
    const auto rules = m_device.GetAfterReadRule().GetSetValueList();
    // The size is a fatal check because at() must not be called with an index outside the list;
    // with EXPECT the test would run on into it.
    ASSERT_EQ(rules->size(), 2);
    EXPECT_EQ(ExpressionText(rules->at(0)), "HR_SP_HIGH = HR_SP_LIMIT");
    // Assignments and conditionals share one list behind a common base pointer. The cast gives
    // null for another kind of rule, which the next line turns into a failure instead of a null
    // dereference.
    const auto ifRule = std::dynamic_pointer_cast<IfConditional>(rules->at(1));
    ASSERT_TRUE(ifRule);
    EXPECT_EQ(ifRule->GetCondition().GetText(), "HR_UNIT = 1");
    EXPECT_EQ(ExpressionText(ifRule->GetElse()), "HR_DP = 0");

    const auto blocks = m_device.GetRegisterFields().GetFields();
    ASSERT_EQ(blocks->size(), 2);
    const CRegisterField& main = *blocks->at(0);
    EXPECT_EQ(main.GetUniqueIdentifier(), "BLOCK_MAIN");
    EXPECT_EQ(main.GetStartAddress(), 0);
    EXPECT_EQ(main.GetEndAddress(), 32);
    EXPECT_EQ(main.GetReadBlock(), "HR_ENABLE");
    EXPECT_EQ(main.GetEncapsulated(), 2);
    EXPECT_EQ(main.GetTunel(), 0);
    EXPECT_TRUE(main.GetUseSlot());
    EXPECT_FALSE(main.GetCheckZeros());
    EXPECT_EQ(main.GetReadCommand(), 3);
    EXPECT_EQ(main.GetWriteCommand(), 16);
    EXPECT_EQ(main.GetFormat(), "file");
    EXPECT_TRUE(main.GetAlwaysWrite());
    const CRegisterField& channels = *blocks->at(1);
    EXPECT_EQ(channels.GetReadCommand(), 0);
    EXPECT_FALSE(channels.GetUseSlot());
    EXPECT_EQ(channels.GetFormat(), "");

    // The entries are held as text, including the ones that look like a number or a boolean, and
    // their order counts in the comparison.
    EXPECT_EQ(*m_device.GetSingleWriteList(), QStringList({"HR_SP", "17", "true"}));
}

TEST_F(JsonCompleteDescriptionTest, RegisterListWithBlockCopiesInReadingOrder)
{
    // Copies are grouped by template, not by channel: all three of HR_CH_TYPE come before the
    // first HR_CH_GAIN. Physical registers and their copies precede the virtual ones. The
    // templates themselves, without a suffix, are not in the list.
    EXPECT_EQ(RegisterIds(m_device),
              QStringList({"HR_PV", "HR_UNIT", "HR_SP", "HR_CH_TYPE_CH1", "HR_CH_TYPE_CH2", "HR_CH_TYPE_CH3",
                           "HR_CH_GAIN_CH1", "HR_CH_GAIN_CH2", "HR_CH_GAIN_CH3", "VR_IP", "VR_PAIR_CH1",
                           "VR_PAIR_CH2"}));
    const auto gain2 = FindRegister(m_device, QStringLiteral("HR_CH_GAIN_CH2"));
    ASSERT_TRUE(gain2);
    EXPECT_EQ(gain2->GetInformation()->GetAddress(), 111); // (2 - 1) x 10 + 100 + 1
    EXPECT_TRUE(gain2->GetInformation()->IsPhysical());
    // The base register is renamed along with the copy, so gain 2 depends on type 2 and not on a
    // template name that no register of the device bears.
    EXPECT_EQ(gain2->GetSpecialDependency().GetBaseRegister(), "HR_CH_TYPE_CH2");

    const auto pair2 =
        std::dynamic_pointer_cast<VirtualRegister>(FindRegister(m_device, QStringLiteral("VR_PAIR_CH2")));
    ASSERT_TRUE(pair2);
    EXPECT_FALSE(pair2->GetInformation()->IsPhysical());
    const auto components = pair2->GetComposition().GetConcatenations();
    ASSERT_EQ(components->size(), 2);
    // Component names follow the copy number as well; otherwise each pair would point at names
    // missing from the register list.
    EXPECT_EQ(components->at(0)->GetRegister(), "HR_CH_TYPE_CH2");
    EXPECT_EQ(components->at(1)->GetRegister(), "HR_CH_GAIN_CH2");
}

TEST_F(JsonCompleteDescriptionTest, RegisterParts)
{
    const auto pv = FindRegister(m_device, QStringLiteral("HR_PV"));
    ASSERT_TRUE(pv);
    EXPECT_EQ(pv->GetInformation()->GetMnemonic(), "PV");
    EXPECT_TRUE(pv->GetInformation()->GetDirectAccess());
    EXPECT_EQ(pv->GetInformation()->GetSizeConcatenation(), 2);
    // Signedness is an expression that may refer to other registers, not a plain flag, so it is
    // compared by its text. Constants such as "false" and "9999" below take the same form.
    EXPECT_EQ(ExpressionText(pv->GetInformation()->GetSigned()), "HR_DP > 0");
    EXPECT_EQ(ExpressionText(pv->GetConstraints().GetAccess().GetWritable()), "false");
    EXPECT_EQ(ExpressionText(pv->GetConstraints().GetRange().GetUpperLimit()), "9999");
    const VisualFormatting formatting = pv->GetVisualFormatting();
    EXPECT_EQ(ExpressionText(formatting.GetValueTransformation().GetReverseTransformation()), "VALUE * 10");
    EXPECT_EQ(formatting.GetTypeConversion().GetSourceType(), "int16");
    const auto decimal = std::dynamic_pointer_cast<DecimalFormatting>(formatting.GetComplexRepresentation());
    ASSERT_TRUE(decimal);
    EXPECT_EQ(decimal->GetExponent(), "HR_DP");

    const auto unit = FindRegister(m_device, QStringLiteral("HR_UNIT"));
    ASSERT_TRUE(unit);
    const auto rules = unit->GetSpecialDependency().GetAfterWriteRule()->GetSetValueList();
    ASSERT_EQ(rules->size(), 1);
    EXPECT_EQ(ExpressionText(rules->at(0)), "HR_SP = 0");
    // A register can carry two separate enumerations, one as complex and one as string
    // representation, so both are fetched and cast on their own.
    const auto options =
        std::dynamic_pointer_cast<Enumeration>(unit->GetVisualFormatting().GetComplexRepresentation());
    ASSERT_TRUE(options);
    EXPECT_EQ(options->GetAssociations()->at(1)->GetRepresentation(), "Fahrenheit");
    const auto letters =
        std::dynamic_pointer_cast<Enumeration>(unit->GetVisualFormatting().GetStringRepresentation());
    ASSERT_TRUE(letters);
    EXPECT_EQ(letters->GetAssociations()->at(1)->GetValue(), "1");

    const auto sp = FindRegister(m_device, QStringLiteral("HR_SP"));
    ASSERT_TRUE(sp);
    EXPECT_EQ(sp->GetSpecialDependency().GetBaseRegister(), "HR_PV");
    // HR_SP names HR_PV as its base and takes parts from it. The representations are shared
    // pointers, so equality on the next line means the very same object and not an equal copy: a
    // change made through one register would show in the other.
    EXPECT_EQ(sp->GetConstraints().GetAccess().GetWritable(), pv->GetConstraints().GetAccess().GetWritable());
    EXPECT_EQ(sp->GetVisualFormatting().GetComplexRepresentation(), formatting.GetComplexRepresentation());
    EXPECT_EQ(sp->GetInformation()->GetDefaultValue(), "250");

    const auto ip =
        std::dynamic_pointer_cast<VirtualRegister>(FindRegister(m_device, QStringLiteral("VR_IP")));
    ASSERT_TRUE(ip);
    EXPECT_EQ(ip->GetComposition().GetConcatenations()->size(), 4);
    EXPECT_EQ(ip->GetInformation()->GetDescription(), "Address of the unit");
}

TEST_F(JsonCompleteDescriptionTest, ConfigurationRegistersAndCommunication)
{
    const DeviceRegisters registers = m_device.GetDeviceRegisters();
    EXPECT_EQ(registers.GetIdentificationRegisters().GetDeviceIdentifierRegister(), "HR_ID");
    EXPECT_EQ(registers.GetIdentificationRegisters().GetFirmwareVersionRegister(), "HR_FW");
    EXPECT_EQ(registers.GetCommunicationRegisters().GetAddress(), "HR_ADDR");
    const ProtectionRegisters protection = registers.GetProtectionRegisters();
    EXPECT_EQ(protection.GetAutentication(), "HR_PASSWORD");
    EXPECT_EQ(protection.GetPersonalization(), "HR_PASSWORD");
    EXPECT_TRUE(protection.GetValidatePassword());
    EXPECT_EQ(protection.GetMinimumCharacters(), 4);
    EXPECT_EQ(protection.GetMaximumCharacters(), 8);
    EXPECT_EQ(registers.GetOpenSessionRegisters().GetUniqueIdentifier(), "HR_SESSION");
    EXPECT_EQ(registers.GetCloseConfig(), "HR_CLOSE");

    const auto protocols = m_device.GetCommunication().GetSupportedProtocols();
    ASSERT_EQ(protocols->size(), 1);
    const auto rtu = std::dynamic_pointer_cast<ModbusRTUParameters>(protocols->at(0));
    ASSERT_TRUE(rtu);
    EXPECT_EQ(rtu->GetDefaultReadCommand(), 3);
    EXPECT_EQ(rtu->GetDefaultWriteCommand(), 6);
    EXPECT_EQ(rtu->GetDefaultMultipleWriteCommand(), 16);
    EXPECT_TRUE(rtu->GetAllowsMultipleRead());
    EXPECT_FALSE(rtu->GetAllowsMultipleWrite()); // the literal true is not the flag "1"
}

TEST_F(JsonCompleteDescriptionTest, BlockArrayRecordsHoldUnexpandedTemplates)
{
    // The record keeps the array as described, beside the expanded copies in the register list.
    // Its identifiers have no suffix and its addresses are relative to the block: the gain
    // template stays at 1, while its first copy sits at (1 - 1) x 10 + 100 + 1 = 101.
    const auto arrays = m_device.GetRegisterBlockArrays().GetBlockArrays();
    ASSERT_EQ(arrays->size(), 1);
    const CRegisterBlockArrayInformation& channel = *arrays->at(0);
    EXPECT_EQ(channel.GetGenericName(), "Channel");
    EXPECT_EQ(channel.GetSuffix(), "_CH");
    EXPECT_EQ(channel.GetQuantity(), 3);
    EXPECT_EQ(channel.GetBaseAddress(), 100);
    EXPECT_EQ(channel.GetBlockSize(), 10);
    const auto templates = channel.GetRegisters().GetRegisters();
    ASSERT_EQ(templates->size(), 2);
    EXPECT_EQ(templates->at(0)->GetInformation()->GetUniqueIdentifier(), "HR_CH_TYPE");
    EXPECT_EQ(templates->at(1)->GetInformation()->GetAddress(), 1);
    EXPECT_EQ(channel.GetRegisters().GetOpenSessionRegisters().GetUniqueIdentifier(), "");
}

TEST(JsonDeviceDescriptionParserTest, EmptyPhysicalListSkipsVirtualAndConfigurationRegisters)
{
    Device device;
    QString error;
    // Configuration_Registers is missing and the virtual list is broken; neither is read.
    const QByteArray json = Doc(QStringLiteral("[]"), QStringLiteral("[{}]"), {}, QStringLiteral("\"x\""));
    // Success is the evidence here: the broken virtual list would have to be passed over for the
    // read to return kReadOk.
    ASSERT_EQ(Read(json, device, &error), JsonDeviceDescriptionParser::kReadOk) << error.toStdString();
    EXPECT_TRUE(device.GetDeviceRegisters().GetRegisters()->isEmpty());
    EXPECT_EQ(device.GetDeviceRegisters().GetOpenSessionRegisters().GetUniqueIdentifier(), "");
    EXPECT_EQ(device.GetDeviceRegisters().GetCommunicationRegisters().GetAddress(), "");
}

TEST(JsonDeviceDescriptionParserTest, DefaultsOfAMinimalDescription)
{
    // A description without Protection gets the password the program handed the loader.
    CDeviceDescriptionController::SetDefaultDevicePassword(QStringLiteral("4321"));
    // The password is static and outlives the test. The guard clears it on every way out,
    // including the early return of a failed ASSERT, so later tests in the same process do not see
    // 4321.
    const auto restore = qScopeGuard([] { CDeviceDescriptionController::SetDefaultDevicePassword({}); });
    Device device;
    QString error;
    ASSERT_EQ(Read(Doc("[" + Physical("HR_A") + "]"), device, &error), JsonDeviceDescriptionParser::kReadOk)
        << error.toStdString();
    EXPECT_EQ(device.GetDefaultPassword(), QStringLiteral("4321"));
    EXPECT_EQ(device.GetIdentification().GetUrlId(), 0);
    // The default is a single space, not empty text, so an isEmpty() check on these two fields
    // does not tell that the member was missing.
    EXPECT_EQ(device.GetAbout().GetTagName(), " ");
    EXPECT_EQ(device.GetAbout().GetSerialNumberRegister(), " ");
    EXPECT_FALSE(device.GetAbout().GetSpecialVersion());
    EXPECT_TRUE(device.GetAfterReadRule().GetSetValueList()->isEmpty());
    EXPECT_TRUE(device.GetRegisterFields().GetFields()->isEmpty());
    const ProtectionRegisters protection = device.GetDeviceRegisters().GetProtectionRegisters();
    EXPECT_FALSE(protection.GetValidatePassword());
    // Both limits fall back to 1, not 0, when the description gives none.
    EXPECT_EQ(protection.GetMinimumCharacters(), 1);
    EXPECT_EQ(protection.GetMaximumCharacters(), 1);
}

struct TSpecialVersionCase
{
    const char* name;
    // Pasted into the document as it stands, so a JSON string must bring its own quotes, as in
    // R"("TRUE")", while true and 2 go in bare.
    const char* json;
    bool expected;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// row type. Without it a failing row would be shown as a dump of its bytes.
void PrintTo(const TSpecialVersionCase& row, std::ostream* os) { *os << row.name; }

// The flag is read leniently: the word true counts in capitals too, other words give false, a
// number counts when it is not zero, and an object gives false without failing the read.
const TSpecialVersionCase kSpecialVersionCases[] = {
    {"LiteralTrue", "true", true},
    {"TextTrueCapitals", R"("TRUE")", true},
    {"TextFalse", R"("false")", false},
    {"OtherWord", R"("yes")", false},
    {"NonZeroNumber", "2", true},
    {"Zero", "0", false},
    {"Object", "{}", false},
};

class JsonSpecialVersionTest : public ::testing::TestWithParam<TSpecialVersionCase>
{
};

TEST_P(JsonSpecialVersionTest, ReadsTheSpecialVersionFlag)
{
    QByteArray json = Doc("[" + Physical("HR_A") + "]");
    // The new member goes in front of an existing one, giving for example "Special_Version": 2,
    // "IMG_Gray". The row has an effect only while Doc writes an IMG_Gray key.
    json.replace("\"IMG_Gray\"", QByteArray("\"Special_Version\": ") + GetParam().json + ", \"IMG_Gray\"");
    Device device;
    ASSERT_EQ(Read(json, device), JsonDeviceDescriptionParser::kReadOk);
    EXPECT_EQ(device.GetAbout().GetSpecialVersion(), GetParam().expected);
}

// The lambda makes the row name part of the test name. GoogleTest wants these names unique within
// the suite and made of letters, digits and underscores, so a new row must keep to that.
INSTANTIATE_TEST_SUITE_P(Values, JsonSpecialVersionTest, ::testing::ValuesIn(kSpecialVersionCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct TRejectCase
{
    const char* name;
    // Matched byte for byte, quotes and spaces included, so it must follow the spacing that Doc
    // and Physical write. Each occurrence in the document is replaced.
    const char* from;
    // An empty text cuts the member out, as PhysicalWithoutAddress does.
    const char* to;
};

void PrintTo(const TRejectCase& row, std::ostream* os) { *os << row.name; }

// Each row breaks a valid description in one place; the whole read must fail.
const TRejectCase kRejectCases[] = {
    {"NoIdentification", R"("Identification")", R"("Identity")"},
    {"NoAbout", R"("About")", R"("Abut")"},
    {"NoProductName", R"("Product_Name")", R"("Product")"},
    {"IdentificationNotObject", R"("Identification": {)", R"("Identification": 1, "X": {)"},
    {"DeviceIdNotInteger", R"("Device_ID": 10)", R"("Device_ID": "ten")"},
    {"UrlIdNotInteger", R"("Firmware_Version": 12)", R"("Firmware_Version": 12, "UrlId": "seven")"},
    {"ProtectionWithoutPassword", R"("Single_Write_List")",
     R"("Protection": { "X": 1 }, "Single_Write_List")"},
    {"NoSingleWriteList", R"("Single_Write_List")", R"("Single_Writes")"},
    {"SingleWriteListNotArray", R"("Single_Write_List": [])", R"("Single_Write_List": {})"},
    {"NoRegisters", R"("Registers")", R"("Regs")"},
    {"NoCommunication", R"("Communication")", R"("Comm")"},
    {"WriteCommandNotInteger", R"("Default_Write_Command": 6)", R"("Default_Write_Command": "six")"},
    {"NoAllowsMultipleWrite", R"("Allows_Multiple_Write")", R"("Allows_Write")"},
    {"MinimumCharactersNotInteger", R"("OpenSession_Register")",
     R"("Minimum_Characters": "four", "OpenSession_Register")"},
    {"NoOpenSessionRegister", R"("OpenSession_Register")", R"("Session_Register")"},
    {"NoDeviceIdentifierRegister", R"("Device_Identifier")", R"("Device")"},
    {"AfterReadRulesWithoutList", R"("Single_Write_List")",
     R"("After_Read_Rules": { "Modification_Dependency": {} }, "Single_Write_List")"},
    {"ReadBlockWithoutEndAddress", R"("Single_Write_List")",
     R"("Read_Blocks": [ { "Unique_Identifier": "B", "Start_Register": "A", "End_Register": "A", "Start_Address": 0 } ], "Single_Write_List")"},
    {"PhysicalWithoutAddress", R"("Address": "0", )", ""},
};

class JsonRejectTest : public ::testing::TestWithParam<TRejectCase>
{
};

TEST_P(JsonRejectTest, FailsTheWholeRead)
{
    QByteArray json = Doc("[" + Physical("HR_A") + "]");
    // Checks the row itself: replace does nothing when the text is not found, and the parser would
    // then accept an unbroken document. A change in the wording of Doc shows up here and not as a
    // puzzling result code.
    ASSERT_TRUE(json.contains(GetParam().from));
    // Renaming a key makes the member count as missing, while other rows slip a new member in
    // before an existing key. For IdentificationNotObject the old object moves under "X", which
    // keeps the braces balanced, so the refusal comes from the wrong type and not from a syntax
    // error.
    json.replace(GetParam().from, GetParam().to);
    Device device;
    QString error;
    EXPECT_EQ(Read(json, device, &error), JsonDeviceDescriptionParser::kReadRejected);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(device.GetDeviceRegisters().GetRegisters()->isEmpty()); // left unchanged
}

INSTANTIATE_TEST_SUITE_P(Faults, JsonRejectTest, ::testing::ValuesIn(kRejectCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(JsonDeviceDescriptionParserTest, ProtectionAndRegProtectionShapes)
{
    Device device;
    const QString physical = "[" + Physical("HR_A") + "]";
    ASSERT_EQ(
        Read(Doc(physical, "[]", R"(, "Protection": { "DefaultPassword": 1234, "RegProtection": "HR_P" })"),
             device),
        JsonDeviceDescriptionParser::kReadOk);
    // A password given as a JSON number is stored as its text. RegProtection is a plain string in
    // this document, a form that needs no nested key.
    EXPECT_EQ(device.GetDefaultPassword(), "1234");
    // The nested key is required once the outer one holds an object.
    EXPECT_EQ(Read(Doc(physical, "[]", R"(, "Protection": { "DefaultPassword": "1", "RegProtection": {} })"),
                   device),
              JsonDeviceDescriptionParser::kReadRejected);
}

struct TBlockCase
{
    const char* name;
    // The three numbers are text because they are placed between quotes in the JSON, which also
    // lets a row hold a negative count.
    const char* quantity;
    const char* baseAddress;
    const char* blockSize;
    // Runs parallel to addresses. Both start with HR_A at address 0, the register that stands
    // outside the array and must survive even when the array gives no copies.
    QStringList ids;
    QList<int> addresses;
};

// The template sits at 5 within its block, so copy n lands on base + (n - 1) x size + 5; the third
// of ThreeCopies is 100 + 20 + 5 = 125. With base 65530 the first copy would still fit at 65535,
// but the second would need 65545, and then the whole array yields nothing, not just the copy that
// does not fit. A count of zero or below gives no copies and is no error.
const TBlockCase kBlockCases[] = {
    {"ThreeCopies", "3", "100", "10", {"HR_A", "HR_T_B1", "HR_T_B2", "HR_T_B3"}, {0, 105, 115, 125}},
    {"NoCopies", "0", "100", "10", {"HR_A"}, {0}},
    {"NegativeQuantity", "-2", "100", "10", {"HR_A"}, {0}},
    // Copies would wrap onto the device's other registers: the array gives none.
    {"PastTheLastAddressGivesNoCopies", "2", "65530", "10", {"HR_A"}, {0}},
    {"LastBlockWithinTheAddresses", "2", "65505", "10", {"HR_A", "HR_T_B1", "HR_T_B2"}, {0, 65510, 65520}},
    {"ThirteenBlocksFromTheTop",
     "13",
     "65400",
     "10",
     {"HR_A", "HR_T_B1", "HR_T_B2", "HR_T_B3", "HR_T_B4", "HR_T_B5", "HR_T_B6", "HR_T_B7", "HR_T_B8",
      "HR_T_B9", "HR_T_B10", "HR_T_B11", "HR_T_B12", "HR_T_B13"},
     {0, 65405, 65415, 65425, 65435, 65445, 65455, 65465, 65475, 65485, 65495, 65505, 65515, 65525}},
    // The template's own address 5 takes the last copy to 65540.
    {"TemplateAddressPassesTheLastAddress", "2", "65525", "10", {"HR_A"}, {0}},
};

void PrintTo(const TBlockCase& row, std::ostream* out) { *out << row.name; }

class JsonBlockArrayTest : public ::testing::TestWithParam<TBlockCase>
{
};

TEST_P(JsonBlockArrayTest, ExpandsPhysicalTemplates)
{
    // The numbers are JSON strings here, whereas BlockArrayPastTheLastAddressIsReportedNotRefused
    // writes them as plain JSON numbers; the parser takes both. Passing all four values to one arg
    // call fills the places in a single pass, so text inserted for one is not searched for
    // another.
    const QString arrays =
        QStringLiteral(R"(, "Register_Block_Arrays": [ { "Generic_Name": "G", "Suffix": "_B",
        "Quantity": "%1", "Base_Address": "%2", "Block_Size": "%3",
        "Registers": { "Physical_Registers": [ %4 ] } } ])")
            .arg(QLatin1String(GetParam().quantity), QLatin1String(GetParam().baseAddress),
                 QLatin1String(GetParam().blockSize), Physical("HR_T", "5"));
    Device device;
    QString error;
    ASSERT_EQ(Read(Doc("[" + Physical("HR_A") + "]", "[]", arrays), device, &error),
              JsonDeviceDescriptionParser::kReadOk)
        << error.toStdString();
    // Comparing whole lists also catches a surplus copy or a wrong order, which separate lookups
    // by name would miss.
    EXPECT_EQ(RegisterIds(device), GetParam().ids);
    QList<int> addresses;
    for (const auto& reg : *device.GetDeviceRegisters().GetRegisters()) {
        addresses.append(reg->GetInformation()->GetAddress());
    }
    EXPECT_EQ(addresses, GetParam().addresses);
}

INSTANTIATE_TEST_SUITE_P(Arrays, JsonBlockArrayTest, ::testing::ValuesIn(kBlockCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(JsonDeviceDescriptionParserTest, BlockArrayPastTheLastAddressIsReportedNotRefused)
{
    const QString arrays =
        QStringLiteral(R"(, "Register_Block_Arrays": [ { "Generic_Name": "G", "Suffix": "_B",
        "Quantity": 2, "Base_Address": 65530, "Block_Size": 10,
        "Registers": { "Physical_Registers": [ %1 ] } } ])")
            .arg(Physical("HR_T", "5"));
    Device device;
    QStringList warnings;
    ASSERT_EQ(JsonDeviceDescriptionParser::ReadDeviceDescriptionJsonV1FromBytes(
                  Doc("[" + Physical("HR_A") + "]", "[]", arrays), device, nullptr, &warnings),
              JsonDeviceDescriptionParser::kReadOk);
    // Dropping the copies leaves the read successful, so the warning is the sign a caller gets
    // that registers are absent. It names the array by its zero-based position in the list.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.at(0).contains(QStringLiteral("Register_Block_Arrays[0]")))
        << warnings.at(0).toStdString();
}

// Virtual copies have no address, so no address can refuse them.
TEST(JsonDeviceDescriptionParserTest, VirtualCopiesNearTheTopLoad)
{
    // Virtual templates are given under RegisterBlockArrays, with member names free of
    // underscores, not under the Register_Block_Arrays used for physical ones. With these numbers
    // the third block would start at 65530 + 2 x 10 = 65550, past the last address, yet all three
    // copies are expected and no warning.
    const QString arrays = QStringLiteral(R"(, "RegisterBlockArrays": [ { "GenericName": "G", "Suffix": "_V",
        "Quantity": 3, "BaseAddress": 65530, "BlockSize": 10, "Registers": { "Virtual_Registers": [ %1 ] } } ])")
                               .arg(Virtual("VR_T"));
    Device device;
    QStringList warnings;
    QString error;
    ASSERT_EQ(JsonDeviceDescriptionParser::ReadDeviceDescriptionJsonV1FromBytes(
                  Doc("[" + Physical("HR_A") + "]", "[]", arrays), device, &error, &warnings),
              JsonDeviceDescriptionParser::kReadOk)
        << error.toStdString();
    EXPECT_EQ(RegisterIds(device), QStringList({"HR_A", "VR_T_V1", "VR_T_V2", "VR_T_V3"}));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(" | ").toStdString();
}

TEST(JsonDeviceDescriptionParserTest, BlockArrayNumbersMustBeStrictIntegersForCopies)
{
    const QString physical = "[" + Physical("HR_A") + "]";
    // The template list is empty, so there is nothing to copy, but the numbers are checked all the
    // same. The place for Quantity stays open until arg fills it below.
    const QString arrays =
        QStringLiteral(R"(, "Register_Block_Arrays": [ { "Generic_Name": "G", "Suffix": "_B",
        "Quantity": "%1", "Base_Address": 0, "Block_Size": 1, "Registers": { "Physical_Registers": [] } } ])");
    Device device;
    // The block-array record alone would take an empty Quantity as 0; the copies cannot.
    EXPECT_EQ(Read(Doc(physical, "[]", arrays.arg(QString())), device),
              JsonDeviceDescriptionParser::kReadRejected);
    // A count far beyond the address space is a damaged file, not a reason to exhaust memory.
    const QString withTemplate =
        QStringLiteral(R"(, "Register_Block_Arrays": [ { "Generic_Name": "G", "Suffix": "_B",
        "Quantity": "2000000000", "Base_Address": 0, "Block_Size": 0, "Registers": { "Physical_Registers": [ %1 ] } } ])")
            .arg(Physical("HR_T"));
    QString error;
    // Base address, block size and template address are all 0, so every copy would fall on address
    // 0 and the address check could never stop the count. The separate limit of 65536 copies does,
    // and unlike an array that runs past the last address it fails the read.
    EXPECT_EQ(Read(Doc(physical, "[]", withTemplate), device, &error),
              JsonDeviceDescriptionParser::kReadRejected);
    EXPECT_TRUE(error.contains(QStringLiteral("more than 65536 copies"))) << error.toStdString();

    // BlockSize must be an integer even though virtual copies have no address and this array has
    // no templates: "4" is accepted, "four" fails the read.
    const QString virtualArrays =
        QStringLiteral(R"(, "RegisterBlockArrays": [ { "GenericName": "G", "Suffix": "_B",
        "Quantity": 2, "BaseAddress": 0, "BlockSize": "%1", "Registers": {} } ])");
    ASSERT_EQ(Read(Doc(physical, "[]", virtualArrays.arg(QStringLiteral("4"))), device),
              JsonDeviceDescriptionParser::kReadOk);
    EXPECT_EQ(RegisterIds(device), QStringList({"HR_A"})); // no Virtual_Registers: no copies
    EXPECT_EQ(Read(Doc(physical, "[]", virtualArrays.arg(QStringLiteral("four"))), device),
              JsonDeviceDescriptionParser::kReadRejected);
}

struct TBaseRewriteCase
{
    const char* name;
    const char* base;
    const char* suffix;
    int copy;
    const char* expected;
};

void PrintTo(const TBaseRewriteCase& row, std::ostream* os) { *os << row.name; }

// The marker _X gives way to suffix plus copy number: HR_SRC_X with _EXT_MOD_ and 2 becomes
// HR_SRC_EXT_MOD_2. N_BLOCK is replaced the same way without the underscore before it, which is
// why HR_N_BLOCK_LIMIT ends up with two underscores in HR__B1_LIMIT. HR_PG keeps its PG and gains
// only the number. A name without a marker stays as it is, so all copies then share one base
// register.
const TBaseRewriteCase kBaseRewriteCases[] = {
    {"MarkerX", "HR_SRC_X", "_EXT_MOD_", 2, "HR_SRC_EXT_MOD_2"},
    {"MarkerNBlock", "HR_SRCN_BLOCK", "_B", 3, "HR_SRC_B3"},
    {"MarkerPg", "HR_PG", "_P", 2, "HR_PG2"},
    {"NoMarker", "HR_SRC", "_B", 2, "HR_SRC"},
    {"Empty", "", "_B", 1, ""},
    // A marker inside the name is rewritten where it stands; the ending after it is kept.
    {"MarkerXInside", "HR_X_MIN", "_CH", 4, "HR_CH4_MIN"},
    {"MarkerNBlockInside", "HR_N_BLOCK_LIMIT", "_B", 1, "HR__B1_LIMIT"},
};

class JsonBaseRewriteTest : public ::testing::TestWithParam<TBaseRewriteCase>
{
};

TEST_P(JsonBaseRewriteTest, RewritesTheBaseRegisterOfACopy)
{
    // Held in a variable so that the check below can compare pointers and not just contents.
    const auto rule = std::make_shared<AfterWriteRule>();
    const SpecialDependency dependency(QString::fromLatin1(GetParam().base),
                                       std::make_shared<BeforeWriteRule>(), rule);
    const SpecialDependency copy = JsonDeviceDescriptionParser::ExpandJsonBaseRegister(
        dependency, QString::fromLatin1(GetParam().suffix), GetParam().copy);
    EXPECT_EQ(copy.GetBaseRegister(), GetParam().expected);
    // Only the base name changes. Both rules are shared with the source dependency and not cloned,
    // so altering a rule through one copy would alter it for the template and the other copies.
    EXPECT_EQ(copy.GetAfterWriteRule(), rule);
    EXPECT_EQ(copy.GetBeforeWriteRule(), dependency.GetBeforeWriteRule());
}

INSTANTIATE_TEST_SUITE_P(Names, JsonBaseRewriteTest, ::testing::ValuesIn(kBaseRewriteCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(JsonDeviceDescriptionParserTest, AFailedReadLeavesNothingForTheNextOne)
{
    // The first file fails inside its block array, after its templates joined the lookup.
    const QString broken =
        QStringLiteral(R"(, "Register_Block_Arrays": [ { "Generic_Name": "G", "Suffix": "_B",
        "Quantity": 2, "Base_Address": 0, "Block_Size": 1,
        "Registers": { "Physical_Registers": [ %1, {} ] } } ])")
            .arg(Physical("HR_SHARED"));
    Device device;
    ASSERT_EQ(Read(Doc("[" + Physical("HR_A") + "]", "[]", broken), device),
              JsonDeviceDescriptionParser::kReadRejected);

    // The second file names HR_SHARED as base before any register of that name exists in it.
    const QString second =
        "[" + Physical("HR_B", "1", R"(, "Special_Dependency": { "Base_Register": "HR_SHARED" })") + "," +
        Physical("HR_SHARED", "2") + "]";
    QString error;
    ASSERT_EQ(Read(Doc(second), device, &error), JsonDeviceDescriptionParser::kReadOk) << error.toStdString();
    EXPECT_EQ(RegisterIds(device), QStringList({"HR_B", "HR_SHARED"}));
    const auto b = FindRegister(device, QStringLiteral("HR_B"));
    // A base is looked up among the registers read so far, and HR_SHARED follows HR_B in this
    // file, so HR_B keeps default parts and the read still succeeds. Anything but a bare
    // expression would mean that the template of the refused file was still in the lookup.
    EXPECT_TRUE(IsBare(b->GetConstraints().GetAccess().GetWritable())); // not found: default parts
}

TEST(JsonDeviceDescriptionParserTest, RegistersWithTheDeviceLoader)
{
    JsonDeviceDescriptionParser::RegisterJsonDeviceReader();
    // The reader is a static setting of the loader. Putting an empty one back keeps the outcome of
    // other tests independent of the order in which they run.
    const auto restore = qScopeGuard([] { CDeviceDescriptionController::SetJsonDeviceReader({}); });
    Device device;
    QString error;
    // Goes through the loader, so the result is compared with the controller's own kReadOk and not
    // with the parser's constant.
    EXPECT_EQ(CDeviceDescriptionController::ReadDeviceDescriptionFile(
                  TestSupport::FixturePath(QStringLiteral("json/KDD-complete.json")), device, &error),
              CDeviceDescriptionController::kReadOk)
        << error.toStdString();
    EXPECT_EQ(device.GetAbout().GetProductName(), "C20");
}
} // namespace
