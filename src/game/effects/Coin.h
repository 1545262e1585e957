// One pooled score pop-up: a number that rises from a point, flips over and fades in and out.
#pragma once
#include <string>

#include "platform/core/Math.h"
#include "platform/scene/Renderers.h"
#include "platform/scene/Scene.h"

namespace Vantrel {

class Coin : public vt::Component {
public:
    // Scene fields.
    vt::TextMesh* txt_front = nullptr;

    void Animate(int score, vt::Vec3 position);
    // Stops the fades at once and leaves the text transparent; the rise and the flip run on.
    void HideNow();

    // Id of this text's colour animations.
    std::string ColorTweenId() const;

private:
    void ApplyColor();

    vt::Color clr_text{1, 1, 1, 0};
    vt::Color clr_text_clear{1, 1, 1, 0};
};

}  // namespace Vantrel
