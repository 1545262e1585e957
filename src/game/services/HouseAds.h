// The desktop's rewarded videos: a house network that stands in for an ad network, with the
// same notifications. A video is "loaded" 1.5 s of real time after each request; showing one
// puts up a full-screen house panel (a showcase of the game's skins and palettes) with a
// five-second countdown and a close button. The reward comes when the countdown ends, and
// the panel then closes; closing it early ends the video without a reward. It collects
// nothing, so its consent step shows nothing.
#pragma once
#include <vector>

#include "platform/services/Services.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Widgets.h"

namespace Vantrel {

class HouseAds : public vt::Component, public vt::IAds {
public:
    // What each shown video does: played to its end (or closed by the player), closed by the
    // viewer a second in, or never loaded at all.
    enum class Mode { Play, CloseEarly, Unavailable };
    Mode mode = Mode::Play;

    vt::Node* obj_panel = nullptr;
    vt::ui::Text* txt_countdown = nullptr;
    vt::ui::Button* btn_close = nullptr;
    vt::ui::Image* img_showcase = nullptr;        // cycles through the skins
    std::vector<vt::SpriteRef> showcase;
    vt::ui::Image* img_palette = nullptr;         // cycles through the palettes' colours
    std::vector<vt::Color> palette;

    static constexpr double kLoadDelay = 1.5;
    static constexpr double kVideoLength = 5.0;
    static constexpr double kEarlyClose = 1.0;

    // IAds
    void Initialize() override;
    void LoadRewarded() override;
    bool IsRewardedReady() const override { return ready_; }
    void ShowRewarded() override;
    void ShowConsentDialog() override {}

    bool Showing() const { return showing_; }
    void Close();  // the close button: ends the video, rewarded or not

protected:
    void Awake() override;
    void Update() override;  // real time: loading and the countdown run even when the game is frozen
    // Away from the game the video holds: its countdown and its reward wait for the player.
    void OnApplicationFocus(bool focused) override;

private:
    void Finish(bool rewarded);
    double Now() const;

    bool ready_ = false;
    bool showing_ = false;
    bool loading_ = false;
    double loadDue_ = 0;
    double shownAt_ = 0;
    int lastSecond_ = -1;
    bool away_ = false;
    double awayAt_ = 0;
};

}  // namespace Vantrel
