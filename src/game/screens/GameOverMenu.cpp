/*
 * Ends a lost run on one of three paths, chosen in _Appear by comparing the score with the high
 * score: the new-best result, the plain result, or the continue offer first. The offer, run by
 * GameContinue, leads either to a video, whose outcome comes back through the reward events, or to
 * ContinueGameRejected and so to the plain result. Both results pass through ShowResult, which
 * also opens the first waiting unlock card. The unlock queue is static and mirrored to the
 * preferences at each change, so it does not depend on a screen being there.
 */
#include "game/screens/GameOverMenu.h"

#include <algorithm>
#include <string>

#include "game/flow/GameManager.h"
#include "game/flow/ScoreManager.h"
#include "platform/core/Trace.h"
#include "platform/scene/World.h"
#include "platform/time/Tween.h"
#include "game/services/Monetization_System.h"
#include "game/skins/Challenges.h"
#include "game/skins/Container.h"
#include "game/skins/StoredIndices.h"
#include "game/screens/LevelPassedMenu.h"
#include "game/screens/MenuManager.h"
#include "game/screens/ProgressBar.h"
#include "game/screens/ScreenTrace.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kGameOverMenuStatics{&GameOverMenu::ResetStatics, "GameOverMenu"};

namespace {
constexpr float kContinueTime = 3.0f;
}

// The division is done in whole numbers and the comparison is strict. With a high score of 51 the
// bound is 3060 / 100 = 30, so the offer starts at a score of 31; with 100 it starts at 61, not
// 60. A high score of 50 gives no offer at any score.
bool GameOverMenu::OffersContinue(int score, int highScore) {
    return score != highScore && highScore >= 51 && score > (highScore * 60) / 100;
}

void GameOverMenu::Appear() {
    vt::Trace("GameOverMenu.Appear");
    if (instance) instance->_Appear();
}

void GameOverMenu::SkinUnlocked(int index) {
    if (vt::Tracing()) vt::Trace(vt::TraceLine("GameOverMenu.SkinUnlocked").Add("index", index));
    list_unlockedSkins.push_back(index);
    StoreQueue();
}

// Writes the whole queue, not just the change, so it must run after each push or pop. With a
// screen present the copy goes into storedQueue_, whose room ReserveMemory has already taken;
// without one a temporary vector is built. With no preferences the queue lives in memory only.
void GameOverMenu::StoreQueue() {
    if (!vt::W().prefs) return;
    GameOverMenu* self = instance;
    if (!self) {
        WriteIndices(*vt::W().prefs, kQueueKey, QueuedUnlocks());
        return;
    }
    self->storedQueue_.assign(list_unlockedSkins.begin(), list_unlockedSkins.end());
    WriteIndices(*vt::W().prefs, kQueueKey, self->storedQueue_);
}

void GameOverMenu::ContinueGameRejected() {
    vt::Trace("GameOverMenu.ContinueGameRejected");
    if (instance) instance->Show_OnSimple();
}

void GameOverMenu::ReserveMemory() { storedQueue_.reserve(size_t(Challenges::kChallengeCount)); }

// Merges the stored queue into the one in memory, skipping indices already there so that no unlock
// is shown twice. The node is deactivated at the end, after the wiring, and stays so until
// _Appear.
void GameOverMenu::Awake() {
    // Unlocks of earlier sessions that no game-over screen has shown yet (a run that ended
    // at the level-passed screen, and then the game was quit).
    for (int index : ReadIndices(*vt::W().prefs, kQueueKey, 1, Challenges::kChallengeCount - 1))
        if (std::find(list_unlockedSkins.begin(), list_unlockedSkins.end(), index) == list_unlockedSkins.end())
            list_unlockedSkins.push_back(index);
    if (btn_replay) btn_replay->onClick.Subscribe(this, [this] { OnReplayButton(); });
    if (btn_unlockInfoOk) btn_unlockInfoOk->onClick.Subscribe(this, [this] { OnUnlockInfoOk(); });
    // These events also come for videos requested elsewhere; the handlers tell them apart by
    // waitingForVideo_.
    Monetization_System::OnReward.Subscribe(this, [this] { OnRewardedWatched(); });
    Monetization_System::OnRewardFail.Subscribe(this, [this] { OnRewardedSkiped(); });
    // Starts hidden, at once rather than through a fade.
    if (cg_over) cg_over->alpha = 0;
    if (img_background) img_background->color.a = 0;
    if (gr_over) gr_over->SetEnabled(false);
    if (obj_continueGame) obj_continueGame->SetActive(false);
    if (obj_unlockInfo) obj_unlockInfo->SetActive(false);
    if (obj_shines) obj_shines->SetActive(false);
    node()->SetActive(false);
}

