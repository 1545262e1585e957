// The beams at the screen edges of a lane, flashed short when the lanes are reversed and
// full when they line up for perfect mode.
#pragma once
#include "platform/scene/Scene.h"
#include "platform/time/Animation.h"

namespace Vantrel {

class LaneBeams : public vt::Cloneable<LaneBeams> {
public:
    VT_KIND(LaneBeams, vt::Component)
    vt::Node* tr_left = nullptr;
    vt::Node* tr_right = nullptr;
    vt::Animator* animator_leftBeam = nullptr;   // states "Short" and "Full"
    vt::Animator* animator_rightBeam = nullptr;

    void Animate();
    void AnimateFull();

    void RemapReferences(const vt::CloneMap& map) override;

protected:
    void Start() override;
    void LateUpdate() override;
};

}  // namespace Vantrel
