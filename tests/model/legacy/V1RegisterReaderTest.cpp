/*
 * Checks which objects CDeviceDescriptionV1Parser builds from the registers of a version-1
 * description. One group of tests reads the authored file v1-full.kdd afresh through the fixture;
 * the others build a register with Register1, pass it through ReadRegisters and look it up by name
 * in the result. The tables turn rows of XML into separate tests. Two outcomes of bad input are
 * kept apart: a statement that cannot be read becomes a bare object in a register that stays,
 * while a register with unusable information is dropped with a warning. In both cases the file
 * itself still reads as kReadOk.
 */
#include "model/legacy/V1RegisterReader.h"

#include <gtest/gtest.h>

#include "LegacyTestSupport.h"
#include "model/legacy/CDeviceDescriptionV1Parser.h"

namespace {
using CDeviceDescriptionController::kReadOk;
using CDeviceDescriptionController::kReadRejected;
using LegacyTest::FindRegister;
using LegacyTest::IsExactly;
using LegacyTest::Printed;
using LegacyTest::Register1;

// Puts the registers into an otherwise valid description, so that the outcome depends on the
// registers alone.
LegacyTest::TReadResult ReadRegisters(const QString& registers)
{
    return LegacyTest::ReadBytes(&CDeviceDescriptionV1Parser::ReadDevice, LegacyTest::Wrap1(registers));
}

// Hands the version-1 reader and the file name to the base class, whose SetUp then fills m_result
// for each test.
class V1FullFileTest : public LegacyTest::TFixtureFileTest
{
protected:
    V1FullFileTest()
        : TFixtureFileTest(&CDeviceDescriptionV1Parser::ReadDevice, "v1-full.kdd")
    {
    }
};

// Needs the exact class: the four registers cover version 1 and version 2, with and without a
// VirtualTransformation that counts.
TEST_F(V1FullFileTest, RegisterKindComesFromItsVersionAndVirtualTransformation)
{
    EXPECT_TRUE(IsExactly<PhysicalRegister>(Register("HR_SP1")));
    EXPECT_TRUE(IsExactly<PhysicalRegister>(Register("HR_SP2"))); // version 2 without VirtualTransformation
    EXPECT_TRUE(IsExactly<VirtualRegister>(Register("VR_SETPOINTS")));
    EXPECT_TRUE(IsExactly<PhysicalRegister>(Register("HR_TYPE"))); // version 1: VirtualTransformation ignored
    for (const auto& reg : *m_result.device.GetDeviceRegisters().GetRegisters()) {
        // The flag in the information and the class of the register have to agree: the cast gives
        // null for a physical register, so the expected flag is then true.
        EXPECT_EQ(reg->GetInformation()->IsPhysical(),
                  std::dynamic_pointer_cast<VirtualRegister>(reg) == nullptr);
    }
}

TEST_F(V1FullFileTest, InformationLayoutsTakeTheMnemonicFromTheirOwnElement)
{
    // HR_SP1 and HR_SP2 use different Information layouts, which keep the mnemonic in different
    // elements. Both have to end up in the same GetMnemonic.
    const auto layout1 = Register("HR_SP1")->GetInformation();
    EXPECT_EQ(layout1->GetMnemonic(), QStringLiteral("SP1"));
    EXPECT_EQ(layout1->GetAddress(), 16); // 65552, low 16 bits
    EXPECT_TRUE(layout1->GetDirectAccess());
    EXPECT_EQ(layout1->GetExpandedName(), QStringLiteral("Set point 1"));
    EXPECT_EQ(layout1->GetDefaultValue(), QStringLiteral("250"));
    EXPECT_EQ(layout1->GetReadCommand(), QStringLiteral("3"));
    EXPECT_EQ(layout1->GetWriteCommand(), QStringLiteral("6"));
    // Every version-1 register counts as signed: its Signed is no expression.
    EXPECT_TRUE(IsExactly<Statement>(layout1->GetSigned()));
    EXPECT_EQ(Register("HR_SP2")->GetInformation()->GetMnemonic(), QStringLiteral("SP2"));
    EXPECT_FALSE(Register("HR_SP2")->GetInformation()->GetDirectAccess());
}

TEST_F(V1FullFileTest, DynamicComesFromInformationOfLayout2Only)
{
    // The layout of HR_SP1 has no Dynamic to offer, so its access holds a bare Statement and not
    // an empty Expression.
    EXPECT_TRUE(IsExactly<Statement>(Register("HR_SP1")->GetConstraints().GetAccess().GetDynamic()));
    const auto dynamic = Register("HR_SP2")->GetConstraints().GetAccess().GetDynamic();
    EXPECT_TRUE(IsExactly<Expression>(dynamic));
    EXPECT_EQ(Printed(dynamic), QStringLiteral("HR_TYPE = 1"));
    // HR_TYPE gets an Expression with empty text. A bare Statement prints as an empty text too, so
    // the type check is what tells this case from HR_SP1.
    const auto noDynamic = Register("HR_TYPE")->GetConstraints().GetAccess().GetDynamic();
    EXPECT_TRUE(IsExactly<Expression>(noDynamic));
    EXPECT_EQ(Printed(noDynamic), QString());
}

TEST_F(V1FullFileTest, StatementContainersBuildEveryForm)
{
    const Constraints constraints = Register("HR_SP1")->GetConstraints();
    EXPECT_TRUE(IsExactly<Expression>(constraints.GetAccess().GetWritable()));
    // Getters hand out statements through a base pointer; the cast both checks the form and gives
    // access to the condition and its branches. It yields null for another form, hence the ASSERT
    // before the first use.
    const auto condition = std::dynamic_pointer_cast<IfConditional>(constraints.GetAccess().GetDisplayable());
    ASSERT_TRUE(condition);
    EXPECT_EQ(condition->GetCondition().GetText(), QStringLiteral("HR_TYPE > 1"));
    EXPECT_EQ(Printed(condition->GetElse()), QStringLiteral("0")); // "expression" in small letters
    const auto selection =
        std::dynamic_pointer_cast<SwitchConditional>(constraints.GetRange().GetLowerLimit());
    ASSERT_TRUE(selection);
    // Joins each case into one text such as \"1:-200\", so that a single comparison covers the
    // number of cases, their order, their values and their statements.
    QStringList cases;
    for (const auto& oneCase : *selection->GetCases()) {
        cases.append(oneCase->GetValue() + QLatin1Char(':') + Printed(oneCase->GetStatement()));
    }
    // The third case holds a Value where a statement is expected: a bare statement.
    EXPECT_EQ(cases, (QStringList{"1:-200", "2:-50", "3:"}));
    // The text \"3:\" would look the same for an empty Expression, so the class of the third
    // statement is checked as well.
    EXPECT_TRUE(IsExactly<Statement>(selection->GetCases()->at(2)->GetStatement()));
    EXPECT_EQ(Printed(constraints.GetRange().GetUpperLimit()), QStringLiteral("1300"));

    const Constraints second = Register("HR_SP2")->GetConstraints();
    // A switch with an empty selector is a bare conditional; the register is still read.
    EXPECT_TRUE(IsExactly<Conditional>(second.GetAccess().GetWritable()));
    // Plain text: a bare statement, and a warning naming the register.
    EXPECT_TRUE(IsExactly<Statement>(second.GetAccess().GetDisplayable()));
    // filter keeps the warnings that contain the text, so this demands exactly one that names
    // HR_SP2: the plain text is reported, the empty selector is not reported separately under that
    // name.
    EXPECT_EQ(m_result.warnings.filter(QStringLiteral("register 'HR_SP2'")).size(), 1);
    // An empty Range: both limits bare.
    EXPECT_TRUE(IsExactly<Statement>(second.GetRange().GetLowerLimit()));
    EXPECT_TRUE(IsExactly<Statement>(Register("HR_TYPE")->GetConstraints().GetRange().GetUpperLimit()));
    EXPECT_TRUE(IsExactly<Statement>(Register("HR_TYPE")->GetConstraints().GetAccess().GetWritable()));
}

TEST_F(V1FullFileTest, AfterWriteRulesAndDefaults)
{
    // The kind of rule is chosen by name, so the test reaches each one by casting to the class it
    // expects.
    const auto list = std::dynamic_pointer_cast<RegistersList>(
        Register("HR_SP1")->GetSpecialDependency().GetAfterWriteRule());
    ASSERT_TRUE(list); // named "registerslist" in small letters
    // Both names and their order count, as the lists are compared element by element.
    EXPECT_EQ(*list->GetRegisters(), (QStringList{"HR_A", "HR_B"}));
    const auto interval = std::dynamic_pointer_cast<AddressInterval>(
        Register("HR_SP2")->GetSpecialDependency().GetAfterWriteRule());
    ASSERT_TRUE(interval);
    EXPECT_EQ(interval->GetFirstAddress(), 100);
    EXPECT_EQ(interval->GetLastAddress(), 120);
    // An interval whose address is no integer clears nothing in particular; the register is still read.
    EXPECT_TRUE(IsExactly<ClearCachedRegisterValues>(
        Register("HR_TYPE")->GetSpecialDependency().GetAfterWriteRule()));
    // A register that states no rule still holds a rule object of the base class, so callers do
    // not meet a null pointer here.
    const SpecialDependency empty = Register("VR_SETPOINTS")->GetSpecialDependency();
    EXPECT_TRUE(IsExactly<AfterWriteRule>(empty.GetAfterWriteRule()));
    // Checks the four registers for the parts that version 1 leaves at their defaults: no base
    // register name and a plain BeforeWriteRule, whatever the after-write rule is.
    for (const char* id : {"HR_SP1", "HR_SP2", "VR_SETPOINTS", "HR_TYPE"}) {
        const SpecialDependency dependency = Register(id)->GetSpecialDependency();
        EXPECT_EQ(dependency.GetBaseRegister(), QString()) << id;
        EXPECT_TRUE(IsExactly<BeforeWriteRule>(dependency.GetBeforeWriteRule())) << id;
    }
}

TEST_F(V1FullFileTest, VirtualRegisterTakesFiveTextsAndItsComponents)
{
    // Two casts are needed, one for the register and one for its information, because the base
    // types do not tell whether the virtual classes were built.
    const auto reg = std::dynamic_pointer_cast<VirtualRegister>(Register("VR_SETPOINTS"));
    ASSERT_TRUE(reg);
    const auto information = std::dynamic_pointer_cast<VirtualInformation>(reg->GetInformation());
    ASSERT_TRUE(information);
    EXPECT_EQ(information->GetMnemonic(), QStringLiteral("SPS"));
    EXPECT_EQ(information->GetExpandedName(), QStringLiteral("Set points"));
    EXPECT_EQ(information->GetDescription(), QStringLiteral("Both"));
    EXPECT_EQ(information->GetDefaultValue(), QStringLiteral("7"));
    // A virtual register takes over the descriptive texts but no commands, so the read command
    // stays empty.
    EXPECT_EQ(information->GetReadCommand(), QString());
    EXPECT_FALSE(information->IsPhysical());
    // The component names are collected in list order, since the composition is an ordered
    // sequence and a mere count would miss a swap.
    QStringList components;
    for (const auto& concatenation : *reg->GetComposition().GetConcatenations()) {
        components.append(concatenation->GetRegister());
    }
    EXPECT_EQ(components, (QStringList{"HR_SP1", "HR_SP2", "HR_TYPE"}));
}

TEST_F(V1FullFileTest, VisualFormattingOfBothLayouts)
{
    // The three registers differ in the version of VisualFormatting and ComplexRepresentation,
    // which together decide where the type conversion comes from.
    const VisualFormatting first = Register("HR_SP1")->GetVisualFormatting();
    // Layout 2 with TypeConversion version 2: the source is always "int".
    EXPECT_EQ(first.GetTypeConversion().GetSourceType(), QStringLiteral("int"));
    EXPECT_EQ(first.GetTypeConversion().GetTargetType(), QStringLiteral("float"));
    EXPECT_EQ(Printed(first.GetValueTransformation().GetTransformation()), QStringLiteral("VALUE / 10"));
    // The concrete class of the complex representation shows which form was read; the exponent is
    // kept as text, sign included.
    const auto decimal = std::dynamic_pointer_cast<DecimalFormatting>(first.GetComplexRepresentation());
    ASSERT_TRUE(decimal);
    EXPECT_EQ(decimal->GetExponent(), QStringLiteral("-1"));
    EXPECT_TRUE(std::dynamic_pointer_cast<Enumeration>(first.GetStringRepresentation()));
    EXPECT_EQ(first.GetAffixAppend().GetPrefix(), QString());
    // The leading space of the suffix has to survive reading, or a value would be shown joined to
    // its unit.
    EXPECT_EQ(first.GetAffixAppend().GetSuffix(), QStringLiteral(" C"));

    // A ComplexRepresentation of version 1 brings its own type conversion, and its enumeration wins.
    const VisualFormatting second = Register("HR_SP2")->GetVisualFormatting();
    EXPECT_EQ(second.GetTypeConversion().GetSourceType(), QStringLiteral("int"));
    EXPECT_EQ(second.GetTypeConversion().GetTargetType(), QStringLiteral("double"));
    EXPECT_TRUE(std::dynamic_pointer_cast<Enumeration>(second.GetComplexRepresentation()));
    // Without a transformation the register holds a bare Statement, not an Expression with empty
    // text.
    EXPECT_TRUE(IsExactly<Statement>(second.GetValueTransformation().GetTransformation()));

    // Layout 1 ignores TypeConversion; its ComplexRepresentation of version 1 without one empties it.
    const VisualFormatting third = Register("VR_SETPOINTS")->GetVisualFormatting();
    EXPECT_EQ(third.GetTypeConversion().GetSourceType(), QString());
    EXPECT_EQ(third.GetTypeConversion().GetTargetType(), QString());
    // The DecimalFormatting object is present although it carries nothing: its exponent is an
    // empty text.
    const auto empty = std::dynamic_pointer_cast<DecimalFormatting>(third.GetComplexRepresentation());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetExponent(), QString());
}

