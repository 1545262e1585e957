// The side block: its extent and height for a landing, one report per landing, and its
// look (ornament, finish ornament, the drain-and-fill of a palette switch).
#include <gtest/gtest.h>

#include "game/lanes/LaneRig.h"
#include "game/skins/SkinsManager.h"

namespace {

using namespace Vantrel;
using Vantrel::testing::LaneRig;
using Vantrel::testing::PlayedPrefs;

// One touch-down on or just past a face of a block. The ball's x is worked out from the collider's
// size, so the cases hold for whatever width the block has.
struct BlockEdgeCase {
    const char* name;
    bool left;
    float side;    // -1 the block's left face, +1 its right face
    float beyond;  // distance past that face, outward
    bool hit;
};

class BlockEdgeTest : public ::testing::TestWithParam<BlockEdgeCase> {};

TEST_P(BlockEdgeTest, FacesBelongToTheBlock) {
    const BlockEdgeCase c = GetParam();
    LaneRig rig(PlayedPrefs(5));
    rig.StartRun();
    Lane* lane = rig.Working();
    Block* block = c.left ? lane->class_block_left : lane->class_block_right;
    const float half = 0.5f * block->col_this->size.x;
    // Half the width reaches the face, and the side gives the direction. With beyond at 0 the ball
    // is exactly on the face, which still counts as the block; 0.001 past an outer face it touches
    // nothing and the run goes on.
    rig.BallAt(block->node()->Position().x + c.side * (half + c.beyond));
    rig.TouchDown();
    EXPECT_EQ(rig.Count("GameManager.GameOver"), c.hit ? 1 : 0);
    EXPECT_EQ(GameManager::inGame, !c.hit);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockEdgeTest,
                         ::testing::Values(BlockEdgeCase{"leftOuter", true, -1, 0, true},
                                           BlockEdgeCase{"leftInner", true, 1, 0, true},
                                           BlockEdgeCase{"rightInner", false, -1, 0, true},
                                           BlockEdgeCase{"rightOuter", false, 1, 0, true},
                                           BlockEdgeCase{"pastLeftOuter", true, -1, 0.001f, false},
                                           BlockEdgeCase{"pastRightOuter", false, 1, 0.001f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class BlockHeightTest : public ::testing::TestWithParam<std::pair<float, bool>> {};

// The limit itself is outside: at -4 the landing is ignored and the block stays armed, while at
// -3.99 it ends the run and the block stops working.
TEST_P(BlockHeightTest, BlockCountsOnlyOnceAboveMinusFour) {
    const auto [y, reacts] = GetParam();
    LaneRig rig(PlayedPrefs(5));
    rig.StartRun();
    // Shifts the whole stack through its parent. The first lane sits at height 0 within it, so the
    // block's world height equals the given value, which the assertion confirms before the
    // landing.
    rig.scene().lanesParent->localPosition.y = y;
    ASSERT_EQ(rig.Working()->class_block_left->node()->Position().y, y);
    rig.LandOnLeftBlock();
    EXPECT_EQ(GameManager::inGame, !reacts);
    EXPECT_EQ(rig.Working()->class_block_left->IsWorking(), !reacts);
}

INSTANTIATE_TEST_SUITE_P(Heights, BlockHeightTest,
                         ::testing::Values(std::pair{-4.0f, false}, std::pair{-3.99f, true}));

// The second touch-down comes with the ball still over the same block. The first has already
// disarmed it, so the loss is reported once and not twice.
TEST(BlockTest, OnlyTheFirstOfTwoLandingsReports) {
    LaneRig rig(PlayedPrefs(5));
    rig.StartRun();
    rig.LandOnLeftBlock();
    rig.TouchDown();
    EXPECT_EQ(rig.Count("GameManager.GameOver"), 1);
    EXPECT_FALSE(rig.Working()->class_block_left->IsWorking());
}

// Knocked away or dissolved, a broken lane's blocks hear no more touch-downs: nothing of them
// may stay subscribed for the rest of the level (a long level breaks thousands of lanes).
class BlockPutAwayTest : public ::testing::TestWithParam<bool> {};

TEST_P(BlockPutAwayTest, BlocksOfABrokenLaneStopListening) {
    const bool perfectMode = GetParam();
    LaneRig rig(PlayedPrefs(5));
    rig.StartRun();
    GameManager::perfectMode = perfectMode;
    Lane* broken = rig.Working();
    rig.BreakWorking();
    ASSERT_NE(rig.Working(), broken);
    rig.StepFor(0.6);  // past the knock-away
    ASSERT_FALSE(broken->tr_block_left->ActiveSelf());
    ASSERT_FALSE(broken->tr_block_right->ActiveSelf());
    // With the newly armed lane put away too, anything still listening is left over.
    rig.Working()->node()->SetActive(false);
    // The event is shared by the blocks of the whole stack. The check therefore also requires that
    // lanes further down, which are not armed yet, have not subscribed early.
    EXPECT_FALSE(PlayerManager::event_on_collision.HasListeners());
}

INSTANTIATE_TEST_SUITE_P(Modes, BlockPutAwayTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Dissolved" : "KnockedAway"; });

TEST(BlockTest, OrnamentFollowsTheChoiceAndMinusOneRemovesIt) {
    auto prefs = PlayedPrefs(5);
    prefs["selectedOrnament"] = 4;
    LaneRig rig(prefs);
    auto expectAll = [&](const vt::SpriteRef& sprite) {
        for (Lane* lane : rig.Lanes()) {
            EXPECT_EQ(lane->class_block_left->sr_ornament->sprite, sprite);
            EXPECT_EQ(lane->class_block_right->sr_ornament->sprite, sprite);
        }
    };
    expectAll(Container::GetOrnamentSprite(4));
    // The event carries no value, so the new choice must be stored before it is raised for the
    // blocks to pick it up. A choice of -1 leaves them without a sprite.
    SkinsManager::selectedOrnament = -1;
    SkinsManager::event_ornament_changed.Raise();
    expectAll(nullptr);
    SkinsManager::selectedOrnament = 2;
    SkinsManager::event_ornament_changed.Raise();
    expectAll(Container::GetOrnamentSprite(2));
}

TEST(BlockTest, PaletteSwitchDrainsTheOldBrickAndKeepsTheFinishOrnamentWhite) {
    auto prefs = PlayedPrefs(5);  // menu palette 8
    prefs["selectedOrnament"] = 1;
    LaneRig rig(prefs);
    rig.StartRun();
    ScoreManager::score = LevelManager::finishScore + 1;
    rig.BreakWorking();
    // The finish ornament is eight lanes below the working one. The lane three below is an
    // ordinary one, taken for comparison, because its ornament does follow the palette's colour.
    Lane* finish = rig.lm().LaneAt(rig.lm().CurrentLaneIndex() + 8);
    Lane* plain = rig.lm().LaneAt(rig.lm().CurrentLaneIndex() + 3);
    ASSERT_TRUE(finish->hasFinishOrnament);
    for (Block* b : {finish->class_block_left, finish->class_block_right}) {
        EXPECT_EQ(b->sr_ornament->sprite, Container::GetOrnamentFinish());
        EXPECT_EQ(b->sr_ornament->color, vt::Color::White());
    }

    rig.lm().NewColors();  // to palette 0
    ASSERT_EQ(LanesManager::GetColorIndex(), 0);
    Block* block = finish->class_block_left;
    // During the switch two bricks lie over each other: sr_alter already shows the new palette,
    // while sr_this keeps the old one until the change is complete.
    EXPECT_EQ(block->sr_alter->sprite, Container::GetBrickSprite(0));
    EXPECT_EQ(block->sr_this->sprite, Container::GetBrickSprite(8));
    EXPECT_EQ(block->sr_ornament->color, vt::Color::White());
    EXPECT_EQ(finish->class_block_right->sr_ornament->color, vt::Color::White());
    EXPECT_EQ(plain->class_block_left->sr_ornament->color, Container::GetOrnamentColor(0));

    rig.StepFor(1.0);
    // The fallback of -1 lies outside the valid range, so a fill that was not set fails the
    // checks. Halfway through, one brick drains as the other fills, and the two amounts add up to
    // 1.
    const float drawn = block->sr_this->material.GetFloat("_Fill", -1);
    const float filling = block->sr_alter->material.GetFloat("_Fill", -1);
    EXPECT_GT(drawn, 0.0f);
    EXPECT_LT(drawn, 1.0f);
    EXPECT_NEAR(drawn + filling, 1.0f, 1e-5);

    // After 2.1 s in all the switch is over. The main brick has taken the new sprite at full fill
    // and the second is back at 0, so the pair is ready for another switch.
    rig.StepFor(1.1);
    EXPECT_EQ(block->sr_this->material.GetFloat("_Fill", -1), 1.0f);
    EXPECT_EQ(block->sr_alter->material.GetFloat("_Fill", -1), 0.0f);
    EXPECT_EQ(block->sr_this->sprite, Container::GetBrickSprite(0));
}

}  // namespace
