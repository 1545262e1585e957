/*
 * Turns score and glass-break events into the fill of two bars and keeps the marker of the best
 * lost attempt in the stored preferences. Begin sets everything up for a run; score updates then
 * move the level bar until it is full, and from there each break moves the last-lanes bar instead.
 * A death can raise the marker and a completed level clears it. ProgressBar2 takes a snapshot of
 * the bars as they stand when SetStats is called.
 */
#include "game/screens/ProgressBar.h"

#include <algorithm>
#include <limits>
#include <string>

#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/ScoreManager.h"
#include "platform/scene/World.h"
#include "platform/time/Tween.h"
#include "game/screens/FlagManager.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kProgressBarStatics{&ProgressBar::ResetStatics, "ProgressBar"};

namespace {
// The bar's empty end: a sliver stays visible so the bar reads as a bar.
constexpr float kBarStart = 0.045f;
// Together with kBarStart this adds up to 1, so a finished level fills the bar exactly: half the
// finish score gives 0.5 * 0.955 + 0.045 = 0.5225.
constexpr float kBarSpan = 0.955f;
// The marker stops short of the bar's end so it never covers the next level's number.
constexpr float kFlagMax = 0.973f;
constexpr int kLastLanes = 7;

void SetFill(vt::ui::Image* img, float v) {
    if (img) img->fillAmount = v;
}
void AnimateFill(vt::ui::Image* img, float v) {
    if (!img) return;
    // Stops the fill still under way, so that two quick breaks do not leave two tweens pulling at
    // the same image.
    vt::Tweens::Kill(img);
    vt::Tweens::FillAmount(img, v, 0.25f);
}
void SetLevels(vt::ui::Text* first, const std::vector<vt::ui::Text*>& last) {
    const int level = LevelManager::level;
    if (first) first->SetText(std::to_string(level));
    // Writes at most two of the texts: on level 4 the first text reads 4 and these read 5.
    for (size_t i = 0; i < last.size() && i < 2; ++i)
        if (last[i]) last[i]->SetText(std::to_string(level + 1));
}
}  // namespace

void ProgressBar::Awake() {
    auto& prefs = *vt::W().prefs;
    showFlag = prefs.GetInt("showProgressFlag") == 1;
    flagScore = prefs.GetIntInRange("progressFlagScore", 0, std::numeric_limits<int>::max(), 0);
    ScoreManager::event_score_updated.Subscribe(this, [this] { UpdateLevelProgressBar(); });
    GameManager::event_glass_breaked.Subscribe(this, [this] { OnGlassBreak(); });
    GameManager::event_level_complete.Subscribe(this, [this] { OnLevelComplete(); });
    GameManager::event_player_dead.Subscribe(this, [this] { OnPlayerDeath(); });
}

void ProgressBar::Begin() {
    // At least 1, because the shares below divide by it. The level's finish score must be settled
    // before Begin is called.
    levelProgressMax = std::max(1, LevelManager::GetFinishScore());
    // A continued run keeps its score, so its bars stay where they were: emptying them would
    // show an empty bar through the countdown, and on a game-over screen that follows before
    // the next break. A new run or level starts at 0 and empties them.
    const bool continued = ScoreManager::score > 0;
    const float share = float(ScoreManager::score) / float(levelProgressMax);
    // A run continued past the finish score must count as full at once, or its next breaks would
    // not reach the last-lanes bar.
    isBarFull = continued && share >= 1.0f;
    // Lets the in-field flag rise once more after each Begin, a continued run included.
    gameplayFlagShowed = false;
    if (!continued) levelProgress2Counter = 0;
    if (slider_levelProgress) {
        vt::Tweens::Kill(slider_levelProgress);
        slider_levelProgress->SetValue(continued ? std::min(1.0f, share) * kBarSpan + kBarStart : kBarStart);
    }
    const float lastLanesFill = float(levelProgress2Counter) / float(kLastLanes);
    for (auto* img : {img_levelProgress2, img_levelProgress2Mask}) {
        if (img) vt::Tweens::Kill(img);
        SetFill(img, lastLanesFill);
    }
    SetLevels(txt_progressFirstLevel, txt_progressLastLevel);
    if (slider_flag) {
        slider_flag->node()->SetActive(showFlag);
        // Same scale as the level bar, then capped: a marker of 60 in a level of 120 sits at
        // 0.5225, while one at the full 120 would reach 1 and is held at 0.973.
        if (showFlag)
            slider_flag->SetValue(std::min(kFlagMax, float(flagScore) / float(levelProgressMax) * kBarSpan + kBarStart));
    }
}

