/*
 * Checks how the version 2 reader turns the RAS and RTS sections into programs, segments and
 * set-value statements. Small builders produce XML text, Read wraps it in a document with a
 * complete identification, and the assertions look at the return code, the structure and the
 * notes. Header elements count by position, so the tests leave one out and follow how the later
 * elements shift. Statement tests put a list into a one-segment rate program with RateWith, fetch
 * it back with SetValues and tell the kinds apart by dynamic type. A parameterised suite at the
 * end covers statement content that makes the reader refuse the file.
 */
#include "model/readers/XmlInterfacePrograms.h"

#include <gtest/gtest.h>

#include "XmlInterfaceTestHelpers.h"
#include "support/TestSupport.h"

using InterfaceTest::Missing;
using InterfaceTest::Read;
using InterfaceTest::ReadFixture;
using XmlInterfaceParser::kReadOk;
using XmlInterfaceParser::kReadRejected;

namespace {
// Numbers the texts by program and segment, so a shifted segment can be recognised by its content:
// Segment(1, 2) holds the time T1_2, the set point SP1_2 and the event E1_2.
QString Segment(int program, int segment)
{
    return QStringLiteral("<Seg><Time>T%1_%2</Time><SP>SP%1_%2</SP><Event>E%1_%2</Event></Seg>")
        .arg(program)
        .arg(segment);
}

// Puts the two header elements first and the segments after them, numbered from 1. Program(2, 3)
// starts with S2 and N2 and holds T2_1 to T2_3; with zero segments only the header would remain.
QString Program(int program, int segments)
{
    QString text = QStringLiteral("<Prog><StartSP>S%1</StartSP><NextProgram>N%1</NextProgram>").arg(program);
    for (int i = 1; i <= segments; ++i) {
        text += Segment(program, i);
    }
    return text + QStringLiteral("</Prog>");
}

// A rate program of one segment whose set-value list holds the given statement holders.
QString RateWith(const QString& setValueList)
{
    // The time base is followed directly by the program, because a rate section has three header
    // elements and a TimeFormat here would count as a program. The inserted text stands seventh in
    // the segment, after the six single values, and goes in as raw markup, so an empty string
    // leaves the list element out.
    return QStringLiteral(
               "<RTS><TotalPrograms>1</TotalPrograms><SegmentsByProgram>1</SegmentsByProgram>"
               "<TimeBase>TB</TimeBase><Prog><StartSP>S</StartSP><NextProgram>N</NextProgram>"
               "<Seg><Time>T</Time><SP>SP</SP><Event>E</Event><Rate>R</Rate><PreviousTime>P"
               "</PreviousTime><RegApplySetValueList>A</RegApplySetValueList>%1</Seg></Prog></RTS>")
        .arg(setValueList);
}

// Goes straight to the first segment of the first program without checking sizes, so callers
// assert kReadOk before using it. It fits documents built by RateWith, which have exactly one of
// each.
SharedList<Statement> SetValues(const InterfaceTest::TRead& read)
{
    return read.structure.GetRTS().GetPrograms()->at(0)->GetSegments()->at(0)->GetSetValueList();
}

// Gives null when the object is neither a T nor derived from it. A plain Conditional therefore
// passes As<Conditional> but yields null for As<IfConditional>, which the test of kind names
// relies on.
template <class T> std::shared_ptr<T> As(const std::shared_ptr<Statement>& statement)
{
    return std::dynamic_pointer_cast<T>(statement);
}

// Compares the exact dynamic type, because a cast to the base class would succeed for an
// Expression or a Conditional as well. A null pointer is not bare: the reader is expected to
// supply an object even where the document gives no usable statement.
bool IsBare(const std::shared_ptr<Statement>& statement)
{
    return statement && TestSupport::DynamicType(statement) == typeid(Statement);
}
} // namespace