void GameOverMenu::_Appear() {
    node()->SetActive(true);
    if (cg_input) cg_input->blocksRaycasts = true;
    TraceScreen("game_over", true);
    if (img_background) {
        // A fade-out left from the last Disappear would otherwise pull against this fade-in.
        vt::Tweens::Kill(img_background);
        vt::Tweens::Fade(img_background, 0.3f, 0.1f);
    }
    if (class_progressBar) class_progressBar->SetStats();
    const int score = ScoreManager::score, high = ScoreManager::highScore;
    // Equality counts as a new best, so the high score must already include this run when the
    // screen appears.
    if (score == high) {
        Show_OnHighScore();
    } else if (OffersContinue(score, high)) {
        // The result's own input stays off during the offer, as only ShowResult enables gr_over.
        if (obj_continueGame) obj_continueGame->SetActive(true);
    } else {
        Show_OnSimple();
    }
}

void GameOverMenu::ShowResult() {
    // From here on a late video outcome is ignored: the run is over and can no longer be
    // continued.
    waitingForVideo_ = false;
    ShowUnlockedSkins();
    if (gr_over) gr_over->SetEnabled(true);
}

void GameOverMenu::Show_OnSimple() {
    // The plain result is shown once, whichever way the offer ended.
    ShowResult();
    if (txt_overTitle) txt_overTitle->SetText("GAME OVER");
    if (txt_score) {
        txt_score->node()->localPosition = {0, 524, 0};
        txt_score->SetText(std::to_string(ScoreManager::score));
    }
    // Undoes the move and the 1.5 scale that Show_OnHighScore leaves on this node.
    if (tr_highScore) {
        tr_highScore->localPosition = {0, 159.4f, 0};
        tr_highScore->localScale = {1, 1, 1};
    }
    if (txt_highScore) txt_highScore->SetText(std::to_string(ScoreManager::highScore));
    if (cg_over) vt::Tweens::Alpha(cg_over, 1, 0.5f);
}

void GameOverMenu::Show_OnHighScore() {
    ShowResult();
    NewHighScore();
    // Nothing scored against nothing is no record.
    if (txt_overTitle) txt_overTitle->SetText(ScoreManager::highScore > 0 ? "NEW BEST!" : "GAME OVER");
    if (txt_score) txt_score->SetText("");
    if (txt_highScore) txt_highScore->SetText(std::to_string(ScoreManager::highScore));
    if (tr_highScore) {
        tr_highScore->localScale = {1.5f, 1.5f, 1.5f};
        tr_highScore->localPosition = {0, 370.2f, 0};
    }
    if (cg_over) vt::Tweens::Alpha(cg_over, 1, 0.5f);
}

void GameOverMenu::NewHighScore() {
    if (obj_shines) obj_shines->SetActive(true);
    StartShines(obj_shines, tr_shines);
}

// Shows one unlock per call, oldest first. With 4 and 9 queued, ShowResult opens the card for 4
// and stores only 9; the first OK shows 9 and stores an empty queue; the second OK finds nothing
// left and leaves the screen.
void GameOverMenu::ShowUnlockedSkins() {
    if (list_unlockedSkins.empty()) return;
    if (txt_replay) txt_replay->node()->SetActive(false);
    if (obj_unlockInfo) obj_unlockInfo->SetActive(true);
    const int index = list_unlockedSkins.front();
    list_unlockedSkins.pop_front();
    // Stored as soon as the card opens: an unlock counts as seen from then on, even if the game is
    // quit before OK is pressed.
    StoreQueue();
    if (txt_unlockInfo) txt_unlockInfo->SetText(Challenges::GetChallangeText(index));
    if (obj_unlockSkin) obj_unlockSkin->SetActive(false);
    if (obj_unlockOrnament) obj_unlockOrnament->SetActive(false);
    const Challenges::ChallengeType type = Challenges::GetChallengeType(index);
    // Two panels of one goal (a skin and an ornament) tell the player which is which.
    if (txt_unlockKind)
        txt_unlockKind->SetText(type == Challenges::ChallengeType::skin       ? "NEW SKIN!"
                                : type == Challenges::ChallengeType::ornament ? "NEW ORNAMENT!"
                                                                              : "NEW UNLOCK!");
    // Both pictures were switched off above, so the one from the previous card cannot remain
    // beside the new one.
    if (type == Challenges::ChallengeType::ornament && obj_unlockOrnament) {
        obj_unlockOrnament->SetActive(true);
        if (img_unlockOrnament) img_unlockOrnament->sprite = Container::GetOrnamentBox(Challenges::ChallengeToLocalIndex(index));
    } else if (type == Challenges::ChallengeType::skin && obj_unlockSkin) {
        obj_unlockSkin->SetActive(true);
        if (img_unlockSkin) img_unlockSkin->sprite = Container::GetSkin(index);
    }
    if (vt::Tracing()) vt::Trace(vt::TraceLine("unlock_info").Add("index", index));
}

void GameOverMenu::OnUnlockInfoOk() {
    if (!list_unlockedSkins.empty()) {
        ShowUnlockedSkins();
        return;
    }
    Disappear();
    MenuManager::OutGameOverMenu(true);
    // Puts the replay prompt back in place of the card, ready for the next result without unlocks.
    if (obj_unlockInfo) obj_unlockInfo->SetActive(false);
    if (txt_replay) txt_replay->node()->SetActive(true);
}

