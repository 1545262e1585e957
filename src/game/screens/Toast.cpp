#include "game/screens/Toast.h"

#include "platform/time/Tween.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kToastStatics{&Toast::ResetStatics, "Toast"};

void Toast::Awake() {
    if (cg_toast) cg_toast->alpha = 0;
    node()->SetActive(false);
}

void Toast::Show(const std::string& text) {
    if (!instance || !instance->cg_toast) return;
    Toast* t = instance;
    t->node()->SetActive(true);
    if (t->txt_toast) t->txt_toast->SetText(text);
    vt::ui::GroupAlpha* cg = t->cg_toast;
    vt::Tweens::Kill(cg);
    // On the real clock: a notice must come and go even while the game is frozen.
    vt::Tweens::Alpha(cg, 1, 0.2f).SetUpdate(true).OnComplete([t, cg] {
        vt::Tweens::Alpha(cg, 0, 0.4f).SetDelay(kShown).SetUpdate(true).OnComplete([t] { t->node()->SetActive(false); });
    });
}

}  // namespace Vantrel
