/*
 * Shows the level-passed screen and hands over to the next level when its button is pressed.
 * Leaving is a fade: input is released at once, the next level starts underneath, and the node is
 * deactivated half a second later. The two shine functions are free functions because the
 * game-over screen uses them as well; each start needs a matching stop, as their tweens loop
 * without end.
 */
#include "game/screens/LevelPassedMenu.h"

#include <string>

#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "platform/core/Trace.h"
#include "platform/time/Tween.h"
#include "game/screens/GameplayMenu.h"
#include "game/screens/ScreenTrace.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kLevelPassedMenuStatics{&LevelPassedMenu::ResetStatics, "LevelPassedMenu"};

void StartShines(vt::Node* shines, const std::vector<vt::Node*>& layers) {
    // The first two layers turn in opposite directions, one round in 10 s. With fewer than two,
    // none turns.
    if (layers.size() >= 2) {
        vt::Tweens::LocalRotateAdd(layers[0], {0, 0, 360}, 10).SetEase(vt::Ease::Linear).SetLoops(-1, vt::LoopType::Restart);
        vt::Tweens::LocalRotateAdd(layers[1], {0, 0, -360}, 10).SetEase(vt::Ease::Linear).SetLoops(-1, vt::LoopType::Restart);
    }
    if (shines) {
        // Set anew because StopShines leaves the scale wherever the pulse was. It swings to 5 and
        // back, 1 s each way.
        shines->localScale = {3.769781f, 3.769781f, 3.769781f};
        vt::Tweens::Scale(shines, 5, 1).SetEase(vt::Ease::Linear).SetLoops(-1, vt::LoopType::Yoyo);
    }
}

void StopShines(vt::Node* shines, const std::vector<vt::Node*>& layers) {
    if (shines) vt::Tweens::Kill(shines);
    for (vt::Node* n : layers)
        if (n) vt::Tweens::Kill(n);
}

void LevelPassedMenu::Appear() {
    vt::Trace("LevelPassedMenu.Appear");
    if (instance) instance->_Appear();
}

void LevelPassedMenu::Awake() {
    if (btn_next) btn_next->onClick.Subscribe(this, [this] { OnNextButton(); });
    // Starts hidden.
    if (cg_passed) cg_passed->alpha = 0;
    if (img_background) img_background->color.a = 0;
    node()->SetActive(false);
}

void LevelPassedMenu::_Appear() {
    // Undoes the lock that OnNextButton set when the screen was last left.
    if (btn_next) btn_next->interactable = true;
    node()->SetActive(true);
    if (cg_input) cg_input->blocksRaycasts = true;
    TraceScreen("level_passed", true);
    // With LevelManager::level at 8 the label reads 7.
    if (txt_level) txt_level->SetText(std::to_string(LevelManager::level - 1));
    if (cg_passed) {
        // Also drops a fade-out still running, whose completion would deactivate the screen just
        // shown.
        vt::Tweens::Kill(cg_passed);
        vt::Tweens::Alpha(cg_passed, 1, 0.1f);
    }
    if (img_background) {
        vt::Tweens::Kill(img_background);
        vt::Tweens::Fade(img_background, 0.3f, 0.1f);
    }
    ShineAnimation();
}

void LevelPassedMenu::ShineAnimation() { StartShines(obj_shines, tr_shines); }

void LevelPassedMenu::OnNextButton() {
    // A second press while the screen fades does nothing.
    if (btn_next) btn_next->interactable = false;
    Disappear();
    GameManager::NextLevel();
    GameplayMenu::Appear();
}

void LevelPassedMenu::Disappear() {
    TraceScreen("level_passed", false);
    if (cg_input) cg_input->blocksRaycasts = false;
    if (img_background) vt::Tweens::Fade(img_background, 0, 0.5f);
    if (cg_passed) vt::Tweens::Alpha(cg_passed, 0, 0.5f).OnComplete([this] { DisappearComplete(); });
}

void LevelPassedMenu::DisappearComplete() {
    node()->SetActive(false);
    // The shines keep moving through the fade and stop only once the screen is hidden.
    StopShines(obj_shines, tr_shines);
}

}  // namespace Vantrel
