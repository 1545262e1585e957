#include "app/Autoplay.h"

#include <algorithm>
#include <cmath>

#include "app/GameSession.h"
#include "app/Press.h"
#include "game/flow/GameManager.h"
#include "game/flow/ScoreManager.h"
#include "game/lanes/Lane.h"
#include "game/lanes/LanesManager.h"
#include "game/obstacles/Glass.h"
#include "game/player/Controller.h"
#include "game/player/PlayerManager.h"
#include "game/tutorial/TutorialController.h"

namespace Vantrel::app {

namespace {
// How long the bot looks at a screen before pressing its button, like a player would.
constexpr double kButtonDelay = 1.0;
// A finger low on the screen: well below the tutorial's y -1.3 limit.
constexpr float kFingerY = -7.0f;
}  // namespace

Autoplay::Autoplay(AutoplayMode mode, int loseAt, content::GameScene& scene, vt::World& world, bool pressContinue)
    : mode_(mode), loseAt_(loseAt), scene_(scene), world_(world), pressContinue_(pressContinue) {}

float Autoplay::FingerWorldY() const { return world_.camera.position.y + kFingerY; }

bool Autoplay::Target(float& x) const {
    Lane* lane = LanesManager::GetActualLane();
    if (!lane || !lane->class_break || !lane->class_break->col_this) return false;
    Glass* glass = lane->class_break;
    float pane = glass->node()->Position().x;
    float half = glass->col_this->size.x * 0.5f;
    float ball = scene_.carrier->Position().x;

    AutoplayMode mode = mode_;
    if (mode == AutoplayMode::LoseAt) mode = ScoreManager::score >= loseAt_ ? AutoplayMode::Lose : AutoplayMode::Perfect;
    // The tutorial's freeze waits for the ball over the first pane's middle, as a player
    // would steer it there; whatever the bot means to do next, it first does that.
    const bool tutorialFreeze =
        TutorialController::isTutorial && PlayerManager::instance && PlayerManager::instance->AnimationSpeed() == 0;
    if (tutorialFreeze) mode = AutoplayMode::Perfect;

    switch (mode) {
        case AutoplayMode::Perfect: x = pane; return true;
        case AutoplayMode::Plain: {
            // Between the perfect zone's edge and the pane's edge, on the nearer side.
            float offset = glass->perfectZone + (half - glass->perfectZone) * 0.5f;
            x = ball >= pane ? pane + offset : pane - offset;
            return true;
        }
        case AutoplayMode::Lose: {
            float minX = Controller::instance ? Controller::instance->minX : -6;
            float maxX = Controller::instance ? Controller::instance->maxX : 6;
            float leftRoom = (pane - half) - minX, rightRoom = maxX - (pane + half);
            x = leftRoom >= rightRoom ? (minX + pane - half) * 0.5f : (pane + half + maxX) * 0.5f;
            return true;
        }
        default: return false;
    }
}

void Autoplay::Lift() {
    if (!fingerDown_) return;
    world_.input.QueuePointer(vt::PointerPhase::Up, world_.camera.WorldToScreen({finger_, FingerWorldY(), 0}, world_.screen));
    fingerDown_ = false;
}

void Autoplay::Steer(float target) {
    Controller* c = Controller::instance;
    if (!c || !c->obj_drag) return;
    float carrier = c->obj_drag->localPosition.x;
    float halfWidth = world_.camera.orthographicSize * world_.camera.Aspect(world_.screen) - 0.3f;
    bool working = c->Working() && c->enabled();
    if (working && !wasWorking_ && fingerDown_) {
        // The control came back on and anchored itself where the finger is now.
        anchorFinger_ = finger_;
        anchorCarrier_ = carrier;
    }
    wasWorking_ = working;
    if (!working) return;
    if (fingerDown_ && !c->Dragging()) Lift();  // a touch the control refused: try again
    if (!fingerDown_) {
        // Anchor on the side opposite to where the ball must go, so the sweep fits the screen.
        float need = (target - carrier) / std::max(0.1f, c->deltaRate);
        finger_ = std::clamp(-need * 0.5f, -halfWidth, halfWidth);
        anchorFinger_ = finger_;
        anchorCarrier_ = carrier;
        world_.input.QueuePointer(vt::PointerPhase::Down,
                                  world_.camera.WorldToScreen({finger_, FingerWorldY(), 0}, world_.screen));
        fingerDown_ = true;
        return;
    }
    float desired = anchorFinger_ + (target - anchorCarrier_) / std::max(0.1f, c->deltaRate);
    if (std::fabs(desired) > halfWidth) {
        Lift();
        return;
    }
    if (desired != finger_) {
        finger_ = desired;
        world_.input.QueuePointer(vt::PointerPhase::Move,
                                  world_.camera.WorldToScreen({finger_, FingerWorldY(), 0}, world_.screen));
    }
}

void Autoplay::BeforeFrame() {
    if (!Active()) return;
    if (GameManager::inGame) {
        seen_ = nullptr;
        float x = 0;
        if (Target(x)) Steer(x);
        return;
    }
    // Between runs, and never while away: the first of these a player could press now. The
    // last unlock's OK opens the skins menu; a player looks and closes it again, and so does
    // the bot, or it would wait there for ever.
    if (!world_.HasFocus()) {
        seen_ = nullptr;
        return;
    }
    const char* buttons[] = {"btn_unlockInfoOk", "btn_challengeInfoClose", "btn_skinsClose",
                             pressContinue_ ? "btn_continue" : "btn_skip", "btn_replay", "btn_next", "btn_play"};
    const char* visible = nullptr;
    for (const char* b : buttons)
        if (CanPress(world_, b)) {
            visible = b;
            break;
        }
    const double now = world_.clock.realtimeSinceStartup;
    if (visible != seen_) {
        seen_ = visible;
        seenAt_ = now;
    }
    // Play comes right after replay's menu entry; the rest after a look at the screen.
    const double look = visible && std::string_view(visible) == "btn_play" ? kButtonDelay * 0.5 : kButtonDelay;
    if (!visible || now < seenAt_ + look) return;
    Lift();
    Press(world_, visible);
    seen_ = nullptr;
}

}  // namespace Vantrel::app
