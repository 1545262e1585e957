#include "game/lanes/LaneBeams.h"

#include "game/lanes/ScreenEdges.h"
#include "platform/scene/World.h"

namespace Vantrel {

namespace {
constexpr float kBeamDrop = 0.2f;  // the beams sit a little below the lane's centre line
}  // namespace

void LaneBeams::Start() {
    // The beams belong at the screen edges, not at the lane's random offset (where they only
    // show).
    if (world().drawn) PlaceAtScreenEdges(node(), tr_left, tr_right, kBeamDrop);
}

void LaneBeams::LateUpdate() {
    // After this frame's tweens: a reversed lane slides to its mirrored offset, its beams stay put.
    if (!world().drawn) return Component::LateUpdate();  // only shows: no more calls
    HoldAtScreenCentre(node());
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