TEST(XmlInterfaceProgramsTest, ReadsRampSoakAndRateProgramsOfFixture)
{
    const auto read = ReadFixture(QStringLiteral("complete-v2.kid"), 2);
    ASSERT_EQ(read.code, kReadOk) << read.notes.error.toStdString();

    const RASInformation ras = read.structure.GetRAS();
    EXPECT_EQ(ras.GetTotalPrograms(), QStringLiteral("2"));
    EXPECT_EQ(ras.GetSegmentsByProgram(), QStringLiteral("3"));
    EXPECT_EQ(ras.GetTimeBase(), QStringLiteral("HR_RAS_TIMEBASE"));
    EXPECT_EQ(ras.GetTimeFormat(), QStringLiteral("HOUR"));
    // Sizes are asserted, not just expected, before an index is used, so that a short list ends
    // the test here instead of reading past its end.
    ASSERT_EQ(ras.GetPrograms()->size(), 2);
    const auto second = ras.GetPrograms()->at(1);
    EXPECT_EQ(second->GetStartSP(), QStringLiteral("HR_P2_START"));
    EXPECT_EQ(second->GetNextProgram(), QStringLiteral("HR_P2_NEXT"));
    ASSERT_EQ(second->GetSegments()->size(), 3);
    EXPECT_EQ(second->GetSegments()->at(2)->GetTime(), QStringLiteral("HR_P2_T3"));
    EXPECT_EQ(second->GetSegments()->at(2)->GetSP(), QStringLiteral("HR_P2_SP3"));
    EXPECT_EQ(second->GetSegments()->at(2)->GetEvent(), QStringLiteral("HR_P2_E3"));

    const RTSInformation rts = read.structure.GetRTS();
    EXPECT_EQ(rts.GetTimeBase(), QStringLiteral("HR_RTS_TIMEBASE"));
    // Rate programs have no time format in their header, so the field stays empty even in a
    // complete document.
    EXPECT_TRUE(rts.GetTimeFormat().isEmpty());
    ASSERT_EQ(rts.GetPrograms()->size(), 1);
    const auto segments = rts.GetPrograms()->at(0)->GetSegments();
    ASSERT_EQ(segments->size(), 2);
    const auto rate = segments->at(0);
    EXPECT_EQ(rate->GetRate(), QStringLiteral("HR_R1_RATE1"));
    EXPECT_EQ(rate->GetPreviousTime(), QStringLiteral("HR_R1_T0"));
    EXPECT_EQ(rate->GetRegApplySetValueList(), QStringLiteral("HR_R1_APPLY1"));
    const auto statements = rate->GetSetValueList();
    ASSERT_EQ(statements->size(), 3);
    EXPECT_EQ(As<Expression>(statements->at(0))->GetText(), QStringLiteral("HR_OUT1 = 0"));
    // The cast result is asserted before use, since a statement of another kind would give null
    // here.
    const auto ifConditional = As<IfConditional>(statements->at(1));
    ASSERT_TRUE(ifConditional);
    EXPECT_EQ(ifConditional->GetCondition().GetText(), QStringLiteral("HR_R1_RATE1 > 10"));
    EXPECT_EQ(As<Expression>(ifConditional->GetElse())->GetText(), QStringLiteral("HR_OUT2 = 0"));
    const auto switchConditional = As<SwitchConditional>(statements->at(2));
    ASSERT_TRUE(switchConditional);
    EXPECT_EQ(switchConditional->GetSelector().GetText(), QStringLiteral("HR_R1_MODE"));
    ASSERT_EQ(switchConditional->GetCases()->size(), 2);
    // The values are not sorted: 5 stands before 1 in the list.
    EXPECT_EQ(switchConditional->GetCases()->at(0)->GetValue(), QStringLiteral("5"));
    EXPECT_EQ(switchConditional->GetCases()->at(1)->GetValue(), QStringLiteral("1"));
    EXPECT_EQ(As<Expression>(switchConditional->GetCases()->at(1)->GetStatement())->GetText(),
              QStringLiteral("HR_OUT3 = 1"));
    EXPECT_EQ(As<Expression>(switchConditional->GetDefault())->GetText(), QStringLiteral("HR_OUT3 = 0"));
    // The second segment element is empty: an empty segment, without a message.
    EXPECT_TRUE(segments->at(1)->GetTime().isEmpty());
    EXPECT_TRUE(segments->at(1)->GetSetValueList()->isEmpty());
}

