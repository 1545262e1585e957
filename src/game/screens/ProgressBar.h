// The HUD's level progress bar, the last-lanes bar that fills by a seventh with each break
// after the level bar is full, and the marker of the best lost attempt of this level (which
// also decides when the in-field flag rises). ProgressBar2 copies the bar onto the
// game-over screen with a percentage.
#pragma once
#include <vector>

#include "platform/scene/Scene.h"
#include "platform/ui/Widgets.h"

namespace Vantrel {

class ProgressBar : public vt::Component {
public:
    ProgressBar() { instance = this; }
    ~ProgressBar() override { if (instance == this) instance = nullptr; }
    static inline ProgressBar* instance = nullptr;

    vt::ui::Text* txt_progressFirstLevel = nullptr;
    std::vector<vt::ui::Text*> txt_progressLastLevel;  // entries 0 and 1
    vt::ui::Slider* slider_levelProgress = nullptr;
    vt::ui::Slider* slider_flag = nullptr;
    vt::ui::Image* img_levelProgress2 = nullptr;
    vt::ui::Image* img_levelProgress2Mask = nullptr;

    void Begin();
    static void ResetStatics() { instance = nullptr; }

    bool ShowFlag() const { return showFlag; }
    int FlagScore() const { return flagScore; }

protected:
    void Awake() override;  // reads the stored marker, subscribes to the game's events

private:
    void UpdateLevelProgressBar();
    void UpdateLevelProgressBar2();
    void OnGlassBreak();
    void OnPlayerDeath();
    void OnLevelComplete();

    int levelProgress2Counter = 0;
    int levelProgressMax = 1;
    bool isBarFull = false;
    bool showFlag = false;
    int flagScore = 0;
    bool gameplayFlagShowed = false;
};

class ProgressBar2 : public vt::Component {
public:
    vt::ui::Text* txt_progressFirstLevel = nullptr;
    std::vector<vt::ui::Text*> txt_progressLastLevel;
    vt::ui::Slider* slider_levelProgress = nullptr;
    vt::ui::Image* img_levelProgress2 = nullptr;
    vt::ui::Image* img_levelProgress2Mask = nullptr;
    vt::ui::Text* txt_percent = nullptr;

    void SetStats();
    // The percentage text for a bar value: empty below 0.6, never "100".
    static std::string PercentText(float value);
};

}  // namespace Vantrel
