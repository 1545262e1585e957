// The field's palette: the menu palette, the start palettes of levels 2 to 10, the colour
// changers by stage (levels 10 to 30) and by counter (31 and up), and which lanes a palette
// switch repaints.
#include <gtest/gtest.h>

#include <utility>

#include "game/lanes/LaneRig.h"

namespace {

using namespace Vantrel;
using Vantrel::testing::LaneRig;
using Vantrel::testing::PlayedPrefs;

bool ShowsGlassOf(Lane* lane, int colorIndex) {
    return lane->class_break->sr_glass->sprite == Container::GetGlassSprite(colorIndex, int(lane->class_break->difficulty));
}

// ---- Menu and level start palettes --------------------------------------------------------------

TEST(LaneColorsTest, FreshDeviceStoresAndShowsMenuPaletteEight) {
    LaneRig rig(vt::Prefs::Map{});
    EXPECT_EQ(rig.session.prefs.GetInt("menuColorIndex"), 8);
    EXPECT_EQ(LanesManager::GetColorIndex(), 8);
    for (Lane* lane : rig.Lanes()) EXPECT_TRUE(ShowsGlassOf(lane, 8));
}

TEST(LaneColorsTest, StoredMenuPaletteIsLoadedAndShown) {
    auto prefs = PlayedPrefs(12);
    prefs["menuColorIndex"] = 5;
    LaneRig rig(prefs);
    EXPECT_EQ(rig.lm().MenuColorIndex(), 5);
    EXPECT_EQ(LanesManager::GetColorIndex(), 5);
    EXPECT_TRUE(ShowsGlassOf(rig.Lanes()[0], 5));
    EXPECT_EQ(rig.Lanes()[0]->sr_crack->sprite, Container::GetCrackSprite(5));
}

class LevelStartPaletteTest : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(LevelStartPaletteTest, MovingOnToTheLevelAppliesAndStoresItsPalette) {
    const auto [level, expected] = GetParam();
    auto prefs = PlayedPrefs(level - 1);
    prefs["menuColorIndex"] = level <= 10 ? (expected + 1) % 9 : expected;
    LaneRig rig(prefs);
    LevelManager::level = level;  // the level-passed screen has advanced it
    GameManager::NextLevel();
    EXPECT_EQ(LanesManager::GetColorIndex(), expected);
    EXPECT_EQ(rig.session.prefs.GetInt("menuColorIndex"), expected);
    for (Lane* lane : rig.Lanes()) EXPECT_TRUE(ShowsGlassOf(lane, expected));
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelStartPaletteTest,
                         ::testing::Values(std::pair{2, 3}, std::pair{3, 0}, std::pair{4, 4}, std::pair{5, 6},
                                           std::pair{6, 7}, std::pair{7, 1}, std::pair{8, 5}, std::pair{9, 2},
                                           std::pair{10, 8},
                                           // later levels keep the palette they were left in
                                           std::pair{11, 1}));

// ---- Colour changers ----------------------------------------------------------------------------

struct StageCase {
    int level;
    std::vector<std::pair<int, int>> changers;  // score when generated, palette
};

class StageRuleTest : public ::testing::TestWithParam<StageCase> {};

TEST_P(StageRuleTest, ChangersComeAtTheStageScoresWithTheLevelsPalettes) {
    const StageCase c = GetParam();
    LaneRig rig(PlayedPrefs(c.level));
    rig.StartRun();
    const int before = LanesManager::GetColorIndex();
    std::vector<std::pair<int, int>> seen;
    for (int s = 0; s < LevelManager::finishScore; ++s) {
        rig.Advance(s);
        Lane* lane = rig.Newest();
        if (!lane->class_break->IsColorChanger()) continue;
        seen.emplace_back(s, rig.lm().NextColorIndexValue());
        // The changer's pane shows where it leads; its break effect keeps today's palette.
        EXPECT_TRUE(ShowsGlassOf(lane, rig.lm().NextColorIndexValue()));
        EXPECT_EQ(lane->class_break->sr_glassExplosionClone->sprite,
                  Container::GetGlassSprite(before, int(lane->class_break->difficulty)));
    }
    EXPECT_EQ(seen, c.changers);
    EXPECT_EQ(rig.lm().ColorStage(), int(c.changers.size()) + 1);
    EXPECT_EQ(LanesManager::GetColorIndex(), before);  // nothing broken, nothing switched
}

INSTANTIATE_TEST_SUITE_P(Levels, StageRuleTest,
                         ::testing::Values(StageCase{10, {{9, 4}, {34, 6}, {59, 3}}},
                                           StageCase{21, {{14, 4}, {44, 6}, {74, 3}, {104, 5}}},
                                           StageCase{30, {{19, 5}, {54, 0}, {89, 8}, {124, 4}}},
                                           StageCase{9, {}}));

TEST(LaneColorsTest, FromLevel31EveryEleventhLaneOutsidePerfectModeIsAChanger) {
    LaneRig rig(PlayedPrefs(31));
    rig.StartRun();
    const int current = LanesManager::GetColorIndex();
    std::vector<int> changers;
    for (int j = 1; j <= 40; ++j) {
        GameManager::perfectMode = j >= 15 && j <= 17;  // these three are not counted
        rig.Advance();
        if (!rig.Newest()->class_break->IsColorChanger()) continue;
        changers.push_back(j);
        EXPECT_NE(rig.lm().NextColorIndexValue(), current) << j;
        EXPECT_TRUE(ShowsGlassOf(rig.Newest(), rig.lm().NextColorIndexValue()));
    }
    GameManager::perfectMode = false;
    EXPECT_EQ(changers, (std::vector<int>{1, 12, 26, 37}));

    // Once the final lanes are laid out the counter still runs but places nothing.
    rig.Advance(LevelManager::finishScore + 1);
    ASSERT_TRUE(rig.lm().FinalLaneGenerated());
    for (int j = 0; j < 24; ++j) {
        rig.Advance(LevelManager::finishScore + 1);
        EXPECT_FALSE(rig.Newest()->class_break->IsColorChanger()) << j;
        EXPECT_LE(rig.lm().ColorChangerCounter(), 10);
    }
}

// The palette whose glass the lane shows, -1 for none.
int ShownPalette(Lane* lane) {
    for (int i = 0; i < 9; ++i)
        if (ShowsGlassOf(lane, i)) return i;
    return -1;
}

// From level 31 on a second changer is made before the first is reached: breaking the first
// goes to the palette its own glass shows, and the second keeps showing its own through the
// repaint.
TEST(LaneColorsTest, ABrokenChangerGoesToItsOwnPaletteAndTheNextChangerKeepsItsLook) {
    LaneRig rig(PlayedPrefs(31), 8);  // a seed whose two changers draw different palettes
    rig.StartRun();
    for (int i = 0; i < 12; ++i) rig.BreakWorking();
    Lane* first = rig.Lanes()[13];
    ASSERT_TRUE(first->class_break->IsColorChanger());
    std::vector<Lane*> ahead;
    for (Lane* lane : rig.Lanes())
        if (lane != first && lane->class_break->IsColorChanger()) ahead.push_back(lane);
    ASSERT_EQ(ahead.size(), 1u);
    Lane* second = ahead[0];
    const int own = ShownPalette(first), next = ShownPalette(second);
    ASSERT_GE(own, 0);
    ASSERT_GE(next, 0);
    ASSERT_NE(own, next) << "the seed must give the two changers different palettes";

    rig.BreakWorking();
    ASSERT_EQ(rig.lm().CurrentLaneIndex(), 13);
    rig.BreakWorking();  // the first changer
    EXPECT_EQ(LanesManager::GetColorIndex(), own);
    EXPECT_EQ(ShownPalette(second), next);
    EXPECT_EQ(second->class_break->sr_perfectZone->color, Container::GetPerfectZoneColor(next));
    EXPECT_EQ(ShownPalette(rig.Newest()), own) << "ordinary lanes take the new palette";
}

// Plays the run with ordinary landings until `done` holds, at most `max` breaks.
template <class Done>
void PlayUntil(LaneRig& rig, Done done, int max = 150) {
    for (int i = 0; i < max && !done(); ++i) rig.BreakWorking();
}

TEST(LaneColorsTest, Level10SwitchesToFourSixThreeAndLevel11StartsAndRestartsWithThree) {
    auto prefs = PlayedPrefs(10);
    prefs["menuColorIndex"] = 8;
    LaneRig rig(prefs);
    rig.StartRun();
    std::vector<int> switches;
    LanesManager::event_color_changed.Subscribe([&] { switches.push_back(LanesManager::GetColorIndex()); });
    PlayUntil(rig, [&] { return switches.size() == 3; });
    EXPECT_EQ(switches, (std::vector<int>{4, 6, 3}));
    ASSERT_LT(ScoreManager::score, LevelManager::finishScore);

    GameManager::PlayerFinishComplete();
    EXPECT_EQ(rig.session.prefs.GetInt("menuColorIndex"), 3);
    GameManager::NextLevel();
    rig.HoldBall();
    ASSERT_EQ(LevelManager::level, 11);
    EXPECT_EQ(LanesManager::GetColorIndex(), 3);

    // Lose level 11 after its first changer and start again from the menu.
    rig.StepFor(1.1);
    PlayUntil(rig, [&] { return switches.size() == 4; });
    EXPECT_EQ(switches.back(), 0);
    EXPECT_EQ(rig.lm().ColorStage(), 2);
    rig.LandOnLeftBlock();
    ASSERT_FALSE(GameManager::inGame);
    GameManager::GenerateStartLanes();
    GameManager::StartGame();
    EXPECT_EQ(LanesManager::GetColorIndex(), 3);
    EXPECT_EQ(rig.lm().ColorStage(), 1);
}

// ---- Repainting ---------------------------------------------------------------------------------

TEST(LaneColorsTest, SwitchRepaintsTheThirteenNewestLanesAndTheMenuPaletteRepaintsAll) {
    LaneRig rig(PlayedPrefs(5));  // menu palette 8
    rig.StartRun();
    for (int i = 0; i < 6; ++i) rig.BreakWorking();
    const auto& lanes = rig.Lanes();
    ASSERT_EQ(lanes.size(), 19u);
    int raised = 0;
    LanesManager::event_color_changed.Subscribe([&] { ++raised; });

    rig.lm().NewColors();  // to the changer palette of level 5, still 0
    ASSERT_EQ(LanesManager::GetColorIndex(), 0);
    EXPECT_EQ(raised, 1);
    for (int i = 0; i < 19; ++i) {
        SCOPED_TRACE(i);
        Lane* lane = lanes[size_t(i)];
        const int expected = i >= 6 ? 0 : 8;
        EXPECT_TRUE(ShowsGlassOf(lane, expected));
        EXPECT_EQ(lane->sr_crack->sprite, Container::GetCrackSprite(expected));
        EXPECT_EQ(lane->ps_DissolveLeft->startColor, Container::GetOrnamentColor(expected) * 1.7f);
        if (i >= 6) {
            EXPECT_EQ(lane->class_block_right->sr_alter->sprite, Container::GetBrickSprite(0));
        }
    }

    LanesManager::SaveMenuColor();
    EXPECT_EQ(rig.session.prefs.GetInt("menuColorIndex"), 0);
    LanesManager::SetMenuColor();
    EXPECT_EQ(raised, 1);  // the menu palette is shown without the event
    for (int i = 0; i < 19; ++i) {
        EXPECT_TRUE(ShowsGlassOf(lanes[size_t(i)], 0)) << i;
        EXPECT_EQ(lanes[size_t(i)]->class_block_left->sr_alter->sprite, Container::GetBrickSprite(0)) << i;
    }
}

}  // namespace
