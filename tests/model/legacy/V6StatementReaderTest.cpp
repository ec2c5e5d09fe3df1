/*
 * Feeds small version 6 XML descriptions through the device reader and checks which statement,
 * rule or formatting object comes out. ReadRegister wraps a fragment into a document with the
 * single register HR_A, and Writable narrows that to the Writable statement of its access
 * constraints. The tests then compare the exact runtime type and the printed text of what they
 * get. After-write rules run as a table of parameterised cases, and two tests read the v6-full.kdd
 * fixture instead of a fragment built here.
 */
#include "model/legacy/V6StatementReader.h"

#include <gtest/gtest.h>

#include "LegacyTestSupport.h"
#include "model/legacy/CDeviceDescriptionV6Parser.h"

namespace {
using CDeviceDescriptionController::kReadOk;
using CDeviceDescriptionController::kReadRejected;
using LegacyTest::FindRegister;
using LegacyTest::IsExactly;
using LegacyTest::Printed;

// Reads one register HR_A with the given parts and hands it back (null when the file is not read).
std::shared_ptr<CRegister> ReadRegister(const QString& parts, LegacyTest::TReadResult* out = nullptr)
{
    // The whole device reader runs, not the statement reader on its own, so a fragment that makes
    // it reject the file shows up as a null register.
    const auto result = LegacyTest::ReadBytes(
        &CDeviceDescriptionV6Parser::ReadDevice,
        LegacyTest::Wrap56(6, LegacyTest::Physical56(QStringLiteral("HR_A"),
                                                     QStringLiteral("<Address>1</Address>"), parts)));
    // Copied out before the code is looked at, so a caller can study the warnings and the error
    // even when the register comes back null.
    if (out != nullptr) {
        *out = result;
    }
    return result.code == kReadOk ? FindRegister(result.device, QStringLiteral("HR_A")) : nullptr;
}

// Puts content inside Constraints/Access/Writable of HR_A and returns what the reader made of it.
// Null can mean that the file was not read at all, which is why tests for an empty statement ask
// for the exact type Statement and not for null.
std::shared_ptr<Statement> Writable(const QString& content, LegacyTest::TReadResult* out = nullptr)
{
    const auto reg = ReadRegister(
        QStringLiteral("<Constraints><Access><Writable>%1</Writable></Access></Constraints>").arg(content),
        out);
    return reg ? reg->GetConstraints().GetAccess().GetWritable() : nullptr;
}

// The spaces at both ends must survive, so the text may not be trimmed on its way in. The XML
// parser turns &gt; into > before the statement sees it, which is why the printed form holds the
// plain character.
TEST(V6StatementReaderTest, ExpressionKeepsItsTextExactly)
{
    const auto statement = Writable(QStringLiteral("<Expression> VALUE &gt; 10 </Expression>"));
    ASSERT_TRUE(IsExactly<Expression>(statement));
    EXPECT_EQ(Printed(statement), QStringLiteral(" VALUE > 10 "));
    // Element names are matched without regard to case: expression gives the same type as
    // Expression.
    EXPECT_TRUE(IsExactly<Expression>(Writable(QStringLiteral("<expression>1</expression>"))));
}

// Text that stands directly in Writable, without an Expression around it, is not taken as an
// expression. The register still loads, with an empty statement, and the single warning carries
// the register name and the element path so the place can be found in a large file.
TEST(V6StatementReaderTest, PlainTextGivesEmptyStatementAndAWarningNamingTheRegister)
{
    LegacyTest::TReadResult result;
    const auto statement = Writable(QStringLiteral("VALUE &gt; 10"), &result);
    // The exact type matters, because an Expression is a Statement too and would pass a plain
    // cast.
    EXPECT_TRUE(IsExactly<Statement>(statement));
    // Must stop the test on an empty list, as first() may not be called on one.
    ASSERT_EQ(result.warnings.size(), 1);
    EXPECT_TRUE(result.warnings.first().contains(QStringLiteral("register 'HR_A'")));
    EXPECT_TRUE(result.warnings.first().contains(QStringLiteral("Access/Writable holds plain text")));
}

// An unknown child element falls back to the empty statement just as plain text does, but quietly:
// only the text case warns.
TEST(V6StatementReaderTest, OtherElementGivesEmptyStatementWithoutWarning)
{
    LegacyTest::TReadResult result;
    EXPECT_TRUE(IsExactly<Statement>(Writable(QStringLiteral("<Value>1</Value>"), &result)));
    EXPECT_TRUE(result.warnings.isEmpty());
    // A Conditional whose child is neither If nor Switch stays a bare Conditional, distinct from
    // both the empty Statement and the two derived forms.
    EXPECT_TRUE(IsExactly<Conditional>(Writable(QStringLiteral("<Conditional><While/></Conditional>"))));
}

// The condition may sit in a child element, here Text, or directly in Condition; both must give
// the same string. The mixed-case CONDITIONAL and if also check that nested element names are
// matched without regard to case.
TEST(V6StatementReaderTest, IfReadsConditionFromAnyChildOrText)
{
    for (const QString& condition : {QStringLiteral("<Text>HR_B = 1</Text>"), QStringLiteral("HR_B = 1")}) {
        // The cast gives null for any other statement type, so the assertion after it covers the
        // type as well as the presence.
        const auto statement = std::dynamic_pointer_cast<IfConditional>(Writable(
            QStringLiteral("<CONDITIONAL><if><Condition>%1</Condition><Then><Expression>1</Expression></Then>"
                           "<Else><Expression>0</Expression></Else></if></CONDITIONAL>")
                .arg(condition)));
        ASSERT_TRUE(statement) << condition.toStdString();
        EXPECT_EQ(statement->GetCondition().GetText(), QStringLiteral("HR_B = 1"));
        EXPECT_EQ(Printed(statement->GetThen()), QStringLiteral("1"));
        EXPECT_EQ(Printed(statement->GetElse()), QStringLiteral("0"));
    }
}

// A case without a Value takes its position, counted from zero: A, B and C become 0, 1 and 2. D
// stands at position 3 but carries its own Value, so it becomes 7. The element names A to D play
// no part in the result.
TEST(V6StatementReaderTest, SwitchNumbersCasesWithoutValue)
{
    const auto statement = std::dynamic_pointer_cast<SwitchConditional>(Writable(
        QStringLiteral("<Conditional><Switch><Selector>HR_B</Selector><Cases>"
                       "<A><Statement><Expression>10</Expression></Statement></A>"
                       "<B><Statement><Expression>11</Expression></Statement></B>"
                       "<C><Statement><Expression>12</Expression></Statement></C>"
                       "<D><Value>7</Value><Statement><Expression>13</Expression></Statement></D></Cases>"
                       "<DefaultCase><Statement><Expression>0</Expression></Statement></DefaultCase></"
                       "Switch></Conditional>")));
    ASSERT_TRUE(statement);
    EXPECT_EQ(statement->GetSelector().GetText(), QStringLiteral("HR_B"));
    QStringList values;
    for (const auto& oneCase : *statement->GetCases()) {
        // Value and statement are joined into one string, such as 7:13, so a single list
        // comparison covers numbering, order and the pairing of each value with its statement.
        values.append(oneCase->GetValue() + QLatin1Char(':') + Printed(oneCase->GetStatement()));
    }
    EXPECT_EQ(values, (QStringList{"0:10", "1:11", "2:12", "7:13"}));
    EXPECT_EQ(Printed(statement->GetDefault()), QStringLiteral("0"));
}

// A Switch that has no Cases element must still give a list, an empty one. Callers go through the
// pointer without a check, as this test does, so null would not do.
TEST(V6StatementReaderTest, SwitchWithoutCasesHasNone)
{
    const auto statement = std::dynamic_pointer_cast<SwitchConditional>(Writable(
        QStringLiteral("<Conditional><Switch><Selector>HR_B</Selector><DefaultCase><Statement>"
                       "<Expression>0</Expression></Statement></DefaultCase></Switch></Conditional>")));
    ASSERT_TRUE(statement);
    EXPECT_TRUE(statement->GetCases()->isEmpty());
}

// The mere presence of BeforeWriteRules decides: an empty element gives the same confirmation rule
// as one that spells out the request and its message.
TEST(V6StatementReaderTest, BeforeWriteRulesAlwaysAskForConfirmation)
{
    for (const QString& rules :
         {QStringLiteral("<BeforeWriteRules/>"),
          QStringLiteral(
              "<BeforeWriteRules><PreWriteValidation><RequestUserConfirmation><Message>Sure?</Message>"
              "</RequestUserConfirmation></PreWriteValidation></BeforeWriteRules>")}) {
        const auto reg = ReadRegister(QStringLiteral("<SpecialDependency>%1</SpecialDependency>").arg(rules));
        ASSERT_TRUE(reg) << rules.toStdString();
        EXPECT_TRUE(IsExactly<RequestUserConfirmation>(reg->GetSpecialDependency().GetBeforeWriteRule()));
    }
}

// One row of the after-write table: the XML to read and the text that the test builds from the
// resulting rule.
struct TAfterWriteCase
{
    // Becomes the end of the generated test name, so it must be unique and hold only letters and
    // digits.
    const char* name;
    // Placed as the content of ClearCachedRegisterValues, where its first element selects the kind
    // of rule.
    const char* first;
    // Type name followed by the registers or the address range, for example AddressInterval
    // 100-120; the fallback rule has the type name alone.
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TAfterWriteCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const TAfterWriteCase& row, std::ostream* os) { *os << row.name; }

const TAfterWriteCase kAfterWriteCases[] = {
    {"RegistersList", "<RegistersList><R>HR_B</R><R>HR_C</R></RegistersList>", "RegistersList HR_B,HR_C"},
    {"LowerCaseList", "<registerslist><R>HR_B</R></registerslist>", "RegistersList HR_B"},
    {"AddressInterval",
     "<AddressInterval><FirstAddress><Address>100</Address></FirstAddress><LastAddress>"
     "<Address>120</Address></LastAddress></AddressInterval>",
     "AddressInterval 100-120"},
    {"OtherChild", "<Everything/>", "ClearCachedRegisterValues"},
};

// Needs no set-up; it only ties the row type to TEST_P.
class V6AfterWriteTest : public ::testing::TestWithParam<TAfterWriteCase>
{
};

// Turns the rule into text so that one comparison serves every row. The two specific types are
// tried first; a child that is neither, such as Everything, must leave the plain
// ClearCachedRegisterValues rule.
TEST_P(V6AfterWriteTest, FirstChildOfClearCachedRegisterValuesDecides)
{
    const auto reg =
        ReadRegister(QStringLiteral("<SpecialDependency><AfterWriteRules><ModificationDependency>"
                                    "<ClearCachedRegisterValues>%1</ClearCachedRegisterValues>"
                                    "</ModificationDependency></AfterWriteRules></SpecialDependency>")
                         .arg(QLatin1String(GetParam().first)));
    ASSERT_TRUE(reg);
    const auto rule = reg->GetSpecialDependency().GetAfterWriteRule();
    // This text stands when neither cast below succeeds; the last branch then makes sure that the
    // rule really is the plain type and not some other one.
    QString text = QStringLiteral("ClearCachedRegisterValues");
    if (const auto list = std::dynamic_pointer_cast<RegistersList>(rule)) {
        text = QStringLiteral("RegistersList ") + list->GetRegisters()->join(QLatin1Char(','));
    } else if (const auto interval = std::dynamic_pointer_cast<AddressInterval>(rule)) {
        text = QStringLiteral("AddressInterval %1-%2")
                   .arg(interval->GetFirstAddress())
                   .arg(interval->GetLastAddress());
    } else {
        EXPECT_TRUE(IsExactly<ClearCachedRegisterValues>(rule));
    }
    EXPECT_EQ(text, QLatin1String(GetParam().expected));
    // None of the rows sets values, and the list must then be empty rather than null.
    EXPECT_TRUE(rule->GetSetValueList()->isEmpty());
}

// The row's name replaces the default numeric suffix, so a failure shows which row broke.
INSTANTIATE_TEST_SUITE_P(Cases, V6AfterWriteTest, ::testing::ValuesIn(kAfterWriteCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(V6StatementReaderTest, VisualFormattingReadsEveryPart)
{
    const auto result =
        LegacyTest::ReadFixture(&CDeviceDescriptionV6Parser::ReadDevice, QStringLiteral("v6-full.kdd"));
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    const VisualFormatting formatting =
        FindRegister(result.device, QStringLiteral("HR_SP1"))->GetVisualFormatting();
    // The source type is always "int", whatever the file says.
    EXPECT_EQ(formatting.GetTypeConversion().GetSourceType(), QStringLiteral("int"));
    EXPECT_EQ(formatting.GetTypeConversion().GetTargetType(), QStringLiteral("float"));
    EXPECT_EQ(Printed(formatting.GetValueTransformation().GetTransformation()), QStringLiteral("VALUE / 10"));
    EXPECT_EQ(Printed(formatting.GetValueTransformation().GetReverseTransformation()),
              QStringLiteral("VALUE * 10"));
    const auto decimal = std::dynamic_pointer_cast<DecimalFormatting>(formatting.GetComplexRepresentation());
    ASSERT_TRUE(decimal);
    // The exponent is kept as text, sign included, and not turned into a number.
    EXPECT_EQ(decimal->GetExponent(), QStringLiteral("-1"));
    const auto options = std::dynamic_pointer_cast<Enumeration>(formatting.GetStringRepresentation());
    ASSERT_TRUE(options);
    // The size is asserted first because at(1) requires that the index exists.
    ASSERT_EQ(options->GetAssociations()->size(), 2);
    EXPECT_EQ(options->GetAssociations()->at(1)->GetValue(), QStringLiteral("1"));
    EXPECT_EQ(options->GetAssociations()->at(1)->GetRepresentation(), QStringLiteral("On"));
    EXPECT_EQ(formatting.GetAffixAppend().GetPrefix(), QStringLiteral("SP "));
    EXPECT_EQ(formatting.GetAffixAppend().GetSuffix(), QStringLiteral(" C"));

    // An enumeration wins over decimal formatting; an item with an empty Value keeps it empty.
    const auto type = FindRegister(result.device, QStringLiteral("HR_TYPE"))->GetVisualFormatting();
    const auto enumeration = std::dynamic_pointer_cast<Enumeration>(type.GetComplexRepresentation());
    ASSERT_TRUE(enumeration);
    QStringList values;
    for (const auto& association : *enumeration->GetAssociations()) {
        values.append(association->GetValue());
    }
    EXPECT_EQ(values, (QStringList{"0", "1", ""}));
}

// An empty DecimalFormatting element still gives a formatting object; only its exponent is
// missing.
TEST(V6StatementReaderTest, DecimalFormattingWithoutPotentiationHasNoExponent)
{
    const auto reg =
        ReadRegister(QStringLiteral("<VisualFormatting><ComplexRepresentation><DecimalFormatting/></"
                                    "ComplexRepresentation></VisualFormatting>"));
    ASSERT_TRUE(reg);
    const auto decimal =
        std::dynamic_pointer_cast<DecimalFormatting>(reg->GetVisualFormatting().GetComplexRepresentation());
    ASSERT_TRUE(decimal);
    // QString compares a null and an empty string as equal, so this accepts either.
    EXPECT_EQ(decimal->GetExponent(), QString());
}

// Checks that the statement forms also come out right side by side in one complete file, where
// HR_SP1 carries the specific types and HR_TYPE the fallbacks.
TEST(V6StatementReaderTest, FullFileHoldsEveryStatementForm)
{
    const auto result =
        LegacyTest::ReadFixture(&CDeviceDescriptionV6Parser::ReadDevice, QStringLiteral("v6-full.kdd"));
    ASSERT_EQ(result.code, kReadOk) << result.error.toStdString();
    const auto setPoint = FindRegister(result.device, QStringLiteral("HR_SP1"));
    EXPECT_TRUE(IsExactly<Expression>(setPoint->GetConstraints().GetAccess().GetWritable()));
    EXPECT_TRUE(IsExactly<IfConditional>(setPoint->GetConstraints().GetAccess().GetDisplayable()));
    EXPECT_TRUE(IsExactly<SwitchConditional>(setPoint->GetConstraints().GetRange().GetLowerLimit()));
    // Signed is read as a statement too, so it can depend on another register instead of being a
    // fixed flag.
    EXPECT_EQ(Printed(setPoint->GetInformation()->GetSigned()), QStringLiteral("HR_TYPE = 2"));
    EXPECT_TRUE(IsExactly<RequestUserConfirmation>(setPoint->GetSpecialDependency().GetBeforeWriteRule()));
    const auto type = FindRegister(result.device, QStringLiteral("HR_TYPE"));
    // The bare Conditional and the two empty Statements below are the same fallbacks that the
    // fragment tests reach one at a time.
    EXPECT_TRUE(IsExactly<Conditional>(type->GetConstraints().GetAccess().GetWritable()));
    EXPECT_TRUE(IsExactly<Statement>(type->GetConstraints().GetAccess().GetDisplayable()));
    EXPECT_TRUE(IsExactly<Statement>(type->GetConstraints().GetRange().GetLowerLimit()));
}
} // namespace
