#include "model/Register.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

Concatenation::Concatenation(const QString& registerId, const Expression& value)
    : m_register(registerId)
    , m_value(value)
{
}

Composition::Composition()
    : m_concatenations(MakeSharedList<Concatenation>())
{
}

Composition::Composition(SharedList<Concatenation> concatenations)
    : m_concatenations(concatenations ? std::move(concatenations) : MakeSharedList<Concatenation>())
{
}

namespace {
// Shared by every register made without parts; never changed (a Set… copies it first).
const std::shared_ptr<RegisterParts>& DefaultParts()
{
    static const std::shared_ptr<RegisterParts> parts = std::make_shared<RegisterParts>();
    return parts;
}
} // namespace

CRegister::CRegister()
    : CRegister(DefaultParts())
{
}

CRegister::CRegister(SpecialDependency specialDependency, Constraints constraints,
                     VisualFormatting visualFormatting)
    : CRegister(std::make_shared<RegisterParts>(
          RegisterParts{std::move(specialDependency), std::move(constraints), std::move(visualFormatting)}))
{
}

CRegister::CRegister(std::shared_ptr<RegisterParts> parts)
    : m_sharedParts(parts ? std::move(parts) : DefaultParts())
{
    m_parts = m_sharedParts.get();
}

CRegister::CRegister(RegisterParts* ownParts)
    : m_parts(ownParts)
{
}

CRegister::CRegister(const CRegister& other)
    : m_sharedParts(other.m_sharedParts ? other.m_sharedParts
                                        : std::make_shared<RegisterParts>(*other.m_parts))
{
    m_parts = m_sharedParts.get();
}

CRegister& CRegister::operator=(const CRegister& other)
{
    if (this != &other) {
        m_sharedParts =
            other.m_sharedParts ? other.m_sharedParts : std::make_shared<RegisterParts>(*other.m_parts);
        m_parts = m_sharedParts.get();
    }
    return *this;
}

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

namespace {
// Physical registers are made by the thousand while a description is read, and mostly go together
// with their device. Each thread cuts their blocks one after the other from pieces of the heap: a
// cut costs a few instructions where a heap allocation costs a hundred or more, and blocks made
// together lie together. A piece goes back to the heap once its thread has gone on to another (or
// ended) and every block cut from it is gone, whichever thread lets the last one go.
constexpr std::size_t kPieceBytes = 32 * 1024;
// The piece's count sits in its first line; the blocks follow.
constexpr std::size_t kPieceHead = 64;
constexpr std::size_t kCutAlignment = alignof(std::max_align_t);

std::atomic<std::size_t> s_piecesHeld{0};

struct TPieceHead
{
    // Blocks let go less the blocks cut, once the cutting thread has added these on leaving the
    // piece: it reaches zero exactly when the piece is left and nothing cut from it is held.
    std::atomic<int64_t> balance{0};
};

TPieceHead& HeadOf(void* block)
{
    // Pieces are aligned to their size: a block's piece starts at its address rounded down.
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    return *std::launder(reinterpret_cast<TPieceHead*>(address & ~(std::uintptr_t{kPieceBytes} - 1)));
}

void FreePiece(TPieceHead& head)
{
    head.~TPieceHead();
    std::free(&head);
    s_piecesHeld.fetch_sub(1, std::memory_order_relaxed);
}

class TPieceCutter
{
public:
    TPieceCutter() = default;
    TPieceCutter(const TPieceCutter&) = delete;
    TPieceCutter& operator=(const TPieceCutter&) = delete;
    ~TPieceCutter() { Leave(); }

    void* Cut(std::size_t bytes)
    {
        bytes = (bytes + kCutAlignment - 1) & ~(kCutAlignment - 1);
        if (bytes > kPieceBytes - kPieceHead) {
            throw std::bad_alloc();
        }
        if (m_piece == nullptr || m_used + bytes > kPieceBytes) {
            Leave();
            void* const piece = std::aligned_alloc(kPieceBytes, kPieceBytes);
            if (piece == nullptr) {
                throw std::bad_alloc();
            }
            s_piecesHeld.fetch_add(1, std::memory_order_relaxed);
            m_piece = static_cast<unsigned char*>(piece);
            new (piece) TPieceHead;
            m_used = kPieceHead;
        }
        void* const block = m_piece + m_used;
        m_used += bytes;
        ++m_cuts;
        return block;
    }

private:
    void Leave()
    {
        if (m_piece == nullptr) {
            return;
        }
        TPieceHead& head = *std::launder(reinterpret_cast<TPieceHead*>(m_piece));
        if (head.balance.fetch_add(m_cuts, std::memory_order_acq_rel) + m_cuts == 0) {
            FreePiece(head);
        }
        m_piece = nullptr;
        m_cuts = 0;
    }

    unsigned char* m_piece = nullptr;
    std::size_t m_used = 0;
    int64_t m_cuts = 0;
};

thread_local TPieceCutter t_cutter;

void LetGo(void* block)
{
    TPieceHead& head = HeadOf(block);
    if (head.balance.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        FreePiece(head);
    }
}

// Gives a register block (with its counts) its memory from the thread's piece.
template <typename T> struct TPieceAllocator
{
    using value_type = T;

    TPieceAllocator() = default;
    template <typename U> TPieceAllocator(const TPieceAllocator<U>& /*other*/) noexcept {}

    T* allocate(std::size_t count) { return static_cast<T*>(t_cutter.Cut(count * sizeof(T))); }
    void deallocate(T* block, std::size_t /*count*/) noexcept { LetGo(block); }

    template <typename U> bool operator==(const TPieceAllocator<U>& /*other*/) const noexcept { return true; }
};
} // namespace

// A physical register with its record (and, with OwnParts, its parts) in one allocation.
template <bool OwnParts> struct TPhysicalRegisterBlock;

template <> struct TPhysicalRegisterBlock<true>
{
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
        TPieceAllocator<TPhysicalRegisterBlock<true>>(), std::move(information), std::move(specialDependency),
        std::move(constraints), std::move(visualFormatting));
    block->reg.m_block = block;
    PhysicalRegister* const reg = &block->reg;
    return std::shared_ptr<PhysicalRegister>(std::move(block), reg);
}

std::shared_ptr<PhysicalRegister> PhysicalRegister::Make(PhysicalInformation&& information,
                                                         std::shared_ptr<RegisterParts> parts)
{
    auto block = std::allocate_shared<TPhysicalRegisterBlock<false>>(
        TPieceAllocator<TPhysicalRegisterBlock<false>>(), std::move(information), std::move(parts));
    block->reg.m_block = block;
    PhysicalRegister* const reg = &block->reg;
    return std::shared_ptr<PhysicalRegister>(std::move(block), reg);
}

std::size_t PhysicalRegister::BlockPiecesHeld() { return s_piecesHeld.load(std::memory_order_relaxed); }

std::shared_ptr<RegisterInformation> PhysicalRegister::GetInformation() const
{
    if (m_information) {
        return m_information;
    }
    // The record shares the allocation's count, so a caller may keep it after the register is gone.
    return std::shared_ptr<RegisterInformation>(m_block.lock(), m_blockInformation);
}

void PhysicalRegister::SetInformation(std::shared_ptr<RegisterInformation> information)
{
    if (information) {
        m_information = std::move(information);
    }
}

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

void VirtualRegister::SetInformation(std::shared_ptr<RegisterInformation> information)
{
    if (information) {
        m_information = std::move(information);
    }
}