// Programs begin after four header positions. With TimeFormat left out, program 1 stands fourth
// and is lost as a program. The list then holds program 2 with its three segments, followed by an
// empty program, so its size is still 2 and only the contents, the message and the warnings reveal
// the shift.
TEST(XmlInterfaceProgramsTest, MissingTimeFormatShiftsFirstProgramIntoHeaderAndSaysSo)
{
    const auto read = Read(QStringLiteral("<RAS><TotalPrograms>2</TotalPrograms><SegmentsByProgram>3"
                                          "</SegmentsByProgram><TimeBase>TB</TimeBase>%1%2</RAS>")
                               .arg(Program(1, 3), Program(2, 3)));
    ASSERT_EQ(read.code, kReadOk);
    // Compares the whole list, so a second message, for instance one about the lost program, would
    // fail the test. The shift itself is reported through the warnings instead.
    EXPECT_EQ(read.notes.messages, Missing({"TimeFormat"}));
    const RASInformation ras = read.structure.GetRAS();
    EXPECT_TRUE(ras.GetTimeFormat().isEmpty());
    ASSERT_EQ(ras.GetPrograms()->size(), 2);
    EXPECT_EQ(ras.GetPrograms()->at(0)->GetStartSP(), QStringLiteral("S2"));
    EXPECT_EQ(ras.GetPrograms()->at(0)->GetSegments()->size(), 3);
    EXPECT_TRUE(ras.GetPrograms()->at(1)->GetStartSP().isEmpty());
    EXPECT_TRUE(ras.GetPrograms()->at(1)->GetSegments()->isEmpty());
    // The lost program and the header read as a program reach the log.
    ASSERT_EQ(read.notes.warnings.size(), 2);
    EXPECT_TRUE(read.notes.warnings.at(0).contains(QStringLiteral("Prog[1]")))
        << read.notes.warnings.at(0).toStdString();
    EXPECT_TRUE(read.notes.warnings.at(1).contains(QStringLiteral("TimeFormat")));
}

// The same shift one level down: a program has two header positions. Without NextProgram the
// segment T1_1 stands second and is lost, so the list begins with T1_2 and ends with an empty
// segment. Again the size, 2, looks right.
TEST(XmlInterfaceProgramsTest, MissingProgramHeaderShiftsFirstSegmentAndSaysSo)
{
    const auto read =
        Read(QStringLiteral("<RAS><TotalPrograms>1</TotalPrograms><SegmentsByProgram>2"
                            "</SegmentsByProgram><TimeBase>TB</TimeBase><TimeFormat>HOUR</TimeFormat>"
                            "<Prog><StartSP>S</StartSP>%1%2</Prog></RAS>")
                 .arg(Segment(1, 1), Segment(1, 2)));
    ASSERT_EQ(read.code, kReadOk);
    EXPECT_EQ(read.notes.messages, Missing({"NextProgram"}));
    const auto segments = read.structure.GetRAS().GetPrograms()->at(0)->GetSegments();
    ASSERT_EQ(segments->size(), 2);
    EXPECT_EQ(segments->at(0)->GetTime(), QStringLiteral("T1_2"));
    EXPECT_TRUE(segments->at(1)->GetTime().isEmpty());
    // Two warnings are expected, as in the test of the missing time format.
    EXPECT_EQ(read.notes.warnings.size(), 2);
}

// Feeds a rate section the four-element header of a ramp and soak section. The fourth element
// becomes an empty program and the real one moves to index 1.
TEST(XmlInterfaceProgramsTest, RateProgramsHaveThreeHeaderElements)
{
    const auto read =
        Read(QStringLiteral("<RTS><TotalPrograms>1</TotalPrograms><SegmentsByProgram>1"
                            "</SegmentsByProgram><TimeBase>TB</TimeBase><TimeFormat>HOUR</TimeFormat>"
                            "%1</RTS>")
                 .arg(Program(1, 1)));
    ASSERT_EQ(read.code, kReadOk);
    const RTSInformation rts = read.structure.GetRTS();
    EXPECT_TRUE(rts.GetTimeFormat().isEmpty());
    // TimeFormat is no header here: standing fourth, it is the first program.
    ASSERT_EQ(rts.GetPrograms()->size(), 2);
    EXPECT_TRUE(rts.GetPrograms()->at(0)->GetSegments()->isEmpty());
    EXPECT_EQ(rts.GetPrograms()->at(1)->GetStartSP(), QStringLiteral("S1"));
}

