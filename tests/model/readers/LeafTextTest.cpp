// The reading helpers and the XML readers give the same answers whether a DOM keeps an element's first
// text in a node of its own or in the element itself.
#include <string>

#include <gtest/gtest.h>

#include "model/readers/DeviceDescriptionV7Parser.h"
#include "model/readers/LeafTextVariants.h"
#include "model/readers/XmlReading.h"
#include "support/TestSupport.h"

using namespace XmlReading; // NOLINT(google-build-using-namespace): test of this one unit

namespace {
struct TLeafCase
{
    const char* name;
    const char* xml; // the content of <R><A>…</A></R>
};

void PrintTo(const TLeafCase& row, std::ostream* os) { *os << row.name; }

// The rows vary what stands first in the element and what follows it, since that is where the two
// forms store things differently. "&#0;" decodes to a NUL, which ends a C string at once: the
// element has a text, yet that text reads as empty, even in "&#0;x".
const TLeafCase kLeafCases[] = {
    {"SelfClosing", "<A/>"},
    {"Empty", "<A></A>"},
    {"Whitespace", "<A> \n\t </A>"},
    {"Text", "<A>x</A>"},
    {"TextWithSpaces", "<A>  x y  </A>"},
    {"Escapes", "<A>a&amp;b&lt;c&gt;&quot;&apos;&#x41;&#66;</A>"},
    {"BeyondAscii", "<A>été 温度</A>"},
    {"NulEntity", "<A>&#0;</A>"},
    {"NulEntityThenText", "<A>&#0;x</A>"},
    {"NulEntityThenElement", "<A>&#0;<B/></A>"},
    {"Cdata", "<A><![CDATA[y<z>]]></A>"},
    {"EmptyCdata", "<A><![CDATA[]]></A>"},
    {"TextThenCdata", "<A>x<![CDATA[y]]></A>"},
    {"CdataThenText", "<A><![CDATA[y]]>x</A>"},
    {"TextThenElement", "<A>x<B/></A>"},
    {"ElementThenText", "<A><B/>x</A>"},
    {"TextElementText", "<A>x<B>1</B>y</A>"},
    {"CommentThenText", "<A><!--c-->x</A>"},
    {"TextCommentText", "<A>x<!--c-->y</A>"},
    {"InstructionThenText", "<A><?p d?>x</A>"},
    {"NumberThenItems", "<A>7<B>8</B><B>9</B></A>"},
    {"ElementsOnly", "<A><B>1</B><C><![CDATA[2]]></C><B/></A>"},
    {"NestedMixed", "<A><B>x<C/></B><C>y</C></A>"},
};

// Keeps a null pointer apart from an empty string, as null and '' are different answers. The check
// must come first, because building a std::string from a null pointer is undefined.
std::string Quoted(const char* value) { return value == nullptr ? "null" : "'" + std::string(value) + "'"; }

// Turns an XmlReadError into text, so a fault can be compared like an ordinary answer: if one form
// throws and the other returns a value, the strings differ. Other exceptions pass through and fail
// the test.
template <typename Read> std::string Attempt(const Read& read)
{
    try {
        return read();
    } catch (const XmlReadError& error) {
        return "fault: " + error.Message().toStdString();
    }
}

// The QString counterpart of Quoted; isNull is needed because a null QString compares equal to an
// empty one.
std::string TextOf(const QString& text) { return text.isNull() ? "null" : "'" + text.toStdString() + "'"; }

// What the text helpers answer for one node.
std::string TextReading(const pugi::xml_node& node)
{
    // Starts as null, so if ContentOf leaves it unset the line shows null rather than an
    // indeterminate pointer.
    const char* text = nullptr;
    const Content content = ContentOf(node, &text);
    std::string out = "content " + std::to_string(static_cast<int>(content)) + " " + Quoted(text);
    out += " | has " + std::to_string(HasChildNodes(node));
    // The helpers that may throw are wrapped one by one, so a fault in one does not hide the
    // answers of those after it.
    out += " | value " + Attempt([&] { return Quoted(OwnValue(node)); });
    out += " | text " + Attempt([&] { return TextOf(OwnText(node)); });
    out += " | required " + Attempt([&] { return TextOf(ValueAsText(node)); });
    out += " | integer " + Attempt([&] { return std::to_string(ItemInteger(node)); });
    // This is pugixml's own lookup rather than a helper of XmlReading; it is included so that code
    // calling it directly also gets the same answer in both forms.
    out += " | child value " + Quoted(node.child_value());
    return out;
}

// Everything the helpers answer for <A> and its child nodes, the texts read both before and after the
// child nodes are walked.
std::string Reading(const pugi::xml_node& root)
{
    const pugi::xml_node a = Child(root, "A");
    std::string out = "A: " + TextReading(a) + "\nchild text " +
                      Attempt([&] { return TextOf(ReadChildText(root, "A")); }) + "\nchild int " +
                      Attempt([&] { return std::to_string(RequiredChildInt(root, "A")); });
    const auto [b, c] = Children(a, {"B", "C"});
    out += "\ncollected " + NodePath(b).toStdString() + " " + NodePath(c).toStdString();
    out += "\nfirst " + NodePath(FirstChild(a)).toStdString();
    // The type number and path go into each line, so both forms must list the same items in the
    // same order, not merely the same texts.
    for (const pugi::xml_node item : ChildNodes(a)) {
        out += "\nitem " + std::to_string(item.type()) + " " + NodePath(item).toStdString() + ": " +
               TextReading(item);
    }
    // This second reading is not compared with the first but with the same place in the other
    // form's output, so a walk that disturbed the element in one form would show up.
    return out + "\nafter the walk: " + TextReading(a);
}

// The R wrapper gives A a parent, which the lookups by child name need. A failed load is recorded
// without stopping.
std::string ReadingIn(const char* content, LeafText form)
{
    pugi::xml_document document;
    QString reason;
    EXPECT_TRUE(LoadDocumentFromBytes(document, QByteArray("<R>") + content + "</R>", &reason, form))
        << reason.toStdString();
    // The result is a string of its own, so nothing refers to the document's nodes once the
    // document is destroyed on return.
    return Reading(document.document_element());
}

class LeafTextHelpersTest : public ::testing::TestWithParam<TLeafCase>
{
};

// Checks agreement between the forms, not the answers themselves; the fault table below pins exact
// wording.
TEST_P(LeafTextHelpersTest, AnswerAlikeInBothForms)
{
    EXPECT_EQ(ReadingIn(GetParam().xml, LeafText::InElement), ReadingIn(GetParam().xml, LeafText::AsChildNode));
}

INSTANTIATE_TEST_SUITE_P(Documents, LeafTextHelpersTest, ::testing::ValuesIn(kLeafCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The read function receives the R element and turns its answer into text. That answer matters
// only if no fault is raised, and then the test fails. The fault is the message without the
// "fault: " that Attempt puts before it.
struct TFaultCase
{
    const char* name;
    const char* xml;
    std::string (*read)(const pugi::xml_node& root);
    const char* fault;
};

void PrintTo(const TFaultCase& row, std::ostream* os) { *os << row.name; }

// The expected paths show which place a message names. ValueAsText names the empty element itself,
// while RequiredChildInt names the parent and the missing child, and counts "&#0;" as missing. For
// "x<B>1</B>" the first child is the text x, not B, so the path must end in text() even when the
// element itself stores that text.
const TFaultCase kFaultCases[] = {
    {"OwnTextOfTextThenElement", "<A>x<B/></A>", [](const pugi::xml_node& r) { return TextOf(OwnText(Child(r, "A"))); },
     "/R/A holds elements where a single text is expected"},
    {"OwnValueOfTextThenCdata", "<A>x<![CDATA[y]]></A>",
     [](const pugi::xml_node& r) { return Quoted(OwnValue(Child(r, "A"))); },
     "/R/A holds elements where a single text is expected"},
    {"ValueAsTextOfEmpty", "<A></A>", [](const pugi::xml_node& r) { return TextOf(ValueAsText(Child(r, "A"))); },
     "/R/A is absent or empty where a value is required"},
    {"RequiredChildIntOfWord", "<A>x</A>",
     [](const pugi::xml_node& r) { return std::to_string(RequiredChildInt(r, "A")); },
     "/R/A 'x' is not a valid integer value"},
    {"RequiredChildIntOfEmpty", "<A>&#0;</A>",
     [](const pugi::xml_node& r) { return std::to_string(RequiredChildInt(r, "A")); },
     "/R lacks the required value A"},
    {"ItemIntegerOfLeadingText", "<A>x<B>1</B></A>",
     [](const pugi::xml_node& r) { return std::to_string(ItemInteger(FirstChild(Child(r, "A")))); },
     "/R/A/text() 'x' is not a valid integer value"},
    {"OptionalBoolOfWord", "<A>maybe</A>",
     [](const pugi::xml_node& r) {
         // The node is passed beside its value so that the message can name the place. A word that
         // is no boolean must raise a fault and not pass as false.
         return std::to_string(OptionalBoolValue(OwnValue(Child(r, "A")), Child(r, "A"), false));
     },
     "/R/A 'maybe' is not a valid boolean value"},
};

class LeafTextFaultTest : public ::testing::TestWithParam<TFaultCase>
{
};

TEST_P(LeafTextFaultTest, NamesTheSamePlaceInBothForms)
{
    for (const LeafText form : {LeafText::AsChildNode, LeafText::InElement}) {
        pugi::xml_document document;
        // An assertion rather than an expectation: without a loaded document the comparison below
        // would say nothing about the helper.
        ASSERT_TRUE(LoadDocumentFromBytes(document, QByteArray("<R>") + GetParam().xml + "</R>", nullptr, form));
        // A helper that answers normally yields text without the "fault: " prefix, so a missing
        // fault fails here as surely as a wrong message.
        EXPECT_EQ(Attempt([&] { return GetParam().read(document.document_element()); }),
                  std::string("fault: ") + GetParam().fault)
            << (form == LeafText::InElement ? "in element" : "as child node");
    }
}

INSTANTIATE_TEST_SUITE_P(Helpers, LeafTextFaultTest, ::testing::ValuesIn(kFaultCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The reader of the device descriptions, on every variant of the authored descriptions.
struct TDescriptionFile
{
    const char* name;
    // A path relative to the fixture directory, resolved by TestSupport::FixturePath.
    const char* fixture;
};

void PrintTo(const TDescriptionFile& row, std::ostream* os) { *os << row.name; }

const TDescriptionFile kDescriptionFiles[] = {
    {"Complete", "xml7/complete.kdd"},         {"Conditionals", "xml7/conditionals.kdd"},
    {"BlockArrays", "xml7/block-arrays.kdd"},  {"Inheritance", "xml7/inheritance.kdd"},
    {"BlockCopies", "reading/block-copies.kdd"}, {"BlockRack", "reading/block-rack.kdd"},
};

class LeafTextV7ReaderTest : public ::testing::TestWithParam<TDescriptionFile>
{
};

// Each file is read as written and in altered copies, one per element plus three more for each
// leaf with text. Ten elements, six of them such leaves, give 4 + 6 * 4 + 1 = 29 documents, each
// read in both forms. Many copies are no longer valid descriptions; that is fine, because result
// code, error and warnings are compared too, and the model is added when the code is 0.
TEST_P(LeafTextV7ReaderTest, BuildsTheSameModelInBothForms)
{
    LeafTextVariants::ExpectBothFormsReadAlike(
        [](const pugi::xml_node& root, Device& device, QString* error, QStringList* warnings) {
            return DeviceDescriptionV7Parser::ReadDeviceDescriptionV7(root, device, error, warnings);
        },
        TestSupport::FixturePath(QString::fromUtf8(GetParam().fixture)));
}

INSTANTIATE_TEST_SUITE_P(Descriptions, LeafTextV7ReaderTest, ::testing::ValuesIn(kDescriptionFiles),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
