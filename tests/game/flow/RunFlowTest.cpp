// The run flow's fixed step orders: start, loss, continue, end of a level and next level,
// seen through one log of trace lines, raised events, stored writes and service calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/flow/FlowProbe.h"
#include "game/skins/Challenges.h"

namespace {

using namespace Vantrel;
using flowtest::FlowWorld;
using flowtest::Log;

// Puts the managers in one FlowWorld and drives them through static calls. The log is emptied
// before each test body, so comparing it whole fails on a missing, extra or reordered entry.
class RunFlowTest : public ::testing::Test {
protected:
    // Stored values are a parameter because the managers read them while the world is built, so
    // derived fixtures must supply theirs here. The default argument keeps the constructor
    // callable without arguments, as TEST_F needs.
    explicit RunFlowTest(vt::Prefs::Map stored = {{"level", 3}, {"selectedOrnament", 2}}) : f(std::move(stored)) {
        gm = f.Add<GameManager>("game");
        gm->tr_lanesParent = f.w.CreateNode("lanesParent");
        gm->tr_playerParent = f.w.CreateNode("playerParent");
        f.Add<LevelManager>("level");
        f.Add<AttemptManager>("attempts");
        f.Add<ScoreManager>("score");
        f.Add<SkinsManager>("skins");
        f.Add<AnalyticsManager>("analytics");
        f.Add<Monetization_System>("monetization");
        f.Build();  // Start: leaderboard sign-in, booster listener
        f.ListenToGameEvents();
        TutorialController::isTutorial = false;
        f.Take();
    }

    // Lets the carriers' slides run to their end.
    void Settle() {
        // 70 steps of 1/60 s make about 1.17 s; a longer slide would still be moving when the
        // positions are checked.
        for (int i = 0; i < 70; ++i) f.w.Step(1.0 / 60);
    }
    float LanesY() const { return gm->tr_lanesParent->localPosition.y; }
    float PlayerY() const { return gm->tr_playerParent->localPosition.y; }

