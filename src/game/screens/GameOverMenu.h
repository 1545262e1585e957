// The game-over screen in its three variants (new best with shines, the plain result, and
// the continue offer for a run that came close to the best), the queue of skins and
// ornaments unlocked during the run, and the way back to the start menu.
#pragma once
#include <deque>
#include <functional>
#include <vector>

#include "platform/core/Function.h"
#include "platform/scene/Scene.h"
#include "platform/time/Tween.h"
#include "platform/ui/Widgets.h"

namespace Vantrel {

class ProgressBar2;

class GameOverMenu : public vt::Component {
public:
    VT_KIND(GameOverMenu, vt::Component)
    GameOverMenu() { instance = this; }
    ~GameOverMenu() override { if (instance == this) instance = nullptr; }

    vt::ui::GroupAlpha* cg_over = nullptr;
    vt::ui::PointerReceiver* gr_over = nullptr;
    vt::ui::Text* txt_score = nullptr;
    vt::ui::Text* txt_highScore = nullptr;
    // Optional: the screen's title (a new best says so) and the unlock card's heading (it
    // says whether a skin or an ornament was won).
    vt::ui::Text* txt_overTitle = nullptr;
    vt::ui::Text* txt_unlockKind = nullptr;
    vt::Node* tr_highScore = nullptr;
    vt::ui::Button* btn_replay = nullptr;
    vt::ui::Text* txt_replay = nullptr;
    vt::Node* obj_shines = nullptr;
    std::vector<vt::Node*> tr_shines;
    vt::ui::Image* img_background = nullptr;
    // The whole screen's input: off from the moment it starts to leave, so that its fading
    // dimming layer does not swallow the first press on the start menu.
    vt::ui::GroupAlpha* cg_input = nullptr;
    vt::Node* obj_unlockInfo = nullptr;
    vt::ui::Text* txt_unlockInfo = nullptr;
    vt::ui::Button* btn_unlockInfoOk = nullptr;
    vt::Node* obj_unlockSkin = nullptr;
    vt::ui::Image* img_unlockSkin = nullptr;
    vt::Node* obj_unlockOrnament = nullptr;
    vt::ui::Image* img_unlockOrnament = nullptr;
    ProgressBar2* class_progressBar = nullptr;
    vt::Node* obj_continueGame = nullptr;

    static void Appear();
    static void SkinUnlocked(int index);
    static void ContinueGameRejected();
    // The offer asked the facade for a video: its outcome now decides the screen.
    static void WaitForVideo() { if (instance) instance->waitingForVideo_ = true; }
    static void ResetStatics() {
        instance = nullptr;
        list_unlockedSkins.clear();
    }

    // The rule for the continue offer: a run that beat no record but passed 60 % of a high
    // score of at least 51.
    static bool OffersContinue(int score, int highScore);

    void OnRewardedWatched();
    void OnRewardedSkiped();
    void OnReplayButton();
    void OnUnlockInfoOk();
    // The unlocks still to be shown, first in first; the queue outlives a screen (an unlock
    // of a run that ends at the level-passed screen shows on the next game-over screen).
    static std::vector<int> QueuedUnlocks() { return {list_unlockedSkins.begin(), list_unlockedSkins.end()}; }

protected:
    void ReserveMemory() override;
    void Awake() override;

private:
    static inline GameOverMenu* instance = nullptr;
    void _Appear();
    void Show_OnSimple();
    void Show_OnHighScore();
    void NewHighScore();
    void ShowUnlockedSkins();
    void ShowResult();
    void Disappear();
    void DisappearComplete();

    static void StoreQueue();
    static constexpr const char* kQueueKey = "unseenUnlocks";
    static inline std::deque<int> list_unlockedSkins;
    // The queue as stored, in room taken with the screen: each challenge is queued once at most.
    std::vector<int> storedQueue_;
    bool waitingForVideo_ = false;
};

// The continue offer: three seconds to press continue (watch a video) or skip.
class GameContinue : public vt::Component {
public:
    vt::ui::Button* btn_continue = nullptr;
    vt::ui::Button* btn_skip = nullptr;
    vt::ui::Image* img_timer = nullptr;
    vt::Node* tr_continue = nullptr;
    // Optional: the run's score, and the line that says what continue does, or that no
    // video can be shown now (the button then cannot be pressed).
    vt::ui::Text* txt_offerScore = nullptr;
    vt::ui::Text* txt_offerHint = nullptr;
    vt::Function<float(float)> curve_scale;

    void OnContinueButton();
    void OnSkipButton();

protected:
    void Awake() override;     // wires the two buttons
    void OnEnable() override;  // the offer comes in: StartAnimation
    void OnDisable() override;
    // Away from the game the offer holds, so switching apps does not silently spend it.
    void OnApplicationFocus(bool focused) override;
    void Update() override;  // a video may become ready while the offer runs

private:
    void StartAnimation();
    void TimeLeft() { OnSkipButton(); }
    void Close();
    void HoldFor(bool away);
    void ShowVideoReady();

    vt::TweenHandle timer_, pulse_;
};

}  // namespace Vantrel
