// The ball: speed along the level's profile, moveDelta, the contacts of a bounce, the perfect
// burst, the finish sequence, death, the continue and the new run, skins and perfect look.
#include <gtest/gtest.h>

#include <cmath>

#include "game/content/SceneValues.h"
#include "game/flow/LevelManager.h"
#include "game/lanes/LanesManager.h"
#include "game/obstacles/Glass.h"
#include "platform/time/Tween.h"
#include "game/player/PlayerRig.h"
#include "game/player/SceneRig.h"
#include "game/skins/Container.h"
#include "game/skins/SkinsManager.h"
#include "game/tutorial/TutorialController.h"

namespace {

using namespace Vantrel;
using Vantrel::testing::PlayerRig;
using Vantrel::testing::SceneRig;
using Vantrel::testing::TimedLog;

constexpr double kMs = 0.001;  // fine steps where a sequence's own waits are measured

// ---- Speed ---------------------------------------------------------------------------------------

TEST(PlayerSpeedTest, RunAcceleratesLinearlyAlongTheLevelsProfile) {
    struct Case {
        int level, attempts;
        float start, accelerationTime;
    };
    const Case cases[] = {
        {1, 0, 0.65f, 105}, {2, 0, 0.76f, 105}, {7, 4, 1.3f, 145},  {8, 0, 1.3f, 105},
        {29, 5, 1.3f, 150}, {30, 9, 1.3f, 60},  {41, 0, 1.3f, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "level " << c.level << ", attempts " << c.attempts);
        PlayerRig r;
        r.Build();
        LevelManager::level = c.level;
        AttemptManager::attempts = c.attempts;
        EXPECT_FLOAT_EQ(PlayerManager::moveDelta, 0.5f);

        PlayerManager::StartJumping(false);
        EXPECT_FLOAT_EQ(r.pm->AnimationSpeed(), c.start);
        EXPECT_FLOAT_EQ(r.pm->AccelerationTime(), c.accelerationTime);
        EXPECT_FLOAT_EQ(r.pm->MaxSpeed(), 2.6f);
        EXPECT_FLOAT_EQ(r.anim->Speed("player_start"), c.start);
        EXPECT_FLOAT_EQ(PlayerManager::moveDelta, 0.5f);  // setting a speed is not an acceleration step

        r.StepFor(20);
        const float expected = c.start + (2.6f - c.start) * 20.0f / c.accelerationTime;
        const float s = r.pm->AnimationSpeed();
        EXPECT_NEAR(s, expected, 2e-3);
        EXPECT_NEAR(PlayerManager::moveDelta, 1.3f / s, 1e-5);
        EXPECT_FLOAT_EQ(r.anim->Speed("player_jump"), s);
        EXPECT_FLOAT_EQ(r.pm->SkinAnimator()->speed, s);
        EXPECT_FLOAT_EQ(r.anim->Speed("player_start"), c.start);  // steps leave the start clip alone
        EXPECT_NEAR(r.speed.speedCurrent, s, 1e-3);                // mirrored every frame

        r.StepFor(c.accelerationTime - 20 + 1, 0.05);
        EXPECT_FLOAT_EQ(r.pm->AnimationSpeed(), 2.6f);
        EXPECT_FALSE(vt::Tweens::Exists("playerSpeed"));
    }
}

TEST(PlayerSpeedTest, ASecondRunRestartsTheAccelerationFromItsOwnStartSpeed) {
    PlayerRig r;
    r.Build();
    PlayerManager::StartJumping(false);
    r.StepFor(30);
    LevelManager::level = 5;
    PlayerManager::StartJumping(false);
    EXPECT_FLOAT_EQ(r.pm->AnimationSpeed(), 1.08f);
    EXPECT_EQ(r.w.tweens.Count(), 1);  // the first run's acceleration is gone
    r.StepFor(10);
    EXPECT_NEAR(r.pm->AnimationSpeed(), 1.08f + (2.6f - 1.08f) * 10.0f / 105.0f, 2e-3);
}

TEST(PlayerSpeedTest, SettingASpeedLeavesMoveDeltaAlone) {
    PlayerRig r;
    r.Build();
    PlayerManager::StartJumping(false);
    r.StepFor(1);
    const float before = PlayerManager::moveDelta;
    vt::Tweens::Kill("playerSpeed");
    for (float s : {0.0f, 2.0f, 0.13f}) {
        r.pm->SetSpeed(s);
        EXPECT_FLOAT_EQ(r.pm->AnimationSpeed(), s);
        EXPECT_FLOAT_EQ(r.anim->Speed("player_jump"), s);
        EXPECT_FLOAT_EQ(r.anim->Speed("player_start"), s);
        EXPECT_FLOAT_EQ(r.pm->SkinAnimator()->speed, s);
        EXPECT_FLOAT_EQ(PlayerManager::moveDelta, before);
    }
}

// ---- Bounce moments --------------------------------------------------------------------------------

// In the scene's own bounce: one touch-down every 1.3 / speed seconds, at the lowest point.
TEST(PlayerBounceTest, TouchDownsComeOnceABounceAtTheGround) {
    for (float speed : {0.5f, 1.0f, 2.0f}) {
        SCOPED_TRACE(speed);
        SceneRig r(SceneRig::Returning(2));
        r.steer = true;
        r.Build();
        TimedLog log;
        float lowestAtContact = 99;
        PlayerManager::event_on_collision.Subscribe([&] { lowestAtContact = r.BallY(); });
        GameManager::StartGame();
        vt::Tweens::Kill("playerSpeed");
        r.Player().SetSpeed(speed);
        log.WatchBall();
        float lowest = 99, highest = -99;
        for (int i = 0; i < int(4 * 1.3 / speed / SceneRig::kDt); ++i) {
            r.Step();
            if (r.scene->ball->localPosition.y < lowest) lowest = r.BallY();
            if (r.scene->ball->localPosition.y > highest) highest = r.BallY();
        }
        std::vector<double> t = log.Times("on_collision");
        ASSERT_GE(t.size(), 3u);
        for (size_t i = 2; i < t.size(); ++i) EXPECT_NEAR(t[i] - t[i - 1], 1.3 / speed, SceneRig::kDt * 1.01);
        EXPECT_NEAR(lowestAtContact, content::kBallGroundY, 1e-4);
        EXPECT_NEAR(lowest, content::kBallGroundY, 1e-4);
        EXPECT_GT(highest, content::kBallRestY);
        EXPECT_TRUE(GameManager::inGame);
    }
}

// ---- Perfect burst ---------------------------------------------------------------------------------

struct Contact {
    double t;
    bool crashing, controlOn;
    float speed;
};

// Runs a bounce into perfect mode and records every contact of the burst at 1 ms resolution.
struct BurstRun {
    PlayerRig r{true};
    std::vector<Contact> contacts;
    double frozenAt = -1, endedAt = -1;
    float speedBefore = 0;  // the last speed before the ball froze

