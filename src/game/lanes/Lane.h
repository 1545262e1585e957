// One row of the stack: a pane of glass between two side blocks, with its shadow, crack
// mark, effects, gears and beams. It arms itself, breaks, ends the run or breaks anyway in
// perfect crashing, breaks in the finish, and can slide as a moving lane.
#pragma once
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/scene/Physics.h"
#include "platform/scene/Renderers.h"
#include "platform/scene/Scene.h"
#include "platform/time/Tween.h"

namespace Vantrel {

class Glass;
class Block;
class LaneGears;
class LaneBeams;

class Lane : public vt::Cloneable<Lane> {
public:
    VT_KIND(Lane, vt::Component)
    static inline vt::Event event_final_lane_broken;
    // The id of every moving lane's slide: killing it stops them all.
    static constexpr const char* kMovingLaneId = "movingLane";

    // Template fields.
    vt::Node* tr_block_left = nullptr;
    vt::Node* tr_block_right = nullptr;
    vt::Collider2D* col_block_left = nullptr;
    vt::Collider2D* col_block_right = nullptr;
    Glass* class_break = nullptr;
    Block* class_block_left = nullptr;
    Block* class_block_right = nullptr;
    vt::Node* obj_shadow = nullptr;
    vt::Node* obj_crack = nullptr;
    vt::ParticleSystem* ps_explode = nullptr;
    vt::ParticleSystem* ps_DissolveLeft = nullptr;
    vt::ParticleSystem* ps_DissolveRight = nullptr;
    vt::SpriteRenderer* sr_crack = nullptr;
    vt::Vec3 punchLeft{-6, 0, 0};
    vt::Vec3 punchRight{6, 0, 0};
    float punchSpeed = 0.5f;
    vt::Ease punchEase = vt::Ease::InBack;
    float crackShiftDelta = 0.3f;
    bool hasFinishOrnament = false;
    LaneGears* class_gears = nullptr;
    LaneBeams* class_reversingBeams = nullptr;

    void StartWorking(bool value);
    void Breaked(bool isPerfect, bool isColorChanger);
    void FinishBreaked();
    void BlockHit();
    void SetLaneColors(int colorIndex);
    void SwitchLaneColors(int colorIndex);
    void SetOrnament(int index);
    void SetFinishOrnament();
    void SetColorChanger(int index);
    void SetFinalLane() { finalLane = true; }
    void SetMovingLane();
    void BeamAnimation();
    void BeamAnimationFull();
    void OnParticlesDisappear();

    bool IsFinalLane() const { return finalLane; }
    bool IsMoving() const { return slide.IsActive(); }

    void RemapReferences(const vt::CloneMap& map) override;
    static void ResetStatics() { event_final_lane_broken.Clear(); }

private:
    void ShiftBlocks();
    void FinalShiftBlocks();
    vt::TweenHandle Punch(vt::Node* block, vt::Vec3 by) const;  // knocks a block away
    void OnLeftShift();
    void OnRightShift();
    void Disable();
    void ApplyColors(int colorIndex, bool animated);

    bool finalLane = false;
    vt::TweenHandle slide;  // the moving lane's slide, while it lasts
};

}  // namespace Vantrel
