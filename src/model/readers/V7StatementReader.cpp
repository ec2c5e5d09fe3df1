#include "model/readers/V7StatementReader.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <QtCore/QHashFunctions>
#include <QtCore/QVarLengthArray>

#include "model/Register.h"
#include "model/readers/StatementNesting.h"
#include "model/readers/V7ReadingContext.h"
#include "model/readers/XmlNodes.h"
#include "model/readers/XmlReading.h"

using XmlNodes::Exists;
using XmlReading::Child;
using XmlReading::HasChild;
using XmlReading::HasChildNodes;
using XmlReading::NameIs;
using XmlReading::ReadChildText;

namespace DeviceDescriptionV7Parser {
namespace {
const QString kTrueText = QStringLiteral("true");
const QString kFalseText = QStringLiteral("false");
const QString kSourceType = QStringLiteral("int");

// The parts a register takes when its description states none: thousands of registers hold the same
// ones, so each reading thread builds them once and every register shares them. Nothing changes a
// statement or a representation of a built model in place (parts are replaced whole), so sharing
// them is safe. One set per thread keeps the threads off each other's reference counts.
struct TSharedDefaults
{
    std::shared_ptr<Statement> empty = std::make_shared<Statement>();
    std::shared_ptr<Statement> trueExpression = std::make_shared<Expression>(kTrueText);
    std::shared_ptr<Statement> falseExpression = std::make_shared<Expression>(kFalseText);
    std::shared_ptr<ComplexRepresentation> complex = std::make_shared<ComplexRepresentation>();
    std::shared_ptr<StringRepresentation> string = std::make_shared<StringRepresentation>();
    // What a SWITCH case without options carries; nothing reads a case's options back.
    std::shared_ptr<Enumeration> noOptions = std::make_shared<Enumeration>();
    ValueTransformation transformation{empty, empty};
    Constraints constraints{trueExpression, trueExpression, falseExpression, trueExpression, trueExpression};
    VisualFormatting formatting{TypeConversion(), transformation, complex, string, AffixAppend()};
    SpecialDependency dependency;
    SharedList<ClearCachedRegisterValues> clearsNothing = MakeSharedList<ClearCachedRegisterValues>();
};

const TSharedDefaults& Defaults()
{
    static thread_local const TSharedDefaults defaults;
    return defaults;
}
} // namespace

std::shared_ptr<Statement> NewExpression(const QString& text)
{
    if (text == kTrueText) {
        return Defaults().trueExpression;
    }
    if (text == kFalseText) {
        return Defaults().falseExpression;
    }
    return std::make_shared<Expression>(text);
}

namespace {
pugi::xml_node FirstChildOrFail(const pugi::xml_node& node, const char* what)
{
    const pugi::xml_node first = XmlReading::FirstChild(node);
    if (!Exists(first)) {
        XmlReading::Fail(node,
                         QStringLiteral("has no content where %1 is expected").arg(QLatin1String(what)));
    }
    return first;
}

// The first Value and Representation child of an option item: what it is read from.
std::array<pugi::xml_node, 2> OptionParts(const pugi::xml_node& item)
{
    // Copied from empty nodes made once: the node's own constructor is a call into the library.
    std::array<pugi::xml_node, 2> parts = XmlNodes::Detail::kEmptyNodes<2>;
    bool value = false;
    bool representation = false;
    for (pugi::xml_node child = XmlNodes::FirstChild(item); !(value && representation) && Exists(child);
         child = XmlNodes::NextSibling(child)) {
        // Told by the first letter first: each child is compared with one name at most.
        const char* name = XmlNodes::Name(child);
        if (!value && name[0] == 'V' && std::strcmp(name, "Value") == 0) {
            parts[0] = child;
            value = true;
        } else if (!representation && name[0] == 'R' && std::strcmp(name, "Representation") == 0) {
            parts[1] = child;
            representation = true;
        }
    }
    return parts;
}

SharedList<Association> ReadAssociations(const pugi::xml_node& node)
{
    auto associations = MakeSharedList<Association>();
    qsizetype count = 0;
    for (pugi::xml_node item = XmlReading::FirstChild(node); Exists(item);
         item = XmlNodes::NextSibling(item)) {
        ++count;
    }
    associations->reserve(count);
    int position = 0;
    for (const pugi::xml_node item : XmlReading::ChildNodes(node)) {
        const auto [valueNode, representation] = OptionParts(item);
        const QString value = valueNode ? XmlReading::OwnText(valueNode) : QString::number(position);
        associations->append(std::make_shared<Association>(value, XmlReading::OwnText(representation)));
        ++position;
    }
    return associations;
}

// Parts of a description as bytes, for finding what was read before: each part as 1 when absent, 3 when
// its element is empty, or 2, the text and its closing NUL, between marks of the caller's choosing. A
// text holds no NUL, so equal keys hold equal parts in the same places.
class TNodeKey
{
public:
    void Clear() { m_length = 0; }

    /// An enumeration's options, item after item, each as its Value and its Representation. False when
    /// a part holds anything but one text (reading it reports the fault) or the options run long.
    bool BuildOptions(const pugi::xml_node& node)
    {
        Clear();
        for (pugi::xml_node item = XmlReading::FirstChild(node); Exists(item);
             item = XmlNodes::NextSibling(item)) {
            for (const pugi::xml_node& part : OptionParts(item)) {
                if (!AddPart(part)) {
                    return false;
                }
            }
        }
        return true;
    }

