/*
 * Implements registers whose parts are shared until written and whose physical records may live in
 * the register's own allocation. CRegister reads through a raw pointer that follows either a
 * shared parts record or parts placed beside it, and a setter first makes the record its own.
 * PhysicalRegister::Make builds the register together with its information in one block and hands
 * out pointers that count on that block. Copying or assigning moves a register onto shared
 * pointers, so a copy doesn't depend on the source register staying alive.
 */
#include "model/Register.h"

#include <utility>

#include "model/BlockPieces.h"

Concatenation::Concatenation(const QString& registerId, const Expression& value)
    : m_register(registerId)
    , m_value(value)
{
}

Composition::Composition()
    : m_concatenations(MakeSharedList<Concatenation>())
{
}

// A null list becomes an empty one, so a composition built here has a list to walk.
Composition::Composition(SharedList<Concatenation> concatenations)
    : m_concatenations(concatenations ? std::move(concatenations) : MakeSharedList<Concatenation>())
{
}

namespace {
// Shared by every register made without parts; never changed (a Set… copies it first).
const std::shared_ptr<RegisterParts>& DefaultParts()
{
    // The static holds a reference itself, so one register using this record already makes the
    // count 2. OwnParts therefore copies it before any write.
    static const std::shared_ptr<RegisterParts> parts = std::make_shared<RegisterParts>();
    return parts;
}
} // namespace

CRegister::CRegister()
    : CRegister(DefaultParts())
{
}

// The record is new and held once, so the first setter writes into it without copying.
CRegister::CRegister(SpecialDependency specialDependency, Constraints constraints,
                     VisualFormatting visualFormatting)
    : CRegister(std::make_shared<RegisterParts>(
          RegisterParts{std::move(specialDependency), std::move(constraints), std::move(visualFormatting)}))
{
}

CRegister::CRegister(std::shared_ptr<RegisterParts> parts)
    : m_sharedParts(parts ? std::move(parts) : DefaultParts())
{
    // Set in the body because m_parts is declared before m_sharedParts: in the initialiser list it
    // would be initialised first and read a pointer not yet constructed.
    m_parts = m_sharedParts.get();
}

// Leaves m_sharedParts null, which is how copying and OwnParts recognise parts that sit beside the
// register.
CRegister::CRegister(RegisterParts* ownParts)
    : m_parts(ownParts)
{
}

// A shared record is shared once more, and a later setter on either side separates them. Parts
// beside the source are copied instead, since they go away with its allocation.
CRegister::CRegister(const CRegister& other)
    : m_sharedParts(other.m_sharedParts ? other.m_sharedParts
                                        : std::make_shared<RegisterParts>(*other.m_parts))
{
    m_parts = m_sharedParts.get();
}

CRegister& CRegister::operator=(const CRegister& other)
{
    // Without this test, self-assignment would move parts that sit beside the register into a
    // needless new record.
    if (this != &other) {
        m_sharedParts =
            other.m_sharedParts ? other.m_sharedParts : std::make_shared<RegisterParts>(*other.m_parts);
        m_parts = m_sharedParts.get();
    }
    return *this;
}

// Every setter goes through here. With two registers on one record the count is 2: the first to
// write gets a copy with count 1, and the other, now the sole holder, later writes in place.
RegisterParts& CRegister::OwnParts()
{
    // Parts beside the register, or a record no other register holds, are this register's alone.
    if (m_sharedParts && m_sharedParts.use_count() != 1) {
        m_sharedParts = std::make_shared<RegisterParts>(*m_sharedParts);
        m_parts = m_sharedParts.get();
    }
    return *m_parts;
}

std::shared_ptr<RegisterInformation> CRegister::GetInformation() const
{
    return std::make_shared<RegisterInformation>();
}

void CRegister::SetInformation(std::shared_ptr<RegisterInformation> /*information*/) {}

const RegisterInformation& CRegister::Information() const
{
    // Made once and never changed: every thread may read it.
    static const RegisterInformation empty;
    return empty;
}

// A physical register with its record (and, with OwnParts, its parts) in one allocation.
template <bool OwnParts> struct TPhysicalRegisterBlock;

template <> struct TPhysicalRegisterBlock<true>
{
    // Members are constructed in declaration order and destroyed in reverse, so the information
    // and parts exist before reg takes their addresses and outlive it. Keep reg last.
    TPhysicalRegisterBlock(PhysicalInformation&& record, SpecialDependency&& dependency,
                           Constraints&& constraints, VisualFormatting&& formatting)
        : information(std::move(record))
        , parts{std::move(dependency), std::move(constraints), std::move(formatting)}
        , reg(PhysicalRegister::TInBlock{}, &information, &parts)
    {
    }

    PhysicalInformation information;
    RegisterParts parts;
    PhysicalRegister reg;
};

template <> struct TPhysicalRegisterBlock<false>
{
    // Only the information lives in this block; the parts stay in a record that other registers
    // may hold too.
    TPhysicalRegisterBlock(PhysicalInformation&& record, std::shared_ptr<RegisterParts> sharedParts)
        : information(std::move(record))
        , reg(PhysicalRegister::TInBlock{}, &information, std::move(sharedParts))
    {
    }

    PhysicalInformation information;
    PhysicalRegister reg;
};

PhysicalRegister::PhysicalRegister()
    : m_information(std::make_shared<PhysicalInformation>())
{
}

