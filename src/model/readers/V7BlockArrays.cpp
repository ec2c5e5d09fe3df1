#include "model/readers/V7BlockArrays.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include <QtCore/QStringBuilder>
#include <QtCore/QVarLengthArray>

#include "model/BlockPieces.h"
#include "model/Representations.h"
#include "model/Rules.h"
#include "model/readers/V7ReadingContext.h"
#include "model/readers/V7RegisterReader.h"
#include "model/readers/XmlReading.h"

using XmlReading::Child;
using XmlReading::ReadChildText;

namespace DeviceDescriptionV7Parser {
namespace {
const QString kExternalModuleSuffix = QStringLiteral("_EXT_MOD_");

// A copy whose base register is a program register takes the program of its block as base.
void NumberProgramBase(CRegister& copy, const QString& number)
{
    const SpecialDependency dependency = copy.GetSpecialDependency();
    const QString base = dependency.GetBaseRegister();
    if (base.contains(QLatin1String("_PG"))) {
        copy.SetSpecialDependency(SpecialDependency(base + number, dependency.GetBeforeWriteRule(),
                                                    dependency.GetAfterWriteRule()));
    }
}

Composition ExpandComposition(const Composition& composition, const QString& suffix, const QString& number)
{
    auto concatenations = MakeSharedList<Concatenation>();
    for (const auto& concatenation : *composition.GetConcatenations()) {
        concatenations->append(std::make_shared<Concatenation>(concatenation->GetRegister() % suffix % number,
                                                               Expression(QStringLiteral("VALUE"))));
    }
    return Composition(concatenations);
}

// Turns block mode off however the loop ends, so a fault inside never leaves it on.
struct TBlockModeGuard
{
    V7ReadingContext& ctx;
    ~TBlockModeGuard()
    {
        ctx.Block.Active = false;
        ctx.ExternalModuleMode = false;
        ctx.ExternalModuleNumber = 0;
    }
};

// Reads a block template with its block names as written: no expansion, no external-module
// selectors, whatever block mode is on; the mode comes back however the read ends.
struct TNamesAsWritten
{
    V7ReadingContext& ctx;
    const bool active = ctx.Block.Active;
    const bool externalModule = ctx.ExternalModuleMode;
    explicit TNamesAsWritten(V7ReadingContext& context)
        : ctx(context)
    {
        ctx.Block.Active = false;
        ctx.ExternalModuleMode = false;
    }
    TNamesAsWritten(const TNamesAsWritten&) = delete;
    TNamesAsWritten& operator=(const TNamesAsWritten&) = delete;
    ~TNamesAsWritten()
    {
        ctx.Block.Active = active;
        ctx.ExternalModuleMode = externalModule;
    }
};

// The template read once for its copies, with its names as written.
BlockTemplateRead TemplateAsWritten(V7ReadingContext& ctx, const pugi::xml_node& element, RegisterKind kind)
{
    const void* const key = element.internal_object();
    const auto found = ctx.BlockTemplates.constFind(key);
    if (found != ctx.BlockTemplates.constEnd()) {
        return found.value();
    }
    const qsizetype warned = ctx.WarningCount();
    std::shared_ptr<CRegister> model;
    {
        const TNamesAsWritten asWritten(ctx);
        if (kind == RegisterKind::Physical) {
            model = ReadPhysicalRegister(ctx, element);
        } else {
            model = ReadVirtualRegister(ctx, element);
        }
    }
    BlockTemplateRead read{std::move(model), ctx.TakeWarningsFrom(warned)};
    ctx.BlockTemplates.insert(key, read);
    return read;
}

// A template's copies are renamed from it unless it names a base register: what a copy takes from
// its base differs from block to block, so such a template is read again for each copy.
bool Renamable(const BlockTemplateRead& read)
{
    return !read.Model || read.Model->Parts().specialDependency.BaseRegister().isEmpty();
}

// Which parts of a template name its block: the same for every copy, so once the first copy has
// shown it, the parts that name nothing are taken from the template as they are, without a look.
struct TNamingParts
{
    bool writable = true;
    bool displayable = true;
    bool dynamic = true;
    bool lower = true;
    bool upper = true;
    bool transformation = true;
    bool reverse = true;
    bool complex = true;
    bool string = true;
    bool dependency = true;
    bool isSigned = true;

