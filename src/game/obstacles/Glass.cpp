/*
 * Runs a lane's breakable pane from arming to breaking, and lays out its shards. Arming subscribes
 * it to the player's events; a touch-down that passes the height and box tests is reported to the
 * parent lane, then the pane's node is switched off, which ends the subscriptions. The armed flag
 * gates collision and finish, but not revive. Colours come from the palette index, except that a
 * colour changer keeps its own.
 */
#include "game/obstacles/Glass.h"

#include <cmath>

#include "game/flow/GameManager.h"
#include "game/lanes/Lane.h"
#include "game/player/PlayerManager.h"
#include "game/skins/Container.h"
#include "game/tutorial/TutorialController.h"

namespace Vantrel {

namespace {
// A lane still rising from below has not reached its place and must not be hit yet.
constexpr float kArmedAboveY = -3.5f;
// Lets a centred hit count even where the perfect zone is 0: an offset of 0.005 passes here,
// though it is not below 0.
constexpr float kDeadCentre = 0.01f;
}  // namespace

void Glass::RemapReferences(const vt::CloneMap& map) {
    map.RemapInPlace(sr_glass);
    map.RemapInPlace(sr_glassExplosionClone);
    map.RemapInPlace(sr_perfectZone);
    map.RemapInPlace(class_parentLane);
    map.RemapInPlace(col_this);
    // A clone starts unarmed and unsubscribed whatever its template was doing.
    isWorking = false;
    subCollision = subFinish = subRevive = {};
}

// Only the size taken here lasts, since each touch-down test recentres the box on the pane.
void Glass::OnEnable() { Bound = Bounds::Around(node()->Position(), col_this); }

void Glass::OnDisable() { StopListening(); }

void Glass::SetColor(int index) {
    SwitchColor(index);
    if (sr_perfectZone) sr_perfectZone->color = Container::GetPerfectZoneColor(isColorChanger ? changerColor : index);
}

void Glass::SetColorChanger(int index) {
    isColorChanger = true;
    changerColor = index;
    sr_glass->sprite = Container::GetGlassSprite(index, int(difficulty));
    if (sr_perfectZone) sr_perfectZone->color = Container::GetPerfectZoneColor(index);
}

void Glass::SwitchColor(int colorIndex) {
    const vt::SpriteRef sprite = Container::GetGlassSprite(colorIndex, int(difficulty));
    // A changer keeps showing where it leads through a repaint of the field.
    sr_glass->sprite = isColorChanger ? Container::GetGlassSprite(changerColor, int(difficulty)) : sprite;
    // The explosion sprite follows the field even on a changer: with changerColor 3 and a repaint
    // to 5, the pane shows 3 and this one 5.
    if (sr_glassExplosionClone) sr_glassExplosionClone->sprite = sprite;
}

// Disarming only clears the flag; the subscriptions stay, so a revive still breaks the pane.
void Glass::SetWorking(bool value) {
    isWorking = value;
    if (value) Listen();
}

void Glass::ShowPerfectZone() {
    if (sr_perfectZone) sr_perfectZone->SetEnabled(true);
}

void Glass::Disable() { node()->SetActive(false); }

void Glass::Listen() {
    // The three subscriptions come and go together, and only while the pane is out: switching
    // it off is what ends them.
    if (subCollision.Active() || !IsActiveAndEnabled()) return;
    subCollision = PlayerManager::event_on_collision.Subscribe(this, [this] { OnCollision(); });
    subFinish = PlayerManager::event_on_finish_collision.Subscribe(this, [this] { OnFinishCollision(); });
    subRevive = PlayerManager::event_on_revive.Subscribe(this, [this] { ReviveBreak(); });
}

void Glass::StopListening() {
    PlayerManager::event_on_collision.Unsubscribe(subCollision);
    PlayerManager::event_on_finish_collision.Unsubscribe(subFinish);
    PlayerManager::event_on_revive.Unsubscribe(subRevive);
}

void Glass::OnCollision() {
    if (!isWorking) return;
    const vt::Vec3 at = node()->Position();
    if (at.y <= kArmedAboveY) return;
    vt::Node* ball = PlayerManager::PlayerTransform();
    if (!ball) return;
    const float bx = ball->Position().x;
    if (!Bound.ContainsBallAt(at, bx)) return;
    // Cleared before the lane is told, so a collision raised during that call cannot break the
    // pane twice.
    isWorking = false;
    bool isPerfect = false;
    if (!TutorialController::isTutorial && !GameManager::perfectMode) {
        const float d = std::fabs(bx - at.x);
        // The zone's edge is outside: with a zone of 0.5, an offset of 0.25 is perfect and 0.5 is
        // not.
        isPerfect = d <= kDeadCentre || d < perfectZone;
    }
    class_parentLane->Breaked(isPerfect, isColorChanger);
    node()->SetActive(false);
}

void Glass::OnFinishCollision() {
    if (!isWorking) return;
    isWorking = false;
    class_parentLane->FinishBreaked();
    node()->SetActive(false);
}

// Reports a plain break even for a changer, and tests neither the armed flag nor the ball's
// position.
void Glass::ReviveBreak() {
    class_parentLane->Breaked(false, false);
    node()->SetActive(false);
}

// ---- Shards -----------------------------------------------------------------------------------

void GlassParticles::RemapReferences(const vt::CloneMap& map) { map.RemapInPlace(system); }

void GlassParticles::SetPoints() {
    if (!system) return;
    const int n = int(positions.size());
    system->Emit(n);
    particles.assign(size_t(n), vt::Particle{});
    int got = system->GetParticles(particles);
    // Only positions are overwritten, so whatever else the emitter gave each particle survives. If
    // fewer came back than asked for, the remaining positions go unused.
    for (int i = 0; i < n && i < got; ++i) particles[size_t(i)].position = positions[size_t(i)];
    system->SetParticles(particles, std::min(n, got));
}

}  // namespace Vantrel
