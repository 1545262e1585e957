// A run played from its scene's first frame takes nothing from the heap in any frame, the level
// change included, with the draw list built every frame as the browser and the window build
// it: every buffer a run needs is made with the scene or when the level is generated. Counted
// by the shared allocation counter.
#include <gtest/gtest.h>

// The counting operator new is defined by the binary's other counted test.
#define VT_ALLOCATION_COUNTS_ONLY
#include "bench/AllocationCounter.h"
#include "bench/Play.h"
#include "game/flow/LevelManager.h"
#include "platform/core/Pool.h"

namespace {

using vt::kPooled;

struct Counted {
    unsigned long long allocations = 0;
    long long firstFrame = -1;  // the first frame that allocated
};

// Plays until `levels` levels are passed and two seconds beyond, counting every frame's
// allocations; `reserve` as a front end does before its first frame.
Counted PlayCounted(int level, int levels, bool reserve) {
    Counted c;
    bench::Play p(level, reserve);
    const int first = Vantrel::LevelManager::level;
    double until = 600;  // a bound, should the bot never pass
    for (long long frame = 1; p.Now() < until; ++frame) {
        const bench::Allocs before = bench::Allocs::Now();
        p.Logic();
        p.Draw();
        const unsigned long long used = (bench::Allocs::Now() - before).count;
        if (used && c.firstFrame < 0) c.firstFrame = frame;
        c.allocations += used;
        if (until == 600 && Vantrel::LevelManager::level >= first + levels) until = p.Now() + 2;
    }
    EXPECT_EQ(Vantrel::LevelManager::level, first + levels) << "the run passed the levels it was to play";
    return c;
}

TEST(WholeRunAllocationTest, NoFrameOfARunAllocatesFromTheFirstThroughALevelChange) {
    if (!kPooled) GTEST_SKIP() << "under the address sanitizer every pooled block comes from the heap";
    const Counted c = PlayCounted(1, 1, true);
    EXPECT_EQ(c.allocations, 0u) << "the first frame to allocate: " << c.firstFrame;
}

TEST(WholeRunAllocationTest, WithoutTheRenderersReserveTheFirstFrameGrowsTheDrawList) {
    if (!kPooled) GTEST_SKIP() << "under the address sanitizer every pooled block comes from the heap";
    // What the test above would see if a front end drew without reserving first: the counter
    // sees the draw list's buffers grow.
    const Counted c = PlayCounted(1, 0, false);
    EXPECT_GT(c.allocations, 0u);
    EXPECT_EQ(c.firstFrame, 1);
}

}  // namespace