    bool AnyPart() const
    {
        return writable || displayable || dynamic || lower || upper || transformation || reverse || complex ||
               string || dependency;
    }
};

// What renaming a template's copies learns from the first: the parts that name the block, and the
// expansion of each text renamed, in the order every copy meets them.
struct TTemplateRenaming
{
    struct TKnownPattern
    {
        const QChar* text;
        qsizetype size;
        int passes;
        BlockNamePattern pattern;
    };

    TNamingParts naming;
    std::vector<TKnownPattern> patterns;
    /// The template's parts, once known to name nothing of the block: shared by its copies, and
    /// copied by the one a Set… changes.
    std::shared_ptr<RegisterParts> sharedParts;
};

// Gives a copy of a template read with its names as written the names of the block at hand: each
// text the statement readers pass through the block expansion is expanded here the same way (the
// context's block), and only those. Parts that name nothing of the block stay shared with the
// template: a built model never changes a statement in place. A part of a kind not known here, or
// one that cannot be built again from what it answers, fails the renaming: such a template is read
// again for every copy.
class TBlockRenamer
{
public:
    /// Without renaming, the texts are expanded for this copy alone.
    TBlockRenamer(const V7ReadingContext& ctx, TTemplateRenaming* renaming)
        : m_ctx(ctx)
        , m_renaming(renaming)
    {
    }

    bool Failed() const { return m_failed; }

    /// value renamed while naming says it may name the block; naming then tells whether it does.
    /// Taken by value: a part that names nothing is handed back as it came, with no further copy.
    template <typename T> T Renamed(T value, bool& naming)
    {
        if (!naming) {
            return value;
        }
        m_named = false;
        T renamed = Renamed(value);
        naming = m_named;
        return renamed;
    }

    std::shared_ptr<Statement> Renamed(const std::shared_ptr<Statement>& statement)
    {
        if (!statement) {
            return statement;
        }
        // The kinds in the order they are most often met.
        const Statement& value = *statement;
        const std::type_info& type = typeid(value);
        if (type == typeid(Expression)) {
            // The texts are read in place: a copy of each would be counted up and down again.
            const QString& text = static_cast<const Expression&>(value).Text();
            if (!Names(V7ReadingContext::NamesBlock(text))) {
                return statement;
            }
            // Made for every copy, and kept with it: cut beside the copies' registers.
            return std::allocate_shared<Expression>(BlockPieces::TAllocator<Expression>(), Expanded(text, 1));
        }
        if (type == typeid(Statement) || type == typeid(Conditional)) {
            return statement;
        }
        if (type == typeid(IfConditional)) {
            const auto& conditional = static_cast<const IfConditional&>(value);
            const QString& condition = conditional.Condition().Text();
            const bool namesBlock = Names(V7ReadingContext::NamesBlock(condition));
            auto thenStatement = Renamed(conditional.GetThen());
            auto elseStatement = Renamed(conditional.GetElse());
            if (!namesBlock && thenStatement == conditional.GetThen() &&
                elseStatement == conditional.GetElse()) {
                return statement;
            }
            return std::make_shared<IfConditional>(
                Expression(namesBlock ? ConditionName(condition) : condition), std::move(thenStatement),
                std::move(elseStatement));
        }
        if (type == typeid(SwitchConditional)) {
            const auto& conditional = static_cast<const SwitchConditional&>(value);
            const QString& selector = conditional.Selector().Text();
            const bool namesBlock = Names(m_ctx.SelectorNamesBlock(selector));
            const SharedList<Case> cases = conditional.GetCases();
            for (const auto& oneCase : *cases) {
                // A case holds its enumeration out of reach: one that names the block is read again.
                if (!oneCase || Renamed(oneCase->GetStatement()) != oneCase->GetStatement()) {
                    return Fail(statement);
                }
            }
            auto defaultStatement = Renamed(conditional.GetDefault());
            if (!namesBlock && defaultStatement == conditional.GetDefault()) {
                return statement;
            }
            return std::make_shared<SwitchConditional>(
                Expression(namesBlock ? m_ctx.ExpandSelectorName(selector) : selector),
                std::move(defaultStatement), cases);
        }
        return Fail(statement);
    }

