/*
 * Fits the scene to the screen's aspect once, on Awake: camera size and background line for every
 * screen, menu scale and UI positions for tall ones.
 */
#include "ui/DisplayManager.h"

namespace Vantrel {

void DisplayManager::Awake() {
    vt::World& w = world();
    const float aspect = w.camera.Aspect(w.screen);
    const bool tall = aspect < kTallAspect;
    if (cam_main) cam_main->orthographicSize = CameraSizeFor(aspect);
    // Points 0 and 2 are written below, hence at least three; point 1 stays as it is.
    if (lr_background && lr_background->points.size() >= 3) {
        const float half = tall ? 12.5f : 10.5f;
        lr_background->points[0] = {0, -half, 0};
        lr_background->points[2] = {0, half, 0};
    }
    if (!tall) return;
    for (vt::Node* page : tr_skinsMenus)
        if (page) page->localScale = {kTallPageScale, kTallPageScale, 1};
    if (rtr_gameplayUI) rtr_gameplayUI->localPosition = {0, -20, 0};
    if (rtr_gameoverProgressBar) rtr_gameoverProgressBar->localPosition = {0, -20, 0};
}

}  // namespace Vantrel
