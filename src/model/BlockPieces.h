// Memory for the model's small objects that a reader makes by the thousand and that mostly go
// together with their device: each thread cuts them one after the other from larger pieces of the
// heap. A cut costs a few instructions where a heap allocation costs a hundred or more, and objects
// made together lie together. A piece goes back to the heap once its thread has gone on to another
// (or ended) and everything cut from it is gone, whichever thread lets the last one go.
#pragma once

#include <cstddef>

namespace BlockPieces {
/// Room for bytes (at most a few kilobytes) from this thread's piece, aligned for any object.
void* Cut(std::size_t bytes);
/// Gives back what Cut gave, on any thread.
void LetGo(void* block) noexcept;
/// How many pieces are held now, over every thread.
std::size_t Held();

/// For std::allocate_shared: the object and its counts in one cut.
template <typename T> struct TAllocator
{
    using value_type = T;

    TAllocator() = default;
    template <typename U> TAllocator(const TAllocator<U>& /*other*/) noexcept {}

    T* allocate(std::size_t count) { return static_cast<T*>(Cut(count * sizeof(T))); }
    void deallocate(T* block, std::size_t /*count*/) noexcept { LetGo(block); }

    template <typename U> bool operator==(const TAllocator<U>& /*other*/) const noexcept { return true; }
};
} // namespace BlockPieces