    SharedList<Statement> Renamed(const SharedList<Statement>& statements)
    {
        if (!statements) {
            return statements;
        }
        SharedList<Statement> renamed;
        for (qsizetype i = 0; i < statements->size(); ++i) {
            auto statement = Renamed(statements->at(i));
            if (!renamed && statement != statements->at(i)) {
                renamed = MakeSharedList<Statement>();
                renamed->reserve(statements->size());
                renamed->append(statements->mid(0, i));
            }
            if (renamed) {
                renamed->append(std::move(statement));
            }
        }
        return renamed ? renamed : statements;
    }

    Constraints Renamed(const Constraints& constraints, TNamingParts& naming)
    {
        if (!naming.writable && !naming.displayable && !naming.dynamic && !naming.lower && !naming.upper) {
            return constraints;
        }
        const Access& access = constraints.AccessPart();
        const Range& range = constraints.RangePart();
        auto writable = Renamed(access.GetWritable(), naming.writable);
        auto displayable = Renamed(access.GetDisplayable(), naming.displayable);
        auto dynamic = Renamed(access.GetDynamic(), naming.dynamic);
        auto lower = Renamed(range.GetLowerLimit(), naming.lower);
        auto upper = Renamed(range.GetUpperLimit(), naming.upper);
        return Constraints(Access(std::move(writable), std::move(displayable), std::move(dynamic)),
                           Range(std::move(lower), std::move(upper)));
    }

    VisualFormatting Renamed(const VisualFormatting& formatting, TNamingParts& naming)
    {
        if (!naming.transformation && !naming.reverse && !naming.complex && !naming.string) {
            return formatting;
        }
        const ValueTransformation transformation = formatting.GetValueTransformation();
        auto forward = Renamed(transformation.GetTransformation(), naming.transformation);
        auto reverse = Renamed(transformation.GetReverseTransformation(), naming.reverse);
        auto complex = Renamed(formatting.GetComplexRepresentation(), naming.complex);
        auto string = Renamed(formatting.GetStringRepresentation(), naming.string);
        return VisualFormatting(formatting.GetTypeConversion(),
                                ValueTransformation(std::move(forward), std::move(reverse)),
                                std::move(complex), std::move(string), formatting.GetAffixAppend());
    }

    std::shared_ptr<ComplexRepresentation> Renamed(const std::shared_ptr<ComplexRepresentation>& shown)
    {
        return RenamedShown(shown);
    }

    std::shared_ptr<StringRepresentation> Renamed(const std::shared_ptr<StringRepresentation>& shown)
    {
        return RenamedShown(shown);
    }

    /// The template's base register is empty: the parts a base gives differ from block to block.
    SpecialDependency Renamed(const SpecialDependency& dependency)
    {
        const std::shared_ptr<AfterWriteRule> after = dependency.GetAfterWriteRule();
        if (!after) {
            return dependency;
        }
        const AfterWriteRule& rule = *after;
        if (typeid(rule) != typeid(AfterWriteRule)) {
            m_failed = true;
            return dependency;
        }
        const SharedList<Statement> values = Renamed(after->GetSetValueList());
        if (values == after->GetSetValueList()) {
            return dependency;
        }
        return SpecialDependency(dependency.GetBaseRegister(), dependency.GetBeforeWriteRule(),
                                 std::make_shared<AfterWriteRule>(after->GetClearCachedList(), values));
    }

private:
    // A condition passes through the block expansion twice when it is read.
    QString ConditionName(const QString& text) { return Expanded(text, 2); }

