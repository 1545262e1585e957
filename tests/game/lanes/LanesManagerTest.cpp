// The lane stack: the start and tutorial stacks, the advance on a break, template choice,
// reversals, final lanes, moving lanes, perfect alignment and draw order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/lanes/LaneBeams.h"
#include "game/lanes/LaneRig.h"
#include "game/skins/SkinsManager.h"

namespace {

using namespace Vantrel;
using Vantrel::testing::LaneRig;
using Vantrel::testing::PlayedPrefs;

float LocalX(Lane* lane) { return lane->node()->localPosition.x; }
float LocalY(Lane* lane) { return lane->node()->localPosition.y; }
// The template as a number: 0 plain, 1 normal, 2 hard, 3 hard-core.
int TemplateOf(Lane* lane) { return int(lane->class_break->difficulty); }
// True only when the glass and both blocks work, so a lane armed in part does not pass as armed.
bool Armed(Lane* lane) {
    return lane->class_break->IsWorking() && lane->class_block_left->IsWorking() && lane->class_block_right->IsWorking();
}
// A snapshot by value of each lane's x within the container. Broken lanes stay in the list, so an
// index taken here still means the same lane after later breaks.
std::vector<float> Offsets(LaneRig& rig) {
    std::vector<float> xs;
    for (Lane* l : rig.Lanes()) xs.push_back(LocalX(l));
    return xs;
}

// ---- Stacks -----------------------------------------------------------------------------------

TEST(LaneStackTest, StartStackIsThirteenPlainLanesUnderAWorkingFirstLane) {
    auto prefs = PlayedPrefs(31);  // on level 31 a counted changer would already show here
    prefs["selectedOrnament"] = 4;
    LaneRig rig(prefs);
    LanesManager& lm = rig.lm();
    const auto& lanes = rig.Lanes();
    ASSERT_EQ(lanes.size(), 13u);
    EXPECT_EQ(lm.CurrentLaneIndex(), 0);
    EXPECT_EQ(lm.LanesCount(), 13);
    EXPECT_EQ(TemplateOf(lanes[0]), 0);
    EXPECT_EQ(LocalX(lanes[0]), 0.0f);

    const float p = lm.Pitch();
    for (int k = 0; k < 13; ++k) {
        Lane* lane = lanes[size_t(k)];
        SCOPED_TRACE(k);
        EXPECT_EQ(lane->node()->Parent(), rig.scene().lanesContainer);
        // Lane k hangs k pitches below the top of the container. The container itself is what
        // rises on a break, so these local heights do not change as the stack advances.
        EXPECT_FLOAT_EQ(LocalY(lane), -p * float(k));
        EXPECT_GE(LocalX(lane), -4.0f);
        EXPECT_LE(LocalX(lane), 4.0f);
        EXPECT_EQ(Armed(lane), k == 0);
        EXPECT_EQ(lane->obj_shadow->ActiveSelf(), k == 0);
        EXPECT_FALSE(lane->class_break->IsColorChanger());
        EXPECT_FALSE(lane->IsFinalLane());
        EXPECT_FALSE(lane->IsMoving());
        EXPECT_FALSE(lane->hasFinishOrnament);
        EXPECT_EQ(lane->class_block_left->sr_ornament->sprite, Container::GetOrnamentSprite(4));
        EXPECT_EQ(lane->class_block_right->sr_ornament->sprite, Container::GetOrnamentSprite(4));
    }
    EXPECT_TRUE(lanes[0]->class_break->sr_perfectZone->enabled());
    EXPECT_FALSE(lanes[1]->class_break->sr_perfectZone->enabled());
    // Thirteen lanes counted toward the next changer, none counted toward a hard-core lane.
    EXPECT_EQ(lm.ColorChangerCounter(), 13);
    // Level 31 is high enough for lanes to count toward a hard-core one, so the zero shows that
    // the start stack is left out of that count.
    EXPECT_EQ(lm.HardcoreCounter(), 0);
}

TEST(LaneStackTest, TutorialStackStartsWithFiveGuidedLanesAndNoOrnaments) {
    LaneRig rig({{"launched", 1}, {"tutorialComplete", 0}, {"selectedOrnament", 4}});
    ASSERT_TRUE(TutorialController::isTutorial);
    const auto& lanes = rig.Lanes();
    ASSERT_EQ(lanes.size(), 13u);
    // The x of the first five lanes, which are fixed so that the tutorial can rely on them. From
    // index 5 on the offset is not checked, only the height and the arming.
    const float guided[] = {-2.5f, 0.0f, 2.5f, 0.0f, 1.25f};
    for (int k = 0; k < 13; ++k) {
        Lane* lane = lanes[size_t(k)];
        SCOPED_TRACE(k);
        if (k < 5) {
            EXPECT_EQ(TemplateOf(lane), 0);
            EXPECT_EQ(LocalX(lane), guided[k]);
        }
        EXPECT_FLOAT_EQ(LocalY(lane), -rig.lm().Pitch() * float(k));
        EXPECT_EQ(Armed(lane), k == 0);
        // Ornament 4 is chosen in the prefs, yet the blocks stay bare: the tutorial stack ignores
        // the choice.
        EXPECT_EQ(lane->class_block_left->sr_ornament->sprite, nullptr);
    }
}

// ---- Break handling -----------------------------------------------------------------------------

TEST(LaneStackTest, EachBreakRaisesTheStackArmsTheNextLaneAndAddsOneBeforeScoring) {
    LaneRig rig(PlayedPrefs(5));
    rig.StartRun();
    rig.Listen(GameManager::event_glass_breaked, "GameManager.event_glass_breaked");
    LanesManager& lm = rig.lm();
    const float p = lm.Pitch();

    size_t lanesAtScoring = 0;
    bool nextArmedAtScoring = false;
    // Subscribed once, before the loop, and overwritten by each break. It catches the stack at the
    // moment of scoring, when the new lane must exist and the next lane must already be armed.
    GameManager::event_glass_breaked.Subscribe([&] {
        lanesAtScoring = rig.Lanes().size();
        nextArmedAtScoring = Armed(rig.Working());
    });

    for (int i = 1; i <= 15; ++i) {
        SCOPED_TRACE(i);
        Lane* broken = rig.Working();
        rig.ClearLog();
        rig.BreakWorking();
        EXPECT_EQ(lm.CurrentLaneIndex(), i);
        // The working lane always has twelve lanes below it. After the first break, for example,
        // there are 14 lanes, the working index is 1 and the newest lane is index 13, at -13
        // pitches.
        ASSERT_EQ(rig.Lanes().size(), size_t(i + 13));
        EXPECT_EQ(rig.Newest(), rig.Lanes()[size_t(lm.CurrentLaneIndex() + 12)]);
        EXPECT_FLOAT_EQ(LocalY(rig.Newest()), -p * float(i + 12));
        EXPECT_EQ(lanesAtScoring, size_t(i + 13));
        EXPECT_TRUE(nextArmedAtScoring);
        EXPECT_FALSE(Armed(broken));

        // The stack's move starts before the points are scored.
        auto move = std::find(rig.log.begin(), rig.log.end(), "Background.Move");
        auto scored = std::find(rig.log.begin(), rig.log.end(), "GameManager.GlassBreaked");
        ASSERT_NE(move, rig.log.end());
        EXPECT_LT(move, scored);
        // The previous rise is completed at once; this one has not started moving yet.
        EXPECT_NEAR(rig.scene().lanesContainer->localPosition.y, p * float(i - 1), 1e-4);
    }
    // The log is cleared before each break, so this is the move of the fifteenth break alone.
    const auto moves = rig.Lines("Background.Move");
    ASSERT_EQ(moves.size(), 1u);
    const float moveTime = 0.8f * PlayerManager::moveDelta;
    EXPECT_NEAR(LaneRig::NumberAfter(moves[0], "moveTime"), moveTime, 1e-4) << moves[0];

    // Once the last rise has run, the working lane sits where the first one started.
    rig.StepFor(moveTime + 0.1);
    EXPECT_NEAR(rig.scene().lanesContainer->localPosition.y, p * 15.0f, 1e-4);
    // Lane 15 hangs 15 pitches down in a container raised by 15 pitches. The two cancel out, and
    // the -2 that remains is the height of the stack's parent.
    EXPECT_NEAR(rig.Working()->node()->Position().y, -2.0f, 1e-4);
}

// ---- Templates ----------------------------------------------------------------------------------

TEST(LaneStackTest, TemplatesAreDrawnHalfPlainAThirdNormalATenthHard) {
    LaneRig rig(PlayedPrefs(9));
    int counts[4] = {};
    int draws = 0;
    for (int stack = 0; stack < 250; ++stack) {
        GameManager::GenerateStartLanes();
        // Lane 0 is skipped because it is plain by rule and not drawn. That leaves 12 draws a
        // stack, and 250 stacks give the 3000 asserted below.
        for (size_t k = 1; k < rig.Lanes().size(); ++k, ++draws) counts[TemplateOf(rig.Lanes()[k])] += 1;
        EXPECT_EQ(TemplateOf(rig.Lanes()[0]), 0);
        rig.Step();
    }
    ASSERT_EQ(draws, 3000);
    // r in 0..100: below 50 plain, below 85 normal, below 95 hard, the rest plain again.
    EXPECT_NEAR(counts[0] / double(draws), 56.0 / 101, 0.03);
    // The range 0..100 holds 101 values: 0..49 and 95..100 make 56 plain ones, 50..84 make 35
    // normal ones and 85..94 make 10 hard ones. The tolerances leave room for the spread of 3000
    // random draws.
    EXPECT_NEAR(counts[1] / double(draws), 35.0 / 101, 0.03);
    EXPECT_NEAR(counts[2] / double(draws), 10.0 / 101, 0.02);
    EXPECT_EQ(counts[3], 0);
}

// The templates of n lanes generated one after another.
std::vector<int> GenerateLanes(LaneRig& rig, int n) {
    std::vector<int> templates;
    for (int i = 0; i < n; ++i) {
        rig.Advance();
        templates.push_back(TemplateOf(rig.Newest()));
    }
    return templates;
}

TEST(LaneStackTest, HardCoreLaneNeedsTwentyOneCountedLanesSinceTheLastOne) {
    LaneRig rig(PlayedPrefs(10));
    rig.StartRun();
    const std::vector<int> templates = GenerateLanes(rig, 1000);
    // This counter follows the rule from outside, using only the templates that came out, and must
    // end up equal to the manager's own.
    int counter = 0, eligible = 0, hardcore = 0;
    for (size_t j = 0; j < templates.size(); ++j) {
        SCOPED_TRACE(j);
        // Tested before the new lane is counted. Starting from 0, lanes 0 to 20 cannot be
        // hard-core and lane 21 is the first that can.
        const bool allowed = counter >= 21;
        eligible += allowed;
        if (templates[j] == 3) {
            EXPECT_TRUE(allowed);
            hardcore += 1;
            // The hard-core lane itself is counted just below, so the counter goes on from 1.
            // After one at index j, the next is possible at j + 21 at the earliest.
            counter = 0;
        }
        counter += 1;  // level 10, no lost run: every new lane counts
    }
    EXPECT_EQ(rig.lm().HardcoreCounter(), counter);
    ASSERT_GT(hardcore, 5);
    // Measured against the eligible lanes only. Taken over all 1000, the waiting stretches would
    // pull the share well below 5 in 101.
    EXPECT_NEAR(hardcore / double(eligible), 5.0 / 101, 0.025);
}

TEST(LaneStackTest, FromTheThirdLostRunLanesStopCountingButAFullCounterStillAllowsOne) {
    LaneRig rig(PlayedPrefs(10));
    rig.StartRun();
    // No lane can be hard-core before the count reaches 21, so nothing resets it on the way. The
    // 200 is just a bound on the loop.
    for (int i = 0; i < 200 && rig.lm().HardcoreCounter() < 21; ++i) GenerateLanes(rig, 1);
    const int full = rig.lm().HardcoreCounter();
    ASSERT_GE(full, 21);

    // Counting stops from here, but the full counter is kept, so each new lane may still be
    // hard-core until one is. That one resets the counter to 0, nothing fills it again, and the
    // remaining lanes of the 400 hold no second one.
    AttemptManager::attempts = 3;
    const std::vector<int> templates = GenerateLanes(rig, 400);
    const auto first = std::find(templates.begin(), templates.end(), 3);
    ASSERT_NE(first, templates.end());
    EXPECT_EQ(std::count(templates.begin(), templates.end(), 3), 1);
    EXPECT_EQ(rig.lm().HardcoreCounter(), 0);

    // Nothing is counted on level 9 either.
    LaneRig low(PlayedPrefs(9));
    low.StartRun();
    GenerateLanes(low, 50);
    EXPECT_EQ(low.lm().HardcoreCounter(), 0);
}

// ---- Reversals ----------------------------------------------------------------------------------

struct PlanCase {
    int level, attempts, count;
};

class ReversalPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(ReversalPlanTest, PlansSortedScoresFifteenApartBelowTheFinish) {
    const PlanCase c = GetParam();
    LaneRig rig(PlayedPrefs(c.level, c.attempts));
    for (int run = 0; run < 40; ++run) {
        // Each start of a game draws a new plan. The scores are random, so the limits are checked
        // over 40 plans for each case.
        GameManager::StartGame();
        const std::vector<int>& plan = rig.lm().ReverseScores();
        ASSERT_EQ(int(plan.size()), c.count);
        EXPECT_TRUE(std::is_sorted(plan.begin(), plan.end()));
        for (size_t i = 0; i < plan.size(); ++i) {
            EXPECT_GE(plan[i], 10);
            EXPECT_LE(plan[i], LevelManager::FinishScoreFor(c.level) - 1);
            if (i > 0) {
                EXPECT_GE(plan[i] - plan[i - 1], 15);
            }
        }
    }
}

// The count grows with the level: none on 11, one on 12, two on 13, three from 14 to 19, five from
// 20. Six lost runs leave the plan alone, while the seventh empties it, as the two cases with 7
// attempts show.
INSTANTIATE_TEST_SUITE_P(ByLevelAndAttempts, ReversalPlanTest,
                         ::testing::Values(PlanCase{11, 0, 0}, PlanCase{12, 0, 1}, PlanCase{13, 2, 2},
                                           PlanCase{14, 0, 3}, PlanCase{19, 6, 3}, PlanCase{20, 0, 5},
                                           PlanCase{40, 6, 5}, PlanCase{20, 7, 0}, PlanCase{13, 7, 0}));

struct DueCase {
    const char* name;
    bool perfectMode;
    // The combo before the break. A perfect hit adds one before the reversal is decided, so 2
    // becomes 3 and still reverses, while 3 becomes 4 and holds it back.
    int comboBefore;
    bool perfectHit;
    bool reverses;
};

class DueReversalTest : public ::testing::TestWithParam<DueCase> {};

TEST_P(DueReversalTest, FlipsTheLanesBelowOnlyOutsidePerfectModeWithComboUpToThree) {
    const DueCase c = GetParam();
    LaneRig rig(PlayedPrefs(12));
    rig.StartRun();
    ASSERT_EQ(rig.lm().ReverseScores().size(), 1u);
    const int due = rig.lm().ReverseScores()[0];

    GameManager::perfectMode = c.perfectMode;
    GameManager::perfectCombo = c.comboBefore;
    const bool scoredPerfect = c.perfectHit && !c.perfectMode;
    // A perfect hit outside perfect mode scores 2 and any other break here 1. With a reversal due
    // at 20, the score is set to 18 or 19 so that the break lands exactly on 20.
    ScoreManager::score = due - (scoredPerfect ? 2 : 1);  // this break reaches the planned score
    const std::vector<float> before = Offsets(rig);
    rig.BreakWorking(c.perfectHit ? 0.0f : 0.5f);
    ASSERT_EQ(ScoreManager::score, due);
    EXPECT_EQ(rig.lm().ReverseScores().empty(), c.reverses);

    // A reversal held back stays in the plan and the lanes keep their places. It is not lost when
    // its score has gone by: a later break, already past that score, carries it out.
    if (!c.reverses) {
        rig.StepFor(0.6);
        for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(LocalX(rig.Lanes()[i]), before[i]) << i;
        // The first later break outside perfect mode with a low combo carries it out.
        GameManager::perfectMode = false;
        GameManager::perfectCombo = 0;
        rig.BreakWorking();
        EXPECT_TRUE(rig.lm().ReverseScores().empty());
        return;
    }
    const int cur = rig.lm().CurrentLaneIndex();
    const float newest = LocalX(rig.Newest());
    rig.StepFor(0.6);
    // The eleven lanes below the working one are mirrored about x = 0. With the working index at 1
    // these are 2 to 12, which were all there when the offsets were taken; the working lane and
    // the lane just added, index 13, stay put.
    for (int i = cur + 1; i <= cur + 11; ++i) EXPECT_FLOAT_EQ(LocalX(rig.Lanes()[size_t(i)]), -before[size_t(i)]) << i;
    EXPECT_EQ(LocalX(rig.Lanes()[size_t(cur)]), before[size_t(cur)]);
    EXPECT_EQ(LocalX(rig.Newest()), newest);
}

INSTANTIATE_TEST_SUITE_P(Cases, DueReversalTest,
                         ::testing::Values(DueCase{"ordinary", false, 0, false, true},
                                           DueCase{"comboThree", false, 2, true, true},
                                           DueCase{"comboFour", false, 3, true, false},
                                           DueCase{"perfectMode", true, 0, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Final lanes --------------------------------------------------------------------------------

TEST(LaneStackTest, ScoreAboveTheFinishLaysOutTheFinalLanesAndAStraightColumn) {
    LaneRig rig(PlayedPrefs(30));  // moving lanes come at 35 %
    rig.StartRun();
    const int finish = LevelManager::finishScore;
    // Carry out the planned reversals first, then gather some moving lanes ahead.
    const std::vector<int> plan = rig.lm().ReverseScores();
    // The plan is a copy because carrying out a reversal removes its score from the manager's
    // list, which must not change under the loop.
    for (int v : plan) {
        ScoreManager::score = v;
        rig.BreakWorking();
    }
    ASSERT_TRUE(rig.lm().ReverseScores().empty());
    rig.StepFor(0.6);
    for (int i = 0; i < 12; ++i) {
        // Set again before each break so that the points gained do not bring the score to the
        // finish, which would lay out the final lanes too early.
        ScoreManager::score = finish - 30;
        rig.BreakWorking();
    }
    ASSERT_TRUE(std::any_of(rig.Lanes().begin(), rig.Lanes().end(), [](Lane* l) { return l->IsMoving(); }));

    // Generated with the score equal to the finish score: not yet.
    ScoreManager::score = finish;
    rig.BreakWorking();
    EXPECT_FALSE(rig.lm().FinalLaneGenerated());

    const std::vector<float> before = Offsets(rig);
    // The lane is generated before its break is scored. The break above therefore still saw a
    // score equal to the finish, and this one sees the points which that break added.
    rig.BreakWorking();  // generated above the finish score
    ASSERT_TRUE(rig.lm().FinalLaneGenerated());
    const int c = rig.lm().CurrentLaneIndex();
    const auto& lanes = rig.Lanes();
    ASSERT_EQ(int(lanes.size()), c + 13);
    for (int i = 0; i < int(lanes.size()); ++i) {
        SCOPED_TRACE(i);
        // Seen from the working lane c, the final lane is c + 7, and c + 8 carries the finish
        // ornament and begins the column at x = 0. The lanes from c + 1 to c + 7 keep their
        // offsets, and lanes that were moving stop.
        EXPECT_EQ(lanes[size_t(i)]->IsFinalLane(), i == c + 7);
        EXPECT_EQ(lanes[size_t(i)]->hasFinishOrnament, i == c + 8);
        EXPECT_FALSE(lanes[size_t(i)]->IsMoving());
        if (i >= c + 8) {
            EXPECT_EQ(LocalX(lanes[size_t(i)]), 0.0f);
        } else if (i > c) {
            EXPECT_EQ(LocalX(lanes[size_t(i)]), before[size_t(i)]);
        }
    }
    EXPECT_FALSE(vt::Tweens::Exists("movingLane"));
    EXPECT_EQ(lanes[size_t(c + 8)]->class_block_left->sr_ornament->sprite, Container::GetOrnamentFinish());

    // Later lanes join the column one slot higher than their index, and never move.
    const float lastY = LocalY(rig.Newest());
    rig.BreakWorking();
    EXPECT_EQ(LocalX(rig.Newest()), 0.0f);
    EXPECT_FLOAT_EQ(LocalY(rig.Newest()), lastY);
    for (int i = 0; i < 10; ++i) rig.BreakWorking();
    EXPECT_FALSE(std::any_of(lanes.begin(), lanes.end(), [](Lane* l) { return l->IsMoving(); }));
    // The first lane added after the layout shares the height of the one before it, and each of
    // the ten after that hangs one pitch lower, which gives ten pitches and not eleven.
    EXPECT_FLOAT_EQ(LocalY(rig.Newest()), lastY - 10 * rig.lm().Pitch());
}

// ---- Moving lanes -------------------------------------------------------------------------------

struct MovingCase {
    int level, attempts;
    double chance;
};

class MovingLaneChanceTest : public ::testing::TestWithParam<MovingCase> {};

TEST_P(MovingLaneChanceTest, NewLanesMoveWithTheLevelsChance) {
    const MovingCase c = GetParam();
    LaneRig rig(PlayedPrefs(c.level, c.attempts));
    rig.StartRun();
    int moving = 0;
    const int n = 2000;
    for (int i = 0; i < n; ++i) {
        rig.Advance();
        moving += rig.Newest()->IsMoving();
    }
    // Zero is checked exactly. Within the tolerance of 0.04, up to 80 moving lanes in 2000 would
    // pass on a level that must have none.
    if (c.chance == 0) EXPECT_EQ(moving, 0);
    else EXPECT_NEAR(moving / double(n), c.chance, 0.04);
}

// The cases sit on the edges of the steps: nothing on 16, 15 % from 17, 25 % from 20 and 35 % from
// 30. Six lost runs keep the chance and seven take it away.
INSTANTIATE_TEST_SUITE_P(ByLevel, MovingLaneChanceTest,
                         ::testing::Values(MovingCase{16, 0, 0.0}, MovingCase{17, 0, 0.15}, MovingCase{19, 2, 0.15},
                                           MovingCase{20, 0, 0.25}, MovingCase{29, 6, 0.25},
                                           MovingCase{30, 0, 0.35}, MovingCase{45, 0, 0.35},
                                           MovingCase{20, 7, 0.0}));

TEST(LaneStackTest, MovingLaneTravelsBetweenMinusFourAndFourAndStopsWhenBroken) {
    LaneRig rig(PlayedPrefs(30));
    rig.StartRun();
    Lane* lane = nullptr;
    // The loop ends as soon as the newest lane is a moving one, before any time is stepped, so its
    // x is still the end from which it sets out, either -4 or 4.
    for (int i = 0; i < 40 && !lane; ++i) {
        rig.Advance();
        if (rig.Newest()->IsMoving()) lane = rig.Newest();
    }
    ASSERT_NE(lane, nullptr);
    const float start = LocalX(lane);
    ASSERT_EQ(std::fabs(start), 4.0f);
    EXPECT_EQ(lane->node()->localPosition.z, 0.0f);

    float lo = start, hi = start;
    // 600 frames make 10 s, in which the lane crosses the 8 units once. The lowest and highest x
    // are followed on every frame, since a check at the end alone would miss an overshoot on the
    // way.
    for (int f = 0; f < 600; ++f) {
        rig.Step();
        lo = std::min(lo, LocalX(lane));
        hi = std::max(hi, LocalX(lane));
    }
    EXPECT_GE(lo, -4.0f);
    EXPECT_LE(hi, 4.0f);
    EXPECT_NEAR(LocalX(lane), -start, 0.02);  // 10 s: the other end
    rig.StepFor(5.0);
    EXPECT_NEAR(LocalX(lane), 0.0f, 0.02);  // and back toward the start
    EXPECT_TRUE(lane->IsMoving());

    // Broken, it stops where it is.
    while (rig.Working() != lane) rig.Advance();
    rig.BreakWorking();
    const float at = LocalX(lane);
    EXPECT_FALSE(lane->IsMoving());
    rig.StepFor(0.5);
    EXPECT_EQ(LocalX(lane), at);
}

// ---- Perfect alignment and draw order ---------------------------------------------------------

TEST(LaneStackTest, PerfectLanesLineUpUnderTheWorkingLaneAndFlashTheLanesBelow) {
    LaneRig rig(PlayedPrefs(5));
    rig.StartRun();
    for (int i = 0; i < 3; ++i) rig.BreakWorking();
    rig.StepFor(2.0);
    const std::vector<float> before = Offsets(rig);
    const int n = int(before.size());
    const int cur = rig.lm().CurrentLaneIndex();
    ASSERT_EQ(n, cur + 13);

    LanesManager::PerfectLanes();
    for (int i = 0; i < n; ++i) {
        const std::string& state = rig.Lanes()[size_t(i)]->class_reversingBeams->animator_leftBeam->CurrentState();
        EXPECT_EQ(state == "Full", i > cur && i <= n - 2) << i << " " << state;
    }
    rig.StepFor(0.6);
    const float ref = before[size_t(cur)];
    // With three lanes broken there are 16 lanes and the working one is index 3. Indices 2 to 14
    // line up at its x, which takes in the lane broken last; the newest, 15, keeps its place. The
    // flash covers fewer, from 4 to 14.
    for (int i = 0; i < n; ++i) {
        const float expected = (i >= n - 14 && i <= n - 2) ? ref : before[size_t(i)];
        EXPECT_FLOAT_EQ(LocalX(rig.Lanes()[size_t(i)]), expected) << i;
    }

    // A given x replaces that of the working lane as the target. The lanes must reach it quickly,
    // within the 0.15 s stepped here.
    LanesManager::PerfectLanes(1.7f);
    rig.StepFor(0.15);
    for (int i = n - 14; i <= n - 2; ++i) EXPECT_FLOAT_EQ(LocalX(rig.Lanes()[size_t(i)]), 1.7f) << i;
    EXPECT_EQ(LocalX(rig.Newest()), before.back());
}

TEST(LaneStackTest, DrawOrderRisesFromTheNewestLaneForTheSixteenNewest) {
    LaneRig rig(PlayedPrefs(5));
    auto orderOf = [](Lane* l) { return l->node()->GetComponent<vt::SortingGroup>()->sortingOrder; };
    const auto& lanes = rig.Lanes();
    // Counted from the newest lane, which gets 40, with one more for each lane above it. An upper
    // lane is thus drawn over the one below, and the top lane of the start stack has 52.
    for (int i = 0; i < 13; ++i) EXPECT_EQ(orderOf(lanes[size_t(12 - i)]), 40 + i) << i;

    rig.StartRun();
    for (int i = 0; i < 6; ++i) rig.BreakWorking();
    ASSERT_EQ(lanes.size(), 19u);
    // Of the 19 lanes, indices 18 down to 3 get 40 to 55. Lane 0 was last numbered when there were
    // 16 lanes and was then the sixteenth from the bottom, so it still has 55.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(orderOf(lanes[size_t(18 - i)]), 40 + i) << i;
    // The lanes above those are left as they were.
    EXPECT_EQ(orderOf(lanes[0]), 40 + 15);
}

// A booster claimed while the lanes below are still flipping: the alignment under the ball
// must hold once both would have ended, as with the final lanes' straight column.
TEST(LanesManagerTest, AClaimDuringAReversalLeavesTheLanesLinedUpUnderTheBall) {
    LaneRig rig(PlayedPrefs(5));
    rig.StartRun();
    const auto& lanes = rig.Lanes();
    ASSERT_EQ(lanes.size(), 13u);
    LanesManager::ReverseLanes();
    // Long enough for the flip to be under way but not finished, so that the claim has to deal
    // with lanes already in motion.
    rig.StepFor(0.2);
    rig.BallAt(1.5f);
    rig.scene().boosters->BreakerBoosterClaimed();
    ASSERT_TRUE(GameManager::perfectMode);
    rig.StepFor(0.6);
    // With 13 lanes, the lined-up range takes in each lane but the newest, so indices 0 to 11 are
    // checked and the last one is left out.
    for (size_t i = 0; i + 1 < lanes.size(); ++i)
        EXPECT_NEAR(lanes[i]->node()->localPosition.x, 1.5f, 1e-4) << i;
}

}  // namespace