    /// FNV-1a over the key's words, the last one padded with zeros.
    uint32_t Hash()
    {
        const uint64_t zero = 0;
        std::memcpy(m_bytes.data() + m_length, &zero, sizeof zero);
        uint64_t hash = 14695981039346656037ull;
        for (size_t at = 0; at < m_length; at += sizeof(uint64_t)) {
            uint64_t word = 0;
            std::memcpy(&word, m_bytes.data() + at, sizeof word);
            hash = (hash ^ word) * 1099511628211ull;
        }
        return static_cast<uint32_t>(hash ^ (hash >> 32));
    }

    std::string_view Bytes() const { return {m_bytes.data(), m_length}; }

    /// False when the part holds anything but one text, or the key would run long.
    bool AddPart(const pugi::xml_node& part)
    {
        if (!Exists(part)) {
            return AddMark('\1');
        }
        // Mostly a leaf element holding its text itself, told without a call.
        const char* value = XmlNodes::HeldTextOfLeaf(part);
        if (value == nullptr) {
            const XmlReading::Content content = XmlReading::ContentOf(part, &value);
            if (content == XmlReading::Content::Nothing) {
                return AddMark('\3');
            }
            if (content != XmlReading::Content::OneText) {
                return false;
            }
        }
        const size_t length = std::strlen(value);
        if (m_length + length + 2 > kLongest) {
            return false;
        }
        m_bytes[m_length] = '\2';
        std::memcpy(m_bytes.data() + m_length + 1, value, length + 1);
        m_length += length + 2;
        return true;
    }

    bool AddMark(char mark)
    {
        if (m_length >= kLongest) {
            return false;
        }
        m_bytes[m_length++] = mark;
        return true;
    }

private:
    static constexpr size_t kLongest = 4096;