// An element without any children counts as empty, not as incomplete. The empty program, the empty
// segment and the empty RTS section each give empty texts and lists, whereas a program with only
// part of its header is reported, as the test of the missing program header shows.
TEST(XmlInterfaceProgramsTest, EmptyElementsGiveEmptyItemsWithoutMessages)
{
    const auto read =
        Read(QStringLiteral("<RAS><TotalPrograms>1</TotalPrograms><SegmentsByProgram>1"
                            "</SegmentsByProgram><TimeBase>TB</TimeBase><TimeFormat>HOUR</TimeFormat>"
                            "<Prog/><Prog><StartSP>S</StartSP><NextProgram>N</NextProgram><Seg/></Prog>"
                            "</RAS><RTS/>"));
    ASSERT_EQ(read.code, kReadOk);
    EXPECT_TRUE(read.notes.messages.isEmpty());
    const auto programs = read.structure.GetRAS().GetPrograms();
    // The empty program keeps its place in the list, so the filled one is found at index 1.
    ASSERT_EQ(programs->size(), 2);
    EXPECT_TRUE(programs->at(0)->GetStartSP().isEmpty());
    EXPECT_TRUE(programs->at(0)->GetSegments()->isEmpty());
    ASSERT_EQ(programs->at(1)->GetSegments()->size(), 1);
    EXPECT_TRUE(programs->at(1)->GetSegments()->at(0)->GetSP().isEmpty());
    EXPECT_TRUE(read.structure.GetRTS().GetPrograms()->isEmpty());
    EXPECT_TRUE(read.structure.GetRTS().GetTotalPrograms().isEmpty());
}

TEST(XmlInterfaceProgramsTest, SegmentWithoutSetValueListHasNoStatements)
{
    // An absent list and an empty one must give the same result, a list object without entries.
    // The text is streamed into the assertions to tell which of the two inputs failed.
    for (const char* list : {"", "<SetValueList/>"}) {
        const auto read = Read(RateWith(QString::fromUtf8(list)));
        ASSERT_EQ(read.code, kReadOk) << list;
        EXPECT_TRUE(SetValues(read)->isEmpty()) << list;
    }
}

// The missing branch is expected as an object of the plain base type and not as null, so code that
// walks the branches finds a statement there.
TEST(XmlInterfaceProgramsTest, IfWithoutElseGetsBareElse)
{
    const auto read =
        Read(RateWith(QStringLiteral("<SetValueList><I><Conditional><If><Condition>HR_A = 1</Condition>"
                                     "<Then><Expression>HR_B = 2</Expression></Then></If></Conditional>"
                                     "</I></SetValueList>")));
    ASSERT_EQ(read.code, kReadOk) << read.notes.error.toStdString();
    const auto ifConditional = As<IfConditional>(SetValues(read)->at(0));
    ASSERT_TRUE(ifConditional);
    EXPECT_EQ(ifConditional->GetCondition().GetText(), QStringLiteral("HR_A = 1"));
    EXPECT_EQ(As<Expression>(ifConditional->GetThen())->GetText(), QStringLiteral("HR_B = 2"));
    EXPECT_TRUE(IsBare(ifConditional->GetElse()));
}

// A case without a Value takes its zero-based position as text, so three empty cases give "0", "1"
// and "2". The differing element names A, B and C show that a case is taken whatever its name. A
// case without a statement and a switch without a default both get a bare statement.
TEST(XmlInterfaceProgramsTest, CasesWithoutValueAreNumberedByPosition)
{
    const auto read =
        Read(RateWith(QStringLiteral("<SetValueList><I><Conditional><Switch><Selector>HR_M</Selector>"
                                     "<Cases><A/><B/><C/></Cases></Switch></Conditional></I>"
                                     "</SetValueList>")));
    ASSERT_EQ(read.code, kReadOk) << read.notes.error.toStdString();
    const auto switchConditional = As<SwitchConditional>(SetValues(read)->at(0));
    ASSERT_TRUE(switchConditional);
    QStringList values;
    for (const auto& entry : *switchConditional->GetCases()) {
        values.append(entry->GetValue());
        EXPECT_TRUE(IsBare(entry->GetStatement()));
    }
    EXPECT_EQ(values, QStringList({"0", "1", "2"}));
    EXPECT_TRUE(IsBare(switchConditional->GetDefault()));
}

