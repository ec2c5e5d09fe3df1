// Reading conventions shared by every XML description reader: absent children read as empty ones,
// the first child of a name counts, list items are all child nodes, and the number and truth-value
// conversions the description formats rely on. Stateless; safe on any thread.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include <QtCore/QString>

#include <pugixml.hpp>

#include "model/readers/XmlNodes.h"

namespace XmlReading {
/// Raised by the conversions below when a description breaks a required form. Readers catch it at
/// their public function and turn it into a result code; it never leaves the readers.
class XmlReadError : public std::runtime_error
{
public:
    explicit XmlReadError(const QString& message);
    QString Message() const { return m_message; }

private:
    QString m_message;
};

/// False for a name that holds something other than an ordinary file (a pipe would hold the reader until
/// a writer comes, a device never ends); a missing file is left to the reader's own message.
bool IsOrdinaryFileOrMissing(const QString& path);
/// Where the DOM keeps the text that is an element's first child: as a text node of its own, or in the
/// element itself (half the nodes for a description made of leaf elements, and one step less to each
/// value). The helpers below give the same answers on both; a reader that walks a DOM of the second kind
/// reaches child nodes only through FirstChild, ChildNodes and HasChildNodes.
enum class LeafText { AsChildNode, InElement };
/// Opens a description whole into a DOM. A DOCTYPE is accepted and skipped; entities are never
/// fetched or expanded from outside the file. Returns false (with a reason) when it does not parse or
/// is no ordinary file.
bool LoadDocument(pugi::xml_document& document, const QString& path, QString* reason,
                  LeafText leafText = LeafText::AsChildNode);
bool LoadDocumentFromBytes(pugi::xml_document& document, const QByteArray& bytes, QString* reason,
                           LeafText leafText = LeafText::AsChildNode);

/// Short values a description repeats thousands of times, kept one per slot (chosen by the key's hash)
/// so that a repeat shares the kept value instead of building its own. Most short values are seen
/// once (identifiers, addresses, numbers): a slot takes a value only when its key comes a second time
/// while it is the slot's candidate, so a value seen once neither evicts a kept one nor takes reference
/// counts. A slot compares the key it holds itself, not the value's own storage. Key{} is no key.
/// One instance per thread (thread_local); kept values must never be changed in place.
template <typename Key, typename Value, size_t Slots> class RepeatSlots
{
public:
    template <typename Make> Value Take(uint32_t hash, const Key& key, const Make& make)
    {
        Slot& slot = m_slots[hash % Slots];
        if (slot.key == key) {
            return slot.value;
        }
        if (slot.candidate != key) {
            slot.candidate = key;
            return make();
        }
        slot.key = key;
        slot.candidate = Key{};
        slot.value = make();
        return slot.value;
    }

private:
    struct Slot
    {
        Key key{};
        Key candidate{};
        Value value{};
    };
    std::array<Slot, Slots> m_slots{};
};

/// "/Device/Registers/PhysicalRegisters/Register[2]": where in the file a fault lies.
QString NodePath(const pugi::xml_node& node);

/// Element or attribute name as text.
QString NodeName(const pugi::xml_node& node);

/// The first child element of that exact name; an empty node when there is none.
inline pugi::xml_node Child(const pugi::xml_node& node, const char* name) { return node.child(name); }
inline bool HasChild(const pugi::xml_node& node, const char* name)
{
    return static_cast<bool>(node.child(name));
}
/// A name looked for among an element's children, worked out once (at compile time for a literal): its
/// bytes in words, its end included, so that a child's name is told by comparing a word or two.
class ChildName
{
public:
    /// Names of up to kLongest bytes are compared in words; longer ones in words up to there and then
    /// as text.
    static constexpr size_t kLongest = 31;