    // Room for the zeros that pad the last word.
    std::array<char, kLongest + sizeof(uint64_t)> m_bytes;
    size_t m_length = 0;
};

// The last object made for each of a few slots, kept with the bytes it was read from: each reading
// thread hands it to every node that states the same bytes. Nothing changes a kept object once read.
template <typename T, size_t Slots> class TKeptByBytes
{
public:
    /// The kept object for the key's bytes, else the one make() gives, then kept in their slot. make()
    /// may build keys of its own (a switch inside a switch): the key is taken before it runs.
    template <typename Make> std::shared_ptr<T> Take(TNodeKey& key, const Make& make)
    {
        const uint32_t hash = key.Hash();
        TSlot& slot = m_slots[hash % Slots];
        if (slot.made && slot.hash == hash && slot.key == key.Bytes()) {
            return slot.made;
        }
        std::string bytes(key.Bytes());
        std::shared_ptr<T> made = make();
        slot.made = made;
        slot.key = std::move(bytes);
        slot.hash = hash;
        return made;
    }

private:
    struct TSlot
    {
        uint32_t hash = 0;
        std::string key;
        std::shared_ptr<T> made;
    };
    std::array<TSlot, Slots> m_slots{};
};

// Descriptions repeat their option lists (on/off, units, baud rates), often twice in one register as
// its complex and its string representation: each reading thread keeps the last enumeration of each
// slot and hands it to every register that states the same options. Nothing changes an enumeration or
// its options once read, so the registers share it as block copies already do.
std::shared_ptr<Enumeration> SharedEnumeration(const pugi::xml_node& node)
{
    static thread_local TNodeKey key;
    static thread_local TKeptByBytes<Enumeration, 64> kept;
    if (!key.BuildOptions(node)) {
        return std::make_shared<Enumeration>(ReadAssociations(node));
    }
    return kept.Take(key, [&node] { return std::make_shared<Enumeration>(ReadAssociations(node)); });
}

// Which registers' cached values a write makes stale. Descriptions written before this was read
// still load: a malformed interval clears nothing instead of refusing the file.
// Few rules clear anything: kept out of line, so the rule reader stays small.
[[gnu::noinline]] std::shared_ptr<ClearCachedRegisterValues>
ReadClearCachedRegisterValues(V7ReadingContext& ctx, const pugi::xml_node& node)
{
    const pugi::xml_node first = XmlReading::FirstChild(node);
    if (NameIs(first, "RegistersList")) {
        auto registers = MakeSharedStringList();
        for (const pugi::xml_node item : XmlReading::ChildNodes(first)) {
            const QString id = XmlReading::OwnText(item);
            if (id.isEmpty()) {
                ctx.Warn(XmlReading::NodePath(item) + QStringLiteral(" is empty and clears no register"));
                continue;
            }
            registers->append(id);
        }
        return std::make_shared<RegistersList>(registers);
    }
    if (NameIs(first, "AddressInterval")) {
        int32_t firstAddress = 0;
        int32_t lastAddress = 0;
        if (XmlReading::TryStrictInt(ReadChildText(Child(first, "FirstAddress"), "Address"), &firstAddress) &&
            XmlReading::TryStrictInt(ReadChildText(Child(first, "LastAddress"), "Address"), &lastAddress)) {
            return std::make_shared<AddressInterval>(firstAddress, lastAddress);
        }
        ctx.Warn(XmlReading::NodePath(first) + QStringLiteral(" has an address that is not an integer"));
    }
    return std::make_shared<ClearCachedRegisterValues>();
}

std::shared_ptr<Statement> ReadStatementLevel(const V7ReadingContext& ctx, const pugi::xml_node& container)
{
    const pugi::xml_node first = XmlReading::FirstChild(container);
    if (XmlNodes::Type(first) != pugi::node_element) {
        return Defaults().empty;
    }
    // The name is asked once and told apart in one call.
    static constexpr auto kKinds = XmlReading::ChildNames("Expression", "Conditional", "ExternalDependency");
    switch (XmlReading::NameIndex(XmlNodes::Name(first), kKinds)) {
    case 0:
        return ReadExpression(ctx, first);
    case 1:
        return ReadConditional(ctx, first);
    case 2: {
        const pugi::xml_node inner = FirstChildOrFail(first, "a type dependency");
        if (NameIs(inner, "TypeDependency")) {
            return ReadExpression(ctx, inner);
        }
        break;
    }
    default:
        break;
    }
    return Defaults().empty;
}
} // namespace

std::shared_ptr<Statement> ReadStatement(const V7ReadingContext& ctx, const pugi::xml_node& container)
{
    return StatementNesting::Nested(
        ctx.StatementDepth, [&] { return ReadStatementLevel(ctx, container); },
        [&] { return XmlReading::NodePath(container); });
}

namespace {
// Short expressions ("true", "0", "VALUE/10", "HR_MODE=0") recur thousands of times in a description:
// each reading thread keeps them in RepeatSlots, so the many seen once ("HR_P12=1", "112") leave the
// shared ones in place. A built model never changes a statement in place, so sharing one changes
// nothing a reader sees.
constexpr size_t kSharedExpressionLength = 16;
// The characters of a short expression in four words, zeros after the last, and their hash: an
// expression holds no NUL, so equal words are equal texts and zero words are none.
class TExpressionKey
{
public:
    void Add(size_t position, char16_t c)
    {
        m_hash = (m_hash ^ c) * 16777619u;
        m_key[position / 4] |= static_cast<uint64_t>(c) << (16 * (position % 4));
    }
    template <typename Make> std::shared_ptr<Expression> Take(const Make& make) const
    {
        static thread_local XmlReading::RepeatSlots<TWords, std::shared_ptr<Expression>, 256> recent;
        return recent.Take(m_hash, m_key, make);
    }

private:
    using TWords = std::array<uint64_t, kSharedExpressionLength / 4>;
    uint32_t m_hash = 2166136261u;
    TWords m_key{};
};

std::shared_ptr<Expression> SharedExpression(QString text)
{
    if (static_cast<size_t>(text.size()) > kSharedExpressionLength || text.isEmpty()) {
        return std::make_shared<Expression>(std::move(text));
    }
    TExpressionKey key;
    for (qsizetype i = 0; i < text.size(); ++i) {
        key.Add(static_cast<size_t>(i), text.at(i).unicode());
    }
    return key.Take([&] { return std::make_shared<Expression>(text); });
}

// A short text's bytes (at most 16) in two words, zeros after the last, for finding it among kept ones:
// a text holds no NUL, so equal words are equal texts. Returns a hash that every byte reaches.
using TShortTextKey = std::array<uint64_t, 2>;
constexpr size_t kShortTextKeyBytes = sizeof(TShortTextKey);
uint32_t ShortTextKey(const char* text, size_t length, TShortTextKey* key)
{
    *key = {};
    std::memcpy(key->data(), text, length);
    const uint64_t mixed =
        ((*key)[0] ^ ((*key)[0] >> 29) ^ ((*key)[1] * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
    return static_cast<uint32_t>(mixed >> 32);
}

// The expression of a node that holds one plain text, read from the document's bytes: a repeated short
// one is found without building its text first. Null when the node holds anything else, or a text the
// block expansion may rename; ReadExpression then takes the general way, which also names the faults.
std::shared_ptr<Expression> PlainTextExpression(const V7ReadingContext& ctx, const pugi::xml_node& node)
{
    if (ctx.Block.Active || XmlNodes::Type(node) != pugi::node_element) {
        return nullptr;
    }
    const char* text = XmlNodes::HeldTextOfLeaf(node);
    if (text == nullptr && XmlReading::ContentOf(node, &text) != XmlReading::Content::OneText) {
        return nullptr;
    }
    if (text[0] == '\0') {
        return nullptr;
    }
    const size_t length = std::strlen(text);
    const bool ascii = XmlReading::AsciiOnly(text, length);
    // ASCII is widened as it is; anything else is decoded.
    auto make = [&] {
        const auto size = static_cast<qsizetype>(length);
        return std::make_shared<Expression>(ascii ? QString::fromLatin1(text, size)
                                                  : QString::fromUtf8(text, size));
    };
    if (!ascii || length > kSharedExpressionLength) {
        return make();
    }
    static_assert(kSharedExpressionLength <= kShortTextKeyBytes);
    TShortTextKey key;
    const uint32_t hash = ShortTextKey(text, length, &key);
    static thread_local XmlReading::RepeatSlots<TShortTextKey, std::shared_ptr<Expression>, 256> recent;
    return recent.Take(hash, key, make);
}
} // namespace

std::shared_ptr<Expression> ReadExpression(const V7ReadingContext& ctx, const pugi::xml_node& node)
{
    if (auto expression = PlainTextExpression(ctx, node)) {
        return expression;
    }
    return SharedExpression(ctx.ExpandBlockName(XmlReading::ValueAsText(node)));
}

std::shared_ptr<Statement> ReadConditional(const V7ReadingContext& ctx, const pugi::xml_node& node)
{
    const pugi::xml_node first = FirstChildOrFail(node, "If or Switch");
    if (XmlNodes::Type(first) == pugi::node_element) {
        static constexpr auto kForms = XmlReading::ChildNames("If", "Switch");
        switch (XmlReading::NameIndex(XmlNodes::Name(first), kForms)) {
        case 0:
            return ReadIfConditional(ctx, first);
        case 1:
            return ReadSwitchConditional(ctx, first);
        default:
            break;
        }
    }
    return std::make_shared<Conditional>();
}

std::shared_ptr<IfConditional> ReadIfConditional(const V7ReadingContext& ctx, const pugi::xml_node& node)
{
    static constexpr auto kConditionNames = XmlReading::ChildNames("Condition", "Then", "Else");
    const auto [conditionNode, thenNode, elseNode] = XmlReading::Children(node, kConditionNames);
    const pugi::xml_node condition = FirstChildOrFail(conditionNode, "a condition");
    // The condition text goes through the block expansion a second time, as descriptions expect.
    Expression conditionExpression(
        ctx.ExpandBlockName(ctx.ExpandBlockName(XmlReading::ValueAsText(condition))));
    auto thenStatement = ReadStatement(ctx, thenNode);
    return std::make_shared<IfConditional>(std::move(conditionExpression), std::move(thenStatement),
                                           ReadStatement(ctx, elseNode));
}

namespace {
// One case as read, before its object is made. A case without options holds none here and gets the
// thread's shared empty list when it is made.
struct TCaseParts
{
    QString value;
    std::shared_ptr<Statement> statement;
    std::shared_ptr<Enumeration> enumeration;
};

TCaseParts ReadCaseParts(const V7ReadingContext& ctx, const pugi::xml_node& node, int position);

std::shared_ptr<Case> MakeCase(TCaseParts& parts)
{
    if (!parts.enumeration) {
        parts.enumeration = Defaults().noOptions;
    }
    return std::make_shared<Case>(std::move(parts.value), std::move(parts.statement),
                                  std::move(parts.enumeration));
}

// A switch made for the thread's table, with what it was made of: the texts and the addresses of the
// statements it owns, so an equal address is the same object and comparing them copies nothing.
struct TKeptSwitch
{
    std::shared_ptr<SwitchConditional> made;
    QString selector;
    const Statement* defaultStatement = nullptr;
    QVarLengthArray<std::pair<QString, const Statement*>, 8> cases;

    bool Holds(const QString& otherSelector, const Statement* otherDefault,
               const QVarLengthArray<TCaseParts, 8>& otherCases) const
    {
        if (!made || defaultStatement != otherDefault || cases.size() != otherCases.size() ||
            selector != otherSelector) {
            return false;
        }
        for (qsizetype i = 0; i < cases.size(); ++i) {
            if (cases[i].second != otherCases[i].statement.get() || cases[i].first != otherCases[i].value) {
                return false;
            }
        }
        return true;
    }
};
} // namespace

namespace {
std::shared_ptr<SwitchConditional> ReadSwitchParts(const V7ReadingContext& ctx, const pugi::xml_node& node)
{
    static constexpr auto kSwitchNames = XmlReading::ChildNames("Selector", "Cases", "DefaultCase");
    const auto [selectorNode, casesNode, defaultNode] = XmlReading::Children(node, kSwitchNames);
    QString selector = ctx.ExpandSelectorName(XmlReading::ValueAsText(selectorNode));
    QVarLengthArray<TCaseParts, 8> parts;
    // A case's options are out of sight once it is made: only switches whose cases carry none are shared.
    bool shareable = true;
    int position = 0;
    for (pugi::xml_node item = XmlReading::FirstChild(casesNode); Exists(item);
         item = XmlNodes::NextSibling(item)) {
        parts.append(ReadCaseParts(ctx, item, position));
        shareable = shareable && !parts.back().enumeration;
        ++position;
    }
    auto defaultStatement = ReadStatement(ctx, Child(defaultNode, "Statement"));
    auto make = [&] {
        auto cases = MakeSharedList<Case>();
        cases->reserve(parts.size());
        for (TCaseParts& part : parts) {
            cases->append(MakeCase(part));
        }
        return std::make_shared<SwitchConditional>(Expression(selector), std::move(defaultStatement),
                                                   std::move(cases));
    };
    if (!shareable) {
        return make();
    }
    // Registers of one kind often show or allow themselves by the same switch: each reading thread keeps
    // the last switch of each slot, chosen by its selector and default, and hands it to the registers
    // whose switch holds the very same parts. A built model never changes a statement in place.
    constexpr size_t kSlots = 64;
    static thread_local std::array<TKeptSwitch, kSlots> kept;
    const size_t hash = qHash(selector) ^ (reinterpret_cast<uintptr_t>(defaultStatement.get()) >> 4) ^
                        static_cast<size_t>(parts.size());
    TKeptSwitch& slot = kept[hash % kSlots];
    if (slot.Holds(selector, defaultStatement.get(), parts)) {
        return slot.made;
    }
    slot.cases.clear();
    for (const TCaseParts& part : parts) {
        slot.cases.append({part.value, part.statement.get()});
    }
    slot.defaultStatement = defaultStatement.get();
    slot.made = make();
    slot.selector = std::move(selector);
    return slot.made;
}

// A statement's place in a switch key: absent, empty, or one expression of plain text, which is all
// that is read from it. False for anything else.
bool AddStatementToKey(TNodeKey& key, const pugi::xml_node& container)
{
    if (!Exists(container)) {
        return key.AddMark('\1');
    }
    const pugi::xml_node first = XmlReading::FirstChild(container);
    if (!Exists(first)) {
        return key.AddMark('\3');
    }
    return XmlNodes::Type(first) == pugi::node_element &&
           std::strcmp(XmlNodes::Name(first), "Expression") == 0 && XmlReading::HasChildNodes(first) &&
           key.AddPart(first);
}

// A switch as bytes: its selector, then each case's value and statement, then its default. False for a
// switch that holds anything else (options, nested conditionals, faults): it is read part by part.
bool BuildSwitchKey(TNodeKey& key, const pugi::xml_node& node)
{
    key.Clear();
    static constexpr auto kSwitchNames = XmlReading::ChildNames("Selector", "Cases", "DefaultCase");
    const auto [selectorNode, casesNode, defaultNode] = XmlReading::Children(node, kSwitchNames);
    if (!selectorNode || !XmlReading::HasChildNodes(selectorNode) || !key.AddPart(selectorNode)) {
        return false;
    }
    for (pugi::xml_node item = XmlReading::FirstChild(casesNode); Exists(item);
         item = XmlNodes::NextSibling(item)) {
        static constexpr auto kCaseNames = XmlReading::ChildNames("Value", "Statement", "Enumeration");
        const auto [valueNode, statementNode, enumeration] = XmlReading::Children(item, kCaseNames);
        if (enumeration || (valueNode && !XmlReading::HasChildNodes(valueNode)) || !key.AddMark('C') ||
            !key.AddPart(valueNode) || !AddStatementToKey(key, statementNode)) {
            return false;
        }
    }
    return key.AddMark('D') && AddStatementToKey(key, Child(defaultNode, "Statement"));
}
} // namespace

std::shared_ptr<SwitchConditional> ReadSwitchConditional(const V7ReadingContext& ctx,
                                                         const pugi::xml_node& node)
{
    // Outside block arrays a switch reads as its bytes say, so registers of one kind that state the same
    // switch get the one made the first time, found before any of its parts is read. The depth limit is
    // checked as reading its statements would.
    if (ctx.Block.Active || ctx.ExternalModuleMode || ctx.StatementDepth >= StatementNesting::kMaxDepth) {
        return ReadSwitchParts(ctx, node);
    }
    static thread_local TNodeKey key;
    static thread_local TKeptByBytes<SwitchConditional, 64> kept;
    if (!BuildSwitchKey(key, node)) {
        return ReadSwitchParts(ctx, node);
    }
    return kept.Take(key, [&ctx, &node] { return ReadSwitchParts(ctx, node); });
}

namespace {
// A case without Value is numbered by its place: the first few numbers are fixed texts that copies
// share without counting references.
QString PositionText(int position)
{
    static const std::array<QString, 10> kDigits = {
        QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
        QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
        QStringLiteral("8"), QStringLiteral("9")};
    return position >= 0 && position < static_cast<int>(kDigits.size())
               ? kDigits[static_cast<size_t>(position)]
               : QString::number(position);
}

TCaseParts ReadCaseParts(const V7ReadingContext& ctx, const pugi::xml_node& node, int position)
{
    static constexpr auto kCaseNames = XmlReading::ChildNames("Value", "Statement", "Enumeration");
    const auto [valueNode, statementNode, enumeration] = XmlReading::Children(node, kCaseNames);
    TCaseParts parts;
    parts.value = Exists(valueNode) ? XmlReading::ValueAsText(valueNode) : PositionText(position);
    parts.statement = ReadStatement(ctx, statementNode);
    if (Exists(enumeration)) {
        parts.enumeration = ReadEnumeration(enumeration);
    }
    return parts;
}
} // namespace

std::shared_ptr<Case> ReadCase(const V7ReadingContext& ctx, const pugi::xml_node& node, int position)
{
    TCaseParts parts = ReadCaseParts(ctx, node, position);
    return MakeCase(parts);
}

SharedList<Statement> ReadSetValueList(const V7ReadingContext& ctx, const pugi::xml_node& node)
{
    // Sized once: growing the list item by item runs its reallocation code for nearly every rule.
    qsizetype count = 0;
    for (pugi::xml_node item = XmlReading::FirstChild(node); Exists(item);
         item = XmlNodes::NextSibling(item)) {
        ++count;
    }
    auto list = MakeSharedList<Statement>();
    list->reserve(count);
    for (pugi::xml_node item = XmlReading::FirstChild(node); Exists(item);
         item = XmlNodes::NextSibling(item)) {
        list->append(ReadStatement(ctx, item));
    }
    return list;
}

VisualFormatting DefaultReaderFormatting() { return Defaults().formatting; }

SpecialDependency DefaultReaderDependency() { return Defaults().dependency; }

Constraints DefaultReaderConstraints() { return Defaults().constraints; }

const std::shared_ptr<Statement>& DefaultReaderSigned() { return Defaults().trueExpression; }

namespace {
// What a register inherits from its base: templates and variants only, kept out of the hot readers.
[[gnu::noinline]] Constraints InheritedConstraints(const V7ReadingContext& ctx, const QString& baseRegister)
{
    return ctx.FindReaderRegister(baseRegister).GetConstraints();
}

[[gnu::noinline]] VisualFormatting InheritedFormatting(const V7ReadingContext& ctx,
                                                       const QString& baseRegister)
{
    return ctx.FindReaderRegister(baseRegister).GetVisualFormatting();
}
} // namespace

Constraints ReadConstraints(const V7ReadingContext& ctx, const pugi::xml_node& node,
                            const QString& baseRegister)
{
    // Plain names rather than a structured binding: the lambdas below take them, which older
    // compilers refuse for bindings.
    static constexpr auto kConstraintNames = XmlReading::ChildNames("Access", "Range");
    const auto parts = XmlReading::Children(node, kConstraintNames);
    const pugi::xml_node accessNode = parts[0];
    const pugi::xml_node rangeNode = parts[1];
    auto accessPart = [&]() {
        if (Exists(accessNode)) {
            return ReadAccess(ctx, accessNode);
        }
        if (baseRegister.isEmpty()) {
            return Defaults().constraints.GetAccess();
        }
        return InheritedConstraints(ctx, baseRegister).GetAccess();
    };
    auto rangePart = [&]() {
        if (Exists(rangeNode)) {
            return ReadRange(ctx, rangeNode);
        }
        if (baseRegister.isEmpty()) {
            return Defaults().constraints.GetRange();
        }
        return InheritedConstraints(ctx, baseRegister).GetRange();
    };
    Access access = accessPart();
    return Constraints(std::move(access), rangePart());
}

Access ReadAccess(const V7ReadingContext& ctx, const pugi::xml_node& node)
{
    static constexpr auto kAccessNames = XmlReading::ChildNames("Writable", "Displayable", "Dynamic");
    const auto element = XmlReading::Children(node, kAccessNames);
    const TSharedDefaults& defaults = Defaults();
    auto part = [&](size_t which, const std::shared_ptr<Statement>& absent) {
        return Exists(element[which]) ? ReadStatement(ctx, element[which]) : absent;
    };
    auto writable = part(0, defaults.trueExpression);
    auto displayable = part(1, defaults.trueExpression);
    auto dynamic = part(2, defaults.falseExpression);
    return Access(std::move(writable), std::move(displayable), std::move(dynamic));
}

Range ReadRange(const V7ReadingContext& ctx, const pugi::xml_node& node)
{
    if (!HasChildNodes(node)) {
        return Range();
    }
    static constexpr auto kLimitNames = XmlReading::ChildNames("LowerLimit", "UpperLimit");
    const auto [lowerNode, upperNode] = XmlReading::Children(node, kLimitNames);
    auto lower = ReadStatement(ctx, lowerNode);
    auto upper = ReadStatement(ctx, upperNode);
    return Range(std::move(lower), std::move(upper));
}

SpecialDependency ReadSpecialDependency(V7ReadingContext& ctx, const pugi::xml_node& node)
{
    return ReadSpecialDependency(ctx, node, nullptr);
}

SpecialDependency ReadSpecialDependency(V7ReadingContext& ctx, const pugi::xml_node& node,
                                        const CRegister** lookedUpBase)
{
    if (!HasChildNodes(node)) {
        return SpecialDependency();
    }
    static constexpr auto kDependencyNames =
        XmlReading::ChildNames("BaseRegister", "AfterWriteRules", "BeforeWriteRules");
    const auto [baseNode, afterNode, beforeNode] = XmlReading::Children(node, kDependencyNames);
    QString base;
    if (Exists(baseNode)) {
        base = ctx.ExpandBlockName(ReadChildText(baseNode, "UniqueIdentifier"));
    }
    // A rule the register does not state it takes from its base: looked up once for both.
    const CRegister* baseRegister = nullptr;
    if (!base.isEmpty() && (!Exists(afterNode) || !Exists(beforeNode))) {
        baseRegister = &ctx.FindReaderRegister(base);
        if (lookedUpBase != nullptr) {
            *lookedUpBase = baseRegister;
        }
    }
    std::shared_ptr<AfterWriteRule> afterWrite;
    if (Exists(afterNode)) {
        afterWrite = ReadAfterWriteRules(ctx, afterNode);
    } else if (baseRegister != nullptr) {
        afterWrite = baseRegister->GetSpecialDependency().GetAfterWriteRule();
    } else {
        afterWrite = Defaults().dependency.GetAfterWriteRule();
    }
    std::shared_ptr<BeforeWriteRule> beforeWrite;
    if (Exists(beforeNode)) {
        beforeWrite = ReadBeforeWriteRules(beforeNode);
    } else if (baseRegister != nullptr) {
        beforeWrite = baseRegister->GetSpecialDependency().GetBeforeWriteRule();
    } else {
        beforeWrite = Defaults().dependency.GetBeforeWriteRule();
    }
    return SpecialDependency(std::move(base), std::move(beforeWrite), std::move(afterWrite));
}

std::shared_ptr<BeforeWriteRule> ReadBeforeWriteRules(const pugi::xml_node& node)
{
    const pugi::xml_node confirmation = Child(Child(node, "PreWriteValidation"), "RequestUserConfirmation");
    return std::make_shared<RequestUserConfirmation>(ReadChildText(confirmation, "Message"));
}

std::shared_ptr<AfterWriteRule> ReadAfterWriteRules(V7ReadingContext& ctx, const pugi::xml_node& node)
{
    const pugi::xml_node modification = Child(node, "ModificationDependency");
    static constexpr auto kModificationNames =
        XmlReading::ChildNames("SetValueList", "ClearCachedRegisterValues");
    const auto [setValues, clearCached] = XmlReading::Children(modification, kModificationNames);
    auto setValueList =
        HasChildNodes(setValues) ? ReadSetValueList(ctx, setValues) : MakeSharedList<Statement>();
    // Most rules clear nothing: they share the thread's empty list (nothing adds to a rule's list once read).
    SharedList<ClearCachedRegisterValues> clearCachedList = Defaults().clearsNothing;
    if (Exists(clearCached)) {
        clearCachedList = MakeSharedList<ClearCachedRegisterValues>();
        clearCachedList->append(ReadClearCachedRegisterValues(ctx, clearCached));
    }
    return std::make_shared<AfterWriteRule>(std::move(clearCachedList), std::move(setValueList));
}

namespace {
// Registers of one kind format alike (the same options, decimals, formulae and unit), and their parts
// are already shared objects: each reading thread keeps the last formatting of each slot, chosen by
// its representations, and hands it to the registers that hold the very same parts.
// A formatting seen for the first time takes the slot: rare once a description's kinds are known.
[[gnu::noinline]] VisualFormatting KeepFormatting(std::optional<VisualFormatting>& slot,
                                                  const TypeConversion& conversion,
                                                  const ValueTransformation& transformation,
                                                  const std::shared_ptr<ComplexRepresentation>& complex,
                                                  const std::shared_ptr<StringRepresentation>& string,
                                                  const AffixAppend& affix)
{
    slot.emplace(conversion, transformation, complex, string, affix);
    return *slot;
}

VisualFormatting SharedFormatting(const TypeConversion& conversion, const ValueTransformation& transformation,
                                  const std::shared_ptr<ComplexRepresentation>& complex,
                                  const std::shared_ptr<StringRepresentation>& string,
                                  const AffixAppend& affix)
{
    constexpr size_t kSlots = 64;
    static thread_local std::array<std::optional<VisualFormatting>, kSlots> kept;
    const auto hash = (reinterpret_cast<uintptr_t>(complex.get()) >> 4) * 31u +
                      (reinterpret_cast<uintptr_t>(string.get()) >> 4);
    std::optional<VisualFormatting>& slot = kept[hash % kSlots];
    if (slot && slot->Holds(conversion, transformation, complex, string, affix)) {
        return *slot;
    }
    return KeepFormatting(slot, conversion, transformation, complex, string, affix);
}
} // namespace

VisualFormatting ReadVisualFormatting(const V7ReadingContext& ctx, const pugi::xml_node& node,
                                      const QString& baseRegister)
{
    // Parts the element leaves out come from the base register, except the string representation.
    std::optional<VisualFormatting> inherited;
    if (!baseRegister.isEmpty()) {
        inherited = InheritedFormatting(ctx, baseRegister);
    }

    static constexpr auto kFormattingNames =
        XmlReading::ChildNames("ValueTransformation", "TypeConversion", "ComplexRepresentation",
                               "StringRepresentation", "AffixAppend");
    const auto parts = XmlReading::Children(node, kFormattingNames);
    const pugi::xml_node transformationNode = parts[0];
    const pugi::xml_node conversionNode = parts[1];
    const pugi::xml_node complexNode = parts[2];
    const pugi::xml_node stringNode = parts[3];
    const pugi::xml_node affixNode = parts[4];
    ValueTransformation transformation = [&]() {
        if (const pugi::xml_node& element = transformationNode; Exists(element)) {
            static constexpr auto kTransformationNames =
                XmlReading::ChildNames("TransformationFormulae", "ReverseFormulae");
            const auto [forwardNode, reverseNode] = XmlReading::Children(element, kTransformationNames);
            auto forward = ReadStatement(ctx, forwardNode);
            auto reverse = ReadStatement(ctx, reverseNode);
            return ValueTransformation(std::move(forward), std::move(reverse));
        }
        return inherited ? inherited->GetValueTransformation() : Defaults().transformation;
    }();
    TypeConversion conversion;
    if (const pugi::xml_node& element = conversionNode; Exists(element)) {
        conversion = TypeConversion(kSourceType, ReadChildText(element, "TargetType"));
    } else if (inherited) {
        conversion = inherited->GetTypeConversion();
    }
    std::shared_ptr<ComplexRepresentation> complex;
    if (const pugi::xml_node& element = complexNode; Exists(element)) {
        complex = ReadComplexRepresentation(ctx, element);
    } else {
        complex = inherited ? inherited->GetComplexRepresentation() : Defaults().complex;
    }
    std::shared_ptr<StringRepresentation> string;
    if (const pugi::xml_node& element = stringNode; Exists(element)) {
        string = ReadStringRepresentation(ctx, element);
    } else {
        string = Defaults().string;
    }
    AffixAppend affix;
    if (const pugi::xml_node& element = affixNode; Exists(element)) {
        static constexpr auto kAffixNames = XmlReading::ChildNames("Prefix", "Suffix");
        const auto [prefix, suffix] = XmlReading::Children(element, kAffixNames);
        affix = AffixAppend(XmlReading::OwnText(prefix), XmlReading::OwnText(suffix));
    } else if (inherited) {
        affix = inherited->GetAffixAppend();
    }
    return SharedFormatting(conversion, transformation, complex, string, affix);
}

std::shared_ptr<ComplexRepresentation> ReadComplexRepresentation(const V7ReadingContext& ctx,
                                                                 const pugi::xml_node& node)
{
    static constexpr auto kComplexNames =
        XmlReading::ChildNames("Enumeration", "DecimalFormatting", "Conditional");
    const auto [enumeration, decimal, conditional] = XmlReading::Children(node, kComplexNames);
    if (Exists(enumeration)) {
        return ReadEnumeration(enumeration);
    }
    if (Exists(decimal)) {
        return ReadDecimalFormatting(ctx, decimal);
    }
    if (Exists(conditional)) {
        return ReadEnumerationConditional(ctx, conditional);
    }
    return Defaults().complex;
}

std::shared_ptr<StringRepresentation> ReadStringRepresentation(const V7ReadingContext& ctx,
                                                               const pugi::xml_node& node)
{
    static constexpr auto kStringNames = XmlReading::ChildNames("Enumeration", "Conditional");
    const auto [enumeration, conditional] = XmlReading::Children(node, kStringNames);
    if (Exists(enumeration)) {
        return ReadEnumeration(enumeration);
    }
    if (Exists(conditional)) {
        return ReadEnumerationConditional(ctx, conditional);
    }
    return Defaults().string;
}

std::shared_ptr<DecimalFormatting> ReadDecimalFormatting(const V7ReadingContext& ctx,
                                                         const pugi::xml_node& node)
{
    const pugi::xml_node potentiation = Child(node, "SimplePotentiation");
    const pugi::xml_node exponentNode = Exists(potentiation) ? Child(potentiation, "Exponent") : pugi::xml_node();
    // Most registers of a description take their decimals from the same few registers: one
    // formatting per exponent and reading thread. Nothing changes a formatting once read.
    // A short plain exponent outside block arrays is found by its bytes, before any text is made.
    if (const char* text = ctx.Block.Active ? nullptr : XmlNodes::HeldTextOfLeaf(exponentNode);
        text != nullptr && text[0] != '\0') {
        const size_t length = std::strlen(text);
        if (length <= kShortTextKeyBytes && XmlReading::AsciiOnly(text, length)) {
            TShortTextKey key;
            const uint32_t hash = ShortTextKey(text, length, &key);
            static thread_local XmlReading::RepeatSlots<TShortTextKey, std::shared_ptr<DecimalFormatting>, 16>
                byBytes;
            return byBytes.Take(hash, key, [&] {
                return std::make_shared<DecimalFormatting>(
                    QString::fromLatin1(text, static_cast<qsizetype>(length)));
            });
        }
    }
    const QString exponent =
        Exists(exponentNode) ? ctx.ExpandBlockName(XmlReading::OwnText(exponentNode)) : QString();
    if (exponent.isEmpty()) {
        return std::make_shared<DecimalFormatting>(exponent);
    }
    static thread_local XmlReading::RepeatSlots<QString, std::shared_ptr<DecimalFormatting>, 16> kept;
    return kept.Take(static_cast<uint32_t>(qHash(exponent)), exponent,
                     [&] { return std::make_shared<DecimalFormatting>(exponent); });
}

std::shared_ptr<Enumeration> ReadEnumeration(const pugi::xml_node& node) { return SharedEnumeration(node); }

std::shared_ptr<EnumerationConditional> ReadEnumerationConditional(const V7ReadingContext& ctx,
                                                                   const pugi::xml_node& node)
{
    if (HasChild(node, "Switch")) {
        const pugi::xml_node element = Child(node, "Switch");
        const Expression selector(ctx.ExpandBlockName(ReadChildText(element, "Selector")));
        auto cases = MakeSharedList<EnumerationConditionalCase>();
        int position = 0;
        for (const pugi::xml_node item : XmlReading::ChildNodes(Child(element, "Cases"))) {
            const QString value = HasChild(item, "Value") ? XmlReading::OwnText(Child(item, "Value"))
                                                          : QString::number(position);
            const pugi::xml_node options = Child(item, "Enumeration");
            const auto items =
                options ? SharedEnumeration(options)->GetAssociations() : MakeSharedList<Association>();
            cases->append(
                std::make_shared<EnumerationConditionalCase>(value, EnumerationConditionalStatement(items)));
            ++position;
        }
        EnumerationConditionalStatement defaultOptions;
        if (HasChild(element, "DefaultCase")) {
            defaultOptions = EnumerationConditionalStatement(
                SharedEnumeration(Child(Child(element, "DefaultCase"), "Enumeration"))->GetAssociations());
        }
        return std::make_shared<EnumerationSwitchConditional>(selector, defaultOptions, cases);
    }
    if (HasChild(node, "If")) {
        const pugi::xml_node element = Child(node, "If");
        const pugi::xml_node condition = FirstChildOrFail(Child(element, "Condition"), "a condition");
        auto expression =
            std::make_shared<Expression>(ctx.ExpandBlockName(ReadExpression(ctx, condition)->GetText()));
        auto thenOptions = ReadEnumeration(Child(Child(element, "Then"), "Enumeration"));
        auto elseOptions = ReadEnumeration(Child(Child(element, "Else"), "Enumeration"));
        return std::make_shared<EnumerationIfConditional>(expression, thenOptions, elseOptions);
    }
    return std::make_shared<EnumerationConditional>();
}
} // namespace DeviceDescriptionV7Parser
