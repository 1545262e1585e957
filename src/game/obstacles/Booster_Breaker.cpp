#include "game/obstacles/Booster_Breaker.h"

#include "game/flow/GameManager.h"
#include "game/lanes/LanesManager.h"
#include "game/obstacles/BoostersManager.h"
#include "platform/scene/World.h"
#include "game/player/PlayerManager.h"

namespace Vantrel {

namespace {
constexpr const char* kId = "boosterBreaker";
constexpr float kEdgeX = 4.5f;        // the booster stays inside the lanes' span
constexpr float kBallClearance = 2.0f;
constexpr float kStartY = -2.0f, kRestY = 3.0f, kRiseSeconds = 0.5f;
constexpr float kLeaveRise = 12.5f, kLeaveSeconds = 1.0f;
constexpr int kBreaksShown = 4;
}  // namespace

// Listening from the creation that comes with the first appearance, not from the first frame
// after it, so that the first booster of a session hears the same breaks and palette switches
// as every later one.
// It comes to life the first time it appears, in play: its listeners are claimed with the scene.
void Booster_Breaker::ReserveMemory() {
    for (vt::Event* e : {&LanesManager::event_color_changed, &GameManager::event_glass_breaked, &GameManager::event_player_dead})
        e->Claim(1);
}

void Booster_Breaker::Awake() {
    LanesManager::event_color_changed.SubscribeClaimed(this, [this] { ChangeColor(); });
    GameManager::event_glass_breaked.SubscribeClaimed(this, [this] { GlassBreaked(); });
    GameManager::event_player_dead.SubscribeClaimed(this, [this] { PlayerDied(); });
}

void Booster_Breaker::Appear() { node()->SetActive(true); }

void Booster_Breaker::OnEnable() {
    if (obj_visualBooster) obj_visualBooster->SetActive(true);
    ChangeColor();
    if (sr_circle) {
        sr_circle->node()->localScale = {0, 0, 0};
        sr_circle->color = vt::Color{1, 1, 0.3f, 1};
    }
    node()->localScale = {0, 0, 0};
    glassBreakCount = 0;
    appearedFrame = vt::W().clock.frameCount;

    vt::Random& random = vt::W().random;
    vt::Node* ball = PlayerManager::PlayerTransform();
    const float bx = ball ? ball->Position().x : 0.0f;
    const bool left = random.Range(0, 2) == 1;
    const float x = left ? random.Range(-kEdgeX, bx - kBallClearance) : random.Range(bx + kBallClearance, kEdgeX);
    node()->localPosition = {x, kStartY, 0};
    vt::Tweens::LocalMoveY(node(), kRestY, kRiseSeconds).SetId(kId);
    vt::Tweens::Scale(node(), 1.0f, kRiseSeconds).SetEase(vt::Ease::OutBack).SetId(kId);
}

void Booster_Breaker::OnDisable() { vt::Tweens::Kill(kId); }

void Booster_Breaker::ChangeColor() {
    if (!node()->ActiveInHierarchy() || !sr_aura) return;
    const int ci = LanesManager::GetColorIndex();
    if (ci >= 0 && ci < int(clr_aura.size())) sr_aura->color = clr_aura[size_t(ci)];
}

void Booster_Breaker::OnTriggerEnter2D(vt::Collider2D* other) {
    if (!other || other->node()->name != "Ball") return;
    if (obj_visualBooster) obj_visualBooster->SetActive(false);
    class_parent->BreakerBoosterClaimed();
    if (sr_circle) {
        vt::Node* ring = sr_circle->node();
        ring->localScale = {1, 1, 1};
        vt::Tweens::Fade(sr_circle, 0.0f, 0.3f).SetEase(vt::Ease::Linear).SetId(kId);
        vt::Tweens::Scale(ring, 4.0f, 0.3f).SetEase(vt::Ease::Linear).SetId(kId);
    }
    if (ps_particles) ps_particles->Play();
}

void Booster_Breaker::GlassBreaked() {
    if (!node()->ActiveSelf()) return;
    // The booster appears while a perfect break is being scored, before that break is
    // announced: it counts the breaks after its appearance, four of them, not that one.
    if (appearedFrame == vt::W().clock.frameCount) {
        appearedFrame = -1;
        return;
    }
    glassBreakCount += 1;
    if (glassBreakCount == kBreaksShown) Hide();
}

void Booster_Breaker::PlayerDied() { Hide(); }

void Booster_Breaker::Hide() {
    // An inactive booster has nowhere to leave from; a stray rise would only linger.
    if (!node()->ActiveSelf()) return;
    vt::Tweens::LocalMoveY(node(), kLeaveRise, kLeaveSeconds).SetRelative().SetId(kId).OnComplete([this] {
        node()->SetActive(false);
    });
}

}  // namespace Vantrel
