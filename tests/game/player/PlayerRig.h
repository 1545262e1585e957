// A small hand-built ball: a carrier with the ball's parent and the ball, a bounce player
// with two short clips whose moments sit at known times, two skins with animators, the drag
// control, the level and attempt counters and the speed profile; no lanes, so no contact
// ever loses the run.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "game/content/GameScene.h"
#include "game/flow/AttemptManager.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/Speed_SO.h"
#include "platform/scene/Renderers.h"
#include "platform/scene/World.h"
#include "platform/time/Animation.h"
#include "game/player/Ball.h"
#include "game/player/Controller.h"
#include "game/player/PlayerManager.h"
#include "game/player/SceneRig.h"

namespace Vantrel::testing {

// The clips: the start jump lasts 0.5 s and ends with its hook; one bounce lasts 1 s with
// the top at 0.25, the pre-touch-down at 0.9 and the touch-down at 0.95.
inline std::shared_ptr<vt::AnimationClip> StartClip() {
    auto c = std::make_shared<vt::AnimationClip>();
    c->name = "player_start";
    c->length = 0.5f;
    c->events = {{0.5f, "StartJumpeComplete", nullptr}};
    return c;
}
inline std::shared_ptr<vt::AnimationClip> JumpClip() {
    auto c = std::make_shared<vt::AnimationClip>();
    c->name = "player_jump";
    c->length = 1.0f;
    c->loop = true;
    c->events = {{0.25f, "OnTop", nullptr}, {0.9f, "OnPreGround", nullptr}, {0.95f, "OnGround", nullptr}};
    return c;
}

struct PlayerRig {
    static constexpr double kDt = 1.0 / 60.0;

    vt::World w;
    Speed_SO speed;
    vt::Node* carrier = nullptr;
    vt::Node* parent = nullptr;  // tr_playerParent
    vt::Node* ball = nullptr;    // obj_player = tr_player
    PlayerManager* pm = nullptr;
    vt::AnimationPlayer* anim = nullptr;
    Controller* ctl = nullptr;
    GameManager* gm = nullptr;
    LevelManager* level = nullptr;
    AttemptManager* attempts = nullptr;
    vt::TrailRenderer* trail = nullptr;
    std::vector<vt::Animator*> skinAnimators;

    explicit PlayerRig(bool withGameManager = false) {
        content::ResetAllStatics();
        vt::Node* root = &w.Root();
        carrier = w.CreateNode("Carrier", root);
        parent = carrier->CreateChild("PlayerParent");
        ball = parent->CreateChild("Ball");
        trail = ball->AddComponent<vt::TrailRenderer>();

        vt::Node* sys = w.CreateNode("Systems", root);
        level = sys->AddComponent<LevelManager>();
        level->speedData = &speed;
        attempts = sys->AddComponent<AttemptManager>();
        attempts->speedData = &speed;
        if (withGameManager) gm = sys->AddComponent<GameManager>();
        ctl = sys->AddComponent<Controller>();
        ctl->obj_drag = carrier;

        pm = w.CreateNode("PlayerManager", root)->AddComponent<PlayerManager>();
        pm->speedData = &speed;
        pm->obj_player = ball;
        pm->tr_player = ball;
        pm->tr_playerParent = parent;
        pm->class_trail = trail;

        anim = ball->AddComponent<vt::AnimationPlayer>();
        anim->AddClip(StartClip());
        anim->AddClip(JumpClip());
        pm->anim_player = anim;
        ball->AddComponent<Ball>()->class_playerManager = pm;

        auto loop = std::make_shared<vt::AnimationClip>();
        loop->length = 1;
        loop->loop = true;
        for (int s = 0; s < 2; ++s) {
            vt::Node* skin = ball->CreateChild("Skin_" + std::to_string(s));
            auto* a = skin->AddComponent<vt::Animator>();
            for (const char* st : {"Idle", "Jump", "Die"}) a->AddState({st, loop, 1, {}});
            skin->SetActive(false);
            pm->obj_skins.push_back(skin);
            skinAnimators.push_back(a);
        }
    }
    ~PlayerRig() { content::ResetAllStatics(); }

    // Creation, then the first frame (first activation).
    void Build() {
        w.BuildScene();
        Step();
    }
    void Step(int frames = 1, double dt = kDt) {
        for (int i = 0; i < frames; ++i) w.Step(dt);
    }
    void StepFor(double seconds, double dt = kDt) { Step(int(seconds / dt + 0.5), dt); }
    template <class Pred>
    bool StepUntil(Pred pred, double maxSeconds, double dt = kDt) {
        for (int i = 0; i < int(maxSeconds / dt); ++i) {
            if (pred()) return true;
            Step(1, dt);
        }
        return pred();
    }
    // A bounce run at a constant speed: the acceleration is stopped.
    void StartRunAt(float s) {
        PlayerManager::StartJumping(false);
        vt::Tweens::Kill("playerSpeed");
        pm->SetSpeed(s);
    }
};

}  // namespace Vantrel::testing
