// Sequences claimed as the scene is built run in play without the heap: their frames, whatever
// their size, their entries and the run's copy of the list come from what the claims made.
// Counted by the shared allocation counter.
#include <gtest/gtest.h>

// The counting operator new is defined by the binary's other counted test.
#define VT_ALLOCATION_COUNTS_ONLY
#include "bench/AllocationCounter.h"
#include "platform/core/Pool.h"
#include "platform/scene/World.h"
#include "platform/time/Sequence.h"

namespace {

using vt::kPooled;

class Runner : public vt::Component {
public:
    int steps = 0;
    // Two kinds of frame, the second holding more across its waits.
    vt::Sequence Short() {
        co_await vt::NextFrame{};
        ++steps;
    }
    vt::Sequence Long() {
        double held[4] = {};
        for (double& h : held) {
            co_await vt::NextFrame{};
            h = 1;
            ++steps;
        }
        for (double h : held) steps += h == 1 ? 0 : 100;  // what it held lived through its waits
    }
};

TEST(SequenceAllocationTest, ClaimedSequencesOfAnySizeRunFromTheirClaims) {
    if (!kPooled) GTEST_SKIP() << "under the address sanitizer every pooled block comes from the heap";
    vt::World world;
    vt::Node* node = world.CreateNode("N");
    Runner* a = node->AddComponent<Runner>();
    Runner* b = node->AddComponent<Runner>();
    world.BuildScene();
    world.Step(0.1);
    world.scheduler.ClaimSequences(3);  // as the scene's components claim them when it is built
    const bench::Allocs before = bench::Allocs::Now();
    a->StartSequence(a->Short());
    b->StartSequence(b->Long());
    a->StartSequence(a->Long());
    for (int i = 0; i < 16; ++i) world.Step(0.1);
    EXPECT_EQ((bench::Allocs::Now() - before).count, 0u);
    EXPECT_EQ(a->steps, 1 + 4);
    EXPECT_EQ(b->steps, 4);
}

}  // namespace
