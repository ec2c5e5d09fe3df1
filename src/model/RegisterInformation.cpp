/*
 * Builds, copies and edits the information records of physical and virtual registers. Texts arrive
 * in one bundle and are moved out member by member, which adds no references to them. Copying the
 * common texts raises the count of each distinct block once, whereas the rarely stated texts are
 * shared between copies until a setter changes one through OwnRareTexts. Constructors and setter
 * alike replace a null signed statement with an empty one.
 */
#include "model/RegisterInformation.h"

#include <iterator>
#include <utility>

namespace {
// Nothing of a text is changed through these: its block is only read, or counted once more.
QTypedArrayData<char16_t>* BlockOf(const QString& text)
{
    return const_cast<QString::DataPointer&>(text.data_ptr()).d_ptr();
}

// The same characters as text, without a reference of their own yet.
QString Uncounted(const QString& text)
{
    // Qt's three-argument data pointer takes over a reference without adding one, yet its
    // destructor drops one. The result must therefore be counted before it can be destroyed, or a
    // block still used by the source could be freed too early.
    auto& held = const_cast<QString::DataPointer&>(text.data_ptr());
    return QString(QString::DataPointer(held.d_ptr(), held.data(), held.size));
}
} // namespace

RegisterInformation::TTexts::TTexts(const TTexts& other)
    : uniqueIdentifier(Uncounted(other.uniqueIdentifier))
    , mnemonic(Uncounted(other.mnemonic))
    , expandedName(Uncounted(other.expandedName))
    , description(Uncounted(other.description))
    , defaultValue(Uncounted(other.defaultValue))
    , registerAttribute(Uncounted(other.registerAttribute))
{
    QTypedArrayData<char16_t>* blocks[] = {BlockOf(uniqueIdentifier), BlockOf(mnemonic),
                                           BlockOf(expandedName),     BlockOf(description),
                                           BlockOf(defaultValue),     BlockOf(registerAttribute)};
    static_assert(sizeof(TTexts) == std::size(blocks) * sizeof(QString), "every text is counted here");
    // The texts copied from keep every block alive until it is counted. Null and literal texts
    // have no block to count; a block is struck off the list once counted for all its texts.
    constexpr size_t kCount = std::size(blocks);
    for (size_t i = 0; i < kCount; ++i) {
        QTypedArrayData<char16_t>* const block = blocks[i];
        if (block == nullptr) {
            continue;
        }
        // Counts this text plus the later ones on the same block. With blocks A, B, B, C, null, D,
        // the second entry finds the third, adds 2 to B in one step and clears the third, so four
        // atomic additions do the work of five.
        int sharing = 1;
        for (size_t j = i + 1; j < kCount; ++j) {
            if (blocks[j] == block) {
                ++sharing;
                blocks[j] = nullptr;
            }
        }
        block->ref_.fetchAndAddRelaxed(sharing);
    }
}

RegisterInformation::TTexts& RegisterInformation::TTexts::operator=(const TTexts& other)
{
    if (this != &other) {
        // The new texts are counted before the old ones are let go, so a block used by both sides
        // does not drop to zero in between.
        TTexts copy(other);
        *this = std::move(copy);
    }
    return *this;
}

RegisterInformation::RegisterInformation()
    : m_signed(std::make_shared<Statement>())
{
}

RegisterInformation::RegisterInformation(std::shared_ptr<Statement> isSigned)
    : m_signed(isSigned ? std::move(isSigned) : std::make_shared<Statement>())
{
}

void RegisterInformation::SetSigned(std::shared_ptr<Statement> value)
{
    m_signed = value ? std::move(value) : std::make_shared<Statement>();
}

void RegisterInformation::SetReadCommand(const QString& value)
{
    // A null value on a record without rare texts is skipped, as the getter already answers null
    // there. Once the texts exist, null is written through to clear the old command. An empty but
    // non-null text counts as a value and is stored.
    if (m_rare || !value.isNull()) {
        OwnRareTexts().readCommand = value;
    }
}

void RegisterInformation::SetWriteCommand(const QString& value)
{
    if (m_rare || !value.isNull()) {
        OwnRareTexts().writeCommand = value;
    }
}

void RegisterInformation::SetRareTexts(QString readCommand, QString writeCommand, QString stringFormat)
{
    if (readCommand.isNull() && writeCommand.isNull() && stringFormat.isNull()) {
        m_rare.reset();
        return;
    }
    m_rare = std::make_shared<TRareTexts>(
        TRareTexts{std::move(readCommand), std::move(writeCommand), std::move(stringFormat)});
}

