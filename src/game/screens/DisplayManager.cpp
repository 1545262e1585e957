/*
 * Switches the camera, background line, menu pages and HUD between two layouts. Awake stores the
 * scene's own values and applies the first fit; Update fits again when the shape crosses the
 * limit.
 */
#include "game/screens/DisplayManager.h"

namespace Vantrel {

bool DisplayManager::TallNow() {
    const vt::World& w = world();
    // A 9:20 screen gives 0.45 and is tall; 9:16 gives about 0.56 and is not.
    return w.camera.Aspect(w.screen) < kTallAspect;
}

void DisplayManager::Awake() {
    // Stored before Fit overwrites them. An empty page still adds an entry, which keeps the
    // indices of both lists in step.
    for (vt::Node* page : tr_skinsMenus) menuScales_.push_back(page ? page->localScale : vt::Vec3::One());
    if (rtr_gameplayUI) hudPosition_ = rtr_gameplayUI->localPosition;
    if (rtr_gameoverProgressBar) barPosition_ = rtr_gameoverProgressBar->localPosition;
    Fit(TallNow());
}

void DisplayManager::Update() {
    if (TallNow() != tall_) Fit(!tall_);
}

void DisplayManager::Fit(bool tall) {
    tall_ = tall;
    if (cam_main) cam_main->orthographicSize = tall ? kCameraSizeTall : kCameraSize;
    // Points 0 and 2 are the line's ends, so fewer than three points are left alone.
    if (lr_background && lr_background->points.size() >= 3) {
        const float half = tall ? 12.5f : 10.5f;
        lr_background->points[0] = {0, -half, 0};
        lr_background->points[2] = {0, half, 0};
    }
    for (size_t i = 0; i < tr_skinsMenus.size() && i < menuScales_.size(); ++i)
        if (tr_skinsMenus[i]) tr_skinsMenus[i]->localScale = tall ? vt::Vec3{kTallPageScale, kTallPageScale, 1} : menuScales_[i];
    if (rtr_gameplayUI) rtr_gameplayUI->localPosition = tall ? vt::Vec3{0, -20, 0} : hudPosition_;
    if (rtr_gameoverProgressBar) rtr_gameoverProgressBar->localPosition = tall ? vt::Vec3{0, -20, 0} : barPosition_;
}

}  // namespace Vantrel
