/*
 * Runs the guided first run as a timed sequence followed by a speed tween. The sequence freezes
 * the ball, polls until it is over the first pane, releases it, and starts a slow ramp whose
 * completion ends the tutorial. Meanwhile each broken glass moves the GlassTutorial marker to the
 * current lane's pane. A death cuts all of this short without storing completion. The two
 * components reach each other through static calls that do nothing when no instance exists.
 */
#include "game/tutorial/TutorialController.h"

#include <cmath>

#include "game/flow/GameManager.h"
#include "game/lanes/Lane.h"
#include "game/lanes/LanesManager.h"
#include "game/obstacles/Glass.h"
#include "platform/scene/World.h"
#include "platform/time/Tween.h"
#include "game/player/Controller.h"
#include "game/player/PlayerManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/settings/Settings.h"
#include "game/screens/GameplayMenu.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kTutorialControllerStatics{&TutorialController::ResetStatics, "TutorialController"};
const vt::SceneStatics::Joined kGlassTutorialStatics{&GlassTutorial::ResetStatics, "GlassTutorial"};

namespace {
// Names the speed ramp so that PlayerDead can stop it without holding a handle.
constexpr const char* kSlowMoId = "tutorialSlowMo";
}  // namespace

// ---- TutorialController -------------------------------------------------------------------------

// Room for the sequence it runs: the script.
void TutorialController::ReserveMemory() { vt::W().scheduler.ClaimSequences(1); }

void TutorialController::Start() {
    // Outside the tutorial nothing is subscribed, so deaths and broken glass never reach this
    // component.
    if (!isTutorial) return;
    subDead = GameManager::event_player_dead.Subscribe(this, [this] { PlayerDead(); });
    subBreak = GameManager::event_glass_breaked.Subscribe(this, [this] { GlassBreaked(); });
}

void TutorialController::StartPlayerContoll() {
    if (instance) instance->_StartTutorial();
}

void TutorialController::_StartTutorial() {
    // A restart drops the earlier script first, so two of them never drive the ball's speed
    // together.
    StopAllSequences();
    StartSequence(TutorIE());
}

vt::Sequence TutorialController::TutorIE() {
    co_await vt::Wait(0.65);

    GlassTutorial::GoNextTarget();
    GameplayMenu::ShowTutorialHand(true, 5);
    Controller::StartControll(false);
    if (class_player) class_player->SetSpeed(0.0f);  // the ball hangs in mid-air
    co_await vt::Wait(0.2);

    // No time-out: the ball stays frozen until the player has steered it over the first pane.
    auto overTarget = [this] {
        // Without a player the answer is no, so the script keeps waiting instead of releasing
        // nothing.
        if (!class_player || !class_player->tr_playerParent) return false;
        float x = class_player->tr_playerParent->Position().x;
        // With -2.5 and 0.9 the ball counts as over the pane while its x lies between -3.4 and
        // -1.6. It is checked every 0.2 seconds, so a quick pass between two checks can go
        // unnoticed.
        return std::fabs(kFirstTargetX - x) < kTargetThreshold;
    };
    while (!overTarget()) co_await vt::Wait(0.2);

    // A short push at 1.3 gets the ball moving before the drop to 0.13 begins the slow motion.
    if (class_player) class_player->SetSpeed(1.3f);
    co_await vt::Wait(0.2);

    // The tween reads its starting value from this field, so it is set before the tween is made.
    // From 0.13 to 0.65 over 9 seconds, the linear ramp is at 0.39 halfway.
    playerSpeed = 0.13f;
    if (class_player) class_player->SetSpeed(0.13f);
    vt::Tweens::Float(
        this, [this] { return playerSpeed; }, [this](float v) { playerSpeed = v; }, 0.65f, 9.0f)
        .SetEase(vt::Ease::Linear)
        .SetId(kSlowMoId)
        .OnUpdate([this] { PlayerAcceleration(); })
        .OnComplete([this] { TutorialComplete(); });
}

