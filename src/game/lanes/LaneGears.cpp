#include "game/lanes/LaneGears.h"

#include "game/lanes/ScreenEdges.h"
#include "platform/scene/World.h"
#include "platform/time/Tween.h"
#include "game/skins/Container.h"

namespace Vantrel {

namespace {
constexpr float kSlideOff = 1.5f;       // how far each housing backs out past its screen edge
constexpr float kSlideOffTime = 0.5f;
constexpr float kBigGearLoop = 4.0f;    // seconds per full turn; the small gears turn twice as fast
constexpr float kSmallGearLoop = 2.0f;
}  // namespace

void LaneGears::Start() { PlaceOnce(); }

void LaneGears::PlaceOnce() {
    if (placed) return;
    placed = true;
    // The housings belong at the screen edges, not at the lane's random offset. A lane made
    // and stopped within one frame (during a perfect burst, before a reversal) backs its
    // housings off before its components have started: they must be at the edges by then.
    if (world().drawn) PlaceAtScreenEdges(node(), tr_left, tr_right, 0);  // they only show
}

void LaneGears::LateUpdate() {
    // After the tweens of this frame: the lane may have slid sideways, but the gears only
    // follow it up the screen.
    if (!world().drawn) return Component::LateUpdate();  // only shows: no more calls
    HoldAtScreenCentre(node());
}

void LaneGears::StartAnimation() {
    PlaceOnce();
    if (obj_gears) obj_gears->SetActive(true);
    if (!world().drawn) return;  // their turning only shows
    auto turn = [](vt::Node* n, float degrees, float loop) {
        if (!n) return;
        vt::Tweens::LocalRotateAdd(n, {0, 0, degrees}, loop).SetEase(vt::Ease::Linear).SetLoops(-1);
    };
    // Meshing gears turn opposite ways, and the right side mirrors the left.
    turn(tr_leftBigGear, 360, kBigGearLoop);
    turn(tr_leftBigGearShadow, 360, kBigGearLoop);
    turn(tr_leftSmallGear, -360, kSmallGearLoop);
    turn(tr_leftSmallGearShadow, -360, kSmallGearLoop);
    turn(tr_rightBigGear, -360, kBigGearLoop);
    turn(tr_rightBigGearShadow, -360, kBigGearLoop);
    turn(tr_rightSmallGear, 360, kSmallGearLoop);
    turn(tr_rightSmallGearShadow, 360, kSmallGearLoop);
}

void LaneGears::RemoveGears() {
    PlaceOnce();
    for (vt::Node* n : {tr_leftBigGear, tr_leftSmallGear, tr_rightBigGear, tr_rightSmallGear, tr_leftBigGearShadow,
                        tr_leftSmallGearShadow, tr_rightBigGearShadow, tr_rightSmallGearShadow})
        if (n) vt::Tweens::Kill(n);
    if (!world().drawn) return;  // backing out only shows
    if (tr_left) vt::Tweens::LocalMoveX(tr_left, -kSlideOff, kSlideOffTime).SetRelative();
    if (tr_right) vt::Tweens::LocalMoveX(tr_right, kSlideOff, kSlideOffTime).SetRelative();
}

void LaneGears::SetColor(int index) {
    // Hidden gears are recoloured too, so that they show the right palette if the lane starts moving.
    vt::TextureRef texture = Container::GetGearsTexture(index);
    for (vt::SpriteRenderer* r : mat_gears)
        if (r) r->material.SetTexture("_MainTex", texture);
    const vt::Color shadow = Container::GetGearShadowColor(index);
    for (vt::SpriteRenderer* r : sr_shadows)
        if (r) r->color = shadow;
}

void LaneGears::RemapReferences(const vt::CloneMap& map) {
    for (vt::Node** n : {&tr_left, &tr_right, &tr_leftBigGear, &tr_leftSmallGear, &tr_rightBigGear, &tr_rightSmallGear,
                         &tr_leftBigGearShadow, &tr_leftSmallGearShadow, &tr_rightBigGearShadow,
                         &tr_rightSmallGearShadow, &obj_gears})
        map.RemapInPlace(*n);
    map.RemapInPlace(mat_gears);
    map.RemapInPlace(sr_shadows);
}

}  // namespace Vantrel
