// One lane: the order of a break, the blocks knocked away or dissolved, the finish break, a
// landing on a block (loss, crack mark) and the perfect-crash break.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "game/content/SceneValues.h"
#include "game/effects/Effects.h"
#include "game/lanes/LaneRig.h"

namespace {

using namespace Vantrel;
using Vantrel::testing::LaneRig;
using Vantrel::testing::PlayedPrefs;

// True while one or more of the three parts still works, so an EXPECT_FALSE on it proves that the
// glass and both blocks have stopped reacting.
bool Armed(Lane* lane) {
    return lane->class_break->IsWorking() || lane->class_block_left->IsWorking() || lane->class_block_right->IsWorking();
}

// Whole entries are matched and their order is kept. A repeated entry is kept too, so comparing
// the result with a list checks the order of the steps and that each ran exactly once.
std::vector<std::string> Only(const std::vector<std::string>& log, std::set<std::string> keep) {
    std::vector<std::string> out;
    std::copy_if(log.begin(), log.end(), std::back_inserter(out), [&](const std::string& e) { return keep.count(e); });
    return out;
}

void ExpectNear(vt::Vec3 a, vt::Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}

// The steps of a break whose order matters. The final-lane event is in the set although an
// ordinary break must not raise it: being let through the filter, it would show up as an extra
// entry and fail the comparison.
const std::set<std::string> kBreakSteps = {
    "ExplosionManager.Explode",        "Background.Move", "GameManager.GlassBreaked",
    "GameManager.event_glass_breaked", "sound",           "PerfectTextManager.CreateText",
    "Lane.event_final_lane_broken"};

TEST(LaneTest, PerfectBreakRunsItsStepsInOrder) {
    LaneRig rig(PlayedPrefs(5));
    rig.StartRun();
    // Both events are logged under the names used in kBreakSteps. With other names the filter
    // would drop them and their order would go unchecked.
    rig.Listen(GameManager::event_glass_breaked, "GameManager.event_glass_breaked");
    rig.Listen(Lane::event_final_lane_broken, "Lane.event_final_lane_broken");
    Lane* lane = rig.Working();
    // Taken before the touch-down, because the break hides the glass and starts the rise of the
    // stack. The explosion, coin and text positions are compared with where the glass stood when
    // it was hit.
    const vt::Vec3 glassAt = lane->class_break->node()->Position();
    rig.ClearLog();
    rig.BallAt(glassAt.x);
    rig.TouchDown();

    EXPECT_EQ(Only(rig.log, kBreakSteps),
              (std::vector<std::string>{"ExplosionManager.Explode", "Background.Move", "GameManager.GlassBreaked",
                                        "GameManager.event_glass_breaked", "sound",
                                        "PerfectTextManager.CreateText"}));
    const auto explode = rig.Lines("ExplosionManager.Explode");
    ASSERT_EQ(explode.size(), 1u);
    EXPECT_TRUE(LaneRig::FlagIn(explode[0], "isPerfect"));
    EXPECT_NEAR(LaneRig::NumberAfter(explode[0], "x"), glassAt.x, 1e-4);
    EXPECT_NEAR(LaneRig::NumberAfter(explode[0], "y"), glassAt.y, 1e-4);
    ExpectNear(CoinManager::v3_position, glassAt);
    ExpectNear(PerfectTextManager::v3_position, glassAt);

    // The broken lane is out of play at once, with no time stepped: nothing on it reacts, both
    // colliders are off, and the glass has given way to the explosion.
    EXPECT_FALSE(Armed(lane));
    EXPECT_FALSE(lane->col_block_left->enabled());
    EXPECT_FALSE(lane->col_block_right->enabled());
    EXPECT_FALSE(lane->class_break->node()->ActiveSelf());
    EXPECT_TRUE(lane->ps_explode->node()->ActiveSelf());
    EXPECT_FALSE(lane->obj_crack->ActiveSelf());
    EXPECT_FALSE(lane->obj_shadow->ActiveSelf());
}

TEST(LaneTest, FinalLaneIsAnnouncedAfterItsPointsAndTheNewLane) {
    LaneRig rig(PlayedPrefs(5));
    rig.StartRun();
    // The final lanes are laid out when a lane is generated with the score above the finish score,
    // so one point over is enough for the next break to do it.
    ScoreManager::score = LevelManager::finishScore + 1;
    rig.BreakWorking();
    ASSERT_TRUE(rig.lm().FinalLaneGenerated());
    // The index has already moved on with the break above, so the final lane lies seven below the
    // lane that is now working. The loop that follows breaks those seven to bring it up.
    Lane* final = rig.lm().LaneAt(rig.lm().CurrentLaneIndex() + 7);
    ASSERT_TRUE(final->IsFinalLane());
    while (rig.Working() != final) rig.BreakWorking();

    rig.Listen(GameManager::event_glass_breaked, "GameManager.event_glass_breaked");
    rig.Listen(Lane::event_final_lane_broken, "Lane.event_final_lane_broken");
    const int score = ScoreManager::score;
    const size_t lanes = rig.Lanes().size();
    // The starting values are ones the checks below reject, so the test also fails if the
    // subscriber is not called.
    int scoreHeard = -1;
    size_t lanesHeard = 0;
    bool crackHidden = false, exploding = false;
    // Records the state at the moment the event is raised. Reading it after TouchDown would show
    // only the end result and could not tell whether the points and the new lane came before the
    // announcement.
    Lane::event_final_lane_broken.Subscribe([&] {
        scoreHeard = ScoreManager::score;
        lanesHeard = rig.Lanes().size();
        crackHidden = !final->obj_crack->ActiveSelf();
        exploding = final->ps_explode->node()->ActiveSelf();
    });
    rig.ClearLog();
    rig.BallAt(LaneRig::GlassX(final));
    rig.TouchDown();
    const auto steps = Only(rig.log, kBreakSteps);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), "Lane.event_final_lane_broken");
    EXPECT_EQ(rig.Count("Lane.event_final_lane_broken"), 1);
    // A perfect hit outside perfect mode is worth 2 points, and they are already counted when the
    // event arrives. The stack has also grown by its usual one lane, even though this is the final
    // one.
    EXPECT_EQ(scoreHeard, score + 2);
    EXPECT_EQ(lanesHeard, lanes + 1);
    EXPECT_TRUE(crackHidden);
    EXPECT_TRUE(exploding);
}

