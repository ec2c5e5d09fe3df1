/*
 * Turns the RAS and RTS elements into program sets, and statement holders into statement trees. A
 * set is read from the top down: header texts by name, then the remaining children by position as
 * programs, whose own children are read the same way as segments. Rate segments also carry
 * statements, which go through ReadStatementHolder; that function and the readers of If and Switch
 * call each other, so conditionals may nest. A fault leaves as an exception, and the partly built
 * set is released with it.
 */
#include "model/readers/XmlInterfacePrograms.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "model/Representations.h"
#include "model/readers/XmlInterfaceContext.h"
#include "model/readers/XmlReading.h"

namespace XmlInterfaceParser {
namespace {
using Items = std::vector<pugi::xml_node>;

// The comparison is exact, letter case included, unlike the one in IsElementNamed.
bool IsOneOf(const pugi::xml_node& node, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (std::strcmp(node.name(), name) == 0) {
            return true;
        }
    }
    return false;
}

// The header is found by name but the items after it by position, so a missing header element
// shifts the first item into the header's place and it is lost; the author learns of it in the log.
void WarnShiftedItems(XmlInterfaceContext& ctx, const Items& children,
                      std::initializer_list<const char*> header, const char* itemKind)
{
    const size_t headerSize = header.size();
    for (size_t i = 0; i < children.size(); ++i) {
        const bool isHeader = IsOneOf(children[i], header);
        // With a header of two and the children NextProgram, A, B, the loop passes NextProgram and
        // warns about A at index 1; the caller then starts at index 2 with B. The order of the
        // header elements among themselves is not checked.
        if (i < headerSize && !isHeader) {
            ctx.Warn(QStringLiteral("%1 stands where a header element is expected and is not read as a %2")
                         .arg(XmlReading::NodePath(children[i]), QLatin1String(itemKind)));
        } else if (i >= headerSize && isHeader) {
            // A repeated or late header element lands here. The warning changes nothing: the
            // caller still reads the element as an item.
            ctx.Warn(QStringLiteral("%1 stands after the header and is read as a %2")
                         .arg(XmlReading::NodePath(children[i]), QLatin1String(itemKind)));
        }
    }
}

// Absent and empty text are the same fault here, so a returned text holds at least one character.
QString RequiredText(const pugi::xml_node& node)
{
    QString text;
    if (!XmlInterfaceContext::TextOf(node, &text) || text.isEmpty()) {
        XmlReading::Fail(node, QStringLiteral("has no text where an expression is required"));
    }
    return text;
}

// Any kind of node counts as the first child, text included, so the callers test its type
// themselves. An empty node has no first child and fails the same way.
pugi::xml_node FirstChildOrFail(const pugi::xml_node& node, const char* what)
{
    const pugi::xml_node first = node.first_child();
    if (!first) {
        XmlReading::Fail(node, QStringLiteral("is empty where %1 is required").arg(QLatin1String(what)));
    }
    return first;
}

// An empty node has the type node_null and gives false, which lets ReadStatementHolder test a
// first child that may not exist.
bool IsElementNamed(const pugi::xml_node& node, const char* name)
{
    return node.type() == pugi::node_element && XmlReading::NameIs(node, name);
}

std::shared_ptr<IfConditional> ReadIf(XmlInterfaceContext& ctx, const pugi::xml_node& node)
{
    const pugi::xml_node first = FirstChildOrFail(ctx.Child(node, "Condition"), "a condition");
    QString condition;
    // The condition may stand directly in Condition or inside a first child element, whose name is
    // not checked; either way the text a > 1 gives the same Expression.
    if (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata) {
        condition = QString::fromUtf8(first.value());
    } else if (!XmlInterfaceContext::TextOf(first, &condition)) {
        // Drops whatever a refused read may have left, so that the check below rejects it as no
        // condition.
        condition.clear();
    }
    if (condition.isEmpty()) {
        XmlReading::Fail(first, QStringLiteral("has no text where a condition is required"));
    }
    // A branch without a child node becomes a bare Statement, so neither pointer is null.
    auto thenStatement = ReadStatementHolder(ctx, ctx.Child(node, "Then"));
    auto elseStatement = ReadStatementHolder(ctx, ctx.Child(node, "Else"));
    return std::make_shared<IfConditional>(Expression(condition), thenStatement, elseStatement);
}

std::shared_ptr<SwitchConditional> ReadSwitch(XmlInterfaceContext& ctx, const pugi::xml_node& node)
{
    const QString selector = RequiredText(ctx.Child(node, "Selector"));
    auto cases = MakeSharedList<Case>();
    int position = 0;
    for (const pugi::xml_node& item : XmlInterfaceContext::Items(ctx.Child(node, "Cases"))) {
        // Position counts the cases from 0, those with their own Value included: a case with the
        // value 5 followed by one without a value gives "5" and "1".
        const QString value = XmlInterfaceContext::Has(item, "Value") ? RequiredText(item.child("Value"))
                                                                      : QString::number(position);
        auto statement = ReadStatementHolder(ctx, ctx.Child(item, "Statement"));
        // Cases of these descriptions carry no options.
        cases->append(std::make_shared<Case>(value, statement, std::make_shared<Enumeration>()));
        ++position;
    }
    auto defaultStatement = ReadStatementHolder(ctx, ctx.Child(ctx.Child(node, "DefaultCase"), "Statement"));
    return std::make_shared<SwitchConditional>(Expression(selector), defaultStatement, cases);
}

SegmentInformation ReadSegment(XmlInterfaceContext& ctx, const pugi::xml_node& node)
{
    if (XmlInterfaceContext::Items(node).empty()) {
        return {};
    }
    // Read one by one into locals because C++ leaves the evaluation order of function arguments
    // open, while the messages in ReadNotes follow the reading order.
    const QString time = ctx.NamedText(node, "Time");
    const QString sp = ctx.NamedText(node, "SP");
    const QString event = ctx.NamedText(node, "Event");
    return SegmentInformation(time, sp, event);
}

RateInformation ReadRateSegment(XmlInterfaceContext& ctx, const pugi::xml_node& node)
{
    // An empty segment is accepted as a default one; returning before the NamedText calls keeps
    // its missing texts from being reported.
    if (XmlInterfaceContext::Items(node).empty()) {
        return {};
    }
    const QString time = ctx.NamedText(node, "Time");
    const QString sp = ctx.NamedText(node, "SP");
    const QString event = ctx.NamedText(node, "Event");
    const QString rate = ctx.NamedText(node, "Rate");
    const QString previousTime = ctx.NamedText(node, "PreviousTime");
    const QString regApplySetValueList = ctx.NamedText(node, "RegApplySetValueList");
    auto setValueList = MakeSharedList<Statement>();
    // Each child element is a statement holder whatever its name; one of no known kind still adds
    // a bare Statement, so the list keeps its positions.
    for (const pugi::xml_node& item : XmlInterfaceContext::Items(ctx.Child(node, "SetValueList"))) {
        setValueList->append(ReadStatementHolder(ctx, item));
    }
    return RateInformation(time, sp, event, rate, previousTime, regApplySetValueList, setValueList);
}

// Shared by both program sets: the segment type picks the program type, and readSegment reads one
// child into that segment type.
template <class TSegment, class TReadSegment>
std::shared_ptr<BasicProgramInformation<TSegment>>
ReadProgram(XmlInterfaceContext& ctx, const pugi::xml_node& node, TReadSegment readSegment)
{
    using Program = BasicProgramInformation<TSegment>;
    // An empty program is still returned as an object, and the callers append it, so the programs
    // after it keep their index.
    if (XmlInterfaceContext::Items(node).empty()) {
        return std::make_shared<Program>();
    }
    const QString startSP = ctx.NamedText(node, "StartSP");
    const QString nextProgram = ctx.NamedText(node, "NextProgram");
    // Listed again after the header lookups, so an element they append to the node is counted by
    // position too.
    const Items children = XmlInterfaceContext::Items(node);
    WarnShiftedItems(ctx, children, {"StartSP", "NextProgram"}, "segment");
    auto segments = MakeSharedList<TSegment>();
    // The start index must equal the number of header names given to WarnShiftedItems, or its
    // warnings would no longer match what is read.
    for (size_t i = 2; i < children.size(); ++i) {
        segments->append(std::make_shared<TSegment>(readSegment(ctx, children[i])));
    }
    return std::make_shared<Program>(startSP, nextProgram, segments);
}
} // namespace

