#include "model/readers/XmlReading.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "model/readers/XmlNodes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>

namespace XmlReading {
namespace {
// Whitespace-only text between elements is dropped (pugixml's default); DOCTYPE declarations are
// skipped whole, internal subset included, and no entity beyond the XML built-ins is expanded, so
// nothing outside the file is ever reached.
constexpr unsigned int kParseOptions = pugi::parse_default;

unsigned int ParseOptions(LeafText leafText)
{
    return leafText == LeafText::InElement ? kParseOptions | pugi::parse_embed_pcdata : kParseOptions;
}

QString DescribeParseResult(const pugi::xml_parse_result& result)
{
    return QStringLiteral("not well-formed XML (%1 at byte %2)")
        .arg(QString::fromUtf8(result.description()))
        .arg(static_cast<qint64>(result.offset));
}

bool IsTextNode(const pugi::xml_node& node)
{
    const pugi::xml_node_type type = node.type();
    return type == pugi::node_pcdata || type == pugi::node_cdata;
}

// Descriptions repeat a few short texts thousands of times ("0", "true", "VALUE", option names);
// each reading thread keeps them in RepeatSlots, so a repeat shares that text's storage instead of
// allocating its own. Texts are values, so sharing them changes nothing a reader sees.
constexpr size_t kSharedTextLength = 8;
constexpr size_t kSharedTextSlots = 512;

// A short text's bytes in one word, the first in the lowest byte and zeros after the last: XML text
// holds no NUL, so equal words are equal texts and 0 is no text.
using TTextKey = uint64_t;

QString TextOf(const char* text)
{
    size_t length = 0;
    TTextKey key = 0;
    for (; length < kSharedTextLength && text[length] != '\0'; ++length) {
        key |= static_cast<TTextKey>(static_cast<unsigned char>(text[length])) << (8 * length);
    }
    if (length == 0 || (key & 0x8080808080808080ull) != 0) {
        return QString::fromUtf8(text);
    }
    if (text[length] != '\0') {
        // Longer texts are seldom repeated: an ASCII one is widened as it is, without UTF-8 decoding.
        const size_t total = length + std::strlen(text + length);
        return AsciiOnly(text + length, total - length)
                   ? QString::fromLatin1(text, static_cast<qsizetype>(total))
                   : QString::fromUtf8(text, static_cast<qsizetype>(total));
    }
    // Every byte of the key reaches the bits that choose the slot.
    const uint64_t mixed = (key ^ (key >> 29)) * 0xBF58476D1CE4E5B9ull;
    static thread_local RepeatSlots<TTextKey, QString, kSharedTextSlots> kept;
    return kept.Take(static_cast<uint32_t>(mixed >> 32), key,
                     [&] { return QString::fromLatin1(text, static_cast<qsizetype>(length)); });
}

// The conversions below read a text as a run of characters: UTF-16 units of a QString, or the UTF-8
// bytes the document holds. Digits, signs and marks are ASCII in both, and any other unit or byte
// stops a number the same way, so both give the same result for the same text.
template <typename Char> struct TChars
{
    const Char* data;
    qsizetype size;
    unsigned At(qsizetype pos) const { return static_cast<unsigned>(data[pos]); }
};

TChars<char16_t> CharsOf(const QString& text) { return {QStringView(text).utf16(), text.size()}; }
TChars<unsigned char> CharsOf(const char* text)
{
    return {reinterpret_cast<const unsigned char*>(text), static_cast<qsizetype>(std::strlen(text))};
}

int HexDigit(unsigned u)
{
    if (u >= '0' && u <= '9') {
        return static_cast<int>(u - '0');
    }
    if (u >= 'a' && u <= 'f') {
        return static_cast<int>(u - 'a' + 10);
    }
    if (u >= 'A' && u <= 'F') {
        return static_cast<int>(u - 'A' + 10);
    }
    return -1;
}

// Reads digits of the base from position pos; returns how many were taken. Wraps on overflow.
template <typename Char>
int TakeDigits(const TChars<Char>& text, qsizetype pos, int base, uint64_t* value, bool* overflow)
{
    int taken = 0;
    uint64_t result = 0;
    for (; pos < text.size; ++pos) {
        const int digit = HexDigit(text.At(pos));
        if (digit < 0 || digit >= base) {
            break;
        }
        if (result > (std::numeric_limits<uint64_t>::max() - static_cast<uint64_t>(digit)) / base) {
            *overflow = true;
        }
        result = result * base + static_cast<uint64_t>(digit);
        ++taken;
    }
    *value = result;
    return taken;
}

template <typename Char> bool StrictIntIn(const TChars<Char>& text, int32_t* value)
{
    qsizetype pos = 0;
    bool negative = false;
    if (pos < text.size && (text.At(pos) == '-' || text.At(pos) == '+')) {
        negative = text.At(pos) == '-';
        ++pos;
    }
    const bool zeroX =
        pos + 1 < text.size && text.At(pos) == '0' && (text.At(pos + 1) == 'x' || text.At(pos + 1) == 'X');
    const bool oneCharMark =
        pos < text.size && (text.At(pos) == '$' || text.At(pos) == 'x' || text.At(pos) == 'X');
    const int base = zeroX || oneCharMark ? 16 : 10;
    pos += zeroX ? 2 : (oneCharMark ? 1 : 0);
    uint64_t magnitude = 0;
    bool overflow = false;
    const int taken = TakeDigits(text, pos, base, &magnitude, &overflow);
    if (taken == 0 || pos + taken != text.size || overflow) {
        return false;
    }
    int64_t result = 0;
    if (base == 16) {
        // Hexadecimal spans the whole 32-bit pattern: $FFFFFFFF is -1.
        if (magnitude > 0xFFFFFFFFull) {
            return false;
        }
        result = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
        if (negative) {
            result = -result;
        }
    } else {
        if (magnitude > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) + (negative ? 1 : 0)) {
            return false;
        }
        result = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    }
    *value = static_cast<int32_t>(result);
    return true;
}

template <typename Char> int64_t LenientIntIn(const TChars<Char>& text)
{
    int32_t strict = 0;
    if (StrictIntIn(text, &strict)) {
        return strict;
    }
    qsizetype pos = 0;
    bool negative = false;
    if (pos < text.size && text.At(pos) == '-') {
        negative = true;
        ++pos;
    }
    int base = 10;
    if (pos < text.size && text.At(pos) == '$') {
        base = 16;
        ++pos;
    } else if (pos + 1 < text.size && text.At(pos) == '0' &&
               (text.At(pos + 1) == 'x' || text.At(pos + 1) == 'X')) {
        base = 16;
        pos += 2;
    }
    uint64_t magnitude = 0;
    bool overflow = false;
    TakeDigits(text, pos, base, &magnitude, &overflow);
    const auto result = static_cast<int64_t>(magnitude);
    return negative ? -result : result;
}

bool CheckParsed(const pugi::xml_document& document, const pugi::xml_parse_result& result, QString* reason)
{
    if (!result) {
        if (reason != nullptr) {
            *reason = DescribeParseResult(result);
        }
        return false;
    }
    if (!document.document_element()) {
        if (reason != nullptr) {
            *reason = QStringLiteral("has no root element");
        }
        return false;
    }
    return true;
}
} // namespace

