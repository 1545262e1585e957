// The scoring rule of a broken glass: points, the perfect combo, the counter's events, the
// start of perfect mode and the thresholds measured from the level's finish score.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/flow/FlowProbe.h"

namespace {

using namespace Vantrel;
using flowtest::FlowWorld;
using flowtest::Log;

// Only the game and score managers are present, so the level and its finish score are set by hand
// as statics. Level 3 avoids the special counter behaviour of level 1, and a finish of 100 keeps
// low scores clear of the thresholds.
class ScoringTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.Add<GameManager>("game");
        f.Add<ScoreManager>("score");
        f.Build();
        f.ListenToGameEvents();
        TutorialController::isTutorial = false;
        LevelManager::level = 3;
        LevelManager::finishScore = 100;
    }

    // Breaks one glass and returns what the flow did; its whole trace lines stay in f.lines.
    Log Break(bool perfect, bool colorChanger = false) {
        // Drops whatever earlier breaks or the set-up logged, so the result belongs to this one
        // glass.
        f.Take();
        GameManager::GlassBreaked(perfect, colorChanger);
        Log out;
        // Swapping out f.log alone leaves f.lines untouched for a caller that wants the fields of
        // a trace line.
        out.swap(f.log);
        return out;
    }
    // Matches a whole entry anywhere in the log; it says nothing about order.
    static bool Has(const Log& log, const std::string& what) {
        return std::find(log.begin(), log.end(), what) != log.end();
    }

    FlowWorld f;
};

TEST_F(ScoringTest, OnePerfectHitRunsItsStepsInOrder) {
    ScoreManager::score = 10;
    Log log = Break(true);
    // The score and counter events come before the GlassBreaked trace, and event_glass_breaked
    // comes last, once the challenges have been told.
    EXPECT_EQ(log, (Log{"ScoreManager.event_score_updated", "GameManager.event_perfect_hit", "GameManager.GlassBreaked",
                        "Challenges.SetScore", "Challenges.PlatformCrashed", "GameManager.event_glass_breaked"}));
    auto it = std::find_if(f.lines.begin(), f.lines.end(),
                           [](const std::string& l) { return l.find("GameManager.GlassBreaked") != std::string::npos; });
    ASSERT_NE(it, f.lines.end());
    // A perfect hit is worth 2, so 10 becomes 12, and the trace already carries the new score and
    // combo.
    EXPECT_EQ(*it, R"("ev":"GameManager.GlassBreaked","perfect":true,"colorChanger":false,"points":2,"score":12,"combo":1)");
}

TEST_F(ScoringTest, PointsComboAndCounterEventPerHit) {
    // Each row gives the hit and the state before it, then the expected outcome. A colour changer
    // is worth 5 whether perfect or not; otherwise a counted perfect gives 2 and any other hit 1.
    // During perfect mode a perfect landing is not counted, so the combo falls to 0.
    struct Case {
        const char* name;
        bool perfect, colorChanger, inPerfectMode;
        int comboBefore;
        int points, comboAfter;
        const char* counterEvent;
        bool turnsHudOff;  // GameplayMenu.TurnPerfectMode(false)
    };
    const Case cases[] = {
        {"plain hit, no combo", false, false, false, 0, 1, 0, "GameManager.event_perfect_reset", false},
        {"plain hit breaks a combo", false, false, false, 3, 1, 0, "GameManager.event_perfect_reset", true},
        {"counted perfect", true, false, false, 2, 2, 3, "GameManager.event_perfect_hit", false},
        {"perfect colour changer", true, true, false, 1, 5, 2, "GameManager.event_perfect_hit", false},
        {"plain colour changer", false, true, false, 1, 5, 0, "GameManager.event_perfect_reset", true},
        {"perfect during perfect mode", true, false, true, 0, 1, 0, "GameManager.event_perfect_reset", false},
        {"colour changer during perfect mode", true, true, true, 2, 5, 0, "GameManager.event_perfect_reset", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The statics outlive each row, so all three are set again. From 20 even a 5-point hit
        // ends at 25, far below the thresholds.
        ScoreManager::score = 20;
        GameManager::perfectCombo = c.comboBefore;
        GameManager::perfectMode = c.inPerfectMode;
        Log log = Break(c.perfect, c.colorChanger);
        EXPECT_EQ(ScoreManager::score, 20 + c.points);
        EXPECT_EQ(GameManager::perfectCombo, c.comboAfter);
        // The prefix covers hit, reset and reach, so a hit that raised two counter events, or
        // none, would fail here.
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [](const std::string& e) { return e.rfind("GameManager.event_perfect_", 0) == 0; }),
                  1);
        EXPECT_TRUE(Has(log, c.counterEvent));
        // The HUD is switched off just in the rows where a non-zero combo is lost; a reset from 0
        // leaves it alone.
        EXPECT_EQ(Has(log, "GameplayMenu.TurnPerfectMode"), c.turnsHudOff);
    }
}

