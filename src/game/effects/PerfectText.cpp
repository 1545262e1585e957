/*
 * Restarts a pooled word at a new place: colour, text and position are set first, then tweens
 * sink, fade and grow it.
 */
#include "game/effects/PerfectText.h"

#include "platform/scene/World.h"
#include "platform/time/Tween.h"

namespace Vantrel {

PerfectText::PerfectText() : texts{"GOOD", "NICE", "WELL DONE", "PERFECT!", "COOL!"} {}

void PerfectText::Animate(vt::Vec3 position) {
    vt::Random& rng = vt::W().looks;
    vt::Node* t = txt_perfect->node();

    clr_clear = clr_startColor;
    clr_clear.a -= 1;
    txt_perfect->color = clr_startColor;
    txt_perfect->text = texts[size_t(rng.Range(0, kWordCount))];
    t->SetPosition(position);

    vt::Tweens::LocalMoveY(t, rng.Range(-4.0f, -2.0f), 1.0f).SetRelative().SetEase(vt::Ease::OutExpo);
    // Waits 0.25 s and fades for 0.75 s, so it ends together with the 1 s sink.
    vt::Tweens::ColorTo(txt_perfect, clr_clear, 0.75f).SetDelay(0.25f);
    t->localScale = {0, 0, 0};
    vt::Tweens::Scale(t, 1.0f, 0.25f);
}

}  // namespace Vantrel
