// Counts every heap allocation of the program that includes it, by replacing the global
// operator new and delete (so only a benchmark binary pays for the counting). Include it in
// exactly one source file of the binary; the binary's other files that read the counts define
// VT_ALLOCATION_COUNTS_ONLY before including it.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {

inline std::atomic<unsigned long long> g_allocs{0}, g_bytes{0};
// The calling thread's alone: a frame's own, apart from a worker painting pictures meanwhile.
inline thread_local unsigned long long t_allocs = 0, t_bytes = 0;

// Allocations and bytes so far; differences of two readings count what happened between.
struct Allocs {
    unsigned long long count, bytes;
    static Allocs Now() { return {g_allocs.load(), g_bytes.load()}; }
    static Allocs OnThisThread() { return {t_allocs, t_bytes}; }
    Allocs operator-(const Allocs& o) const { return {count - o.count, bytes - o.bytes}; }
};

inline void* Counted(std::size_t n) {
    ++t_allocs;
    t_bytes += n;
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(n, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

inline void* CountedAligned(std::size_t n, std::align_val_t a) {
    ++t_allocs;
    t_bytes += n;
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(n, std::memory_order_relaxed);
    const std::size_t al = std::max(sizeof(void*), std::size_t(a));
    void* p = nullptr;
    if (posix_memalign(&p, al, n ? n : 1) == 0) return p;
    throw std::bad_alloc();
}

}  // namespace bench

#ifndef VT_ALLOCATION_COUNTS_ONLY
void* operator new(std::size_t n) { return bench::Counted(n); }
void* operator new[](std::size_t n) { return bench::Counted(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try { return bench::Counted(n); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try { return bench::Counted(n); } catch (...) { return nullptr; }
}
void* operator new(std::size_t n, std::align_val_t a) { return bench::CountedAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return bench::CountedAligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#endif