XmlReadError::XmlReadError(const QString& message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

bool IsOrdinaryFileOrMissing(const QString& path)
{
    const QFileInfo info(path);
    return !info.exists() || info.isFile();
}

bool LoadDocument(pugi::xml_document& document, const QString& path, QString* reason, LeafText leafText)
{
    if (!IsOrdinaryFileOrMissing(path)) {
        if (reason != nullptr) {
            *reason = QStringLiteral("it is not an ordinary file");
        }
        return false;
    }
    // pugixml reads the file into its own buffer: no second copy of a large description.
    const pugi::xml_parse_result result =
        document.load_file(QFile::encodeName(path).constData(), ParseOptions(leafText));
    if (result.status == pugi::status_file_not_found || result.status == pugi::status_io_error) {
        if (reason != nullptr) {
            *reason = QStringLiteral("cannot be opened (%1)").arg(QString::fromUtf8(result.description()));
        }
        return false;
    }
    return CheckParsed(document, result, reason);
}

bool LoadDocumentFromBytes(pugi::xml_document& document, const QByteArray& bytes, QString* reason,
                           LeafText leafText)
{
    return CheckParsed(document,
                       document.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()),
                                            ParseOptions(leafText)),
                       reason);
}

QString NodeName(const pugi::xml_node& node) { return QString::fromUtf8(node.name()); }