    explicit BurstRun(bool accelerationRunning) {
        r.Build();
        TutorialController::isTutorial = false;
        PlayerManager::StartJumping(false);
        Controller::StartControll(false);
        r.StepUntil([&] { return r.anim->IsPlaying("player_jump"); }, 2);
        r.StepFor(0.3);
        if (!accelerationRunning) r.StartRunAt(1.7f);
        PlayerManager::event_on_collision.Subscribe([this] {
            contacts.push_back({vt::W().clock.time, GameManager::perfectCrashing, r.ctl->enabled(),
                                r.pm->AnimationSpeed()});
        });
        // Five perfect hits in a row, as far as the ball is concerned.
        PlayerManager::SetPerfectMode(true);
        GameManager::perfectMode = true;
    }
    // Steps until the burst has ended, noting when the ball froze and when the burst ended.
    void RunBurst() {
        ASSERT_TRUE(r.StepUntil(
            [&] {
                if (r.pm->AnimationSpeed() == 0) return true;
                speedBefore = r.pm->AnimationSpeed();
                return false;
            },
            3, kMs));
        frozenAt = r.w.clock.time;
        ASSERT_TRUE(r.StepUntil([&] { return !GameManager::perfectMode; }, 1, kMs));
        endedAt = r.w.clock.time;
    }
};

TEST(PerfectBurstTest, TwelveContactsThirtyMillisecondsApartWhileTheBallHangsStill) {
    BurstRun b(true);
    b.RunBurst();

    ASSERT_EQ(b.contacts.size(), 12u);
    for (size_t k = 0; k < b.contacts.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(b.contacts[k].t - b.frozenAt, 0.03 * double(k + 1), 1.5 * kMs);
        // Only the first contact is ordinary: a block there still loses the run.
        EXPECT_EQ(b.contacts[k].crashing, k > 0);
        EXPECT_FALSE(b.contacts[k].controlOn);
        EXPECT_EQ(b.contacts[k].speed, 0.0f);
    }
    EXPECT_NEAR(b.endedAt - b.frozenAt, 0.39, 1.5 * kMs);

    // The end: acceleration resumed where it paused, flags cleared, control back.
    EXPECT_TRUE(vt::Tweens::IsPlaying("playerSpeed"));
    EXPECT_FALSE(GameManager::perfectCrashing);
    EXPECT_FALSE(b.r.pm->InPerfectMode());
    EXPECT_TRUE(b.r.ctl->enabled());
    EXPECT_TRUE(b.r.ctl->Working());
    b.r.Step();
    EXPECT_NEAR(b.r.pm->AnimationSpeed(), b.speedBefore, 1e-3);
}

TEST(PerfectBurstTest, StopsTheControlAndPausesTheAccelerationAtOnce) {
    BurstRun b(true);
    b.r.w.input.QueuePointer(vt::PointerPhase::Down, {540, 1500});
    b.r.Step();
    ASSERT_TRUE(b.r.ctl->Dragging());
    ASSERT_TRUE(b.r.StepUntil([&] { return b.r.pm->AnimationSpeed() == 0; }, 3, kMs));
    EXPECT_FALSE(b.r.ctl->enabled());
    EXPECT_FALSE(b.r.ctl->Dragging());  // the release handler ran
    EXPECT_TRUE(vt::Tweens::Exists("playerSpeed"));
    EXPECT_FALSE(vt::Tweens::IsPlaying("playerSpeed"));
    EXPECT_FALSE(b.r.pm->CanHit());
}

TEST(PerfectBurstTest, EndsAtTheTopSpeedOnceTheAccelerationHasRunOut) {
    BurstRun b(false);
    b.RunBurst();
    EXPECT_EQ(b.contacts.size(), 12u);
    EXPECT_FLOAT_EQ(b.r.pm->AnimationSpeed(), 2.6f);
    EXPECT_FLOAT_EQ(b.r.anim->Speed("player_jump"), 2.6f);
}

TEST(PerfectBurstTest, TheTouchDownRightAfterABurstTestsNothing) {
    BurstRun b(true);
    b.RunBurst();
    b.contacts.clear();
    // The next touch-down only re-arms the ball; the one after that is a contact again.
    ASSERT_TRUE(b.r.StepUntil([&] { return b.r.pm->CanHit(); }, 2));
    EXPECT_TRUE(b.contacts.empty());
    ASSERT_TRUE(b.r.StepUntil([&] { return !b.contacts.empty(); }, 2));
    EXPECT_EQ(b.contacts.size(), 1u);
}

TEST(PerfectBurstTest, DeathDuringTheBurstEndsItAndClearsThePerfectFlags) {
    BurstRun b(true);
    ASSERT_TRUE(b.r.StepUntil([&] { return b.contacts.size() == 3; }, 3, kMs));
    PlayerManager::Die();
    EXPECT_FALSE(GameManager::perfectMode);
    EXPECT_FALSE(GameManager::perfectCrashing);
    EXPECT_FALSE(b.r.pm->InPerfectMode());
    b.r.StepFor(1.5);
    EXPECT_EQ(b.contacts.size(), 3u);
    EXPECT_FALSE(b.r.ctl->enabled());  // the burst never handed the control back

    // A dead ball's pre-touch-down starts nothing, not even in perfect mode.
    PlayerManager::SetPerfectMode(true);
    Lane::event_final_lane_broken.Raise();
    b.r.pm->BallOnPreGround();
    b.r.StepFor(1);
    EXPECT_EQ(b.contacts.size(), 3u);
    EXPECT_TRUE(b.r.pm->FinalBreaking());
}

TEST(PerfectBurstTest, AFinalLaneBrokenInPerfectModeWaitsForTheBurst) {
    BurstRun b(true);
    TimedLog log;
    log.WatchBall();
    Lane::event_final_lane_broken.Raise();
    b.RunBurst();
    EXPECT_EQ(log.Count("on_finish_lane_collision"), 0);
    EXPECT_TRUE(b.r.pm->FinalBreaking());
    ASSERT_TRUE(b.r.StepUntil([&] { return log.Count("on_finish_lane_collision") == 1; }, 3));
    EXPECT_FALSE(b.r.pm->FinalBreaking());
}

// ---- Finish sequence ---------------------------------------------------------------------------------

TEST(FinishSequenceTest, BreaksElevenLanesOneTwentyFourthApartThenCompletesTheLevel) {
    SceneRig r(SceneRig::Returning(2));
    r.steer = true;
    r.Build();
    GameManager::StartGame();
    r.StepUntil([&] { return r.scene->ball->localPosition.y < content::kBallRestY - 0.5f; }, 2);
    TimedLog log;
    log.WatchBall();
    vt::Node* finishEffect = r.scene->lanes->ps_finish->node();
    bool effectAtLaneCollision = true, effectAtFirstFinish = false;
    PlayerManager::event_on_finish_lane_collision.Subscribe([&] { effectAtLaneCollision = finishEffect->ActiveSelf(); });
    PlayerManager::event_on_finish_collision.Subscribe([&] {
        if (log.Count("on_finish_collision") == 1) effectAtFirstFinish = finishEffect->ActiveSelf();
    });

    Lane::event_final_lane_broken.Raise();
    ASSERT_TRUE(r.StepUntil([&] { return r.Player().AnimationSpeed() == 0; }, 3, kMs));
    const double t0 = r.world.clock.time;
    const float y0 = r.BallY();
    EXPECT_FALSE(r.scene->controller->enabled());
    EXPECT_FALSE(r.scene->player->anim_player->IsPlaying());
    EXPECT_FALSE(vt::Tweens::IsPlaying("playerSpeed"));

    r.StepFor(0.25, kMs);
    EXPECT_NEAR(r.BallY(), y0 + (-14.0f - y0) * 0.5f, 0.06f);  // a linear fall to -14 over 0.5 s
    ASSERT_TRUE(r.StepUntil([&] { return log.Count("MenuManager.LevelPassed") == 1; }, 2, kMs));

    EXPECT_EQ(log.Only({"on_collision", "on_finish_lane_collision", "on_finish_collision", "GameManager.PlayerFinishComplete"}),
              (std::vector<std::string>{"on_collision", "on_finish_lane_collision", "on_finish_collision",
                                        "on_finish_collision", "on_finish_collision", "on_finish_collision",
                                        "on_finish_collision", "on_finish_collision", "on_finish_collision",
                                        "on_finish_collision", "on_finish_collision", "on_finish_collision",
                                        "on_finish_collision", "GameManager.PlayerFinishComplete"}));
    EXPECT_NEAR(log.Times("on_collision").front() - t0, 0.03, 1.5 * kMs);
    EXPECT_NEAR(log.Times("on_finish_lane_collision").front() - t0, 0.03, 1.5 * kMs);
    // Each wait of 1/24 s ends at the first frame past it.
    std::vector<double> steps = log.Times("on_finish_collision");
    steps.push_back(log.Times("GameManager.PlayerFinishComplete").front());
    EXPECT_NEAR(steps.front() - t0, 0.06, 1.5 * kMs);
    for (size_t i = 1; i < steps.size(); ++i) {
        EXPECT_GE(steps[i] - steps[i - 1], 1.0 / 24.0 - 1e-6) << i;
        EXPECT_LE(steps[i] - steps[i - 1], 1.0 / 24.0 + kMs + 1e-6) << i;
    }
    EXPECT_FALSE(effectAtLaneCollision);
    EXPECT_TRUE(effectAtFirstFinish);

    EXPECT_FLOAT_EQ(r.Player().AnimationSpeed(), 1.0f);
    EXPECT_EQ(r.Player().SkinAnimator()->CurrentState(), "Idle");
    EXPECT_FALSE(r.scene->player->anim_player->IsPlaying());
    EXPECT_EQ(LevelManager::level, 3);
    EXPECT_EQ(r.prefs.GetInt("level"), 3);
    EXPECT_FALSE(GameManager::inGame);
}

// ---- Death, continue, new run ------------------------------------------------------------------------

TEST(PlayerLifeTest, DeathFallsForASecondThenShowsTheGameOverScreen) {
    SceneRig r(SceneRig::Returning(2));
    r.steer = true;
    r.Build();
    GameManager::StartGame();
    r.StepFor(3);
    const float pausedAt = r.Player().AnimationSpeed();
    ASSERT_GT(pausedAt, 0.76f);
    TimedLog log;
    log.WatchBall();
    r.steer = false;

    const double t0 = r.world.clock.time;
    const float y0 = r.BallY();
    GameManager::GameOver();
    EXPECT_TRUE(r.Player().IsDead());
    EXPECT_FALSE(r.scene->player->anim_player->IsPlaying());
    EXPECT_TRUE(vt::Tweens::Exists("playerSpeed"));
    EXPECT_FALSE(vt::Tweens::IsPlaying("playerSpeed"));
    EXPECT_FLOAT_EQ(r.Player().AnimationSpeed(), 1.0f);
    EXPECT_EQ(r.Player().SkinAnimator()->CurrentState(), "Die");
    EXPECT_FALSE(r.scene->player->class_trail->enabled());

    r.StepFor(0.1);
    EXPECT_GT(r.BallY(), y0);  // the dying curve's little hop
    ASSERT_TRUE(r.StepUntil([&] { return log.Count("MenuManager.GameOver") == 1; }, 2));
    EXPECT_NEAR(log.Times("MenuManager.GameOver").front() - t0, 1.0, 2 * SceneRig::kDt);
    EXPECT_FLOAT_EQ(r.BallY(), -10.0f);
    r.StepFor(3);
    EXPECT_EQ(log.Count("on_collision"), 0);  // a dead ball's bounce starts nothing
    EXPECT_EQ(log.Count("MenuManager.GameOver"), 1);

    // The continue: back at speed 1 through the start jump, then the paused acceleration.
    log.Clear();
    r.steer = true;
    GameManager::ContinueGame();
    EXPECT_FALSE(r.Player().IsDead());
    EXPECT_TRUE(r.Player().CanHit());
    EXPECT_TRUE(r.scene->player->class_trail->enabled());
    EXPECT_TRUE(r.scene->player->anim_player->IsPlaying("player_start"));
    EXPECT_FLOAT_EQ(r.scene->player->anim_player->Speed("player_start"), 1.0f);
    EXPECT_EQ(r.Player().SkinAnimator()->CurrentState(), "Jump");
    EXPECT_EQ(log.Count("on_revive"), 1);
    ASSERT_NE(log.First("ResumeManager.PauseNResume"), nullptr);
    EXPECT_NE(log.First("ResumeManager.PauseNResume")->members.find("\"delay\":0.5"), std::string::npos);
    EXPECT_EQ(log.Only({"on_revive", "ResumeManager.PauseNResume"}),
              (std::vector<std::string>{"on_revive", "ResumeManager.PauseNResume"}));

    r.StepFor(0.5);
    EXPECT_FLOAT_EQ(r.Player().AnimationSpeed(), 1.0f);
    EXPECT_FALSE(vt::Tweens::IsPlaying("playerSpeed"));
    // The resume countdown holds the game for its 3-2-1, then the clock eases back in.
    ASSERT_TRUE(r.StepUntil([&] { return r.scene->player->anim_player->IsPlaying("player_jump"); }, 8));
    r.Step();
    EXPECT_TRUE(vt::Tweens::IsPlaying("playerSpeed"));
    EXPECT_NEAR(r.Player().AnimationSpeed(), pausedAt, 1e-3);
}

TEST(PlayerLifeTest, ANewRunPutsTheBallBackAtRestAndForgetsTheFinalLane) {
    PlayerRig r(true);
    r.Build();
    TutorialController::isTutorial = false;
    GameManager::StartGame();
    r.StepFor(2);
    Lane::event_final_lane_broken.Raise();
    GameManager::GameOver();
    r.StepFor(1.5);
    ASSERT_TRUE(r.pm->FinalBreaking());
    r.ball->localPosition = {1, -10, 0};
    r.parent->localPosition = {0.5f, -4.5f, 0};
    r.ball->SetActive(false);

    PlayerManager::Revive();
    EXPECT_FALSE(r.pm->IsDead());
    EXPECT_FALSE(r.pm->FinalBreaking());
    EXPECT_TRUE(r.pm->CanHit());
    EXPECT_TRUE(r.ball->ActiveSelf());
    EXPECT_TRUE(r.trail->enabled());
    EXPECT_EQ(r.ball->localPosition, (vt::Vec3{0, 2.89f, 0}));
    EXPECT_EQ(r.parent->localPosition, (vt::Vec3{0, 0, 0}));

    PlayerManager::SetStartPosition();
    EXPECT_EQ(r.pm->SkinAnimator()->CurrentState(), "Idle");
}

// A run lost near a side: every way to a new run (the start button, the menu, a replay) puts
// the ball back over the first pane, which lies at x = 0.
TEST(PlayerLifeTest, EveryNewRunStartsWithTheBallOverTheMiddle) {
    SceneRig r(SceneRig::Returning(2));
    r.Build();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        GameManager::StartGame();
        r.StepFor(1.0);
        r.scene->carrier->localPosition.x = 3.6f;  // steered to the right and lost there
        GameManager::GameOver();
        r.StepFor(1.5);
        if (run == 0) PlayerManager::SetStartPosition();  // back through the menu
        GameManager::GenerateStartLanes();                 // or straight to a new run
        GameManager::StartGame();
        EXPECT_FLOAT_EQ(r.scene->ball->Position().x, 0.0f);
        Lane* first = LanesManager::GetActualLane();
        ASSERT_NE(first, nullptr);
        EXPECT_FLOAT_EQ(first->class_break->node()->Position().x, 0.0f);
        GameManager::GameOver();
        r.StepFor(1.5);
    }
}