class BlocksOnBreakTest : public ::testing::TestWithParam<bool> {};

TEST_P(BlocksOnBreakTest, BlocksDissolveInPerfectModeAndFlyOffOtherwise) {
    const bool perfect = GetParam();
    LaneRig rig(PlayedPrefs(5));
    rig.StartRun();
    Lane* lane = rig.Working();
    // Copied before the break, since the knock-away is measured from where the blocks rested: each
    // should end at its start plus punchLeft or punchRight.
    const vt::Vec3 left = lane->tr_block_left->localPosition, right = lane->tr_block_right->localPosition;
    GameManager::perfectMode = perfect;
    rig.BreakWorking();

    EXPECT_FALSE(lane->col_block_left->enabled());
    EXPECT_FALSE(lane->col_block_right->enabled());
    // Checked before time moves on. In perfect mode the blocks vanish at once and the dissolve
    // particles play in their place; otherwise the blocks stay visible, because they still have to
    // fly off.
    EXPECT_EQ(lane->tr_block_left->ActiveSelf(), !perfect);
    EXPECT_EQ(lane->tr_block_right->ActiveSelf(), !perfect);
    EXPECT_EQ(lane->ps_DissolveLeft->IsPlaying(), perfect);
    EXPECT_EQ(lane->ps_DissolveRight->IsPlaying(), perfect);

    // The extra 0.05 s takes the clock just past the end of the flight. From here both modes agree
    // that the blocks are hidden, but only the knocked-away ones have changed place.
    rig.StepFor(lane->punchSpeed + 0.05);
    EXPECT_FALSE(lane->tr_block_left->ActiveSelf());
    EXPECT_FALSE(lane->tr_block_right->ActiveSelf());
    if (!perfect) {
        ExpectNear(lane->tr_block_left->localPosition, left + lane->punchLeft);
        ExpectNear(lane->tr_block_right->localPosition, right + lane->punchRight);
    }
    // The two steps close in on the moment the lane is switched off: it is still active at
    // punchSpeed + 0.85 s and gone at punchSpeed + 1.05 s.
    rig.StepFor(0.8);
    EXPECT_TRUE(lane->node()->ActiveSelf());
    rig.StepFor(0.2);  // punchSpeed + 1 s after the break
    EXPECT_FALSE(lane->node()->ActiveSelf());
}

INSTANTIATE_TEST_SUITE_P(PerfectMode, BlocksOnBreakTest, ::testing::Bool());

class FinishBreakTest : public ::testing::TestWithParam<bool> {};

