// The small pieces around the ball: the shadow that follows its height, and the skin's
// end-of-jump announcement.
#include <gtest/gtest.h>

#include <cmath>

#include "game/content/GameScene.h"
#include "platform/scene/World.h"
#include "game/player/Ball.h"
#include "game/player/SceneRig.h"

namespace {

using namespace Vantrel;

TEST(ShadowTest, StaysAtItsHeightUnderTheBallAndScalesWithTheBallsHeight) {
    // The ball hangs under a carrier of its own, so the shadow is seen to work in world space.
    vt::World w;
    vt::Node* parent = w.CreateNode("Parent");
    parent->localPosition = {1.0f, -2.0f, 0};
    vt::Node* inner = parent->CreateChild("Inner");
    inner->localPosition = {0.7f, 0.3f, 0};
    vt::Node* ball = inner->CreateChild("Ball");
    auto* shadow = parent->CreateChild("Shadow")->AddComponent<Shadow>();
    shadow->ball = ball;
    shadow->delta = 0.28f;
    w.BuildScene();

    struct Case {
        vt::Vec3 ball;  // local to the inner carrier: 0.28 puts it at the shadow's height
        float scale;
    };
    const Case cases[] = {
        {{0, 0.28f, 0}, 0},  // resting at the shadow's height
        {{0, 2.28f, 0}, 2 * 0.28f},
        {{-3.25f, 5.28f, 0}, 5 * 0.28f},
        {{2.0f, 0.28f, 0}, 0},
        {{0.5f, -0.72f, 0}, 0.28f},  // below it: the distance is still positive
    };
    for (const Case& c : cases) {
        ball->localPosition = c.ball;
        w.Step(1.0 / 60);
        vt::Node* s = shadow->node();
        EXPECT_FLOAT_EQ(s->Position().x, ball->Position().x) << c.ball.x;
        EXPECT_FLOAT_EQ(s->localPosition.y, 0.58f);
        EXPECT_FLOAT_EQ(s->localPosition.z, 0);
        EXPECT_NEAR(s->localScale.x, c.scale, 1e-5) << c.ball.y;
        EXPECT_EQ(s->localScale.x, s->localScale.y);
        EXPECT_EQ(s->localScale.x, s->localScale.z);
    }
}

TEST(ShadowTest, FollowsTheBallThroughABounceInTheScene) {
    Vantrel::testing::SceneRig r(Vantrel::testing::SceneRig::Returning(2));
    r.steer = true;
    r.Build();
    GameManager::StartGame();
    Shadow* shadow = r.scene->playerParent->Find("BallShadow")->GetComponent<Shadow>();
    ASSERT_NE(shadow, nullptr);
    // The shadow runs in the frame's update, before the bounce clip moves the ball on.
    for (int i = 0; i < 120; ++i) {
        const float y = r.scene->ball->localPosition.y;
        r.Step();
        const vt::Node* s = shadow->node();
        ASSERT_FLOAT_EQ(s->Position().x, r.scene->ball->Position().x);
        ASSERT_NEAR(s->localScale.x, std::fabs(y - 0.58f) * shadow->delta, 1e-4);
    }
}

TEST(AnimatorEventTest, AnnouncesTheJumpEndOnceEachTimeTheStateIsEntered) {
    content::ResetAllStatics();
    int heard = 0;
    AnimatorEvent::event_skin_jump_end.Subscribe([&] { ++heard; });
    AnimatorEvent e;
    // Normalised times as an animator reports them, and the count of announcements after each.
    struct Step {
        float t;
        int heard;
    };
    const Step steps[] = {
        {0.98f, 0},  // not armed yet: the first report of a state only arms it below 0.97
        {0.10f, 0}, {0.969f, 0}, {0.97f, 1}, {0.99f, 1}, {1.5f, 1}, {2.97f, 1},  // looping on
        {0.6f, 1},  {0.97f, 2},  // entered anew
    };
    for (const Step& s : steps) {
        e.OnStateUpdate(s.t);
        EXPECT_EQ(heard, s.heard) << "at " << s.t;
    }
    content::ResetAllStatics();
}

}  // namespace
