/*
 * Drives a run from the start jump to the finish or death by answering the bounce clip's moments,
 * which Ball passes in. Pre-ground may start a burst, ground raises an ordinary contact, and the
 * end of the start clip begins the jump clip. The speed comes from one tween, found by its id,
 * which bursts and death pause and a later step resumes. The flags perfectMode, canHit,
 * finalBreaking and dead decide what the next moment does, so code that ends or restarts a run
 * must leave them matching.
 */
#include "game/player/PlayerManager.h"

#include <string>

#include "game/flow/AttemptManager.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/lanes/Lane.h"
#include "game/lanes/LanesManager.h"
#include "platform/scene/World.h"
#include "platform/time/Tween.h"
#include "game/player/Controller.h"
#include "game/skins/Container.h"
#include "game/skins/SkinsManager.h"
#include "game/tutorial/TutorialController.h"
#include "game/screens/ResumeManager.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kPlayerManagerStatics{&PlayerManager::ResetStatics, "PlayerManager"};

namespace {
constexpr const char* kSpeedId = "playerSpeed";
constexpr const char* kStartClip = "player_start";
constexpr const char* kJumpClip = "player_jump";
}  // namespace

void PlayerManager::ResetStatics() {
    instance = nullptr;
    moveDelta = 0.5f;
    event_on_collision.Clear();
    event_on_finish_collision.Clear();
    event_on_revive.Clear();
    event_on_finish_lane_collision.Clear();
}

// ---- static entry points ----------------------------------------------------------------------

void PlayerManager::StartJumping(bool isTutorial) {
    if (!instance) return;
    if (isTutorial) instance->_startTutorialJumping();
    else instance->_startJumping();
}
void PlayerManager::Die() { if (instance) instance->_Die(); }
void PlayerManager::Revive() { if (instance) instance->_Revive(); }
void PlayerManager::ReviveForReplay() { if (instance) instance->_ReviveForReplay(); }
void PlayerManager::SetStartPosition() { if (instance) instance->_SetStartPosition(); }
void PlayerManager::ChangeSkin() { if (instance) instance->_ChangeSkin(); }
void PlayerManager::SetPerfectMode(bool value) { if (instance) instance->_PerfectMode(value); }

// ---- lifecycle --------------------------------------------------------------------------------

// Room for the sequences it runs: the perfect mode's and the finish's.
void PlayerManager::ReserveMemory() { vt::W().scheduler.ClaimSequences(2); }

// This just sets a flag; the finish itself waits for the next pre-ground moment outside perfect
// mode.
void PlayerManager::Awake() { Lane::event_final_lane_broken.Subscribe(this, [this] { finalBreaking = true; }); }

void PlayerManager::Start() {
    _ChangeSkin();
    _PerfectMode(false);
    _SetStartPosition();
}

void PlayerManager::Update() {
    if (speedData) speedData->speedCurrent = animationSpeed;
}

// ---- speed ------------------------------------------------------------------------------------

void PlayerManager::CalculateSpeed() {
    // A source that is missing leaves the previous value, at first the default from the header.
    // From level 30 on the acceleration time comes from the speed data, below that from the
    // AttemptManager.
    if (LevelManager::instance) startSpeed = LevelManager::instance->GetStartSpeed();
    if (speedData) maxSpeed = speedData->speedMax;
    if (LevelManager::level >= 30) {
        if (speedData) accelerationTime = speedData->accelerationTimeAfter_30Lvl;
    } else if (AttemptManager::instance) {
        accelerationTime = AttemptManager::instance->GetAccelerationTime();
    }
}

// moveDelta is left alone here, so the speed 0 of a burst never reaches the division in BounceAt.
void PlayerManager::SetSpeed(float speed) {
    animationSpeed = speed;
    if (anim_player) {
        anim_player->SetSpeed(kJumpClip, speed);
        anim_player->SetSpeed(kStartClip, speed);
    }
    if (animator_skin) animator_skin->speed = speed;
}

void PlayerManager::SetSpeed() {
    if (anim_player) anim_player->SetSpeed(kJumpClip, animationSpeed);
    if (animator_skin) animator_skin->speed = animationSpeed;
    // Seconds per bounce follow the speed: 0.65 gives 2 s, 2.6 gives 0.5 s.
    moveDelta = BounceAt(animationSpeed);
}

void PlayerManager::StartAcceleration() {
    // The last run's tween may still exist, paused by a finish or a death; killing it keeps one
    // tween under this id. With the header's defaults the new one goes from 0.65 to 2.6 in 105 s,
    // passing 1.625 halfway.
    vt::Tweens::Kill(kSpeedId);
    vt::Tweens::Float(
        this, [this] { return animationSpeed; }, [this](float v) { animationSpeed = v; }, maxSpeed,
        accelerationTime)
        .SetEase(vt::Ease::Linear)
        .SetId(kSpeedId)
        .OnUpdate([this] { SetSpeed(); });
}

// ---- starting a run ---------------------------------------------------------------------------