void ProgressBar::UpdateLevelProgressBar() {
    // Once full, later score updates are ignored, so the tween that completes the bar runs to its
    // end undisturbed.
    if (isBarFull || !slider_levelProgress) return;
    vt::Tweens::Kill(slider_levelProgress);
    const float share = float(ScoreManager::score) / float(levelProgressMax);
    vt::Tweens::Value(slider_levelProgress, share * kBarSpan + kBarStart, 0.25f);
    if (share >= 1.0f) isBarFull = true;
}

void ProgressBar::UpdateLevelProgressBar2() {
    if (!isBarFull) return;
    levelProgress2Counter += 1;
    const float fill = float(levelProgress2Counter) / float(kLastLanes);
    AnimateFill(img_levelProgress2, fill);
    AnimateFill(img_levelProgress2Mask, fill);
}

void ProgressBar::OnGlassBreak() {
    UpdateLevelProgressBar2();
    // The flag rises on the first break at which the score has reached the marker, and
    // gameplayFlagShowed keeps later breaks from raising it again.
    if (showFlag && !gameplayFlagShowed && ScoreManager::score >= flagScore) {
        gameplayFlagShowed = true;
        FlagManager::SetFlag();
    }
}

void ProgressBar::OnPlayerDeath() {
    auto& prefs = *vt::W().prefs;
    if (!showFlag) {
        showFlag = true;
        prefs.SetInt("showProgressFlag", 1);
    }
    // The marker only moves up: with 40 stored, a death at 25 leaves it and a death at 55 makes it
    // 55.
    if (flagScore < ScoreManager::score) {
        flagScore = ScoreManager::score;
        prefs.SetInt("progressFlagScore", flagScore);
    }
}

// The marker belongs to one level, so both the fields and the stored values are cleared; the next
// one appears only after another death.
void ProgressBar::OnLevelComplete() {
    showFlag = false;
    flagScore = 0;
    auto& prefs = *vt::W().prefs;
    prefs.SetInt("showProgressFlag", 0);
    prefs.SetInt("progressFlagScore", 0);
}

// ---------------------------------------------------------------------------------------

std::string ProgressBar2::PercentText(float v) {
    // Takes the slider's position, not the share of the score, so the sliver at the start counts
    // too: the text begins at a share of about 0.58. A position of 0.755 is cut, not rounded, to
    // 75%.
    if (v < 0.6f) return {};
    if (v < 1.0f) return std::to_string(int(v * 100)) + "% COMPLETED";
    return "99% COMPLETED";
}

void ProgressBar2::SetStats() {
    ProgressBar* bar = ProgressBar::instance;
    if (bar) {
        if (slider_levelProgress && bar->slider_levelProgress)
            slider_levelProgress->SetValue(bar->slider_levelProgress->value);
        if (img_levelProgress2 && bar->img_levelProgress2) img_levelProgress2->fillAmount = bar->img_levelProgress2->fillAmount;
        if (img_levelProgress2Mask && bar->img_levelProgress2Mask)
            img_levelProgress2Mask->fillAmount = bar->img_levelProgress2Mask->fillAmount;
    }
    SetLevels(txt_progressFirstLevel, txt_progressLastLevel);
    // Reads this screen's own slider, so it has to follow the copying above.
    if (txt_percent) txt_percent->SetText(PercentText(slider_levelProgress ? slider_levelProgress->value : 0));
}

}  // namespace Vantrel
