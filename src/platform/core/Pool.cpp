#include "platform/core/Pool.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace vt {

namespace {

constexpr std::size_t kGrain = alignof(std::max_align_t);
constexpr std::size_t kClasses = 16;  // blocks of up to 16 grains (256 bytes) are pooled

struct FreeBlock {
    FreeBlock* next;
};

// Held for a pointer's push or pop: a spin costs a few instructions where a mutex's lock and
// unlock cost dozens, and a recycled lane takes and gives back dozens of blocks. A waiter
// yields, so a holder that lost its core gets it back.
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
    return ::operator new((c + 1) * kGrain);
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
    for (; free < count; ++free) PoolRelease(::operator new((c + 1) * kGrain), bytes);
}

void PoolAdd(std::size_t bytes, std::size_t count) {
    const std::size_t c = ClassOf(bytes);
    if (!kPooled || c >= kClasses) return;
    for (std::size_t i = 0; i < count; ++i) PoolRelease(::operator new((c + 1) * kGrain), bytes);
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