QString NodePath(const pugi::xml_node& node)
{
    if (!node) {
        return QStringLiteral("(absent element)");
    }
    QStringList parts;
    for (pugi::xml_node n = node; n && n.type() != pugi::node_document; n = n.parent()) {
        if (IsTextNode(n)) {
            parts.prepend(QStringLiteral("text()"));
            continue;
        }
        int index = 1;
        int sameName = 0;
        for (pugi::xml_node s = n.parent().first_child(); s; s = s.next_sibling()) {
            if (std::strcmp(s.name(), n.name()) == 0) {
                ++sameName;
                if (s.internal_object() == n.internal_object()) {
                    index = sameName;
                }
            }
        }
        QString part = NodeName(n);
        if (n.next_sibling(n.name()) || index > 1) {
            part += QStringLiteral("[%1]").arg(index);
        }
        parts.prepend(part);
    }
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

namespace {
// Reading the eight bytes from a name may pass its end, which is harmless within one page: what lies
// after the end is never compared (ChildName masks it). A name near the end of a page is read a byte at
// a time. Left out of the address checks, which would take the bytes after the end for a fault.
#if defined(__SANITIZE_ADDRESS__)
#define ORVALIS_WHOLE_WORDS __attribute__((no_sanitize("address")))
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVALIS_WHOLE_WORDS __attribute__((no_sanitize("address")))
#endif
#endif
#ifndef ORVALIS_WHOLE_WORDS
#define ORVALIS_WHOLE_WORDS
#endif
constexpr uintptr_t kSmallestPage = 4096;

ORVALIS_WHOLE_WORDS inline uint64_t TextWord(const char* at)
{
    static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
    uint64_t word = 0;
    if ((reinterpret_cast<uintptr_t>(at) & (kSmallestPage - 1)) <= kSmallestPage - sizeof word) {
        std::memcpy(&word, at, sizeof word);
        return word;
    }
    for (size_t i = 0; i < sizeof word && at[i] != '\0'; ++i) {
        word |= static_cast<uint64_t>(static_cast<unsigned char>(at[i])) << (8 * i);
    }
    return word;
}
} // namespace

uint64_t ChildName::WordAt(const char* at) { return TextWord(at); }

bool ChildName::RestIs(const char* name) const
{
    // The words before matched this name's, which hold no end: the name goes on at least that far.
    const size_t last = m_words - 1;
    for (size_t k = 1; k < last; ++k) {
        if (TextWord(name + 8 * k) != m_word[k]) {
            return false;
        }
    }
    if ((TextWord(name + 8 * last) & m_lastMask) != m_word[last]) {
        return false;
    }
    return !m_compareRest || std::strcmp(name + 8 * m_words, m_text + 8 * m_words) == 0;
}

// Every child of a register passes here: its name compares are kept in the loop, not called.
[[gnu::flatten]] void CollectChildren(const pugi::xml_node& node, const ChildName* names, int count,
                                      pugi::xml_node* out)
{
    // Names still to be found, one bit each.
    uint32_t missing = count >= 32 ? ~0u : (1u << count) - 1u;
    // Children mostly come in the order the names are listed: the search for a child starts after
    // the name the previous one matched.
    int next = 0;
    for (pugi::xml_node child = XmlNodes::FirstChild(node); missing != 0 && XmlNodes::Exists(child);
         child = XmlNodes::NextSibling(child)) {
        const char* name = XmlNodes::Name(child);
        if (name[0] == '\0') {
            continue; // a text node
        }
        const uint64_t first = TextWord(name);
        // What follows the name in the document (the rest of the tag, a leaf's text) is read next: its
        // line is asked for while the names are compared.
        __builtin_prefetch(name + 32);
        for (int k = 0, i = next; k < count; ++k, i = i + 1 == count ? 0 : i + 1) {
            if ((missing & (1u << i)) != 0 && names[i].IsFrom(name, first)) {
                out[i] = child;
                missing &= ~(1u << i);
                next = i + 1 == count ? 0 : i + 1;
                break;
            }
        }
    }
}

void CollectChildren(const pugi::xml_node& node, const char* const* names, int count, pugi::xml_node* out)
{
    std::array<ChildName, 32> wanted;
    for (int i = 0; i < count && i < 32; ++i) {
        wanted[static_cast<size_t>(i)] = ChildName(names[i]);
    }
    CollectChildren(node, wanted.data(), count, out);
}

namespace {
// The text held in an element itself (empty when written "&#0;"), or null when there is none.
const char* TextInElement(const pugi::xml_node& node)
{
    return XmlNodes::Type(node) == pugi::node_element ? XmlNodes::HeldValue(node) : nullptr;
}
} // namespace

bool HasChildNodes(const pugi::xml_node& node)
{
    return XmlNodes::Exists(XmlNodes::FirstChild(node)) || TextInElement(node) != nullptr;
}

pugi::xml_node FirstChild(const pugi::xml_node& node)
{
    const char* own = TextInElement(node);
    if (own != nullptr) {
        // Copied into a text node of its own, placed first; then the element lets its own text go.
        pugi::xml_node element = node;
        element.prepend_child(pugi::node_pcdata).set_value(own);
        element.text().set("");
    }
    return XmlNodes::FirstChild(node);
}

pugi::xml_object_range<pugi::xml_node_iterator> ChildNodes(const pugi::xml_node& node)
{
    FirstChild(node);
    return node.children();
}

Content ContentOf(const pugi::xml_node& node, const char** text)
{
    if (!XmlNodes::Exists(node)) {
        return Content::Nothing;
    }
    const pugi::xml_node first = XmlNodes::FirstChild(node);
    const char* held = XmlNodes::HeldValue(node);
    if (!XmlNodes::Exists(first)) {
        // A text node's text, or one held in its element.
        if ((held != nullptr && (*held != '\0' || XmlNodes::Type(node) == pugi::node_element)) ||
            XmlNodes::IsText(node)) {
            *text = XmlNodes::Value(node);
            return Content::OneText;
        }
        return Content::Nothing;
    }
    if (TextInElement(node) != nullptr || (held != nullptr && *held != '\0') || !XmlNodes::IsText(first) ||
        XmlNodes::Exists(XmlNodes::NextSibling(first))) {
        return Content::Other;
    }
    *text = XmlNodes::Value(first);
    return Content::OneText;
}

namespace {
// Element names are short: compared here in place, without a call into the C library for each.
bool SameName(const char* a, const char* b)
{
    for (; *a != '\0' && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

// Equal in ASCII letter case not regarded.
bool SameFoldedName(const char* own, const char* name)
{
    for (; *own != '\0' && *name != '\0'; ++own, ++name) {
        char a = *own;
        char b = *name;
        if (a >= 'A' && a <= 'Z') {
            a = static_cast<char>(a - 'A' + 'a');
        }
        if (b >= 'A' && b <= 'Z') {
            b = static_cast<char>(b - 'A' + 'a');
        }
        if (a != b) {
            return false;
        }
    }
    return *own == '\0' && *name == '\0';
}
} // namespace

bool NameIs(const pugi::xml_node& node, const char* name) { return NameIs(XmlNodes::Name(node), name); }

bool NameIs(const char* own, const char* name) { return SameName(own, name) || SameFoldedName(own, name); }

int NameIndex(const char* own, const ChildName* names, int count)
{
    const uint64_t first = TextWord(own);
    for (int i = 0; i < count; ++i) {
        if (names[i].IsFrom(own, first)) {
            return i;
        }
    }
    for (int i = 0; i < count; ++i) {
        if (SameFoldedName(own, names[i].Text())) {
            return i;
        }
    }
    return -1;
}

const char* OwnValue(const pugi::xml_node& node)
{
    const char* text = nullptr;
    if (ContentOf(node, &text) == Content::Other) {
        Fail(node, QStringLiteral("holds elements where a single text is expected"));
    }
    return text;
}

QString OwnText(const pugi::xml_node& node)
{
    const char* value = OwnValue(node);
    return value == nullptr ? QString() : TextOf(value);
}

namespace {
// Writes each byte as one UTF-16 unit; true when they were all ASCII, so that is the text.
bool WidenAscii(const char* bytes, size_t length, char16_t* out)
{
    size_t done = 0;
    unsigned high = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time, then eight; the last eight may overlap the ones before.
    const __m128i zero = _mm_setzero_si128();
    __m128i seen = zero;
    for (; done + 16 <= length; done += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + done));
        seen = _mm_or_si128(seen, chunk);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done + 8), _mm_unpackhi_epi8(chunk, zero));
    }
    while (done < length && length >= 8) {
        const size_t from = std::min(done, length - 8);
        const __m128i chunk = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + from));
        seen = _mm_or_si128(seen, chunk);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + from), _mm_unpacklo_epi8(chunk, zero));
        done = from + 8;
    }
    high = static_cast<unsigned>(_mm_movemask_epi8(seen));
