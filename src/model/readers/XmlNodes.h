// A node's links, name, text and kind read in place. Every accessor of the XML library is a call into
// it (it is a prebuilt library, so none is inlined), and the readers ask it millions of times while
// a description loads: reading the node's fields where the library keeps them costs a load each.
// The library keeps a node's fields in one record of a fixed layout; whether this build's library
// has that layout is checked once at start-up against its own accessors, and where it does not,
// every function here calls the library instead. Answers are the same either way. Safe on any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <pugixml.hpp>

namespace XmlNodes {
namespace Detail {
// The node's own pointer, reachable from a class derived from xml_node: read and set through this
// member pointer, a node is made or tested without a call into the library.
struct TNodeRoot : pugi::xml_node
{
    static constexpr pugi::xml_node_struct* pugi::xml_node::*kRoot = &TNodeRoot::_root;
};

// Where the library keeps a node's fields, in pointer-sized words: a header whose low bits hold the
// kind, then the name, the value, the parent, the first child, the previous sibling (cyclic) and the
// next sibling. Name and value are null when empty.
enum TField : size_t
{
    kHeader = 0,
    kName = 1,
    kValue = 2,
    kParent = 3,
    kFirstChild = 4,
    kNextSibling = 6,
};
constexpr uintptr_t kTypeMask = 15;

/// Set once before main, from the comparison in XmlNodes.cpp; never changed after.
extern const bool kInPlace;

inline uintptr_t Word(const pugi::xml_node_struct* node, TField field)
{
    uintptr_t word = 0;
    std::memcpy(&word, reinterpret_cast<const char*>(node) + field * sizeof(uintptr_t), sizeof word);
    return word;
}

inline pugi::xml_node_struct* Root(const pugi::xml_node& node) { return node.*TNodeRoot::kRoot; }

/// An empty node, made once before main: copied from, a node is made without the library's
/// constructor (a call), and without the check a function's own static would take on every use. Its
/// storage starts as zeros, which is what an empty node holds, so a copy is empty even before then.
inline const pugi::xml_node kEmptyNode;

/// count empty nodes, made once as kEmptyNode is.
template <size_t count> inline const std::array<pugi::xml_node, count> kEmptyNodes{};

inline pugi::xml_node NodeAt(uintptr_t word)
{
    pugi::xml_node node = kEmptyNode;
    node.*TNodeRoot::kRoot = reinterpret_cast<pugi::xml_node_struct*>(word);
    return node;
}

/// The field of the node's record; 0 for an empty node, which reads as no node, no text and node_null.
inline uintptr_t Field(const pugi::xml_node& node, TField field)
{
    const pugi::xml_node_struct* root = Root(node);
    return root == nullptr ? 0 : Word(root, field);
}

inline const char* TextAt(uintptr_t word) { return word == 0 ? "" : reinterpret_cast<const char*>(word); }
} // namespace Detail

/// Whether this build reads nodes in place (the library's layout matched at start-up).
inline bool InPlace() { return Detail::kInPlace; }

/// Whether the node is there: what its own test in an if says.
inline bool Exists(const pugi::xml_node& node) { return Detail::Root(node) != nullptr; }

/// The node's first child and next sibling; an empty node for none (and for an empty node).
inline pugi::xml_node FirstChild(const pugi::xml_node& node)
{
    return Detail::kInPlace ? Detail::NodeAt(Detail::Field(node, Detail::kFirstChild)) : node.first_child();
}
inline pugi::xml_node NextSibling(const pugi::xml_node& node)
{
    return Detail::kInPlace ? Detail::NodeAt(Detail::Field(node, Detail::kNextSibling)) : node.next_sibling();
}

/// The node's name and value as the library gives them: never null, empty when there is none.
inline const char* Name(const pugi::xml_node& node)
{
    return Detail::kInPlace ? Detail::TextAt(Detail::Field(node, Detail::kName)) : node.name();
}
inline const char* Value(const pugi::xml_node& node)
{
    return Detail::kInPlace ? Detail::TextAt(Detail::Field(node, Detail::kValue)) : node.value();
}

/// The node's value as its record holds it: null when it has none, so that an empty text it holds (an
/// element's own text written "&#0;") is told apart from no text at all.
inline const char* HeldValue(const pugi::xml_node& node)
{
    if (Detail::kInPlace) {
        return reinterpret_cast<const char*>(Detail::Field(node, Detail::kValue));
    }
    // The library answers every node without a value with one and the same empty text.
    static const char* const kNoValue = pugi::xml_node().value();
    const char* value = node.value();
    return value == kNoValue ? nullptr : value;
}

/// The node's kind; node_null (0) for an empty node.
inline pugi::xml_node_type Type(const pugi::xml_node& node)
{
    return Detail::kInPlace
               ? static_cast<pugi::xml_node_type>(Detail::Field(node, Detail::kHeader) & Detail::kTypeMask)
               : node.type();
}

/// The text an element holds itself when it has no child node, as the reading helpers give it for
/// that element (an empty text written "&#0;" included); null for any other node or content, which
/// those helpers then read. Most leaf elements of a description are read this way, without a call.
inline const char* HeldTextOfLeaf(const pugi::xml_node& node)
{
    if (Type(node) != pugi::node_element || Exists(FirstChild(node))) {
        return nullptr;
    }
    return HeldValue(node);
}

/// Text or CDATA.
inline bool IsText(const pugi::xml_node& node)
{
    const pugi::xml_node_type type = Type(node);
    return type == pugi::node_pcdata || type == pugi::node_cdata;
}
} // namespace XmlNodes
