/*
 * Tests how the registers of a device description are read from JSON into a Device. The texts are
 * put together by Doc, Physical and Virtual from the test helpers, read through ReadOk or Read,
 * and the registers are then looked up by identifier. Much of the file is about missing data: a
 * part may get a default text, be taken from a base register, or come out bare when the named base
 * is not found. Physical registers are read before virtual ones, and a base is found only among
 * registers already read, so the order within the texts matters.
 */
#include "model/readers/JsonRegisterReader.h"

#include <gtest/gtest.h>

#include "JsonTestHelpers.h"
#include "support/TestSupport.h"

using namespace JsonTest; // NOLINT(google-build-using-namespace): the helpers of these tests

namespace {
// Reads a description of the given registers; fails the test when the read fails.
Device ReadOk(const QString& physical, const QString& virtuals = QStringLiteral("[]"))
{
    Device device;
    QString error;
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns one. After a failed read the test therefore goes on with the device as
    // it is.
    EXPECT_EQ(Read(Doc(physical, virtuals), device, &error), JsonDeviceDescriptionParser::kReadOk)
        << error.toStdString();
    return device;
}

// One variation of the physical information and the record expected from it. The keys are pasted
// into a register that is otherwise complete and has the identifier HR_R.
struct TInformationCase
{
    const char* name;
    const char* information; // the keys of Physical_Information
    const char* id;
    int address;
    bool directAccess;
    int sizeConcatenation;
};

void PrintTo(const TInformationCase& row, std::ostream* os) { *os << row.name; }

// Addresses are read leniently and cut to 16 bits: 70000 - 65536 = 4464, and "12x" still gives 12.
// A Direct_Access that is neither a truth word nor a flag discards the whole record, so identifier
// and address are lost as well. An unusable SizeConcatenation is milder: 2.5 or "two" only brings
// back the default of 4, and true counts as 1.
const TInformationCase kInformationCases[] = {
    {"AddressTrailingLetters", R"("Address": "12x")", "HR_R", 12, false, 4},
    {"AddressHexPrefix", R"("Address": "x12")", "HR_R", 18, false, 4},
    {"AddressLow16Bits", R"("Address": 70000)", "HR_R", 4464, false, 4},
    {"DirectAccessOne", R"("Address": 1, "Direct_Access": 1)", "HR_R", 1, true, 4},
    {"DirectAccessTrueCapitals", R"("Address": 1, "Direct_Access": "TRUE")", "HR_R", 1, true, 4},
    {"DirectAccessZero", R"("Address": 1, "Direct_Access": "0")", "HR_R", 1, false, 4},
    {"DirectAccessWordGivesDefaultRecord", R"("Address": 1, "Direct_Access": "maybe")", "", 0, false, 4},
    {"SizeNumber", R"("Address": 1, "SizeConcatenation": 2)", "HR_R", 1, false, 2},
    {"SizeText", R"("Address": 1, "SizeConcatenation": "8")", "HR_R", 1, false, 8},
    {"SizeBoolean", R"("Address": 1, "SizeConcatenation": true)", "HR_R", 1, false, 1},
    {"SizeFraction", R"("Address": 1, "SizeConcatenation": 2.5)", "HR_R", 1, false, 4},
    {"SizeWord", R"("Address": 1, "SizeConcatenation": "two")", "HR_R", 1, false, 4},
};

class JsonPhysicalInformationTest : public ::testing::TestWithParam<TInformationCase>
{
};

TEST_P(JsonPhysicalInformationTest, ReadsThePhysicalInformation)
{
    // Only the address and the key under test vary; the remaining keys are fixed, so a difference
    // in the result comes from the row.
    const QString reg = QStringLiteral(R"({ "Physical_Information": { %1, "Default_Value": "0",
        "Expanded_Name": "R", "Unique_Identifier": "HR_R" } })")
                            .arg(QLatin1String(GetParam().information));
    const Device device = ReadOk("[" + reg + "]");
    // The size is one in the row with the default record too: a record that cannot be read does
    // not remove its register from the list.
    ASSERT_EQ(device.GetDeviceRegisters().GetRegisters()->size(), 1);
    const auto information = device.GetDeviceRegisters().GetRegisters()->at(0)->GetInformation();
    EXPECT_EQ(information->GetUniqueIdentifier(), GetParam().id);
    EXPECT_EQ(information->GetAddress(), GetParam().address);
    EXPECT_EQ(information->GetDirectAccess(), GetParam().directAccess);
    EXPECT_EQ(information->GetSizeConcatenation(), GetParam().sizeConcatenation);
    // Holds for the default record as well, which is still a physical one.
    EXPECT_TRUE(information->IsPhysical());
}

