/*
 * Carries one row from arming to its end. StartWorking arms it; from there it goes through
 * Breaked, FinishBreaked or BlockHit, and each path disarms it again. Breaked and FinishBreaked
 * call back into LanesManager, which arms the next row inside that call, before or after this one
 * is disarmed. After an ordinary break the row lingers for its effects and then switches itself
 * off, which lets the manager recycle it.
 */
#include "game/lanes/Lane.h"

#include "game/effects/Effects.h"
#include "game/flow/GameManager.h"
#include "game/lanes/LaneBeams.h"
#include "game/lanes/LaneGears.h"
#include "game/lanes/LanesManager.h"
#include "game/obstacles/Block.h"
#include "game/obstacles/Glass.h"
#include "platform/scene/World.h"
#include "game/player/PlayerManager.h"
#include "game/settings/SoundManager.h"
#include "game/skins/Container.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kLaneStatics{&Lane::ResetStatics, "Lane"};

namespace {
constexpr float kMovingLaneRange = 4.0f;
// Time for one crossing, not for the round trip: 8 units in 10 seconds, then 10 more to come back.
constexpr float kMovingLaneSeconds = 10.0f;
constexpr float kDissolveBrightness = 1.7f;
}  // namespace

// The slide handle is emptied rather than remapped, so that a clone does not report the source
// lane's tween as its own through IsMoving.
void Lane::RemapReferences(const vt::CloneMap& map) {
    map.RemapInPlace(tr_block_left);
    map.RemapInPlace(tr_block_right);
    map.RemapInPlace(col_block_left);
    map.RemapInPlace(col_block_right);
    map.RemapInPlace(class_break);
    map.RemapInPlace(class_block_left);
    map.RemapInPlace(class_block_right);
    map.RemapInPlace(obj_shadow);
    map.RemapInPlace(obj_crack);
    map.RemapInPlace(ps_explode);
    map.RemapInPlace(ps_DissolveLeft);
    map.RemapInPlace(ps_DissolveRight);
    map.RemapInPlace(sr_crack);
    map.RemapInPlace(class_gears);
    map.RemapInPlace(class_reversingBeams);
    slide = {};
}

void Lane::StartWorking(bool value) {
    if (obj_shadow) obj_shadow->SetActive(value);
    class_block_left->SetWorking(value);
    class_block_right->SetWorking(value);
    class_break->SetWorking(value);
    if (value) class_break->ShowPerfectZone();
}

// The order matters. Killing the node's tweens stops a slide, whose kill callback backs the gears
// off. The glass position is taken before GlassBreaked, because that call finishes any rise still
// running and starts the next, which moves the stack. ShiftBlocks comes after it and so reads
// perfectMode as the manager's handling of this break left it.
void Lane::Breaked(bool isPerfect, bool isColorChanger) {
    VibrationManager::BreakVibrate(isPerfect);
    vt::Tweens::Kill(node());
    const vt::Vec3 glassAt = class_break->node()->Position();
    CoinManager::v3_position = glassAt;
    ExplosionManager::Explode(glassAt, isPerfect);
    LanesManager::GlassBreaked(isPerfect, isColorChanger, isColorChanger ? class_break->ColorChangerIndex() : -1);
    ShiftBlocks();
    StartWorking(false);
    SoundManager::PlayBreakSound();
    if (ps_explode) ps_explode->node()->SetActive(true);
    if (isPerfect) {
        PerfectTextManager::v3_position = glassAt;
        PerfectTextManager::CreateText();
    }
    if (obj_crack) obj_crack->SetActive(false);
    if (finalLane) event_final_lane_broken.Raise();
}

// The colliders go off first, so blocks on their way out can no longer be touched. In perfect mode
// the blocks vanish at once behind their dissolve particles; otherwise each is switched off when
// its punch ends.
void Lane::ShiftBlocks() {
    col_block_left->SetEnabled(false);
    col_block_right->SetEnabled(false);
    if (GameManager::perfectMode) {
        tr_block_left->SetActive(false);
        tr_block_right->SetActive(false);
        if (ps_DissolveLeft) ps_DissolveLeft->Play();
        if (ps_DissolveRight) ps_DissolveRight->Play();
    } else {
        Punch(tr_block_left, punchLeft).OnComplete([this] { OnLeftShift(); });
        Punch(tr_block_right, punchRight).OnComplete([this] { OnRightShift(); });
    }
    // With a punchSpeed of 0.5 the lane goes off after 1.5 seconds, a second after the blocks.
    // PutAwayPassedLanes takes only inactive lanes, and MostLanesAtOnce counts on this same delay,
    // so change them together.
    Invoke("Disable", punchSpeed + 1.0f, [this] { Disable(); });
}

// Schedules no switch-off, unlike ShiftBlocks. A lane left active stops PutAwayPassedLanes at its
// place in the list.
void Lane::FinalShiftBlocks() {
    col_block_left->SetEnabled(false);
    col_block_right->SetEnabled(false);
    Punch(tr_block_left, punchLeft);
    Punch(tr_block_right, punchRight);
}