// The six holders map to six statements in order. Small or capital letters do not matter for
// expression, CONDITIONAL and IF. An unknown kind, an empty holder and an external dependency with
// an unknown child give bare statements, while a conditional with an unknown child stays a plain
// Conditional. Nothing is dropped, so the indexes below match the holders.
TEST(XmlInterfaceProgramsTest, KindNamesIgnoreLetterCaseOtherNamesDoNot)
{
    const auto read =
        Read(RateWith(QStringLiteral("<SetValueList><I><expression>HR_A = 1</expression></I>"
                                     "<I><CONDITIONAL><IF><Condition><Expression>HR_B</Expression>"
                                     "</Condition></IF></CONDITIONAL></I><I><Other/></I><I/>"
                                     "<I><Conditional><Loop/></Conditional></I>"
                                     "<I><ExternalDependency><Other/></ExternalDependency></I>"
                                     "</SetValueList>")));
    ASSERT_EQ(read.code, kReadOk) << read.notes.error.toStdString();
    const auto statements = SetValues(read);
    ASSERT_EQ(statements->size(), 6);
    EXPECT_EQ(As<Expression>(statements->at(0))->GetText(), QStringLiteral("HR_A = 1"));
    ASSERT_TRUE(As<IfConditional>(statements->at(1)));
    // The condition text may also be wrapped in an Expression element; the inner text is what
    // counts.
    EXPECT_EQ(As<IfConditional>(statements->at(1))->GetCondition().GetText(), QStringLiteral("HR_B"));
    EXPECT_TRUE(IsBare(statements->at(2)));
    EXPECT_TRUE(IsBare(statements->at(3)));
    EXPECT_TRUE(As<Conditional>(statements->at(4)));
    // Together with the line before, this pins the type down to a conditional that is not an if.
    EXPECT_FALSE(As<IfConditional>(statements->at(4)));
    EXPECT_TRUE(IsBare(statements->at(5)));
}

namespace {
struct TStatementRejectCase
{
    // Becomes part of the test name, so it must be unique in the table and consist of letters and
    // digits, as GoogleTest demands.
    const char* name;
    // The markup placed inside the single list entry.
    const char* holder;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside the struct.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const TStatementRejectCase& row, std::ostream* os) { *os << row.name; }

// The rows are well-formed XML, so the refusal comes from the interface reader and not from
// loading. They mark the border to the tolerant cases above: a Conditional or ExternalDependency
// with an unknown child is accepted, but one without a child is refused. The last row shows that a
// fault deep inside a branch refuses the file too.
const TStatementRejectCase kStatementRejectCases[] = {
    {"EmptyExpression", "<Expression/>"},
    {"ExpressionHoldsElement", "<Expression><B/></Expression>"},
    {"EmptyTypeDependency", "<ExternalDependency><TypeDependency/></ExternalDependency>"},
    {"ConditionalWithoutChild", "<Conditional/>"},
    {"ExternalDependencyWithoutChild", "<ExternalDependency/>"},
    {"IfWithoutCondition", "<Conditional><If><Then><Expression>1</Expression></Then></If></Conditional>"},
    {"ConditionInSmallLetters", "<Conditional><If><condition>HR_A</condition></If></Conditional>"},
    {"ConditionExpressionEmpty", "<Conditional><If><Condition><Expression/></Condition></If></Conditional>"},
    {"SwitchWithoutSelector", "<Conditional><Switch><Cases/></Switch></Conditional>"},
    {"CaseValueEmpty", "<Conditional><Switch><Selector>HR_M</Selector><Cases><C><Value/></C></Cases></Switch>"
                       "</Conditional>"},
    {"NestedThenEmptyExpression", "<Conditional><If><Condition>1</Condition><Then><Expression/></Then></If>"
                                  "</Conditional>"},
};

class XmlInterfaceStatementRejectTest : public ::testing::TestWithParam<TStatementRejectCase>
{
};

// One bad statement is enough to refuse the whole document, and the refusal must come with an
// error text.
TEST_P(XmlInterfaceStatementRejectTest, RejectsWholeFile)
{
    const auto read = Read(RateWith(
        QStringLiteral("<SetValueList><I>%1</I></SetValueList>").arg(QString::fromUtf8(GetParam().holder))));
    EXPECT_EQ(read.code, kReadRejected);
    EXPECT_FALSE(read.notes.error.isEmpty());
}

// Names each test after its row, so a failure shows EmptyExpression and not just an index.
INSTANTIATE_TEST_SUITE_P(Holders, XmlInterfaceStatementRejectTest, ::testing::ValuesIn(kStatementRejectCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
