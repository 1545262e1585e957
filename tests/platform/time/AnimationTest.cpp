// Clip players and state animators: curves, and clip events that fire exactly once each time
// the playhead passes them (also at a loop's wrap, at any speed, never at speed 0).
#include "platform/time/Animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Renderers.h"
#include "platform/scene/World.h"

namespace {

using vt::AnimationClip;
using vt::AnimationPlayer;
using Log = std::vector<std::string>;

// The fixture holds one world with a single node, "Ball", carrying the player under test. Tests
// give the player clips, step the world with Frames and then read fired, the player and the nodes.
// GoogleTest builds a new fixture for each test, so no counts or playheads carry over.
class AnimationTest : public ::testing::Test {
protected:
    AnimationTest() {
        node = world.CreateNode("Ball");
        player = node->AddComponent<AnimationPlayer>();
        world.BuildScene();
    }
    // A clip of length 1 with one event per listed time, each counted under its time.
    std::shared_ptr<AnimationClip> Clip(std::string name, bool loop, std::vector<float> times) {
        auto clip = std::make_shared<AnimationClip>();
        clip->name = std::move(name);
        clip->loop = loop;
        clip->length = 1;
        // The event captures t by value because the loop variable is gone by the time it runs. An
        // entry in fired appears only when an event runs, so an empty map means none of these
        // events fired, and comparing whole maps also catches unexpected ones.
        for (float t : times) clip->events.push_back({t, "", [this, t] { ++fired[t]; }});
        return clip;
    }
    // dt is the frame length before the clock's timeScale is applied.
    void Frames(int n, double dt) {
        for (int i = 0; i < n; ++i) world.Step(dt);
    }

