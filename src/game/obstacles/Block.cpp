#include "game/obstacles/Block.h"

#include "platform/scene/World.h"

#include "game/lanes/Lane.h"
#include "game/player/PlayerManager.h"
#include "game/skins/Container.h"

namespace Vantrel {

namespace {
// Blocks sit a little lower than panes when they become hittable: a lane still rising from two
// pitches below must not end the run.
constexpr float kArmedAboveY = -4.0f;
constexpr float kSwitchSeconds = 2.0f;
}  // namespace

void Block::RemapReferences(const vt::CloneMap& map) {
    map.RemapInPlace(class_parentLane);
    map.RemapInPlace(sr_this);
    map.RemapInPlace(sr_alter);
    map.RemapInPlace(sr_ornament);
    map.RemapInPlace(col_this);
    mat_this = mat_alter = nullptr;
    isWorking = false;
    subCollision = {};
}

void Block::Start() {
    mat_this = sr_this ? &sr_this->material : nullptr;
    mat_alter = sr_alter ? &sr_alter->material : nullptr;
}

void Block::OnEnable() { Bound = Bounds::Around(node()->Position(), col_this); }

void Block::OnDisable() { PlayerManager::event_on_collision.Unsubscribe(subCollision); }

void Block::SetWorking(bool value) {
    isWorking = value;
    // A block already knocked away or dissolved stays deaf: its lane disarms it after putting
    // it away, and nothing would ever switch off a listener it took then.
    if (!subCollision.Active() && IsActiveAndEnabled())
        subCollision = PlayerManager::event_on_collision.Subscribe(this, [this] { OnCollision(); });
}

void Block::OnCollision() {
    if (!isWorking) return;
    const vt::Vec3 at = node()->Position();
    if (at.y <= kArmedAboveY) return;
    vt::Node* ball = PlayerManager::PlayerTransform();
    if (!ball) return;
    if (!Bound.ContainsBallAt(at, ball->Position().x)) return;
    isWorking = false;
    class_parentLane->BlockHit();
}

void Block::SetColor(int colorIndex) {
    sr_this->sprite = Container::GetBrickSprite(colorIndex);
    if (sr_ornament) sr_ornament->color = Container::GetOrnamentColor(colorIndex);
}

void Block::SwitchColor(int colorIndex) {
    if (sr_alter) sr_alter->sprite = Container::GetBrickSprite(colorIndex);
    spriteFill = 1;
    // A switch that catches the previous one half-way starts over from the full old brick.
    vt::Tweens::Kill(this);
    if (!world().drawn) {
        // The fill only shows: an undrawn world takes the new brick at once.
        spriteFill = 0;
        OnFillComplete();
    } else {
        vt::Tweens::Float(
            this, [this] { return spriteFill; }, [this](float v) { spriteFill = v; }, 0.0f, kSwitchSeconds)
            .SetEase(vt::Ease::OutExpo)
            .OnUpdate([this] { UpdateFill(); })
            .OnComplete([this] { OnFillComplete(); });
    }
    if (!class_parentLane || !class_parentLane->hasFinishOrnament)
        if (sr_ornament) sr_ornament->color = Container::GetOrnamentColor(colorIndex);
}

void Block::UpdateFill() {
    if (mat_this) mat_this->SetFloat("_Fill", spriteFill);
    if (mat_alter) mat_alter->SetFloat("_Fill", 1 - spriteFill);
}

void Block::OnFillComplete() {
    if (mat_this) mat_this->SetFloat("_Fill", 1);
    if (mat_alter) mat_alter->SetFloat("_Fill", 0);
    if (sr_this && sr_alter) sr_this->sprite = sr_alter->sprite;
}

void Block::SetOrnament(int index) {
    if (sr_ornament) sr_ornament->sprite = index < 0 ? vt::SpriteRef{} : Container::GetOrnamentSprite(index);
}

void Block::SetFinalOrnament() {
    if (!sr_ornament) return;
    sr_ornament->sprite = Container::GetOrnamentFinish();
    sr_ornament->color = vt::Color::White();
}

}  // namespace Vantrel
