// Small blocks of a few fixed sizes for what the scene makes and drops all through play (life
// tokens, event listeners): a released block goes on a free list of its size and is handed out
// again, so steady play takes nothing from the heap. Blocks are never given back to the system.
// Any thread may allocate and release. Under the address sanitizer every block comes from the
// heap and goes back to it, so that a use after release is still caught.
#pragma once
#include <cstddef>
#include <new>

namespace vt {

void* PoolAllocate(std::size_t bytes);
void PoolRelease(void* block, std::size_t bytes) noexcept;

// A standard allocator over the pool, for std::allocate_shared and the like.
template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}  // NOLINT: rebinding is implicit
    T* allocate(std::size_t n) {
        static_assert(alignof(T) <= alignof(std::max_align_t), "the pool's blocks are aligned for ordinary types only");
        return static_cast<T*>(PoolAllocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { PoolRelease(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept { return true; }
};

}  // namespace vt
