// Tweens: delay, loops, relative and additive moves, clocks, and killing, pausing and
// completing them, also from their own callbacks and after their target died.
#include "platform/time/Tween.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/scene/World.h"

namespace {

using vt::Ease;
using vt::LoopType;
using vt::TweenHandle;
namespace Tweens = vt::Tweens;

class TweenTest : public ::testing::Test {
protected:
    // Tweens the fixture's value through a getter and a setter, with the target node as owner, so
    // killing by target or destroying the node reaches it. The handle is returned for further
    // settings to be chained on.
    TweenHandle Value(float end, float duration) {
        return Tweens::Float(target, [this] { return value; }, [this](float v) { value = v; }, end, duration);
    }
    // The 1e-9 slack keeps a rounding error in the summed time from adding a step. Run(0.5) makes
    // four steps of 0.125.
    void Run(double seconds, double dt = 0.125) {
        for (double t = 0; t < seconds - 1e-9; t += dt) world.Step(dt);
    }

    vt::World world;
    // Created from the world in its initialiser, so the world must stay declared above it.
    vt::Node* target = world.CreateNode("Target");
    float value = 0;
};

TEST_F(TweenTest, DefaultIsQuadraticEaseOutOnTheScaledClock) {
    int updates = 0, completes = 0;
    Value(4, 1).OnUpdate([&] { ++updates; }).OnComplete([&] { ++completes; });
    Run(0.5, 0.25);
    EXPECT_FLOAT_EQ(value, 3);  // 0.75 of the way at half time
    Run(0.5, 0.25);
    EXPECT_FLOAT_EQ(value, 4);
    // The tween finished after four steps of 0.25, so this further second must add no update and
    // no second completion.
    Run(1);
    EXPECT_EQ(updates, 4);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(world.tweens.Count(), 0);
}

// Half time gives 0.5^3 = 0.125 of the way to 10, which is 1.25.
TEST_F(TweenTest, ACustomCurveShapesTheTween) {
    Value(10, 1).SetEase([](float t) { return t * t * t; });
    Run(0.5);
    EXPECT_FLOAT_EQ(value, 1.25f);
}

// After 1 second in all, 0.5 has gone to the delay and 0.5 to the tween: 1 + (2 - 1) x 0.5 = 1.5.
// A start value taken at creation would give 3.5 instead.
TEST_F(TweenTest, DelayHoldsTheStartAndTheStartValueIsTakenWhenItEnds) {
    value = 5;
    Value(2, 1).SetEase(Ease::Linear).SetDelay(0.5f);
    Run(0.25);
    EXPECT_EQ(value, 5);
    value = 1;  // changed during the delay: the tween starts from here
    Run(0.75);
    EXPECT_FLOAT_EQ(value, 1.5f);
}

TEST_F(TweenTest, LoopsRestartOrGoBackAndForth) {
    struct Case {
        LoopType type;
        int loops;
        double at;
        float expected;
        bool completed;
    } cases[] = {
        {LoopType::Restart, 2, 0.5, 0.5f, false}, {LoopType::Restart, 2, 1.25, 0.25f, false},
        {LoopType::Restart, 2, 2.0, 1.0f, true},  {LoopType::Yoyo, 2, 1.25, 0.75f, false},
        {LoopType::Yoyo, 2, 2.0, 0.0f, true},     {LoopType::Yoyo, -1, 3.25, 0.75f, false},
        {LoopType::Yoyo, -1, 50.5, 0.5f, false},  {LoopType::Restart, -1, 50.25, 0.25f, false},
    };
    // A loop lasts one second. Yoyo runs its odd loops backwards, so 1.25 and 3.25 both read 1 -
    // 0.25 = 0.75, and two full loops end back at 0. A count of -1 does not complete, even after
    // 50 loops.
    for (const Case& c : cases) {
        vt::World w;
        float v = 0;
        bool done = false;
        Tweens::Float(nullptr, [&] { return v; }, [&](float x) { v = x; }, 1, 1)
            .SetEase(Ease::Linear)
            .SetLoops(c.loops, c.type)
            .OnComplete([&] { done = true; });
        for (double t = 0; t < c.at - 1e-9; t += 0.25) w.Step(0.25);
        EXPECT_FLOAT_EQ(v, c.expected) << int(c.type) << " x" << c.loops << " at " << c.at;
        EXPECT_EQ(done, c.completed) << int(c.type) << " x" << c.loops << " at " << c.at;
    }
}

TEST_F(TweenTest, RelativeEndsAtStartPlusEnd) {
    value = 2;
    Value(3, 1).SetRelative();
    Run(1);
    EXPECT_FLOAT_EQ(value, 5);
    Tweens::LocalMoveY(target, -1, 1).SetRelative();
    // Set after the tween was made but before its first step. The start is read when the tween
    // begins to run, so it ends at 4 - 1 = 3.
    target->localPosition.y = 4;
    Run(1);
    EXPECT_FLOAT_EQ(target->localPosition.y, 3);
}

// Both turns add their share to the current angle: 30 + 45 - 15 = 60 at half time. The script's
// 100 makes it 160, and the remaining 45 - 15 brings it to 190.
TEST_F(TweenTest, LocalRotateAddAccumulatesWithWhateverElseTurnsTheNode) {
    target->localEulerAngles.z = 30;
    Tweens::LocalRotateAdd(target, {0, 0, 90}, 1).SetEase(Ease::Linear);
    Tweens::LocalRotateAdd(target, {0, 0, -30}, 1).SetEase(Ease::Linear);
    Run(0.5);
    EXPECT_FLOAT_EQ(target->localEulerAngles.z, 60);
    target->localEulerAngles.z += 100;  // a script turns it meanwhile
    Run(0.5);
    EXPECT_FLOAT_EQ(target->localEulerAngles.z, 190);

    // A turning gear: +360 forever keeps turning at the same pace.
    vt::Node* gear = world.CreateNode("Gear");
    Tweens::LocalRotateAdd(gear, {0, 0, 360}, 10).SetEase(Ease::Linear).SetLoops(-1);
    Run(12.5, 0.25);
    // 12.5 seconds at 36 degrees a second make 450 degrees, or 90 past a full turn. Adding 3600
    // first keeps fmod from returning a negative result if the stored angle is wrapped below zero.
    float z = std::fmod(gear->localEulerAngles.z + 3600, 360.0f);
    EXPECT_NEAR(z, 90, 1e-2f);
}

TEST_F(TweenTest, RealTimeTweensRunWhileTheTimeScaleIsZeroAndScaledOnesWait) {
    float real = 0;
    Value(1, 1).SetEase(Ease::Linear);
    Tweens::Float(nullptr, [&] { return real; }, [&](float v) { real = v; }, 1, 1).SetEase(Ease::Linear).SetUpdate(true);
    world.clock.timeScale = 0;
    Run(0.5);
    EXPECT_EQ(value, 0);
    EXPECT_FLOAT_EQ(real, 0.5f);
    // At half speed the next 0.5 seconds give the scaled tween 0.25, while the real one covers its
    // second half and reaches 1.
    world.clock.timeScale = 0.5f;
    Run(0.5);
    EXPECT_FLOAT_EQ(value, 0.25f);
    EXPECT_FLOAT_EQ(real, 1);
}

// Killing by target or id, with or without completing: completing jumps to the end and runs the
// completion callback; the kill callback runs either way; other tweens are untouched.
TEST_F(TweenTest, KillByTargetOrIdWithOrWithoutCompleting) {
    for (bool byId : {false, true})
        for (bool complete : {false, true}) {
            vt::World w;
            vt::Node* n = w.CreateNode("N");
            vt::Node* other = w.CreateNode("Other");
            std::string calls;
            Tweens::LocalMoveX(n, 8, 1)
                .SetEase(Ease::Linear)
                .SetId("move")
                .OnComplete([&] { calls += 'c'; })
                .OnKill([&] { calls += 'k'; });
            Tweens::LocalMoveX(other, 8, 1).SetEase(Ease::Linear).SetId("other");
            SCOPED_TRACE(std::string(byId ? "by id" : "by target") + (complete ? ", completing" : ""));
            w.Step(0.25);
            int killed = byId ? Tweens::Kill("move", complete) : Tweens::Kill(n, complete);
            EXPECT_EQ(killed, 1);
            // Without completing, the node stays where the step of 0.25 left it: 8 x 0.25 = 2.
            // Completing writes the end value 8 during the kill itself, and logs the completion
            // before the kill.
            EXPECT_FLOAT_EQ(n->localPosition.x, complete ? 8 : 2);
            EXPECT_EQ(calls, complete ? "ck" : "k");
            EXPECT_FALSE(Tweens::Exists("move"));
            w.Step(0.25);
            EXPECT_FLOAT_EQ(n->localPosition.x, complete ? 8 : 2);
            EXPECT_EQ(calls, complete ? "ck" : "k");
            EXPECT_FLOAT_EQ(other->localPosition.x, 4);
            EXPECT_EQ(Tweens::Kill("move", complete), 0);
        }
}

TEST_F(TweenTest, PauseResumeAndExistsById) {
    Value(1, 1).SetEase(Ease::Linear).SetId("speed");
    EXPECT_FALSE(Tweens::Exists("other"));
    Run(0.25);
    EXPECT_EQ(Tweens::Pause("speed"), 1);
    EXPECT_TRUE(Tweens::Exists("speed"));
    EXPECT_FALSE(Tweens::IsPlaying("speed"));
    // Time spent paused is not made up later: after resuming, the value goes on from 0.25 and
    // reaches 0.75 half a second on.
    Run(1);
    EXPECT_FLOAT_EQ(value, 0.25f);
    EXPECT_EQ(Tweens::Play("speed"), 1);
    EXPECT_TRUE(Tweens::IsPlaying("speed"));
    Run(0.5);
    EXPECT_FLOAT_EQ(value, 0.75f);
    Run(0.25);
    EXPECT_FALSE(Tweens::Exists("speed")) << "a finished tween is gone";
}

TEST_F(TweenTest, ADestroyedTargetsTweensNeverCallBack) {
    vt::Node* victim = world.CreateNode("Victim");
    int calls = 0;
    auto count = [&] { ++calls; };
    Tweens::LocalMoveX(victim, 5, 1).OnUpdate(count).OnComplete(count).OnKill(count).SetId("a");
    Tweens::LocalMoveX(victim, 5, 1).OnKill(count).SetId("b");
    Tweens::LocalMoveX(victim, 5, 1).OnKill(count).SetDelay(0.5f);
    Run(0.25);
    // The updates of the first tween were counted while the victim lived, so the count starts
    // afresh just before the destruction.
    calls = 0;
    victim->Destroy();
    EXPECT_FALSE(Tweens::Exists("a"));
    // Asks for completion as well, which would run callbacks if a dead target's tweens could still
    // be found.
    EXPECT_EQ(Tweens::Kill("b", true), 0);
    EXPECT_EQ(Tweens::Kill(victim, true), 0);
    Run(2);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(world.tweens.Count(), 0);
}

TEST_F(TweenTest, CallbacksMayCreateAndKillTweensDuringAStep) {
    float a = 0, b = 0;
    std::string log;
    Value(1, 0.25f).OnComplete([&] {
        log += 'c';
        Tweens::Kill("victim");
        // Made during the step: starts with the next frame.
        Tweens::Float(nullptr, [&] { return b; }, [&](float v) { b = v; }, 1, 0.25f).SetEase(Ease::Linear);
        // On the real clock, which is stepped after the scaled one within a frame. A tween made
        // during the scaled step must still wait for the next frame.
        Tweens::Float(nullptr, [&] { return b; }, [&](float v) { b = v; }, 1, 0.25f).SetUpdate(true).SetId("late");
    });
    Tweens::Float(nullptr, [&] { return a; }, [&](float v) { a = v; }, 1, 1).SetId("victim").OnKill([&] { log += 'k'; });
    world.Step(0.25);
    EXPECT_EQ(log, "ck");
    EXPECT_EQ(b, 0) << "neither new tween moved in the frame it was made";
    EXPECT_TRUE(Tweens::Exists("late"));
    world.Step(0.25);
    EXPECT_FLOAT_EQ(b, 1);

    // Killing everything, the stepping tween included, from inside a step.
    int after = 0;
    // The second tween comes later in the same step, so it must be gone before its own update
    // would run.
    Value(1, 1).OnUpdate([&] { world.tweens.KillAll(); });
    Value(2, 1).OnUpdate([&] { ++after; });
    world.Step(0.25);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(world.tweens.Count(), 0);
    world.Step(0.25);
    EXPECT_EQ(after, 0);
}

}  // namespace