    FlowWorld f;
    GameManager* gm = nullptr;
};

TEST_F(RunFlowTest, StartResetsTheRunAndSlidesTheCarriersUp) {
    // Non-zero leftovers, without which the zero checks below would pass even if StartGame reset
    // nothing.
    ScoreManager::score = 9;
    GameManager::perfectCombo = 3;
    GameManager::StartGame();
    EXPECT_EQ(f.Take(), (Log{"GameManager.StartGame", "analytics start Level_3", "Challenges.SessionStarted"}));
    EXPECT_TRUE(GameManager::inGame);
    EXPECT_EQ(GameManager::perfectCombo, 0);
    EXPECT_EQ(ScoreManager::score, 0);
    Settle();
    EXPECT_FLOAT_EQ(LanesY(), -2.0f);
    EXPECT_FLOAT_EQ(PlayerY(), -2.0f);
}

TEST_F(RunFlowTest, LossRunsItsStepsInOrder) {
    GameManager::StartGame();
    Settle();
    // 30 against 20 makes this loss a new record, hence the highScore write in the expected log.
    ScoreManager::score = 30;
    ScoreManager::highScore = 20;
    GameManager::perfectMode = true;
    f.Take();

    // Both start true and are overwritten inside the event, so the checks fail if the event never
    // fires as well as if it fires before the flags drop.
    bool inGameSeen = true, perfectSeen = true;
    GameManager::event_player_dead.Subscribe([&] {
        inGameSeen = GameManager::inGame;
        perfectSeen = GameManager::perfectMode;
    });
    GameManager::GameOver();
    // The record is stored and the HUD put away before event_player_dead; the attempt count,
    // leaderboard and failure report follow it.
    EXPECT_EQ(f.Take(), (Log{"GameManager.GameOver", "PerfectCounter.Refresh", "prefs highScore=30",
                             "MenuManager.PlayedGone", "GameplayMenu.Disappear", "GameplayMenu.TurnPerfectMode",
                             "GameManager.event_player_dead", "prefs attempts=1", "leaderboard 30",
                             "analytics fail Level_3 score=30"}));
    EXPECT_FALSE(inGameSeen);
    EXPECT_FALSE(perfectSeen);
    EXPECT_EQ(AttemptManager::attempts, 1);
    Settle();
    EXPECT_FLOAT_EQ(LanesY(), -4.5f);
    EXPECT_FLOAT_EQ(PlayerY(), -4.5f);
}

TEST_F(RunFlowTest, ContinueKeepsTheRunAndRestartsTheCombo) {
    GameManager::StartGame();
    ScoreManager::score = 30;
    GameManager::GameOver();
    Settle();
    // Set after the loss, so the zero below can only come from ContinueGame.
    GameManager::perfectCombo = 2;
    f.Take();

    GameManager::ContinueGame();
    // Unlike StartGame, continuing logs no analytics start and no new challenge session.
    EXPECT_EQ(f.Take(), (Log{"GameManager.ContinueGame", "GameplayMenu.Appear"}));
    EXPECT_TRUE(GameManager::inGame);
    EXPECT_EQ(GameManager::perfectCombo, 0);
    EXPECT_EQ(ScoreManager::score, 30);
    EXPECT_EQ(AttemptManager::attempts, 1);  // the loss stays counted
    Settle();
    EXPECT_FLOAT_EQ(LanesY(), -2.0f);
    EXPECT_FLOAT_EQ(PlayerY(), -2.0f);

    // Every loss is reported, each with the score of its moment; the start only once.
    ScoreManager::score = 41;
    GameManager::GameOver();
    Log log = f.Take();
    // The failure report is the last step of a loss, so the tail is enough. 41 differs from the
    // first loss's 30, which would expose a remembered score.
    EXPECT_EQ(log.back(), "analytics fail Level_3 score=41");
}

class FinishTest : public RunFlowTest {
protected:
    // One earlier loss is stored so that finishing the level has a count to clear.
    FinishTest() : RunFlowTest({{"level", 10}, {"attempts", 1}, {"selectedOrnament", 2}}) {}
};

TEST_F(FinishTest, EndOfLevelReportsTheOldLevelThenAdvancesIt) {
    GameManager::StartGame();
    ScoreManager::score = 120;
    ScoreManager::highScore = 100;
    GameManager::perfectMode = true;
    f.Take();

    int levelSeenByComplete = 0;
    GameManager::event_level_complete.Subscribe([&] { levelSeenByComplete = LevelManager::level; });
    GameManager::PlayerFinishComplete();
    // The completion report must precede the level write, or it would name Level_11. 120 beats
    // 100, so the new record is stored too.
    EXPECT_EQ(f.Take(), (Log{"GameManager.PlayerFinishComplete", "GameManager.event_level_complete",
                             "prefs attempts=0", "PerfectCounter.Refresh", "analytics complete Level_10",
                             "prefs level=11", "prefs highScore=120", "prefs scoreGrade=1",
                             "MenuManager.PlayedGone", "GameplayMenu.Disappear", "Challenges.ColorChanged",
                             "leaderboard 120", "MenuManager.LevelPassed", "LevelPassedMenu.Appear"}));
    EXPECT_EQ(levelSeenByComplete, 10);
    EXPECT_EQ(LevelManager::level, 11);
    EXPECT_FALSE(GameManager::inGame);
    EXPECT_FALSE(GameManager::perfectMode);
    EXPECT_EQ(AttemptManager::attempts, 0);
}

// A player who has earned ornaments 1 and 4 and wears 2.
class OrnamentLevelTest : public RunFlowTest {
protected:
    OrnamentLevelTest()
        : RunFlowTest({{"level", 3}, {"selectedOrnament", 2}, {"first_run", "05/01/2026 09:00:00"},
                       {"challengeDone_10", 1}, {"challengeDone_13", 1}}) {
        // Half an hour after the stored first_run, so not one whole day has passed.
        f.w.calendar.SetStart({2026, 5, 1, 9, 30, 0});  // no day-count challenge completes
        f.Add<Challenges>("challenges");
        f.Take();
    }
};

TEST_F(OrnamentLevelTest, NextLevelPicksAnEarnedOrnamentFromLevelTenOnThenStartsTheRun) {
    int previous = 2;
    // The levels straddle the limit: 9 keeps ornament 2, 10 must leave it for 1 or 4, and 11 must
    // then take the other, since the pick has to differ from the one worn. The test holds
    // whichever comes first.
    for (int level : {9, 10, 11}) {
        SCOPED_TRACE(level);
        LevelManager::level = level;
        f.Take();
        GameManager::NextLevel();
        Log log = f.Take();
        ASSERT_GE(log.size(), 4u);
        EXPECT_EQ(log.front(), "GameManager.NextLevel");
        auto start = std::find(log.begin(), log.end(), "GameManager.StartGame");
        ASSERT_NE(start, log.end());
        EXPECT_EQ(*(start + 1), "analytics start Level_" + std::to_string(level));
        const bool newOrnament = level >= 10;
        // The search stops at StartGame and returns that position when nothing matches, so a store
        // made after the run began does not count.
        auto stored = std::find_if(log.begin(), start, [](const std::string& e) { return e.rfind("prefs selectedOrnament=", 0) == 0; });
        EXPECT_EQ(stored != start, newOrnament);
        if (newOrnament) {
            EXPECT_NE(SkinsManager::selectedOrnament, previous);
            EXPECT_TRUE(SkinsManager::selectedOrnament == 1 || SkinsManager::selectedOrnament == 4)
                << SkinsManager::selectedOrnament;
            EXPECT_EQ(*stored, "prefs selectedOrnament=" + std::to_string(SkinsManager::selectedOrnament));
        } else {
            EXPECT_EQ(SkinsManager::selectedOrnament, previous);
        }
        previous = SkinsManager::selectedOrnament;
        EXPECT_TRUE(GameManager::inGame);
    }
}

TEST_F(RunFlowTest, ClaimedBoosterStartsPerfectModeQuietly) {
    GameManager::StartGame();
    f.Take();
    // The listener was registered during Build, so raising the event is enough to reach the game
    // manager.
    BoostersManager::event_claimed_breaker.Raise();
    EXPECT_TRUE(GameManager::perfectMode);
    EXPECT_TRUE(f.Take().empty());  // no event, the HUD is not told

    GameManager::SetPerfectCrashing();
    EXPECT_TRUE(GameManager::perfectCrashing);
    // PerfectEnd has to clear both flags; the crashing flag was raised just above so that its
    // reset shows.
    GameManager::PerfectEnd();
    EXPECT_FALSE(GameManager::perfectMode);
    EXPECT_FALSE(GameManager::perfectCrashing);
}

TEST_F(RunFlowTest, DyingFallEndShowsTheGameOverScreen) {
    // GameOver itself logs no game-over screen; the screen waits for this call at the end of the
    // fall.
    GameManager::PlayedDyingComplete();
    EXPECT_EQ(f.Take(), (Log{"MenuManager.GameOver", "GameOverMenu.Appear"}));
}

TEST_F(RunFlowTest, ResetStaticsClearsFlagsAndEvents) {
    int heard = 0;
    // One shared counter hears six events, so a single surviving subscription makes it non-zero
    // after the raises below. An event added to GameManager belongs in both lists.
    for (vt::Event* e : {&GameManager::event_player_dead, &GameManager::event_level_complete,
                         &GameManager::event_glass_breaked, &GameManager::event_perfect_hit,
                         &GameManager::event_perfect_reset, &GameManager::event_perfect_reach})
        e->Subscribe([&] { ++heard; });
    GameManager::inGame = GameManager::perfectMode = GameManager::perfectCrashing = true;
    GameManager::perfectCombo = 4;
    GameManager::ResetStatics();
    for (vt::Event* e : {&GameManager::event_player_dead, &GameManager::event_level_complete,
                         &GameManager::event_glass_breaked, &GameManager::event_perfect_hit,
                         &GameManager::event_perfect_reset, &GameManager::event_perfect_reach})
        e->Raise();
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(GameManager::instance, nullptr);
    EXPECT_FALSE(GameManager::inGame || GameManager::perfectMode || GameManager::perfectCrashing);
    EXPECT_EQ(GameManager::perfectCombo, 0);
}

}  // namespace
