/*
 * Shows a score by restarting one text's rise, flip and two colour fades; the fades share an id so
 * HideNow can stop both.
 */
#include "game/effects/Coin.h"

#include "platform/scene/World.h"
#include "platform/time/Tween.h"

namespace Vantrel {

// Node names must differ between coins, or one's HideNow stops another's fades.
std::string Coin::ColorTweenId() const { return "coinColor" + txt_front->node()->name; }

void Coin::ApplyColor() { txt_front->color = clr_text; }

void Coin::Animate(int score, vt::Vec3 position) {
    vt::Node* t = txt_front->node();
    txt_front->text = std::to_string(score);
    t->SetPosition(position);

    vt::Tweens::LocalMoveY(t, vt::W().looks.Range(3.0f, 5.0f), 1.0f);
    // Starts half turned; the added 180 makes 360, upright at 0.2 + 0.5 = 0.7 s.
    t->localEulerAngles = {180, 0, 0};
    vt::Tweens::LocalRotateAdd(t, {180, 0, 0}, 0.5f).SetDelay(0.2f);

    clr_text = clr_text_clear;
    ApplyColor();
    const std::string id = ColorTweenId();
    auto get = [this] { return clr_text; };
    auto set = [this](vt::Color c) {
        clr_text = c;
        ApplyColor();
    };
    vt::Tweens::Colour(this, get, set, vt::Color::White(), 0.35f).SetDelay(0.1f).SetId(id);
    // Fade-in ends at 0.45 s, so the text holds white until 0.8 and is gone at 1.15.
    vt::Tweens::Colour(this, get, set, clr_text_clear, 0.35f).SetDelay(0.8f).SetId(id);
}

void Coin::HideNow() {
    vt::Tweens::Kill(ColorTweenId());
    // clr_text keeps its old value here; Animate resets it.
    txt_front->color = vt::Color::Clear();
}

}  // namespace Vantrel