// Gives the setters a set of texts no other record sees. After a copy, both records point to one
// set with a count of 2; changing the write command of one first duplicates the set, so the other
// keeps its old command. The count is reliable only while no other thread copies this record.
RegisterInformation::TRareTexts& RegisterInformation::OwnRareTexts()
{
    if (!m_rare) {
        m_rare = std::make_shared<TRareTexts>();
    } else if (m_rare.use_count() != 1) {
        m_rare = std::make_shared<TRareTexts>(*m_rare);
    }
    return *m_rare;
}

PhysicalInformation::PhysicalInformation() { m_isPhysical = true; }

PhysicalTexts::~PhysicalTexts() = default;

// The members of PhysicalTexts are all strings filled by position, so the order here must follow
// the struct's declaration; two swapped entries would still compile.
PhysicalInformation::PhysicalInformation(QString uniqueIdentifier, uint16_t address, bool directAccess,
                                         QString mnemonic, QString expandedName, QString description,
                                         QString defaultValue, QString readCommand, QString writeCommand,
                                         QString stringFormat, std::shared_ptr<Statement> isSigned,
                                         QString registerAttribute, int16_t sizeConcatenation,
                                         bool alwaysWrites)
    : PhysicalInformation(
          PhysicalTexts{std::move(uniqueIdentifier), std::move(mnemonic), std::move(expandedName),
                        std::move(description), std::move(defaultValue), std::move(readCommand),
                        std::move(writeCommand), std::move(stringFormat), std::move(registerAttribute)},
          address, directAccess, std::move(isSigned), sizeConcatenation, alwaysWrites)
{
}

PhysicalInformation::PhysicalInformation(PhysicalTexts&& texts, uint16_t address, bool directAccess,
                                         std::shared_ptr<Statement> isSigned, int16_t sizeConcatenation,
                                         bool alwaysWrites)
    : RegisterInformation(std::move(isSigned))
{
    m_texts.uniqueIdentifier = std::move(texts.uniqueIdentifier);
    m_address = address;
    m_directAccess = directAccess;
    m_texts.mnemonic = std::move(texts.mnemonic);
    m_texts.expandedName = std::move(texts.expandedName);
    m_texts.description = std::move(texts.description);
    m_texts.defaultValue = std::move(texts.defaultValue);
    SetRareTexts(std::move(texts.readCommand), std::move(texts.writeCommand), std::move(texts.stringFormat));
    m_texts.registerAttribute = std::move(texts.registerAttribute);
    m_sizeConcatenation = sizeConcatenation;
    // The base constructor used here leaves the flag false, and block reads store nothing for such
    // a register.
    m_isPhysical = true;
    m_alwaysWrites = alwaysWrites;
}

// As with the physical texts, position decides: hideText stands before format here, although the
// record itself declares it last.
VirtualInformation::VirtualInformation(const QString& uniqueIdentifier, const QString& mnemonic,
                                       const QString& expandedName, const QString& description,
                                       const QString& defaultValue, const QString& registerAttribute,
                                       const QString& stringConcatenation, const QString& hideText,
                                       const QString& format, const QString& file,
                                       const QString& certEnableRegister, const QString& certNameRegister,
                                       const QString& certSizeRegister, const QString& certData,
                                       const QString& certMaxSize)
    : VirtualInformation(VirtualTexts{uniqueIdentifier, mnemonic, expandedName, description, defaultValue,
                                      registerAttribute, stringConcatenation, hideText, format, file,
                                      certEnableRegister, certNameRegister, certSizeRegister, certData,
                                      certMaxSize})
{
}

VirtualTexts::~VirtualTexts() = default;

// The base is default-constructed, so the statement is the empty one, the physical flag stays
// false and no rare texts are held. Inherited texts are assigned in the body because an
// initializer list can name only the class's own members and its bases.
VirtualInformation::VirtualInformation(VirtualTexts&& texts)
    : m_stringConcatenation(std::move(texts.stringConcatenation))
    , m_format(std::move(texts.format))
    , m_file(std::move(texts.file))
    , m_certEnableRegister(std::move(texts.certEnableRegister))
    , m_certNameRegister(std::move(texts.certNameRegister))
    , m_certSizeRegister(std::move(texts.certSizeRegister))
    , m_certData(std::move(texts.certData))
    , m_certMaxSize(std::move(texts.certMaxSize))
    , m_hideText(std::move(texts.hideText))
{
    m_texts.uniqueIdentifier = std::move(texts.uniqueIdentifier);
    m_texts.mnemonic = std::move(texts.mnemonic);
    m_texts.expandedName = std::move(texts.expandedName);
    m_texts.description = std::move(texts.description);
    m_texts.defaultValue = std::move(texts.defaultValue);
    m_texts.registerAttribute = std::move(texts.registerAttribute);
}
