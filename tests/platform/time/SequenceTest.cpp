// The clocks, timed sequences and delayed calls by name: waits on scaled and real time and on a
// condition, stopping (also from inside), and nothing running for a deactivated or dead owner.
#include "platform/time/Sequence.h"
#include "platform/core/Function.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/World.h"

namespace {

using vt::Sequence;
using Log = std::vector<std::string>;

// Adds nothing of its own: sequences and delayed calls belong to a component, and this is the
// owner the tests start, stop and destroy.
class Runner : public vt::Component {};

// Notes when the coroutine frame that owns it is destroyed.
struct Guard {
    // Written to from the destructor, so the log has to outlive the coroutine frame that holds the
    // guard.
    Log* log;
    ~Guard() { log->push_back("freed"); }
};

class SequenceTest : public ::testing::Test {
protected:
    SequenceTest() {
        node = world.CreateNode("N");
        runner = node->AddComponent<Runner>();
        world.BuildScene();
    }
    // The default step of 0.25 is exact in binary, so a wait of 0.5 ends on the second frame with
    // no rounding to allow for.
    void Frame(double dt = 0.25) { world.Step(dt); }
    // Empties the log as it returns it, so a check sees just what was added since the previous
    // Take.
    Log Take() {
        Log out;
        out.swap(log);
        return out;
    }

