// The block pool: every pooled size holds what is written to it, and a released block is handed
// out again for the next request of its size (except under the address sanitizer, where every
// block goes back to the heap so that a use after release is still caught).
#include "platform/core/Pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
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

}  // namespace
