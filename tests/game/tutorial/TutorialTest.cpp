// The guided first run on the real scene: the freeze until the ball is over the first pane,
// the slow motion and the stored completion, a loss during it, and the marker.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/flow/GameManager.h"
#include "game/lanes/Lane.h"
#include "game/lanes/LanesManager.h"
#include "game/obstacles/Glass.h"
#include "platform/time/Tween.h"
#include "game/player/Controller.h"
#include "game/player/PlayerManager.h"
#include "game/player/SceneRig.h"
#include "game/tutorial/TutorialController.h"

namespace {

using namespace Vantrel;
using Vantrel::testing::SceneRig;
using Vantrel::testing::TimedLog;

constexpr float kFirstPaneX = -2.5f;

// With a tutorial run started: steers the ball over each pane until the slow motion begins,
// and returns that moment.
double SteerToSlowMotion(SceneRig& r) {
    r.steer = true;
    EXPECT_TRUE(r.StepUntil([&] { return r.Player().AnimationSpeed() == 1.3f; }, 3));
    const double drop = r.world.clock.time;
    EXPECT_TRUE(r.StepUntil([&] { return vt::Tweens::Exists("tutorialSlowMo"); }, 1));
    EXPECT_NEAR(r.world.clock.time - drop, 0.2, 1.5 * SceneRig::kDt);
    EXPECT_NEAR(r.Player().AnimationSpeed(), 0.13f, 1e-3);
    return r.world.clock.time;
}

// A first launch: the run that starts is the tutorial.
class TutorialTest : public ::testing::Test {
protected:
    TutorialTest() {
        r.Build();
        log.WatchBall();
        r.prefs.SetWriteObserver([this](const std::string& key, const vt::Prefs::Value&) {
            writes.push_back({key, r.world.clock.time});
        });
    }

    void StartRun() {
        started = r.world.clock.time;
        GameManager::StartGame();
    }
    float Speed() const { return r.Player().AnimationSpeed(); }
    void PutBallAt(float x) { r.scene->carrier->localPosition.x = x; }
    int Designs(const std::string& id) const {
        int n = 0;
        for (const auto& rec : r.services.analytics.records) n += rec.kind == vt::AnalyticsRecord::Kind::Design && rec.id == id;
        return n;
    }
    // From the start to the moment the slow motion begins, with the ball steered over each pane.
    double RunToSlowMotion() {
        StartRun();
        return SteerToSlowMotion(r);
    }
    GlassTutorial* Marker() const { return r.scene->tutorialMarker; }