// Death sets speed 1; a continue once the acceleration is over has no paused tween to resume
// and must still give the run its top speed back, as the perfect burst does.
TEST(PlayerLifeTest, AContinueAfterTheAccelerationEndedGoesBackToTheTopSpeed) {
    SceneRig r(SceneRig::Returning(2));
    r.steer = true;
    r.Build();
    GameManager::StartGame();
    r.StepFor(2);
    vt::Tweens::Kill("playerSpeed", true);  // the acceleration has run its course
    const float top = r.Player().MaxSpeed();
    ASSERT_FLOAT_EQ(r.Player().AnimationSpeed(), top);
    r.steer = false;
    GameManager::GameOver();
    r.StepFor(1.5);
    ASSERT_FLOAT_EQ(r.Player().AnimationSpeed(), 1.0f);

    r.steer = true;
    GameManager::ContinueGame();
    ASSERT_TRUE(r.StepUntil([&] { return r.scene->player->anim_player->IsPlaying("player_jump"); }, 8));  // after the 3-2-1 and while the clock eases back
    EXPECT_FLOAT_EQ(r.Player().AnimationSpeed(), top);
    EXPECT_FLOAT_EQ(r.scene->player->anim_player->Speed("player_jump"), top);
    // Some bounces later it is still the top speed (the rig's steering keeps the run going
    // that long; a loss would set speed 1 and is not what this is about).
    r.StepFor(1.5);
    ASSERT_TRUE(GameManager::inGame);
    EXPECT_FLOAT_EQ(r.Player().AnimationSpeed(), top);
}

