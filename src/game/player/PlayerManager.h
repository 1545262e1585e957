// The ball: its bounce is a looping clip whose playback rate is the game's speed; it turns
// the bounce's moments into contact events, accelerates, runs the perfect burst and the
// finish sequence, dies and revives, and wears the chosen skin.
#pragma once
#include <functional>
#include <vector>

#include "game/flow/Speed_SO.h"
#include "platform/core/Event.h"
#include "platform/core/Function.h"
#include "platform/scene/Renderers.h"
#include "platform/scene/Scene.h"
#include "platform/time/Animation.h"

namespace Vantrel {

class PlayerManager : public vt::Component {
public:
    PlayerManager() { instance = this; }
    ~PlayerManager() override { if (instance == this) instance = nullptr; }

    static inline PlayerManager* instance = nullptr;
    static inline float moveDelta = 0.5f;
    static inline vt::Event event_on_collision;
    static inline vt::Event event_on_finish_collision;
    static inline vt::Event event_on_revive;
    static inline vt::Event event_on_finish_lane_collision;
    static vt::Node* PlayerTransform() { return instance ? instance->tr_player : nullptr; }
    // A burst (perfect mode's, the finish's) breaks this many panes one right after the other.
    static constexpr int kBurstBreaks = 12;
    // The seconds of one bounce at a speed (1.3 s at speed 1).
    static constexpr float BounceAt(float speed) { return 1.3f / speed; }

    // Scene fields.
    Speed_SO* speedData = nullptr;
    vt::AnimationPlayer* anim_player = nullptr;    // "player_start", "player_jump"
    vt::AnimationPlayer* anim_tutorial = nullptr;  // "Tutorial_<n>_skin"
    vt::Node* obj_player = nullptr;
    vt::Node* tr_playerParent = nullptr;
    vt::Node* tr_player = nullptr;
    vt::TrailRenderer* class_trail = nullptr;
    vt::Function<float(float)> curve_trail_normal;
    vt::Function<float(float)> curve_trail_perfect;
    vt::Function<float(float)> curve_dying;
    std::vector<vt::Node*> obj_skins;  // one per skin index, each with an Animator
    vt::SpriteRenderer* sr_perfectLine = nullptr;
    vt::SpriteRenderer* sr_perfectCircle = nullptr;

    // Static entry points.
    static void StartJumping(bool isTutorial);
    static void Die();
    static void Revive();
    static void ReviveForReplay();
    static void SetStartPosition();
    static void ChangeSkin();
    static void SetPerfectMode(bool value);

    // Public instance operations.
    void StartAcceleration();
    void SetSpeed(float speed);
    void _startTutorialJumping();
    void BallOnTop();
    void BallOnPreGround();
    void BallOnGround();
    void StartJumpComplete();
    void PlayTutorialAnimation1(bool play, int number);

    // Read access.
    float AnimationSpeed() const { return animationSpeed; }
    float MaxSpeed() const { return maxSpeed; }
    // The fastest the ball bounces in any run: the speed data's top, before a run has read it.
    float TopSpeed() const { return speedData ? speedData->speedMax : maxSpeed; }
    float StartSpeedValue() const { return startSpeed; }
    float AccelerationTime() const { return accelerationTime; }
    bool IsDead() const { return dead; }
    bool InPerfectMode() const { return perfectMode; }
    bool CanHit() const { return canHit; }
    bool FinalBreaking() const { return finalBreaking; }
    vt::Animator* SkinAnimator() const { return animator_skin; }

    static void ResetStatics();

protected:
    void Awake() override;  // listens to the lanes
    void ReserveMemory() override;  // claims the sequences it runs
    void Start() override;
    void Update() override;

private:
    void _startJumping();
    void _Die();
    void _Revive();
    void _ReviveForReplay();
    void _SetStartPosition();
    void _ChangeSkin();
    void _PerfectMode(bool value);
    void CalculateSpeed();
    void SetSpeed();  // one acceleration step
    void PlayerDyingComplete();
    vt::Sequence PerfectIE();
    vt::Sequence FinishiE();

    vt::Animator* animator_skin = nullptr;
    int skinIndex = 0;
    bool canHit = true;
    float animationSpeed = 0;
    bool perfectMode = false;
    float accelerationTime = 105;
    float maxSpeed = 2.6f;
    float startSpeed = 0.65f;
    bool dead = false;
    bool continueAcceleration = false;
    bool finalBreaking = false;
};

}  // namespace Vantrel
