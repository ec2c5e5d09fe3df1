#include "model/readers/XmlNodes.h"

#include <cstring>

namespace XmlNodes {
namespace {
// Every field read in place, for every node of a document holding each kind the readers meet, must
// equal what the library's accessors give; one that differs turns reading in place off.
bool SameAsLibrary(const pugi::xml_node& node)
{
    const pugi::xml_node_struct* root = Detail::Root(node);
    if (root != node.internal_object()) {
        return false;
    }
    using Detail::Word;
    if (Word(root, Detail::kFirstChild) !=
            reinterpret_cast<uintptr_t>(node.first_child().internal_object()) ||
        Word(root, Detail::kNextSibling) !=
            reinterpret_cast<uintptr_t>(node.next_sibling().internal_object()) ||
        Word(root, Detail::kParent) != reinterpret_cast<uintptr_t>(node.parent().internal_object()) ||
        std::strcmp(Detail::TextAt(Word(root, Detail::kName)), node.name()) != 0 ||
        std::strcmp(Detail::TextAt(Word(root, Detail::kValue)), node.value()) != 0 ||
        (Word(root, Detail::kHeader) & Detail::kTypeMask) != static_cast<uintptr_t>(node.type())) {
        return false;
    }
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (!SameAsLibrary(child)) {
            return false;
        }
    }
    return true;
}

bool LayoutMatches()
{
#if defined(PUGIXML_WCHAR_MODE) || defined(PUGIXML_COMPACT)
    return false;
#else
    static_assert(sizeof(pugi::xml_node) == sizeof(pugi::xml_node_struct*), "a node is its pointer");
    if (Detail::Root(pugi::xml_node()) != nullptr) {
        return false;
    }
    static const char kProbe[] =
        "<a>t<b x=\"1\">u<![CDATA[v]]><c/></b><d>w &amp; x</d><e></e><f><![CDATA[]]></f>y</a>";
    // Both forms of leaf text the readers may be given: a text child, or the element's own value.
    for (const unsigned int options : {pugi::parse_default, pugi::parse_default | pugi::parse_embed_pcdata}) {
        pugi::xml_document document;
        if (!document.load_string(kProbe, options) || !SameAsLibrary(document)) {
            return false;
        }
    }
    return true;
#endif
}
} // namespace

namespace Detail {
const bool kInPlace = LayoutMatches();
} // namespace Detail
} // namespace XmlNodes
