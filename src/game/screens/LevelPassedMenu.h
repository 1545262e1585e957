// The level-passed screen: the number of the level just finished over rotating shines, and
// the button that leads straight into the next level.
#pragma once
#include <vector>

#include "platform/scene/Scene.h"
#include "platform/ui/Widgets.h"

namespace Vantrel {

class LevelPassedMenu : public vt::Component {
public:
    LevelPassedMenu() { instance = this; }
    ~LevelPassedMenu() override { if (instance == this) instance = nullptr; }

    vt::ui::GroupAlpha* cg_passed = nullptr;
    vt::ui::Text* txt_level = nullptr;
    vt::ui::Button* btn_next = nullptr;
    vt::Node* obj_shines = nullptr;
    std::vector<vt::Node*> tr_shines;  // two layers turning opposite ways
    vt::ui::Image* img_background = nullptr;
    // The whole screen's input: off from the moment it starts to leave, so that its fading
    // dimming layer does not swallow the first drag of the next level.
    vt::ui::GroupAlpha* cg_input = nullptr;

    static void Appear();
    static void ResetStatics() { instance = nullptr; }

    void OnNextButton();

protected:
    void Awake() override;

private:
    static inline LevelPassedMenu* instance = nullptr;
    void _Appear();
    void Disappear();
    void ShineAnimation();
    void DisappearComplete();
};

// The shines behind a result: two layers turning opposite ways, pulsing in scale. Shared by
// the level-passed and the new-high-score screens.
void StartShines(vt::Node* shines, const std::vector<vt::Node*>& layers);
void StopShines(vt::Node* shines, const std::vector<vt::Node*>& layers);

}  // namespace Vantrel
