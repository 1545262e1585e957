// The guided first run: freezes the ball until the player has steered it over the first
// pane, then runs a slow motion that speeds up to the start speed and stores completion.
#pragma once
#include "platform/core/Event.h"
#include "platform/scene/Renderers.h"
#include "platform/scene/Scene.h"
#include "platform/time/Animation.h"

namespace Vantrel {

class PlayerManager;

class TutorialController : public vt::Component {
public:
    TutorialController() { instance = this; }
    ~TutorialController() override { if (instance == this) instance = nullptr; }

    static inline bool isTutorial = true;

    PlayerManager* class_player = nullptr;          // scene
    vt::Node* obj_glassSilhouette = nullptr;        // scene
    vt::AnimationPlayer* anim_glassSilhouette = nullptr;
    vt::SpriteRenderer* sr_fade = nullptr;

    static void StartPlayerContoll();
    void PlayerAcceleration();
    void TutorialComplete();

    // Where the first pane sits: the tutorial stack's first lane and the script agree on it.
    static constexpr float kFirstTargetX = -2.5f;
    static constexpr float kTargetThreshold = 0.9f;

    static void ResetStatics() { instance = nullptr; isTutorial = true; }

protected:
    void ReserveMemory() override;  // claims the sequences it runs
    void Start() override;

private:
    static inline TutorialController* instance = nullptr;
    void _StartTutorial();
    vt::Sequence TutorIE();
    void PlayerDead();
    void GlassBreaked();
    void ShowGlassSilhouette(int number);
    void HideGlassSilhouette();

    float playerSpeed = 0;
    vt::Subscription subDead, subBreak;
};

// The target marker on the working lane's pane; lights up while the ball is above it.
class GlassTutorial : public vt::Component {
public:
    GlassTutorial() { instance = this; }
    ~GlassTutorial() override { if (instance == this) instance = nullptr; }

    vt::SpriteRenderer* sr_this = nullptr;
    vt::Color clr_in = vt::Color::Hex(0x7CFFB2);
    vt::Color clr_out = vt::Color::Hex(0xFFFFFF, 0.55f);

    static void GoNextTarget();
    static void GetOut();
    static GlassTutorial* Instance() { return instance; }
    static void ResetStatics() { instance = nullptr; }

protected:
    void Awake() override;
    void Update() override;

private:
    static inline GlassTutorial* instance = nullptr;
    void NextTarget();
    void Out();
};

}  // namespace Vantrel
