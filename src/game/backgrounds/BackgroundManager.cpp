#include "game/backgrounds/BackgroundManager.h"

#include "platform/core/Trace.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kBackgroundManagerStatics{&BackgroundManager::ResetStatics, "BackgroundManager"};

void BackgroundManager::ChangeColors(int colorIndex) {
    if (vt::Tracing()) vt::Trace(vt::TraceLine("BackgroundManager.ChangeColors").Add("colorIndex", colorIndex));
    if (instance) instance->_ChangeColors(colorIndex);
}

void BackgroundManager::Awake() {
    BuildPairs();
    ChangeColors(8);
}

void BackgroundManager::BuildPairs() {
    clr2_colors.clear();
    for (const vt::Gradient& g : gr_colors) {
        vt::Color first = g.First();
        vt::Color second = g.keys.size() > 1 ? g.keys[1].color : first;
        clr2_colors.emplace_back(first, second);
    }
}

void BackgroundManager::_ChangeColors(int index) {
    if (index < 0 || size_t(index) >= clr2_colors.size() || size_t(prevIndex) >= clr2_colors.size() || !lr_back)
        return;
    // From the stored old pair, not from the screen: a change during a fade restarts from the
    // previous target. The new fade replaces the old one, which it would overwrite anyway.
    fade_.Kill();
    fadeFrom_ = clr2_colors[size_t(prevIndex)];
    fadeTo_ = clr2_colors[size_t(index)];
    fade_ = vt::Tweens::Float(
        lr_back, [] { return 0.0f; },
        [this](float t) {
            lr_back->startColor = vt::Color::Lerp(fadeFrom_.first, fadeTo_.first, t);
            lr_back->endColor = vt::Color::Lerp(fadeFrom_.second, fadeTo_.second, t);
        },
        1.0f, 1.0f);
    prevIndex = index;
}

}  // namespace Vantrel