// The offset is relative to the block's current local position: a block at -2 punched by -6 ends
// at -8.
vt::TweenHandle Lane::Punch(vt::Node* block, vt::Vec3 by) const {
    return vt::Tweens::LocalMove(block, by, punchSpeed).SetRelative().SetEase(punchEase);
}

void Lane::OnLeftShift() { tr_block_left->SetActive(false); }
void Lane::OnRightShift() { tr_block_right->SetActive(false); }
void Lane::Disable() { node()->SetActive(false); }
void Lane::OnParticlesDisappear() { node()->SetActive(false); }

// Only arms the next lane: the stack does not rise, no new lane is made and GameManager is not
// told of a break.
void Lane::FinishBreaked() {
    FinalShiftBlocks();
    StartWorking(false);
    LanesManager::OneFinishGlassBreaked();
    SoundManager::PlayBreakSound();
    if (ps_explode) ps_explode->node()->SetActive(true);
    VibrationManager::BreakVibrate(true);
    if (obj_crack) obj_crack->SetActive(false);
}

// In perfect crashing a block hit counts as an ordinary, non-perfect break, and a colour changer
// still takes effect. Otherwise the run ends, with the stack's rise stopped where it stands.
void Lane::BlockHit() {
    if (GameManager::perfectCrashing) {
        VibrationManager::BreakVibrate(false);
        class_break->Disable();
        Breaked(false, class_break->IsColorChanger());
        return;
    }
    LanesManager::BlockHit();
    StartWorking(false);
    if (obj_crack) {
        obj_crack->SetActive(true);
        vt::Node* ball = PlayerManager::PlayerTransform();
        float c = ball ? ball->Position().x : 0.0f;
        const float l = node()->Position().x;
        // With the lane at 1.0 and a delta of 0.3, a ball at 1.1 puts the mark at 1.3, one at 0.9
        // puts it at 0.7, and one at 1.5 leaves it at 1.5.
        const float d = crackShiftDelta;
        // Keep the mark off the pane's middle, where it would read as a glass crack.
        if (l < c && c < l + d) c = l + d;
        else if (l - d < c && c < l) c = l - d;
        obj_crack->SetPosition({c, obj_crack->Position().y, 0});
    }
    VibrationManager::DyingVibrate();
    // Stops every sliding lane, not just this one.
    vt::Tweens::Kill(kMovingLaneId);
}

void Lane::SetLaneColors(int colorIndex) { ApplyColors(colorIndex, false); }
void Lane::SwitchLaneColors(int colorIndex) { ApplyColors(colorIndex, true); }

// Only the side blocks distinguish the two modes; glass, crack, gears and dissolve particles take
// the new palette the same way in both.
void Lane::ApplyColors(int colorIndex, bool animated) {
    if (animated) {
        class_block_left->SwitchColor(colorIndex);
        class_block_right->SwitchColor(colorIndex);
    } else {
        class_block_left->SetColor(colorIndex);
        class_block_right->SetColor(colorIndex);
    }
    class_break->SetColor(colorIndex);
    if (sr_crack) sr_crack->sprite = Container::GetCrackSprite(colorIndex);
    if (class_gears) class_gears->SetColor(colorIndex);
    const vt::Color dissolve = Container::GetOrnamentColor(colorIndex) * kDissolveBrightness;
    if (ps_DissolveLeft) ps_DissolveLeft->startColor = dissolve;
    if (ps_DissolveRight) ps_DissolveRight->startColor = dissolve;
}

void Lane::SetOrnament(int index) {
    class_block_left->SetOrnament(index);
    class_block_right->SetOrnament(index);
}

void Lane::SetFinishOrnament() {
    hasFinishOrnament = true;
    class_block_right->SetFinalOrnament();
    class_block_left->SetFinalOrnament();
}

void Lane::SetColorChanger(int index) { class_break->SetColorChanger(index); }

// Replaces the lane's random offset with one end of the range, so a start at 4 slides to -4 and
// back until something kills the tween, by its id or through the node.
void Lane::SetMovingLane() {
    const bool fromRight = vt::W().random.Range(0, 2) == 1;
    const float start = fromRight ? kMovingLaneRange : -kMovingLaneRange;
    node()->localPosition = {start, node()->localPosition.y, 0};
    // Held as a Ref and checked in the callback, since the kill may come when the gears are
    // already gone.
    vt::Ref<LaneGears> gears = class_gears;
    slide = vt::Tweens::LocalMoveX(node(), -start, kMovingLaneSeconds)
                .SetEase(vt::Ease::Linear)
                .SetId(kMovingLaneId)
                .SetLoops(-1, vt::LoopType::Yoyo)
                .OnKill([gears] {
                    if (LaneGears* g = gears.Get()) g->RemoveGears();
                });
    if (class_gears) class_gears->StartAnimation();
}

void Lane::BeamAnimation() {
    if (class_reversingBeams) class_reversingBeams->Animate();
}

void Lane::BeamAnimationFull() {
    if (class_reversingBeams) class_reversingBeams->AnimateFull();
}

}  // namespace Vantrel