#endif
    for (; done < length; ++done) {
        const auto byte = static_cast<unsigned char>(bytes[done]);
        high |= byte & 0x80u;
        out[done] = byte;
    }
    return high == 0;
}
} // namespace

namespace {
// Makes *to the size characters from text, held in block; a text that holds no characters of its own
// yet (as a record's texts are before they are read) has nothing to let go, so the new one is made in
// its place, with no temporary to release.
void SetText(QString* to, QTypedArrayData<char16_t>* block, char16_t* text, qsizetype size)
{
    if (to->data_ptr().d_ptr() == nullptr) {
        new (&to->data_ptr()) QString::DataPointer(block, text, size);
    } else {
        *to = QString(QString::DataPointer(block, text, size));
    }
}
} // namespace

void TextsInOneBlock(const char* const* values, int count, QString* const* out)
{
    Q_ASSERT(count <= kMaxTextsInOneBlock);
    // A text of n UTF-8 bytes takes at most n UTF-16 units; each is followed by its terminator.
    std::array<size_t, kMaxTextsInOneBlock> lengths{};
    qsizetype units = 0;
    int held = 0;
    for (int i = 0; i < count; ++i) {
        const char* value = values[i];
        if (value == nullptr) {
            // Mostly null already: then there is nothing to do.
            if (out[i]->data_ptr().d_ptr() != nullptr || !out[i]->isNull()) {
                *out[i] = QString();
            }
            continue;
        }
        if (*value == '\0') {
            *out[i] = TextOf(value);
            continue;
        }
        lengths[i] = std::strlen(value);
        units += static_cast<qsizetype>(lengths[i]) + 1;
        ++held;
    }
    if (held == 0) {
        return;
    }
    auto [block, begin] = QTypedArrayData<char16_t>::allocate(units);
    Q_CHECK_PTR(block);
    // Not yet seen by anyone: the count of every text is set at once.
    block->ref_.storeRelaxed(held);
    char16_t* at = begin;
    for (int i = 0; i < count; ++i) {
        const char* value = values[i];
        if (value == nullptr || *value == '\0') {
            continue;
        }
        const size_t length = lengths[i];
        char16_t* const text = at;
        if (WidenAscii(value, length, text)) {
            at += length;
        } else {
            // Decoded as every other text is, so faulty bytes read alike; never longer than the bytes.
            const QString decoded = QString::fromUtf8(value, static_cast<qsizetype>(length));
            at = std::copy(decoded.utf16(), decoded.utf16() + decoded.size(), at);
        }
        *at++ = u'\0';
        SetText(out[i], block, text, at - 1 - text);
    }
}