// The finish step goes through its own event instead of a touch-down. It advances the stack by one
// lane and arms the next, but adds no lane, scores nothing and does not raise the glass event, and
// the broken lane stays in the scene with its blocks pushed aside.
TEST_P(FinishBreakTest, FinishStepBreaksOnlyTheWorkingLaneAndLeavesItStanding) {
    LaneRig rig(PlayedPrefs(5));
    rig.StartRun();
    rig.Listen(GameManager::event_glass_breaked, "GameManager.event_glass_breaked");
    Lane* lane = rig.Working();
    const int c = rig.lm().CurrentLaneIndex();
    const size_t count = rig.Lanes().size();
    const int score = ScoreManager::score;
    const vt::Vec3 left = lane->tr_block_left->localPosition, right = lane->tr_block_right->localPosition;
    GameManager::perfectMode = GetParam();  // the blocks are pushed whatever the mode
    rig.ClearLog();
    PlayerManager::event_on_finish_collision.Raise();

    EXPECT_EQ(rig.lm().CurrentLaneIndex(), c + 1);
    EXPECT_TRUE(rig.Working()->class_break->IsWorking());
    EXPECT_EQ(rig.Lanes().size(), count);
    EXPECT_EQ(ScoreManager::score, score);
    EXPECT_EQ(rig.Count("GameManager.event_glass_breaked"), 0);
    EXPECT_EQ(rig.Count("sound"), 1);
    EXPECT_FALSE(Armed(lane));
    EXPECT_FALSE(lane->class_break->node()->ActiveSelf());
    EXPECT_FALSE(lane->col_block_left->enabled());
    EXPECT_TRUE(lane->ps_explode->node()->ActiveSelf());

    // Half a second longer than an ordinary broken lane lasts, so a lane wrongly put on that timer
    // would be gone by now.
    rig.StepFor(lane->punchSpeed + 1.5);
    EXPECT_TRUE(lane->node()->ActiveSelf());
    EXPECT_TRUE(lane->tr_block_left->ActiveSelf());
    EXPECT_TRUE(lane->tr_block_right->ActiveSelf());
    ExpectNear(lane->tr_block_left->localPosition, left + lane->punchLeft);
    ExpectNear(lane->tr_block_right->localPosition, right + lane->punchRight);
}

INSTANTIATE_TEST_SUITE_P(PerfectMode, FinishBreakTest, ::testing::Bool());

// ---- Landing on a block -------------------------------------------------------------------------

TEST(LaneTest, BlockLandingEndsTheRunStopsTheStackAndEveryMovingLane) {
    LaneRig rig(PlayedPrefs(30));
    rig.StartRun();
    auto anyMoving = [&] {
        return std::any_of(rig.Lanes().begin(), rig.Lanes().end(), [](Lane* l) { return l->IsMoving(); });
    };
    // Whether a new lane moves is drawn by chance, so lanes are broken until one turns up. The
    // limit of 12 keeps the loop finite, and the assertion after it stops the test if none came.
    for (int i = 0; i < 12 && !anyMoving(); ++i) {
        ScoreManager::score = 0;  // keeps the planned reversals away
        rig.BreakWorking();
    }
    ASSERT_TRUE(anyMoving());
    rig.Listen(GameManager::event_player_dead, "GameManager.event_player_dead");
    ScoreManager::score = 0;
    rig.BreakWorking();
    rig.StepFor(0.2);  // the rise is under way
    // The height of the stack partway through its rise. The exact comparison at the end shows that
    // the loss stops the rise where it is, neither letting it run on nor jumping to its end.
    const float risingAt = rig.scene().lanesContainer->localPosition.y;

    Lane* lane = rig.Working();
    // Each flag starts at the opposite of what is expected, so a subscriber that was not called
    // would fail both checks.
    bool glassArmedAtLoss = false, crackShownAtLoss = true;
    GameManager::event_player_dead.Subscribe([&] {
        glassArmedAtLoss = lane->class_break->IsWorking();
        crackShownAtLoss = lane->obj_crack->ActiveSelf();
    });
    rig.ClearLog();
    rig.LandOnLeftBlock();

    // The loss sound, then the loss itself.
    EXPECT_EQ(Only(rig.log, {"sound", "GameManager.GameOver", "GameManager.event_player_dead"}),
              (std::vector<std::string>{"sound", "GameManager.GameOver", "GameManager.event_player_dead"}));
    EXPECT_FALSE(GameManager::inGame);
    EXPECT_TRUE(glassArmedAtLoss);  // the run is ended before the lane is disarmed
    EXPECT_FALSE(crackShownAtLoss);
    EXPECT_FALSE(Armed(lane));
    EXPECT_TRUE(lane->obj_crack->ActiveSelf());
    EXPECT_NEAR(lane->obj_crack->Position().x, rig.BallX(), 1e-4);
    EXPECT_FALSE(anyMoving());
    // A lane that no longer counts as moving could still be carried by a running tween, so the
    // tween itself is checked as well.
    EXPECT_FALSE(vt::Tweens::Exists("movingLane"));

    rig.StepFor(1.0);
    EXPECT_EQ(rig.scene().lanesContainer->localPosition.y, risingAt);
}