    constexpr ChildName() = default;
    constexpr explicit ChildName(const char* name)
        : m_text(name)
    {
        size_t length = 0;
        while (name[length] != '\0') {
            ++length;
        }
        m_compareRest = length > kLongest;
        m_words = std::min(length, kLongest) / 8 + 1;
        for (size_t i = 0; i < length && i / 8 < m_words; ++i) {
            m_word[i / 8] |= static_cast<uint64_t>(static_cast<unsigned char>(name[i])) << (8 * (i % 8));
        }
        // The last word is compared up to the name's end: whatever a longer name holds after it
        // differs there from the end, and a shorter name ends before.
        const size_t lastBytes = m_compareRest ? 8 : length % 8 + 1;
        m_lastMask = lastBytes == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * lastBytes)) - 1;
        m_firstMask = m_words == 1 ? m_lastMask : ~uint64_t{0};
    }

    const char* Text() const { return m_text; }
    /// Whether name (a node's name as the document holds it) equals this one.
    bool Is(const char* name) const { return IsFrom(name, WordAt(name)); }
    /// The same, for a name whose first eight bytes are known: WordAt(name).
    bool IsFrom(const char* name, uint64_t firstWord) const
    {
        return (firstWord & m_firstMask) == m_word[0] && (m_words == 1 || RestIs(name));
    }
    /// The eight bytes from at, as they lie in memory; those after the end of the text it is part of may
    /// be anything. at must hold a byte of a text or its end.
    static uint64_t WordAt(const char* at);

private:
    bool RestIs(const char* name) const;

    const char* m_text = "";
    uint64_t m_word[kLongest / 8 + 1] = {};
    uint64_t m_firstMask = 0;
    uint64_t m_lastMask = 0;
    size_t m_words = 1;
    bool m_compareRest = false;
};

/// Finds the first child of each name in one pass over the children: out[i] is the child named
/// names[i], or left as it was (an empty node, as out holds on entry). For elements whose many
/// children are all read; at most 32 names.
void CollectChildren(const pugi::xml_node& node, const ChildName* names, int count, pugi::xml_node* out);
void CollectChildren(const pugi::xml_node& node, const char* const* names, int count, pugi::xml_node* out);
/// The names of a Children call, worked out once: static constexpr auto kNames = ChildNames("A", "B").
template <typename... Names>
constexpr std::array<ChildName, sizeof...(Names)> ChildNames(const Names&... names)
{
    return {ChildName(names)...};
}
/// CollectChildren for a list of names: Children(node, ChildNames("A", "B"))[1] is the first child
/// named B, or an empty node.
template <size_t N>
std::array<pugi::xml_node, N> Children(const pugi::xml_node& node, const std::array<ChildName, N>& names)
{
    static_assert(N <= 32, "one bit a name");
    // Copied from empty nodes made once: a node is one pointer, and its constructor is no inline one.
    std::array<pugi::xml_node, N> out = XmlNodes::Detail::kEmptyNodes<N>;
    CollectChildren(node, names.data(), static_cast<int>(N), out.data());
    return out;
}
/// The same for names written in place, worked out on every call: Children(node, {"A", "B"}).
template <size_t N>
std::array<pugi::xml_node, N> Children(const pugi::xml_node& node, const char* const (&names)[N])
{
    static_assert(N <= 32, "one bit a name");
    std::array<pugi::xml_node, N> out = XmlNodes::Detail::kEmptyNodes<N>;
    CollectChildren(node, names, static_cast<int>(N), out.data());
    return out;
}

/// True when the node has any child node (element, text or CDATA), its own text held in it included.
bool HasChildNodes(const pugi::xml_node& node);
/// The node's first child node and all its child nodes, texts included, as a DOM with every text in a
/// node of its own has them: a text held in the element is first given a node of its own (the DOM is
/// the reader's own, never shared). For lists and containers, whose items are all child nodes.
pugi::xml_node FirstChild(const pugi::xml_node& node);
pugi::xml_object_range<pugi::xml_node_iterator> ChildNodes(const pugi::xml_node& node);

/// What a node holds as its own text. Nothing: no child node; OneText: a text node itself, or an
/// element whose only child is one text or CDATA (*text is set, empty when it is written so);
/// Other: elements, or more than one child node.
enum class Content { Nothing, OneText, Other };
Content ContentOf(const pugi::xml_node& node, const char** text);