INSTANTIATE_TEST_SUITE_P(Keys, JsonPhysicalInformationTest, ::testing::ValuesIn(kInformationCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(JsonRegisterReaderTest, PhysicalInformationTextsAndSigned)
{
    const Device device = ReadOk(
        "[" +
        Physical(
            "HR_A", "3", {},
            R"(, "Mnemonic": "MN", "Read_Command": 4, "Write_Command": "6", "RegisterAttribute": "RO", "Signed": "HR_B > 0")") +
        "," + Physical("HR_B") + "]");
    const auto a = FindRegister(device, QStringLiteral("HR_A"))->GetInformation();
    EXPECT_EQ(a->GetMnemonic(), "MN");
    EXPECT_EQ(a->GetReadCommand(), "4");
    EXPECT_EQ(a->GetWriteCommand(), "6");
    EXPECT_EQ(a->GetRegisterAttribute(), "RO");
    EXPECT_EQ(a->GetExpandedName(), "Name of HR_A");
    EXPECT_EQ(ExpressionText(a->GetSigned()), "HR_B > 0");
    EXPECT_EQ(a->GetDescription(), "");
    EXPECT_FALSE(a->GetAlwaysWrites());
    // HR_B has no Signed key, and the missing expression is replaced by "true".
    EXPECT_EQ(ExpressionText(FindRegister(device, QStringLiteral("HR_B"))->GetInformation()->GetSigned()),
              "true");
}

TEST(JsonRegisterReaderTest, RegisterWithoutIdentifierIsListedWithTheDefaultRecord)
{
    // The address 9 and the name X are valid, but Unique_Identifier is missing. None of the values
    // read may survive, which the checks for 0 and an empty name below confirm.
    const QString broken =
        R"({ "Physical_Information": { "Address": 9, "Default_Value": "0", "Expanded_Name": "X" } })";
    const Device device = ReadOk("[" + Physical("HR_A") + "," + broken + "]");
    // The broken register keeps its place in the list under an empty identifier, so it has to be
    // fetched by index.
    ASSERT_EQ(RegisterIds(device), QStringList({"HR_A", ""}));
    const auto information = device.GetDeviceRegisters().GetRegisters()->at(1)->GetInformation();
    EXPECT_EQ(information->GetAddress(), 0);
    EXPECT_EQ(information->GetExpandedName(), "");
    // The default record has a bare expression here, whereas a record that was read without a
    // Signed key has the text "true".
    EXPECT_TRUE(IsBare(information->GetSigned()));
}

// The defaults for a register that names no base: writable and displayable, not dynamic, and
// "true" as the expression of both limits. The rule after a write exists with empty lists, so its
// lists can be used without a null check.
TEST(JsonRegisterReaderTest, PartsOfARegisterWithoutBase)
{
    const Device device = ReadOk("[" + Physical("HR_A") + "]");
    const auto a = FindRegister(device, QStringLiteral("HR_A"));
    const Constraints constraints = a->GetConstraints();
    EXPECT_EQ(ExpressionText(constraints.GetAccess().GetWritable()), "true");
    EXPECT_EQ(ExpressionText(constraints.GetAccess().GetDisplayable()), "true");
    EXPECT_EQ(ExpressionText(constraints.GetAccess().GetDynamic()), "false");
    EXPECT_EQ(ExpressionText(constraints.GetRange().GetLowerLimit()), "true");
    EXPECT_EQ(ExpressionText(constraints.GetRange().GetUpperLimit()), "true");
    // DynamicType looks at the class of the object itself, so a derived representation would not
    // pass.
    EXPECT_EQ(TestSupport::DynamicType(a->GetVisualFormatting().GetComplexRepresentation()),
              typeid(ComplexRepresentation));
    EXPECT_EQ(a->GetSpecialDependency().GetBaseRegister(), "");
    EXPECT_TRUE(a->GetSpecialDependency().GetAfterWriteRule()->GetSetValueList()->isEmpty());
    EXPECT_TRUE(a->GetSpecialDependency().GetAfterWriteRule()->GetClearCachedList()->isEmpty());
}

// A base register with every part given, and registers that take from it.
class JsonBaseRegisterTest : public ::testing::Test
{
protected:
    // Reads one device with a base and four registers that refer to one: HR_PLAIN gives no parts
    // of its own, HR_PARTIAL gives some, HR_MISSING names an unknown register and HR_LATER a
    // virtual one. The base has to come first in the list, or the others would not find it.
    void SetUp() override
    {
        const QString base = Physical("HR_BASE", "1", R"(,
            "Special_Dependency": { "After_Change_Rules": { "Modification_Dependency": {
                "Set_Value_List": [ { "Expression": "HR_X = 1" } ] } } },
            "Constraints": { "Access": { "Writable": { "Expression": "HR_W" }, "Displayable": { "Expression": "HR_D" } },
                             "Range": { "Lower_Limit": { "Expression": "-5" }, "Upper_Limit": { "Expression": "5" } } },
            "Visual_Formatting": {
                "Value_Transformation": { "Transformation": { "Expression": "VALUE/10" },
                                          "Reverse_Transformation": { "Expression": "VALUE*10" } },
                "Type_Conversion": { "Target_Type": "float", "Source_Type": "int16" },
                "Complex_Representation": { "Enumeration": [ "A", "B" ], "Initial_Value": "0" },
                "String_Representation": { "Enumeration": [ "a", "b" ], "Initial_Value": "0" } })");
        const QString plain =
            Physical("HR_PLAIN", "2", R"(, "Special_Dependency": { "Base_Register": "HR_BASE" })");
        // Access and Visual_Formatting are given but incomplete, and Range is absent. That
        // separates the filling of gaps inside an object from the taking over of a whole one.
        const QString partial = Physical("HR_PARTIAL", "3", R"(,
            "Special_Dependency": { "Base_Register": "HR_BASE" },
            "Constraints": { "Access": { "Dynamic": { "Expression": "true" } } },
            "Visual_Formatting": { "Type_Conversion": { "Target_Type": "int", "Source_Type": "uint16" } })");
        const QString missing =
            Physical("HR_MISSING", "4", R"(, "Special_Dependency": { "Base_Register": "HR_NONE" })");
        const QString later =
            Physical("HR_LATER", "5", R"(, "Special_Dependency": { "Base_Register": "VR_V" })");
        m_device = ReadOk("[" + base + "," + plain + "," + partial + "," + missing + "," + later + "]",
                          "[" + Virtual("VR_V") + "]");
        m_base = FindRegister(m_device, QStringLiteral("HR_BASE"));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // m_base without checking it.
        ASSERT_TRUE(m_base);
    }

    std::shared_ptr<CRegister> Get(const char* id) const
    {
        return FindRegister(m_device, QString::fromLatin1(id));
    }

    Device m_device;
    std::shared_ptr<CRegister> m_base;
};

TEST_F(JsonBaseRegisterTest, AbsentPartsAreTheBaseRegistersOwnObjects)
{
    const auto plain = Get("HR_PLAIN");
    const Constraints own = plain->GetConstraints();
    const Constraints base = m_base->GetConstraints();
    // Compares the objects that the getters hand out and not their texts; a copy with the same
    // content would not be enough. The register and its base share these parts.
    EXPECT_EQ(own.GetAccess().GetWritable(), base.GetAccess().GetWritable());
    EXPECT_EQ(own.GetAccess().GetDisplayable(), base.GetAccess().GetDisplayable());
    EXPECT_EQ(own.GetAccess().GetDynamic(), base.GetAccess().GetDynamic());
    EXPECT_EQ(own.GetRange().GetLowerLimit(), base.GetRange().GetLowerLimit());
    EXPECT_EQ(own.GetRange().GetUpperLimit(), base.GetRange().GetUpperLimit());
    EXPECT_EQ(plain->GetSpecialDependency().GetAfterWriteRule(),
              m_base->GetSpecialDependency().GetAfterWriteRule());
    EXPECT_EQ(plain->GetVisualFormatting().GetComplexRepresentation(),
              m_base->GetVisualFormatting().GetComplexRepresentation());
    EXPECT_EQ(plain->GetVisualFormatting().GetStringRepresentation(),
              m_base->GetVisualFormatting().GetStringRepresentation()); // the whole formatting is copied
    // HR_PLAIN has no formatting of its own, so the "float" can only come from HR_BASE.
    EXPECT_EQ(plain->GetVisualFormatting().GetTypeConversion().GetTargetType(), "float");
}

TEST_F(JsonBaseRegisterTest, PartsInsideAGivenObjectAreTakenOneByOne)
{
    // HR_PARTIAL follows two rules. A missing part of the access gets its default text even though
    // the base has "HR_W" for it, while a missing part of the formatting, such as the
    // transformation, is taken from the base. The string representation is the exception within
    // the formatting.
    const auto partial = Get("HR_PARTIAL");
    const Constraints own = partial->GetConstraints();
    // Access given without Writable: "true", and Dynamic is always "false" whatever the file says.
    EXPECT_EQ(ExpressionText(own.GetAccess().GetWritable()), "true");
    EXPECT_EQ(ExpressionText(own.GetAccess().GetDynamic()), "false");
    // Range absent: the base register's limits.
    EXPECT_EQ(own.GetRange().GetLowerLimit(), m_base->GetConstraints().GetRange().GetLowerLimit());

    const VisualFormatting formatting = partial->GetVisualFormatting();
    EXPECT_EQ(formatting.GetTypeConversion().GetSourceType(), "uint16");
    EXPECT_EQ(formatting.GetTypeConversion().GetTargetType(), "int");
    EXPECT_EQ(formatting.GetValueTransformation().GetTransformation(),
              m_base->GetVisualFormatting().GetValueTransformation().GetTransformation());
    EXPECT_EQ(formatting.GetComplexRepresentation(),
              m_base->GetVisualFormatting().GetComplexRepresentation());
    // The string representation is never taken from the base.
    EXPECT_EQ(TestSupport::DynamicType(formatting.GetStringRepresentation()), typeid(StringRepresentation));
    EXPECT_TRUE(formatting.GetAffixAppend().GetPrefix().isEmpty());
}

TEST_F(JsonBaseRegisterTest, BaseNotFoundGivesDefaultParts)
{
    for (const char* id : {"HR_MISSING", "HR_LATER"}) { // HR_LATER names a register read after it
        const auto reg = Get(id);
        // Both registers must still be in the device: an unresolved base is not an error that
        // fails the read.
        ASSERT_TRUE(reg) << id;
        // A base that is named but not found leaves bare expressions, while a register that names
        // no base at all gets "true" or "false". The two cases must not be merged.
        EXPECT_TRUE(IsBare(reg->GetConstraints().GetAccess().GetWritable())) << id;
        EXPECT_TRUE(IsBare(reg->GetConstraints().GetAccess().GetDynamic())) << id;
        EXPECT_TRUE(IsBare(reg->GetConstraints().GetRange().GetUpperLimit())) << id;
        EXPECT_EQ(TestSupport::DynamicType(reg->GetVisualFormatting().GetComplexRepresentation()),
                  typeid(ComplexRepresentation));
        EXPECT_TRUE(reg->GetSpecialDependency().GetAfterWriteRule()->GetSetValueList()->isEmpty());
        EXPECT_EQ(TestSupport::DynamicType(reg->GetSpecialDependency().GetBeforeWriteRule()),
                  typeid(BeforeWriteRule));
    }
}

TEST(JsonRegisterReaderTest, VirtualRegistersAndCompositions)
{
    const QString physical = "[" + Physical("HR_P") + "]";
    // Five virtual registers: the first three differ in the key inside Composition, and the last
    // two have none and name a base, one virtual and one physical.
    const QString virtuals =
        "[" + Virtual("VR_A", R"(, "Composition": { "Concatenation": [ "HR_1", "HR_2" ] })") + "," +
        Virtual("VR_CONV", R"(, "Composition": { "Conversion": [ "HR_3" ] })") + "," +
        Virtual("VR_NONE", R"(, "Composition": { "Other": [ "HR_4" ] })") + "," +
        Virtual("VR_FROM_V", R"(, "Special_Dependency": { "Base_Register": "VR_A" })") + "," +
        Virtual("VR_FROM_P", R"(, "Special_Dependency": { "Base_Register": "HR_P" })") + "]";
    const Device device = ReadOk(physical, virtuals);
    // The cast gives null when the register is not a virtual one, so get must only be followed by
    // an arrow for registers known to be virtual.
    const auto get = [&](const char* id) {
        return std::dynamic_pointer_cast<VirtualRegister>(FindRegister(device, QString::fromLatin1(id)));
    };
    ASSERT_TRUE(get("VR_A"));
    const auto a = get("VR_A")->GetComposition().GetConcatenations();
    ASSERT_EQ(a->size(), 2);
    EXPECT_EQ(a->at(1)->GetRegister(), "HR_2");
    // Conversion fills the same list as Concatenation, so the key used in the file cannot be told
    // from the result. An unknown key such as Other leaves the list empty.
    EXPECT_EQ(get("VR_CONV")->GetComposition().GetConcatenations()->at(0)->GetRegister(), "HR_3");
    EXPECT_TRUE(get("VR_NONE")->GetComposition().GetConcatenations()->isEmpty());
    // VR_A stands before VR_FROM_V in the array and is therefore found. Equality of the pointers
    // shows that the list is shared, not copied.
    EXPECT_EQ(get("VR_FROM_V")->GetComposition().GetConcatenations(), a); // the same list
    // HR_P is found as a base, but a physical register has no composition to pass on, so the list
    // stays empty.
    EXPECT_TRUE(get("VR_FROM_P")->GetComposition().GetConcatenations()->isEmpty());
    EXPECT_FALSE(get("VR_A")->GetInformation()->IsPhysical());
}

TEST(JsonRegisterReaderTest, VirtualInformationTexts)
{
    // CertMaxSize is written as a number and the other values as strings; the record stores texts
    // throughout, hence "2048" below.
    const QString reg =
        R"({ "Virtual_Information": { "Mnemonic": "M", "StringConcatenation": "1", "HideText": "H",
        "Format": "IPV4", "File": "f.bin", "Description": "D", "CertEnableRegister": "CE", "CertNameRegister": "CN",
        "CertSizeRegister": "CS", "CertData": "CD", "CertMaxSize": 2048, "Default_Value": "x",
        "Expanded_Name": "E", "Unique_Identifier": "VR_I" } })";
    const Device device = ReadOk("[" + Physical("HR_P") + "]", "[" + reg + "]");
    // The texts for certificates and files exist only on VirtualInformation, so the general
    // information has to be cast first.
    const auto information = std::dynamic_pointer_cast<VirtualInformation>(
        FindRegister(device, QStringLiteral("VR_I"))->GetInformation());
    ASSERT_TRUE(information);
    EXPECT_EQ(information->GetMnemonic(), "M");
    EXPECT_EQ(information->GetStringConcatenation(), "1");
    EXPECT_EQ(information->GetHideText(), "H");
    EXPECT_EQ(information->GetFormat(), "IPV4");
    EXPECT_EQ(information->GetFile(), "f.bin");
    EXPECT_EQ(information->GetDescription(), "D");
    EXPECT_EQ(information->GetCertEnableRegister(), "CE");
    EXPECT_EQ(information->GetCertNameRegister(), "CN");
    EXPECT_EQ(information->GetCertSizeRegister(), "CS");
    EXPECT_EQ(information->GetCertData(), "CD");
    EXPECT_EQ(information->GetCertMaxSize(), "2048");
    EXPECT_EQ(information->GetDefaultValue(), "x");
    EXPECT_EQ(information->GetRegisterAttribute(), "");

    // No protected step for virtual registers: a missing identifier fails the read.
    Device failed;
    // HR_P is complete, so the rejection must come from the virtual register, which lacks
    // Unique_Identifier.
    EXPECT_EQ(Read(Doc("[" + Physical("HR_P") + "]",
                       R"([{ "Virtual_Information": { "Default_Value": "0", "Expanded_Name": "E" } }])"),
                   failed),
              JsonDeviceDescriptionParser::kReadRejected);
}