RASInformation ReadRAS(XmlInterfaceContext& ctx, pugi::xml_node root)
{
    // Looked up with the library's own child, which adds nothing to the document when the element
    // is absent.
    const pugi::xml_node node = root.child("RAS");
    if (!node || XmlInterfaceContext::Items(node).empty()) {
        return {};
    }
    const QString totalPrograms = ctx.NamedText(node, "TotalPrograms");
    const QString segmentsByProgram = ctx.NamedText(node, "SegmentsByProgram");
    const QString timeBase = ctx.NamedText(node, "TimeBase");
    const QString timeFormat = ctx.NamedText(node, "TimeFormat");
    const Items children = XmlInterfaceContext::Items(node);
    WarnShiftedItems(ctx, children, {"TotalPrograms", "SegmentsByProgram", "TimeBase", "TimeFormat"},
                     "program");
    auto programs = MakeSharedList<ProgramInformation>();
    // Four header elements come first, so with six children those at index 4 and 5 become
    // programs.
    for (size_t i = 4; i < children.size(); ++i) {
        programs->append(ReadProgram<SegmentInformation>(ctx, children[i], ReadSegment));
    }
    return RASInformation(totalPrograms, segmentsByProgram, timeBase, timeFormat, programs);
}

RTSInformation ReadRTS(XmlInterfaceContext& ctx, pugi::xml_node root)
{
    const pugi::xml_node node = root.child("RTS");
    if (!node || XmlInterfaceContext::Items(node).empty()) {
        return {};
    }
    const QString totalPrograms = ctx.NamedText(node, "TotalPrograms");
    const QString segmentsByProgram = ctx.NamedText(node, "SegmentsByProgram");
    const QString timeBase = ctx.NamedText(node, "TimeBase");
    const Items children = XmlInterfaceContext::Items(node);
    WarnShiftedItems(ctx, children, {"TotalPrograms", "SegmentsByProgram", "TimeBase"}, "program");
    auto programs = MakeSharedList<RateProgramInformation>();
    for (size_t i = 3; i < children.size(); ++i) {
        programs->append(ReadProgram<RateInformation>(ctx, children[i], ReadRateSegment));
    }
    // The layout of RTS has no time format, so that argument stays empty and the programs start at
    // index 3 instead of 4.
    return RTSInformation(totalPrograms, segmentsByProgram, timeBase, {}, programs);
}

