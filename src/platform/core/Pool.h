// Small blocks of a few fixed sizes for what the scene makes and drops all through play (life
// tokens, event listeners): a released block goes on a free list of its size and is handed out
// again, so steady play takes nothing from the heap. Blocks are never given back to the system.
// Any thread may allocate and release. Under the address sanitizer every block comes from the
// heap and goes back to it, so that a use after release is still caught.
#pragma once
#include <cstddef>
#include <memory>
#include <new>

namespace vt {

// Whether released blocks are kept and handed out again: not under the address sanitizer.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kPooled = false;
#else
inline constexpr bool kPooled = true;
#endif
#else
inline constexpr bool kPooled = true;
#endif

void* PoolAllocate(std::size_t bytes);
void PoolRelease(void* block, std::size_t bytes) noexcept;
// Makes sure at least `count` blocks for `bytes` are free now, so that as many can be taken
// later without the heap: for the moment a scene knows how many it will hold at once.
void PoolReserve(std::size_t bytes, std::size_t count);
// Adds `count` new blocks for `bytes` to the free ones, whatever is free now: for a holder that
// keeps count of the blocks it was given, so that the blocks others took meanwhile (the
// scene's own listeners subscribing as it starts) are not mistaken for its own coming back.
void PoolAdd(std::size_t bytes, std::size_t count);

namespace pool_detail {
inline thread_local std::size_t probed = 0;
// Takes from the heap and notes the size asked for.
template <class T>
struct ProbeAllocator {
    using value_type = T;
    ProbeAllocator() = default;
    template <class U>
    ProbeAllocator(const ProbeAllocator<U>&) noexcept {}  // NOLINT: rebinding is implicit
    T* allocate(std::size_t n) {
        probed = n * sizeof(T);
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { ::operator delete(p); }
    template <class U>
    bool operator==(const ProbeAllocator<U>&) const noexcept { return true; }
};
}  // namespace pool_detail

// The size of the block std::allocate_shared<T> takes from an allocator of its own (the
// object and the shared state around it, laid out as only the library knows): what
// PoolReserve is told for objects made that way. Measured once, by making one.
template <class T>
std::size_t SharedBlockBytes() {
    static const std::size_t bytes = [] {
        auto made = std::allocate_shared<T>(pool_detail::ProbeAllocator<T>());
        return pool_detail::probed;
    }();
    return bytes;
}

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