// The explicit conversion gives both branches of the conditional a common type. A null argument
// gets a default record, so Information can dereference without a test.
PhysicalRegister::PhysicalRegister(std::shared_ptr<PhysicalInformation> information,
                                   SpecialDependency specialDependency, Constraints constraints,
                                   VisualFormatting visualFormatting)
    : CRegister(std::move(specialDependency), std::move(constraints), std::move(visualFormatting))
    , m_information(information ? std::shared_ptr<RegisterInformation>(std::move(information))
                                : std::make_shared<PhysicalInformation>())
{
}

PhysicalRegister::PhysicalRegister(std::shared_ptr<PhysicalInformation> information,
                                   std::shared_ptr<RegisterParts> parts)
    : CRegister(std::move(parts))
    , m_information(information ? std::shared_ptr<RegisterInformation>(std::move(information))
                                : std::make_shared<PhysicalInformation>())
{
}

// Used only while a block is being built. m_information stays null to mark the in-block record,
// and m_block is still empty until Make fills it in, because the owning pointer doesn't exist yet.
PhysicalRegister::PhysicalRegister(TInBlock, PhysicalInformation* information, RegisterParts* parts)
    : CRegister(parts)
    , m_blockInformation(information)
{
}

PhysicalRegister::PhysicalRegister(TInBlock, PhysicalInformation* information,
                                   std::shared_ptr<RegisterParts> parts)
    : CRegister(std::move(parts))
    , m_blockInformation(information)
{
}

// The copy lies outside the source's block, so it takes an owning pointer and leaves its own block
// fields empty. If the record is in the source's block, that pointer keeps the whole block alive.
PhysicalRegister::PhysicalRegister(const PhysicalRegister& other)
    : CRegister(other)
    , m_information(other.GetInformation())
{
}

PhysicalRegister& PhysicalRegister::operator=(const PhysicalRegister& other)
{
    if (this != &other) {
        CRegister::operator=(other);
        m_information = other.GetInformation();
        // The register now uses the shared record, so the link to its in-block one is dropped.
        // That record's memory is released only with the block.
        m_blockInformation = nullptr;
        m_block.reset();
    }
    return *this;
}

std::shared_ptr<PhysicalRegister> PhysicalRegister::Make(PhysicalInformation&& information,
                                                         SpecialDependency&& specialDependency,
                                                         Constraints&& constraints,
                                                         VisualFormatting&& visualFormatting)
{
    auto block = std::allocate_shared<TPhysicalRegisterBlock<true>>(
        BlockPieces::TAllocator<TPhysicalRegisterBlock<true>>(), std::move(information),
        std::move(specialDependency), std::move(constraints), std::move(visualFormatting));
    // A weak reference, because a shared one would make the block hold itself and never be freed.
    block->reg.m_block = block;
    PhysicalRegister* const reg = &block->reg;
    // The result points at reg but shares the block's count, so the register, its information and
    // its parts are released together, once the last such pointer is gone.
    return std::shared_ptr<PhysicalRegister>(std::move(block), reg);
}

std::shared_ptr<PhysicalRegister> PhysicalRegister::Make(PhysicalInformation&& information,
                                                         std::shared_ptr<RegisterParts> parts)
{
    auto block = std::allocate_shared<TPhysicalRegisterBlock<false>>(
        BlockPieces::TAllocator<TPhysicalRegisterBlock<false>>(), std::move(information), std::move(parts));
    // Same self-reference as in the other Make; GetInformation locks it to hand out the in-block
    // record.
    block->reg.m_block = block;
    PhysicalRegister* const reg = &block->reg;
    return std::shared_ptr<PhysicalRegister>(std::move(block), reg);
}

std::size_t PhysicalRegister::BlockPiecesHeld() { return BlockPieces::Held(); }

std::shared_ptr<RegisterInformation> PhysicalRegister::GetInformation() const
{
    // A record set later or taken over by copying goes before the in-block one, the same choice
    // Information makes.
    if (m_information) {
        return m_information;
    }
    // The record shares the allocation's count, so a caller may keep it after the register is gone.
    return std::shared_ptr<RegisterInformation>(m_block.lock(), m_blockInformation);
}

// After a replacement the in-block record is no longer answered, but pointers to it handed out
// earlier stay valid.
void PhysicalRegister::SetInformation(std::shared_ptr<RegisterInformation> information)
{
    if (information) {
        m_information = std::move(information);
    }
}

// A null record is replaced by a default one, which Information relies on when it dereferences
// m_information. Virtual registers have no in-block form, so the compiler's own copy operations
// suffice: a copy shares the record.
VirtualRegister::VirtualRegister(std::shared_ptr<VirtualInformation> information,
                                 SpecialDependency specialDependency, Constraints constraints,
                                 Composition composition, VisualFormatting visualFormatting)
    : CRegister(std::move(specialDependency), std::move(constraints), std::move(visualFormatting))
    , m_information(information ? std::shared_ptr<RegisterInformation>(std::move(information))
                                : std::make_shared<VirtualInformation>())
    , m_composition(std::move(composition))
{
}

VirtualRegister::VirtualRegister(std::shared_ptr<VirtualInformation> information,
                                 std::shared_ptr<RegisterParts> parts, Composition composition)
    : CRegister(std::move(parts))
    , m_information(information ? std::shared_ptr<RegisterInformation>(std::move(information))
                                : std::make_shared<VirtualInformation>())
    , m_composition(std::move(composition))
{
}

// Only the record changes; the parts and the composition stay as they were.
void VirtualRegister::SetInformation(std::shared_ptr<RegisterInformation> information)
{
    if (information) {
        m_information = std::move(information);
    }
}