    // text through the block expansion passes times, as the statement readers expand it.
    QString Expanded(const QString& text, int passes)
    {
        if (m_renaming == nullptr) {
            const QString once = m_ctx.ExpandBlockName(text);
            return passes == 1 ? once : m_ctx.ExpandBlockName(once);
        }
        if (m_digitCount == 0) {
            for (uint32_t rest = m_ctx.Block.Number;; rest /= 10) {
                m_digits[m_digitCount++] = static_cast<char16_t>(u'0' + rest % 10);
                if (rest < 10) {
                    break;
                }
            }
            std::reverse(m_digits, m_digits + m_digitCount);
        }
        // The template's texts outlive its copies: the same characters are the same text.
        std::vector<TTemplateRenaming::TKnownPattern>& known = m_renaming->patterns;
        const std::size_t at = m_nextPattern++;
        if (at == known.size() || known[at].text != text.constData() || known[at].size != text.size() ||
            known[at].passes != passes) {
            TTemplateRenaming::TKnownPattern met{text.constData(), text.size(), passes,
                                                 BlockNamePattern(text, m_ctx.Block.Suffix, passes)};
            if (at == known.size()) {
                known.push_back(std::move(met));
            } else {
                known[at] = std::move(met);
            }
        }
        return known[at].pattern.For(QStringView(m_digits, m_digitCount));
    }

    bool Names(bool namesBlock)
    {
        m_named = m_named || namesBlock;
        return namesBlock;
    }

    template <typename T> T Fail(T value)
    {
        m_failed = true;
        return value;
    }

    template <typename Shown> std::shared_ptr<Shown> RenamedShown(const std::shared_ptr<Shown>& shown)
    {
        if (!shown) {
            return shown;
        }
        const Shown& value = *shown;
        const std::type_info& type = typeid(value);
        if (type == typeid(Shown) || type == typeid(Enumeration) || type == typeid(EnumerationConditional)) {
            return shown;
        }
        if constexpr (std::is_same_v<Shown, ComplexRepresentation>) {
            if (type == typeid(DecimalFormatting)) {
                const QString exponent = static_cast<const DecimalFormatting&>(*shown).GetExponent();
                if (!Names(V7ReadingContext::NamesBlock(exponent))) {
                    return shown;
                }
                return std::make_shared<DecimalFormatting>(Expanded(exponent, 1));
            }
        }
        if (type == typeid(EnumerationIfConditional)) {
            const auto conditional = std::dynamic_pointer_cast<EnumerationIfConditional>(shown);
            const std::shared_ptr<Expression> condition = conditional->GetCondition();
            if (!condition || !Names(V7ReadingContext::NamesBlock(condition->GetText()))) {
                return shown;
            }
            return std::make_shared<EnumerationIfConditional>(
                std::make_shared<Expression>(ConditionName(condition->GetText())), conditional->GetThen(),
                conditional->GetElse());
        }
        if (type == typeid(EnumerationSwitchConditional)) {
            // Its default options are out of reach: one whose selector names the block is read again.
            const auto conditional = std::dynamic_pointer_cast<EnumerationSwitchConditional>(shown);
            return Names(V7ReadingContext::NamesBlock(conditional->GetSelector().GetText())) ? Fail(shown)
                                                                                             : shown;
        }
        return Fail(shown);
    }

