#include "model/BlockPieces.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace BlockPieces {
namespace {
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
} // namespace

void* Cut(std::size_t bytes) { return t_cutter.Cut(bytes); }

void LetGo(void* block) noexcept
{
    TPieceHead& head = HeadOf(block);
    if (head.balance.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        FreePiece(head);
    }
}

std::size_t Held() { return s_piecesHeld.load(std::memory_order_relaxed); }
} // namespace BlockPieces