// ---- Skin and perfect look -------------------------------------------------------------------------

TEST(PlayerLookTest, ChangingTheSkinSwapsTheAnimatorAndTheTrailColours) {
    SceneRig r(SceneRig::Returning(2));
    r.Build();
    std::vector<vt::Node*>& skins = r.scene->player->obj_skins;
    EXPECT_TRUE(skins[0]->ActiveSelf());
    SkinsManager::selectedSkin = 4;
    PlayerManager::ChangeSkin();
    for (size_t i = 0; i < skins.size(); ++i) EXPECT_EQ(skins[i]->ActiveSelf(), i == 4) << i;
    EXPECT_EQ(r.Player().SkinAnimator(), skins[4]->GetComponent<vt::Animator>());
    EXPECT_EQ(r.Player().SkinAnimator()->CurrentState(), "Idle");
    const vt::Gradient g = Container::GetTrailGradient(4);
    ASSERT_FALSE(g.keys.empty());
    EXPECT_EQ(r.scene->player->class_trail->colorGradient.First(), g.First());
    EXPECT_EQ(r.scene->player->sr_perfectCircle->color, g.First().WithAlpha(0));
    EXPECT_EQ(r.scene->player->sr_perfectLine->color, g.First().WithAlpha(0));

    GameManager::StartGame();
    r.StepFor(1);
    EXPECT_FLOAT_EQ(r.Player().SkinAnimator()->speed, r.Player().AnimationSpeed());
}