void PlayerManager::_startJumping() {
    // The order matters: SetSpeed needs the start speed worked out here, and the tween then begins
    // from the animationSpeed that SetSpeed stored.
    CalculateSpeed();
    SetSpeed(startSpeed);
    if (anim_player) anim_player->Play(kStartClip);
    if (animator_skin) animator_skin->Play("Jump");
    StartAcceleration();
}

void PlayerManager::_startTutorialJumping() {
    if (anim_player) anim_player->Play(kStartClip);
    if (animator_skin) animator_skin->Play("Jump");
    // The tutorial bounces at a fixed speed: no acceleration is started here.
    SetSpeed(0.65f);
    TutorialController::StartPlayerContoll();
}

void PlayerManager::StartJumpComplete() {
    if (anim_player) anim_player->Play(kJumpClip);
    // Set by _ReviveForReplay. The paused tween waits for the end of the start clip, so the speed
    // does not climb during that jump.
    if (continueAcceleration) {
        continueAcceleration = false;
        if (vt::Tweens::Exists(kSpeedId)) vt::Tweens::Play(kSpeedId);
        else SetSpeed(maxSpeed);  // the acceleration had run out: death's speed 1 must not stay
    }
}

// ---- bounce moments ---------------------------------------------------------------------------

void PlayerManager::BallOnTop() {
    if (perfectMode && sr_perfectLine) vt::Tweens::Fade(sr_perfectLine, 1.0f, 0.5f);
}

void PlayerManager::BallOnPreGround() {
    if (dead) return;
    // Perfect mode goes first. If the final lane is already broken, finalBreaking stays set and
    // the finish starts at a later pre-ground.
    if (perfectMode) {
        canHit = false;
        StartSequence(PerfectIE());
    } else if (finalBreaking) {
        finalBreaking = false;
        StartSequence(FinishiE());
    }
}

void PlayerManager::BallOnGround() {
    // In perfect mode PerfectIE raises the contacts itself.
    if (perfectMode) return;
    if (canHit) event_on_collision.Raise();
    else canHit = true;  // the touch-down that ends a burst tests nothing
}

// ---- timed sequences --------------------------------------------------------------------------

vt::Sequence PlayerManager::PerfectIE() {
    // Steering and acceleration both stop before the speed is set to 0; a running tween would
    // overwrite that 0 at its next update.
    Controller::StopControll();
    vt::Tweens::Pause(kSpeedId);
    SetSpeed(0.0f);  // the ball hangs just above the lane
    co_await vt::Wait(0.03);
    event_on_collision.Raise();  // still an ordinary contact: a block here loses the run
    co_await vt::Wait(0.03);
    GameManager::SetPerfectCrashing();
    // Counting starts at 1 because the first contact was raised above: 1 + 11 makes the 12 of
    // kBurstBreaks.
    for (int i = 1; i < kBurstBreaks; ++i) {
        event_on_collision.Raise();
        co_await vt::Wait(0.03);
    }
    if (vt::Tweens::Exists(kSpeedId)) vt::Tweens::Play(kSpeedId);
    else SetSpeed(maxSpeed);  // the acceleration ran out during the run
    GameManager::PerfectEnd();
    // Perfect mode must be off before the held clip reaches the ground, or BallOnGround would
    // return early and leave canHit false for one more bounce.
    SetPerfectMode(false);
    Controller::StartControll(false);
}

// The acceleration stays paused at the end; StartAcceleration kills it when the next run begins.
vt::Sequence PlayerManager::FinishiE() {
    Controller::StopControll();
    vt::Tweens::Pause(kSpeedId);
    SetSpeed(0.0f);
    if (anim_player) anim_player->Stop();
    if (tr_player) vt::Tweens::LocalMoveY(tr_player, -14.0f, 0.5f).SetEase(vt::Ease::Linear);
    co_await vt::Wait(0.03);
    event_on_collision.Raise();
    event_on_finish_lane_collision.Raise();
    co_await vt::Wait(0.03);
    LanesManager::FinishReached();
    // The 11 breaks start at 0.06 s and come 1/24 s apart, the last near 0.48 s, so they fill the
    // 0.5 s drop begun above.
    for (int i = 1; i < kBurstBreaks; ++i) {
        event_on_finish_collision.Raise();
        co_await vt::Wait(1.0 / 24.0);
    }
    GameManager::PerfectEnd();
    // At speed 0 the skin's idle animation would stand still.
    SetSpeed(1.0f);
    if (anim_player) anim_player->Stop();
    if (animator_skin) animator_skin->Play("Idle");
    GameManager::PlayerFinishComplete();
}

// ---- death and revival ------------------------------------------------------------------------

void PlayerManager::_Die() {
    // From here pre-ground moments are ignored, and stopping the sequences cuts off a burst in
    // progress. The acceleration is paused rather than killed so that a continue can pick it up
    // where it was.
    dead = true;
    StopAllSequences();
    GameManager::PerfectEnd();
    vt::Tweens::Pause(kSpeedId);
    if (anim_player) anim_player->Stop();
    if (tr_player) {
        auto fall = vt::Tweens::LocalMoveY(tr_player, -10.0f, 1.0f);
        if (curve_dying) fall.SetEase(curve_dying);
        fall.OnComplete([this] { PlayerDyingComplete(); });
    }
    // Death can come in the middle of a burst, at speed 0, which would freeze the dying animation.
    SetSpeed(1.0f);
    if (animator_skin) animator_skin->Play("Die");
    if (class_trail) class_trail->SetEnabled(false);
    _PerfectMode(false);
}

