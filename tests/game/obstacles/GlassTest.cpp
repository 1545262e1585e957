// The pane: whether a touch-down lands on it, how the hit is classified, the height at which
// it starts to count, and the break of the lost lane on a continue.
#include <gtest/gtest.h>

#include "game/lanes/LaneRig.h"

namespace {

using namespace Vantrel;
using Vantrel::testing::LaneRig;
using Vantrel::testing::PlayedPrefs;

struct HitCase {
    const char* name;
    float ball;         // ball x; the first lane's pane is centred on x = 0
    float perfectZone;  // < 0: the template's own
    bool tutorial;
    bool perfectMode;
    bool perfect;
};

class GlassHitTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(GlassHitTest, ClassifiesTheLanding) {
    const HitCase c = GetParam();
    LaneRig rig(PlayedPrefs(5));
    rig.StartRun();
    Lane* lane = rig.Working();
    ASSERT_EQ(LaneRig::GlassX(lane), 0.0f);
    if (c.perfectZone >= 0) lane->class_break->perfectZone = c.perfectZone;
    TutorialController::isTutorial = c.tutorial;
    GameManager::perfectMode = c.perfectMode;
    rig.ClearLog();
    rig.BallAt(c.ball);
    rig.TouchDown();

    const auto explode = rig.Lines("ExplosionManager.Explode");
    ASSERT_EQ(explode.size(), 1u) << "the pane did not break";
    EXPECT_EQ(LaneRig::FlagIn(explode[0], "isPerfect"), c.perfect);
    EXPECT_EQ(rig.lm().CurrentLaneIndex(), 1);
    EXPECT_FALSE(lane->class_break->node()->ActiveSelf());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlassHitTest,
    ::testing::Values(HitCase{"centre", 0.0f, -1, false, false, true},
                      HitCase{"insideZone", 0.35f, 0.36f, false, false, true},
                      HitCase{"insideZoneLeft", -0.35f, 0.36f, false, false, true},
                      HitCase{"onZoneEdge", 0.36f, 0.36f, false, false, false},
                      HitCase{"outsideZone", -0.5f, 0.36f, false, false, false},
                      HitCase{"deadCentreBeatsATinyZone", 0.01f, 0.005f, false, false, true},
                      HitCase{"pastDeadCentre", 0.0101f, 0.005f, false, false, false},
                      HitCase{"tutorialCentre", 0.0f, -1, true, false, false},
                      HitCase{"perfectModeCentre", 0.0f, -1, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct EdgeCase {
    const char* name;
    float side;   // -1 left edge, +1 right edge
    float beyond; // distance past the edge
    bool breaks;
};

class GlassEdgeTest : public ::testing::TestWithParam<EdgeCase> {};

// The side blocks share the pane's edges and are asked first; with them disarmed the pane's
// own extent shows.
TEST_P(GlassEdgeTest, EdgesBelongToThePane) {
    const EdgeCase c = GetParam();
    LaneRig rig(PlayedPrefs(5));
    rig.StartRun();
    Lane* lane = rig.Working();
    lane->class_block_left->SetWorking(false);
    lane->class_block_right->SetWorking(false);
    const float half = 0.5f * LaneRig::PaneWidth(lane);
    rig.BallAt(LaneRig::GlassX(lane) + c.side * (half + c.beyond));
    rig.TouchDown();
    EXPECT_EQ(rig.lm().CurrentLaneIndex(), c.breaks ? 1 : 0);
    EXPECT_EQ(lane->class_break->IsWorking(), !c.breaks);
}

INSTANTIATE_TEST_SUITE_P(Cases, GlassEdgeTest,
                         ::testing::Values(EdgeCase{"left", -1, 0, true}, EdgeCase{"right", 1, 0, true},
                                           EdgeCase{"pastLeft", -1, 0.001f, false},
                                           EdgeCase{"pastRight", 1, 0.001f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class GlassHeightTest : public ::testing::TestWithParam<std::pair<float, bool>> {};

TEST_P(GlassHeightTest, PaneCountsOnlyOnceAboveMinusThreeAndAHalf) {
    const auto [y, reacts] = GetParam();
    LaneRig rig(PlayedPrefs(5));
    rig.StartRun();
    Lane* lane = rig.Working();
    rig.scene().lanesParent->localPosition.y = y;
    ASSERT_EQ(lane->class_break->node()->Position().y, y);
    rig.BallAt(LaneRig::GlassX(lane));
    rig.TouchDown();
    EXPECT_EQ(rig.lm().CurrentLaneIndex(), reacts ? 1 : 0);
    EXPECT_EQ(lane->class_break->IsWorking(), !reacts);
    EXPECT_TRUE(GameManager::inGame);
}

INSTANTIATE_TEST_SUITE_P(Heights, GlassHeightTest,
                         ::testing::Values(std::pair{-3.5f, false}, std::pair{-3.49f, true},
                                           std::pair{-4.0f, false}));

TEST(GlassTest, ContinueBreaksTheLostPaneAsAnOrdinaryHit) {
    LaneRig rig(PlayedPrefs(31));  // the lane lost on is a colour changer
    rig.StartRun();
    for (int i = 0; i < 13; ++i) rig.BreakWorking();
    Lane* lost = rig.Working();
    ASSERT_TRUE(lost->class_break->IsColorChanger());
    const int c = rig.lm().CurrentLaneIndex();
    rig.LandOnLeftBlock();
    ASSERT_FALSE(GameManager::inGame);
    const int score = ScoreManager::score;
    const int palette = LanesManager::GetColorIndex();

    // Disarmed by the loss: contacts and finish steps pass it by.
    rig.BallAt(LaneRig::GlassX(lost));
    rig.TouchDown();
    PlayerManager::event_on_finish_collision.Raise();
    EXPECT_EQ(rig.lm().CurrentLaneIndex(), c);
    EXPECT_TRUE(lost->class_break->node()->ActiveSelf());

    rig.ClearLog();
    GameManager::ContinueGame();
    rig.HoldBall();
    EXPECT_EQ(rig.lm().CurrentLaneIndex(), c + 1);  // the lane armed by it waits for a real landing
    EXPECT_FALSE(lost->class_break->node()->ActiveSelf());
    EXPECT_EQ(ScoreManager::score, score + 1);
    EXPECT_EQ(LanesManager::GetColorIndex(), palette);
    const auto explode = rig.Lines("ExplosionManager.Explode");
    ASSERT_EQ(explode.size(), 1u);
    EXPECT_FALSE(LaneRig::FlagIn(explode[0], "isPerfect"));
    // Panes never armed did not hear the continue.
    for (int i = c + 1; rig.lm().LaneAt(i); ++i) EXPECT_TRUE(rig.lm().LaneAt(i)->class_break->node()->ActiveSelf()) << i;
}

}  // namespace
