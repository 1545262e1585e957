/*
 * Runs two endless back-and-forth tweens while the component is enabled, one on the text's colour
 * and one on its node's scale.
 */
#include "game/screens/PlayTextAnimation.h"

#include "platform/time/Tween.h"

namespace Vantrel {

void PlayTextAnimation::OnEnable() {
    if (!txt_text) return;
    // Starts from full white and full size, since the last run may have stopped mid-breath.
    txt_text->color = vt::Color::White();
    txt_text->node()->localScale = {1, 1, 1};
    auto fade = vt::Tweens::Fade(txt_text, 0.72f, time).SetLoops(-1, vt::LoopType::Yoyo);
    auto scale = vt::Tweens::Scale(txt_text->node(), 0.9f, time).SetLoops(-1, vt::LoopType::Yoyo);
    if (curve_animation) {
        fade.SetEase(curve_animation);
        scale.SetEase(curve_animation);
    }
}

void PlayTextAnimation::OnDisable() {
    if (!txt_text) return;
    // The two tweens have different targets, so each needs its own Kill.
    vt::Tweens::Kill(txt_text);
    vt::Tweens::Kill(txt_text->node());
}

}  // namespace Vantrel
