// The fit of the camera and the screens to the screen's shape: a phone taller than 1:2 sees
// more of the field, and the HUD and the game-over bar move in from the edge. Made at
// creation, and made again whenever the screen changes shape across that line (a browser
// window resized, a phone turned), so the screens never keep the layout of the old shape.
#pragma once
#include <vector>

#include "platform/scene/Renderers.h"
#include "platform/scene/Scene.h"
#include "platform/scene/World.h"
#include "platform/ui/Widgets.h"

namespace Vantrel {

class DisplayManager : public vt::Component {
public:
    vt::Camera* cam_main = nullptr;
    vt::LineRenderer* lr_background = nullptr;  // optional
    std::vector<vt::Node*> tr_skinsMenus;
    vt::Node* rtr_gameplayUI = nullptr;
    vt::Node* rtr_gameoverProgressBar = nullptr;

    static constexpr float kTallAspect = 0.5f;
    static constexpr float kCameraSize = 12.5f;
    static constexpr float kCameraSizeTall = 14.5f;
    static constexpr float kTallPageScale = 0.8278637f;  // the skins menu's pages on tall screens
    // The camera size for a screen: taller than 1:2 shows more of the field.
    static float CameraSizeFor(float aspect) { return aspect < kTallAspect ? kCameraSizeTall : kCameraSize; }

protected:
    void Awake() override;
    void Update() override;

private:
    bool TallNow();
    void Fit(bool tall);

    bool tall_ = false;
    // As the scene made them: what a screen that is no longer tall goes back to.
    std::vector<vt::Vec3> menuScales_;
    vt::Vec3 hudPosition_, barPosition_;
};

}  // namespace Vantrel
