/*
 * Clip moments are forwarded to the PlayerManager, a skin's jump end goes out as a static event,
 * and the shadow is placed from the ball's position on each drawn frame. With no manager set, Ball
 * ignores its moments.
 */
#include "game/player/Ball.h"

#include "game/player/PlayerManager.h"
#include "platform/scene/World.h"

namespace Vantrel {

void Ball::OnTop() { if (class_playerManager) class_playerManager->BallOnTop(); }
void Ball::OnPreGround() { if (class_playerManager) class_playerManager->BallOnPreGround(); }
void Ball::OnGround() { if (class_playerManager) class_playerManager->BallOnGround(); }
void Ball::StartJumpeComplete() { if (class_playerManager) class_playerManager->StartJumpComplete(); }

// Clip events without a bound operation arrive here by name.
void Ball::OnAnimationEvent(const std::string& name) {
    if (name == "OnTop") OnTop();
    else if (name == "OnPreGround") OnPreGround();
    else if (name == "OnGround") OnGround();
    else if (name == "StartJumpeComplete") StartJumpeComplete();
}

void AnimatorEvent::OnStateUpdate(float normalizedTime) {
    constexpr float kJumpEnd = 0.97f;
    // A time below 0.97 has to arm it first: 0.50 arms, 0.98 raises once and disarms, 0.99 does
    // nothing.
    if (canInvoke && normalizedTime >= kJumpEnd) {
        if (event_skin_jump_end.HasListeners()) event_skin_jump_end.Raise();
        canInvoke = false;
    }
    if (!canInvoke && normalizedTime < kJumpEnd) canInvoke = true;
}

void Shadow::Update() {
    // The shadow only shows: in a world never drawn it stops being called at all.
    if (!world().drawn) return Component::Update();
    Follow();
}

void Shadow::Follow() {
    if (!ball) return;
    vt::Node* self = node();
    const vt::Vec3 b = ball->Position();
    self->SetPosition(b);
    // Only x is kept from the ball; height and depth are replaced in the parent's space.
    self->localPosition = {self->localPosition.x, kGroundY, 0};
    float d = vt::Vec3::Distance(b, self->Position());
    // The shadow grows with the gap: 5 units at the default delta give a scale of 0.6.
    self->localScale = vt::Vec3::One() * (d * delta);
}

}  // namespace Vantrel
