/*
 * Plays a make-believe rewarded video against the real-time clock. LoadRewarded only sets a due
 * time, which Update turns into readiness; ShowRewarded uses that readiness up and starts the
 * countdown. Update or Close then ends it through Finish, so each further video needs a new load.
 */
#include "game/services/HouseAds.h"

#include <cmath>
#include <string>

#include "platform/scene/World.h"
#include "game/screens/ScreenTrace.h"

namespace Vantrel {

double HouseAds::Now() const { return vt::W().clock.realtimeSinceStartup; }

void HouseAds::Awake() {
    if (btn_close) btn_close->onClick.Subscribe(this, [this] { Close(); });
    if (obj_panel) obj_panel->SetActive(false);
}

void HouseAds::Initialize() {
    if (onInitialized) onInitialized();
}

void HouseAds::LoadRewarded() {
    if (mode == Mode::Unavailable || ready_) return;
    // Asking again while a load is pending starts the delay over.
    loading_ = true;
    loadDue_ = Now() + kLoadDelay;
}

void HouseAds::ShowRewarded() {
    if (!ready_ || showing_) return;
    ready_ = false;
    showing_ = true;
    shownAt_ = Now();
    // Shown while away, the video counts its absence from now: away at 10, shown at 14 and back at
    // 20 shifts the start by 6, not 10.
    if (away_) awayAt_ = shownAt_;
    lastSecond_ = -1;
    if (obj_panel) obj_panel->SetActive(true);
    TraceScreen("house_video", true);
}

void HouseAds::OnApplicationFocus(bool focused) {
    if (focused == !away_) return;
    away_ = !focused;
    if (away_) awayAt_ = Now();
    else shownAt_ += Now() - awayAt_;
}

void HouseAds::Update() {
    const double now = Now();
    if (loading_ && now >= loadDue_ - 1e-9) {
        loading_ = false;
        ready_ = true;
        if (onLoaded) onLoaded(true);
    }
    if (!showing_ || away_) return;
    const double elapsed = now - shownAt_;
    if (mode == Mode::CloseEarly && elapsed >= kEarlyClose - 1e-9) {
        Finish(false);
        return;
    }
    if (elapsed >= kVideoLength - 1e-9) {
        Finish(true);
        return;
    }
    // Rounds up, so 4.7 s left reads 5 and the count runs from 5 to 1. The tiny margin keeps an
    // exact second from rounding one too high.
    const int left = int(std::ceil(kVideoLength - elapsed - 1e-9));
    if (left != lastSecond_) {
        lastSecond_ = left;
        if (txt_countdown) txt_countdown->SetText("REWARD IN " + std::to_string(left));
        // The showcase turns over with each second.
        const int step = int(kVideoLength) - left;
        if (img_showcase && !showcase.empty()) img_showcase->sprite = showcase[size_t(step) % showcase.size()];
        if (img_palette && !palette.empty()) img_palette->color = palette[size_t(step * 2) % palette.size()];
    }
}

void HouseAds::Close() {
    if (!showing_) return;
    Finish(Now() - shownAt_ >= kVideoLength - 1e-9);
}

// The state is cleared before the callbacks, so they may ask for the next video; the reward is
// reported before the closing.
void HouseAds::Finish(bool rewarded) {
    showing_ = false;
    if (obj_panel) obj_panel->SetActive(false);
    TraceScreen("house_video", false);
    if (rewarded && onReward) onReward();
    if (onClosed) onClosed();
}

}  // namespace Vantrel
