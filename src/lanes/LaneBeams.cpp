#include "lanes/LaneBeams.h"

#include "platform/World.h"

namespace Vantrel {

namespace {
constexpr float kBeamDrop = 0.2f;  // the beams sit a little below the lane's centre line
}  // namespace

void LaneBeams::Start() {
    // The beams belong at the screen edges, not at the lane's random offset.
    vt::World& w = world();
    const float edge = w.camera.orthographicSize * w.camera.Aspect(w.screen);
    const float y = node()->Position().y;
    node()->SetPosition({0, y, 0});
    if (tr_left) tr_left->SetPosition({-edge, y - kBeamDrop, 0});
    if (tr_right) tr_right->SetPosition({edge, y - kBeamDrop, 0});
}

void LaneBeams::LateUpdate() {
    // After this frame's tweens: a reversed lane slides to its mirrored offset, its beams stay put.
    node()->SetPosition({0, node()->Position().y, 0});
}

void LaneBeams::Animate() {
    // Play restarts a state that is already running, so back-to-back reversals flash twice.
    if (animator_leftBeam) animator_leftBeam->Play("Short");
    if (animator_rightBeam) animator_rightBeam->Play("Short");
}

void LaneBeams::AnimateFull() {
    if (animator_leftBeam) animator_leftBeam->Play("Full");
    if (animator_rightBeam) animator_rightBeam->Play("Full");
}

void LaneBeams::RemapReferences(const vt::CloneMap& map) {
    map.RemapInPlace(tr_left);
    map.RemapInPlace(tr_right);
    map.RemapInPlace(animator_leftBeam);
    map.RemapInPlace(animator_rightBeam);
}

}  // namespace Vantrel
