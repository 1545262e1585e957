// Small components around the ball: the bounce clip's moments, the end of a skin's jump,
// the shadow that follows the ball's height, and an empty gravity placeholder.
#pragma once
#include "platform/core/Event.h"
#include "platform/scene/Scene.h"
#include "platform/time/Animation.h"

namespace Vantrel {

class PlayerManager;

class Ball : public vt::Component {
public:
    PlayerManager* class_playerManager = nullptr;
    void OnTop();
    void OnPreGround();
    void OnGround();
    void StartJumpeComplete();

protected:
    void OnAnimationEvent(const std::string& name) override;
};

class AnimatorEvent : public vt::StateBehaviour {
public:
    static inline vt::Event event_skin_jump_end;
    void OnStateUpdate(float normalizedTime) override;
    static void ResetStatics() { event_skin_jump_end.Clear(); }

private:
    bool canInvoke = false;
};

class Shadow : public vt::Component {
public:
    VT_KIND(Shadow, vt::Component)
    vt::Node* ball = nullptr;  // scene: whose height the shadow reads
    float delta = 0.12f;
    // The shadow's fixed height in its parent: the ground it is cast on.
    static constexpr float kGroundY = 0.58f;

protected:
    void Awake() override { Follow(); }
    void Update() override;

private:
    void Follow();
};

class GravityController : public vt::Component {};

}  // namespace Vantrel