TEST_F(ScoringTest, ThresholdsCountFromTheFinishScore) {
    // Finish 100: from 84 on (after the break's points) a perfect hit no longer advances the
    // HUD counter and cannot start perfect mode.
    struct Case {
        int scoreBefore;
        const char* counterEvent;
    };
    // A perfect hit adds 2 before the comparison: 81 becomes 83 and still advances the counter, 82
    // becomes 84 and resets it.
    for (Case c : {Case{81, "GameManager.event_perfect_hit"}, Case{82, "GameManager.event_perfect_reset"}}) {
        SCOPED_TRACE(c.scoreBefore);
        ScoreManager::score = c.scoreBefore;
        GameManager::perfectCombo = 0;
        EXPECT_TRUE(Has(Break(true), c.counterEvent));
    }
    for (Case c : {Case{81, "GameManager.event_perfect_reach"}, Case{82, "Challenges.PerfectModeReached"}}) {
        SCOPED_TRACE(c.scoreBefore);
        ScoreManager::score = c.scoreBefore;
        // A combo of 4 makes the next hit the fifth. At the threshold the combo still returns to 0
        // and the challenges still hear of it, but the mode stays off.
        GameManager::perfectCombo = 4;
        // The first case leaves the mode on, which would turn the second case's perfect hit into
        // an ordinary one.
        GameManager::perfectMode = false;
        Log log = Break(true);
        EXPECT_TRUE(Has(log, c.counterEvent));
        EXPECT_EQ(GameManager::perfectMode, c.scoreBefore == 81);
        EXPECT_EQ(Has(log, "GameManager.event_perfect_reach"), c.scoreBefore == 81);
        EXPECT_TRUE(Has(log, "Challenges.PerfectModeReached"));
        EXPECT_EQ(GameManager::perfectCombo, 0);
    }
}

TEST_F(ScoringTest, FiveInARowStartPerfectMode) {
    ScoreManager::score = 0;
    // Four hits leave the combo one short and the score at 8; the fifth brings it to 10.
    for (int i = 0; i < 4; ++i) Break(true);
    EXPECT_EQ(GameManager::perfectCombo, 4);
    EXPECT_FALSE(GameManager::perfectMode);

    // The reach event comes after the HUD, the ball and the lanes have been told and the
    // flag is up, so its listeners see perfect mode running.
    bool modeSeenByReach = false;
    GameManager::event_perfect_reach.Subscribe([&] { modeSeenByReach = GameManager::perfectMode; });
    // The reach events fall between the counter event and the GlassBreaked trace, so listeners of
    // event_glass_breaked find the mode already on.
    Log log = Break(true);
    EXPECT_EQ(log, (Log{"ScoreManager.event_score_updated", "GameManager.event_perfect_hit",
                        "Challenges.PerfectModeReached", "GameplayMenu.TurnPerfectMode",
                        "GameManager.event_perfect_reach", "GameManager.GlassBreaked", "Challenges.SetScore",
                        "Challenges.PlatformCrashed", "GameManager.event_glass_breaked"}));
    EXPECT_TRUE(modeSeenByReach);
    EXPECT_TRUE(GameManager::perfectMode);
    EXPECT_EQ(GameManager::perfectCombo, 0);
    EXPECT_EQ(ScoreManager::score, 10);

    // Inside perfect mode perfect landings are ordinary hits.
    Log next = Break(true);
    EXPECT_EQ(ScoreManager::score, 11);
    EXPECT_TRUE(Has(next, "GameManager.event_perfect_reset"));
}

