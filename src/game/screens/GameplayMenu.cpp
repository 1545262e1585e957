/*
 * Drives the HUD through static calls that go to the current instance and only leave a trace, if
 * that, when there is none. Visibility, the tutorial hand and the unlock banner run independently,
 * each on its own tweens. The banner works through a queue: one notice slides in, waits, slides
 * out, and its last completion starts the next.
 */
#include "game/screens/GameplayMenu.h"

#include <string>

#include "platform/core/Trace.h"
#include "platform/time/Tween.h"
#include "game/skins/Challenges.h"
#include "game/skins/Container.h"
#include "game/screens/ProgressBar.h"
#include "game/screens/ScreenTrace.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kGameplayMenuStatics{&GameplayMenu::ResetStatics, "GameplayMenu"};

void GameplayMenu::Appear() {
    vt::Trace("GameplayMenu.Appear");
    if (instance) instance->_Appear();
}

void GameplayMenu::Disappear() {
    vt::Trace("GameplayMenu.Disappear");
    if (instance) instance->_Disappear();
}

void GameplayMenu::TurnPerfectMode(bool value) {
    if (vt::Tracing()) vt::Trace(vt::TraceLine("GameplayMenu.TurnPerfectMode").Add("value", value));
    // The frames stay hidden at every change of perfect mode.
    if (instance) instance->_PerfectMode(false);
}

void GameplayMenu::ShowTutorialHand(bool play, int number) {
    if (vt::Tracing()) vt::Trace(vt::TraceLine("GameplayMenu.ShowTutorialHand").Add("play", play).Add("number", number));
    if (instance) instance->_ShowTutorialHand(play, number);
}

// Without a HUD the unlock is dropped here. The queue belongs to the instance and is not stored.
void GameplayMenu::SkinUnlocked(int index) {
    if (!instance) return;
    instance->list_unlockedSkins.push_back(index);
    instance->ShowUnlockedSkin();
}

void GameplayMenu::_Appear() {
    if (!shown_) TraceScreen("hud", true);
    shown_ = true;
    if (cg_gameplayUI) {
        // Showing and hiding may follow each other within the 0.25 s fade, so the opposite fade is
        // dropped first.
        vt::Tweens::Kill(cg_gameplayUI);
        vt::Tweens::Alpha(cg_gameplayUI, 1, 0.25f);
    }
    if (class_progressBar) class_progressBar->Begin();
}

void GameplayMenu::_Disappear() {
    if (shown_) TraceScreen("hud", false);
    shown_ = false;
    if (cg_gameplayUI) {
        vt::Tweens::Kill(cg_gameplayUI);
        vt::Tweens::Alpha(cg_gameplayUI, 0, 0.25f);
    }
}

// Takes the frames down whatever the argument, and ends their animation by its name rather than by
// node.
void GameplayMenu::_PerfectMode(bool) {
    vt::Tweens::Kill("perfectModeFrames");
    if (obj_perfectModeFrames) obj_perfectModeFrames->SetActive(false);
}

void GameplayMenu::_ShowTutorialHand(bool play, int number) {
    if (play) {
        if (obj_tutorial) obj_tutorial->SetActive(true);
        if (cg_tutorial) {
            // A hiding fade still running would end in TutorialHideComplete and deactivate the
            // hand just shown.
            vt::Tweens::Kill(cg_tutorial);
            cg_tutorial->alpha = 1;
        }
        // The number selects the clip by name: 2 plays "Tutorial_2_hand".
        if (anim_tutorial) anim_tutorial->Play("Tutorial_" + std::to_string(number) + "_hand");
    } else {
        if (cg_tutorial) {
            vt::Tweens::Kill(cg_tutorial);
            vt::Tweens::Alpha(cg_tutorial, 0, 0.5f).OnComplete([this] { TutorialHideComplete(); });
        }
        if (anim_tutorial) anim_tutorial->Stop();
    }
}

void GameplayMenu::TutorialHideComplete() {
    if (obj_tutorial) obj_tutorial->SetActive(false);
}

void GameplayMenu::ShowUnlockedSkin() {
    // Called both for a new unlock and after each finished notice. While one is on its way the
    // index just waits in the queue, and HideUnlockedSkinComplete picks it up.
    if (list_unlockedSkins.empty() || showSkinInProcess || !rtr_unlockedSkin) return;
    const int index = list_unlockedSkins.front();
    // Both pictures go off first, since the previous notice may have used the other one.
    if (img_skin) img_skin->SetEnabled(false);
    if (img_ornament) img_ornament->SetEnabled(false);
    const Challenges::ChallengeType type = Challenges::GetChallengeType(index);
    const int local = Challenges::ChallengeToLocalIndex(index);
    if (type == Challenges::ChallengeType::ornament && img_ornament) {
        img_ornament->SetEnabled(true);
        img_ornament->sprite = Container::GetOrnamentBox(local);
    } else if (type == Challenges::ChallengeType::skin && img_skin) {
        img_skin->SetEnabled(true);
        img_skin->sprite = Container::GetSkin(local);
    }
    rtr_unlockedSkin->node()->SetActive(true);
    if (vt::Tracing()) vt::Trace(vt::TraceLine("unlock_notice").Add("index", index));
    // Only x moves; y is read from the element and kept. A notice takes 0.5 s in, 1 s of rest and
    // 0.5 s out, so two unlocks at once occupy the banner for about 4 s.
    vt::Tweens::AnchorPos(rtr_unlockedSkin, {147, rtr_unlockedSkin->anchoredPosition.y}, 0.5f)
        .SetEase(vt::Ease::OutBack)
        .OnComplete([this] { ShowUnlockedSkinComplete(); });
    showSkinInProcess = true;
    list_unlockedSkins.pop_front();
}

void GameplayMenu::ShowUnlockedSkinComplete() {
    vt::Tweens::AnchorPos(rtr_unlockedSkin, {-110, rtr_unlockedSkin->anchoredPosition.y}, 0.5f)
        .SetDelay(1)
        .SetEase(vt::Ease::InBack)
        .OnComplete([this] { HideUnlockedSkinComplete(); });
}

void GameplayMenu::HideUnlockedSkinComplete() {
    rtr_unlockedSkin->node()->SetActive(false);
    // Must be cleared before the call below, whose guard would otherwise return and leave the
    // queue stuck.
    showSkinInProcess = false;
    ShowUnlockedSkin();
}

}  // namespace Vantrel
