// The pooled tween storage: a pool reserved ahead serves as one grown on demand, slots are reused without a stale handle reaching the new tween,
// killing by target reaches only that target's tweens however many others run, a tween can
// change clocks from inside a step, and a target that dies during a step silences the rest of
// its tweens at once.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/scene/World.h"
#include "platform/time/Tween.h"

namespace {

namespace Tweens = vt::Tweens;

TEST(TweenPool, AHandleToASweptTweenStaysInertWhenItsSlotIsReused) {
    vt::World w;
    float a = 0, b = 0;
    vt::TweenHandle old = Tweens::Float(nullptr, [&] { return a; }, [&](float v) { a = v; }, 1, 0.1f);
    w.Step(0.25);  // finished and swept out
    EXPECT_FALSE(old.IsActive());
    vt::TweenHandle fresh = Tweens::Float(nullptr, [&] { return b; }, [&](float v) { b = v; }, 1, 1).SetEase(vt::Ease::Linear);
    EXPECT_TRUE(fresh.IsActive());
    old.Kill();
    old.SetDelay(5).Pause();
    EXPECT_TRUE(fresh.IsPlaying());
    w.Step(0.5);
    EXPECT_FLOAT_EQ(b, 0.5f);
    EXPECT_FALSE(vt::TweenHandle().IsActive());
}

TEST(TweenPool, APoolReservedAheadRunsTweensAsOneThatGrows) {
    // Over several chunks of slots, with kills and reuse: a reserved pool's slots map to the
    // same tweens as slots made on demand.
    std::vector<float> ends[2];
    for (int reserved = 0; reserved < 2; ++reserved) {
        vt::World w;
        if (reserved) w.tweens.Reserve(700, 300);
        std::vector<vt::Node*> nodes;
        for (int i = 0; i < 300; ++i) nodes.push_back(w.CreateNode("N"));
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < 300; ++i) Tweens::LocalMoveX(nodes[size_t(i)], float(i + round), 1.0f + float(round));
        EXPECT_EQ(w.tweens.Count(), 600);
        for (int i = 0; i < 300; i += 3) Tweens::Kill(nodes[size_t(i)]);
        w.Step(0.5);
        for (int i = 0; i < 300; i += 5) Tweens::LocalMoveY(nodes[size_t(i)], 2, 0.5f);  // into freed slots
        w.Step(0.75);
        for (vt::Node* n : nodes) {
            ends[reserved].push_back(n->localPosition.x);
            ends[reserved].push_back(n->localPosition.y);
        }
        EXPECT_GT(nodes[1]->localPosition.x, 0);
        EXPECT_EQ(nodes[3]->localPosition.x, 0);  // killed before it moved
        EXPECT_FLOAT_EQ(nodes[5]->localPosition.y, 2);
    }
    EXPECT_EQ(ends[0], ends[1]);
}

TEST(TweenPool, KillingByTargetReachesOnlyThatTargetsTweensInTheirOrder) {
    vt::World w;
    std::vector<vt::Node*> nodes;
    for (int i = 0; i < 50; ++i) nodes.push_back(w.CreateNode("N"));
    std::string killed;
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 50; ++i)
            Tweens::LocalMoveX(nodes[size_t(i)], 1, 1).OnKill([&killed, i, round] {
                if (i == 7) killed += char('a' + round);
            });
    EXPECT_EQ(w.tweens.Count(), 150);
    EXPECT_EQ(Tweens::Kill(nodes[7]), 3);
    EXPECT_EQ(killed, "abc");
    EXPECT_EQ(Tweens::Kill(nodes[7]), 0);
    EXPECT_EQ(w.tweens.Count(), 147);
    w.Step(0.5);
    EXPECT_FLOAT_EQ(nodes[7]->localPosition.x, 0);
    EXPECT_GT(nodes[8]->localPosition.x, 0);
    // Re-targeted tweens move to their new target's list.
    vt::TweenHandle h = Tweens::LocalMoveX(nodes[1], 1, 1);
    h.SetTarget(nodes[2]);
    EXPECT_EQ(Tweens::Kill(nodes[1]), 3);  // its three from the rounds; the re-targeted one is nodes[2]'s
    EXPECT_TRUE(h.IsActive());
    EXPECT_EQ(Tweens::Kill(nodes[2]), 4);
    EXPECT_FALSE(h.IsActive());
}

TEST(TweenPool, ATweenCanChangeClocksFromInsideAStep) {
    vt::World w;
    float slow = 0, moved = 0;
    vt::TweenHandle later =
        Tweens::Float(nullptr, [&] { return moved; }, [&](float v) { moved = v; }, 1, 1).SetEase(vt::Ease::Linear);
    Tweens::Float(nullptr, [&] { return slow; }, [&](float v) { slow = v; }, 1, 10).OnUpdate([&] { later.SetUpdate(true); });
    w.clock.timeScale = 0.25f;
    // It ran on the scaled clock before the callback moved it, and on the real clock in the
    // same frame, as a tween always has when its clock changes between the two steps.
    w.Step(0.5);
    EXPECT_FLOAT_EQ(moved, 0.125f + 0.5f);
    w.clock.timeScale = 0;
    w.Step(0.25);  // real time only from now on
    EXPECT_FLOAT_EQ(moved, 0.875f);
}

TEST(TweenPool, ATargetThatDiesDuringAStepSilencesItsLaterTweensAtOnce) {
    vt::World w;
    vt::Node* victim = w.CreateNode("Victim");
    float v = 0;
    int calls = 0;
    Tweens::Float(nullptr, [&] { return v; }, [&](float x) { v = x; }, 1, 1).OnUpdate([&] {
        if (victim) victim->Destroy();
        victim = nullptr;
    });
    Tweens::LocalMoveX(victim, 5, 1).OnUpdate([&] { ++calls; }).OnKill([&] { ++calls; });
    w.Step(0.25);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(w.tweens.Count(), 1);
}

TEST(TweenPool, BlendableMovesAddUpAndLeaveTheOtherAxesAlone) {
    vt::World w;
    vt::Node* n = w.CreateNode("N");
    n->localPosition = {-0.0f, 1, 3};
    Tweens::BlendableLocalMoveBy(n, {0, 2, 0}, 1).SetEase(vt::Ease::Linear);
    Tweens::BlendableLocalMoveBy(n, {0, -1, 0}, 0.5f).SetEase(vt::Ease::Linear);
    w.Step(0.25);
    n->localPosition.y += 10;  // a script moves it meanwhile
    w.Step(0.25);
    EXPECT_FLOAT_EQ(n->localPosition.y, 1 + 10 + 1 - 1);
    w.Step(0.5);
    EXPECT_FLOAT_EQ(n->localPosition.y, 1 + 10 + 2 - 1);
    EXPECT_TRUE(std::signbit(n->localPosition.x)) << "never written";
    EXPECT_EQ(n->localPosition.z, 3);
}

}  // namespace
