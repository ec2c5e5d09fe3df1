// What the version-7 reader keeps while it reads one description: the registers read so far (for
// base-register lookups), the block state of the block-array expansion and the external-module mode.
// One context per file, so files can be read on several threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>

class CRegister;

struct BlockInformation
{
    bool Active = false;
    uint32_t Number = 0;
    QString Suffix;
};

/// A block template read once with its block names as written; its copies are renamed from it.
struct BlockTemplateRead
{
    /// Null when its information does not convert: every copy is then left out with its warning.
    std::shared_ptr<CRegister> Model;
    /// What reading it warned, said again for every copy as reading each copy would.
    QStringList Warnings;
};

class V7ReadingContext
{
public:
    /// Every register completed so far, in reading order, under its record's identifier; the first of
    /// an identifier wins lookups. The index refers to the register and to the characters of that
    /// identifier without holding either (no reference counts taken for thousands of registers): the
    /// reader's lists keep the registers, unchanged, until the index is cleared or gone.
    void AddReaderRegister(const CRegister& reg);
    /// The same under an identifier given apart, whose characters must stay as long as the register.
    void AddReaderRegister(const QString& uniqueIdentifier, const CRegister& reg);
    /// The first register read under that identifier (exact comparison); when none was read so far,
    /// a bare register (one per thread, which nobody changes).
    const CRegister& FindReaderRegister(QStringView uniqueIdentifier) const;
    /// Forgets the registers read and the block templates.
    void ClearReaderRegisters();
    /// Makes room in the index for that many registers at once, so it is not grown while thousands
    /// are read.
    void ReserveReaderRegisters(qsizetype count);

    /// "_X" becomes the block suffix and number, "N_BLOCK" the number alone; unchanged outside block
    /// mode. Each occurrence of the text is expanded once, so a suffix holding "_X" cannot loop.
    QString ExpandBlockName(const QString& text) const;
    /// True when text holds "_X" or "N_BLOCK": ExpandBlockName gives any other text back as it is.
    static bool NamesBlock(QStringView text);
    /// A switch selector's name: expanded as ExpandBlockName does; in an external-module block the
    /// channel-type selectors (HR_CH0_TYPE to HR_CH3_TYPE) name the module's own register.
    QString ExpandSelectorName(const QString& text) const;
    /// True when ExpandSelectorName may give text back changed.
    bool SelectorNamesBlock(QStringView text) const;

    /// Why something was left out while the file itself still loads; the loader logs these.
    void Warn(const QString& text) { m_warnings.append(text); }
    void Warn(const QStringList& texts) { m_warnings.append(texts); }
    QStringList Warnings() const { return m_warnings; }
    /// How many were said so far; the ones said after that many are taken out and answered.
    qsizetype WarningCount() const { return m_warnings.size(); }
    QStringList TakeWarningsFrom(qsizetype count);

    BlockInformation Block;
    bool ExternalModuleMode = false;
    int32_t ExternalModuleNumber = 0;
    /// Levels of the statement tree being read (StatementNesting); the statement readers take the
    /// context as const, as the nesting is no part of what a description says.
    mutable int StatementDepth = 0;
    /// Block copies made so far of physical and of virtual registers (bounded per description).
    int64_t PhysicalBlockCopies = 0;
    int64_t VirtualBlockCopies = 0;
    /// How many registers the device's list will hold (its own and its block copies), counted before
    /// they are read: the list is made with room for them, so it is not grown while they are read. Taken
    /// (set back to 0) by the first list made outside block mode.
    qsizetype DeviceListRoom = 0;
    /// The block templates read so far, by template element (see V7BlockArrays).
    QHash<const void*, BlockTemplateRead> BlockTemplates;

private:
    /// A register in the index, with the hash of its identifier: a probe compares identifiers only
    /// where the hashes are equal.
    struct TIndexed
    {
        size_t hash;
        const QChar* identifier;
        qsizetype identifierSize;
        const CRegister* reg;
    };
    /// Where the identifier is, or the empty slot it would take.
    uint32_t* IndexSlot(size_t hash, QStringView uniqueIdentifier);
    const uint32_t* IndexSlot(size_t hash, QStringView uniqueIdentifier) const;
    void ResizeIndex(size_t slotCount);

    /// The first register of each identifier, in reading order.
    std::vector<TIndexed> m_indexed;
    /// Open addressing over m_indexed: 1 + the register's place, 0 for an empty slot; a power of two
    /// in size, at most half full.
    std::vector<uint32_t> m_slots;
    int m_slotShift = 64;
    QStringList m_warnings;
};