void PlayerManager::PlayerDyingComplete() { GameManager::PlayedDyingComplete(); }

void PlayerManager::_Revive() {
    dead = false;
    // A final lane broken in the last run must not start the finish in the new one.
    finalBreaking = false;
    // A burst cut short by death leaves this false, and the first touch-down would then test
    // nothing.
    canHit = true;
    if (class_trail) {
        class_trail->SetEnabled(true);
        class_trail->Clear();
    }
    if (obj_player) obj_player->localPosition = {0, 2.89f, 0};
    if (tr_playerParent) tr_playerParent->localPosition = {0, 0, 0};
    // The carrier above the parent keeps the x where the last run ended otherwise.
    Controller::CentreDrag();
    if (obj_player) obj_player->SetActive(true);
}

void PlayerManager::_SetStartPosition() {
    _Revive();
    if (animator_skin) animator_skin->Play("Idle");
}

// Unlike _Revive, this continues the same run: the carrier's position and finalBreaking are kept,
// and the acceleration is marked to go on.
void PlayerManager::_ReviveForReplay() {
    canHit = true;
    dead = false;
    if (class_trail) {
        class_trail->SetEnabled(true);
        class_trail->Clear();
    }
    if (obj_player) obj_player->SetActive(true);
    // Passes the current speed, 1 after a death, on to the clips and the skin's animator.
    SetSpeed(animationSpeed);
    if (anim_player) anim_player->Play(kStartClip);
    if (animator_skin) animator_skin->Play("Jump");
    event_on_revive.Raise();
    continueAcceleration = true;
    ResumeManager::PauseNResume(animationSpeed * 0.5f);
}

// ---- looks ------------------------------------------------------------------------------------

void PlayerManager::_ChangeSkin() {
    // The index is checked before both uses; one out of range shows no skin and leaves
    // animator_skin as it was.
    if (skinIndex >= 0 && skinIndex < int(obj_skins.size()) && obj_skins[size_t(skinIndex)])
        obj_skins[size_t(skinIndex)]->SetActive(false);
    skinIndex = SkinsManager::selectedSkin;
    if (skinIndex >= 0 && skinIndex < int(obj_skins.size()) && obj_skins[size_t(skinIndex)]) {
        vt::Node* skin = obj_skins[size_t(skinIndex)];
        skin->SetActive(true);
        animator_skin = skin->GetComponent<vt::Animator>();
    }
    const vt::Gradient& gradient = Container::GetTrailGradient(skinIndex);
    if (class_trail) class_trail->colorGradient = gradient;
    vt::Color first = gradient.First();
    // Circle and line take the first colour of the skin's trail, fully transparent until perfect
    // mode shows them.
    if (sr_perfectCircle) sr_perfectCircle->color = first.WithAlpha(0);
    if (sr_perfectLine) sr_perfectLine->color = first.WithAlpha(0);
    if (animator_skin) animator_skin->Play("Idle");
}

void PlayerManager::_PerfectMode(bool value) {
    perfectMode = value;
    vt::Node* circle = sr_perfectCircle ? sr_perfectCircle->node() : nullptr;
    if (value) {
        if (sr_perfectCircle) {
            vt::Tweens::Fade(sr_perfectCircle, 0.0f, 0.7f).SetEase(vt::Ease::OutBack).SetDelay(0.05f);
            // The circle grows from nothing to 2.65 while it fades out, a single pulse as the mode
            // begins.
            circle->localScale = vt::Vec3::Zero();
            vt::Tweens::Scale(circle, 2.65f, 0.7f);
        }
        if (class_trail) class_trail->widthCurve = curve_trail_perfect;
    } else {
        if (sr_perfectLine) {
            // The fade begun in BallOnTop has to end first, or it would bring the line back after
            // its alpha is cleared.
            vt::Tweens::Kill(sr_perfectLine);
            sr_perfectLine->color.a = 0;
        }
        if (circle) {
            vt::Tweens::Kill(circle);
            circle->localScale = vt::Vec3::Zero();
            // The circle is hidden by its zero scale, so full alpha is ready for the next pulse to
            // fade from.
            sr_perfectCircle->color.a = 1;
        }
        if (class_trail) class_trail->widthCurve = curve_trail_normal;
    }
}

void PlayerManager::PlayTutorialAnimation1(bool play, int number) {
    if (!anim_tutorial) return;
    anim_tutorial->node()->SetActive(play);
    // Number 2 plays "Tutorial_2_skin"; the node is switched on before its clip starts.
    if (play) anim_tutorial->Play("Tutorial_" + std::to_string(number) + "_skin");
    else anim_tutorial->Stop();
}

}  // namespace Vantrel
