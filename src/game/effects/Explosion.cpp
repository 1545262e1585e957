#include "game/effects/Explosion.h"

#include "game/flow/GameManager.h"
#include "platform/time/Tween.h"

namespace Vantrel {

namespace {
constexpr float kWaveTime = 0.3f;
constexpr float kEndScale = 2.0f;
}  // namespace

float Explosion::StartAlpha(bool isPerfect, int combo) {
    return isPerfect && combo >= 1 ? 0.6f - 0.04f * float(combo) : 0.6f;
}

float Explosion::StartScale(bool isPerfect, int combo) {
    return isPerfect && combo >= 1 ? 1.8f * float(combo) : 1.0f;
}

void Explosion::Explode(bool isPerfect) {
    node()->SetActive(true);
    const int combo = GameManager::perfectCombo;
    vt::Node* wave = sr_wave->node();
    // A reused entry drops what is left of its previous firing first: that growth's end would
    // otherwise switch the object off in the middle of this one.
    vt::Tweens::Kill(sr_wave);
    vt::Tweens::Kill(wave);

    sr_wave->color = vt::Color::White().WithAlpha(StartAlpha(isPerfect, combo));
    vt::Tweens::Fade(sr_wave, 0.0f, kWaveTime).SetEase(vt::Ease::Linear);

    const float s = StartScale(isPerfect, combo);
    wave->localScale = {s, s, s};
    vt::Ref<vt::Node> self = node();
    vt::Tweens::Scale(wave, kEndScale, kWaveTime).SetEase(vt::Ease::Linear).OnComplete([self] {
        if (self) self->SetActive(false);
    });
}

}  // namespace Vantrel