void TutorialController::PlayerAcceleration() {
    if (class_player) class_player->SetSpeed(playerSpeed);
}

// Reached only when the ramp runs its full length. Player control of speed passes to
// StartAcceleration, and both subscriptions end so that later breaks and deaths no longer act on
// the tutorial.
void TutorialController::TutorialComplete() {
    if (class_player) class_player->StartAcceleration();
    GameplayMenu::ShowTutorialHand(false, 0);
    AnalyticsManager::TutorialEnd();
    isTutorial = false;
    Settings::SetTutorialComplete(true);
    GameManager::event_glass_breaked.Unsubscribe(subBreak);
    GameManager::event_player_dead.Unsubscribe(subDead);
    Controller::OutTutorial();
}

void TutorialController::PlayerDead() {
    vt::W().clock.timeScale = 1;
    if (sr_fade) sr_fade->SetEnabled(false);
    GameplayMenu::ShowTutorialHand(false, 0);
    HideGlassSilhouette();
    StopAllSequences();
    AnalyticsManager::TutorialDie();
    // The ramp is a tween, not part of the stopped sequence. Left running, it would go on setting
    // the speed and then record the tutorial as complete after a death.
    vt::Tweens::Kill(kSlowMoId);
    GlassTutorial::GetOut();
}

void TutorialController::GlassBreaked() { GlassTutorial::GoNextTarget(); }

void TutorialController::ShowGlassSilhouette(int number) {
    if (!obj_glassSilhouette) return;
    obj_glassSilhouette->SetActive(true);
    switch (number) {
        case 1: if (anim_glassSilhouette) anim_glassSilhouette->Play("Tutorial_1_glass"); break;
        case 2: if (anim_glassSilhouette) anim_glassSilhouette->Play("Tutorial_2_glass"); break;
        case 3:
            if (auto* sr = obj_glassSilhouette->GetComponent<vt::SpriteRenderer>()) sr->SetEnabled(true);
            obj_glassSilhouette->localPosition = {2.5f, -0.13f, 0};
            break;
        case 4: obj_glassSilhouette->localPosition = {0, -0.13f, 0}; break;
        case 5: obj_glassSilhouette->localPosition = {1.25f, -0.13f, 0}; break;
        default: break;
    }
}

void TutorialController::HideGlassSilhouette() {
    if (obj_glassSilhouette) obj_glassSilhouette->SetActive(false);
}

// ---- GlassTutorial ------------------------------------------------------------------------------

void GlassTutorial::GoNextTarget() { if (instance) instance->NextTarget(); }
void GlassTutorial::GetOut() { if (instance) instance->Out(); }

void GlassTutorial::Awake() {
    instance = this;
    // Hidden until the first NextTarget, which arrives through the static instance and switches
    // the node back on.
    node()->SetActive(false);
    if (sr_this) sr_this->color = clr_out;
}

void GlassTutorial::Update() {
    vt::Node* ball = PlayerManager::PlayerTransform();
    if (!sr_this || !ball) return;
    float d = std::fabs(node()->Position().x - ball->Position().x);
    // Uses the script's own threshold but measures from the marker's actual position, so it also
    // works for panes after the first.
    sr_this->color = d < TutorialController::kTargetThreshold ? clr_in : clr_out;
}

void GlassTutorial::NextTarget() {
    node()->SetActive(true);
    Lane* lane = LanesManager::GetActualLane();
    // With no current pane the marker stays visible where it last was.
    if (!lane || !lane->class_break) return;
    vt::Node* pane = lane->class_break->node();
    node()->SetPosition(pane->Position());
    // The position is set before parenting, and the marker then follows the pane as it moves.
    node()->SetParent(pane, true);  // rides along with the lane
}

void GlassTutorial::Out() {
    // Detached first, so the hidden marker no longer hangs from a lane's pane.
    node()->SetParent(nullptr);
    node()->SetActive(false);
}

}  // namespace Vantrel
