#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "game/lanes/LaneGearsRig.h"
#include "platform/time/Tween.h"

namespace Vantrel::testing {
namespace {

// An angle folded into (-180, 180].
float Fold(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    if (a <= -180) a += 360;
    if (a > 180) a -= 360;
    return a;
}

// What the lane does when it becomes a moving lane: a looping slide whose kill removes the gears.
void MakeMoving(LaneGearsRig::Parts p) {
    LaneGears* gears = p.gears;
    p.lane->localPosition.x = -4;
    vt::Tweens::LocalMoveX(p.lane, 4, 10)
        .SetEase(vt::Ease::Linear)
        .SetId("movingLane")
        .SetLoops(-1, vt::LoopType::Yoyo)
        .OnKill([gears] { gears->RemoveGears(); });
    gears->StartAnimation();
}

struct Screen {
    int width, height;
    float orthoSize;
};

class LaneGearsPlacement : public ::testing::TestWithParam<Screen> {};

TEST_P(LaneGearsPlacement, HousingsSitAtTheScreenEdgesAndStayThereWhileTheLaneSlides) {
    const Screen s = GetParam();
    LaneGearsRig rig(s.width, s.height, s.orthoSize);
    rig.Build();
    auto lane = rig.Clone({2.5f, 1.2f, 0});
    rig.Step();
    const float edge = rig.Edge();

    auto expectAtEdges = [&](const char* when) {
        SCOPED_TRACE(when);
        const float y = lane.lane->Position().y;
        EXPECT_NEAR(lane.gears->node()->Position().x, 0, 1e-4f);
        EXPECT_NEAR(lane.gears->tr_left->Position().x, -edge, 1e-4f);
        EXPECT_NEAR(lane.gears->tr_right->Position().x, edge, 1e-4f);
        EXPECT_NEAR(lane.gears->tr_left->Position().y, y, 1e-4f);
        EXPECT_NEAR(lane.gears->tr_right->Position().y, y, 1e-4f);
        EXPECT_NEAR(lane.gears->tr_left->Position().z, 0, 1e-4f);
    };
    expectAtEdges("placed");

    // A reversal slides the lane to its mirrored offset while the stack rises by one lane:
    // every drawn frame keeps the housings at the edges and at the lane's height.
    vt::Tweens::LocalMoveX(lane.lane, -2.5f, 0.5f);
    vt::Tweens::LocalMoveY(rig.container, rig.container->localPosition.y + 1.17f, 0.5f);
    for (int i = 0; i < 40; ++i) {
        rig.Step();
        expectAtEdges("sliding");
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_NEAR(lane.lane->Position().x, 0.7f - 2.5f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Aspects, LaneGearsPlacement,
                         ::testing::Values(Screen{1080, 1920, 12.5f},   // 9:16, edges at about 7.03
                                           Screen{1080, 2400, 12.5f},   // a tall phone
                                           Screen{1536, 2048, 12.5f},   // a tablet
                                           Screen{720, 1280, 10.0f}),   // another camera size
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
                                    "_size" + std::to_string(int(info.param.orthoSize * 10));
                         });

// The game's stack only ever translates; a turned and scaled one must still keep the housings
// and the beams at the screen edges and at the lane's height.
TEST(LaneGears, HousingsAndBeamsHoldTheEdgesUnderATurnedAndScaledStack) {
    LaneGearsRig rig;
    rig.container->localEulerAngles = {0, 0, 12};
    rig.container->localScale = {1.5f, 0.8f, 1};
    rig.Build();
    auto lane = rig.Clone({2.5f, 1.2f, 0});
    rig.Step();
    const float edge = rig.Edge();
    const float startY = lane.lane->Position().y;

    struct Decoration {
        const char* name;
        vt::Node *holder, *left, *right;
        float drop;
    };
    const Decoration decorations[] = {
        {"gears", lane.gears->node(), lane.gears->tr_left, lane.gears->tr_right, 0.0f},
        {"beams", lane.beams->node(), lane.beams->tr_left, lane.beams->tr_right, 0.2f},
    };
    // In the turned stack the slide also carries the lane up the screen.
    vt::Tweens::LocalMoveX(lane.lane, -2.5f, 0.5f);
    for (int i = 0; i < 40; ++i) {
        rig.Step();
        const float y = lane.lane->Position().y;
        for (const Decoration& d : decorations) {
            SCOPED_TRACE(d.name);
            EXPECT_NEAR(d.holder->Position().x, 0, 1e-4f);
            EXPECT_NEAR(d.holder->Position().y, y, 1e-4f);
            EXPECT_NEAR(d.holder->Position().z, 0, 1e-4f);
            EXPECT_NEAR(d.left->Position().x, -edge, 1e-4f);
            EXPECT_NEAR(d.right->Position().x, edge, 1e-4f);
            EXPECT_NEAR(d.left->Position().y, y - d.drop, 1e-4f);
            EXPECT_NEAR(d.right->Position().y, y - d.drop, 1e-4f);
        }
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(std::fabs(lane.lane->Position().y - startY), 0.5f);
}

TEST(LaneGears, OnlyAMovingLaneShowsGearsAndTheyTurnSteadilyForever) {
    LaneGearsRig rig;
    rig.Build();
    auto still = rig.Clone({1, 0, 0});
    auto moving = rig.Clone({-1, 1.2f, 0});
    rig.Step();
    MakeMoving(moving);
    EXPECT_TRUE(moving.gears->obj_gears->ActiveSelf());
    EXPECT_FALSE(rig.templ.gears->obj_gears->ActiveSelf());

    LaneGears* g = moving.gears;
    // Degrees per second about z: big gears a turn in 4 s, small ones in 2 s, each shadow with its gear.
    const std::tuple<const char*, vt::Node*, float> turning[] = {
        {"left big", g->tr_leftBigGear, 90},          {"left big shadow", g->tr_leftBigGearShadow, 90},
        {"left small", g->tr_leftSmallGear, -180},    {"left small shadow", g->tr_leftSmallGearShadow, -180},
        {"right big", g->tr_rightBigGear, -90},       {"right big shadow", g->tr_rightBigGearShadow, -90},
        {"right small", g->tr_rightSmallGear, 180},   {"right small shadow", g->tr_rightSmallGearShadow, 180},
    };
    // An eighth of a big turn tells the direction and the linear pace (an eased turn would be
    // well ahead); 4.5 s is past several loops.
    double elapsed = 0;
    for (double t : {0.5, 4.5}) {
        rig.StepFor(t - elapsed);
        elapsed = t;
        for (auto& [name, node, rate] : turning) {
            SCOPED_TRACE(name);
            EXPECT_NEAR(Fold(node->localEulerAngles.z), Fold(rate * float(t)), 0.5f) << "at " << t << " s";
            EXPECT_NEAR(node->localEulerAngles.x, 0, 1e-4f);
        }
    }

    rig.StepFor(5);
    EXPECT_FALSE(still.gears->obj_gears->ActiveSelf());
    EXPECT_FLOAT_EQ(still.gears->tr_leftBigGear->localEulerAngles.z, 0);
}

// The moving lane's slide dies by its id (loss, reversal, perfect mode, final lanes) or by
// its target (the lane's own break).
class LaneGearsRemoval : public ::testing::TestWithParam<bool> {};

TEST_P(LaneGearsRemoval, KillingTheSlideStopsTheGearsAndBacksTheHousingsOffScreen) {
    const bool byId = GetParam();
    LaneGearsRig rig;
    rig.Build();
    auto lane = rig.Clone({0, 1.2f, 0});
    rig.Step();
    MakeMoving(lane);
    rig.StepFor(0.7);

    if (byId)
        vt::Tweens::Kill("movingLane");
    else
        vt::Tweens::Kill(lane.lane);
    LaneGears* g = lane.gears;
    vt::Node* gears[] = {g->tr_leftBigGear,       g->tr_leftSmallGear,       g->tr_rightBigGear,
                         g->tr_rightSmallGear,    g->tr_leftBigGearShadow,   g->tr_leftSmallGearShadow,
                         g->tr_rightBigGearShadow, g->tr_rightSmallGearShadow};
    float stoppedAt[8];
    for (int i = 0; i < 8; ++i) {
        stoppedAt[i] = gears[i]->localEulerAngles.z;
        EXPECT_NE(Fold(stoppedAt[i]), 0) << "gear " << i << " had not turned";
    }
    const float laneX = lane.lane->Position().x;

    rig.StepFor(1);
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(gears[i]->localEulerAngles.z, stoppedAt[i]) << "gear " << i;
    EXPECT_NEAR(g->tr_left->Position().x, -rig.Edge() - 1.5f, 1e-3f);
    EXPECT_NEAR(g->tr_right->Position().x, rig.Edge() + 1.5f, 1e-3f);
    EXPECT_FLOAT_EQ(lane.lane->Position().x, laneX);
}

// A lane made and stopped in one frame (made during a perfect burst or just before a
// reversal): its housings still back off from the screen edges, not from the lane's middle.
TEST(LaneGears, ASlideKilledBeforeTheLaneFirstUpdatesStillBacksOffFromTheEdges) {
    LaneGearsRig rig;
    rig.Build();
    auto lane = rig.Clone({0, 1.2f, 0});
    MakeMoving(lane);
    vt::Tweens::Kill("movingLane");
    // In play this happens inside a frame's event handling, so the housings' slide takes its
    // first step in that frame, before the lane's components have started.
    rig.w.tweens.Step(false);
    rig.StepFor(1);
    EXPECT_NEAR(lane.gears->tr_left->Position().x, -rig.Edge() - 1.5f, 1e-3f);
    EXPECT_NEAR(lane.gears->tr_right->Position().x, rig.Edge() + 1.5f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(KilledBy, LaneGearsRemoval, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Id" : "Target"; });

TEST(LaneGears, PaletteRecoloursGearsAndShadowsEvenWhileHidden) {
    LaneGearsRig rig;
    rig.Build();
    auto lane = rig.Clone({0, 0, 0});
    rig.Step();
    ASSERT_FALSE(lane.gears->obj_gears->ActiveInHierarchy());
    for (int index : {4, 0, 8}) {
        SCOPED_TRACE(index);
        lane.gears->SetColor(index);
        ASSERT_EQ(lane.gears->mat_gears.size(), 4u);
        ASSERT_EQ(lane.gears->sr_shadows.size(), 4u);
        for (vt::SpriteRenderer* r : lane.gears->mat_gears)
            EXPECT_EQ(r->material.GetTexture("_MainTex"), rig.textures[size_t(index)]);
        for (vt::SpriteRenderer* r : lane.gears->sr_shadows) EXPECT_EQ(r->color, rig.shadowColors[size_t(index)]);
    }
    // The clone paints its own renderers, not the template's.
    for (vt::SpriteRenderer* r : rig.templ.gears->mat_gears) EXPECT_EQ(r->material.GetTexture("_MainTex"), nullptr);
}

}  // namespace
}  // namespace Vantrel::testing
