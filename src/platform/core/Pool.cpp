#include "platform/core/Pool.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace vt {

namespace {

constexpr std::size_t kGrain = alignof(std::max_align_t);
constexpr std::size_t kClasses = 32;  // blocks of up to 32 grains (512 bytes: a scene's node) are pooled

struct FreeBlock {
    FreeBlock* next;
};

// A list runs dry at once for each object a scene builds as it starts (thousands, each with a
// life token): its blocks then come from the heap a page's worth at a time, in one allocation
// (no more than that, so that a size seldom asked for leaves little memory unused).
constexpr std::size_t kRefillBytes = 4096;
std::size_t BlocksPerRefill(std::size_t c) { return std::max<std::size_t>(4, kRefillBytes / ((c + 1) * kGrain)); }

// Held for a pointer's push or pop, by the game's thread nearly always: a spin costs a few
// instructions where a mutex's lock and unlock cost dozens, and a recycled lane takes and gives
// back dozens of blocks. A waiter yields, so a holder that lost its core gets it back.
class SpinLock {
public:
    void lock() noexcept {
        while (held_.exchange(true, std::memory_order_acquire))
            while (held_.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
    void unlock() noexcept { held_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> held_{false};
};

// Trivially destructible, so that blocks released by objects that die during the process's
// exit still find their list.
struct Pools {
    SpinLock lock;
    FreeBlock* free[kClasses] = {};
};

// `count` new blocks of class `c` from one allocation, linked in order; the first is returned
// and `last` set to the last.
FreeBlock* NewBlocks(std::size_t c, std::size_t count, FreeBlock*& last) {
    const std::size_t size = (c + 1) * kGrain;
    char* slab = static_cast<char*>(::operator new(size * count));
    for (std::size_t i = 0; i + 1 < count; ++i)
        reinterpret_cast<FreeBlock*>(slab + i * size)->next = reinterpret_cast<FreeBlock*>(slab + (i + 1) * size);
    last = reinterpret_cast<FreeBlock*>(slab + (count - 1) * size);
    last->next = nullptr;
    return reinterpret_cast<FreeBlock*>(slab);
}

// Puts the chain first..last in front of class `c`'s free blocks.
void Push(Pools& pools, std::size_t c, FreeBlock* first, FreeBlock* last) {
    std::lock_guard<SpinLock> hold(pools.lock);
    last->next = pools.free[c];
    pools.free[c] = first;
}

Pools& ThePools() {
    static Pools pools;
    return pools;
}

std::size_t ClassOf(std::size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / kGrain; }

}  // namespace

void* PoolAllocate(std::size_t bytes) {
    const std::size_t c = ClassOf(bytes);
    if (!kPooled || c >= kClasses) return ::operator new(bytes);
    Pools& pools = ThePools();
    {
        std::lock_guard<SpinLock> hold(pools.lock);
        if (FreeBlock* b = pools.free[c]) {
            pools.free[c] = b->next;
            return b;
        }
    }
    FreeBlock* last = nullptr;
    FreeBlock* first = NewBlocks(c, BlocksPerRefill(c), last);
    Push(pools, c, first->next, last);
    return first;
}

void PoolReserve(std::size_t bytes, std::size_t count) {
    const std::size_t c = ClassOf(bytes);
    if (!kPooled || c >= kClasses) return;
    Pools& pools = ThePools();
    std::size_t free = 0;
    {
        std::lock_guard<SpinLock> hold(pools.lock);
        for (FreeBlock* b = pools.free[c]; b && free < count; b = b->next) ++free;
    }
    if (free >= count) return;
    FreeBlock* last = nullptr;
    FreeBlock* first = NewBlocks(c, count - free, last);
    Push(pools, c, first, last);
}

void PoolAdd(std::size_t bytes, std::size_t count) {
    const std::size_t c = ClassOf(bytes);
    if (!kPooled || c >= kClasses) return;
    if (count == 0) return;
    FreeBlock* last = nullptr;
    FreeBlock* first = NewBlocks(c, count, last);
    Push(ThePools(), c, first, last);
}

void PoolRelease(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    const std::size_t c = ClassOf(bytes);
    if (!kPooled || c >= kClasses) {
        ::operator delete(block);
        return;
    }
    Pools& pools = ThePools();
    std::lock_guard<SpinLock> hold(pools.lock);
    auto* b = static_cast<FreeBlock*>(block);
    b->next = pools.free[c];
    pools.free[c] = b;
}

}  // namespace vt