// One row: the VisualFormatting XML of a register and the type conversion expected from it. An
// empty source and target mean that the conversion was ignored or emptied.
struct TTypeConversionCase
{
    const char* name;
    const char* formatting;
    const char* source;
    const char* target;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type. Without it a failure would show the raw bytes of the struct.
void PrintTo(const TTypeConversionCase& row, std::ostream* os) { *os << row.name; }

// Row names become test names, so they must be unique and consist of letters and digits. The last
// two rows differ in the version of ComplexRepresentation alone: version 1 turns \"int\" and
// \"float\" into two empty texts, version 2 leaves them as they were.
const TTypeConversionCase kTypeConversionCases[] = {
    {"Layout1IgnoresTypeConversion",
     "<VisualFormatting version=\"1\"><TypeConversion version=\"1\"><SourceType>uint</SourceType>"
     "<TargetType>float</TargetType></TypeConversion></VisualFormatting>",
     "", ""},
    {"Layout2Version1ReadsBoth",
     "<VisualFormatting version=\"2\"><TypeConversion version=\"1\"><SourceType>uint</SourceType>"
     "<TargetType>float</TargetType></TypeConversion></VisualFormatting>",
     "uint", "float"},
    {"Layout2Version2OnlyTarget",
     "<VisualFormatting version=\"2\"><TypeConversion version=\"2\"><TargetType>float</TargetType>"
     "</TypeConversion></VisualFormatting>",
     "int", "float"},
    {"ComplexVersion1EmptiesIt",
     "<VisualFormatting version=\"2\"><TypeConversion "
     "version=\"2\"><TargetType>float</TargetType></TypeConversion>"
     "<ComplexRepresentation version=\"1\"/></VisualFormatting>",
     "", ""},
    {"ComplexVersion2KeepsIt",
     "<VisualFormatting version=\"2\"><TypeConversion "
     "version=\"2\"><TargetType>float</TargetType></TypeConversion>"
     "<ComplexRepresentation version=\"2\"/></VisualFormatting>",
     "int", "float"},
};

class V1TypeConversionTest : public ::testing::TestWithParam<TTypeConversionCase>
{
};

TEST_P(V1TypeConversionTest, FollowsTheLayoutAndTheComplexRepresentation)
{
    // The formatting text holds no Constraints, so Register1 adds its default ones and the
    // register is complete apart from the part under test.
    const auto result =
        ReadRegisters(Register1(QStringLiteral("HR_A"), QString::fromLatin1(GetParam().formatting)));
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    const TypeConversion conversion =
        FindRegister(result.device, QStringLiteral("HR_A"))->GetVisualFormatting().GetTypeConversion();
    EXPECT_EQ(conversion.GetSourceType(), QString::fromLatin1(GetParam().source));
    EXPECT_EQ(conversion.GetTargetType(), QString::fromLatin1(GetParam().target));
}

// The lambda names each test after its row, for example
// Cases/V1TypeConversionTest.FollowsTheLayoutAndTheComplexRepresentation/ComplexVersion2KeepsIt,
// where the default would be an index that shifts when rows are added.
INSTANTIATE_TEST_SUITE_P(Cases, V1TypeConversionTest, ::testing::ValuesIn(kTypeConversionCases),
                         [](const auto& row) { return std::string(row.param.name); });

// One row: the content of a Writable element, the exact class it must become and the text that
// class prints.
struct TStatementCase
{
    const char* name;
    const char* writable;
    const char* kind; // Expression, If, Switch, Conditional, Statement
    const char* printed;
};

void PrintTo(const TStatementCase& row, std::ostream* os) { *os << row.name; }

// The rows show how strict the container is. The version attribute decides whether an Expression
// is recognised at all: without it the result is a bare Statement with no text. In
// IfWithoutConditionChild the empty condition and the empty else branch print as nothing, which
// leaves \"1\" after THEN as the one visible value. A conditional with an unreadable inner part
// falls back to a bare Conditional, not to a half-filled one.
const TStatementCase kStatementCases[] = {
    {"Expression", "<Expression version=\"1\">VALUE &gt; 1</Expression>", "Expression", "VALUE > 1"},
    {"EmptyExpression", "<Expression version=\"1\"/>", "Expression", ""},
    {"ExpressionWithoutVersion", "<Expression>1</Expression>", "Statement", ""},
    {"OtherElement", "<Value version=\"1\">1</Value>", "Statement", ""},
    {"Empty", "", "Statement", ""},
    {"IfWithoutConditionChild",
     "<Conditional version=\"1\"><If version=\"1\"><Condition version=\"1\"/><Then version=\"1\"><Expression "
     "version=\"1\">1</Expression></Then><Else version=\"1\"/></If></Conditional>",
     "If", "\n IF \n\t THEN 1\n\t ELSE "},
    {"IfThenWithoutVersion",
     "<Conditional version=\"1\"><If version=\"1\"><Condition version=\"1\"><C>X</C></Condition><Then/>"
     "<Else version=\"1\"/></If></Conditional>",
     "Conditional", ""},
    {"SwitchCaseWithoutValue",
     "<Conditional version=\"1\"><Switch version=\"1\"><Selector version=\"1\">X</Selector><Cases "
     "version=\"1\">"
     "<C version=\"1\"><Statement/></C></Cases><DefaultCase version=\"1\"/></Switch></Conditional>",
     "Conditional", ""},
    {"OtherConditional", "<Conditional version=\"1\"><While version=\"1\"/></Conditional>", "Conditional",
     ""},
};

class V1StatementTest : public ::testing::TestWithParam<TStatementCase>
{
};

// A statement never makes a version-1 file unreadable: what cannot be read becomes a bare one.
TEST_P(V1StatementTest, ReadsTheContainerOrFallsBack)
{
    // The text contains a Constraints tag, so Register1 leaves out its default element and the
    // Writable given here is the one that is read.
    const QString parts =
        QStringLiteral("<Constraints version=\"1\"><Access version=\"1\"><Writable>%1</Writable>"
                       "</Access></Constraints>")
            .arg(QLatin1String(GetParam().writable));
    const auto result = ReadRegisters(Register1(QStringLiteral("HR_A"), parts));
    // Holds for the malformed rows too: a bad statement must not change the result code of the
    // file.
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    const auto statement =
        FindRegister(result.device, QStringLiteral("HR_A"))->GetConstraints().GetAccess().GetWritable();
    const QString kind = QString::fromLatin1(GetParam().kind);
    // The template argument must be known at compile time, so the word in the row is translated
    // into a type here.
    if (kind == QLatin1String("Expression")) {
        EXPECT_TRUE(IsExactly<Expression>(statement));
    } else if (kind == QLatin1String("If")) {
        EXPECT_TRUE(IsExactly<IfConditional>(statement));
    } else if (kind == QLatin1String("Conditional")) {
        EXPECT_TRUE(IsExactly<Conditional>(statement));
    } else {
        EXPECT_TRUE(IsExactly<Statement>(statement));
    }
    // The printed text alone would not do: an empty Expression, a bare Conditional and a bare
    // Statement all print as an empty text.
    EXPECT_EQ(Printed(statement), QString::fromLatin1(GetParam().printed));
}

INSTANTIATE_TEST_SUITE_P(Cases, V1StatementTest, ::testing::ValuesIn(kStatementCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(V1RegisterReaderTest, BadAddressOrDirectAccessLeavesTheRegisterOut)
{
    // The address is good here, so DirectAccess with the word \"yes\" is the sole reason for
    // dropping the register.
    const QString bad =
        QStringLiteral("<Information version=\"1\"><UniqueIdentifier>HR_BAD</UniqueIdentifier>"
                       "<Address>1</Address><DirectAccess>yes</DirectAccess></Information>");
    // Has no Address at all. Although the register is virtual, its information goes through the
    // same conversion and fails there.
    const QString badVirtual =
        QStringLiteral("<Information version=\"2\"><UniqueIdentifier>VR_BAD</UniqueIdentifier>"
                       "</Information>");
    // The two bad registers come before the good one, which shows that reading goes on after each
    // of them.
    const auto result = ReadRegisters(
        Register1(QStringLiteral("HR_BAD"), {}, QStringLiteral("1"), bad) +
        Register1(QStringLiteral("VR_BAD"),
                  QStringLiteral("<VirtualTransformation version=\"1\"><Concatenation version=\"1\"/>"
                                 "</VirtualTransformation>"),
                  QStringLiteral("2"), badVirtual) +
        Register1(QStringLiteral("HR_GOOD")));
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    EXPECT_EQ(LegacyTest::RegisterIds(result.device), QStringList{QStringLiteral("HR_GOOD")});
    // One warning for each dropped register, so that neither disappears silently.
    EXPECT_EQ(result.warnings.filter(QStringLiteral("left out")).size(), 2);
}

TEST(V1RegisterReaderTest, EnumerationItemsKeepTheirOrder)
{
    // The second item has no Value. It must stay in second place with an empty value, neither
    // dropped nor numbered by its position.
    const auto result = ReadRegisters(Register1(
        QStringLiteral("HR_A"),
        QStringLiteral(
            "<VisualFormatting version=\"1\"><StringRepresentation><Enumeration><I version=\"1\"><Value>1"
            "</Value><Representation>On</Representation></I><I version=\"1\"><Representation>Off"
            "</Representation></I></Enumeration></StringRepresentation></VisualFormatting>")));
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    const auto options = std::dynamic_pointer_cast<Enumeration>(
        FindRegister(result.device, QStringLiteral("HR_A"))->GetVisualFormatting().GetStringRepresentation());
    ASSERT_TRUE(options);
    // Fatal, because at(0) and at(1) below require two items.
    ASSERT_EQ(options->GetAssociations()->size(), 2);
    EXPECT_EQ(options->GetAssociations()->at(0)->GetValue(), QStringLiteral("1"));
    EXPECT_EQ(options->GetAssociations()->at(1)->GetValue(), QString()); // no numbering in version 1
    EXPECT_EQ(options->GetAssociations()->at(1)->GetRepresentation(), QStringLiteral("Off"));
}
} // namespace
