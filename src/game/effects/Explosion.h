// One shock wave of the explosion pool: a sprite that flashes where a pane broke and grows
// while it fades. Inactive until fired; it switches itself off when its growth ends.
#pragma once
#include "platform/scene/Renderers.h"
#include "platform/scene/Scene.h"

namespace Vantrel {

class Explosion : public vt::Component {
public:
    // Scene fields.
    vt::SpriteRenderer* sr_wave = nullptr;
    // Kept for the scene's line art; the wave does not use them.
    vt::SpriteRenderer* sr_line = nullptr;
    vt::Node* tr_line = nullptr;

    // Plays this wave; a perfect hit starts it bigger and fainter the longer the combo.
    void Explode(bool isPerfect);

    // The wave's look at the start of a firing, for the combo before the hit.
    static float StartAlpha(bool isPerfect, int combo);
    static float StartScale(bool isPerfect, int combo);
};

}  // namespace Vantrel