    SceneRig r;
    TimedLog log;
    struct Write {
        std::string key;
        double t;
    };
    std::vector<Write> writes;
    double started = 0;
};

TEST_F(TutorialTest, BallFreezesInMidAirUntilItIsOverTheFirstPaneAndNothingTimesOut) {
    StartRun();
    EXPECT_FLOAT_EQ(Speed(), 0.65f);
    EXPECT_FALSE(vt::Tweens::Exists("playerSpeed"));  // no acceleration during the tutorial
    EXPECT_FALSE(r.scene->controller->Working());      // the tutorial's delay
    r.StepFor(0.63);
    EXPECT_FLOAT_EQ(Speed(), 0.65f);
    EXPECT_FALSE(Marker()->node()->ActiveSelf());

    ASSERT_TRUE(r.StepUntil([&] { return Speed() == 0; }, 0.1));
    EXPECT_NEAR(r.world.clock.time - started, 0.65, 1.5 * SceneRig::kDt);
    EXPECT_TRUE(r.scene->controller->Working());
    ASSERT_NE(log.First("GameplayMenu.ShowTutorialHand"), nullptr);
    EXPECT_EQ(log.First("GameplayMenu.ShowTutorialHand")->members,
              R"("ev":"GameplayMenu.ShowTutorialHand","play":true,"number":5)");
    // The marker sits on the working lane's pane, the first tutorial lane.
    Lane* lane = LanesManager::GetActualLane();
    ASSERT_NE(lane, nullptr);
    EXPECT_TRUE(Marker()->node()->ActiveSelf());
    EXPECT_EQ(Marker()->node()->Parent(), lane->class_break->node());
    EXPECT_FLOAT_EQ(Marker()->node()->Position().x, kFirstPaneX);

    const float y = r.BallY();
    r.StepFor(30);
    EXPECT_EQ(Speed(), 0.0f);
    EXPECT_FLOAT_EQ(r.BallY(), y);
    EXPECT_EQ(log.Count("on_collision"), 0);
    EXPECT_TRUE(TutorialController::isTutorial);
}

TEST(TutorialThresholdTest, BallOverThePaneByLessThanPointNineReleasesTheFreeze) {
    struct Case {
        float offset;
        bool passes;
    };
    const Case cases[] = {{0.89f, true}, {-0.89f, true}, {0.9f, false}, {-0.9f, false}, {0.0f, true}, {3.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        SceneRig r;
        r.Build();
        GameManager::StartGame();
        r.StepFor(1.0);
        ASSERT_EQ(r.Player().AnimationSpeed(), 0.0f);
        r.scene->carrier->localPosition.x = kFirstPaneX + c.offset;
        // The marker lights up by the same rule, at once.
        r.Step();
        GlassTutorial* marker = r.scene->tutorialMarker;
        EXPECT_EQ(marker->sr_this->color, c.passes ? marker->clr_in : marker->clr_out);
        r.StepFor(0.5);
        EXPECT_EQ(r.Player().AnimationSpeed() != 0.0f, c.passes);
    }
}

TEST_F(TutorialTest, SlowMotionSpeedsUpOverNineSecondsThenTheTutorialIsComplete) {
    const double slow = RunToSlowMotion();
    EXPECT_TRUE(vt::Tweens::IsPlaying("tutorialSlowMo"));
    EXPECT_FALSE(vt::Tweens::Exists("playerSpeed"));

    // Every glass break of the tutorial moves the marker onto the next working pane.
    int breaks = 0;
    bool markerOnWorkingPane = true;
    GameManager::event_glass_breaked.Subscribe([&] {
        ++breaks;
        Lane* lane = LanesManager::GetActualLane();
        markerOnWorkingPane = markerOnWorkingPane && lane && Marker()->node()->Parent() == lane->class_break->node();
    });

    r.StepFor(4.5);
    EXPECT_NEAR(Speed(), 0.13f + (0.65f - 0.13f) * 0.5f, 0.005f);
    EXPECT_FALSE(r.prefs.HasKey("tutorialComplete"));
    ASSERT_TRUE(r.StepUntil([&] { return r.prefs.HasKey("tutorialComplete"); }, 5));

    auto w = std::find_if(writes.begin(), writes.end(), [](const Write& x) { return x.key == "tutorialComplete"; });
    ASSERT_NE(w, writes.end());
    EXPECT_NEAR(w->t - slow, 9.0, 1.5 * SceneRig::kDt);
    EXPECT_EQ(r.prefs.GetInt("tutorialComplete"), 1);
    EXPECT_FALSE(TutorialController::isTutorial);
    EXPECT_EQ(Designs("tutorial_end"), 1);
    EXPECT_EQ(log.Count("GameplayMenu.ShowTutorialHand"), 2);  // shown, then away
    EXPECT_EQ(log.Last("GameplayMenu.ShowTutorialHand")->members,
              R"("ev":"GameplayMenu.ShowTutorialHand","play":false,"number":0)");
    EXPECT_FALSE(r.scene->controller->TutorialProcess());
    EXPECT_GE(breaks, 2);
    EXPECT_TRUE(markerOnWorkingPane);

    // The ordinary acceleration takes over from 0.65 with the ball's defaults.
    EXPECT_TRUE(vt::Tweens::IsPlaying("playerSpeed"));
    r.StepFor(10);
    EXPECT_NEAR(Speed(), 0.65f + (2.6f - 0.65f) * 10.0f / 105.0f, 0.005f);
    EXPECT_TRUE(GameManager::inGame);

    // The tutorial no longer listens: a loss now is an ordinary loss.
    GameManager::GameOver();
    EXPECT_EQ(Designs("tutorial_die"), 0);
}

TEST_F(TutorialTest, LosingDuringTheSlowMotionStoresNothingAndTheNextRunIsATutorialAgain) {
    RunToSlowMotion();
    r.StepFor(3);
    r.world.clock.timeScale = 0.5f;
    log.Clear();
    GameManager::GameOver();

    EXPECT_FLOAT_EQ(r.world.clock.timeScale, 1.0f);
    EXPECT_FALSE(vt::Tweens::Exists("tutorialSlowMo"));
    EXPECT_EQ(Designs("tutorial_die"), 1);
    ASSERT_NE(log.First("GameplayMenu.ShowTutorialHand"), nullptr);
    EXPECT_EQ(log.First("GameplayMenu.ShowTutorialHand")->members,
              R"("ev":"GameplayMenu.ShowTutorialHand","play":false,"number":0)");
    EXPECT_FALSE(Marker()->node()->ActiveSelf());
    EXPECT_EQ(Marker()->node()->Parent(), &r.world.Root());
    EXPECT_FALSE(r.scene->tutorial->obj_glassSilhouette->ActiveSelf());
    EXPECT_FALSE(r.scene->tutorial->sr_fade->enabled());
    EXPECT_TRUE(TutorialController::isTutorial);

    r.steer = false;
    r.StepFor(12);  // well past where the slow motion would have ended
    EXPECT_FALSE(r.prefs.HasKey("tutorialComplete"));
    EXPECT_EQ(Designs("tutorial_end"), 0);
    EXPECT_TRUE(TutorialController::isTutorial);

    // Back through the menu: the tutorial stack and the tutorial script again.
    GameManager::GenerateStartLanes();
    log.Clear();
    StartRun();
    EXPECT_FLOAT_EQ(Speed(), 0.65f);
    ASSERT_TRUE(r.StepUntil([&] { return Speed() == 0; }, 1));
    EXPECT_NEAR(r.world.clock.time - started, 0.65, 1.5 * SceneRig::kDt);
    EXPECT_TRUE(Marker()->node()->ActiveSelf());
    EXPECT_FLOAT_EQ(Marker()->node()->Position().x, kFirstPaneX);
    EXPECT_EQ(log.Count("GameplayMenu.ShowTutorialHand"), 1);
}

TEST_F(TutorialTest, LosingWhileFrozenEndsTheScript) {
    StartRun();
    r.StepFor(2);
    GameManager::GameOver();
    EXPECT_EQ(Designs("tutorial_die"), 1);
    PutBallAt(kFirstPaneX);  // the script, had it survived, would now carry on
    r.StepFor(12);
    EXPECT_FLOAT_EQ(Speed(), 1.0f);  // a dead ball's speed
    EXPECT_FALSE(vt::Tweens::Exists("tutorialSlowMo"));
    EXPECT_FALSE(r.prefs.HasKey("tutorialComplete"));
}

TEST(TutorialAcrossLaunchesTest, ALaunchAfterCompletionPlaysOrdinaryRuns) {
    vt::Prefs::Map stored;
    {
        SceneRig first;
        first.Build();
        GameManager::StartGame();
        SteerToSlowMotion(first);
        ASSERT_TRUE(first.StepUntil([&] { return first.prefs.HasKey("tutorialComplete"); }, 10));
        stored = first.prefs.Values();
    }

    SceneRig next(stored);
    next.Build();
    EXPECT_FALSE(TutorialController::isTutorial);
    TimedLog log;
    GameManager::StartGame();
    EXPECT_TRUE(vt::Tweens::IsPlaying("playerSpeed"));
    EXPECT_TRUE(next.scene->controller->Working());
    EXPECT_FALSE(next.scene->controller->TutorialProcess());
    next.steer = true;
    next.StepFor(1.0);
    EXPECT_GT(next.Player().AnimationSpeed(), 0.65f);
    EXPECT_EQ(log.Count("GameplayMenu.ShowTutorialHand"), 0);
    GameManager::GameOver();
    for (const auto& rec : next.services.analytics.records) EXPECT_NE(rec.id, "tutorial_die");
}

}  // namespace