TEST_F(ScoringTest, LevelOneResetsTheCounterYetReachesPerfectMode) {
    LevelManager::level = 1;
    LevelManager::finishScore = 50;
    ScoreManager::score = 0;
    // The counter event is a reset each time, yet perfectCombo goes on climbing underneath, which
    // is why the fifth hit can still start the mode.
    for (int i = 0; i < 4; ++i) {
        Log log = Break(true);
        EXPECT_TRUE(Has(log, "GameManager.event_perfect_reset"));
        EXPECT_FALSE(Has(log, "GameManager.event_perfect_hit"));
    }
    Log fifth = Break(true);
    EXPECT_TRUE(Has(fifth, "GameManager.event_perfect_reset"));
    EXPECT_TRUE(Has(fifth, "GameManager.event_perfect_reach"));
    EXPECT_TRUE(GameManager::perfectMode);
}

TEST_F(ScoringTest, TutorialCountsPerfectsSilentlyAndNeverStartsPerfectMode) {
    TutorialController::isTutorial = true;
    ScoreManager::score = 0;
    for (int i = 0; i < 4; ++i) {
        Log log = Break(true);
        EXPECT_FALSE(Has(log, "GameManager.event_perfect_hit"));
        EXPECT_FALSE(Has(log, "GameManager.event_perfect_reset"));
    }
    // The combo was counted without counter events, so the fifth hit still reaches the challenges
    // and zeroes it, while the mode and its event are held back.
    Log fifth = Break(true);
    EXPECT_TRUE(Has(fifth, "Challenges.PerfectModeReached"));
    EXPECT_FALSE(Has(fifth, "GameManager.event_perfect_reach"));
    EXPECT_FALSE(GameManager::perfectMode);
    EXPECT_EQ(GameManager::perfectCombo, 0);
    // A plain hit still resets the counter in the tutorial.
    EXPECT_TRUE(Has(Break(false), "GameManager.event_perfect_reset"));
}

TEST_F(ScoringTest, GlassBreakedListenersSeeTheFinalScoreAndCombo) {
    ScoreManager::score = 7;
    GameManager::perfectCombo = 1;
    // -1 is neither expected value, so a listener that is never called fails the checks. From 7
    // and 1, a perfect hit must show 9 and 2.
    int seenScore = -1, seenCombo = -1;
    GameManager::event_glass_breaked.Subscribe([&] {
        seenScore = ScoreManager::score;
        seenCombo = GameManager::perfectCombo;
    });
    Break(true);
    EXPECT_EQ(seenScore, 9);
    EXPECT_EQ(seenCombo, 2);
}

// Uses a bare world with no manager added, so each static call must return without effect. A
// colour changer would otherwise add 5 points and StartGame would raise inGame.
TEST(ScoringWithoutInstance, EveryEntryPointToleratesAnEmptyScene) {
    FlowWorld f;
    f.Build();
    GameManager::GlassBreaked(true, true);
    GameManager::StartGame();
    GameManager::GameOver();
    GameManager::ContinueGame();
    GameManager::PlayerFinishComplete();
    GameManager::NextLevel();
    GameManager::GenerateStartLanes();
    EXPECT_EQ(ScoreManager::score, 0);
    EXPECT_FALSE(GameManager::inGame);
    EXPECT_TRUE(f.prefs.Values().empty());
}

}  // namespace