    vt::World world;
    vt::Node* node;
    AnimationPlayer* player;
    // Keyed by event time, not by clip: two clips with an event at the same time would share one
    // count.
    std::map<float, int> fired;
};

// For a looping clip of length 1 after the playhead travelled p > 0: an event at e has fired once
// for each of e, e + 1, e + 2, ... up to p. An event at 0 belongs to the start of a pass, so a
// playhead resting exactly on a wrap has not started the next pass yet.
int Passes(float e, double p) {
    // Counts passes begun: p = 3 gives 3 (starts at 0, 1 and 2), while p = 3.125 gives 4. The
    // small tolerance keeps rounding just above a wrap from adding a pass.
    if (e == 0) return int(std::ceil(p - 1e-9));
    // For e = 0.25 and p = 3.125 this is floor(2.875) + 1 = 3. Here the tolerance is added, so
    // that a playhead landing on the event counts as having reached it.
    return p + 1e-9 < e ? 0 : int(std::floor(p - e + 1e-9)) + 1;
}

TEST_F(AnimationTest, LoopingEventsFireOncePerPassAtAnySpeedAndFrameLength) {
    // The speeds, frame lengths and event times are exact in binary, so landings on an event or a
    // wrap are exact and not blurred by summed rounding.
    struct Case {
        float speed;
        double dt;
        int frames;
    } cases[] = {
        {1, 1.0 / 64, 200}, {1, 0.125, 21}, {2, 0.125, 13}, {0.5f, 0.25, 9},
        {1, 3.5, 1},  // one frame spanning several loops
        {4, 0.75, 3}, {1, 1.0, 3},  // frames landing exactly on the wrap
    };
    const std::vector<float> times = {0, 0.25f, 0.5f, 0.75f, 1};
    for (const Case& c : cases) {
        // A separate world per case starts the playhead and the counts afresh; the fixture's own
        // world is not stepped here.
        vt::World w;
        vt::Node* n = w.CreateNode("N");
        auto* p = n->AddComponent<AnimationPlayer>();
        w.BuildScene();
        std::map<float, int> count;
        // The length is left at its default, while Passes assumes a length of 1, so the
        // expectations depend on that default.
        auto clip = std::make_shared<AnimationClip>();
        clip->name = "Bounce";
        clip->loop = true;
        for (float t : times) clip->events.push_back({t, "", [&count, t] { ++count[t]; }});
        p->AddClip(clip, c.speed);
        p->Play("Bounce");
        for (int i = 0; i < c.frames; ++i) w.Step(c.dt);
        double travelled = c.speed * c.dt * c.frames;
        // Indexing count yields 0 for an event that never fired, so a missed event shows up as a
        // wrong count. For the single 3.5 s frame the expected counts are 4, 4, 4, 3 and 3.
        for (float t : times)
            EXPECT_EQ(count[t], Passes(t, travelled))
                << "event at " << t << ", speed " << c.speed << ", dt " << c.dt << " x" << c.frames;
    }
}

TEST_F(AnimationTest, NothingFiresOrMovesAtSpeedZeroOrTimeScaleZero) {
    // The event at 0 lies right under the resting playhead, so this also checks that a step of no
    // length does not pass it.
    player->AddClip(Clip("Bounce", true, {0, 0.5f}), 0);
    player->Play("Bounce");
    Frames(10, 0.25);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(player->Time(), 0);

    player->SetSpeed("Bounce", 1);
    world.clock.timeScale = 0;
    Frames(10, 0.25);
    EXPECT_TRUE(fired.empty());
    world.clock.timeScale = 1;
    // Two frames bring the playhead to exactly 0.5: the event at 0 fires once movement begins, and
    // arriving on 0.5 counts as passing it.
    Frames(2, 0.25);
    EXPECT_EQ(fired, (std::map<float, int>{{0, 1}, {0.5f, 1}}));
}

TEST_F(AnimationTest, EventsFireInTimeOrderWithinOneAdvance) {
    Log order;
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "C";
    // Listed late first on purpose, so that firing in list order would fail the test.
    clip->events = {{0.75f, "", [&] { order.push_back("late"); }}, {0.25f, "", [&] { order.push_back("early"); }}};
    player->AddClip(clip);
    player->Play("C");
    Frames(1, 1);
    EXPECT_EQ(order, (Log{"early", "late"}));
}

TEST_F(AnimationTest, AnEventThatStopsOrSwitchesThePlayerEndsThatAdvance) {
    auto clip = Clip("A", true, {0.5f, 0.75f});
    clip->events.push_back({0.25f, "", [this] { player->Stop(); }});
    player->AddClip(clip);
    player->AddClip(Clip("B", true, {0, 0.9f}));
    player->Play("A");
    // Three seconds would cover three loops. Stopping at 0.25 must drop both the later events of
    // this pass and the remaining passes.
    Frames(1, 3);
    EXPECT_TRUE(fired.empty());
    EXPECT_FALSE(player->IsPlaying());

    auto switching = Clip("S", true, {0.5f});
    switching->events.push_back({0.25f, "", [this] { player->Play("B"); }});
    player->AddClip(switching);
    player->Play("S");
    Frames(1, 3);
    EXPECT_TRUE(fired.empty()) << "neither the rest of S nor any of B fired";
    EXPECT_TRUE(player->IsPlaying("B"));
    // The 2.75 s left over after the switch are not spent on B, which waits at its start until the
    // next frame.
    EXPECT_EQ(player->Time(), 0);
    Frames(1, 0.5);
    EXPECT_EQ(fired, (std::map<float, int>{{0, 1}}));
}

TEST_F(AnimationTest, AnEventThatDestroysItsObjectIsSafe) {
    auto clip = Clip("D", true, {0.5f});
    clip->events.insert(clip->events.begin(), {0.25f, "", [this] { node->Destroy(); }});
    player->AddClip(clip);
    player->Play("D");
    // The first frame reaches the destroying event; the other two check that nothing plays on.
    // Afterwards only fired is read, since the fixture owns it, and not the destroyed node or its
    // player.
    Frames(3, 1);
    EXPECT_TRUE(fired.empty());
}

TEST_F(AnimationTest, ANonLoopingClipStopsAtItsEndFiringTheEndEventOnce) {
    auto clip = Clip("Once", false, {0, 1});
    clip->curves.push_back({"", vt::AnimProperty::PosY, {{0, 0}, {1, 2}}, nullptr, });
    player->AddClip(clip);
    player->Play("Once");
    Frames(3, 0.25);
    EXPECT_FLOAT_EQ(node->localPosition.y, 1.5f);
    EXPECT_TRUE(player->IsPlaying("Once"));
    // These frames add up to 1.75 s in total, but the playhead is held at the length, 1, and the
    // last key's value, 2, is still applied.
    Frames(4, 0.25);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_FLOAT_EQ(node->localPosition.y, 2);
    EXPECT_FLOAT_EQ(player->Time(), 1);
    EXPECT_EQ(fired, (std::map<float, int>{{0, 1}, {1, 1}}));
}

// The node's own components hear events that carry no bound operation.
class Listener : public vt::Component {
public:
    Log heard;
    void OnAnimationEvent(const std::string& name) override { heard.push_back(name); }
};

TEST_F(AnimationTest, UnboundEventsGoToTheNodesComponentsAndCurvesReachChildren) {
    auto* listener = node->AddComponent<Listener>();
    vt::Node* shadow = world.CreateNode("Shadow", node);
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "Bounce";
    clip->loop = true;
    clip->events = {{0.5f, "Top", nullptr}};
    // Between the first two keys the scale is interpolated, giving 2 at 0.25. From 0.5 the step
    // key holds 3; at 0.75 interpolation would have given 2 again.
    clip->curves.push_back({"Shadow", vt::AnimProperty::Scale, {{0, 1}, {0.5f, 3, vt::KeyShape::Step}, {1, 1}}, nullptr});
    player->AddClip(clip);
    player->Play("Bounce");
    Frames(1, 0.25);
    EXPECT_FLOAT_EQ(shadow->localScale.x, 2);
    Frames(2, 0.25);
    EXPECT_FLOAT_EQ(shadow->localScale.y, 3) << "a step key holds its value";
    EXPECT_EQ(listener->heard, Log{"Top"});
}

TEST_F(AnimationTest, ACloneAnimatesItsOwnNodesNotTheTemplates) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "Rise";
    clip->loop = true;
    clip->curves.push_back({"Body", vt::AnimProperty::PosY, {{0, 0}, {1, 4}}, nullptr});
    vt::Node* body = world.CreateNode("Body", node);
    player->AddClip(clip);
    player->Play("Rise");
    Frames(1, 0.25);
    ASSERT_FLOAT_EQ(body->localPosition.y, 1);

