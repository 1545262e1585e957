// A side block of a lane: a touch-down on it loses the run (or breaks the lane in perfect
// crashing, which the lane decides). It also wears the palette's brick, the ornament and the
// drain-and-fill animation of a colour switch.
#pragma once
#include "game/obstacles/Bounds.h"
#include "platform/core/Event.h"
#include "platform/scene/Physics.h"
#include "platform/scene/Renderers.h"
#include "platform/scene/Scene.h"
#include "platform/time/Tween.h"

namespace Vantrel {

class Lane;

class Block : public vt::Cloneable<Block> {
public:
    Lane* class_parentLane = nullptr;
    vt::SpriteRenderer* sr_this = nullptr;
    vt::SpriteRenderer* sr_alter = nullptr;
    vt::SpriteRenderer* sr_ornament = nullptr;
    vt::Collider2D* col_this = nullptr;

    void SetWorking(bool value);
    void SetColor(int colorIndex);
    void SwitchColor(int colorIndex);
    void SetOrnament(int index);
    void SetFinalOrnament();

    bool IsWorking() const { return isWorking; }
    float SpriteFill() const { return spriteFill; }

    void RemapReferences(const vt::CloneMap& map) override;

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnCollision();
    void UpdateFill();
    void OnFillComplete();

    vt::Material* mat_this = nullptr;
    vt::Material* mat_alter = nullptr;
    Bounds Bound;
    float spriteFill = 1;
    bool isWorking = false;
    vt::Subscription subCollision;  // from the first SetWorking until deactivated
};

}  // namespace Vantrel