    const V7ReadingContext& m_ctx;
    TTemplateRenaming* const m_renaming;
    std::size_t m_nextPattern = 0;
    char16_t m_digits[10] = {};
    qsizetype m_digitCount = 0;
    bool m_failed = false;
    bool m_named = false;
};

// Where a physical copy goes: its identifier joined with the block's suffix and number, its
// address shifted by the block's start.
struct TCopyPlace
{
    QStringView suffix;
    QStringView number;
    uint32_t addressShift = 0;
};

// The copy of a template for the context's block; null when the template cannot be renamed. A
// physical copy given its place is made there at once.
std::shared_ptr<CRegister> RenamedCopy(const V7ReadingContext& ctx, const CRegister& model,
                                       TTemplateRenaming& renaming, bool reused,
                                       const TCopyPlace* place = nullptr)
{
    TBlockRenamer renamer(ctx, reused ? &renaming : nullptr);
    TNamingParts& naming = renaming.naming;
    std::optional<RegisterParts> parts;
    if (!renaming.sharedParts) {
        const RegisterParts& stated = model.Parts();
        Constraints constraints = renamer.Renamed(stated.constraints, naming);
        VisualFormatting formatting = renamer.Renamed(stated.visualFormatting, naming);
        SpecialDependency dependency = renamer.Renamed(stated.specialDependency, naming.dependency);
        parts.emplace(RegisterParts{std::move(dependency), std::move(constraints), std::move(formatting)});
    }
    // The template outlives its copies: its record is read in place.
    const RegisterInformation& held = model.Information();
    const std::type_info& recordType = typeid(held);
    const std::shared_ptr<Statement>& templateSigned = held.SignedStatement();
    std::shared_ptr<Statement> isSigned = renamer.Renamed(templateSigned, naming.isSigned);
    if (renamer.Failed()) {
        return nullptr;
    }
    if (parts && reused && !naming.AnyPart()) {
        // No part names the block: what this copy was given, every copy of the template has.
        renaming.sharedParts = std::make_shared<RegisterParts>(std::move(*parts));
        parts.reset();
    }
    const bool signedNamesBlock = isSigned != templateSigned;
    if (typeid(model) == typeid(PhysicalRegister) && recordType == typeid(PhysicalInformation)) {
        PhysicalInformation record(static_cast<const PhysicalInformation&>(held));
        if (signedNamesBlock) {
            record.SetSigned(std::move(isSigned));
        }
        if (place != nullptr) {
            // Built in one piece: the joined name is allocated once and moved in.
            record.SetUniqueIdentifier(record.UniqueIdentifier() % place->suffix % place->number);
            record.SetAddress(static_cast<uint16_t>(place->addressShift + record.GetAddress()));
            record.SetPhysical(true);
        }
        if (!parts) {
            return PhysicalRegister::Make(std::move(record), renaming.sharedParts);
        }
        return PhysicalRegister::Make(std::move(record), std::move(parts->specialDependency),
                                      std::move(parts->constraints), std::move(parts->visualFormatting));
    }
    if (typeid(model) == typeid(VirtualRegister) && recordType == typeid(VirtualInformation)) {
        auto record = std::make_shared<VirtualInformation>(static_cast<const VirtualInformation&>(held));
        if (signedNamesBlock) {
            record->SetSigned(std::move(isSigned));
        }
        const Composition composition = static_cast<const VirtualRegister&>(model).GetComposition();
        if (!parts) {
            return std::make_shared<VirtualRegister>(std::move(record), renaming.sharedParts, composition);
        }
        return std::make_shared<VirtualRegister>(std::move(record), std::move(parts->specialDependency),
                                                 std::move(parts->constraints), composition,
                                                 std::move(parts->visualFormatting));
    }
    return nullptr;
}

void AppendCopiesOfArray(V7ReadingContext& ctx, const pugi::xml_node& array, RegisterKind kind,
                         QList<std::shared_ptr<CRegister>>& list)
{
    const QString suffix = ReadChildText(array, "Suffix");
    ctx.Block.Suffix = suffix;
    ctx.ExternalModuleMode = suffix == kExternalModuleSuffix;
    const int32_t quantity =
        XmlReading::RequiredInt(ReadChildText(array, "Quantity"), Child(array, "Quantity"));
    const int32_t baseAddress =
        XmlReading::RequiredInt(ReadChildText(array, "BaseAddress"), Child(array, "BaseAddress"));
    const int32_t blockSize =
        XmlReading::RequiredInt(ReadChildText(array, "BlockSize"), Child(array, "BlockSize"));
    const char* listName = kind == RegisterKind::Physical ? "PhysicalRegisters" : "VirtualRegisters";
    const pugi::xml_node templates = Child(Child(array, "Registers"), listName);
    const auto templateNodes = XmlReading::ChildNodes(templates);
    const auto templateCount = static_cast<int64_t>(std::distance(templateNodes.begin(), templateNodes.end()));
    int64_t& copies = kind == RegisterKind::Physical ? ctx.PhysicalBlockCopies : ctx.VirtualBlockCopies;
    copies += std::max<int64_t>(quantity, 0) * templateCount;
    if (copies > kMaxBlockCopies) {
        XmlReading::Fail(array, QStringLiteral("makes more than %1 block copies").arg(kMaxBlockCopies));
    }
    if (kind == RegisterKind::Physical) {
        for (const pugi::xml_node templateElement : templateNodes) {
            const uint16_t address = ReadPhysicalAddress(Child(templateElement, "PhysicalInformation"));
            if (!BlockCopiesFit(quantity, baseAddress, blockSize, address)) {
                // A copy past the last address would wrap onto another register of the device.
                ctx.Warn(XmlReading::NodePath(array) +
                         QStringLiteral(" refused: %1 blocks of %2 from address %3 pass the last Modbus "
                                        "address")
                             .arg(quantity)
                             .arg(blockSize)
                             .arg(baseAddress));
                return;
            }
        }
    }
    if (quantity < 1) {
        return;
    }
    // Room for every copy the array makes at once (the copies are bounded above).
    list.reserve(list.size() + static_cast<qsizetype>(quantity) * templateCount);
    QStringList numbers;
    for (const pugi::xml_node templateElement : templateNodes) {
        const BlockTemplateRead read = TemplateAsWritten(ctx, templateElement, kind);
        bool renamed = Renamable(read);
        TTemplateRenaming renaming;
        // The information texts of a physical template never name the block: read once, copied.
        std::optional<PhysicalInformation> information;
        for (int32_t n = 1; n <= quantity; ++n) {
            ctx.Block.Number = static_cast<uint32_t>(n);
            ctx.ExternalModuleNumber = ctx.ExternalModuleMode ? n : 0;
            if (numbers.size() < n) {
                numbers.append(QString::number(n));
            }
            const QString& number = numbers.at(n - 1);
            std::shared_ptr<CRegister> copy;
            if (renamed && read.Model) {
                const TCopyPlace place{suffix, number,
                                       static_cast<uint32_t>(n - 1) * static_cast<uint32_t>(blockSize) +
                                           static_cast<uint32_t>(baseAddress)};
                copy = RenamedCopy(ctx, *read.Model, renaming, quantity > 1,
                                   kind == RegisterKind::Physical ? &place : nullptr);
                // Whether a template renames does not depend on the block: known from the first copy.
                renamed = copy != nullptr;
                if (renamed && kind == RegisterKind::Physical) {
                    // Named and placed already; its base register is none, so it has no program base.
                    ctx.Warn(read.Warnings);
                    ctx.AddReaderRegister(*copy);
                    list.append(std::move(copy));
                    continue;
                }
            }
            if (renamed) {
                ctx.Warn(read.Warnings);
                if (!copy) {
                    continue;
                }
            } else if (kind == RegisterKind::Physical) {
                const bool first = n == 1;
                if (first) {
                    information = ReadPhysicalInformation(ctx, Child(templateElement, "PhysicalInformation"));
                }
                // A record that does not convert leaves each copy out with its warning, as a template read
                // per copy does.
                copy = information ? ReadPhysicalRegisterWith(ctx, templateElement, *information, !first)
                                   : ReadPhysicalRegister(ctx, templateElement);
                if (!copy) {
                    continue;
                }
            } else {
                copy = ReadVirtualRegister(ctx, templateElement);
            }
            if (kind == RegisterKind::Virtual) {
                const auto virtualCopy = std::static_pointer_cast<VirtualRegister>(copy);
                virtualCopy->SetComposition(ExpandComposition(virtualCopy->GetComposition(), suffix, number));
            }
            const auto information = copy->GetInformation();
            // Built in one piece: the joined name is allocated once.
            information->SetUniqueIdentifier(information->UniqueIdentifier() % suffix % number);
            if (kind == RegisterKind::Physical) {
                const uint32_t address = static_cast<uint32_t>(n - 1) * static_cast<uint32_t>(blockSize) +
                                         static_cast<uint32_t>(baseAddress) + information->GetAddress();
                information->SetAddress(static_cast<uint16_t>(address));
            }
            NumberProgramBase(*copy, number);
            information->SetPhysical(kind == RegisterKind::Physical);
            ctx.AddReaderRegister(*copy);
            list.append(std::move(copy));
        }
    }
}
} // namespace

std::shared_ptr<PhysicalRegister> ReadBlockTemplate(V7ReadingContext& ctx, const pugi::xml_node& element)
{
    const auto found = ctx.BlockTemplates.constFind(element.internal_object());
    if (found != ctx.BlockTemplates.constEnd() && Renamable(found.value())) {
        const BlockTemplateRead& read = found.value();
        std::shared_ptr<PhysicalRegister> copy;
        if (read.Model) {
            TTemplateRenaming renaming;
            copy = std::dynamic_pointer_cast<PhysicalRegister>(
                RenamedCopy(ctx, *read.Model, renaming, false));
        }
        if (copy || !read.Model) {
            ctx.Warn(read.Warnings);
            return copy;
        }
    }
    return ReadPhysicalRegister(ctx, element);
}

namespace {
// A text being expanded: its characters, and the places of the number as a value no character has.
constexpr char32_t kNumberPlace = 0xFFFFFFFF;
// Kept on the stack for the texts of a description, which are short.
using TExpanding = QVarLengthArray<char32_t, 128>;

// One pass of the expansion over what the passes before made of the text.
void ExpandOnce(const TExpanding& in, QStringView suffix, TExpanding& out)
{
    // First each "_X", left to right, becomes the suffix and the number.
    const qsizetype size = in.size();
    qsizetype marks = 0;
    for (qsizetype i = 0; i + 1 < size; ++i) {
        if (in[i] == u'_' && in[i + 1] == u'X') {
            ++marks;
            ++i;
        }
    }
    const qsizetype suffixSize = suffix.size();
    out.resize(size + marks * (suffixSize + 1) - marks * 2);
    qsizetype made = 0;
    for (qsizetype i = 0; i < size;) {
        if (i + 1 < size && in[i] == u'_' && in[i + 1] == u'X') {
            made = std::copy(suffix.utf16(), suffix.utf16() + suffixSize, out.begin() + made) - out.begin();
            out[made++] = kNumberPlace;
            i += 2;
        } else {
            out[made++] = in[i++];
        }
    }
    // Then each "N_BLOCK" of that, the suffix's own included, becomes the number.
    static constexpr char16_t kMark[] = u"N_BLOCK";
    constexpr qsizetype kMarkSize = std::size(kMark) - 1;
    qsizetype kept = 0;
    for (qsizetype i = 0; i < made;) {
        if (out[i] == u'N' && made - i >= kMarkSize &&
            std::equal(kMark + 1, kMark + kMarkSize, &out[i + 1])) {
            out[kept++] = kNumberPlace;
            i += kMarkSize;
        } else {
            out[kept++] = out[i++];
        }
    }
    out.resize(kept);
}
} // namespace

BlockNamePattern::BlockNamePattern(QStringView text, QStringView suffix, int passes)
{
    if (!V7ReadingContext::NamesBlock(text)) {
        m_literal = text.toString();
        return;
    }
    TExpanding first(text.utf16(), text.utf16() + text.size());
    TExpanding second;
    TExpanding* expanding = &first;
    TExpanding* next = &second;
    for (int pass = 0; pass < passes; ++pass) {
        ExpandOnce(*expanding, suffix, *next);
        std::swap(expanding, next);
    }
    const auto places =
        static_cast<qsizetype>(std::count(expanding->begin(), expanding->end(), kNumberPlace));
    m_numberAt.reserve(places);
    m_literal = QString(expanding->size() - places, Qt::Uninitialized);
    char16_t* const literal = reinterpret_cast<char16_t*>(m_literal.data());
    qsizetype made = 0;
    for (const char32_t c : *expanding) {
        if (c == kNumberPlace) {
            m_numberAt.append(made);
        } else {
            literal[made++] = static_cast<char16_t>(c);
        }
    }
}

QString BlockNamePattern::For(QStringView digits) const
{
    if (m_numberAt.isEmpty()) {
        return m_literal;
    }
    const qsizetype digitCount = digits.size();
    QString result(m_literal.size() + m_numberAt.size() * digitCount, Qt::Uninitialized);
    const QChar* const literal = m_literal.constData();
    QChar* out = result.data();
    qsizetype from = 0;
    for (const qsizetype at : m_numberAt) {
        std::memcpy(out, literal + from, static_cast<std::size_t>(at - from) * sizeof(QChar));
        out += at - from;
        std::memcpy(out, digits.data(), static_cast<std::size_t>(digitCount) * sizeof(QChar));
        out += digitCount;
        from = at;
    }
    std::memcpy(out, literal + from, static_cast<std::size_t>(m_literal.size() - from) * sizeof(QChar));
    return result;
}

bool BlockCopiesFit(int32_t quantity, int32_t baseAddress, int32_t blockSize, uint16_t templateAddress)
{
    if (quantity <= 0) {
        return true;
    }
    // The address grows or shrinks steadily with the block: the first and the last copy bound it.
    const int64_t first = static_cast<int64_t>(baseAddress) + templateAddress;
    const int64_t last = first + static_cast<int64_t>(quantity - 1) * blockSize;
    return std::min(first, last) >= 0 && std::max(first, last) <= 0xFFFF;
}

void AppendBlockCopies(V7ReadingContext& ctx, const pugi::xml_node& device, RegisterKind kind,
                       QList<std::shared_ptr<CRegister>>& list)
{
    const pugi::xml_node arrays = Child(device, "RegisterBlockArrays");
    if (!XmlReading::HasChildNodes(arrays)) {
        return;
    }
    TBlockModeGuard guard{ctx};
    ctx.Block.Active = true;
    for (const pugi::xml_node array : XmlReading::ChildNodes(arrays)) {
        AppendCopiesOfArray(ctx, array, kind, list);
    }
}

RegisterBlockArrays ReadRegisterBlockArrays(V7ReadingContext& ctx, const pugi::xml_node& node)
{
    auto arrays = MakeSharedList<CRegisterBlockArrayInformation>();
    TBlockModeGuard guard{ctx};
    uint32_t position = 0;
    for (const pugi::xml_node array : XmlReading::ChildNodes(node)) {
        const QString genericName = ReadChildText(array, "GenericName");
        const QString suffix = ReadChildText(array, "Suffix");
        const int32_t quantity =
            XmlReading::OptionalInt(ReadChildText(array, "Quantity"), Child(array, "Quantity"));
        const int32_t baseAddress =
            XmlReading::OptionalInt(ReadChildText(array, "BaseAddress"), Child(array, "BaseAddress"));
        const int32_t blockSize =
            XmlReading::OptionalInt(ReadChildText(array, "BlockSize"), Child(array, "BlockSize"));
        ctx.Block.Active = true;
        ctx.Block.Number = ++position;
        ctx.Block.Suffix = suffix;
        const DeviceRegisters templates = ReadRegisters(ctx, Child(array, "Registers"));
        arrays->append(std::make_shared<CRegisterBlockArrayInformation>(genericName, suffix, quantity,
                                                                        baseAddress, blockSize, templates));
    }
    return RegisterBlockArrays(arrays);
}
} // namespace DeviceDescriptionV7Parser
