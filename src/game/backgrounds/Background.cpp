#include "game/backgrounds/Background.h"

#include <memory>

#include "game/backgrounds/CanvasRect.h"
#include "platform/core/Trace.h"
#include "platform/scene/World.h"
#include "platform/time/Tween.h"

namespace Vantrel {

namespace {
constexpr float kFadeTime = 1.0f;

// Moves a node's local y by `delta`, adding each step's change to wherever the node is, so
// that moves overlapping on one layer (the perfect-mode pair) add up instead of overriding
// one another.
vt::TweenHandle MoveYBy(vt::Node* n, float delta, float duration) {
    return vt::Tweens::BlendableLocalMoveBy(n, {0, delta, 0}, duration);
}

vt::TweenHandle FadeMaterial(SharedMaterial* m, float alpha, float duration) {
    return vt::Tweens::Float(m, [m] { return m->GetAlpha(); }, [m](float a) { m->SetAlpha(a); }, alpha, duration);
}
}  // namespace

void Background::Awake() {
    HideNow();
    for (size_t i = 0; i < tr_foregrounds.size(); ++i) {
        tr_backgrounds[i]->SetParent(tr_backgroundsParent);
        tr_foregrounds[i]->SetParent(tr_foregroundsParent);
    }
}

void Background::Generate() {
    if (vt::Tracing()) vt::Trace(vt::TraceLine("Background.Generate").Add("colorIndex", colorIndex));
    tr_backgroundsParent->localPosition = {0, 0, 0};
    tr_foregroundsParent->localPosition = {0, 0, 0};
    for (size_t i = 0; i < tr_foregrounds.size(); ++i) {
        const vt::Vec2 at{0, -kPanelSpacing * float(i)};
        SetAnchoredPosition(tr_backgrounds[i], at);
        SetAnchoredPosition(tr_foregrounds[i], at);
    }
    GenerateParts();
}

void Background::Move(float moveTime, float step, float delay) {
    if (vt::Tracing())
        vt::Trace(vt::TraceLine("Background.Move")
                      .Add("colorIndex", colorIndex)
                      .Add("moveTime", double(moveTime))
                      .Add("step", double(step))
                      .Add("delay", double(delay)));
    // The scenery's scroll only shows.
    if (!world().drawn) return;
    if (delay == 0) {
        vt::Tweens::Kill(tr_backgroundsParent);
        vt::Tweens::Kill(tr_foregroundsParent);
    }
    // The scrolls end with this background (OnDestroy), so their callbacks may hold it plainly.
    MoveYBy(tr_backgroundsParent, step, 2 * moveTime)
        .SetEase(vt::Ease::Linear)
        .SetDelay(delay)
        .OnUpdate([this] { Wrap(tr_backgrounds); });
    MoveYBy(tr_foregroundsParent, 5 * step, moveTime)
        .SetEase(vt::Ease::Linear)
        .SetDelay(delay)
        .OnUpdate([this] { Wrap(tr_foregrounds); });
}

void Background::OnDestroy() {
    if (tr_backgroundsParent) vt::Tweens::Kill(tr_backgroundsParent);
    if (tr_foregroundsParent) vt::Tweens::Kill(tr_foregroundsParent);
}

void Background::Wrap(const std::vector<vt::Node*>& panels) {
    // Runs on every step of a scroll. The panels of a layer share their parent, so one world
    // matrix per layer serves them all.
    const vt::Node* parent = nullptr;
    vt::Affine3 toWorld;
    for (vt::Node* p : panels) {
        if (p->Parent() != parent) {
            parent = p->Parent();
            toWorld = parent ? parent->WorldMatrix() : vt::Affine3{};
        }
        if (toWorld.Apply(p->localPosition).y >= kWrapTopY) p->SetPosition({0, kWrapToY, 0});
    }
}

void Background::Hide() {
    if (vt::Tracing()) vt::Trace(vt::TraceLine("Background.Hide").Add("colorIndex", colorIndex));
    Fade(0, kFadeTime, true);
}

void Background::HideNow() { Fade(0, 0, true); }

void Background::Show() {
    if (vt::Tracing()) vt::Trace(vt::TraceLine("Background.Show").Add("colorIndex", colorIndex));
    // Also drops the switch-off of a hide that has not finished.
    vt::Tweens::Kill(mat_sprites.get());
    node()->SetActive(true);
    if (vt::ParticleSystem* ps = AmbientParticles()) ps->Play();
    Fade(1, kFadeTime, false);
}

void Background::Fade(float alpha, float duration, bool thenHide) {
    vt::TweenHandle h = FadeMaterial(mat_sprites.get(), alpha, duration);
    if (thenHide) {
        vt::Ref<Background> self = this;
        h.OnComplete([self] {
            if (self) self->HideComplete();
        });
    }
    if (SharedMaterial* pm = ParticlesMaterial()) FadeMaterial(pm, alpha, duration);
}

void Background::HideComplete() {
    if (vt::ParticleSystem* ps = AmbientParticles()) ps->Stop();
    node()->SetActive(false);
}

}  // namespace Vantrel
