// The block pool: every pooled size holds what is written to it, and a released block is handed
// out again for the next request of its size (except under the address sanitizer, where every
// block goes back to the heap so that a use after release is still caught).
#include "platform/core/Pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace {

using vt::kPooled;

TEST(PoolTest, BlocksOfEverySizeHoldTheirBytesAndReleasedOnesComeBack) {
    for (std::size_t bytes : {1u, 16u, 17u, 100u, 256u, 257u, 408u, 512u, 513u, 4096u}) {
        std::vector<unsigned char*> blocks;
        for (int i = 0; i < 8; ++i) {
            auto* b = static_cast<unsigned char*>(vt::PoolAllocate(bytes));
            std::memset(b, i + 1, bytes);
            blocks.push_back(b);
        }
        for (int i = 0; i < 8; ++i)
            for (std::size_t k = 0; k < bytes; ++k) ASSERT_EQ(blocks[size_t(i)][k], i + 1) << bytes;
        void* last = blocks.back();
        for (unsigned char* b : blocks) vt::PoolRelease(b, bytes);
        void* again = vt::PoolAllocate(bytes);
        if (kPooled && bytes <= 512) { EXPECT_EQ(again, last) << bytes; }
        vt::PoolRelease(again, bytes);
    }
}

TEST(PoolTest, SharedObjectsThroughThePoolLiveAndDieAsUsual) {
    auto token = std::make_shared<int>(5);
    {
        auto held = std::allocate_shared<std::shared_ptr<int>>(vt::PoolAllocator<std::shared_ptr<int>>(), token);
        EXPECT_EQ(**held, 5);
        EXPECT_EQ(token.use_count(), 2);
        std::weak_ptr<std::shared_ptr<int>> weak = held;
        held.reset();
        EXPECT_TRUE(weak.expired());
    }
    EXPECT_EQ(token.use_count(), 1);
}

// The window's painting threads allocate beside the game's: no block may go to two holders.
TEST(PoolTest, ThreadsTakingAndGivingBackAtOnceNeverShareABlock) {
    constexpr int kThreads = 4, kRounds = 4000, kHeld = 8;
    std::vector<int> torn(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &torn] {
            uint64_t* held[kHeld];
            for (int r = 0; r < kRounds; ++r) {
                const uint64_t mark = (uint64_t(t) << 32) | uint64_t(r);
                for (auto*& b : held) {
                    b = static_cast<uint64_t*>(vt::PoolAllocate(48));
                    b[0] = b[5] = mark;
                }
                std::this_thread::yield();
                for (uint64_t* b : held) {
                    if (b[0] != mark || b[5] != mark) ++torn[size_t(t)];
                    vt::PoolRelease(b, 48);
                }
            }
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(torn[size_t(t)], 0) << "thread " << t;
}

}  // namespace