    // The copy is taken mid-play and carries on from 0.25. With the original stopped, one more
    // frame puts the copy's Body at 4 x 0.5 = 2; a curve still bound to the template would move
    // the wrong Body.
    vt::Node* copy = node->Instantiate(nullptr);
    player->Stop();
    Frames(1, 0.25);
    EXPECT_FLOAT_EQ(body->localPosition.y, 1) << "the template stays where it was";
    EXPECT_FLOAT_EQ(copy->Find("Body")->localPosition.y, 2);
}

TEST_F(AnimationTest, ASpriteAlphaCurveFadesTheSpriteItFindsAndTheOneThatReplacesIt) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "Fade";
    clip->loop = true;
    clip->curves.push_back({"Glow", vt::AnimProperty::SpriteAlpha, {{0, 0}, {1, 1}}, nullptr});
    vt::Node* glow = world.CreateNode("Glow", node);
    player->AddClip(clip);
    player->Play("Fade");
    Frames(1, 0.25);  // nothing to fade yet: the curve waits for a renderer
    auto* first = glow->AddComponent<vt::SpriteRenderer>();
    // The playhead kept moving while there was no renderer, so the alpha starts at 0.5, not at 0.
    Frames(1, 0.25);
    EXPECT_FLOAT_EQ(first->color.a, 0.5f);
    Frames(1, 0.25);
    EXPECT_FLOAT_EQ(first->color.a, 0.75f);
    // The faded node goes and another of its name takes its place: the curve follows the new one.
    glow->Destroy();
    // A frame with no "Glow" to write to. The short steps, 0.75 to 0.8125 to 0.875, keep the
    // playhead short of the wrap.
    Frames(1, 0.0625);
    auto* second = world.CreateNode("Glow", node)->AddComponent<vt::SpriteRenderer>();
    Frames(1, 0.0625);
    EXPECT_FLOAT_EQ(second->color.a, 0.875f);
}

// ---- state animator -----------------------------------------------------------------------------

class Recorder : public vt::StateBehaviour {
public:
    std::vector<float> times;
    void OnStateUpdate(float t) override { times.push_back(t); }
};

TEST_F(AnimationTest, AnimatorReportsNormalisedTimeThatKeepsGrowingAcrossLoops) {
    auto* animator = node->AddComponent<vt::Animator>();
    auto jump = std::make_shared<AnimationClip>();
    jump->name = "jump";
    jump->length = 2;
    jump->loop = true;
    // The animator is given the addresses of these locals, so they must outlive the last frame
    // stepped.
    Recorder rec, idle;
    animator->AddState({"Jump", jump, 0.5f, {}});
    animator->AddState({"Idle", nullptr, 1, {}});
    animator->AddBehaviour("Jump", &rec);
    animator->AddBehaviour("Idle", &idle);
    animator->speed = 4;  // 4 x 0.5 = twice the clip's pace: a quarter of the state per 0.25 s
    animator->Play("Jump");
    Frames(6, 0.25);
    // One entry per frame, running on past 1 instead of wrapping. Exact comparison works because
    // the values are multiples of a quarter.
    EXPECT_EQ(rec.times, (std::vector<float>{0.25f, 0.5f, 0.75f, 1, 1.25f, 1.5f}));
    EXPECT_TRUE(idle.times.empty());

    animator->Play("Jump");  // from its beginning again
    Frames(1, 0.25);
    EXPECT_FLOAT_EQ(rec.times.back(), 0.25f);
    EXPECT_EQ(animator->CurrentState(), "Jump");

    animator->speed = 0;
    Frames(2, 0.25);
    // Six frames, one after the restart and two at speed 0 make nine updates.
    EXPECT_EQ(rec.times.size(), 9u) << "the state is still updated while the speed is 0";
    EXPECT_FLOAT_EQ(animator->NormalizedTime(), 0.25f);
}

}  // namespace