/// The node's name equals the given one, letter case not regarded.
bool NameIs(const pugi::xml_node& node, const char* name);
/// The same for a name already asked of its node.
bool NameIs(const char* own, const char* name);
/// Which of the names a name already asked of its node is, letter case not regarded: the index of the
/// first equal one, -1 for none. The names as written are told by their words; other letter cases by
/// comparing letter by letter. For telling a node's kind among a few in one call.
int NameIndex(const char* own, const ChildName* names, int count);
template <size_t N> int NameIndex(const char* own, const std::array<ChildName, N>& names)
{
    return NameIndex(own, names.data(), static_cast<int>(N));
}

/// Own text: the single text or CDATA child; empty when there is none; an error when the node holds
/// element children instead.
QString OwnText(const pugi::xml_node& node);
/// The own text as the document holds it (UTF-8, alive as long as the document): null when there is
/// none, an error as for OwnText. For values converted without building a text first.
const char* OwnValue(const pugi::xml_node& node);
/// The texts of count values as OwnValue gives them, into *out[i], each equal to what OwnText gives
/// (null where the value is null), all held in one allocation. Each text holds its own count on that
/// allocation, so a change to one detaches it from the others as for any shared text. At most
/// kMaxTextsInOneBlock.
constexpr int kMaxTextsInOneBlock = 16;
void TextsInOneBlock(const char* const* values, int count, QString* const* out);

/// Whether the first length bytes of text are all ASCII; read a word at a time.
inline bool AsciiOnly(const char* text, size_t length)
{
    uint64_t high = 0;
    if (length >= sizeof(uint64_t)) {
        // The last word overlaps the one before when the length is not a multiple of eight.
        for (size_t i = 0; i < length; i += sizeof(uint64_t)) {
            uint64_t word = 0;
            std::memcpy(&word, text + std::min(i, length - sizeof(uint64_t)), sizeof word);
            high |= word;
        }
    } else {
        for (size_t i = 0; i < length; ++i) {
            high |= static_cast<unsigned char>(text[i]);
        }
    }
    return (high & 0x8080808080808080ull) == 0;
}

/// Text of the named child; empty when that child is absent or empty.
QString ReadChildText(const pugi::xml_node& node, const char* name);

/// The node's value taken directly: an empty or absent node has no value, which is an error.
QString ValueAsText(const pugi::xml_node& node);

/// Strict integer conversion: optional sign, decimal or hexadecimal written "$1F", "x1F" or "0x1F";
/// anything else, the empty text included, is an error. The result must fit 32 bits.
bool TryStrictInt(const QString& text, int32_t* value);
int32_t RequiredInt(const QString& text, const pugi::xml_node& where);
/// The named child's text as RequiredInt; an absent or empty child is an error naming the parent.
int32_t RequiredChildInt(const pugi::xml_node& parent, const char* name);
/// The required integer of a list item: an empty item or one that is not an integer is a fault.
int32_t ItemInteger(const pugi::xml_node& item);
/// Empty gives 0; any other text as RequiredInt.
int32_t OptionalInt(const QString& text, const pugi::xml_node& where);

/// Never fails: decimal, "$" or "0x" hexadecimal; otherwise the digits before the first unfitting
/// character, 0 when there are none.
int64_t LenientInt(const QString& text);
/// The conversions of a value as OwnValue gives it, read from its bytes: LenientInt (0 when null);
/// absentValue when null or empty, else RequiredInt or BoolText naming where.
int64_t LenientIntValue(const char* value);
int32_t OptionalIntValue(const char* value, const pugi::xml_node& where, int32_t absentValue);

/// Boolean text: "true" or "false" in any letter case, or a number (not 0 is true); else an error.
bool TryBoolText(const QString& text, bool* value);
bool BoolText(const QString& text, const pugi::xml_node& where);
bool OptionalBoolValue(const char* value, const pugi::xml_node& where, bool absentValue);

/// True-text: the text in lower case equals "true"; anything else is false, never an error.
bool IsTrueText(const QString& text);

/// Raises XmlReadError naming the node's place in the file.
[[noreturn]] void Fail(const pugi::xml_node& where, const QString& what);
} // namespace XmlReading