// Looks at the first child node alone; later siblings are ignored, and plain text there counts as
// no known kind. The result is never null, so callers store it without a test.
std::shared_ptr<Statement> ReadStatementHolder(XmlInterfaceContext& ctx, pugi::xml_node holder)
{
    const pugi::xml_node first = holder.first_child();
    if (IsElementNamed(first, "Expression")) {
        return std::make_shared<Expression>(RequiredText(first));
    }
    if (IsElementNamed(first, "Conditional")) {
        const pugi::xml_node inner = FirstChildOrFail(first, "If or Switch");
        if (IsElementNamed(inner, "If")) {
            return ReadIf(ctx, inner);
        }
        if (IsElementNamed(inner, "Switch")) {
            return ReadSwitch(ctx, inner);
        }
        // A conditional of another kind is kept as a bare Conditional, whereas one without any
        // child has already failed above.
        return std::make_shared<Conditional>();
    }
    if (IsElementNamed(first, "ExternalDependency")) {
        const pugi::xml_node inner = FirstChildOrFail(first, "a type dependency");
        // The dependency's text is kept as an ordinary Expression; an inner element of another
        // name falls through to the bare Statement below.
        if (IsElementNamed(inner, "TypeDependency")) {
            return std::make_shared<Expression>(RequiredText(inner));
        }
    }
    return std::make_shared<Statement>();
}
} // namespace XmlInterfaceParser