TEST(PlayerLookTest, PerfectModeGrowsTheCircleAndWidensTheTrail) {
    SceneRig r(SceneRig::Returning(2));
    r.Build();
    PlayerManager& p = r.Player();
    vt::Node* circle = p.sr_perfectCircle->node();
    PlayerManager::SetPerfectMode(true);
    EXPECT_EQ(circle->localScale, vt::Vec3::Zero());
    EXPECT_FLOAT_EQ(p.class_trail->widthCurve(0.5f), p.curve_trail_perfect(0.5f));
    r.StepFor(0.04);
    EXPECT_FLOAT_EQ(p.sr_perfectCircle->color.a, 1.0f);  // the fade waits 0.05 s
    r.StepFor(0.8);
    EXPECT_FLOAT_EQ(circle->localScale.x, 2.65f);
    EXPECT_FLOAT_EQ(p.sr_perfectCircle->color.a, 0.0f);

    p.BallOnTop();
    r.StepFor(0.6);
    EXPECT_FLOAT_EQ(p.sr_perfectLine->color.a, 1.0f);

    PlayerManager::SetPerfectMode(false);
    EXPECT_EQ(circle->localScale, vt::Vec3::Zero());
    EXPECT_FLOAT_EQ(p.sr_perfectCircle->color.a, 1.0f);
    EXPECT_FLOAT_EQ(p.sr_perfectLine->color.a, 0.0f);
    EXPECT_FLOAT_EQ(p.class_trail->widthCurve(0.5f), p.curve_trail_normal(0.5f));
    p.BallOnTop();  // outside perfect mode the top shows nothing
    r.StepFor(0.6);
    EXPECT_FLOAT_EQ(p.sr_perfectLine->color.a, 0.0f);
}

}  // namespace
