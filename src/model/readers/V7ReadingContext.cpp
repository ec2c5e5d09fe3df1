#include "model/readers/V7ReadingContext.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <utility>

#include <QtCore/QHashFunctions>

#include "model/Register.h"

namespace {
// Identifiers are short names: hashed four characters at a time, mixed with the process's random seed
// so that a file cannot be written for its identifiers to meet in one slot.
size_t IdentifierHash(QStringView text)
{
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    static const uint64_t seed = QHashSeed::globalSeed();
    const char16_t* at = text.utf16();
    qsizetype left = text.size();
    uint64_t hash = seed ^ (static_cast<uint64_t>(left) * kMultiplier);
    for (; left >= 4; at += 4, left -= 4) {
        uint64_t word = 0;
        std::memcpy(&word, at, sizeof word);
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 32;
    }
    uint64_t word = 0;
    if (left > 0) {
        std::memcpy(&word, at, static_cast<size_t>(left) * sizeof(char16_t));
    }
    hash = (hash ^ word) * kMultiplier;
    return hash ^ (hash >> 29);
}

constexpr size_t kFewestSlots = 16;
} // namespace

void V7ReadingContext::ReserveReaderRegisters(qsizetype count)
{
    const auto wanted = static_cast<size_t>(std::max<qsizetype>(count, 0));
    m_indexed.reserve(wanted);
    if (2 * wanted > m_slots.size()) {
        ResizeIndex(std::bit_ceil(std::max(2 * wanted, kFewestSlots)));
    }
}

void V7ReadingContext::ResizeIndex(size_t slotCount)
{
    m_slots.assign(slotCount, 0);
    m_slotShift = 64 - std::countr_zero(slotCount);
    // The identifiers are all different and their hashes kept: each takes the first free slot.
    const size_t mask = slotCount - 1;
    for (size_t i = 0; i < m_indexed.size(); ++i) {
        size_t at = m_indexed[i].hash >> m_slotShift;
        while (m_slots[at] != 0) {
            at = (at + 1) & mask;
        }
        m_slots[at] = static_cast<uint32_t>(i + 1);
    }
}

uint32_t* V7ReadingContext::IndexSlot(size_t hash, QStringView uniqueIdentifier)
{
    return const_cast<uint32_t*>(std::as_const(*this).IndexSlot(hash, uniqueIdentifier));
}

const uint32_t* V7ReadingContext::IndexSlot(size_t hash, QStringView uniqueIdentifier) const
{
    // The high bits of the hash are the best mixed ones.
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash >> m_slotShift;; i = (i + 1) & mask) {
        const uint32_t held = m_slots[i];
        if (held == 0) {
            return &m_slots[i];
        }
        const TIndexed& indexed = m_indexed[held - 1];
        if (indexed.hash == hash &&
            QStringView(indexed.identifier, indexed.identifierSize) == uniqueIdentifier) {
            return &m_slots[i];
        }
    }
}

void V7ReadingContext::AddReaderRegister(const CRegister& reg)
{
    AddReaderRegister(reg.Information().UniqueIdentifier(), reg);
}

void V7ReadingContext::AddReaderRegister(const QString& uniqueIdentifier, const CRegister& reg)
{
    // The index keeps the first register of each identifier, which is what a search from the start
    // of the list would find; descriptions of thousands of registers look bases up constantly.
    if (2 * (m_indexed.size() + 1) > m_slots.size()) {
        ResizeIndex(std::max(2 * m_slots.size(), kFewestSlots));
    }
    const size_t hash = IdentifierHash(uniqueIdentifier);
    uint32_t* slot = IndexSlot(hash, uniqueIdentifier);
    if (*slot == 0) {
        m_indexed.push_back(TIndexed{hash, uniqueIdentifier.constData(), uniqueIdentifier.size(), &reg});
        *slot = static_cast<uint32_t>(m_indexed.size());
    }
}

const CRegister& V7ReadingContext::FindReaderRegister(QStringView uniqueIdentifier) const
{
    if (!m_slots.empty()) {
        const uint32_t held = *IndexSlot(IdentifierHash(uniqueIdentifier), uniqueIdentifier);
        if (held != 0) {
            return *m_indexed[held - 1].reg;
        }
    }
    // What a register named as base and never read gives: the parts of a bare register.
    static thread_local const CRegister kNone;
    return kNone;
}

void V7ReadingContext::ClearReaderRegisters()
{
    m_indexed.clear();
    m_slots.clear();
    m_slotShift = 64;
    BlockTemplates.clear();
}