void GameOverMenu::OnRewardedWatched() {
    // Only a video this screen asked for continues the run.
    if (!waitingForVideo_) return;
    // Cleared here because this path never reaches ShowResult; a second reward event must not
    // continue the run again.
    waitingForVideo_ = false;
    Disappear();
    GameManager::ContinueGame();
}

void GameOverMenu::OnRewardedSkiped() {
    if (!waitingForVideo_) return;
    // Clears the flag through ShowResult, so a repeated failure event does nothing.
    Show_OnSimple();
}

void GameOverMenu::OnReplayButton() {
    Disappear();
    MenuManager::OutGameOverMenu(false);
}

// Input is cut at once, while the node stays active for the half-second fade, whose completion
// deactivates it.
void GameOverMenu::Disappear() {
    TraceScreen("game_over", false);
    if (cg_input) cg_input->blocksRaycasts = false;
    if (img_background) vt::Tweens::Fade(img_background, 0, 0.5f);
    if (gr_over) gr_over->SetEnabled(false);
    if (cg_over) vt::Tweens::Alpha(cg_over, 0, 0.5f).OnComplete([this] { DisappearComplete(); });
}

void GameOverMenu::DisappearComplete() {
    node()->SetActive(false);
    if (obj_shines) obj_shines->SetActive(false);
    // The shine tweens loop endlessly and would not end by themselves.
    StopShines(obj_shines, tr_shines);
}

// ---------------------------------------------------------------------------------------
// The continue offer
// ---------------------------------------------------------------------------------------

void GameContinue::Awake() {
    if (btn_continue) btn_continue->onClick.Subscribe(this, [this] { OnContinueButton(); });
    if (btn_skip) btn_skip->onClick.Subscribe(this, [this] { OnSkipButton(); });
}

void GameContinue::OnEnable() {
    TraceScreen("continue_offer", true);
    StartAnimation();
}

// Killing the timer here keeps TimeLeft from firing after a button has already closed the offer.
void GameContinue::OnDisable() {
    TraceScreen("continue_offer", false);
    if (img_timer) vt::Tweens::Kill(img_timer);
    if (tr_continue) vt::Tweens::Kill(tr_continue);
}

void GameContinue::StartAnimation() {
    if (txt_offerScore) txt_offerScore->SetText(std::to_string(ScoreManager::score));
    ShowVideoReady();
    if (img_timer) img_timer->fillAmount = 1;
    if (tr_continue) {
        tr_continue->localScale = {1.1f, 1.1f, 1.1f};
        pulse_ = vt::Tweens::Scale(tr_continue, 1, kContinueTime);
        if (curve_scale) pulse_.SetEase(curve_scale);
    }
    if (img_timer)
        timer_ = vt::Tweens::FillAmount(img_timer, 0, kContinueTime).SetEase(vt::Ease::Linear).OnComplete([this] { TimeLeft(); });
    // The offer may open while the game is out of focus. No focus change would then announce it,
    // so the hold is set from the current state.
    HoldFor(!vt::W().HasFocus());
}

void GameContinue::OnApplicationFocus(bool focused) { HoldFor(!focused); }

// Readiness is polled each frame, so the button and its hint follow it in both directions.
void GameContinue::Update() { ShowVideoReady(); }

void GameContinue::ShowVideoReady() {
    // With no video to show, continue cannot be pressed and says why; skip and the timer
    // still end the offer.
    const bool ready = Monetization_System::Is_RewardReady();
    if (btn_continue) {
        btn_continue->interactable = ready;
        // Greyed while it cannot be pressed.
        if (auto* face = btn_continue->targetGraphic) {
            // Only the grey set here is lifted; a tint of another value is left alone. The exact
            // comparison works because 0.5 has an exact float form.
            if (!ready) face->stateTint = 0.5f;
            else if (face->stateTint == 0.5f) face->stateTint = 1;
        }
    }
    if (txt_offerHint) txt_offerHint->SetText(ready ? "WATCH A VIDEO TO KEEP GOING" : "NO VIDEO TO WATCH RIGHT NOW");
}

void GameContinue::HoldFor(bool away) {
    for (vt::TweenHandle* t : {&timer_, &pulse_}) {
        if (away) t->Pause();
        else t->Play();
    }
}

void GameContinue::Close() { node()->SetActive(false); }

// Closing first stops the timer, so the offer cannot also run out while the video plays. Readiness
// is asked again because it may have changed since the last Update.
void GameContinue::OnContinueButton() {
    Close();
    if (!Monetization_System::Is_RewardReady()) {
        // No video to show: the offer ends as a failed video would, never on a dead screen.
        GameOverMenu::ContinueGameRejected();
        return;
    }
    // Must come before the request: an outcome reported from within the call would otherwise find
    // the flag unset and be ignored.
    GameOverMenu::WaitForVideo();
    Monetization_System::Show_RewardVideo();
}

// Also the end of the timer, through TimeLeft. The plain result is brought up before the offer
// hides.
void GameContinue::OnSkipButton() {
    GameOverMenu::ContinueGameRejected();
    Close();
}

}  // namespace Vantrel
