#include "game/player/Controller.h"

#include <cmath>

#include "platform/scene/World.h"
#include "game/tutorial/TutorialController.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kControllerStatics{&Controller::ResetStatics, "Controller"};

namespace {
// During the tutorial a drag may only start from the lower part of the screen, below the
// field the hand demonstrates on.
constexpr float kTutorialTouchMaxY = -1.3f;

// moveSpeed is the share of the way covered in one frame of the game's 60 Hz. A frame of
// another length covers what that many 60 Hz frames would, 1 - (1 - moveSpeed)^(dt * 60), so
// the ball answers the finger in the same time on every screen. Real time, not scaled: the
// finger is not slowed by slow motion. A frame within a hair of 1/60 s takes moveSpeed
// itself, so that runs at 60 Hz are step for step what they always were.
constexpr double kReferenceRate = 60;

float FrameFraction(float moveSpeed, float realDelta) {
    if (moveSpeed >= 1) return 1;
    const double frames = double(realDelta) * kReferenceRate;
    if (std::abs(frames - 1) < 1e-4) return moveSpeed;
    if (!(frames > 0)) return 0;
    return float(1 - std::pow(1 - double(moveSpeed), frames));
}
}  // namespace

// Room for the sequence it runs: the tutorial's delay.
void Controller::ReserveMemory() { vt::W().scheduler.ClaimSequences(1); }

void Controller::StartControll(bool isTutorial) {
    if (instance) instance->_StartControll(isTutorial);
}

void Controller::StopControll() {
    if (!instance) return;
    instance->working = false;
    instance->SetEnabled(false);
    instance->Release();
}

void Controller::StopControll2() { if (instance) instance->working2 = false; }
void Controller::StartControll2() { if (instance) instance->working2 = true; }
void Controller::OutTutorial() { if (instance) instance->isTutorialProcess = false; }

void Controller::CentreDrag() {
    if (!instance || !instance->obj_drag) return;
    vt::Node* drag = instance->obj_drag;
    drag->localPosition.x = 0;
    // A drag still held goes on from the middle rather than jumping back to the old side.
    instance->oldObjectPos = drag->localPosition;
}

void Controller::_StartControll(bool isTutorial) {
    if (isTutorial) {
        StartSequence(TutorialDelayIE());
    } else {
        working = true;
        TouchDown();  // a finger still down keeps steering without a jump
    }
    // After the anchoring above, which still used the previous restriction.
    isTutorialProcess = TutorialController::isTutorial;
    SetEnabled(true);
}

vt::Sequence Controller::TutorialDelayIE() {
    working = false;
    co_await vt::Wait(1.9);
    working = true;
    TouchDown();
}

vt::Vec3 Controller::PointerWorld() const {
    vt::World& w = vt::W();
    vt::Vec2 p = w.input.PointerPosition();
    return w.camera.ScreenToWorld({p.x + screenPoint.x, p.y + screenPoint.y, screenPoint.z}, w.screen);
}

void Controller::Update() {
    const vt::Input& in = vt::W().input;
    if (in.PointerDown()) TouchDown();
    if (working2 && working && dragging) Follow();
    if (in.PointerUp()) Release();
}

void Controller::TouchDown() {
    vt::Vec3 w = PointerWorld();
    // A position that is no number (an overflowed coordinate, whatever its source) is no
    // touch: the drag keeps what it had.
    if (!std::isfinite(w.x) || !std::isfinite(w.y)) return;
    if (!isTutorialProcess || w.y < kTutorialTouchMaxY) dragging = true;
    oldPos = newPos = {w.x, 0, -10};
    if (obj_drag) oldObjectPos = obj_drag->localPosition;
}

void Controller::Follow() {
    if (!obj_drag) return;
    vt::Vec3 w = PointerWorld();
    if (!std::isfinite(w.x) || !std::isfinite(w.y)) return;  // the drag object stays where it is
    vt::Vec3 target = oldObjectPos + (vt::Vec3{w.x, 0, -10} - oldPos) * deltaRate;
    if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z)) return;
    newPos = {w.x, 0, -10};
    dragPos = target - oldObjectPos;
    // A full step lands exactly on the target.
    const float fraction = FrameFraction(moveSpeed, vt::W().clock.unscaledDeltaTime);
    obj_drag->localPosition = fraction >= 1 ? target : vt::Vec3::Lerp(obj_drag->localPosition, target, fraction);
    vt::Vec3 p = obj_drag->Position();
    if (p.x < minX) obj_drag->SetPosition({minX, p.y, p.z});
    else if (p.x > maxX) obj_drag->SetPosition({maxX, p.y, p.z});
}

void Controller::Release() {
    dragging = false;
    oldPos = newPos = vt::Vec3::Zero();
}

}  // namespace Vantrel