QStringList V7ReadingContext::TakeWarningsFrom(qsizetype count)
{
    QStringList taken = m_warnings.mid(count);
    m_warnings.resize(count);
    return taken;
}

namespace {
bool IsChannelTypeSelector(QStringView selector)
{
    return selector == QLatin1String("HR_CH0_TYPE") || selector == QLatin1String("HR_CH1_TYPE") ||
           selector == QLatin1String("HR_CH2_TYPE") || selector == QLatin1String("HR_CH3_TYPE");
}
} // namespace

QString V7ReadingContext::ExpandSelectorName(const QString& text) const
{
    QString selector = ExpandBlockName(text);
    if (ExternalModuleMode && IsChannelTypeSelector(selector)) {
        selector += QStringLiteral("_EXT_MOD_") + QString::number(ExternalModuleNumber);
    }
    return selector;
}

bool V7ReadingContext::SelectorNamesBlock(QStringView text) const
{
    return NamesBlock(text) || (ExternalModuleMode && IsChannelTypeSelector(text));
}

bool V7ReadingContext::NamesBlock(QStringView text)
{
    // Both marks hold an underscore: a text without one, as most are, is passed over in one scan.
    const QChar* const c = text.data();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i + 1 < size; ++i) {
        if (c[i] != u'_') {
            continue;
        }
        if (c[i + 1] == u'X') {
            return true;
        }
        if (i >= 1 && c[i - 1] == u'N' && text.sliced(i + 1).startsWith(u"BLOCK")) {
            return true;
        }
    }
    return false;
}

QString V7ReadingContext::ExpandBlockName(const QString& text) const
{
    // Most texts of a block name neither mark: they are kept as they are, with no new text made.
    if (!Block.Active || !NamesBlock(text)) {
        return text;
    }
    char16_t digits[10];
    qsizetype digitCount = 0;
    for (uint32_t rest = Block.Number;; rest /= 10) {
        digits[digitCount++] = static_cast<char16_t>(u'0' + rest % 10);
        if (rest < 10) {
            break;
        }
    }
    std::reverse(digits, digits + digitCount);

    // First each "_X", left to right, becomes the suffix and the number.
    const QChar* const in = text.constData();
    const qsizetype size = text.size();
    qsizetype blockMarks = 0;
    for (qsizetype i = 0; i + 1 < size; ++i) {
        if (in[i] == u'_' && in[i + 1] == u'X') {
            ++blockMarks;
            ++i;
        }
    }
    const QChar* const suffix = Block.Suffix.constData();
    const qsizetype suffixSize = Block.Suffix.size();
    QString result(size + blockMarks * (suffixSize + digitCount - 2), Qt::Uninitialized);
    QChar* out = result.data();
    qsizetype from = 0;
    for (qsizetype i = 0; i + 1 < size; ++i) {
        if (in[i] == u'_' && in[i + 1] == u'X') {
            out = std::copy(in + from, in + i, out);
            out = std::copy(suffix, suffix + suffixSize, out);
            out = std::copy(digits, digits + digitCount, out);
            from = i + 2;
            ++i;
        }
    }
    std::copy(in + from, in + size, out);

    // Then each "N_BLOCK" of that, the suffix's own included, becomes the number.
    static const QString kNumberMark = QStringLiteral("N_BLOCK");
    if (digitCount > kNumberMark.size()) {
        return result.replace(kNumberMark, QString(reinterpret_cast<const QChar*>(digits), digitCount));
    }
    // Compared in place: the mark is short, and a call for each candidate costs more than the letters.
    static constexpr char16_t kMark[] = u"N_BLOCK";
    constexpr qsizetype kMarkSize = std::size(kMark) - 1;
    char16_t* const begin = reinterpret_cast<char16_t*>(result.data());
    const qsizetype made = result.size();
    auto numberMarkAt = [begin, made](qsizetype i) {
        return begin[i] == u'N' && made - i >= kMarkSize &&
               std::equal(kMark + 1, kMark + kMarkSize, begin + i + 1);
    };
    // The text between marks moves left as one run.
    qsizetype kept = 0;
    qsizetype run = 0;
    for (qsizetype i = 0; i < made;) {
        if (numberMarkAt(i)) {
            if (kept != run) {
                std::copy(begin + run, begin + i, begin + kept);
            }
            kept += i - run;
            std::copy(digits, digits + digitCount, begin + kept);
            kept += digitCount;
            i += kMarkSize;
            run = i;
        } else {
            ++i;
        }
    }
    if (run == 0) {
        return result;
    }
    std::copy(begin + run, begin + made, begin + kept);
    kept += made - run;
    result.truncate(kept);
    return result;
}