QString ReadChildText(const pugi::xml_node& node, const char* name) { return OwnText(node.child(name)); }

QString ValueAsText(const pugi::xml_node& node)
{
    QString text = OwnText(node);
    if (text.isEmpty()) {
        Fail(node, QStringLiteral("is absent or empty where a value is required"));
    }
    return text;
}

bool TryStrictInt(const QString& text, int32_t* value) { return StrictIntIn(CharsOf(text), value); }

int32_t RequiredInt(const QString& text, const pugi::xml_node& where)
{
    int32_t value = 0;
    if (!TryStrictInt(text, &value)) {
        Fail(where, QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
    return value;
}

int32_t RequiredChildInt(const pugi::xml_node& parent, const char* name)
{
    const QString text = ReadChildText(parent, name);
    if (text.isEmpty()) {
        Fail(parent, QStringLiteral("lacks the required value %1").arg(QLatin1String(name)));
    }
    return RequiredInt(text, parent.child(name));
}

int32_t ItemInteger(const pugi::xml_node& item) { return RequiredInt(ValueAsText(item), item); }

int32_t OptionalInt(const QString& text, const pugi::xml_node& where)
{
    return text.isEmpty() ? 0 : RequiredInt(text, where);
}

int64_t LenientInt(const QString& text) { return LenientIntIn(CharsOf(text)); }

int64_t LenientIntValue(const char* value) { return value == nullptr ? 0 : LenientIntIn(CharsOf(value)); }

int32_t OptionalIntValue(const char* value, const pugi::xml_node& where, int32_t absentValue)
{
    if (value == nullptr || *value == '\0') {
        return absentValue;
    }
    int32_t number = 0;
    return StrictIntIn(CharsOf(value), &number) ? number : RequiredInt(TextOf(value), where);
}

bool TryBoolText(const QString& text, bool* value)
{
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        *value = true;
        return true;
    }
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        *value = false;
        return true;
    }
    int32_t number = 0;
    if (TryStrictInt(text, &number)) {
        *value = number != 0;
        return true;
    }
    bool ok = false;
    const double real = text.toDouble(&ok);
    if (ok) {
        *value = real != 0.0;
        return true;
    }
    return false;
}

