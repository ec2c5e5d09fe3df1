/*
 * Compares the in-place accessors of XmlNodes with pugixml's own over whole parsed trees. Each
 * document of the table is parsed under four option sets and walked from the document node down;
 * every node met is described as one string by both routes, and the strings, the first children
 * and the next siblings must agree. The walk steps with pugixml's own links, so a wrong in-place
 * link fails a comparison instead of leading the walk astray. The null node, which the walk never
 * visits, has a test of its own.
 */
#include "model/readers/XmlNodes.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
struct TDocumentCase
{
    const char* name;
    const char* xml;
};

void PrintTo(const TDocumentCase& row, std::ostream* os) { *os << row.name; }

// Every kind of node and text the description readers meet, in the places they meet them.
const TDocumentCase kDocuments[] = {
    {"LeafTexts", "<R><A>1</A><B>text</B><C></C><D/></R>"},
    {"CData", "<R><A><![CDATA[x<y]]></A><B><![CDATA[]]></B></R>"},
    {"MixedContent", "<R><A>x<B/></A><C><B/>x</C><D>x<![CDATA[y]]></D></R>"},
    {"EscapesAndAccents", "<R><A>a &amp; b &lt; c</A><B>&#176;C</B><C>ção</C></R>"},
    {"Attributes", "<R a=\"1\"><A b=\"2\">v</A><B c=\"3\"/></R>"},
    {"DeepAndWide", "<R><A><B><C><D>d</D></C></B></A><E/><F/><G>g</G><H><I/><J>j</J></H></R>"},
    {"Whitespace", "<R>\n  <A> spaced </A>\n  <B>\n  </B>\n</R>"},
    {"CommentsAndInstructions",
     "<?xml version=\"1.0\"?><!-- c --><R><!-- d --><A>v<!-- e -->w</A><?p q?></R>"},
};

class XmlNodesTest : public testing::TestWithParam<TDocumentCase>
{
};

// The node as the library's own accessors describe it, and as the in-place ones do.
std::string Described(const pugi::xml_node& node, bool inPlace)
{
    // Both branches must write the same fields in the same order, since the results are compared
    // as whole strings. A text node holding v gives "1|3||v|1" either way: it exists, has type 3,
    // no name, the value v, and counts as text.
    if (inPlace) {
        return std::to_string(XmlNodes::Exists(node)) + "|" + std::to_string(XmlNodes::Type(node)) + "|" +
               XmlNodes::Name(node) + "|" + XmlNodes::Value(node) + "|" +
               std::to_string(XmlNodes::IsText(node));
    }
    const bool text = node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
    return std::to_string(static_cast<bool>(node)) + "|" + std::to_string(node.type()) + "|" + node.name() +
           "|" + node.value() + "|" + std::to_string(text);
}

void ExpectSameEverywhere(const pugi::xml_node& node)
{
    SCOPED_TRACE(std::string("node ") + node.name() + " '" + node.value() + "'");
    EXPECT_EQ(Described(node, true), Described(node, false));
    EXPECT_EQ(XmlNodes::FirstChild(node), node.first_child());
    EXPECT_EQ(XmlNodes::NextSibling(node), node.next_sibling());
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        ExpectSameEverywhere(child);
    }
}

TEST_P(XmlNodesTest, ReadInPlaceAsTheLibraryGivesIt)
{
    // Off, every accessor would only pass the library's answer on: the fast way is the one tested here.
    ASSERT_TRUE(XmlNodes::InPlace());
    // The default options drop comments, instructions and the declaration, which the full ones
    // keep. Embedding stores an element's text in the element itself, so A in <A>1</A> has a value
    // and no text child; without it the value sits in a child node.
    const unsigned int forms[] = {pugi::parse_default, pugi::parse_default | pugi::parse_embed_pcdata,
                                  pugi::parse_full, pugi::parse_full | pugi::parse_embed_pcdata};
    for (const unsigned int options : forms) {
        SCOPED_TRACE("parse options " + std::to_string(options));
        pugi::xml_document document;
        ASSERT_TRUE(document.load_string(GetParam().xml, options));
        ExpectSameEverywhere(document);
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, XmlNodesTest, testing::ValuesIn(kDocuments),
                         [](const testing::TestParamInfo<TDocumentCase>& info) { return info.param.name; });

TEST(XmlNodesEmptyTest, AnEmptyNodeReadsAsTheLibrarySays)
{
    const pugi::xml_node none;
    EXPECT_EQ(Described(none, true), Described(none, false));
    EXPECT_FALSE(XmlNodes::Exists(XmlNodes::FirstChild(none)));
    EXPECT_FALSE(XmlNodes::Exists(XmlNodes::NextSibling(none)));
}
} // namespace