struct CrackCase {
    const char* name;
    float ball;      // ball x, the lane sitting at x = 0
    float expected;  // crack x
};

class CrackPlacementTest : public ::testing::TestWithParam<CrackCase> {};

TEST_P(CrackPlacementTest, CrackKeepsClearOfTheCentreUnlessExactlyOnIt) {
    const CrackCase c = GetParam();
    LaneRig rig(PlayedPrefs(5));
    rig.StartRun();
    Lane* lane = rig.Working();
    // The expected values are world x positions that also serve as offsets from the lane's centre,
    // which holds only while the lane stands at x = 0.
    ASSERT_EQ(LaneRig::GlassX(lane), 0.0f);
    ASSERT_EQ(lane->crackShiftDelta, content::kCrackShiftDelta);
    const float y = lane->obj_crack->Position().y;
    rig.BallAt(c.ball);
    // Called directly, without a touch-down, so that the crack can also be placed at positions
    // near the centre, where the ball would meet the glass and not a block.
    lane->BlockHit();
    ASSERT_TRUE(lane->obj_crack->ActiveSelf());
    EXPECT_FLOAT_EQ(lane->obj_crack->Position().x, c.expected);
    EXPECT_FLOAT_EQ(lane->obj_crack->Position().y, y);
    EXPECT_EQ(lane->obj_crack->Position().z, 0.0f);
}

constexpr float kD = content::kCrackShiftDelta;
INSTANTIATE_TEST_SUITE_P(Cases, CrackPlacementTest,
                         ::testing::Values(CrackCase{"justRight", 0.1f, kD}, CrackCase{"justLeft", -0.1f, -kD},
                                           CrackCase{"centre", 0.0f, 0.0f},
                                           CrackCase{"atTheShift", kD, kD},
                                           CrackCase{"beyondRight", kD + 0.15f, kD + 0.15f},
                                           CrackCase{"onTheLeftBlock", -2.5f, -2.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LaneTest, PerfectCrashThroughAColourChangerScoresFiveAndSwitchesThePalette) {
    LaneRig rig(PlayedPrefs(31));  // the first lane generated in the run is a changer
    rig.StartRun();
    // The start stack fills indices 0 to 12, so the first break generates index 13. Thirteen
    // breaks make that lane the working one.
    for (int i = 0; i < 13; ++i) rig.BreakWorking();
    Lane* lane = rig.Working();
    ASSERT_TRUE(lane->class_break->IsColorChanger());
    const int before = LanesManager::GetColorIndex();
    const int own = lane->class_break->ColorChangerIndex();
    const int c = rig.lm().CurrentLaneIndex();
    const int score = ScoreManager::score;

    // With both flags set, a landing on a block breaks the lane where it would otherwise end the
    // run. The score goes up by 5 instead of the 1 or 2 of a break through the glass.
    GameManager::perfectMode = true;
    GameManager::perfectCrashing = true;
    rig.ClearLog();
    rig.LandOnLeftBlock();

    EXPECT_TRUE(GameManager::inGame);
    EXPECT_EQ(rig.Count("GameManager.GameOver"), 0);
    EXPECT_EQ(ScoreManager::score, score + 5);
    EXPECT_EQ(rig.lm().CurrentLaneIndex(), c + 1);
    EXPECT_FALSE(lane->class_break->node()->ActiveSelf());
    // Together with the next check this shows that the palette really changed, and to the one of
    // this glass: had the changer carried the current palette, the first check would fail.
    EXPECT_NE(LanesManager::GetColorIndex(), before);
    EXPECT_EQ(LanesManager::GetColorIndex(), own);  // the palette its glass showed
    EXPECT_EQ(rig.Count("Challenges.ColorChanged"), 1);
    EXPECT_FALSE(lane->tr_block_left->ActiveSelf());  // dissolved
}

}  // namespace
