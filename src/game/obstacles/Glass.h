// The breakable pane of a lane: on every touch-down of the ball it decides whether the ball
// came down on it and how the hit counts (perfect, ordinary, colour changer), and hands the
// result to its lane. It also breaks in the finish sequence and after a continue.
#pragma once
#include <vector>

#include "game/obstacles/Bounds.h"
#include "platform/core/Event.h"
#include "platform/scene/Physics.h"
#include "platform/scene/Renderers.h"
#include "platform/scene/Scene.h"

namespace Vantrel {

class Lane;

enum class Difficulty { easy = 0, normal = 1, hard = 2, nightmare = 3 };

class Glass : public vt::Cloneable<Glass> {
public:
    Difficulty difficulty = Difficulty::easy;
    vt::SpriteRenderer* sr_glass = nullptr;
    vt::SpriteRenderer* sr_glassExplosionClone = nullptr;
    vt::SpriteRenderer* sr_perfectZone = nullptr;
    Lane* class_parentLane = nullptr;
    float perfectZone = 0.3f;
    vt::Collider2D* col_this = nullptr;

    void SetColor(int index);
    void SetColorChanger(int index);
    void SwitchColor(int colorIndex);
    void SetWorking(bool value);
    void ShowPerfectZone();
    bool IsColorChanger() const { return isColorChanger; }
    int ColorChangerIndex() const { return isColorChanger ? changerColor : -1; }  // the palette it shows
    void Disable();

    bool IsWorking() const { return isWorking; }

    void RemapReferences(const vt::CloneMap& map) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnCollision();
    void OnFinishCollision();
    void ReviveBreak();
    void Listen();
    void StopListening();

    bool isColorChanger = false;
    int changerColor = -1;
    Bounds Bound;
    bool isWorking = false;
    vt::Subscription subCollision, subFinish, subRevive;  // from the first arming until deactivated
};

// Places the shards of the break effect at fixed points when enabled.
class GlassParticles : public vt::Cloneable<GlassParticles> {
public:
    vt::ParticleSystem* system = nullptr;
    std::vector<vt::Vec3> positions;
    void SetPoints();
    void RemapReferences(const vt::CloneMap& map) override;
    void ReserveMemory() override { particles.reserve(positions.size()); }

protected:
    void OnEnable() override { SetPoints(); }

private:
    std::vector<vt::Particle> particles;
};

// An invisible pointer target: produces no geometry.
class Hit_Zone : public vt::Cloneable<Hit_Zone> {};

}  // namespace Vantrel