    vt::World world;
    vt::Node* node;
    Runner* runner;
    // Declared after the world and therefore destroyed before it. A test that puts a Guard in a
    // sequence must see that sequence end before the test does.
    Log log;
};

// Real time adds 0.5, 0.25 and 0.25. Scaled time adds 0.5, then 0 while frozen, then 0.25 x 2 =
// 0.5, which makes 1.0. The frozen step still counts as a frame.
TEST(ClockTest, TimeScaleZeroFreezesScaledTimeWhileRealTimeGoesOn) {
    vt::Clock c;
    c.Advance(0.5);
    c.timeScale = 0;
    c.Advance(0.25);
    EXPECT_EQ(c.deltaTime, 0);
    EXPECT_FLOAT_EQ(c.unscaledDeltaTime, 0.25f);
    EXPECT_DOUBLE_EQ(c.time, 0.5);
    EXPECT_DOUBLE_EQ(c.realtimeSinceStartup, 0.75);
    c.timeScale = 2;
    c.Advance(0.25);
    EXPECT_FLOAT_EQ(c.deltaTime, 0.5f);
    EXPECT_DOUBLE_EQ(c.time, 1.0);
    EXPECT_EQ(c.frameCount, 3);
}

TEST_F(SequenceTest, RunsAtOnceUpToItsFirstWaitThenResumesWhenTheScaledWaitIsOver) {
    // The lambda captures nothing and takes the log as a parameter. Parameters are copied into the
    // coroutine frame, while captures would stay in the temporary lambda object, which is gone
    // after this statement, before the first resume.
    runner->StartSequence([](Log* l) -> Sequence {
        l->push_back("begin");
        co_await vt::Wait{0.5};
        l->push_back("half");
        co_await vt::Wait{0};
        l->push_back("next frame");
    }(&log));
    EXPECT_EQ(Take(), Log{"begin"});
    Frame();
    EXPECT_TRUE(Take().empty());
    Frame();
    EXPECT_EQ(Take(), Log{"half"});
    Frame();
    EXPECT_EQ(Take(), Log{"next frame"}) << "a zero wait still yields the frame";
    EXPECT_EQ(world.scheduler.RunningCount(runner), 0);
}

TEST_F(SequenceTest, ScaledWaitsFreezeAtTimeScaleZeroAndRealWaitsDoNot) {
    runner->StartSequence([](Log* l) -> Sequence {
        co_await vt::Wait{0.5};
        l->push_back("scaled");
    }(&log));
    runner->StartSequence([](Log* l) -> Sequence {
        co_await vt::WaitReal{0.5};
        l->push_back("real");
    }(&log));
    world.clock.timeScale = 0;
    for (int i = 0; i < 8; ++i) Frame();
    EXPECT_EQ(Take(), Log{"real"});
    world.clock.timeScale = 1;
    // The eight frozen frames took nothing off the scaled wait, so its whole 0.5 is still to run:
    // two frames of 0.25.
    Frame();
    EXPECT_TRUE(Take().empty());
    Frame();
    EXPECT_EQ(Take(), Log{"scaled"});
}

TEST_F(SequenceTest, WaitUntilChecksItsConditionOncePerFrame) {
    int checks = 0;
    bool open = false;
    runner->StartSequence([](Log* l, int* n, bool* o) -> Sequence {
        co_await vt::WaitUntil{[n, o] {
            ++*n;
            return *o;
        }};
        l->push_back("through");
    }(&log, &checks, &open));
    for (int i = 0; i < 3; ++i) Frame();
    // Three frames give three checks, so starting the sequence did not evaluate the condition by
    // itself.
    EXPECT_EQ(checks, 3);
    open = true;
    Frame();
    EXPECT_EQ(checks, 4);
    EXPECT_EQ(Take(), Log{"through"});
    Frame();
    EXPECT_EQ(checks, 4);
}

// The endless sequence was started first and gets its turn before the stop in the same frame,
// hence one "other". The stopping one runs on to its next co_await, where its frame is destroyed
// and the guard logs "freed".
TEST_F(SequenceTest, StopAllSequencesFromInsideStopsAtTheNextSuspension) {
    runner->StartSequence([](Log* l) -> Sequence {
        for (;;) {
            co_await vt::NextFrame{};
            l->push_back("other");
        }
    }(&log));
    runner->StartSequence([](Runner* r, Log* l) -> Sequence {
        Guard g{l};
        co_await vt::Wait{0.25};
        r->StopAllSequences();
        l->push_back("stopping");
        co_await vt::Wait{0};
        l->push_back("after stop");
    }(runner, &log));
    Frame();
    EXPECT_EQ(Take(), (Log{"other", "stopping", "freed"}));
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(world.scheduler.RunningCount(runner), 0);

    // A sequence started after the stop runs normally.
    runner->StartSequence([](Log* l) -> Sequence {
        co_await vt::NextFrame{};
        l->push_back("fresh");
    }(&log));
    Frame();
    EXPECT_EQ(Take(), Log{"fresh"});
}

TEST_F(SequenceTest, DeactivationAndDestructionEndSequencesAndFreeTheirFrames) {
    runner->StartSequence([](Log* l) -> Sequence {
        Guard g{l};
        for (;;) {
            co_await vt::NextFrame{};
            l->push_back("tick");
        }
    }(&log));
    Frame();
    // Frees the frame right here: "freed" is in the log with no further Frame call.
    node->SetActive(false);
    EXPECT_EQ(Take(), (Log{"tick", "freed"}));
    // Started on an inactive node, the body does not even run up to its first suspension.
    runner->StartSequence([](Log* l) -> Sequence {
        l->push_back("never");
        co_return;
    }(&log));
    node->SetActive(true);
    Frame();
    EXPECT_TRUE(Take().empty()) << "sequences run only on active objects and do not come back";

    // A sequence that destroys its own object goes no further than its next suspension.
    runner->StartSequence([](Runner* r, Log* l) -> Sequence {
        Guard g{l};
        co_await vt::NextFrame{};
        r->node()->Destroy();
        l->push_back("destroyed");
        co_await vt::NextFrame{};
        l->push_back("after");
    }(runner, &log));
    Frame();
    Frame();
    EXPECT_EQ(Take(), (Log{"destroyed", "freed"}));
}

TEST_F(SequenceTest, DelayedCallsFireAfterScaledSecondsAndCanBeCancelledByName) {
    runner->Invoke("Disable", 0.5, [&] { log.push_back("Disable"); });
    runner->Invoke("StartResume", 0.5, [&] { log.push_back("StartResume"); });
    runner->Invoke("OpenFBWEB", 0, [&] { log.push_back("OpenFBWEB"); });
    EXPECT_TRUE(runner->IsInvoking("Disable"));
    EXPECT_FALSE(runner->IsInvoking("Other"));
    runner->CancelInvoke("StartResume");
    EXPECT_FALSE(runner->IsInvoking("StartResume"));
    EXPECT_TRUE(runner->IsInvoking("Disable"));

    Frame();
    EXPECT_EQ(Take(), Log{"OpenFBWEB"}) << "a zero delay waits for the next frame";
    world.clock.timeScale = 0;
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_TRUE(Take().empty()) << "frozen with the scaled clock";
    world.clock.timeScale = 1;
    // "Disable" had used 0.25 of its 0.5 before the freeze, so a single frame completes it.
    Frame();
    EXPECT_EQ(Take(), Log{"Disable"});
    EXPECT_FALSE(runner->IsInvoking("Disable"));
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_TRUE(Take().empty());
}

TEST_F(SequenceTest, ADelayedCallMayReschedule) {
    // Named and captured by reference so that the call can pass itself on. It has to stay alive
    // until the last rescheduled call has run.
    vt::Function<void()> again = [&] {
        log.push_back("tick");
        // The tick is logged before the size is tested, so the third one ends the chain. The log
        // must not be taken in between.
        if (log.size() < 3) runner->Invoke("Tick", 0.25, again);
    };
    runner->Invoke("Tick", 0.25, again);
    for (int i = 0; i < 6; ++i) Frame();
    EXPECT_EQ(Take(), (Log{"tick", "tick", "tick"}));
}

TEST_F(SequenceTest, ADestroyedComponentsDelayedCallsNeverRun) {
    runner->Invoke("Disable", 0.25, [&] { log.push_back("ran"); });
    node->Destroy();
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_TRUE(log.empty());
}

}  // namespace