bool BoolText(const QString& text, const pugi::xml_node& where)
{
    bool value = false;
    if (!TryBoolText(text, &value)) {
        Fail(where, QStringLiteral("'%1' is not a valid boolean value").arg(text));
    }
    return value;
}

namespace {
// The text equals the lower-case ASCII word, ASCII letter case not regarded.
bool IsAsciiWord(const char* text, const char* lowerWord)
{
    for (; *lowerWord != '\0'; ++text, ++lowerWord) {
        const char c = *text >= 'A' && *text <= 'Z' ? static_cast<char>(*text - 'A' + 'a') : *text;
        if (c != *lowerWord) {
            return false;
        }
    }
    return *text == '\0';
}
} // namespace

bool OptionalBoolValue(const char* value, const pugi::xml_node& where, bool absentValue)
{
    if (value == nullptr || *value == '\0') {
        return absentValue;
    }
    if (IsAsciiWord(value, "true")) {
        return true;
    }
    if (IsAsciiWord(value, "false")) {
        return false;
    }
    int32_t number = 0;
    if (StrictIntIn(CharsOf(value), &number)) {
        return number != 0;
    }
    // What is left (a real number, a text beyond ASCII, a fault) reads as the text does.
    return BoolText(TextOf(value), where);
}

bool IsTrueText(const QString& text) { return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }

void Fail(const pugi::xml_node& where, const QString& what)
{
    throw XmlReadError(NodePath(where) + QLatin1Char(' ') + what);
}
} // namespace XmlReading
