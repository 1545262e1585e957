// The progression events as the run flow sends them: a start per run (not per continue), a
// fail per loss with the score of its moment, a completion for the level just finished.
#include <gtest/gtest.h>

#include "game/flow/FlowProbe.h"

namespace {

using namespace Vantrel;
using flowtest::FlowWorld;

// Builds a small flow world holding the managers a run passes through, so the tests can drive the
// static GameManager calls and compare what reaches the recording analytics service. The level
// given to the constructor is the one that shows up in the event ids, so 3 yields "Level_3".
struct AnalyticsRig {
    explicit AnalyticsRig(int level) : f({{"level", level}}) {
        auto* gm = f.Add<GameManager>("game");
        gm->tr_lanesParent = f.w.CreateNode("lanesParent");
        gm->tr_playerParent = f.w.CreateNode("playerParent");
        f.Add<LevelManager>("level");
        f.Add<AttemptManager>("attempts");
        f.Add<ScoreManager>("score");
        f.Add<SkinsManager>("skins");
        f.Add<AnalyticsManager>("analytics");
        f.Build();
        // A static outlives the rig, so it is set again for each test; doing it after Build makes
        // this value the last one written.
        TutorialController::isTutorial = false;
    }
    // Turns each record into JSON, so one vector comparison checks the content, order and number
    // of events together.
    std::vector<std::string> Events() const {
        std::vector<std::string> out;
        for (const auto& r : f.services.analytics.records) out.push_back(vt::ToJson(r));
        return out;
    }
    FlowWorld f;
};

TEST(AnalyticsManagerTest, ALossContinuedAndLostAgainStartsOnceAndFailsTwice) {
    AnalyticsRig rig(3);
    EXPECT_EQ(rig.f.services.analytics.initializeCount, 1);
    GameManager::StartGame();
    // The score is planted directly because no play happens here; the fail event must carry the
    // value held when GameOver runs, first 14 and then 22.
    ScoreManager::score = 14;
    GameManager::GameOver();
    GameManager::ContinueGame();
    ScoreManager::score = 22;
    GameManager::GameOver();
    EXPECT_EQ(rig.Events(), (std::vector<std::string>{
                                R"({"ev":"analytics","kind":"progression","status":"start","id":"Level_3"})",
                                R"({"ev":"analytics","kind":"progression","status":"fail","id":"Level_3","score":14})",
                                R"({"ev":"analytics","kind":"progression","status":"fail","id":"Level_3","score":22})",
                            }));
}

TEST(AnalyticsManagerTest, FinishingALevelCompletesItThenTheNextRunStartsTheNext) {
    AnalyticsRig rig(3);
    GameManager::StartGame();
    GameManager::PlayerFinishComplete();
    // No second StartGame is called: NextLevel alone has to lead to the start event for Level_4.
    GameManager::NextLevel();
    EXPECT_EQ(rig.Events(), (std::vector<std::string>{
                                R"({"ev":"analytics","kind":"progression","status":"start","id":"Level_3"})",
                                R"({"ev":"analytics","kind":"progression","status":"complete","id":"Level_3"})",
                                R"({"ev":"analytics","kind":"progression","status":"start","id":"Level_4"})",
                            }));
}

TEST(AnalyticsManagerTest, TheTutorialsTwoDesignEvents) {
    AnalyticsRig rig(1);
    // No run is started, so the list must hold these two design events and no progression event.
    AnalyticsManager::TutorialDie();
    AnalyticsManager::TutorialEnd();
    EXPECT_EQ(rig.Events(), (std::vector<std::string>{R"({"ev":"analytics","kind":"design","id":"tutorial_die"})",
                                                      R"({"ev":"analytics","kind":"design","id":"tutorial_end"})"}));
}

}  // namespace
