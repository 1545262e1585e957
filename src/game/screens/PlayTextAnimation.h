// Makes a text breathe while it is shown: it fades a little and shrinks back and forth.
#pragma once
#include <functional>

#include "platform/core/Function.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Widgets.h"

namespace Vantrel {

class PlayTextAnimation : public vt::Component {
public:
    vt::ui::Text* txt_text = nullptr;
    vt::Function<float(float)> curve_animation;
    float time = 0.6f;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace Vantrel