TEST(JsonRegisterReaderTest, RequiredKeysInsideOptionalObjectsFailTheRead)
{
    // These objects may be absent, but once given they must be complete. The entries leave out, in
    // turn, the upper limit, the expression of a transformation, the target type and the initial
    // value; then they give "a" as the initial value where "0" is accepted, a null Inc, and change
    // rules without their content. Access is different: HR_PARTIAL above gives only one of its
    // keys and is read.
    const char* parts[] = {
        R"(, "Constraints": { "Range": { "Lower_Limit": { "Expression": "0" } } })",
        R"(, "Visual_Formatting": { "Value_Transformation": { "Transformation": {} } })",
        R"(, "Visual_Formatting": { "Type_Conversion": { "Source_Type": "int" } })",
        R"(, "Visual_Formatting": { "Complex_Representation": { "Enumeration": [ "A" ] } })",
        R"(, "Visual_Formatting": { "Complex_Representation": { "Enumeration": [ "A" ], "Initial_Value": "a" } })",
        R"(, "Visual_Formatting": { "Complex_Representation": { "Enumeration": [ "A" ], "Initial_Value": "0", "Inc": null } })",
        R"(, "Special_Dependency": { "After_Change_Rules": {} })",
    };
    for (const char* part : parts) {
        // A fresh device for each part, so nothing from the previous read carries over.
        Device device;
        EXPECT_EQ(Read(Doc("[" + Physical("HR_A", "0", QString::fromLatin1(part)) + "]"), device),
                  JsonDeviceDescriptionParser::kReadRejected)
            << part;
    }
}
} // namespace
