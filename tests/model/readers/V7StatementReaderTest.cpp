/*
 * Checks how statements, constraints and write rules are read from XML, and that lookalike texts
 * keep their own values where the reader shares objects. The ConditionalsTest cases take registers
 * from a description file; the others load small documents and call the parser's reading functions
 * with a V7ReadingContext they set up themselves. Results are mostly compared in their printed
 * form, while comparing pointers shows whether two statements are one shared object. The tests of
 * sharing read many statements through a single context and in several rounds, because a mix-up
 * can only show once something similar has been read before.
 */
#include "model/readers/V7StatementReader.h"

#include <vector>

#include <gtest/gtest.h>

#include "ReaderTestHelpers.h"
#include "model/readers/StatementNesting.h"
#include "model/readers/V7ReadingContext.h"
#include "support/TestSupport.h"

using namespace ReaderTest; // NOLINT(google-build-using-namespace): the helpers of these tests

namespace {
// The XML of these registers is in conditionals.kdd, so an expected value can only change together
// with that file.
class ConditionalsTest : public TDescriptionTest
{
protected:
    ConditionalsTest()
        : TDescriptionTest("conditionals.kdd")
    {
    }
};

TEST_F(ConditionalsTest, StatementKindsIgnoreLetterCase)
{
    const Constraints constraints = Get("HR_IF")->GetConstraints();
    // The cast gives null for a statement of any other kind, so the assertion after it both checks
    // the kind and guards the calls that follow.
    const auto condition = std::dynamic_pointer_cast<IfConditional>(constraints.GetAccess().GetWritable());
    ASSERT_TRUE(condition);
    EXPECT_EQ(condition->GetCondition().GetText(), "HR_MODE=1");
    EXPECT_EQ(Printed(condition->GetThen()), "true");
    EXPECT_TRUE(IsBare(condition->GetElse()));
    EXPECT_TRUE(IsBare(constraints.GetAccess().GetDisplayable())); // plain text is not read
    // A type dependency has no kind of its own: it is read as an Expression whose text is the name
    // of the register it depends on.
    const auto typeDependency = std::dynamic_pointer_cast<Expression>(constraints.GetAccess().GetDynamic());
    ASSERT_TRUE(typeDependency);
    EXPECT_EQ(typeDependency->GetText(), "HR_TYPE");
    // A present but empty Range gives two empty statements.
    EXPECT_TRUE(IsBare(constraints.GetRange().GetLowerLimit()));
    EXPECT_TRUE(IsBare(constraints.GetRange().GetUpperLimit()));
}

TEST_F(ConditionalsTest, SwitchCasesAreNumberedAndNestedSwitchesPrint)
{
    const Access access = Get("HR_SWITCH")->GetConstraints().GetAccess();
    const auto selector = std::dynamic_pointer_cast<SwitchConditional>(access.GetWritable());
    ASSERT_TRUE(selector);
    ASSERT_EQ(selector->GetCases()->size(), 3);
    EXPECT_EQ(selector->GetCases()->at(0)->GetValue(), "0");
    EXPECT_EQ(selector->GetCases()->at(1)->GetValue(), "7");
    // Numbering goes by place and does not continue from the value before: the third case reads 2
    // although the second reads 7.
    EXPECT_EQ(selector->GetCases()->at(2)->GetValue(), "2");
    // A nested switch prints in place with its own line break and no deeper indentation. "DEFAULT:
    // 9" therefore belongs to HR_SUB and the last "DEFAULT: 0" to HR_MODE, while case 2 has an
    // empty statement.
    EXPECT_EQ(selector->ToString(),
              "\n SWITCH HR_MODE\n\t CASE 0 : 1\n\t CASE 7 : \n SWITCH HR_SUB\n\t DEFAULT: 9"
              "\n\t CASE 2 : \n\t DEFAULT: 0");
    // Neither If nor Switch: a bare Conditional; an ExternalDependency without TypeDependency: empty.
    EXPECT_EQ(TestSupport::DynamicType(access.GetDisplayable()), typeid(Conditional));
    EXPECT_TRUE(IsBare(access.GetDynamic()));
}

TEST_F(ConditionalsTest, ConditionalEnumerations)
{
    // Switches and conditions over options are types of their own, apart from the
    // SwitchConditional and IfConditional that statements use, so the casts here name different
    // classes.
    const auto byCase = std::dynamic_pointer_cast<EnumerationSwitchConditional>(
        Get("HR_ENUM_SWITCH")->GetVisualFormatting().GetComplexRepresentation());
    ASSERT_TRUE(byCase);
    EXPECT_EQ(byCase->GetSelector().GetText(), "HR_MODE");
    const auto cases = byCase->GetCases();
    ASSERT_EQ(cases->size(), 3);
    EXPECT_EQ(cases->at(0)->GetValue(), "0");
    EXPECT_EQ(cases->at(1)->GetValue(), ""); // an empty Value element is no error here
    EXPECT_EQ(cases->at(2)->GetValue(), "2");
    const auto items = cases->at(0)->GetStatement().GetItems();
    ASSERT_EQ(items->size(), 2);
    EXPECT_EQ(items->at(0)->GetValue(), "0");
    EXPECT_EQ(items->at(1)->GetValue(), "9");
    EXPECT_EQ(items->at(1)->GetRepresentation(), "a9");

    const auto byCondition = std::dynamic_pointer_cast<EnumerationIfConditional>(
        Get("HR_ENUM_IF")->GetVisualFormatting().GetStringRepresentation());
    ASSERT_TRUE(byCondition);
    EXPECT_EQ(byCondition->GetCondition()->GetText(), "HR_MODE=2");
    EXPECT_EQ(byCondition->GetThen()->GetAssociations()->size(), 1);
    // The else side is an enumeration with an empty list, not a null pointer, so it can be
    // dereferenced like the then side.
    EXPECT_TRUE(byCondition->GetElse()->GetAssociations()->isEmpty());

    const auto neither = Get("HR_ENUM_NONE")->GetVisualFormatting().GetComplexRepresentation();
    // Compares the exact type, since a cast to EnumerationConditional would also accept any type
    // derived from it.
    EXPECT_EQ(TestSupport::DynamicType(neither), typeid(EnumerationConditional));
}

// Statements read on their own, with a context in block mode where the case asks for it.
struct TStatementCase
{
    // Becomes part of the test's name, so it must be unique in the table and may hold only what
    // GoogleTest allows there, such as letters and digits.
    const char* name;
    // The document element is the container handed to ReadStatement; its first child states the
    // statement.
    const char* xml;
    // Turns external module mode on with the number 3; otherwise the mode is off and the number is
    // 0.
    bool externalModule;
    // Converted from Latin-1, so this column has to stay ASCII: an accented letter written here in
    // UTF-8 would turn into two characters and not match.
    const char* printed;
};

// GoogleTest finds this function by the type of its argument. Without it a failing case would be
// shown as the raw bytes of the struct.
void PrintTo(const TStatementCase& row, std::ostream* os) { *os << row.name; }

// An empty expected text stands for a statement that holds nothing: an unknown kind is no error
// here. In module 3 the selector HR_CH1_TYPE gets _EXT_MOD_3 appended, while HR_CH4_TYPE and the
// lower-case hr_ch1_type stay as they are, so the letter case of element names is ignored but that
// of selectors counts. The DEFAULT line is printed even when a switch states no default.
const TStatementCase kStatementCases[] = {
    {"Expression", "<W><Expression>A+B</Expression></W>", false, "A+B"},
    {"EmptyContainer", "<W/>", false, ""},
    {"UnknownKind", "<W><Value>1</Value></W>", false, ""},
    {"ExternalModuleSelector",
     "<W><Conditional><Switch><Selector>HR_CH1_TYPE</Selector></Switch></Conditional></W>", true,
     "\n SWITCH HR_CH1_TYPE_EXT_MOD_3\n\t DEFAULT: "},
    {"OtherSelectorKept",
     "<W><Conditional><Switch><Selector>HR_CH4_TYPE</Selector></Switch></Conditional></W>", true,
     "\n SWITCH HR_CH4_TYPE\n\t DEFAULT: "},
    {"LowerCaseSelectorKept",
     "<W><Conditional><Switch><Selector>hr_ch1_type</Selector></Switch></Conditional></W>", true,
     "\n SWITCH hr_ch1_type\n\t DEFAULT: "},
    {"ModeOffNothingAppended",
     "<W><Conditional><Switch><Selector>HR_CH1_TYPE</Selector></Switch></Conditional></W>", false,
     "\n SWITCH HR_CH1_TYPE\n\t DEFAULT: "},
    {"ConditionTextInsideElement",
     "<W><Conditional><If><Condition><Any>X=1</Any></Condition></If></Conditional></W>", false,
     "\n IF X=1\n\t THEN \n\t ELSE "},
    // Only the first child states the statement, its kind told by its name in any letter case.
    {"TextBeforeTheStatement", "<W>x<Expression>A+B</Expression></W>", false, ""},
    {"CdataBeforeTheStatement", "<W><![CDATA[x]]><Expression>A+B</Expression></W>", false, ""},
    {"SecondChildNotRead", "<W><Value>1</Value><Expression>A+B</Expression></W>", false, ""},
    {"KindsInOtherLetterCase",
     "<W><cONDITIONAL><iF><Condition><eXPRESSION>X=1</eXPRESSION></Condition><Then><EXPRESSION>A</EXPRESSION>"
     "</Then></iF></cONDITIONAL></W>",
     false, "\n IF X=1\n\t THEN A\n\t ELSE "},
    {"SwitchInOtherLetterCase", "<W><conditional><SWITCH><Selector>S</Selector></SWITCH></conditional></W>",
     false, "\n SWITCH S\n\t DEFAULT: "},
    {"NameLongerThanAKind", "<W><Expressions>A+B</Expressions></W>", false, ""},
    {"NameShorterThanAKind", "<W><Expressio>A+B</Expressio></W>", false, ""},
    {"ConditionalOfAnotherKind", "<W><Conditional><Iff><Condition>X</Condition></Iff></Conditional></W>",
     false, ""},
    {"ConditionalHoldingTextFirst",
     "<W><Conditional>x<If><Condition><Expression>X=1</Expression></Condition></If></Conditional></W>", false,
     ""},
    {"TypeDependencyInOtherLetterCase",
     "<W><externalDEPENDENCY><typedependency>HR_TYPE</typedependency></externalDEPENDENCY></W>", false,
     "HR_TYPE"},
    {"ExternalDependencyOfAnotherKind", "<W><ExternalDependency><Other>T</Other></ExternalDependency></W>",
     false, ""},
};

class StatementTest : public ::testing::TestWithParam<TStatementCase>
{
};

TEST_P(StatementTest, ReadsThePrintedForm)
{
    pugi::xml_document document;
    // Loading must succeed for every row, also for the ones that read as nothing, so that an empty
    // result comes from ReadStatement and not from a broken document.
    ASSERT_TRUE(XmlReading::LoadDocumentFromBytes(document, QByteArray(GetParam().xml), nullptr));
    V7ReadingContext ctx;
    ctx.ExternalModuleMode = GetParam().externalModule;
    ctx.ExternalModuleNumber = GetParam().externalModule ? 3 : 0;
    EXPECT_EQ(Printed(DeviceDescriptionV7Parser::ReadStatement(ctx, document.document_element())),
              QString::fromLatin1(GetParam().printed));
}

INSTANTIATE_TEST_SUITE_P(Cases, StatementTest, ::testing::ValuesIn(kStatementCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Expressions read straight from the document's text: lookalike short texts, texts just past the
// shared length, non-ASCII and CDATA texts each keep their own value however often they recur, and a
// repeated short one is one shared object.
// The statement of every child of a list document <L>…</L>, in order, read by one context as the
// registers of one description are; empty when the text is no document.
QList<std::shared_ptr<Statement>> ReadStatementsOf(const QString& xml)
{
    // The document ends with this function while the statements live on, so the callers print them
    // after the XML they were read from is gone.
    pugi::xml_document document;
    if (!XmlReading::LoadDocumentFromBytes(document, xml.toUtf8(), nullptr)) {
        // Callers have to check the size before they index into the result.
        return {};
    }
    // One context serves all the statements; with a new one for each, what the context keeps could
    // not be met again.
    V7ReadingContext ctx;
    QList<std::shared_ptr<Statement>> read;
    // Every child of the root is taken, in document order, so a statement's index leads back to
    // the row it was made from.
    for (const pugi::xml_node container : document.document_element().children()) {
        read.append(DeviceDescriptionV7Parser::ReadStatement(ctx, container));
    }
    return read;
}

TEST(V7StatementReaderTest, ExpressionsReadFromTheDocumentKeepTheirOwnText)
{
    // The lengths lie around 8 and 16 bytes: 7, 8, 9, 16 and 17 for the plain texts. An é takes
    // two bytes in UTF-8, so ABCDEFé has 7 characters but 8 bytes, and ABCDEFGHIJKLMNé has 15
    // characters but 16 bytes.
    const QStringList texts = {QStringLiteral("ABCDEFGH"),
                               QStringLiteral("ABCDEFGHI"),
                               QStringLiteral("ABCDEFGHJ"),
                               QStringLiteral("ABCDEFGHIJKLMNOP"),
                               QStringLiteral("ABCDEFGHIJKLMNOPQ"),
                               QStringLiteral("ABCDEFGHIJKLMNOPR"),
                               QStringLiteral("ABCDEFG"),
                               QStringLiteral("\u00b0C>1"),
                               QStringLiteral("\u00b0C>2"),
                               QStringLiteral("A<B"),
                               QStringLiteral("\u00e9t\u00e9=1"),
                               QStringLiteral("ABCDEF\u00e9"),
                               QStringLiteral("ABCDEFGH\u00e9"),
                               QStringLiteral("ABCDEFGHIJ\u00e9"),
                               QStringLiteral("ABCDEFGHIJKLMN\u00e9")};
    QString xml = QStringLiteral("<L>");
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        // The form also changes from round to round: text 0 comes as CDATA, escaped, then as CDATA
        // again. The escaping matters for A<B, which would otherwise open an element; inside CDATA
        // it stands as it is.
        for (qsizetype i = 0; i < texts.size(); ++i) {
            // The CDATA form for one text in two, so both forms meet the same kept expression.
            xml +=
                (i + round) % 2 == 0
                    ? QStringLiteral("<W><Expression><![CDATA[%1]]></Expression></W>").arg(texts.at(i))
                    : QStringLiteral("<W><Expression>%1</Expression></W>").arg(texts.at(i).toHtmlEscaped());
        }
    }
    xml += QStringLiteral("</L>");
    const QList<std::shared_ptr<Statement>> read = ReadStatementsOf(xml);
    // Tells a document that could not be loaded from one that gave the wrong number of statements.
    ASSERT_FALSE(read.isEmpty());
    ASSERT_EQ(read.size(), kRounds * texts.size());
    // The remainder leads back to the text: with 15 texts, statement 17 is text 2 in the second
    // round.
    for (qsizetype at = 0; at < read.size(); ++at) {
        EXPECT_EQ(Printed(read.at(at)).toStdString(), texts.at(at % texts.size()).toStdString())
            << "statement " << at;
    }
    // The short ASCII ones are kept from their second sighting on.
    EXPECT_EQ(read.at(texts.size()), read.at(2 * texts.size()));
}

// Switches that differ from one another in a single part, read again and again so that they meet
// where switches made alike are shared: each keeps its own selector, cases and default. The families
// of a hundred selectors, defaults and case counts outnumber the places where made switches are kept,
// so some of them meet there whatever their order.
TEST(V7StatementReaderTest, SwitchesThatDifferInOnePartReadAsTheirOwn)
{
    struct TSwitchCase
    {
        QString selector;
        QList<std::pair<QString, QString>> cases; // value (empty: numbered by place) and statement
        QString defaultStatement;                 // empty: no DefaultCase
        bool options = false;                     // the last case carries options of its own
    };
    // The third value is empty, so its Value element is left out and the case has to read as
    // number 2.
    const QList<std::pair<QString, QString>> usual = {{"0", "true"}, {"1", "false"}, {"", "true"}};
    // Rows 0 and 6 are addressed by their index at the end of the test, so new rows belong behind
    // them. Row 0 is the base; rows 1 to 6 each change one part of it: a value, the first
    // statement, the last statement, a value stated in place of a numbered one, the default, and
    // the options.
    QList<TSwitchCase> rows = {
        {"HR_MODE", usual, "false"},
        {"HR_MODE", {{"0", "true"}, {"5", "false"}, {"", "true"}}, "false"},
        {"HR_MODE", {{"0", "false"}, {"1", "false"}, {"", "true"}}, "false"},
        {"HR_MODE", {{"0", "true"}, {"1", "false"}, {"", "false"}}, "false"},
        {"HR_MODE", {{"0", "true"}, {"1", "false"}, {"7", "true"}}, "false"},
        {"HR_MODE", usual, ""},
        {"HR_MODE", usual, "false", true},
    };
    // Each turn adds three rows, so with the seven above there are 307 rows, or 921 switches over
    // the three rounds.
    constexpr int kFamily = 100;
    for (int i = 0; i < kFamily; ++i) {
        rows.append({QStringLiteral("HR_S%1").arg(i), usual, "false"});
        rows.append({"HR_MODE", usual, QStringLiteral("HR_D%1").arg(i)});
        QList<std::pair<QString, QString>> many;
        // Gives 1 to 70 cases, and from turn 70 on the counts start again at 1. The last 30 rows
        // of this family therefore repeat earlier ones within the same round.
        for (int c = 0; c <= i % 70; ++c) {
            many.emplaceBack(QString(), QStringLiteral("true"));
        }
        rows.append({"HR_MODE", many, "false"});
    }
    auto xmlOf = [](const TSwitchCase& row) {
        QString cases;
        for (qsizetype c = 0; c < row.cases.size(); ++c) {
            const auto& [value, statement] = row.cases.at(c);
            // Options go into the last case only, after its statement, so such a row differs from
            // its twin in nothing before that point.
            const QString options = row.options && c + 1 == row.cases.size()
                                        ? QStringLiteral("<Enumeration><Item><Value>0</Value><Representation>"
                                                         "Off</Representation></Item></Enumeration>")
                                        : QString();
            cases += QStringLiteral("<Case>%1<Statement><Expression>%2</Expression></Statement>%3</Case>")
                         .arg(value.isEmpty() ? QString() : QStringLiteral("<Value>%1</Value>").arg(value),
                              statement, options);
        }
        // An empty text leaves out the whole DefaultCase element, which is not the same as stating
        // an empty one.
        const QString defaultCase =
            row.defaultStatement.isEmpty()
                ? QString()
                : QStringLiteral(
                      "<DefaultCase><Statement><Expression>%1</Expression></Statement></DefaultCase>")
                      .arg(row.defaultStatement);
        return QStringLiteral("<W><Conditional><Switch><Selector>%1</Selector><Cases>%2</Cases>%3</Switch>"
                              "</Conditional></W>")
            .arg(row.selector, cases, defaultCase);
    };
    // Options do not show in the printed form, so row 6 prints exactly like row 0. Only the
    // pointers compared at the end of the test can show how the two are treated.
    auto printedOf = [](const TSwitchCase& row) {
        QString printed = QStringLiteral("\n SWITCH %1").arg(row.selector);
        for (qsizetype c = 0; c < row.cases.size(); ++c) {
            const auto& [value, statement] = row.cases.at(c);
            // A case without a value is expected under its place, counted from 0, whatever the
            // cases before it state.
            printed += QStringLiteral("\n\t CASE %1 : %2")
                           .arg(value.isEmpty() ? QString::number(c) : value, statement);
        }
        return (printed + QStringLiteral("\n\t DEFAULT: %1").arg(row.defaultStatement)).toStdString();
    };
    // Each in turn, then the first and the one with options twice in a row.
    constexpr int kRounds = 3;
    QString xml = QStringLiteral("<L>");
    for (int round = 0; round < kRounds; ++round) {
        for (const TSwitchCase& row : rows) {
            xml += xmlOf(row);
        }
    }
    // These four land at the positions turns to turns + 3, outside the regular pattern of rows,
    // and are checked separately below.
    xml += xmlOf(rows.at(0)) + xmlOf(rows.at(0)) + xmlOf(rows.at(6)) + xmlOf(rows.at(6));
    xml += QStringLiteral("</L>");
    const QList<std::shared_ptr<Statement>> read = ReadStatementsOf(xml);
    ASSERT_FALSE(read.isEmpty());
    const qsizetype turns = kRounds * rows.size();
    ASSERT_EQ(read.size(), turns + 4);
    // The checks start after everything has been read, so a switch altered by a later one would
    // show here as well.
    for (qsizetype at = 0; at < turns; ++at) {
        EXPECT_EQ(Printed(read.at(at)).toStdString(), printedOf(rows.at(at % rows.size())))
            << "switch " << at % rows.size() << ", round " << at / rows.size();
    }
    // The second of each pair is printed, as it is the one that may have come from what was kept.
    EXPECT_EQ(Printed(read.at(turns + 1)).toStdString(), printedOf(rows.at(0)));
    EXPECT_EQ(Printed(read.at(turns + 3)).toStdString(), printedOf(rows.at(6)));
    // A switch met again with its statements kept is the one shared object; one with options is not.
    EXPECT_EQ(read.at(turns), read.at(turns + 1));
    EXPECT_NE(read.at(turns + 2), read.at(turns + 3));
}

TEST(V7StatementReaderTest, ExpressionsThatHoldNoPlainTextAreRefused)
{
    // Both forms of the document: a leading text in a node of its own, or held in its element.
    for (const auto form : {XmlReading::LeafText::AsChildNode, XmlReading::LeafText::InElement}) {
        // The texts cover an element in place of the text, no content at all, an element after a
        // text with and without more text behind it, and a reference to the character zero. An
        // empty container reads as an empty statement, but an empty Expression inside it is
        // refused.
        for (const char* xml :
             {"<W><Expression><A>1</A></Expression></W>", "<W><Expression/></W>",
              "<W><Expression>A<B/>C</Expression></W>", "<W><Expression>A<B/></Expression></W>",
              "<W><Expression>&#0;</Expression></W>"}) {
            pugi::xml_document document;
            // The documents themselves are well-formed enough to load in both forms; the refusal
            // has to come from ReadStatement.
            ASSERT_TRUE(XmlReading::LoadDocumentFromBytes(document, QByteArray(xml), nullptr, form));
            // A new context for every document, so that no refusal can be due to what an earlier
            // one left behind.
            V7ReadingContext ctx;
            EXPECT_THROW(DeviceDescriptionV7Parser::ReadStatement(ctx, document.document_element()),
                         XmlReading::XmlReadError)
                << xml << " form " << static_cast<int>(form);
        }
    }
}

TEST(V7StatementReaderTest, AccessDefaultsAndInheritedParts)
{
    pugi::xml_document document;
    // Only Writable is stated, and it is empty. Displayable, the dynamic part and the whole Range
    // are missing, so one document shows both an empty part and absent ones.
    ASSERT_TRUE(XmlReading::LoadDocumentFromBytes(document, QByteArray("<C><Access><Writable/></Access></C>"),
                                                  nullptr));
    V7ReadingContext ctx;
    // No base is named, so the missing parts take the defaults checked below.
    const Constraints withoutBase =
        DeviceDescriptionV7Parser::ReadConstraints(ctx, document.document_element(), {});
    EXPECT_TRUE(IsBare(withoutBase.GetAccess().GetWritable())); // empty Writable: empty, not "true"
    EXPECT_EQ(Printed(withoutBase.GetAccess().GetDisplayable()), "true");
    EXPECT_EQ(Printed(withoutBase.GetAccess().GetDynamic()), "false");
    // With no Range element at all the limit reads "true"; a Range that is present but empty gives
    // empty statements, as ConditionalsTest checks.
    EXPECT_EQ(Printed(withoutBase.GetRange().GetLowerLimit()), "true");

    // A base that was never read: a bare register, whose range statements are empty.
    const Constraints unknownBase = DeviceDescriptionV7Parser::ReadConstraints(
        ctx, document.document_element(), QStringLiteral("HR_NONE"));
    // The missing range is now taken from the base, so the limit is empty where it read "true"
    // without a base.
    EXPECT_TRUE(IsBare(unknownBase.GetRange().GetUpperLimit()));
}

TEST(V7StatementReaderTest, ConfirmationAndSetValueList)
{
    pugi::xml_document document;
    ASSERT_TRUE(XmlReading::LoadDocumentFromBytes(
        document,
        QByteArray(
            "<D><BeforeWriteRules/><AfterWriteRules><ModificationDependency><SetValueList>"
            "<S><Expression>A=1</Expression></S><S><Expression>B=2</Expression></S></SetValueList>"
            "<ClearCachedRegisterValues><AddressInterval><FirstAddress><Address>x</Address></FirstAddress>"
            "</AddressInterval></ClearCachedRegisterValues></ModificationDependency></AfterWriteRules></D>"),
        nullptr));
    V7ReadingContext ctx;
    const SpecialDependency dependency =
        DeviceDescriptionV7Parser::ReadSpecialDependency(ctx, document.document_element());
    // The BeforeWriteRules element has no content: its presence alone asks for the confirmation.
    EXPECT_TRUE(std::dynamic_pointer_cast<RequestUserConfirmation>(dependency.GetBeforeWriteRule()));
    const auto rule = dependency.GetAfterWriteRule();
    // Each child of SetValueList is a container like the W elsewhere and gives one statement, in
    // document order.
    ASSERT_EQ(rule->GetSetValueList()->size(), 2);
    EXPECT_EQ(Printed(rule->GetSetValueList()->at(0)), "A=1");
    // A malformed interval clears nothing but does not refuse the file.
    ASSERT_EQ(rule->GetClearCachedList()->size(), 1);
    // The exact type is compared because a cast would also accept a derived kind of clearing, and
    // the entry must not be one that names registers or addresses.
    EXPECT_EQ(TestSupport::DynamicType(rule->GetClearCachedList()->at(0)), typeid(ClearCachedRegisterValues));
    // The fault ends up as one warning in the context instead of an exception, so a caller has to
    // look there to learn of it.
    EXPECT_EQ(ctx.Warnings().size(), 1);
}
// Rules read one after another: each keeps its own set-value list and its own clearings, whatever the
// rules read before it held.
TEST(V7StatementReaderTest, RulesReadInTurnKeepTheirOwnListsAndClearings)
{
    struct TRule
    {
        // Markup put inside the SetValueList element, which is written even when this is empty.
        const char* values;
        // Markup put inside ClearCachedRegisterValues; when it is empty, that element is left out
        // altogether.
        const char* clearing;
        QStringList printed;
        // Counts the clearings, not the registers they name: one RegistersList with HR_B and HR_C
        // is a single clearing.
        qsizetype clearings;
    };
    // Long and short lists alternate, with and without a clearing, down to a rule that holds
    // nothing. A statement or clearing left over from the rule before would make the next one too
    // long.
    const std::vector<TRule> rules = {
        {"<S><Expression>A=1</Expression></S>", "<RegistersList><R>HR_A</R></RegistersList>", {"A=1"}, 1},
        {"<S><Expression>B=2</Expression></S><S><Expression>C=3</Expression></S>", "", {"B=2", "C=3"}, 0},
        {"", "<RegistersList><R>HR_B</R><R>HR_C</R></RegistersList>", {}, 1},
        {"<S><Expression>D=4</Expression></S><S><Expression>E=5</Expression></S>"
         "<S><Expression>F=6</Expression></S>",
         "",
         {"D=4", "E=5", "F=6"},
         0},
        {"", "", {}, 0},
    };
    // All ten rules go through this one context, so anything it reuses between rules is reused
    // here.
    V7ReadingContext ctx;
    // Sized up front, with a place for each document that does not move while rules are read: rule
    // 2 of the second round goes to 1 * 5 + 2 = 7.
    std::vector<pugi::xml_document> documents(rules.size() * 2);
    std::vector<SpecialDependency> read;
    for (size_t round = 0; round < 2; ++round) {
        for (size_t i = 0; i < rules.size(); ++i) {
            const TRule& rule = rules[i];
            // Starts with a QByteArray so that the plus signs append text; two plain literals
            // could not be added. Both sides of the choice have to be a QByteArray for the same
            // reason.
            const QByteArray text = QByteArray("<D><AfterWriteRules><ModificationDependency><SetValueList>") +
                                    rule.values + "</SetValueList>" +
                                    (*rule.clearing ? QByteArray("<ClearCachedRegisterValues>") +
                                                          rule.clearing + "</ClearCachedRegisterValues>"
                                                    : QByteArray()) +
                                    "</ModificationDependency></AfterWriteRules></D>";
            pugi::xml_document& document = documents[round * rules.size() + i];
            ASSERT_TRUE(XmlReading::LoadDocumentFromBytes(document, text, nullptr));
            read.push_back(
                DeviceDescriptionV7Parser::ReadSpecialDependency(ctx, document.document_element()));
        }
    }
    // Everything is read before anything is checked, so a rule whose list was changed by a later
    // read fails too, not only one that took over an earlier rule's list.
    for (size_t at = 0; at < read.size(); ++at) {
        const TRule& rule = rules[at % rules.size()];
        SCOPED_TRACE(at);
        const auto after = read[at].GetAfterWriteRule();
        QStringList printed;
        for (const auto& statement : *after->GetSetValueList()) {
            printed << Printed(statement);
        }
        EXPECT_EQ(printed, rule.printed);
        // Fatal on purpose, as the first clearing is taken by index below.
        ASSERT_EQ(after->GetClearCachedList()->size(), rule.clearings);
        if (rule.clearings > 0) {
            const auto registers =
                std::dynamic_pointer_cast<RegistersList>(after->GetClearCachedList()->at(0));
            ASSERT_TRUE(registers);
            // The expected number comes from counting the <R> tags in the rule's own markup, one
            // for HR_A and two for HR_B and HR_C.
            EXPECT_EQ(registers->GetRegisters()->size(), QString(rule.clearing).count("<R>"));
        }
    }
}
// Switches a description states as plain texts are found again by their bytes: ones that look alike
// (a moved boundary, an absent against an empty part, another form of the same text) read as their own.
struct TLookAlikeSwitch
{
    // Shown only when a comparison fails; the rows are otherwise known by their position.
    const char* name;
    const char* xml; // the Switch element's content
    // Converted from UTF-8, so it may hold accented texts as bytes.
    const char* printed;
};

// Usual has to stay first, as the test compares index 0 with its next reading. BoundaryLeft and
// BoundaryRight share the characters 10ff, split after "1" or after "10".
// InCdataAndOtherLetterCase states the switch of Usual in another form and must print the same.
// The accented rows differ in one byte, B0 against B1; their literals are broken before the C
// because a hex escape takes every hex digit that follows, so \xB0C would be read as one number.
const TLookAlikeSwitch kLookAlikeSwitches[] = {
    {"Usual",
     "<Selector>HR_MODE</Selector><Cases><Case><Value>0</Value><Statement><Expression>true</Expression>"
     "</Statement></Case><Case><Value>1</Value><Statement><Expression>false</Expression></Statement></Case>"
     "</Cases><DefaultCase><Statement><Expression>false</Expression></Statement></DefaultCase>",
     "\n SWITCH HR_MODE\n\t CASE 0 : true\n\t CASE 1 : false\n\t DEFAULT: false"},
    {"BoundaryLeft",
     "<Selector>HR_MODE</Selector><Cases><Case><Value>1</Value><Statement><Expression>0ff</Expression>"
     "</Statement></Case></Cases>",
     "\n SWITCH HR_MODE\n\t CASE 1 : 0ff\n\t DEFAULT: "},
    {"BoundaryRight",
     "<Selector>HR_MODE</Selector><Cases><Case><Value>10</Value><Statement><Expression>ff</Expression>"
     "</Statement></Case></Cases>",
     "\n SWITCH HR_MODE\n\t CASE 10 : ff\n\t DEFAULT: "},
    {"SelectorTakesTheValue",
     "<Selector>HR_MODE1</Selector><Cases><Case><Statement><Expression>ff</Expression></Statement></Case>"
     "</Cases>",
     "\n SWITCH HR_MODE1\n\t CASE 0 : ff\n\t DEFAULT: "},
    {"CaseBecomesDefault",
     "<Selector>HR_MODE</Selector><Cases/><DefaultCase><Statement><Expression>ff</Expression></Statement>"
     "</DefaultCase>",
     "\n SWITCH HR_MODE\n\t DEFAULT: ff"},
    {"CaseWithoutStatement",
     "<Selector>HR_MODE</Selector><Cases><Case><Value>4</Value></Case><Case><Value>5</Value><Statement/>"
     "</Case></Cases>",
     "\n SWITCH HR_MODE\n\t CASE 4 : \n\t CASE 5 : \n\t DEFAULT: "},
    {"StatementsSwapped",
     "<Selector>HR_MODE</Selector><Cases><Case><Value>0</Value><Statement><Expression>false</Expression>"
     "</Statement></Case><Case><Value>1</Value><Statement><Expression>true</Expression></Statement></Case>"
     "</Cases><DefaultCase><Statement><Expression>false</Expression></Statement></DefaultCase>",
     "\n SWITCH HR_MODE\n\t CASE 0 : false\n\t CASE 1 : true\n\t DEFAULT: false"},
    {"InCdataAndOtherLetterCase",
     "<Selector><![CDATA[HR_MODE]]></Selector><Cases><Case><Value><![CDATA[0]]></Value><Statement>"
     "<expression>true</expression></Statement></Case><Case><Value>1</Value><Statement><Expression>"
     "<![CDATA[false]]></Expression></Statement></Case></Cases><DefaultCase><Statement><Expression>false"
     "</Expression></Statement></DefaultCase>",
     "\n SWITCH HR_MODE\n\t CASE 0 : true\n\t CASE 1 : false\n\t DEFAULT: false"},
    {"AccentedAtTheEnd",
     "<Selector>HR_MODE</Selector><Cases><Case><Value>0</Value><Statement><Expression>VALUE&gt;1 \xC2\xB0"
     "C</Expression></Statement></Case></Cases>",
     "\n SWITCH HR_MODE\n\t CASE 0 : VALUE>1 \xC2\xB0"
     "C\n\t DEFAULT: "},
    {"AccentedOtherwise",
     "<Selector>HR_MODE</Selector><Cases><Case><Value>0</Value><Statement><Expression>VALUE&gt;1 \xC2\xB1"
     "C</Expression></Statement></Case></Cases>",
     "\n SWITCH HR_MODE\n\t CASE 0 : VALUE>1 \xC2\xB1"
     "C\n\t DEFAULT: "},
    {"NestedSwitch",
     "<Selector>HR_MODE</Selector><Cases><Case><Value>0</Value><Statement><Conditional><Switch><Selector>"
     "HR_SUB</Selector><Cases/><DefaultCase><Statement><Expression>9</Expression></Statement></DefaultCase>"
     "</Switch></Conditional></Statement></Case></Cases>",
     "\n SWITCH HR_MODE\n\t CASE 0 : \n SWITCH HR_SUB\n\t DEFAULT: 9\n\t DEFAULT: "},
};

class LookAlikeSwitchesTest : public ::testing::Test
{
protected:
    // A Switch is recognized only inside a Conditional, and ReadStatement takes the container
    // around that, hence the two outer elements.
    static QString ContainerOf(const QString& content)
    {
        return QStringLiteral("<W><Conditional><Switch>%1</Switch></Conditional></W>").arg(content);
    }
};

TEST_F(LookAlikeSwitchesTest, ReadAsTheirOwnWhateverWasReadBefore)
{
    // Two long switches alike up to their last case, longer than a key is kept for.
    QList<std::pair<QString, QString>> rows;
    for (const TLookAlikeSwitch& row : kLookAlikeSwitches) {
        // Both columns hold UTF-8 bytes, so they are converted as such; read as Latin-1, the
        // degree sign would become two characters.
        rows.append({ContainerOf(QString::fromUtf8(row.xml)), QString::fromUtf8(row.printed)});
    }
    constexpr int kLongCases = 200;
    // Makes two rows of 200 cases each, appended behind the table, so that they follow each other
    // directly in every round.
    for (const char* last : {"1", "2"}) {
        QString cases;
        QString printed = QStringLiteral("\n SWITCH HR_MODE");
        for (int c = 0; c < kLongCases; ++c) {
            // The cases 0 to 198 state "=1" in both rows; only case 199 takes the differing end,
            // HR_LONG_STATEMENT_199=1 against HR_LONG_STATEMENT_199=2.
            const QString statement =
                QStringLiteral("HR_LONG_STATEMENT_%1=%2").arg(c).arg(c + 1 < kLongCases ? "1" : last);
            cases += QStringLiteral("<Case><Statement><Expression>%1</Expression></Statement></Case>")
                         .arg(statement);
            // No Value is stated for these cases, so the expected number is the place in the list.
            printed += QStringLiteral("\n\t CASE %1 : %2").arg(c).arg(statement);
        }
        rows.append({ContainerOf(QStringLiteral("<Selector>HR_MODE</Selector><Cases>%1</Cases>").arg(cases)),
                     printed + QStringLiteral("\n\t DEFAULT: ")});
    }
    constexpr int kRounds = 3;
    QString xml = QStringLiteral("<L>");
    for (int round = 0; round < kRounds; ++round) {
        // A whole round lies between two readings of the same row, so each is met again after all
        // its lookalikes.
        for (const auto& row : rows) {
            xml += row.first;
        }
    }
    xml += QStringLiteral("</L>");
    const QList<std::shared_ptr<Statement>> read = ReadStatementsOf(xml);
    // Also catches a document that did not load, since the list is empty then.
    ASSERT_EQ(read.size(), kRounds * rows.size());
    for (qsizetype at = 0; at < read.size(); ++at) {
        const qsizetype row = at % rows.size();
        // Rows beyond the table are the two long switches, which have no name of their own;
        // without this test the index would run past the table.
        const char* name = row < static_cast<qsizetype>(std::size(kLookAlikeSwitches))
                               ? kLookAlikeSwitches[row].name
                               : "Long";
        EXPECT_EQ(Printed(read.at(at)).toStdString(), rows.at(row).second.toStdString())
            << name << ", round " << at / rows.size();
    }
    // The usual one met again is the one made the first time.
    EXPECT_EQ(read.at(0), read.at(rows.size()));
}

// What a switch reads as depends on where it is: in a block copy and in an external module its names
// are renamed, and past the nesting limit it is refused, however often it was read elsewhere before.
TEST_F(LookAlikeSwitchesTest, ReadWhereTheyStand)
{
    pugi::xml_document document;
    // Holds one name for each way of renaming: an external module changes the selector
    // HR_CH0_TYPE, a block copy changes the _X in HR_X_EN.
    const QString xml = ContainerOf(QStringLiteral(
        "<Selector>HR_CH0_TYPE</Selector><Cases><Case><Statement><Expression>HR_X_EN=1</Expression>"
        "</Statement></Case></Cases>"));
    ASSERT_TRUE(XmlReading::LoadDocumentFromBytes(document, xml.toUtf8(), nullptr));
    // A node is only a handle into its document, so the document has to outlive every reading
    // below; all contexts read this same node.
    const pugi::xml_node container = document.document_element();
    // Neither a block nor a module is set here. The same context reads the switch again at the
    // end, to show that the renamed readings in between left no trace.
    V7ReadingContext plain;
    const std::string plainPrinted = "\n SWITCH HR_CH0_TYPE\n\t CASE 0 : HR_X_EN=1\n\t DEFAULT: ";
    EXPECT_EQ(Printed(DeviceDescriptionV7Parser::ReadStatement(plain, container)).toStdString(),
              plainPrinted);
    // Two numbers are used so that the second reading would show a name kept from the first, such
    // as _EXT_MOD_1 in module 2.
    for (uint32_t number : {1u, 2u}) {
        V7ReadingContext module;
        module.ExternalModuleMode = true;
        module.ExternalModuleNumber = static_cast<int>(number);
        // Only the selector changes; HR_X_EN keeps its _X because no block is active in this
        // context.
        EXPECT_EQ(Printed(DeviceDescriptionV7Parser::ReadStatement(module, container)).toStdString(),
                  "\n SWITCH HR_CH0_TYPE_EXT_MOD_" + std::to_string(number) +
                      "\n\t CASE 0 : HR_X_EN=1\n\t DEFAULT: ");
        V7ReadingContext block;
        block.Block.Active = true;
        block.Block.Number = number;
        block.Block.Suffix = QStringLiteral("_CH");
        // The _X is replaced by the suffix and the number, so block 2 turns HR_X_EN into
        // HR_CH2_EN. The selector has no _X and stays as it is.
        EXPECT_EQ(Printed(DeviceDescriptionV7Parser::ReadStatement(block, container)).toStdString(),
                  "\n SWITCH HR_CH0_TYPE\n\t CASE 0 : HR_CH" + std::to_string(number) +
                      "_EN=1\n\t DEFAULT: ");
    }
    EXPECT_EQ(Printed(DeviceDescriptionV7Parser::ReadStatement(plain, container)).toStdString(),
              plainPrinted);
    // At the deepest level a statement may stand, its cases would be one level deeper.
    V7ReadingContext deep;
    deep.StatementDepth = StatementNesting::kMaxDepth - 1;
    // The same switch was read without trouble several times above, so a result kept from there
    // must not get round the depth check.
    EXPECT_THROW(DeviceDescriptionV7Parser::ReadStatement(deep, container), StatementNesting::TooDeep);
}
} // namespace
